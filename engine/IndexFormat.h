// The ".tre" index file layout: header, nodes, entries, the format mark, the key form and key order.
#pragma once

#include <cstddef>
#include <cstdint>

// File layout (all integers int32 little-endian, offsets from the start of the file):
//   offset 0            IndexHeader, 8 bytes
//   any offset >= 8     IndexNode, 152 bytes each, wherever the header and the child
//                       links say (ngdb writes them one after the other at 8 + 152 * k,
//                       but builders may leave gaps, so readers must not assume that)
//   last byte           kIndexFormatMark (4)
// An index without keys has root offset -1 and no nodes: 9 bytes in all.

constexpr int32_t kNoOffset = -1;  // "none" in an offset or record field
constexpr std::size_t kIndexHeaderSize = 8;
constexpr std::size_t kIndexEntrySize = 32;
constexpr std::size_t kIndexNodeSize = 152;
constexpr std::size_t kIndexMarkSize = 1;
constexpr unsigned char kIndexFormatMark = 4;  // the last byte of every index file
constexpr int kMaxNodeKeys = 4;                // keys per node; a node has keys + 1 child links
constexpr std::size_t kIndexKeySize = 24;      // key field: up to 23 characters and a NUL
constexpr std::size_t kMaxKeyLength = kIndexKeySize - 1;
constexpr std::size_t kMaxPaddedNameLength = 16;  // names up to this length are padded ...
constexpr std::size_t kPaddedKeyLength = 22;      // ... with spaces to this length

// The viewer reads the index through a buffer of this many bytes, seeking only to
// multiples of it (so a descent costs a system call or two for each block it enters,
// none for a node in the block it has). A builder that keeps the nodes a descent
// visits together within such blocks makes lookups cheaper; any layout reads right.
constexpr std::size_t kIndexReadBlockSize = 8192;

// Offsets within a node and an entry.
constexpr std::size_t kNodeKeyCountAt = 0;
constexpr std::size_t kNodeEntriesAt = 4;
constexpr std::size_t kNodeChildrenAt = kNodeEntriesAt + kMaxNodeKeys * kIndexEntrySize;  // 132
constexpr std::size_t kEntryFirstRecordAt = 0;
constexpr std::size_t kEntryRecordCountAt = 4;
constexpr std::size_t kEntryKeyAt = 8;

struct IndexHeader
{
    int32_t m_nRootOffset;  // offset of the root node; kNoOffset when the index holds no keys
    int32_t m_nSecondWord;  // not interpreted by lookups; written back unchanged
};

struct IndexEntry
{
    int32_t m_nFirstRecord;       // 0-based number of the name's first record in the ".cor" file
    int32_t m_nRecordCount;       // consecutive records from the first one that belong to the name
    char m_szKey[kIndexKeySize];  // normalised name, NUL-terminated; bytes behind the NUL unused
};

struct IndexNode
{
    int32_t m_nKeyCount;                     // 1 to kMaxNodeKeys in a sound node
    IndexEntry m_aEntries[kMaxNodeKeys];     // entries 0 to n-1, keys ascending
    int32_t m_anChildren[kMaxNodeKeys + 1];  // child offsets 0 to n; kNoOffset = no child
};

// The in-memory records have the same sizes as their file forms, but are always
// filled by the decoders below, never by casting file bytes onto them.
static_assert(sizeof(IndexHeader) == kIndexHeaderSize, "IndexHeader is 8 bytes");
static_assert(sizeof(IndexEntry) == kIndexEntrySize, "IndexEntry is 32 bytes");
static_assert(sizeof(IndexNode) == kIndexNodeSize, "IndexNode is 152 bytes");
static_assert(kNodeChildrenAt + (kMaxNodeKeys + 1) * 4 == kIndexNodeSize, "node layout adds up");

// Header: p points at kIndexHeaderSize bytes.
IndexHeader DecodeIndexHeader(const unsigned char* p);
void EncodeIndexHeader(const IndexHeader& header, unsigned char* p);

// Entry: p points at kIndexEntrySize bytes. Decoding copies the 24 key bytes as
// they are (a key without a NUL stays without one; DecodeIndexNode rejects it).
IndexEntry DecodeIndexEntry(const unsigned char* p);
void EncodeIndexEntry(const IndexEntry& entry, unsigned char* p);

