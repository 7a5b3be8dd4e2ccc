// Names database engine: reading a table's records one after the other, in file order or in key order.
#pragma once

#include "engine/ByteSource.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TreeIndex.h"

#include <cstddef>
#include <cstdint>

// Why a record file cannot be opened.
enum class RecordFileFault
{
    None,
    Unreadable,   // its trailer cannot be read (a read error)
    TooShort,     // shorter than its trailer
    BadTextSize,  // the trailer's text size S is not 1 to 256
};

// Reads the records of a ".cor" file through a byte source, one at a time: in file
// order (Next), or any one by its number (Read). Every read is bounded by the file:
// a record is read only when it lies wholly inside the file, and its text only when
// it has its NUL within min(S, 255) bytes, as CDbTable::FetchRecord takes it. Where
// a read fails the cursor keeps why (Reason) and stays where it was.
class CRecordCursor
{
public:
    CRecordCursor();

    // Reads the record size S from the file's trailer. False (Reason and Fault say
    // why) when the trailer cannot be read, the file is shorter than its trailer or S
    // is not 1 to 256.
    bool Open(CByteSource& record);

    // Records the file holds (the trailer excluded); 0 unless Open succeeded.
    int64_t Count() const { return m_nCount; }
    // The text size S the trailer states: after an Open that failed with BadTextSize,
    // the value that is not 1 to 256; 0 when no trailer was read.
    int32_t TextSize() const { return m_nTextSize; }
    // The file's length, once its trailer was read; the bytes of its records that
    // are not a whole record (behind the last one) are FileLength() - 4 - Count() * (S + 4).
    int64_t FileLength() const { return m_nFileLength; }
    RecordFileFault Fault() const { return m_fault; }

    // The next record in file order (record 0 after Open). False at the end, where
    // Reason stays empty, and at a record that cannot be read whole or whose text has
    // no NUL, where Reason says which record and why.
    bool Next();
    // Record nRecord, and Next goes on behind it. False, with Reason, when it is not
    // in the file or cannot be read whole or has no NUL in its text.
    bool Read(int64_t nRecord);

    // The record read last: its number, its ".ext" offset and its text (the name).
    int64_t Record() const { return m_nRecord; }
    int32_t TextOffset() const { return m_nTextOffset; }
    // The text stays valid until the next Open, Next or Read (and, over an image,
    // while the image does: it is read in place there).
    const char* Text() const { return m_pText; }
    std::size_t TextLength() const { return m_nTextLength; }
    // Why the last Open, Next or Read failed; "" when it did not, or at the end.
    const char* Reason() const { return m_szReason; }

private:
    CByteSource* m_pSource;
    int64_t m_nCount;
    int64_t m_nNext;    // the record Next reads
    int64_t m_nRecord;  // the record read last; -1 before
    int64_t m_nFileLength;
    RecordFileFault m_fault;
    int32_t m_nTextSize;
    int32_t m_nTextOffset;
    std::size_t m_nTextLength;
    const char* m_pText;  // m_szText, or the text in place in the source
    char m_szText[kRecordTextBufferSize];
    char m_szReason[128];
};

// Reads a table's records in key order through its index: the keys one after the
// other (CTreeIndex's in-order walk, with its checks), and for each key the records
// of its range. A range that leaves the record file, or a record that cannot be read,
// ends the walk with a reason; so does damage that ends the index's walk (the index
// says why to its context's damage sink).
class CKeyOrderCursor
{
public:
    // Neither is owned; both must stay open while the cursor is used. records must
    // have been opened.
    CKeyOrderCursor(CTreeIndex& index, CRecordCursor& records);

    // The next record in key order: records.Record(), TextOffset() and Text() hold it,
    // Key() its index entry. False at the end (Reason "") and at damage (Reason set).
    bool Next();

    const IndexEntry& Key() const { return m_entry; }
    const char* Reason() const;

private:
    CTreeIndex& m_index;
    CRecordCursor& m_records;
    CIndexCursor m_cursor;
    IndexEntry m_entry;
    int64_t m_nLeft;  // records of the current key still to read
    bool m_bStarted;
    bool m_bEnded;
    char m_szReason[128];
};
