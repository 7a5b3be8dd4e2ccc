// Names database engine: CTreeIndex, one open ".tre" B-tree index file, searched read-only.
#pragma once

#include "engine/IndexFormat.h"
#include "engine/StreamPosition.h"

#include <cstdint>
#include <cstdio>

constexpr const char* kWrongFormatMessage = "wrong file format!";

class CTreeIndex
{
public:
    // Opens the index at pszPath (all opens through PlatformOpenFile): one open for
    // reading ("rb"), which also tells whether the file exists.
    // - No file there (it cannot be opened): creates it ("w+b") with the header -1, -1; no keys.
    //   When it cannot be created (read-only media) there is no stream: every
    //   search misses and Close writes nothing.
    // - The last byte is not 4 (an empty file too): shows "wrong file format!"
    //   and ends the program with std::exit(1).
    // - Damaged otherwise (too short for header and mark, root not a valid node):
    //   opens, and every search that reaches damage misses.
    explicit CTreeIndex(const char* pszPath);
    // Closes the file if the owner has not (Close is the normal way).
    ~CTreeIndex();

    CTreeIndex(const CTreeIndex&) = delete;
    CTreeIndex& operator=(const CTreeIndex&) = delete;

    // Finds key.m_szKey (only the key field is read). Hit: the entry's first record
    // number and record count. Miss: -1 and 0; also for a key without a NUL in its
    // 24 bytes, and when the descent meets damage (a link that is not a whole node
    // after the header, a short read, a key count outside 1 to 4, a key without a
    // NUL) or visits more nodes than the file holds (a cycle). Never reads outside
    // the node it has read.
    void Search(IndexEntry key, int32_t& nFirstRecord, int32_t& nRecordCount);

    // Writes back what the constructor created (header, then the mark 4 when the
    // last byte is not already 4) and closes the file. An index that existed is
    // opened for reading only and left byte for byte as it was. Repeatable.
    void Close();

    int32_t GetRootOffset() const { return m_nRootOffset; }
    int32_t GetSecondWord() const { return m_nSecondWord; }
    bool IsOpen() const { return m_pFile != nullptr; }

    // First position p in 0..nCount with key <= pEntries[p], or nCount when the key is
    // greater than all; nCount is 1 to 4. Public so that a reader of an index held in
    // memory (ngdb's lookup) descends exactly as Search does.
    static int FindPosition(const IndexEntry& key, const IndexEntry* pEntries, int nCount);

private:
    // Fills node from the root copy or the file. False, node unusable, when nOffset
    // is not a whole node of the file, the read is short, or the node is unsound.
    bool ReadNode(int32_t nOffset, IndexNode& node);

    int32_t m_nRootOffset;       // from the header; kNoOffset when the index holds no keys
    int32_t m_nSecondWord;       // from the header, kept only to be written back
    IndexNode m_ndRoot;          // root copy; present only while its key count is above 0
    std::FILE* m_pFile;          // the ".tre" stream, or nullptr
    bool m_bCreated;             // created by the constructor, so open for writing
    int64_t m_nFileLength;       // length at open, the bound for every node read
    CStreamPosition m_position;  // of the stream opened for reading
    // The read stream's buffer: a descent reads a node per level, and nodes near one
    // another on a path are then read with one system call.
    unsigned char m_abBuffer[kIndexReadBlockSize];
};
