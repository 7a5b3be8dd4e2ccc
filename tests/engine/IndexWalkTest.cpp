// Tests of CTreeIndex beyond the lookup: the search observer, the in-order walk, damage reasons, both byte sources.
#include "base/ByteOrder.h"
#include "engine/TreeIndex.h"
#include "tests/engine/DatabaseFixture.h"
#include "tests/support/DamageSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace testsupport;

namespace
{
std::string IndexKeyOf(const std::string& strName)
{
    return MakeEntry(strName, 0, 0).m_szKey;
}

// Collects the damage reasons a context hands out.
struct DamageLog
{
    std::vector<std::string> m_vecReasons;
    static void Take(void* pUser, const char* pszReason)
    {
        static_cast<DamageLog*>(pUser)->m_vecReasons.emplace_back(pszReason);
    }
    std::string All() const
    {
        std::string strAll;
        for (const std::string& str : m_vecReasons)
            strAll += str + "\n";
        return strAll;
    }
};

enum class IndexSource
{
    File,
    Image
};

// One index, read from a file through the stream or from the same bytes in memory.
class CIndexUnderTest
{
public:
    CIndexUnderTest(IndexSource source, const std::string& strBytes, const CTempDir& dir)
        : m_strBytes(strBytes)
    {
        CEngineContext context = CEngineContext::ForFolder("");
        context.SetDamageSink(&DamageLog::Take);
        context.SetUser(&m_log);
        if (source == IndexSource::File)
        {
            WriteFile(dir.File("nmean.tre"), strBytes);
            m_pIndex.reset(new CTreeIndex(dir.File("nmean.tre").c_str(), context));
        }
        else
        {
            const ByteSpan image{reinterpret_cast<const unsigned char*>(m_strBytes.data()),
                                 m_strBytes.size()};
            m_pIndex.reset(new CTreeIndex(image, context));
        }
    }
    CTreeIndex& Index() { return *m_pIndex; }
    DamageLog& Log() { return m_log; }

    // The keys from the first >= strFrom to the end, as a walk hands them out.
    std::vector<std::string> WalkFrom(const std::string& strFrom)
    {
        std::vector<std::string> vecKeys;
        CIndexCursor cursor;
        for (bool bAt = m_pIndex->SeekAtLeast(strFrom.c_str(), cursor); bAt; bAt = m_pIndex->Next(cursor))
            vecKeys.push_back(cursor.Entry().m_szKey);
        return vecKeys;
    }

private:
    std::string m_strBytes;
    DamageLog m_log;
    std::unique_ptr<CTreeIndex> m_pIndex;
};

std::string Node(int32_t nCount, const std::vector<std::string>& vecKeys,
                 const std::vector<int32_t>& vecChildren)
{
    std::string strNode(kIndexNodeSize, '\0');
    unsigned char* p = reinterpret_cast<unsigned char*>(&strNode[0]);
    WriteInt32Le(p, nCount);
    for (std::size_t j = 0; j < vecKeys.size() && j < static_cast<std::size_t>(kMaxNodeKeys); ++j)
        EncodeIndexEntry(MakeEntry(vecKeys[j], static_cast<int32_t>(10 * j), 1, true),
                         p + kNodeEntriesAt + j * kIndexEntrySize);
    for (int j = 0; j <= kMaxNodeKeys; ++j)
        WriteInt32Le(p + kNodeChildrenAt + j * 4,
                     j < static_cast<int>(vecChildren.size()) ? vecChildren[j] : -1);
    return strNode;
}

// The node with key j's 24 bytes all 'K': no NUL.
std::string WithoutNul(std::string strNode, int j)
{
    std::fill_n(strNode.begin() +
                    static_cast<std::ptrdiff_t>(kNodeEntriesAt + j * kIndexEntrySize + kEntryKeyAt),
                kIndexKeySize, 'K');
    return strNode;
}

std::string Header(int32_t nRoot)
{
    std::string strHeader(kIndexHeaderSize, '\0');
    EncodeIndexHeader(IndexHeader{nRoot, 0}, reinterpret_cast<unsigned char*>(&strHeader[0]));
    return strHeader;
}

class IndexWalkTest : public ::testing::TestWithParam<IndexSource>
{
protected:
    CTempDir m_dir;
};
}  // namespace

