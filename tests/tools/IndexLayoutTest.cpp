// Tests of the block layout of large indexes: sound, every key found, and each descent's nodes close together.
#include "tests/tools/NgdbTestSupport.h"

#include "base/ByteOrder.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "tools/ngdb/builder/IndexLayout.h"
#include "tools/ngdb/lookup/DbLookup.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Names that no two keys share: "N" and a number in letters a to z.
std::string NameFor(int n)
{
    std::string strName = "N";
    for (int i = 0; i < 3; ++i, n /= 26)
        strName += static_cast<char>('a' + n % 26);
    return strName;
}
}  // namespace

// 700 keys need a tree of five levels: the layout in blocks. check finds it sound,
// the session and the engine find every key, the top three levels lie in the block
// that holds the end of the file, and within each band of three levels every child
// lies behind its parent, less than a block further on.
TEST(IndexLayout, LargeTreesAreWrittenInBlocksAndReadRight)
{
    CTempDir folder;
    std::string strSource;
    const int nNames = 700;
    for (int n = 0; n < nNames; ++n)
        strSource += NameFor(n) + "\tmeaning " + std::to_string(n) + "\n";
    const std::string strDb = folder / "db";
    BuildFromText(folder, strSource, strDb);
    EXPECT_EQ(RunTool({"check", strDb}).m_nStatus, 0);

    const std::string strTre = TableBytes(strDb)[0];
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strTre.data());
    const int64_t nLength = static_cast<int64_t>(strTre.size());
    const int64_t nBlock = static_cast<int64_t>(kIndexReadBlockSize);
    const int32_t nRoot = DecodeIndexHeader(p).m_nRootOffset;
    const int64_t nLastBlock = (nLength - 1) / nBlock;
    int nDepthSeen = 0;
    std::function<void(int32_t, int32_t, int)> Walk = [&](int32_t nOffset, int32_t nBandTop, int nDepth)
    {
        ASSERT_TRUE(IsValidNodeOffset(nOffset, nLength));
        IndexNode node;
        ASSERT_TRUE(DecodeIndexNode(p + nOffset, node));
        nDepthSeen = std::max(nDepthSeen, nDepth + 1);
        if (nDepth < 3)
        {
            EXPECT_EQ(nOffset / nBlock, nLastBlock) << "level " << nDepth << " at " << nOffset;
        }
        for (int i = 0; i <= node.m_nKeyCount; ++i)
        {
            const int32_t nChild = node.m_anChildren[i];
            if (nChild == kNoOffset)
                continue;
            const bool bSameBand = (nDepth + 1) % 3 != 0;
            if (bSameBand)
            {
                EXPECT_GT(nChild, nOffset);
                EXPECT_LT(nChild - nBandTop, nBlock);
            }
            Walk(nChild, bSameBand ? nBandTop : nChild, nDepth + 1);
        }
    };
    Walk(nRoot, nRoot, 0);
    EXPECT_EQ(nDepthSeen, 5);

    CLookupSession session;
    std::string strReason;
    ASSERT_TRUE(session.Open(strDb, strReason)) << strReason;
    for (int n = 0; n < nNames; ++n)
    {
        EXPECT_TRUE(session.Lookup(NameFor(n), false).m_bFound) << NameFor(n);
        if (n % 50 == 0)  // through the engine itself (each lookup reopens the files)
        {
            EXPECT_TRUE(session.Lookup(NameFor(n), true).m_bFound) << NameFor(n);
        }
    }
    EXPECT_FALSE(session.Lookup("Nzzzz", false).m_bFound);
}

// What is not an index as CTreeBuilder writes it (with keys, ending in its mark) is refused, and nothing is written.
TEST(IndexLayout, RefusesWhatIsNotAPostOrderIndex)
{
    CByteWriter writer;
    const unsigned char abNoKeys[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 4};
    EXPECT_FALSE(WriteIndexInBlocks(abNoKeys, sizeof(abNoKeys), writer));
    const unsigned char abNoMark[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 3};
    EXPECT_FALSE(WriteIndexInBlocks(abNoMark, sizeof(abNoMark), writer));
    EXPECT_TRUE(writer.Bytes().empty());
}
