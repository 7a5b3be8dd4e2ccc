// Fuzz target: whole lookups, as the search screen makes them, on a fuzzed three-file database.
//
// Input: the index, the record file, the text file and the names to look up (one
// per line), separated by kPartSeparator. A part that is not there is a file that is
// not there (".ext" missing: "ext"; ".cor" missing: "cor"; ".tre" missing: created
// empty). An index whose last byte is not the mark 4 gets one appended, since the
// engine ends the program on a wrong mark, as it must. Without names, a few usual
// ones are looked up. Each lookup's outcome is compared with the model search of the
// index, and the entry it loaded with the model reads of the record and text files;
// the files that were there must be left byte for byte as they were. The same
// engine over images of the files (buffers of exactly their sizes, given through a
// context of its own) must give the viewer's answers, and so must ngdb lookup,
// with and without --all.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/IndexModel.h"
#include "fuzz/support/TableModel.h"

#include "engine/DbTable.h"
#include "engine/EntryLabels.h"
#include "engine/EntryText.h"
#include "engine/IndexFormat.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/TextFormat.h"
#include "screen/ScreenText.h"
#include "settings/Platform.h"
#include "tools/ngdb/lookup/DbLookup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
const char* const g_apszFiles[3] = {"nmean.tre", "nmean.cor", "nmean.ext"};

