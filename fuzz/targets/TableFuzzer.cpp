// Fuzz target: record fetches, summaries, whole lines and entry text composition over fuzzed ".cor" and ".ext" files.
//
// Input: the record file, the text file and a list of operations, separated by
// kPartSeparator. An operation is 5 bytes: an opcode byte and an int32 argument
// (a record number or a text-file offset). Without an operations part, every record
// up to the 32nd is fetched, summarised, read and composed. Every output goes into
// a heap buffer of exactly its documented size, so the address sanitizer sees a
// byte written beyond it. Every record, summary and line is compared with the model
// reads of TableModel.h. Both files must be left byte for byte as they were. The
// same operations run twice: on the table opened from the files (buffered streams)
// and on the table opened over their images (buffers of exactly their sizes).
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/TableModel.h"

#include "base/ByteOrder.h"
#include "engine/DbTable.h"
#include "engine/EntryLabels.h"
#include "engine/EntryText.h"
#include "engine/RecordFormat.h"
#include "engine/ResultList.h"
#include "engine/TextFormat.h"

#include <cstring>
#include <memory>
#include <string>

using namespace fuzzsupport;

namespace
{
// A made-up label set with every kind of label: headings, comma labels, empty ones,
// and labels of the full 49 characters.
const LabelSet& MixedLabels()
{
    static const LabelSet s_labels = {
        "Meaning",
        ", first found in",
        "",
        "Notes",
        ",",
        "x",
        "",
        "A heading of forty-nine characters, the longest.",
        ", a comma label of forty-nine characters, longest",
    };
    return s_labels;
}

// The two files as the models read them.
struct Files
{
    const std::string& m_strCor;
    const std::string& m_strExt;
    const unsigned char* Cor() const { return reinterpret_cast<const unsigned char*>(m_strCor.data()); }
    const unsigned char* Ext() const { return reinterpret_cast<const unsigned char*>(m_strExt.data()); }
};

// A C string's text: the engine's outputs end at their first NUL.
std::string AsText(const std::string& str)
{
    return std::string(str.c_str());
}

void Fetch(CDbTable& table, const Files& files, int32_t nRecord)
{
    table.FetchRecord(nRecord);
    // The current record's text has its NUL where a result entry can hold it.
    FUZZ_CHECK(strnlen(table.GetCurrentRecordText(), kRecordTextBufferSize) <= kMaxRecordTextLength);
    const ModelRecord model = ModelFetchRecord(files.Cor(), files.m_strCor.size(), nRecord);
    FUZZ_CHECK(table.GetCurrentTextOffset() == model.m_nTextOffset);
    FUZZ_CHECK(table.GetCurrentRecordText() == model.m_strText);
}

void Summary(CDbTable& table, const Files& files, int32_t nOffset)
{
    std::unique_ptr<char[]> pSummary(new char[kSummaryBufferSize]);
    table.ReadSummary(nOffset, pSummary.get());
    FUZZ_CHECK(strnlen(pSummary.get(), kSummaryBufferSize) < kSummaryBufferSize);
    FUZZ_CHECK(pSummary.get() == AsText(ModelSummary(files.Ext(), files.m_strExt.size(), nOffset)));
}

// Reads the line into a buffer of nSize bytes and composes it under both label sets
// into a buffer of nTextSize bytes.
void LineAndText(CDbTable& table, const Files& files, int32_t nOffset, std::size_t nSize,
                 std::size_t nTextSize)
{
    std::unique_ptr<char[]> pLine(new char[nSize]);
    table.ReadLine(nOffset, pLine.get(), nSize);
    const std::size_t nLength = strnlen(pLine.get(), nSize);
    FUZZ_CHECK(nLength < nSize);
    FUZZ_CHECK(pLine.get() == AsText(ModelLine(files.Ext(), files.m_strExt.size(), nOffset, nSize)));

    std::unique_ptr<char[]> pText(new char[nTextSize]);
    ComposeLineText(pLine.get(), GetLabelSet(1), pText.get(), nTextSize);
    FUZZ_CHECK(strnlen(pText.get(), nTextSize) < nTextSize);
    ComposeLineText(pLine.get(), MixedLabels(), pText.get(), nTextSize);
    FUZZ_CHECK(strnlen(pText.get(), nTextSize) < nTextSize);
}

void LoadAndShow(CResultList& list, const Files& files, int32_t nFirst, int32_t nCount)
{
    list.SetRange(nFirst, nCount);
    const int nMore = list.LoadPage();
    FUZZ_CHECK(nMore == 0 || nMore == 1);
    FUZZ_CHECK(list.GetCount() == 0 || list.GetCount() == 1);
    std::unique_ptr<char[]> pLine(new char[kFormatLineSize]);
    const int nWritten = list.FormatLine(0, pLine.get());
    FUZZ_CHECK(nWritten >= 0 && static_cast<std::size_t>(nWritten) < kFormatLineSize);
    FUZZ_CHECK(std::strlen(pLine.get()) == static_cast<std::size_t>(nWritten));
    const std::string strText = list.ComposeEntryText(0);
    FUZZ_CHECK(strText.size() < kComposedTextSize);
    FUZZ_CHECK(strText == list.ComposeEntryText(0));  // read anew, the same text
    if (list.GetCount() == 0)
        return;
    // Entry 0 is the first record of the range, with its summary and its composed text.
    const ResultEntry& entry = list.GetEntry(0);
    const ModelRecord model = ModelFetchRecord(files.Cor(), files.m_strCor.size(), nFirst);
    FUZZ_CHECK(entry.m_nTextOffset == model.m_nTextOffset);
    FUZZ_CHECK(entry.m_szRecordText == model.m_strText);
    std::string strSummary = AsText(ModelSummary(files.Ext(), files.m_strExt.size(), model.m_nTextOffset));
    for (std::size_t i = 0; i < strSummary.size(); ++i)
    {
        if (static_cast<unsigned char>(strSummary[i]) == kFieldSeparator)
            strSummary[i++] = ',';
        else if (strSummary[i] == '\n')
            strSummary[i] = ' ';
    }
    FUZZ_CHECK(entry.m_szSummary == strSummary);
    FUZZ_CHECK(strSummary.size() <= 34);
    const std::string strLine =
        AsText(ModelLine(files.Ext(), files.m_strExt.size(), model.m_nTextOffset, kLineBufferSize));
    std::unique_ptr<char[]> pExpected(new char[kComposedTextSize]);
    ComposeLineText(strLine.c_str(), GetLabelSet(1), pExpected.get(), kComposedTextSize);
    FUZZ_CHECK(strText == pExpected.get());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 3);
    const Part cor = vecParts[0];
    const Part ext = vecParts.size() > 1 ? vecParts[1] : Part{pData, 0};
    const std::string strCor(reinterpret_cast<const char*>(cor.m_pData), cor.m_nSize);
    const std::string strExt(reinterpret_cast<const char*>(ext.m_pData), ext.m_nSize);
    const std::string strEmptyIndex("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x04", 9);
    WriteFuzzFile(FuzzPath("nmean.cor"), strCor);
    WriteFuzzFile(FuzzPath("nmean.ext"), strExt);
    WriteFuzzFile(FuzzPath("nmean.tre"), strEmptyIndex);

