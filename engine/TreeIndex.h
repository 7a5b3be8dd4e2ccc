// Names database engine: CTreeIndex, one open ".tre" B-tree index file, searched and walked read-only.
#pragma once

#include "engine/ByteSource.h"
#include "engine/EngineContext.h"
#include "engine/IndexFormat.h"

#include <cstdint>
#include <cstdio>

// The words for an index file that is not an index (LookupOutcome::WrongFormat).
constexpr const char* kWrongFormatMessage = "wrong file format!";

// One node visited by a search, as an observer sees it (CTreeIndex::Search).
struct SearchStep
{
    int32_t m_nOffset;               // the node's offset in the file
    const IndexNode* m_pNode;        // the node as read; nullptr when it could not be used (damage)
    int m_anCompared[kMaxNodeKeys];  // the entries the key was compared with, in order ...
    int m_nCompared;                 // ... and how many
    int m_nPosition;                 // first entry >= the key, 0 to key count
    bool m_bMatch;                   // entry m_nPosition holds the key: the search ends here
    int32_t m_nNext;                 // the child link taken (kNoOffset: none, the search misses)
};
using SearchObserver = void (*)(void* pUser, const SearchStep& step);

// A position in an index's key order, for walking the keys in order (see
// CTreeIndex::SeekAtLeast). Holds the path from the root to the current entry, so a
// walk reads every node once. Filled and moved only by CTreeIndex.
class CIndexCursor
{
public:
    // Deeper than this, a walk reports damage and ends (a tree ngdb builds for a
    // million names is about 12 levels deep).
    static constexpr int kMaxDepth = 64;

    CIndexCursor() : m_nDepth(0), m_nReads(0), m_bHasLast(false), m_szLast{} {}

    // True while the cursor stands at an entry; false after the last key, and after damage.
    bool IsValid() const { return m_nDepth > 0; }
    // The current entry (IsValid only).
    const IndexEntry& Entry() const
    {
        const Frame& frame = m_aFrames[m_nDepth - 1];
        return frame.m_node.m_aEntries[frame.m_nPosition];
    }
    // The offset of the node that holds the current entry (IsValid only).
    int32_t NodeOffset() const { return m_aFrames[m_nDepth - 1].m_nOffset; }
    // The current entry's place in that node, 0 to kMaxNodeKeys - 1 (IsValid only):
    // with NodeOffset, what CTreeIndex::ReadEntry reads the entry back by.
    int Slot() const { return m_aFrames[m_nDepth - 1].m_nPosition; }

private:
    friend class CTreeIndex;
    struct Frame
    {
        int32_t m_nOffset;
        IndexNode m_node;
        // In the deepest frame the current entry; in the others the child link the
        // path went down, whose node's next entry comes after that subtree.
        int m_nPosition;
    };
    Frame m_aFrames[kMaxDepth];
    int m_nDepth;
    int64_t m_nReads;  // nodes read by this walk
    bool m_bHasLast;   // m_szLast holds the last key handed out
    char m_szLast[kIndexKeySize];
};

class CTreeIndex
{
public:
    // Opens the index at pszPath: one open for reading ("rb", through PlatformOpenFile).
    // - No such file (the open fails with "no such file"): creates it ("w+b") with the
    //   header -1, -1; no keys. When it cannot be created (read-only media) there is
    //   no stream: every search misses and Close writes nothing.
    // - The file is there but cannot be opened or read (a folder of that name, a
    //   lock, no file handles left, a share reconnecting): not created, nothing
    //   written, every search misses; the reason goes to the damage sink.
    // - The last byte is not 4 (an empty file too): not an index. IsWrongFormat is
    //   true, the reason goes to the damage sink, and every search misses; what the
    //   user hears of it is the caller's (the viewer says "wrong file format!" and
    //   ends).
    // - Damaged otherwise (too short for header and mark, root not a valid node):
    //   opens, every search that reaches damage misses, and says why to the sink.
    CTreeIndex(const char* pszPath, const CEngineContext& context);
    // The same, but a missing index is created only when pfnMayCreate(pGuardUser)
    // says so right before; otherwise nothing is created, every search misses and
    // WasMissing is true (the folder is being swapped: its index will be back).
    CTreeIndex(const char* pszPath, const CEngineContext& context, bool (*pfnMayCreate)(void*),
               void* pGuardUser);
    // Reads the index from an image in memory (not owned; it must outlive this
    // object). Nothing is ever created or written here: an image whose last byte is
    // not 4 (an empty one too) is not an index, as for a file.
    CTreeIndex(const ByteSpan& image, const CEngineContext& context);
    // Closes the file if the owner has not (Close is the normal way).
    ~CTreeIndex();

    CTreeIndex(const CTreeIndex&) = delete;
    CTreeIndex& operator=(const CTreeIndex&) = delete;