std::vector<std::string> NamesOf(const Part& part)
{
    std::vector<std::string> vecNames;
    std::size_t nBegin = 0;
    for (std::size_t i = 0; i <= part.m_nSize && vecNames.size() < 8; ++i)
    {
        if (i == part.m_nSize || part.m_pData[i] == '\n')
        {
            // A name is a C string: it ends at its first NUL.
            std::string strName(reinterpret_cast<const char*>(part.m_pData + nBegin), i - nBegin);
            vecNames.push_back(strName.c_str());
            nBegin = i + 1;
        }
    }
    return vecNames;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 4);
    std::string astrFiles[3];
    bool abPresent[3] = {false, false, false};
    for (int f = 0; f < 3; ++f)
    {
        const std::string strPath = FuzzPath(g_apszFiles[f]);
        RemoveFuzzFile(strPath);
        if (static_cast<std::size_t>(f) >= vecParts.size())
            continue;
        astrFiles[f].assign(reinterpret_cast<const char*>(vecParts[f].m_pData), vecParts[f].m_nSize);
        if (f == 0 &&
            (astrFiles[0].empty() || static_cast<unsigned char>(astrFiles[0].back()) != kIndexFormatMark))
            astrFiles[0] += static_cast<char>(kIndexFormatMark);
        WriteFuzzFile(strPath, astrFiles[f]);
        abPresent[f] = true;
    }
    WriteFuzzFile(FuzzPath("ngdb.id"), std::string());
    std::vector<std::string> vecNames =
        vecParts.size() > 3 ? NamesOf(vecParts[3]) : std::vector<std::string>{};
    if (vecNames.empty())
        vecNames = {"Smith", "hill", "ABERCROMBYSTONES", "Zz", "o'brien"};
    const CExactBytes index(reinterpret_cast<const unsigned char*>(astrFiles[0].data()), astrFiles[0].size());

    // The viewer's answer for each name: "" when it loads no entry.
    std::vector<std::string> vecViewerAnswers;
    {
        CFuzzInstall install;
        CDbTable table(install.Context());
        CQuery query;
        CResultList list(&table, install.Context());
        table.SetResultList(&list);
        for (const std::string& strName : vecNames)
        {
            list.Reset();
            if (!query.SetName(strName.c_str()))
            {
                FUZZ_CHECK(strName.size() > 255);
                continue;
            }
            query.SetTableIndex(1);
            const LookupOutcome outcome = table.Lookup(query);
            const int32_t nLoaded = list.GetCount();
            FUZZ_CHECK(nLoaded == 0 || nLoaded == 1);
            vecViewerAnswers.push_back(nLoaded == 0 ? std::string()
                                                    : std::string(kAnswerLead) + list.GetName() +
                                                          list.ComposeEntryText(0));

            // What the index should have given for the name's key.
            char szKey[kQueryNameSize + kIndexKeySize] = {};
            std::memcpy(szKey, strName.c_str(), strName.size() + 1);
            NormalizeKey(szKey);
            ModelHit model{-1, 0};
            if (abPresent[0] && std::strlen(szKey) <= kMaxKeyLength)
                model = ModelSearch(index.Data(), index.Size(), szKey);
            if (!abPresent[1] || !abPresent[2])
            {
                FUZZ_CHECK(nLoaded == 0);
                FUZZ_CHECK(outcome == (abPresent[2] ? LookupOutcome::RecordFileMissing
                                                    : LookupOutcome::TextFileMissing));
                continue;
            }
            if (model.m_nFirst == -1)
            {
                FUZZ_CHECK(nLoaded == 0);
                FUZZ_CHECK(outcome == LookupOutcome::NotFound);
                continue;
            }
            FUZZ_CHECK(outcome == LookupOutcome::Found);
            FUZZ_CHECK(list.GetFirstRecord() == model.m_nFirst);
            // A range loads its first record when it is not empty; its end is held
            // at INT32_MAX when first + count would overflow.
            const int64_t nEnd =
                std::min<int64_t>(static_cast<int64_t>(model.m_nFirst) + model.m_nCount, INT32_MAX);
            FUZZ_CHECK(nLoaded == (model.m_nFirst < nEnd ? 1 : 0));
            // The screen shows line 0 and the composed text of entry 0.
            std::unique_ptr<char[]> pLine(new char[kFormatLineSize]);
            const int nWritten = list.FormatLine(0, pLine.get());
            FUZZ_CHECK(nWritten >= 0 && std::strlen(pLine.get()) == static_cast<std::size_t>(nWritten));
            FUZZ_CHECK(std::strlen(list.GetName()) < kStoredNameSize);
            const std::string strText = list.ComposeEntryText(0);
            FUZZ_CHECK(strText.size() < kComposedTextSize);
            FUZZ_CHECK(strText == list.ComposeEntryText(0));
            // The answer the screen paints: "The name, ", the name, the text, cut to its buffer.
            std::unique_ptr<char[]> pAnswer(new char[kAnswerTextSize]);
            const std::size_t nAnswer =
                ComposeAnswerText(pLine.get(), strText.c_str(), pAnswer.get(), kAnswerTextSize);
            FUZZ_CHECK(nAnswer < kAnswerTextSize && std::strlen(pAnswer.get()) == nAnswer);
            FUZZ_CHECK(std::strncmp(pAnswer.get(), kAnswerLead, std::strlen(kAnswerLead)) == 0);
            if (nLoaded == 0)
                continue;
            const unsigned char* pCor = reinterpret_cast<const unsigned char*>(astrFiles[1].data());
            const unsigned char* pExt = reinterpret_cast<const unsigned char*>(astrFiles[2].data());
            const ModelRecord record = ModelFetchRecord(pCor, astrFiles[1].size(), model.m_nFirst);
            FUZZ_CHECK(list.GetEntry(0).m_nTextOffset == record.m_nTextOffset);
            FUZZ_CHECK(list.GetEntry(0).m_szRecordText == record.m_strText);
            const std::string strLine =
                ModelLine(pExt, astrFiles[2].size(), record.m_nTextOffset, kLineBufferSize);
            std::unique_ptr<char[]> pExpected(new char[kComposedTextSize]);
            ComposeLineText(strLine.c_str(), GetLabelSet(1), pExpected.get(), kComposedTextSize);
            FUZZ_CHECK(strText == pExpected.get());
        }
        table.Close();
    }

    if (abPresent[0] && abPresent[1] && abPresent[2])
    {
        // The one engine over images, nothing registered and no scratch file.
        const CExactBytes text(reinterpret_cast<const unsigned char*>(astrFiles[2].data()),
                               astrFiles[2].size());
        const CExactBytes records(reinterpret_cast<const unsigned char*>(astrFiles[1].data()),
                                  astrFiles[1].size());
        const TableImages images{ByteSpan{text.Data(), text.Size()}, ByteSpan{records.Data(), records.Size()},
                                 ByteSpan{index.Data(), index.Size()}};
        CEngineContext context = CEngineContext::ForImages(&images);
        context.SetDamageSink([](void*, const char* pszReason) { FUZZ_CHECK(std::strlen(pszReason) < 256); });
        CDbTable table(context);
        CResultList list(&table, context);
        table.SetResultList(&list);
        CQuery query;
        std::size_t nViewer = 0;
        for (const std::string& strName : vecNames)
        {
            if (!query.SetName(strName.c_str()))
                continue;
            query.SetTableIndex(1);
            table.Lookup(query);
            const std::string strAnswer =
                list.GetCount() == 0 ? std::string()
                                     : std::string(kAnswerLead) + list.GetName() + list.ComposeEntryText(0);
            FUZZ_CHECK(nViewer < vecViewerAnswers.size() && strAnswer == vecViewerAnswers[nViewer]);
            ++nViewer;
        }
        table.Close();
    }

    if (abPresent[0] && abPresent[1] && abPresent[2])
    {
        // The session over the files' images, and over the files through streams (as
        // `ngdb lookup` of one name reads them): the same answers.
        CLookupSession session;
        CLookupSession streamed;
        std::string strReason;
        FUZZ_CHECK(session.Open(FuzzFolder(), strReason));
        FUZZ_CHECK(streamed.Open(FuzzFolder(), strReason, SessionReads::Streams));
        for (const std::string& strName : vecNames)
        {
            if (strName.empty() || strName.size() > kMaxKeyLength)
                continue;
            const LookupAnswer image = session.Lookup(strName, false);
            const LookupAnswer engine = session.Lookup(strName, true);
            const LookupAnswer stream = streamed.Lookup(strName, true);
            FUZZ_CHECK(image.m_bFound == engine.m_bFound);
            FUZZ_CHECK(image.m_strAnswer == engine.m_strAnswer);
            FUZZ_CHECK(stream.m_bFound == engine.m_bFound && stream.m_strAnswer == engine.m_strAnswer);
            FUZZ_CHECK(stream.m_vecRecords.size() == engine.m_vecRecords.size());
            // --all lists the records of the range that the record file holds.
            const int64_t nRecordSpace = static_cast<int64_t>(astrFiles[1].size()) / 5 + 1;
            FUZZ_CHECK(static_cast<int64_t>(engine.m_vecRecords.size()) <= nRecordSpace);
        }
    }

    for (int f = 0; f < 3; ++f)
    {
        bool bExists = false;
        const std::string strBytes = ReadFuzzFile(FuzzPath(g_apszFiles[f]), &bExists);
        if (abPresent[f])
            FUZZ_CHECK(bExists && strBytes == astrFiles[f]);
        else if (f == 0 && bExists)  // a missing index is created empty, and only once the others opened
            FUZZ_CHECK(abPresent[1] && abPresent[2] &&
                       strBytes == std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x04", 9));
        else
            FUZZ_CHECK(!bExists);
    }
    bool bHistory = false;
    FUZZ_CHECK(ReadFuzzFile(FuzzPath("history.buf"), &bHistory).empty() && bHistory);
    return 0;
}
