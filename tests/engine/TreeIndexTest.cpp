// Tests of CTreeIndex: searching tree shapes, creating an empty index, the format mark, damaged files.
#include "engine/TreeIndex.h"
#include "base/ByteOrder.h"
#include "engine/IndexFormat.h"
#include "tests/engine/DatabaseFixture.h"
#include "tests/support/DamageSweep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
struct SearchResult
{
    int32_t m_nFirst;
    int32_t m_nCount;
};

SearchResult Find(CTreeIndex& index, const std::string& strName, bool bRaw = false)
{
    SearchResult result{0, 0};
    index.Search(MakeEntry(strName, 0, 0, bRaw), result.m_nFirst, result.m_nCount);
    return result;
}

class TreeIndexTest : public ::testing::Test
{
protected:
    CTempDir m_dir;
    std::string m_strPath = m_dir.File("nmean.tre");
    std::string m_strFolder = m_dir.AsSetting();
    CEngineContext m_context = CEngineContext::ForFolder(m_strFolder.c_str());
};
}  // namespace

// Every key of trees of 1 to 60 keys is found with its records, whether it sits in
// a leaf or an inner node; keys before, between and after all keys miss.
TEST_F(TreeIndexTest, FindsEveryKeyOfTreesOfManyShapes)
{
    for (int nKeys : {1, 2, 3, 4, 5, 9, 13, 24, 60})
    {
        std::vector<IndexEntry> vecEntries;
        for (int i = 0; i < nKeys; ++i)
            vecEntries.push_back(MakeEntry(Name(2 * i + 1), 100 * i, i + 1));
        WriteFile(m_strPath, BuildTreeIndex(vecEntries));
        CTreeIndex index(m_strPath.c_str(), m_context);
        for (int i = 0; i < nKeys; ++i)
        {
            const SearchResult hit = Find(index, Name(2 * i + 1));
            EXPECT_EQ(hit.m_nFirst, 100 * i) << nKeys << " keys, key " << i;
            EXPECT_EQ(hit.m_nCount, i + 1);
        }
        for (int i = 0; i <= nKeys; ++i)  // NAME000 before all, even names between, one after all
        {
            const SearchResult miss = Find(index, Name(2 * i));
            EXPECT_EQ(miss.m_nFirst, -1) << nKeys << " keys, gap " << i;
            EXPECT_EQ(miss.m_nCount, 0);
        }
        index.Close();
    }
}

// A hand-drawn tree whose inner node holds a key that also appears, with other
// records, in a leaf below it: the search stops at the first level that matches.
TEST_F(TreeIndexTest, KeyInInnerNodeIsReportedWithoutDescending)
{
    std::vector<FixtureNode> vecNodes(3);
    vecNodes[0].m_vecEntries = {MakeEntry("HILL", 7, 2)};
    vecNodes[0].m_vecChildren = {1, 2};
    vecNodes[1].m_vecEntries = {MakeEntry("ASH", 1, 1), MakeEntry("HILL", 99, 99)};
    vecNodes[2].m_vecEntries = {MakeEntry("WOOD", 3, 1)};
    WriteFile(m_strPath, BuildIndex(vecNodes, 0));
    CTreeIndex index(m_strPath.c_str(), m_context);
    EXPECT_EQ(Find(index, "HILL").m_nFirst, 7);
    EXPECT_EQ(Find(index, "ASH").m_nFirst, 1);
    EXPECT_EQ(Find(index, "WOOD").m_nFirst, 3);
    EXPECT_EQ(Find(index, "ZZZ").m_nFirst, -1);
}

// Keys compare as unsigned bytes: a padded five-letter name sorts before a six-letter
// one with the same start, and a byte of 0x80 or above after every letter. With a
// signed comparison the search would take child 0 here and miss.
TEST_F(TreeIndexTest, KeysCompareAsUnsignedBytes)
{
    std::vector<FixtureNode> vecNodes(3);
    vecNodes[0].m_vecEntries = {MakeEntry("ZZ", 1, 1)};
    vecNodes[0].m_vecChildren = {1, 2};
    vecNodes[1].m_vecEntries = {MakeEntry("MOORE", 2, 1), MakeEntry("MOORES", 3, 1)};
    vecNodes[2].m_vecEntries = {MakeEntry("\xC4NDER", 4, 1)};
    WriteFile(m_strPath, BuildIndex(vecNodes, 0));
    CTreeIndex index(m_strPath.c_str(), m_context);
    EXPECT_EQ(Find(index, "moore").m_nFirst, 2);
    EXPECT_EQ(Find(index, "Moores").m_nFirst, 3);
    EXPECT_EQ(Find(index, "\xC4nder").m_nFirst, 4);
    EXPECT_LT(CompareKeys(MakeEntry("MOORE", 0, 0).m_szKey, MakeEntry("MOORES", 0, 0).m_szKey), 0);
    EXPECT_GT(CompareKeys("\x80", "Z"), 0);
}

