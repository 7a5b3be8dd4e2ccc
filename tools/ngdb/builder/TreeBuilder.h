// CTreeBuilder: writes a ".tre" B-tree index in one pass over its keys in ascending order.
#pragma once

#include "base/ByteWriter.h"
#include "engine/IndexFormat.h"

#include <cstdint>
#include <vector>

// Shape of the tree: the least height that holds the keys (a node holds 4 keys and
// 5 children), and in every inner node the fewest children that can hold the keys
// below it, with the keys spread as evenly as possible among them (earlier children
// take the odd ones). So every leaf lies at the same depth, the root holds 1 to 4
// keys, every other node 2 to 4, and the nodes are as full as that layout allows.
//
// Order in the file: the 8-byte header, then the nodes in post-order (each node
// after all of its children, so its child offsets are known when it is written;
// the root is the last node), then the mark byte 4. The header holds the root
// offset (-1 without keys) and, as its second word, the number of keys.
// Unused entry slots are zero bytes and unused child links -1, so the same keys
// always give the same bytes.
class CTreeBuilder
{
public:
    // The most keys one index can hold: its offsets are 32-bit.
    static int64_t MaxKeyCount();
    // Height (levels) of the tree for nKeyCount keys; 0 for none.
    static int HeightFor(int64_t nKeyCount);
    // Number of nodes of the tree for nKeyCount keys.
    static int64_t NodeCountFor(int64_t nKeyCount);

    // Writes the header at once; the keys follow through AddKey.
    // Requires 0 <= nKeyCount <= MaxKeyCount().
    CTreeBuilder(int64_t nKeyCount, CByteWriter& writer);

    // Adds the next key with its range. Keys must come in strictly ascending order
    // (CompareKeys), exactly as many as given to the constructor.
    void AddKey(const IndexEntry& entry);

    // Writes the mark byte. False when the keys added were not as many as planned.
    bool Finish();

private:
    struct Frame
    {
        IndexNode m_ndNode;
        int m_nHeight;      // 1 for a leaf
        int64_t m_nSlots;   // keys + 1 of the subtree below this node
        int m_nChildCount;  // children of an inner node
        int m_nNextChild;   // the child being filled next
    };

    void PushFrame(int nHeight, int64_t nSlots, bool bRoot);
    void DescendToLeaf();
    void CompleteNodes();

    CByteWriter& m_writer;
    int64_t m_nKeyCount;
    int64_t m_nKeysAdded;
    int64_t m_nNodesWritten;
    int64_t m_nRootOffset;
    std::vector<Frame> m_vecPath;  // root first, the node being filled last
};
