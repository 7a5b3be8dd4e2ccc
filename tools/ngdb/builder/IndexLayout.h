// The order of the index's nodes in the file: the tree in post-order, or in blocks that a descent reads few of.
#pragma once

#include "base/ByteWriter.h"

#include <cstddef>
#include <cstdint>

// The viewer reads the index through a buffer of kIndexReadBlockSize (8192) bytes
// and reads a whole block at each seek; a node already in the buffer costs nothing
// when it lies ahead of the last one read. So a descent is cheap when the nodes it
// visits lie together, parents before children, within blocks.
//
// The block layout: the levels of the tree are taken three at a time from the root
// (levels 0 to 2, 3 to 5, ...). A group is a node of the first level of such a band
// with its descendants within the band: at most 1 + 5 + 25 = 31 nodes (4712 bytes),
// written in pre-order (each node before its children), so that a descent within a
// group moves forward by less than a block: from the buffer, or with one more
// sequential read where the group crosses into the next block. The groups follow
// one another without gaps, except that the root's group comes last, followed by
// the mark byte, and begins a new block when it would otherwise cross a block
// boundary (the bytes skipped stay zero; no link points at them): so the block
// holding the end of the file, which the viewer reads to check the mark, holds the
// top three levels too. A descent through a tree of height h then costs about one
// block read per three levels instead of one per level.
//
// Trees of at most three levels (up to 124 keys: 31 nodes, one group) keep the
// plain post-order layout of CTreeBuilder.
//
// pPostOrder: an index as CTreeBuilder writes it (header, nodes on the grid
// 8 + 152 k in post-order, root last, mark), nSize bytes. Writes the index in the
// block layout to writer: the same header (root offset changed), the same nodes
// with their links changed, the mark. Returns false, writing nothing, when the input
// is not such an index.
bool WriteIndexInBlocks(const unsigned char* pPostOrder, std::size_t nSize, CByteWriter& writer);

// The height (levels) from which the block layout is used.
constexpr int kBlockLayoutMinHeight = 4;
