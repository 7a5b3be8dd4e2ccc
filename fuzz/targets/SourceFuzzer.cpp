// Fuzz target: ngdb build's source reader; whatever it accepts must build a database that ngdb check calls sound and that dumps back to the same files.
//
// Input: a source text. It is read twice, with the default record size 24 and with
// a size from 1 to 256 taken from the input's length. When the reader accepts it,
// the table files are written into memory, checked, dumped back to source text,
// and that text built again: the second build must give the same bytes. Read in two
// parts at once, the source gives the same problems and entries as read in one.
#include "fuzz/support/FuzzSupport.h"

#include "base/ByteWriter.h"
#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/inspect/DbChecker.h"
#include "tools/ngdb/inspect/DbDumper.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
struct BuiltTable
{
    std::vector<unsigned char> m_vecTre;
    std::vector<unsigned char> m_vecCor;
    std::vector<unsigned char> m_vecExt;
};

// False when the reader refuses the source; otherwise the built files.
bool Build(const unsigned char* pData, std::size_t nSize, int32_t nRecordSize, BuiltTable& table)
{
    CSourceReader reader(nRecordSize);
    const bool bRead = reader.ReadBytes(pData, nSize);
    FUZZ_CHECK(bRead == (reader.ProblemCount() == 0));
    FUZZ_CHECK(reader.Problems().size() <= reader.ProblemCount());
    if (!bRead)
        return false;
    reader.SortEntries();
    if (!reader.ResolveVariants())
        return false;
    CByteWriter tre;
    CByteWriter cor;
    CByteWriter ext;
    std::string strReason;
    // An input this small never makes an index that needs a file of its own.
    FUZZ_CHECK(WriteTableFiles(reader, nRecordSize, tre, cor, ext, std::filesystem::path(), strReason));
    table.m_vecTre = tre.Bytes();
    table.m_vecCor = cor.Bytes();
    table.m_vecExt = ext.Bytes();
    return true;
}

// The reader that reads the source in two parts at once and sorts in two halves
// (as it does with sources of megabytes) gives what one reading and one sort give.
void CheckTwoPartsReadAsOne(const unsigned char* pData, std::size_t nSize, int32_t nRecordSize)
{
    CSourceReader one(nRecordSize, std::size_t(-1), std::size_t(-1));
    CSourceReader two(nRecordSize, 0, 0);
    FUZZ_CHECK(one.ReadBytes(pData, nSize) == two.ReadBytes(pData, nSize));
    FUZZ_CHECK(one.ProblemCount() == two.ProblemCount() && one.Problems().size() == two.Problems().size());
    for (std::size_t i = 0; i < one.Problems().size(); ++i)
        FUZZ_CHECK(one.Problems()[i].m_nLine == two.Problems()[i].m_nLine &&
                   one.Problems()[i].m_strReason == two.Problems()[i].m_strReason);
    FUZZ_CHECK(one.Variants().size() == two.Variants().size());
    for (std::size_t i = 0; i < one.Variants().size(); ++i)
        FUZZ_CHECK(one.Variants()[i].m_nLine == two.Variants()[i].m_nLine &&
                   std::memcmp(one.Variants()[i].m_szKey, two.Variants()[i].m_szKey, kIndexKeySize) == 0);
    one.SortEntries();
    two.SortEntries();
    FUZZ_CHECK(one.Entries().size() == two.Entries().size());
    for (std::size_t i = 0; i < one.Entries().size(); ++i)
    {
        const SourceLine left = one.LineOf(one.Entries()[i]);
        const SourceLine right = two.LineOf(two.Entries()[i]);
        FUZZ_CHECK(one.Entries()[i].m_nLineAt == two.Entries()[i].m_nLineAt);
        FUZZ_CHECK(
            left.m_nNameLength == right.m_nNameLength && left.m_nFieldsLength == right.m_nFieldsLength &&
            std::memcmp(left.m_pName, right.m_pName, left.m_nNameLength + 1 + left.m_nFieldsLength) == 0);
    }
}

void BuildCheckAndDump(const unsigned char* pData, std::size_t nSize, int32_t nRecordSize)
{
    BuiltTable first;
    if (!Build(pData, nSize, nRecordSize, first))
        return;
    std::vector<std::string> vecProblems;
    if (CheckDatabase(SpanOf(first.m_vecTre), SpanOf(first.m_vecCor), SpanOf(first.m_vecExt), vecProblems) !=
        0)
    {
        for (const std::string& strProblem : vecProblems)
            std::fprintf(stderr, "record size %d: %s\n", static_cast<int>(nRecordSize), strProblem.c_str());
        FUZZ_CHECK(!"an accepted source built a database that ngdb check finds faulty");
    }

    CByteWriter dump;
    std::vector<std::string> vecLeftOut;
    const std::size_t nLeftOut = DumpDatabase(SpanOf(first.m_vecTre), SpanOf(first.m_vecCor),
                                              SpanOf(first.m_vecExt), dump, vecLeftOut);
    for (const std::string& strLeftOut : vecLeftOut)
        std::fprintf(stderr, "record size %d: dump: %s\n", static_cast<int>(nRecordSize), strLeftOut.c_str());
    FUZZ_CHECK(nLeftOut == 0);
    BuiltTable second;
    FUZZ_CHECK(Build(dump.Bytes().data(), dump.Bytes().size(), nRecordSize, second));
    FUZZ_CHECK(second.m_vecTre == first.m_vecTre);
    FUZZ_CHECK(second.m_vecCor == first.m_vecCor);
    FUZZ_CHECK(second.m_vecExt == first.m_vecExt);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const CExactBytes source(pData, nSize);
    BuildCheckAndDump(source.Data(), source.Size(), 24);
    BuildCheckAndDump(source.Data(), source.Size(), static_cast<int32_t>(1 + nSize % 256));
    CheckTwoPartsReadAsOne(source.Data(), source.Size(), 24);
    return 0;
}
