// WriteIndexInBlocks: the nodes of a post-order index regrouped, three levels at a time, into read blocks.
#include "tools/ngdb/builder/IndexLayout.h"

#include "base/ByteOrder.h"
#include "engine/IndexFormat.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int kBandLevels = 3;  // levels per group: 1 + 5 + 25 nodes fit a block

// The node numbers (0-based, on the grid) of a post-order index, or false for an
// offset that names none.
bool NodeNumber(int32_t nOffset, int64_t nNodes, int64_t& nNumber)
{
    if (nOffset < static_cast<int32_t>(kIndexHeaderSize) ||
        (nOffset - static_cast<int32_t>(kIndexHeaderSize)) % static_cast<int32_t>(kIndexNodeSize) != 0)
        return false;
    nNumber = (nOffset - static_cast<int64_t>(kIndexHeaderSize)) / static_cast<int64_t>(kIndexNodeSize);
    return nNumber < nNodes;
}

int KeyCountAt(const unsigned char* pNode)
{
    const int32_t nCount = ReadInt32Le(pNode + kNodeKeyCountAt);
    return nCount < 1 ? 0 : (nCount > kMaxNodeKeys ? kMaxNodeKeys : static_cast<int>(nCount));
}

int32_t ChildAt(const unsigned char* pNode, int i)
{
    return ReadInt32Le(pNode + kNodeChildrenAt + static_cast<std::size_t>(i) * 4);
}
}  // namespace

