// Tests of the B-tree bulk loader: shape, order and file layout for many key counts, read back by the engine.
#include "tests/tools/NgdbTestSupport.h"

#include "base/ByteOrder.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/builder/TreeBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
// The number is padded to seven digits so that text order is number order, which the in-order
// check and the sorted bulk load both rely on up to 9,999,999. The record fields are derived from
// the key so that a wrong entry shows: key 5 gives "K0000005", first record 10 and count 3.
IndexEntry MakeEntry(int64_t nKey)
{
    IndexEntry entry;
    std::memset(&entry, 0, sizeof(entry));
    std::snprintf(entry.m_szKey, sizeof(entry.m_szKey), "K%07lld", static_cast<long long>(nKey));
    NormalizeKey(entry.m_szKey);
    entry.m_nFirstRecord = static_cast<int32_t>(nKey * 2);
    entry.m_nRecordCount = static_cast<int32_t>(1 + nKey % 3);
    return entry;
}

// Adds the keys in rising order, and the count given to the constructor is the number of keys
// added. A failed Finish is reported, but the bytes written so far are still returned.
std::vector<unsigned char> BuildIndex(int64_t nKeys)
{
    CByteWriter writer;
    CTreeBuilder builder(nKeys, writer);
    for (int64_t i = 0; i < nKeys; ++i)
        builder.AddKey(MakeEntry(i));
    EXPECT_TRUE(builder.Finish()) << nKeys;
    return writer.Bytes();
}

// Walks the tree below nOffset in key order; checks the node and collects keys and leaf depths.
void Walk(const std::vector<unsigned char>& vecIndex, int32_t nOffset, int nDepth, bool bRoot,
          std::vector<std::string>& vecKeys, std::vector<int>& vecLeafDepths)
{
    // An ASSERT in a void helper leaves this call only, and the callers walk on. The test then
    // stops at its own count of the collected keys.
    ASSERT_TRUE(IsValidNodeOffset(nOffset, static_cast<int64_t>(vecIndex.size())));
    IndexNode node;
    ASSERT_TRUE(DecodeIndexNode(vecIndex.data() + nOffset, node));
    // The root may hold a single key; every other node needs at least two of its four.
    EXPECT_GE(node.m_nKeyCount, bRoot ? 1 : 2) << "node at " << nOffset;
    const bool bLeaf = node.m_anChildren[0] == kNoOffset;
    // A node with n keys has n + 1 children, hence the <=. Child i is walked before key i is
    // collected, so the keys arrive in sorted order. One missing child among present ones, or the
    // reverse, fails the leaf check.
    for (int i = 0; i <= node.m_nKeyCount; ++i)
    {
        EXPECT_EQ(node.m_anChildren[i] == kNoOffset, bLeaf) << "node at " << nOffset;
        if (!bLeaf)
        {
            EXPECT_LT(node.m_anChildren[i], nOffset) << "children come before their parent";
            Walk(vecIndex, node.m_anChildren[i], nDepth + 1, false, vecKeys, vecLeafDepths);
        }
        if (i < node.m_nKeyCount)
            vecKeys.push_back(node.m_aEntries[i].m_szKey);
    }
    if (bLeaf)
        vecLeafDepths.push_back(nDepth);
}
}  // namespace

