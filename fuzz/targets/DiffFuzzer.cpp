// Fuzz target: ngdb diff's sides (a source sorted for the walk, a database read through the record cursor) and their merge.
//
// Input: up to three parts (see SplitParts): source A, source B and a text file C.
// - A and B are compared both ways: each way finds the same names, an addition one
//   way being a removal the other; a source compared with itself is the same.
// - When A is a sound source, the database built from it compares the same as A,
//   both ways.
// - A's record file with C as its text file (damage of every kind) is read to its
//   end or to a problem, within its bounds.
#include "fuzz/support/FuzzSupport.h"

#include "base/ByteWriter.h"
#include "engine/ByteSource.h"
#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/inspect/DbDiff.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
// A source side over the bytes, or nullptr when the source is refused.
std::unique_ptr<CDiffSide> SourceSide(const CExactBytes& bytes)
{
    std::FILE* pFile = bytes.Size() > 0
                           ? fmemopen(const_cast<unsigned char*>(bytes.Data()), bytes.Size(), "r")
                           : std::tmpfile();
    FUZZ_CHECK(pFile != nullptr);
    std::string strReason;
    std::unique_ptr<CDiffSide> pSide = OpenSourceSide(pFile, "source", DiffOptions(), strReason);
    std::fclose(pFile);
    FUZZ_CHECK((pSide == nullptr) == !strReason.empty());
    return pSide;
}

struct Change
{
    DiffChange m_change;
    std::string m_strKey;
};

// The changes of one comparison; false when a side had a problem.
bool Compare(CDiffSide& oldSide, CDiffSide& newSide, std::vector<Change>& vecChanges)
{
    std::string strReason;
    std::string strLastKey;
    const bool bCompared = CompareSides(
        oldSide, newSide,
        [&](const DiffEntry& entry)
        {
            FUZZ_CHECK(!entry.m_vecOld.empty() || !entry.m_vecNew.empty());
            const std::string& strKey =
                entry.m_vecOld.empty() ? entry.m_vecNew[0].m_strKey : entry.m_vecOld[0].m_strKey;
            FUZZ_CHECK(vecChanges.empty() || strLastKey < strKey);  // one entry per key, in key order
            strLastKey = strKey;
            vecChanges.push_back(Change{entry.m_change, strKey});
        },
        strReason);
    FUZZ_CHECK(bCompared == strReason.empty());
    return bCompared;
}

void CompareBothWays(const CExactBytes& a, const CExactBytes& b)
{
    std::unique_ptr<CDiffSide> pA = SourceSide(a);
    std::unique_ptr<CDiffSide> pB = SourceSide(b);
    if (pA == nullptr || pB == nullptr)
        return;
    std::vector<Change> vecForward;
    FUZZ_CHECK(Compare(*pA, *pB, vecForward));
    pA = SourceSide(a);
    pB = SourceSide(b);
    std::vector<Change> vecBackward;
    FUZZ_CHECK(Compare(*pB, *pA, vecBackward));
    FUZZ_CHECK(vecForward.size() == vecBackward.size());
    for (std::size_t i = 0; i < vecForward.size(); ++i)
    {
        FUZZ_CHECK(vecForward[i].m_strKey == vecBackward[i].m_strKey);
        const DiffChange mirrored = vecForward[i].m_change == DiffChange::Added     ? DiffChange::Removed
                                    : vecForward[i].m_change == DiffChange::Removed ? DiffChange::Added
                                                                                    : DiffChange::Changed;
        FUZZ_CHECK(vecBackward[i].m_change == mirrored);
    }
    pA = SourceSide(a);
    std::unique_ptr<CDiffSide> pSame = SourceSide(a);
    std::vector<Change> vecSame;
    FUZZ_CHECK(Compare(*pA, *pSame, vecSame));
    FUZZ_CHECK(vecSame.empty());
}

void CompareWithItsDatabase(const CExactBytes& a, const CExactBytes& damagedText)
{
    CSourceReader reader(kDefaultRecordSize);
    // The database side is read from its records alone, without the index that
    // holds the variants, so a source with variant lines is no case here.
    if (!reader.ReadBytes(a.Data(), a.Size()) || !reader.Variants().empty())
        return;
    reader.SortEntries();
    CByteWriter tre;
    CByteWriter cor;
    CByteWriter ext;
    std::string strReason;
    // An input this small never makes an index that needs a file of its own.
    FUZZ_CHECK(
        WriteTableFiles(reader, kDefaultRecordSize, tre, cor, ext, std::filesystem::path(), strReason));
    const CExactBytes corBytes(cor.Bytes().data(), cor.Bytes().size());
    const CExactBytes extBytes(ext.Bytes().data(), ext.Bytes().size());
    for (bool bDatabaseFirst : {true, false})
    {
        CImageSource record;
        CImageSource text;
        record.Open(corBytes.Data(), corBytes.Size());
        text.Open(extBytes.Data(), extBytes.Size());
        std::unique_ptr<CDiffSide> pDatabase = OpenDatabaseSide(record, text, "db", strReason);
        FUZZ_CHECK(pDatabase != nullptr);
        std::unique_ptr<CDiffSide> pSource = SourceSide(a);
        FUZZ_CHECK(pSource != nullptr);
        std::vector<Change> vecChanges;
        FUZZ_CHECK(bDatabaseFirst ? Compare(*pDatabase, *pSource, vecChanges)
                                  : Compare(*pSource, *pDatabase, vecChanges));
        FUZZ_CHECK(vecChanges.empty());
    }

    // The same records over a text file of any bytes: read within bounds, whatever it gives.
    CImageSource record;
    CImageSource text;
    record.Open(corBytes.Data(), corBytes.Size());
    text.Open(damagedText.Data(), damagedText.Size());
    std::unique_ptr<CDiffSide> pDamaged = OpenDatabaseSide(record, text, "damaged", strReason);
    if (pDamaged == nullptr)
        return;
    std::unique_ptr<CDiffSide> pSource = SourceSide(a);
    std::vector<Change> vecChanges;
    Compare(*pDamaged, *pSource, vecChanges);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<Part> vecParts = SplitParts(pData, nSize, 3);
    const CExactBytes a(vecParts[0]);
    const CExactBytes b(vecParts.size() > 1 ? CExactBytes(vecParts[1]) : CExactBytes(nullptr, 0));
    const CExactBytes c(vecParts.size() > 2 ? CExactBytes(vecParts[2]) : CExactBytes(nullptr, 0));
    CompareBothWays(a, b);
    CompareWithItsDatabase(a, c);
    return 0;
}
