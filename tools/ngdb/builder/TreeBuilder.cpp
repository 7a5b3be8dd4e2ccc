// CTreeBuilder: planning the shape of a full B-tree and streaming its nodes in post-order.
#include "tools/ngdb/builder/TreeBuilder.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int kMaxChildren = kMaxNodeKeys + 1;  // 5
constexpr int kMinChildren = 3;                 // a non-root inner node: at least half full

// Keys + 1 of a full subtree of height nHeight: 5^nHeight.
int64_t FullSlots(int nHeight)
{
    int64_t nSlots = 1;
    for (int i = 0; i < nHeight; ++i)
        nSlots *= kMaxChildren;
    return nSlots;
}

// Children of an inner node of height nHeight holding nSlots - 1 keys below it.
int ChildCount(int64_t nSlots, int nHeight, bool bRoot)
{
    const int64_t nChildSlots = FullSlots(nHeight - 1);
    const int64_t nNeeded = (nSlots + nChildSlots - 1) / nChildSlots;
    return static_cast<int>(std::max<int64_t>(nNeeded, bRoot ? 2 : kMinChildren));
}

// Slots of child i when nSlots are spread over nChildren children.
int64_t ChildSlots(int64_t nSlots, int nChildren, int i)
{
    return nSlots / nChildren + (i < nSlots % nChildren ? 1 : 0);
}

int64_t CountNodes(int64_t nSlots, int nHeight, bool bRoot)
{
    if (nHeight <= 1)
        return 1;
    const int nChildren = ChildCount(nSlots, nHeight, bRoot);
    // Siblings differ by at most one slot, so two counts cover them all.
    const int64_t nSmall = nSlots / nChildren;
    const int nLarge = static_cast<int>(nSlots % nChildren);
    int64_t nCount = 1 + static_cast<int64_t>(nChildren - nLarge) * CountNodes(nSmall, nHeight - 1, false);
    if (nLarge > 0)
        nCount += static_cast<int64_t>(nLarge) * CountNodes(nSmall + 1, nHeight - 1, false);
    return nCount;
}
}  // namespace

int CTreeBuilder::HeightFor(int64_t nKeyCount)
{
    int nHeight = 0;
    while (nKeyCount > 0 && FullSlots(nHeight) < nKeyCount + 1)
        ++nHeight;
    return nHeight;
}

int64_t CTreeBuilder::NodeCountFor(int64_t nKeyCount)
{
    if (nKeyCount <= 0)
        return 0;
    return CountNodes(nKeyCount + 1, HeightFor(nKeyCount), true);
}

int64_t CTreeBuilder::MaxKeyCount()
{
    // Every node offset, and the file length, must stay within int32. Every node
    // holds at least one key, so there are never more nodes than keys.
    const int64_t nMaxNodes = (std::numeric_limits<int32_t>::max() - static_cast<int64_t>(kIndexHeaderSize) -
                               static_cast<int64_t>(kIndexMarkSize)) /
                              static_cast<int64_t>(kIndexNodeSize);
    return nMaxNodes;
}

CTreeBuilder::CTreeBuilder(int64_t nKeyCount, CByteWriter& writer)
    : m_writer(writer), m_nKeyCount(nKeyCount), m_nKeysAdded(0), m_nNodesWritten(0), m_nRootOffset(kNoOffset)
{
    const int64_t nNodes = NodeCountFor(nKeyCount);
    if (nNodes > 0)
        m_nRootOffset = IndexNodeOffset(nNodes - 1);
    unsigned char abHeader[kIndexHeaderSize];
    const int32_t nSecondWord =
        static_cast<int32_t>(std::min<int64_t>(nKeyCount, std::numeric_limits<int32_t>::max()));
    EncodeIndexHeader(IndexHeader{static_cast<int32_t>(m_nRootOffset), nSecondWord}, abHeader);
    m_writer.Write(abHeader, sizeof(abHeader));
    if (nKeyCount > 0)
    {
        PushFrame(HeightFor(nKeyCount), nKeyCount + 1, true);
        DescendToLeaf();
    }
}

void CTreeBuilder::PushFrame(int nHeight, int64_t nSlots, bool bRoot)
{
    Frame frame;
    frame.m_ndNode = EmptyIndexNode();
    frame.m_nHeight = nHeight;
    frame.m_nSlots = nSlots;
    frame.m_nChildCount = nHeight > 1 ? ChildCount(nSlots, nHeight, bRoot) : 0;
    frame.m_nNextChild = 0;
    m_vecPath.push_back(frame);
}

void CTreeBuilder::DescendToLeaf()
{
    while (m_vecPath.back().m_nHeight > 1)
    {
        const Frame& parent = m_vecPath.back();
        PushFrame(parent.m_nHeight - 1,
                  ChildSlots(parent.m_nSlots, parent.m_nChildCount, parent.m_nNextChild), false);
    }
}

void CTreeBuilder::AddKey(const IndexEntry& entry)
{
    ++m_nKeysAdded;
    if (m_vecPath.empty())
        return;  // more keys than planned; Finish reports it
    Frame& frame = m_vecPath.back();
    frame.m_ndNode.m_aEntries[frame.m_ndNode.m_nKeyCount++] = entry;
    if (frame.m_nHeight > 1)
        DescendToLeaf();  // a separator: the next keys go to the following child
    else if (frame.m_ndNode.m_nKeyCount == frame.m_nSlots - 1)
        CompleteNodes();
}

// Writes the full leaf, and every ancestor whose last child it completes.
void CTreeBuilder::CompleteNodes()
{
    while (!m_vecPath.empty())
    {
        unsigned char abNode[kIndexNodeSize];
        EncodeIndexNode(m_vecPath.back().m_ndNode, abNode);
        m_writer.Write(abNode, sizeof(abNode));
        const int32_t nOffset = static_cast<int32_t>(IndexNodeOffset(m_nNodesWritten++));
        m_vecPath.pop_back();
        if (m_vecPath.empty())
            return;
        Frame& parent = m_vecPath.back();
        parent.m_ndNode.m_anChildren[parent.m_nNextChild++] = nOffset;
        if (parent.m_nNextChild < parent.m_nChildCount)
            return;  // the parent's next separator key comes next
    }
}

bool CTreeBuilder::Finish()
{
    m_writer.WriteByte(kIndexFormatMark);
    const bool bAllKeys = m_nKeysAdded == m_nKeyCount && m_vecPath.empty();
    const bool bRootLast = m_nNodesWritten == 0 ? m_nRootOffset == kNoOffset
                                                : IndexNodeOffset(m_nNodesWritten - 1) == m_nRootOffset;
    return bAllKeys && bRootLast;
}
