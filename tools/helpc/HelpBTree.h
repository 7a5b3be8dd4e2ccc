// The B+ tree that the help file uses for its directory, its context hashes and its keywords.
#pragma once

#include "base/ByteSpan.h"

#include <string>
#include <vector>

// Layout (integers little-endian):
//   BTREEHEADER, 38 bytes:
//     0  uint16 magic 0x293B
//     2  uint16 flags: 0x0002 always, 0x0400 in the directory
//     4  uint16 page size (1024 for the directory, 2048 for the others)
//     6  char[16] structure: one letter per field of an entry ("z4": string, long)
//    22  int16 0
//    24  int16 page splits
//    26  int16 root page
//    28  int16 -1
//    30  int16 total pages
//    32  int16 levels (1: the root is a leaf)
//    34  int32 total entries
//   then the pages, each exactly page size bytes.
//   Leaf page: uint16 free bytes at its end, int16 entries, int16 previous leaf,
//              int16 next leaf (-1 at either end), then the entries in key order.
//   Index page: uint16 free bytes, int16 entries, int16 page of the keys below the
//               first key, then entries of (the first key of a page, int16 page).

constexpr unsigned int kBTreeMagic = 0x293B;
constexpr unsigned int kBTreeFlagAlways = 0x0002;
constexpr unsigned int kBTreeFlagDirectory = 0x0400;
constexpr std::size_t kBTreeHeaderSize = 38;
constexpr std::size_t kBTreeStructureSize = 16;
constexpr std::size_t kBTreeLeafHeaderSize = 8;
constexpr std::size_t kBTreeIndexHeaderSize = 6;
constexpr std::size_t kDirectoryPageSize = 1024;
constexpr std::size_t kOtherPageSize = 2048;
// A reader follows at most this many levels: a real tree of this file never has more
// than three, and the cap stops a damaged tree whose pages point at each other.
constexpr int kMaxBTreeLevels = 8;

// One entry to write: its key bytes (also what an index page repeats) and the rest.
struct BTreeEntry
{
    ByteVector m_key;
    ByteVector m_value;
};

// Writes a tree of the given entries, which must already be in key order. Fills
// strError and returns false when they need more than one index page (thousands of
// entries: far beyond a help file of this size) or one entry exceeds a page.
// pvecLeafFirsts, when given, receives the number of the first entry of each leaf
// (leaf k is page k).
bool EncodeBTree(const std::vector<BTreeEntry>& vecEntries, std::size_t nPageSize, unsigned int nFlags,
                 const std::string& strStructure, ByteVector& treeOut, std::string& strError,
                 std::vector<std::size_t>* pvecLeafFirsts = nullptr);

// What a reader learns from a tree: its header and its leaf pages in key order.
struct BTreeLeaf
{
    ByteSpan m_entries;  // the page after its 8-byte header
    int m_nEntries;
};

struct BTreeContents
{
    unsigned int m_nFlags = 0;
    std::size_t m_nPageSize = 0;
    std::string m_strStructure;
    int32_t m_nTotalEntries = 0;
    std::vector<BTreeLeaf> m_vecLeaves;
};

// Reads the header and collects the leaves: descends from the root along the first
// child of each index page, then follows the chain of next leaves. Every page
// number is checked against the page count, the depth is capped and no leaf is
// visited twice. False (with strError) on any of that, on a bad magic or page size,
// or when the leaves' entry counts do not add up to the header's total.
bool DecodeBTree(ByteSpan tree, BTreeContents& contentsOut, std::string& strError);