bool WriteIndexInBlocks(const unsigned char* pPostOrder, std::size_t nSize, CByteWriter& writer)
{
    const std::size_t nFixed = kIndexHeaderSize + kIndexMarkSize;
    if (nSize < nFixed || (nSize - nFixed) % kIndexNodeSize != 0 || pPostOrder[nSize - 1] != kIndexFormatMark)
        return false;
    const int64_t nNodes = static_cast<int64_t>((nSize - nFixed) / kIndexNodeSize);
    const IndexHeader header = DecodeIndexHeader(pPostOrder);
    int64_t nRoot = 0;
    if (nNodes == 0 || !NodeNumber(header.m_nRootOffset, nNodes, nRoot))
        return false;
    auto NodeAt = [&](int64_t nNumber) { return pPostOrder + IndexNodeOffset(nNumber); };

    // The groups, the root's first: each the nodes of one band below its top node, in
    // pre-order, one after the other in vecOrder; vecGroupStart[g] is where group g
    // begins there.
    std::vector<int64_t> vecOrder;
    std::vector<std::size_t> vecGroupStart;
    std::vector<char> vecSeen(static_cast<std::size_t>(nNodes), 0);
    vecOrder.reserve(static_cast<std::size_t>(nNodes));
    std::vector<std::pair<int64_t, int>> vecTops = {{nRoot, 0}};  // (node, depth), a stack
    std::vector<std::pair<int64_t, int>> vecStack;
    while (!vecTops.empty())
    {
        const std::pair<int64_t, int> top = vecTops.back();
        vecTops.pop_back();
        vecGroupStart.push_back(vecOrder.size());
        std::vector<std::pair<int64_t, int>> vecBelow;  // tops of the next band, in order
        vecStack.assign(1, top);
        while (!vecStack.empty())
        {
            const std::pair<int64_t, int> node = vecStack.back();
            vecStack.pop_back();
            if (vecSeen[static_cast<std::size_t>(node.first)] != 0)
                return false;  // not a tree
            vecSeen[static_cast<std::size_t>(node.first)] = 1;
            vecOrder.push_back(node.first);
            const unsigned char* pNode = NodeAt(node.first);
            const int nCount = KeyCountAt(pNode);
            // Children pushed last first, so that they come out in order.
            for (int i = nCount; i >= 0; --i)
            {
                const int32_t nChild = ChildAt(pNode, i);
                int64_t nNumber = 0;
                if (nChild == kNoOffset)
                    continue;
                if (!NodeNumber(nChild, nNodes, nNumber))
                    return false;
                if (node.second + 1 < top.second + kBandLevels)
                    vecStack.push_back({nNumber, node.second + 1});
                else
                    vecBelow.push_back({nNumber, node.second + 1});
            }
        }
        // The next band's tops, in a fixed order (the order of the groups in the file
        // does not matter to a descent, only that each group is whole).
        vecTops.insert(vecTops.end(), vecBelow.begin(), vecBelow.end());
    }
    if (static_cast<int64_t>(vecOrder.size()) != nNodes)
        return false;  // nodes that the root does not reach

    // Offsets: the groups one after the other, the root's last, which with the mark
    // byte behind it begins a new block when it would cross a block boundary.
    const std::size_t nGroups = vecGroupStart.size();
    vecGroupStart.push_back(vecOrder.size());
    std::vector<int32_t> vecOffset(static_cast<std::size_t>(nNodes), kNoOffset);
    std::vector<int64_t> vecGroupAt(nGroups, 0);
    int64_t nCursor = static_cast<int64_t>(kIndexHeaderSize);
    const int64_t nBlock = static_cast<int64_t>(kIndexReadBlockSize);
    for (std::size_t n = 0; n < nGroups; ++n)
    {
        const std::size_t g = (n + 1) % nGroups;  // groups 1, 2, ..., then the root's (0)
        const int64_t nBytes = static_cast<int64_t>(vecGroupStart[g + 1] - vecGroupStart[g]) *
                                   static_cast<int64_t>(kIndexNodeSize) +
                               (g == 0 ? static_cast<int64_t>(kIndexMarkSize) : 0);
        if (g == 0 && nCursor % nBlock + nBytes > nBlock)
            nCursor += nBlock - nCursor % nBlock;
        vecGroupAt[g] = nCursor;
        for (std::size_t k = vecGroupStart[g]; k < vecGroupStart[g + 1]; ++k)
        {
            if (nCursor > INT32_MAX - static_cast<int64_t>(kIndexNodeSize) - 1)
                return false;
            vecOffset[static_cast<std::size_t>(vecOrder[k])] = static_cast<int32_t>(nCursor);
            nCursor += static_cast<int64_t>(kIndexNodeSize);
        }
    }

    // The file: header, groups with zeros between them, mark.
    unsigned char abHeader[kIndexHeaderSize];
    EncodeIndexHeader(IndexHeader{vecOffset[static_cast<std::size_t>(nRoot)], header.m_nSecondWord},
                      abHeader);
    writer.Write(abHeader, sizeof(abHeader));
    static const unsigned char s_abZeros[kIndexReadBlockSize] = {};
    int64_t nWritten = static_cast<int64_t>(kIndexHeaderSize);
    for (std::size_t n = 0; n < nGroups; ++n)
    {
        const std::size_t g = (n + 1) % nGroups;
        writer.Write(s_abZeros, static_cast<std::size_t>(vecGroupAt[g] - nWritten));
        nWritten = vecGroupAt[g];
        for (std::size_t k = vecGroupStart[g]; k < vecGroupStart[g + 1]; ++k)
        {
            unsigned char abNode[kIndexNodeSize];
            std::memcpy(abNode, NodeAt(vecOrder[k]), sizeof(abNode));
            const int nCount = KeyCountAt(abNode);
            for (int i = 0; i <= nCount; ++i)
            {
                int64_t nNumber = 0;
                if (NodeNumber(ChildAt(abNode, i), nNodes, nNumber))
                    WriteInt32Le(abNode + kNodeChildrenAt + static_cast<std::size_t>(i) * 4,
                                 vecOffset[static_cast<std::size_t>(nNumber)]);
            }
            writer.Write(abNode, sizeof(abNode));
            nWritten += static_cast<int64_t>(kIndexNodeSize);
        }
    }
    writer.WriteByte(kIndexFormatMark);
    return true;
}
