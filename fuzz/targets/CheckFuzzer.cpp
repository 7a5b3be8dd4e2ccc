// Fuzz target: ngdb check's verifier on three fuzzed files; a database it calls sound must answer every lookup through the engine.
//
// Input: the index, the record file and the text file, separated by kPartSeparator.
// Each file is checked from a heap copy of exactly its size. The dump reads the
// record and text files too. When the checker finds no problem, the files are
// written out and every key of the index is looked up through CTreeIndex, every
// record of its range fetched through CDbTable, and every line read and composed:
// each must come out whole, as the checker promises.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/IndexModel.h"

#include "base/ByteWriter.h"
#include "engine/DbTable.h"
#include "engine/EntryLabels.h"
#include "engine/EntryText.h"
#include "engine/IndexFormat.h"
#include "engine/ResultList.h"
#include "engine/TextFormat.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/inspect/DbChecker.h"
#include "tools/ngdb/inspect/DbDumper.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
ByteSpan SpanOf(const CExactBytes& bytes)
{
    return ByteSpan{bytes.Data(), bytes.Size()};
}

// The promises of a sound database, kept by the engine itself.
void LookUpEverything(const CExactBytes& tre, const CExactBytes& cor, const CExactBytes& ext)
{
    WriteFuzzFile(FuzzPath("nmean.tre"), tre.Data(), tre.Size());
    WriteFuzzFile(FuzzPath("nmean.cor"), cor.Data(), cor.Size());
    WriteFuzzFile(FuzzPath("nmean.ext"), ext.Data(), ext.Size());
    CFuzzInstall install;
    CDbTable table(install.Context());
    CResultList list(&table, install.Context());
    table.SetResultList(&list);
    FUZZ_CHECK(table.Open(1) == 1);
    CTreeIndex index(FuzzPath("nmean.tre").c_str(), install.Context());
    std::size_t nRecordsRead = 0;
    ForEachEntry(tre.Data(), tre.Size(),
                 [&](const char* pKey, int32_t nFirst, int32_t nCount)
                 {
                     IndexEntry key;
                     std::memset(&key, 0, sizeof(key));
                     std::memcpy(key.m_szKey, pKey, kIndexKeySize);
                     int32_t nFoundFirst = 0;
                     int32_t nFoundCount = 0;
                     index.Search(key, nFoundFirst, nFoundCount);
                     FUZZ_CHECK(nFoundFirst == nFirst && nFoundCount == nCount);
                     FUZZ_CHECK(nFirst >= 0 && nCount >= 1);
                     for (int32_t r = nFirst; r - nFirst < nCount && nRecordsRead < 256; ++r, ++nRecordsRead)
                     {
                         table.FetchRecord(r);
                         const int32_t nOffset = table.GetCurrentTextOffset();
                         FUZZ_CHECK(nOffset >= 0 && static_cast<std::size_t>(nOffset) < ext.Size());
                         const std::size_t nNameLength = std::strlen(table.GetCurrentRecordText());
                         std::unique_ptr<char[]> pLine(new char[kLineBufferSize]);
                         table.ReadLine(nOffset, pLine.get(), kLineBufferSize);
                         const std::size_t nLength = std::strlen(pLine.get());
                         FUZZ_CHECK(nLength >= 2 && pLine[nLength - 1] == '\n');  // whole, not cut
                         FUZZ_CHECK(static_cast<unsigned char>(pLine[nLength - 2]) == kFieldSeparator);
                         std::unique_ptr<char[]> pText(new char[kComposedTextSize]);
                         ComposeLineText(pLine.get(), GetLabelSet(1), pText.get(), kComposedTextSize);
                         FUZZ_CHECK(std::strlen("The name, ") + nNameLength + std::strlen(pText.get()) <=
                                    kComposedTextSize - 1);
                     }
                 });
    index.Close();
    table.Close();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 3);
    const Part empty{pData, 0};
    const CExactBytes tre(vecParts[0]);
    const CExactBytes cor(vecParts.size() > 1 ? vecParts[1] : empty);
    const CExactBytes ext(vecParts.size() > 2 ? vecParts[2] : empty);

    std::vector<std::string> vecProblems;
    const std::size_t nProblems = CheckDatabase(SpanOf(tre), SpanOf(cor), SpanOf(ext), vecProblems);
    FUZZ_CHECK(nProblems == vecProblems.size());

    CByteWriter dump;
    std::vector<std::string> vecLeftOut;
    DumpDatabase(SpanOf(cor), SpanOf(ext), dump, vecLeftOut);

    if (nProblems == 0)
        LookUpEverything(tre, cor, ext);
    return 0;
}