// Nodes may lie at any offset behind the header, not only on the grid 8 + 152 k that
// our own builder uses: here 5 bytes behind the header and 3 more between nodes 0
// and 1, with the root and every child link moved to match. Every key is found.
TEST_F(TreeIndexTest, FindsKeysOfNodesOffTheGrid)
{
    const int nKeys = 24;
    std::vector<IndexEntry> vecEntries;
    for (int i = 0; i < nKeys; ++i)
        vecEntries.push_back(MakeEntry(Name(i), 1000 + i, i + 1));
    std::string strBytes = BuildTreeIndex(vecEntries);
    const int64_t nNodes =
        static_cast<int64_t>((strBytes.size() - kIndexHeaderSize - kIndexMarkSize) / kIndexNodeSize);
    ASSERT_GT(nNodes, 2);
    auto Move = [&](std::size_t nAt)
    {
        unsigned char* p = reinterpret_cast<unsigned char*>(&strBytes[nAt]);
        const int32_t nOffset = ReadInt32Le(p);
        if (nOffset != kNoOffset)
            WriteInt32Le(p, nOffset + (nOffset >= IndexNodeOffset(1) ? 8 : 5));
    };
    Move(0);
    for (int64_t k = 0; k < nNodes; ++k)
    {
        for (int c = 0; c <= kMaxNodeKeys; ++c)
            Move(static_cast<std::size_t>(IndexNodeOffset(k)) + kNodeChildrenAt +
                 static_cast<std::size_t>(c) * 4);
    }
    strBytes.insert(static_cast<std::size_t>(IndexNodeOffset(1)), 3, '\x55');
    strBytes.insert(kIndexHeaderSize, 5, '\x55');
    WriteFile(m_strPath, strBytes);

    CTreeIndex index(m_strPath.c_str(), m_context);
    for (int i = 0; i < nKeys; ++i)
    {
        const SearchResult hit = Find(index, Name(i));
        EXPECT_EQ(hit.m_nFirst, 1000 + i) << "key " << i;
        EXPECT_EQ(hit.m_nCount, i + 1) << "key " << i;
    }
    EXPECT_EQ(Find(index, "ABSENT").m_nFirst, -1);
    index.Close();
    EXPECT_EQ(ReadFile(m_strPath), strBytes);
}

TEST_F(TreeIndexTest, RootNoneMissesWithoutReadingANode)
{
    // The bytes behind the header would be a sound node; root -1 must not reach it.
    std::vector<FixtureNode> vecNodes(1);
    vecNodes[0].m_vecEntries = {MakeEntry("HILL", 7, 2)};
    WriteFile(m_strPath, BuildIndex(vecNodes, -1));
    CTreeIndex index(m_strPath.c_str(), m_context);
    EXPECT_EQ(Find(index, "HILL").m_nFirst, -1);
}

TEST_F(TreeIndexTest, MissingIndexIsCreatedEmptyAndReopens)
{
    {
        CTreeIndex index(m_strPath.c_str(), m_context);
        EXPECT_TRUE(index.IsOpen());
        EXPECT_EQ(Find(index, "HILL").m_nFirst, -1);
        index.Close();
    }
    EXPECT_EQ(ReadFile(m_strPath), std::string(8, '\xFF') + "\x04");
    CTreeIndex index(m_strPath.c_str(), m_context);
    EXPECT_EQ(index.GetRootOffset(), -1);
    EXPECT_EQ(index.GetSecondWord(), -1);
    EXPECT_EQ(Find(index, "HILL").m_nFirst, -1);
    index.Close();
    EXPECT_EQ(ReadFile(m_strPath).size(), 9u);
}

TEST_F(TreeIndexTest, ExistingIndexIsLeftByteForByte)
{
    std::vector<IndexEntry> vecEntries;
    for (int i = 0; i < 9; ++i)
        vecEntries.push_back(MakeEntry(Name(i), i, 1));
    const std::string strBytes = BuildTreeIndex(vecEntries);
    WriteFile(m_strPath, strBytes);
    {
        CTreeIndex index(m_strPath.c_str(), m_context);
        Find(index, Name(3));
        index.Close();
        index.Close();  // repeatable
    }
    EXPECT_EQ(ReadFile(m_strPath), strBytes);
}