// Trees of many shapes: from every key and every gap, the walk hands out exactly the
// keys from there to the end, in order, and FindBefore gives the key just before.
TEST_P(IndexWalkTest, WalksEveryTreeInOrderFromAnyPosition)
{
    for (int nKeys : {1, 2, 3, 4, 5, 9, 13, 24, 60})
    {
        std::vector<IndexEntry> vecEntries;
        std::vector<std::string> vecSorted;
        for (int i = 0; i < nKeys; ++i)
        {
            vecEntries.push_back(MakeEntry(Name(2 * i + 1), i, 1));
            vecSorted.push_back(IndexKeyOf(Name(2 * i + 1)));
        }
        CIndexUnderTest index(GetParam(), BuildTreeIndex(vecEntries), m_dir);
        for (int g = 0; g <= 2 * nKeys; ++g)  // odd: a key; even: the gap before key g / 2
        {
            const std::string strFrom = IndexKeyOf(Name(g));
            const std::size_t nFirst = static_cast<std::size_t>(g / 2);
            const std::vector<std::string> vecExpected(vecSorted.begin() + nFirst, vecSorted.end());
            EXPECT_EQ(index.WalkFrom(strFrom), vecExpected) << nKeys << " keys, from " << strFrom;

            IndexEntry before{};
            const bool bBefore = index.Index().FindBefore(strFrom.c_str(), before);
            EXPECT_EQ(bBefore, nFirst > 0) << nKeys << " keys, before " << strFrom;
            if (bBefore && nFirst > 0)
            {
                EXPECT_EQ(std::string(before.m_szKey), vecSorted[nFirst - 1]);
            }
        }
        EXPECT_EQ(index.WalkFrom(""), vecSorted);
        EXPECT_TRUE(index.Log().m_vecReasons.empty()) << index.Log().All();
    }
}

// Every entry a walk stands at is read back by its node and slot; an offset that
// is not a node, or a slot beyond the node's keys, reads nothing.
TEST_P(IndexWalkTest, EntriesAreReadBackByNodeAndSlot)
{
    std::vector<IndexEntry> vecEntries;
    for (int i = 0; i < 24; ++i)
        vecEntries.push_back(MakeEntry(Name(i), i, 1));
    CIndexUnderTest index(GetParam(), BuildTreeIndex(vecEntries), m_dir);
    std::vector<std::pair<int32_t, int>> vecPlaces;
    CIndexCursor cursor;
    for (bool bAt = index.Index().SeekAtLeast("", cursor); bAt; bAt = index.Index().Next(cursor))
        vecPlaces.emplace_back(cursor.NodeOffset(), cursor.Slot());
    ASSERT_EQ(vecPlaces.size(), vecEntries.size());
    for (std::size_t i = 0; i < vecPlaces.size(); ++i)
    {
        IndexEntry entry{};
        ASSERT_TRUE(index.Index().ReadEntry(vecPlaces[i].first, vecPlaces[i].second, entry)) << i;
        EXPECT_EQ(std::string(entry.m_szKey), IndexKeyOf(Name(static_cast<int>(i))));
        EXPECT_EQ(entry.m_nFirstRecord, static_cast<int32_t>(i));
    }
    EXPECT_TRUE(index.Log().m_vecReasons.empty()) << index.Log().All();
    const int32_t nLength = static_cast<int32_t>(index.Index().GetFileLength());
    const struct
    {
        int32_t m_nOffset;
        int m_nSlot;
    } aBad[] = {{vecPlaces[0].first, -1},
                {vecPlaces[0].first, kMaxNodeKeys},
                {0, 0},
                {vecPlaces[0].first + 1, 0},
                {nLength, 0},
                {-8, 0}};
    for (const auto& bad : aBad)
    {
        IndexEntry entry = MakeEntry("UNTOUCHED", 7, 1);
        EXPECT_FALSE(index.Index().ReadEntry(bad.m_nOffset, bad.m_nSlot, entry))
            << bad.m_nOffset << " " << bad.m_nSlot;
        EXPECT_EQ(std::string(entry.m_szKey), IndexKeyOf("UNTOUCHED"));
    }
}