    // Finds key.m_szKey (only the key field is read). Hit: the entry's first record
    // number and record count. Miss: -1 and 0; also for a key without a NUL in its
    // 24 bytes, and when the descent meets damage (a link that is not a whole node
    // after the header, a short read, a key count outside 1 to 4, a key without a
    // NUL) or visits more nodes than the file holds (a cycle); damage is also said
    // to the context's damage sink. Never reads outside the node it has read.
    void Search(IndexEntry key, int32_t& nFirstRecord, int32_t& nRecordCount);
    // The same search, telling pfnObserver (when not nullptr) about every node it
    // visits, in order: the node's offset, the entries compared, the position and
    // branch taken, and whether the key matched there. A node that cannot be used
    // is told with m_pNode nullptr and ends the search (a miss).
    void Search(IndexEntry key, int32_t& nFirstRecord, int32_t& nRecordCount, SearchObserver pfnObserver,
                void* pUser);

    // Walking the keys in order. Every link is checked as in Search; a walk reads
    // each node at most once and at most as many nodes as the file can hold, hands
    // out keys in strictly ascending order only, and never goes deeper than
    // CIndexCursor::kMaxDepth. Where any of that fails it reports the damage to the
    // sink and ends (the cursor is no longer valid).
    //
    // Places cursor at the first key >= pszKey (a NUL-terminated key of at most 23
    // characters; "" gives the first key of the index). False, cursor not valid,
    // when there is no such key, the key is too long, or damage ends the walk.
    bool SeekAtLeast(const char* pszKey, CIndexCursor& cursor);
    // Moves cursor to the next key in order. False, cursor not valid, after the last
    // key or at damage; also for a cursor that is not valid.
    bool Next(CIndexCursor& cursor);
    // The greatest key < pszKey, that is the key just before the position that
    // SeekAtLeast(pszKey) finds, into entry. False when there is none (pszKey is at
    // or before the first key), the key is too long, or the descent met damage.
    bool FindBefore(const char* pszKey, IndexEntry& entry);

    // Reads back an entry that a walk stood at, by its node's offset and its place
    // in the node (CIndexCursor::NodeOffset and Slot), so that a caller can keep
    // 6 bytes per key instead of the key. The node is read and checked as in Search
    // (damage goes to the sink); false, entry untouched, when it cannot be used or
    // nSlot is not one of its entries.
    bool ReadEntry(int32_t nNodeOffset, int nSlot, IndexEntry& entry);

    // Writes back what the constructor created (header, then the mark 4 when the
    // last byte is not already 4) and closes the file. An index that existed is
    // opened for reading only and left byte for byte as it was. Repeatable.
    void Close();

    int32_t GetRootOffset() const { return m_nRootOffset; }
    int32_t GetSecondWord() const { return m_nSecondWord; }
    // The file's length as read at open (0 for a missing or unreadable one).
    int64_t GetFileLength() const { return m_nFileLength; }
    bool IsOpen() const { return m_pSource != nullptr || m_pCreatedFile != nullptr; }
    // The file was not there and its creation was refused.
    bool WasMissing() const { return m_bMissing; }
    // The file or image is there but is not an index: its last byte is not the
    // mark 4, or it is empty. It holds no keys.
    bool IsWrongFormat() const { return m_bWrongFormat; }

private:
    // First position p in 0..nCount with key <= pEntries[p], or nCount when the key is
    // greater than all; nCount is 1 to 4. pnCompared (room for kMaxNodeKeys), when
    // not nullptr, receives the entries compared and nCompared their number.
    static int FindPosition(const IndexEntry& key, const IndexEntry* pEntries, int nCount);
    static int FindPosition(const char* pszKey, const IndexEntry* pEntries, int nCount, int* pnCompared,
                            int& nCompared);
    // Header, mark and root from the open source.
    void Load();
    // Fills node from the root copy or the source. False, node unusable and the
    // reason said to the sink, when nOffset is not a whole node of the file, the
    // read is short, or the node is unsound.
    bool ReadNode(int32_t nOffset, IndexNode& node);
    // The node at nOffset where it lies, for a search to read undecoded: only a sound
    // node of a file in memory, never the root copy; nullptr for any other (ReadNode
    // then reads it, or says why it cannot).
    const unsigned char* SoundNodeInPlace(int32_t nOffset);
    // Pushes the node at nOffset onto the cursor's path with position nPosition.
    bool PushNode(CIndexCursor& cursor, int32_t nOffset);
    // Leaves the cursor at the next entry of its path (or ends it) and checks order.
    bool Settle(CIndexCursor& cursor);
    bool EndWalk(CIndexCursor& cursor);

    CEngineContext m_context;
    int32_t m_nRootOffset;      // from the header; kNoOffset when the index holds no keys
    int32_t m_nSecondWord;      // from the header, kept only to be written back
    IndexNode m_ndRoot;         // root copy; present only while its key count is above 0
    CByteSource* m_pSource;     // m_stream or m_image while open for reading; nullptr otherwise
    std::FILE* m_pCreatedFile;  // the index the constructor created ("w+b"), or nullptr
    int64_t m_nFileLength;      // length at open, the bound for every node read
    bool m_bMissing;            // not there, and not created
    bool m_bWrongFormat;        // there, but without the mark: not an index
    // The read stream's buffer is kIndexReadBlockSize: a descent reads a node per
    // level, and nodes near one another on a path are then read with one system call.
    CStreamSource m_stream;
    CImageSource m_image;
};