// Read-only media: the index can be neither opened nor created. Every search misses
// and nothing is written anywhere.
TEST_F(TreeIndexTest, IndexThatCannotBeCreatedMissesEverySearch)
{
    const std::string strPath = m_dir.File("no-such-folder") + "\\nmean.tre";
    CTreeIndex index(strPath.c_str(), m_context);
    EXPECT_FALSE(index.IsOpen());
    EXPECT_EQ(Find(index, "HILL").m_nFirst, -1);
    index.Close();
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "no-such-folder"));
}

// A last byte other than 4, or an empty file: not an index. The index says so (the
// viewer then says "wrong file format!" and ends), searches miss, and the file is
// left as it was; the index ends nothing itself.
TEST_F(TreeIndexTest, WrongFormatMarkIsToldNotActedOn)
{
    const std::string strIndex = BuildTreeIndex({MakeEntry("HILL", 3, 1)});
    for (const std::string& strBytes : {strIndex.substr(0, strIndex.size() - 1) + "\x03",
                                        strIndex.substr(0, strIndex.size() - 1) + "\x05", std::string()})
    {
        WriteFile(m_strPath, strBytes);
        CTreeIndex index(m_strPath.c_str(), m_context);
        EXPECT_TRUE(index.IsWrongFormat()) << strBytes.size();
        EXPECT_EQ(Find(index, "HILL").m_nFirst, -1) << strBytes.size();
        index.Close();
        EXPECT_EQ(ReadFile(m_strPath), strBytes);
    }
    WriteFile(m_strPath, strIndex);
    CTreeIndex index(m_strPath.c_str(), m_context);
    EXPECT_FALSE(index.IsWrongFormat());
    EXPECT_EQ(Find(index, "HILL").m_nFirst, 3);
}

// Damage that must give misses, not a crash, an endless loop or a read outside a node.
TEST_F(TreeIndexTest, DamagedIndexesAnswerMisses)
{
    auto Node = [](int32_t nCount, std::vector<int32_t> vecChildren, bool bKeyNul = true)
    {
        std::string strNode(kIndexNodeSize, '\0');
        unsigned char* p = reinterpret_cast<unsigned char*>(&strNode[0]);
        WriteInt32Le(p, nCount);
        for (int j = 0; j < kMaxNodeKeys; ++j)
        {
            IndexEntry entry = MakeEntry("KEY" + std::to_string(j), j, 1);
            if (!bKeyNul)
                std::memset(entry.m_szKey, 'K', kIndexKeySize);
            EncodeIndexEntry(entry, p + kNodeEntriesAt + j * kIndexEntrySize);
        }
        for (int j = 0; j <= kMaxNodeKeys; ++j)
            WriteInt32Le(p + kNodeChildrenAt + j * 4,
                         j < static_cast<int>(vecChildren.size()) ? vecChildren[j] : -1);
        return strNode;
    };
    auto Header = [](int32_t nRoot)
    {
        std::string strHeader(kIndexHeaderSize, '\0');
        EncodeIndexHeader(IndexHeader{nRoot, 0}, reinterpret_cast<unsigned char*>(&strHeader[0]));
        return strHeader;
    };
    const std::string strMark = "\x04";
    const struct
    {
        const char* m_pszCase;
        std::string m_strBytes;
    } aCases[] = {
        {"mark only", strMark},
        {"short header", std::string(5, '\0') + strMark},
        {"root beyond the end", Header(8 + 152) + Node(1, {}) + strMark},
        {"root inside the header", Header(4) + Node(1, {}) + strMark},
        {"root running into the mark", Header(9) + Node(1, {}) + strMark},
        {"root negative", Header(-152) + Node(1, {}) + strMark},
        {"node cut short", Header(8) + Node(1, {}).substr(0, 100) + strMark},
        {"key count 0", Header(8) + Node(0, {}) + strMark},
        {"key count 5", Header(8) + Node(5, {}) + strMark},
        {"key count negative", Header(8) + Node(-1, {}) + strMark},
        {"key without NUL", Header(8) + Node(2, {}, false) + strMark},
        {"child links to itself", Header(8) + Node(1, {8, 8}) + strMark},
        {"two nodes in a cycle", Header(8) + Node(1, {160, 160}) + Node(1, {8, 8}) + strMark},
        {"child beyond the end", Header(8) + Node(1, {8 + 152 * 7, 8 + 152 * 7}) + strMark},
    };
    for (const auto& damage : aCases)
    {
        WriteFile(m_strPath, damage.m_strBytes);
        CTreeIndex index(m_strPath.c_str(), m_context);
        for (const char* pszKey : {"KEY0", "KEY1", "KEY5", "A", "ZZZZ"})
        {
            const SearchResult result = Find(index, pszKey, true);
            const bool bSound = result.m_nFirst == -1 || std::string(pszKey) < "KEY2";
            EXPECT_TRUE(bSound) << damage.m_pszCase << ", " << pszKey;
        }
        index.Close();
        EXPECT_EQ(ReadFile(m_strPath), damage.m_strBytes) << damage.m_pszCase;
    }
}