// The observer sees each node of the path: its offset, the entries compared (first,
// last, then halving), the position, the branch, and where the key matched.
TEST_P(IndexWalkTest, SearchTellsItsPathToAnObserver)
{
    // Root (offset 8): CC, GG, KK, OO; child 2 (offset 160): HH, II, JJ.
    const std::string strBytes = Header(8) + Node(4, {"CC", "GG", "KK", "OO"}, {-1, -1, 160, -1, -1}) +
                                 Node(3, {"HH", "II", "JJ"}, {}) + "\x04";
    CIndexUnderTest index(GetParam(), strBytes, m_dir);
    struct Seen
    {
        int32_t m_nOffset;
        std::vector<int> m_vecCompared;
        int m_nPosition;
        bool m_bMatch;
        int32_t m_nNext;
        bool operator==(const Seen& o) const
        {
            return m_nOffset == o.m_nOffset && m_vecCompared == o.m_vecCompared &&
                   m_nPosition == o.m_nPosition && m_bMatch == o.m_bMatch && m_nNext == o.m_nNext;
        }
    };
    auto Trace = [&](const char* pszKey, int32_t& nFirst)
    {
        std::vector<Seen> vecSeen;
        int32_t nCount = 0;
        index.Index().Search(
            MakeEntry(pszKey, 0, 0, true), nFirst, nCount,
            [](void* pUser, const SearchStep& step)
            {
                ASSERT_NE(step.m_pNode, nullptr);
                static_cast<std::vector<Seen>*>(pUser)->push_back(Seen{
                    step.m_nOffset, std::vector<int>(step.m_anCompared, step.m_anCompared + step.m_nCompared),
                    step.m_nPosition, step.m_bMatch, step.m_nNext});
            },
            &vecSeen);
        return vecSeen;
    };
    int32_t nFirst = 0;
    EXPECT_EQ(Trace("II", nFirst),
              (std::vector<Seen>{{8, {0, 3, 1, 2}, 2, false, 160}, {160, {0, 2, 1}, 1, true, -1}}));
    EXPECT_EQ(nFirst, 10);
    EXPECT_EQ(Trace("GG", nFirst), (std::vector<Seen>{{8, {0, 3, 1}, 1, true, -1}}));
    EXPECT_EQ(nFirst, 10);
    EXPECT_EQ(Trace("ZZ", nFirst), (std::vector<Seen>{{8, {0, 3}, 4, false, -1}}));
    EXPECT_EQ(nFirst, -1);
}

// Damaged indexes: each search misses, each walk ends (in ascending order, never
// for ever), and the damage sink says what was wrong and where.
TEST_P(IndexWalkTest, DamageIsReportedWithItsPlace)
{
    const std::string strMark = "\x04";
    const struct
    {
        const char* m_pszCase;
        std::string m_strBytes;
        const char* m_pszReason;
    } aCases[] = {
        {"short header", std::string(5, '\0') + strMark, "index: 6 bytes, too short for its header and mark"},
        {"root beyond the end", Header(8 + 152) + Node(1, {"KEY0"}, {}) + strMark,
         "index node at offset 160: not a whole node inside the file (161 bytes)"},
        {"key count 7", Header(8) + Node(7, {"KEY0"}, {}) + strMark, "index node at offset 8: key count 7"},
        {"key count 0", Header(8) + Node(0, {"KEY0"}, {}) + strMark, "index node at offset 8: key count 0"},
        {"key without NUL", Header(8) + WithoutNul(Node(2, {"KEY0", "KEY1"}, {}), 1) + strMark,
         "index node at offset 8: key 1 has no NUL in its 24 bytes"},
        {"child links to itself", Header(8) + Node(1, {"KEY0"}, {8, 8}) + strMark,
         "index: a descent reaches more nodes than the file holds (1) at offset 8: the links loop"},
        {"child beyond the end", Header(8) + Node(1, {"KEY0"}, {8 + 152 * 7, 8 + 152 * 7}) + strMark,
         "index node at offset 1072: not a whole node inside the file (161 bytes)"},
        {"child keys out of order",
         Header(8) + Node(1, {"KEY5"}, {160, -1}) + Node(1, {"KEY7"}, {}) + strMark,
         "index node at offset 8: entry 0 is out of key order"},
    };
    for (const auto& damage : aCases)
    {
        CIndexUnderTest index(GetParam(), damage.m_strBytes, m_dir);
        int32_t nFirst = 0;
        int32_t nCount = 0;
        index.Index().Search(MakeEntry("KEY9", 0, 0, true), nFirst, nCount);
        EXPECT_EQ(nFirst, -1) << damage.m_pszCase;
        const std::vector<std::string> vecWalk = index.WalkFrom("");
        for (std::size_t i = 1; i < vecWalk.size(); ++i)
            EXPECT_LT(vecWalk[i - 1], vecWalk[i]) << damage.m_pszCase;
        EXPECT_NE(index.Log().All().find(damage.m_pszReason), std::string::npos) << damage.m_pszCase << ":\n"
                                                                                 << index.Log().All();
    }
}