    const Files files{strCor, strExt};
    auto Run = [&](CDbTable& table, CResultList& list)
    {
        table.SetResultList(&list);
        FUZZ_CHECK(table.Open(1) == 1);
        if (vecParts.size() < 3)
        {
            for (int32_t n = -1; n < 32; ++n)
            {
                Fetch(table, files, n);
                Summary(table, files, table.GetCurrentTextOffset());
                LineAndText(table, files, table.GetCurrentTextOffset(), kLineBufferSize, kComposedTextSize);
                LoadAndShow(list, files, n, 2);
            }
        }
        else
        {
            const Part ops = vecParts[2];
            for (std::size_t i = 0; i + 5 <= ops.m_nSize && i < 5 * 64; i += 5)
            {
                const unsigned char nOp = ops.m_pData[i];
                const int32_t nArgument = ReadInt32Le(ops.m_pData + i + 1);
                // The high bits of the opcode choose a buffer size: small ones cut lines and texts.
                const std::size_t nSmall = 1 + (nOp >> 3);
                switch (nOp & 7)
                {
                    case 0:
                        Fetch(table, files, nArgument);
                        break;
                    case 1:
                        Summary(table, files, nArgument);
                        break;
                    case 2:
                        LineAndText(table, files, nArgument, kLineBufferSize, kComposedTextSize);
                        break;
                    case 3:
                        LineAndText(table, files, nArgument, nSmall, nSmall);
                        break;
                    case 4:
                        LoadAndShow(list, files, nArgument, 1 + (nOp >> 3));
                        break;
                    case 5:
                        list.Reset();
                        FUZZ_CHECK(list.LoadPage() == 0 && list.GetCount() == 0);
                        break;
                    case 6:
                        Fetch(table, files, nArgument);
                        Summary(table, files, table.GetCurrentTextOffset());
                        LineAndText(table, files, table.GetCurrentTextOffset(), kLineBufferSize, nSmall * 64);
                        break;
                    default:
                        LoadAndShow(list, files, nArgument, nArgument);
                        break;
                }
            }
        }
        table.Close();
        table.Close();
    };
    {
        CFuzzInstall install;
        CDbTable table(install.Context());
        CResultList list(&table, install.Context());
        Run(table, list);
    }
    {
        const CExactBytes records(reinterpret_cast<const unsigned char*>(strCor.data()), strCor.size());
        const CExactBytes text(reinterpret_cast<const unsigned char*>(strExt.data()), strExt.size());
        const CExactBytes index(reinterpret_cast<const unsigned char*>(strEmptyIndex.data()),
                                strEmptyIndex.size());
        const TableImages images{ByteSpan{text.Data(), text.Size()}, ByteSpan{records.Data(), records.Size()},
                                 ByteSpan{index.Data(), index.Size()}};
        const CEngineContext context = CEngineContext::ForImages(&images);
        CDbTable table(context);
        CResultList list(&table, context);
        Run(table, list);
    }
    FUZZ_CHECK(ReadFuzzFile(FuzzPath("nmean.cor")) == strCor);
    FUZZ_CHECK(ReadFuzzFile(FuzzPath("nmean.ext")) == strExt);
    FUZZ_CHECK(ReadFuzzFile(FuzzPath("nmean.tre")) == strEmptyIndex);
    return 0;
}