// A search key whose key field has no NUL is refused as a miss.
TEST_F(TreeIndexTest, SearchKeyWithoutNulMisses)
{
    WriteFile(m_strPath, BuildTreeIndex({MakeEntry("HILL", 1, 1)}));
    CTreeIndex index(m_strPath.c_str(), m_context);
    IndexEntry key = MakeEntry("HILL", 0, 0);
    std::memset(key.m_szKey, 'H', kIndexKeySize);
    int32_t nFirst = 0;
    int32_t nCount = 0;
    index.Search(key, nFirst, nCount);
    EXPECT_EQ(nFirst, -1);
    EXPECT_EQ(nCount, 0);
}

// Damage sweep: every byte of a three-level index flipped, and the index cut at
// every length (with the mark put back). Each search gives the right answer or a
// harmless miss; a different hit is allowed only when the byte changed lies in a
// record field of an entry, or when a changed key has become equal to another
// (then the hit is that entry's, one of the index's own record ranges).
TEST_F(TreeIndexTest, DamageSweepGivesRightAnswersOrMisses)
{
    const int nKeys = 24;
    std::vector<IndexEntry> vecEntries;
    for (int i = 0; i < nKeys; ++i)
        vecEntries.push_back(MakeEntry(Name(i), 1000 + i, i + 1));
    const std::string strGood = BuildTreeIndex(vecEntries);
    const std::size_t nNodes = (strGood.size() - 9) / kIndexNodeSize;

    auto IsRecordField = [&](std::size_t nAt)
    {
        if (nAt < kIndexHeaderSize || nAt >= kIndexHeaderSize + nNodes * kIndexNodeSize)
            return false;
        const std::size_t nInNode = (nAt - kIndexHeaderSize) % kIndexNodeSize;
        return nInNode >= kNodeEntriesAt && nInNode < kNodeChildrenAt &&
               (nInNode - kNodeEntriesAt) % kIndexEntrySize < 8;
    };
    auto Check = [&](const std::string& strBytes, bool bRecordFieldChanged, const std::string& strWhat)
    {
        WriteFile(m_strPath, strBytes);
        CTreeIndex index(m_strPath.c_str(), m_context);
        for (int i = 0; i < nKeys; ++i)
        {
            const SearchResult result = Find(index, Name(i));
            const bool bRight = result.m_nFirst == 1000 + i && result.m_nCount == i + 1;
            const bool bMiss = result.m_nFirst == -1 && result.m_nCount == 0;
            const bool bOtherEntry = result.m_nFirst >= 1000 && result.m_nFirst < 1000 + nKeys &&
                                     result.m_nCount == result.m_nFirst - 999;
            EXPECT_TRUE(bRight || bMiss || bOtherEntry || bRecordFieldChanged) << strWhat << ", key " << i;
        }
        const SearchResult absent = Find(index, "ABSENT");
        EXPECT_TRUE(absent.m_nFirst == -1 || bRecordFieldChanged) << strWhat;
        index.Close();
    };

    DamagePlan plan;
    plan.m_nKeepLast = 1;  // the mark byte is the death test's
    plan.m_strCutTail = "\x04";
    SweepDamage(strGood, plan,
                [&](const Damage& damage)
                {
                    Check(damage.m_strBytes,
                          damage.m_kind == Damage::Kind::Flip && IsRecordField(damage.m_nAt),
                          damage.m_strWhat);
                });
}