INSTANTIATE_TEST_SUITE_P(BothSources, IndexWalkTest, ::testing::Values(IndexSource::File, IndexSource::Image),
                         [](const ::testing::TestParamInfo<IndexSource>& param)
                         { return param.param == IndexSource::File ? "File" : "Image"; });

// The index read from a file and from the same bytes in memory answer alike, byte
// for byte damaged: every search, every walk and every reason the same.
TEST(IndexSourcesTest, FileAndImageAgreeOnEveryDamage)
{
    CTempDir dir;
    const int nKeys = 24;
    std::vector<IndexEntry> vecEntries;
    for (int i = 0; i < nKeys; ++i)
        vecEntries.push_back(MakeEntry(Name(i), 1000 + i, i + 1));
    const std::string strGood = BuildTreeIndex(vecEntries);
    auto Answers = [&](IndexSource source, const std::string& strBytes)
    {
        CIndexUnderTest index(source, strBytes, dir);
        std::vector<std::string> vecAnswers;
        for (int i = 0; i <= nKeys; ++i)
        {
            int32_t nFirst = 0;
            int32_t nCount = 0;
            index.Index().Search(MakeEntry(Name(i), 0, 0), nFirst, nCount);
            vecAnswers.push_back(std::to_string(nFirst) + "/" + std::to_string(nCount));
        }
        for (const std::string& strKey : index.WalkFrom(IndexKeyOf(Name(3))))
            vecAnswers.push_back("walk " + strKey);
        IndexEntry before{};
        if (index.Index().FindBefore(IndexKeyOf(Name(12)).c_str(), before))
            vecAnswers.push_back(std::string("before ") + before.m_szKey);
        for (const std::string& strReason : index.Log().m_vecReasons)
            vecAnswers.push_back("damage " + strReason);
        return vecAnswers;
    };
    DamagePlan plan;
    plan.m_vecMasks = {0x5A};
    plan.m_nKeepLast = 1;  // the mark byte
    plan.m_nCutStep = 7;
    plan.m_strCutTail = "\x04";
    SweepDamage(strGood, plan,
                [&](const Damage& damage)
                {
                    EXPECT_EQ(Answers(IndexSource::File, damage.m_strBytes),
                              Answers(IndexSource::Image, damage.m_strBytes))
                        << damage.m_strWhat;
                });
}

// A folder where the index should be is there but cannot be read as a file (a
// stand-in for a lock, a share reconnecting, no file handles left; it fails for
// root too): nothing is created or emptied, the program goes on, every search
// misses, and the reason is given. (It used to end with "wrong file format!" natively.)
TEST(IndexSourcesTest, IndexThatExistsButCannotBeReadIsLeftAlone)
{
    CTempDir dir;
    const std::string strPath = dir.File("nmean.tre");
    std::filesystem::create_directory(strPath);
    DamageLog log;
    CEngineContext context = CEngineContext::ForFolder("");
    context.SetDamageSink(&DamageLog::Take);
    context.SetUser(&log);
    {
        CTreeIndex index(strPath.c_str(), context);
        int32_t nFirst = 0;
        int32_t nCount = 0;
        index.Search(MakeEntry("HILL", 0, 0), nFirst, nCount);
        EXPECT_EQ(nFirst, -1);
        CIndexCursor cursor;
        EXPECT_FALSE(index.SeekAtLeast("", cursor));
        index.Close();
    }
    EXPECT_TRUE(std::filesystem::is_directory(strPath));
    EXPECT_TRUE(std::filesystem::is_empty(strPath));
    ASSERT_FALSE(log.m_vecReasons.empty());
    EXPECT_NE(log.All().find("cannot be"), std::string::npos) << log.All();
}