// A node with no keys: every entry zeroed and every link kNoOffset, the state of a
// root copy that holds nothing and of a builder's node before it is filled.
IndexNode EmptyIndexNode();

// Why a node in its file form cannot be searched safely; the index's damage
// reasons and ngdb check each put it into words of their own.
enum class IndexNodeFaultKind
{
    None,           // sound: 1 to kMaxNodeKeys keys, each with a NUL in its 24 bytes
    KeyCount,       // the key count is outside 1 to kMaxNodeKeys
    KeyWithoutNul,  // a key (m_nKey) has no NUL in its 24 bytes
};
struct IndexNodeFault
{
    IndexNodeFaultKind m_kind;
    int32_t m_nKeyCount;  // the key count as the node holds it
    int m_nKey;           // KeyWithoutNul: the first key without a NUL; otherwise -1
};

// The fault of the node at p (kIndexNodeSize bytes), checked in key order: the key
// count first, then the keys it counts, the first key without a NUL.
IndexNodeFault FindIndexNodeFault(const unsigned char* p);

// Node: p points at kIndexNodeSize bytes. Decoding reads the key count, entries
// 0 to n-1 and child links 0 to n only; the unread slots are left zeroed (entries)
// and kNoOffset (links). Returns false, with the node empty (EmptyIndexNode), for a
// node that cannot be searched safely (a fault of FindIndexNodeFault).
bool DecodeIndexNode(const unsigned char* p, IndexNode& node);
// The key count of a node that can be searched where it lies, in its file form:
// 1 to kMaxNodeKeys, each of those keys with a NUL in its 24 bytes (the nodes that
// DecodeIndexNode accepts); 0 for any other node.
int SoundIndexNodeKeyCount(const unsigned char* p);
// Key i (NUL-terminated in a sound node) and child link i of a node in its file form.
inline const char* IndexNodeKeyAt(const unsigned char* p, int i)
{
    return reinterpret_cast<const char*>(p + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize +
                                         kEntryKeyAt);
}
// Writes all 152 bytes: the key count, every entry slot and every link slot as the
// record holds them (a builder zeroes unused entries and sets unused links to -1).
void EncodeIndexNode(const IndexNode& node, unsigned char* p);

// File offset of node number nIndex (0-based) when the nodes follow one another
// behind the header, as ngdb writes them.
constexpr int64_t IndexNodeOffset(int64_t nIndex)
{
    return static_cast<int64_t>(kIndexHeaderSize) + nIndex * static_cast<int64_t>(kIndexNodeSize);
}

// Number of whole nodes that an index file of nFileLength bytes can hold between
// its header and its mark; 0 for a file too short for header and mark. The nodes
// of a sound tree do not overlap, so no sound descent visits more nodes than this.
int64_t IndexNodeCapacity(int64_t nFileLength);

// True when nOffset names a whole node of an index file of nFileLength bytes: at or
// behind the header and ending before the mark byte (nOffset + 152 <= length - 1).
// Any such offset is allowed, on the grid 8 + 152 * k or not; overflow-safe for
// every value of both arguments. kNoOffset (-1) is "none", never a node.
bool IsValidNodeOffset(int64_t nOffset, int64_t nFileLength);

// Key order: byte by byte as unsigned values up to the NUL, a prefix sorts first
// (no case folding, no locale). Returns <0, 0 or >0. Both keys must be NUL-terminated.
int CompareKeys(const char* pszLeft, const char* pszRight);

// Rewrites a NUL-terminated name in place into key form: a name of at most 16
// characters is left-justified and padded with spaces to 22 characters; then every
// byte 'a' to 'z' becomes upper case (no other byte changes, no trimming).
// Requires: pszName has room for kPaddedKeyLength + 1 (23) bytes when the name has
// at most 16 characters; a longer name is never lengthened. The result fits a key
// field only when it has at most kMaxKeyLength (23) characters.
void NormalizeKey(char* pszName);

// Upper-cases the bytes 'a' to 'z' of a NUL-terminated string in place.
void UpperCaseAscii(char* pszText);