// DecodeIndexNode checks a node's keys for their NUL eight bytes at a time and fills
// only the used slots before it empties the rest: every node must come out exactly as
// the byte-by-byte decoding made it, refused or not.
TEST(IndexNodeDecodeTest, EveryNodeComesOutAsTheByteByByteDecodingMadeIt)
{
    struct Case
    {
        const char* m_pszWhat;
        int32_t m_nKeyCount;
        int m_nKeyWithoutNul;  // -1: every key has its NUL
        bool m_bDecoded;
    };
    const Case aCases[] = {
        {"no keys", 0, -1, false},
        {"one key", 1, -1, true},
        {"three keys", 3, -1, true},
        {"four keys", kMaxNodeKeys, -1, true},
        {"more keys than a node holds", kMaxNodeKeys + 1, -1, false},
        {"a negative key count", -1, -1, false},
        {"the first key without its NUL", 2, 0, false},
        {"the last key without its NUL", kMaxNodeKeys, kMaxNodeKeys - 1, false},
        {"a key without a NUL behind the count", 2, 3, true},  // not a used slot
    };
    for (const Case& test : aCases)
    {
        SCOPED_TRACE(test.m_pszWhat);
        // Keys of 23 characters (the NUL in the field's last byte), and slots beyond
        // the count holding bytes that a decoder must not keep.
        unsigned char abNode[kIndexNodeSize];
        std::memset(abNode, 'Q', sizeof(abNode));
        WriteInt32Le(abNode + kNodeKeyCountAt, test.m_nKeyCount);
        IndexNode expected = EmptyIndexNode();
        expected.m_nKeyCount = test.m_bDecoded ? test.m_nKeyCount : 0;
        for (int i = 0; i < kMaxNodeKeys; ++i)
        {
            unsigned char* pEntry = abNode + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize;
            WriteInt32Le(pEntry + kEntryFirstRecordAt, 10 * i);
            WriteInt32Le(pEntry + kEntryRecordCountAt, i + 1);
            std::memset(pEntry + kEntryKeyAt, 'A' + i, kIndexKeySize - 1);
            pEntry[kEntryKeyAt + kIndexKeySize - 1] = i == test.m_nKeyWithoutNul ? 'Z' : '\0';
            if (test.m_bDecoded && i < test.m_nKeyCount)
                expected.m_aEntries[i] = DecodeIndexEntry(pEntry);
        }
        for (int i = 0; i <= kMaxNodeKeys; ++i)
        {
            WriteInt32Le(abNode + kNodeChildrenAt + static_cast<std::size_t>(i) * 4, 1000 + i);
            if (test.m_bDecoded && i <= test.m_nKeyCount)
                expected.m_anChildren[i] = 1000 + i;
        }

        IndexNode node;
        std::memset(&node, 0x5A, sizeof(node));  // what a reused node held before
        EXPECT_EQ(DecodeIndexNode(abNode, node), test.m_bDecoded);
        if (test.m_bDecoded)
            EXPECT_EQ(std::memcmp(&node, &expected, sizeof(node)), 0);
        else
            EXPECT_EQ(node.m_nKeyCount, 0);
    }
}

// The one decoding of why a node is unsound, which the index's damage reasons and
// ngdb check both word: the count before any key, and of several keys without
// their NUL the first; a key slot beyond the count is never looked at.
TEST(IndexNodeFaultTest, NamesTheCountOrTheFirstKeyWithoutItsNul)
{
    const struct
    {
        const char* m_pszWhat;
        int32_t m_nKeyCount;
        std::vector<int> m_vecWithoutNul;
        IndexNodeFaultKind m_kind;
        int m_nKey;
    } aCases[] = {
        {"sound", 3, {}, IndexNodeFaultKind::None, -1},
        {"no keys", 0, {}, IndexNodeFaultKind::KeyCount, -1},
        {"a count beyond the node, keys without NUL too",
         kMaxNodeKeys + 1,
         {0},
         IndexNodeFaultKind::KeyCount,
         -1},
        {"a negative count", -7, {}, IndexNodeFaultKind::KeyCount, -1},
        {"two keys without their NUL", kMaxNodeKeys, {1, 3}, IndexNodeFaultKind::KeyWithoutNul, 1},
        {"a slot behind the count without one", 2, {2}, IndexNodeFaultKind::None, -1},
    };
    for (const auto& test : aCases)
    {
        SCOPED_TRACE(test.m_pszWhat);
        unsigned char abNode[kIndexNodeSize] = {};
        WriteInt32Le(abNode + kNodeKeyCountAt, test.m_nKeyCount);
        for (const int nKey : test.m_vecWithoutNul)
            std::memset(abNode + kNodeEntriesAt + static_cast<std::size_t>(nKey) * kIndexEntrySize +
                            kEntryKeyAt,
                        'K', kIndexKeySize);
        const IndexNodeFault fault = FindIndexNodeFault(abNode);
        EXPECT_EQ(fault.m_kind, test.m_kind);
        EXPECT_EQ(fault.m_nKeyCount, test.m_nKeyCount);
        EXPECT_EQ(fault.m_nKey, test.m_nKey);
    }
}