TEST(TreeBuilder, GivesAValidFullBalancedTreeInPostOrderForEveryKeyCount)
{
    std::vector<int64_t> vecCounts;
    // A full tree of height h holds 5^h - 1 keys, so this range crosses the steps at 4, 24, 124
    // and 624 and reaches height 5.
    for (int64_t n = 0; n <= 700; ++n)
        vecCounts.push_back(n);
    // The last count of one height and the first of the next: 3124 is 5^5 - 1 and 15624 is 5^6 -
    // 1. 99999 needs height 8, as height 7 ends at 78124.
    for (int64_t n : {3124, 3125, 3126, 15624, 15625, 99999})
        vecCounts.push_back(n);
    for (const int64_t nKeys : vecCounts)
    {
        const std::vector<unsigned char> vecIndex = BuildIndex(nKeys);
        const int64_t nNodes = CTreeBuilder::NodeCountFor(nKeys);
        // The offset one past the last node is the end of the nodes; the one byte added is the
        // format mark.
        ASSERT_EQ(static_cast<int64_t>(vecIndex.size()), IndexNodeOffset(nNodes) + 1) << nKeys;
        EXPECT_EQ(vecIndex.back(), kIndexFormatMark);
        const IndexHeader header = DecodeIndexHeader(vecIndex.data());
        EXPECT_EQ(header.m_nSecondWord, nKeys);
        if (nKeys == 0)
        {
            // An empty index has a header and the mark but no node, so there is nothing to walk.
            EXPECT_EQ(header.m_nRootOffset, kNoOffset);
            continue;
        }
        EXPECT_EQ(header.m_nRootOffset, IndexNodeOffset(nNodes - 1)) << "the root is the last node";

        std::vector<std::string> vecKeys;
        std::vector<int> vecLeafDepths;
        Walk(vecIndex, header.m_nRootOffset, 1, true, vecKeys, vecLeafDepths);
        // Must stop the test on a difference, because the loop below indexes vecKeys up to nKeys.
        ASSERT_EQ(static_cast<int64_t>(vecKeys.size()), nKeys);
        for (int64_t i = 0; i < nKeys; ++i)
            ASSERT_EQ(vecKeys[static_cast<std::size_t>(i)], MakeEntry(i).m_szKey) << nKeys;
        // Every leaf at the same depth, and the least height that holds the keys.
        const int nHeight = CTreeBuilder::HeightFor(nKeys);
        for (int nDepth : vecLeafDepths)
            ASSERT_EQ(nDepth, nHeight) << nKeys;
        // Becomes 5^(height - 1), and a tree one level lower holds one key less than that. For 25
        // keys the height is 3 and nBelow 25, so 25 > 24 holds.
        int64_t nBelow = 1;
        for (int i = 1; i < nHeight; ++i)
            nBelow *= 5;
        EXPECT_GT(nKeys, nBelow - 1) << "a lower tree would hold " << nKeys << " keys";
    }
}

TEST(TreeBuilder, FillsEveryNodeWhenTheKeysFitAFullTree)
{
    // Each count is 5^h - 1, where no node can have room left: 124 keys are 31 nodes of 4. The key
    // count is read straight from the first four bytes of each node.
    for (const int64_t nKeys : {4, 24, 124, 624, 3124})
    {
        const std::vector<unsigned char> vecIndex = BuildIndex(nKeys);
        for (int64_t nNode = 0; nNode < CTreeBuilder::NodeCountFor(nKeys); ++nNode)
            EXPECT_EQ(ReadInt32Le(vecIndex.data() + IndexNodeOffset(nNode)), 4) << nKeys;
    }
}

TEST(TreeBuilder, EveryKeyIsFoundByTheEnginesSearchAndNothingElse)
{
    CTempDir folder;
    for (const int64_t nKeys : {1, 2, 5, 24, 25, 126, 700, 3125})
    {
        const std::vector<unsigned char> vecIndex = BuildIndex(nKeys);
        const std::filesystem::path path = folder.Path() / ("index" + std::to_string(nKeys) + ".tre");
        WriteFile(path, std::string(vecIndex.begin(), vecIndex.end()));
        CTreeIndex index(PathToUtf8(path).c_str(), CEngineContext::ForFolder(nullptr));
        for (int64_t i = 0; i < nKeys; ++i)
        {
            const IndexEntry entry = MakeEntry(i);
            int32_t nFirst = 0;
            int32_t nCount = 0;
            index.Search(entry, nFirst, nCount);
            ASSERT_EQ(nFirst, entry.m_nFirstRecord) << nKeys << " " << entry.m_szKey;
            ASSERT_EQ(nCount, entry.m_nRecordCount);
        }
        // The keys run from 0 to nKeys - 1, so this one sorts behind them all; "A" below sorts
        // before them all. The two misses leave the tree at its right and left ends.
        IndexEntry miss = MakeEntry(nKeys);
        int32_t nFirst = 0;
        int32_t nCount = 0;
        index.Search(miss, nFirst, nCount);
        EXPECT_EQ(nFirst, kNoOffset);
        std::strcpy(miss.m_szKey, "A");
        index.Search(miss, nFirst, nCount);
        EXPECT_EQ(nFirst, kNoOffset);
        index.Close();
    }
}
