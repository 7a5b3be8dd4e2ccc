// CRecordCursor and CKeyOrderCursor: a table's records in file order, by number and in key order.
#include "engine/RecordCursor.h"

#include <cstdio>
#include <cstring>

// Reads a table's records one at a time, by number, in file order or in key order. Opening takes
// the text size from the file's last four bytes and derives the record count that bounds every
// later read. The key-order walk takes a range from each index entry and steps the record cursor
// through it. That cursor's position is shared with its owner, so moving it between two steps
// changes which record comes next.
CRecordCursor::CRecordCursor()
    : m_pSource(nullptr), m_nCount(0), m_nNext(0), m_nRecord(-1), m_nFileLength(0),
      m_fault(RecordFileFault::None), m_nTextSize(0), m_nTextOffset(-1), m_nTextLength(0),
      m_pText(m_szText), m_szText{}, m_szReason{}
{
}

bool CRecordCursor::Open(CByteSource& record)
{
    m_pSource = &record;
    // Cleared before the trailer is read, so that a cursor reopened on a bad file has no records
    // left over from the file before.
    m_nCount = 0;
    m_nNext = 0;
    m_nRecord = -1;
    m_nFileLength = 0;
    m_fault = RecordFileFault::None;
    m_nTextSize = 0;
    m_nTextOffset = -1;
    m_nTextLength = 0;
    m_szText[0] = '\0';
    m_pText = m_szText;
    m_szReason[0] = '\0';
    unsigned char abTrailer[kRecordTrailerSize];
    int64_t nLength = 0;
    if (!record.ReadTail(abTrailer, sizeof(abTrailer), nLength))
    {
        m_fault = record.HadReadError() ? RecordFileFault::Unreadable : RecordFileFault::TooShort;
        m_nFileLength = nLength;
        std::snprintf(m_szReason, sizeof(m_szReason), "record file: %s its %d-byte trailer",
                      record.HadReadError() ? "cannot read" : "too short for",
                      static_cast<int>(kRecordTrailerSize));
        return false;
    }
    m_nFileLength = nLength;
    const int32_t nTextSize = DecodeRecordTrailer(abTrailer);
    // Stored before it is checked; m_nCount is still 0 if it is refused, so Next and Read fail
    // without using it.
    m_nTextSize = nTextSize;
    if (!IsValidRecordTextSize(nTextSize))
    {
        m_fault = RecordFileFault::BadTextSize;
        std::snprintf(m_szReason, sizeof(m_szReason),
                      "record file: text size %ld in its trailer, not 1 to %ld", static_cast<long>(nTextSize),
                      static_cast<long>(kMaxRecordTextSize));
        return false;
    }
    m_nCount = RecordCapacity(nLength, nTextSize);
    return true;
}

bool CRecordCursor::Next()
{
    // The end is caught here because Read would treat the same number as an error and set a
    // reason.
    if (m_pSource == nullptr || m_nNext >= m_nCount)
    {
        m_szReason[0] = '\0';
        return false;
    }
    return Read(m_nNext);
}

// The members describing the current record change only after every test has passed, so after a
// failure Next tries the same record number again.
bool CRecordCursor::Read(int64_t nRecord)
{
    m_szReason[0] = '\0';
    if (m_pSource == nullptr || nRecord < 0 || nRecord >= m_nCount)
    {
        std::snprintf(m_szReason, sizeof(m_szReason), "record %lld: not in the record file (it holds %lld)",
                      static_cast<long long>(nRecord), static_cast<long long>(m_nCount));
        return false;
    }
    // In place when the source holds the file in memory; otherwise read into a copy,
    // so that a failed read leaves the text read last as it was.
    const int64_t nAt = nRecord * RecordStride(m_nTextSize);
    const std::size_t nStride = static_cast<std::size_t>(RecordStride(m_nTextSize));
    // Holds the largest stride, 4 + 256 = 260 bytes; a larger text size leaves m_nCount at 0 and
    // never gets this far.
    unsigned char abRecord[kRecordOffsetFieldSize + kRecordTextBufferSize];
    const unsigned char* pRecord = m_pSource->ViewAt(nAt, nStride);
    if (pRecord == nullptr && m_pSource->ReadAt(nAt, abRecord, nStride))
        pRecord = abRecord;
    if (pRecord == nullptr)
    {
        std::snprintf(m_szReason, sizeof(m_szReason), "record %lld: cannot be read whole",
                      static_cast<long long>(nRecord));
        return false;
    }
    const int32_t nTextLength = RecordTextLength(pRecord, m_nTextSize);
    if (nTextLength < 0)
    {
        std::snprintf(m_szReason, sizeof(m_szReason),
                      "record %lld: its text has no NUL within its first %d bytes",
                      static_cast<long long>(nRecord), static_cast<int>(RecordTextSearchSize(m_nTextSize)));
        return false;
    }
    // abRecord ends with this call, so its text has to move into m_szText, while a viewed text can
    // stay in the source.
    if (pRecord == abRecord)
    {
        // Only the text and its NUL: the rest of the field is never read.
        std::memcpy(m_szText, RecordTextField(abRecord), static_cast<std::size_t>(nTextLength) + 1);
        m_pText = m_szText;
    }
    else
        m_pText = reinterpret_cast<const char*>(RecordTextField(pRecord));
    m_nTextLength = static_cast<std::size_t>(nTextLength);
    m_nTextOffset = DecodeRecordTextOffset(pRecord);
    m_nRecord = nRecord;
    // Moves the file-order position as well; the key-order walk relies on this to continue behind
    // a range's first record.
    m_nNext = nRecord + 1;
    return true;
}

CKeyOrderCursor::CKeyOrderCursor(CTreeIndex& index, CRecordCursor& records)
    : m_index(index), m_records(records), m_entry{}, m_nLeft(0), m_bStarted(false),
      m_bEnded(false), m_szReason{}
{
}

const char* CKeyOrderCursor::Reason() const
{
    return m_szReason;
}

// A key's first record is read by number, the others by the record cursor's Next, and m_nLeft
// counts those still due. A key with first record 40 and count 3 gives Read(40) and m_nLeft 2,
// then two steps to 41 and 42; the call after that finds 0 and moves to another key.
bool CKeyOrderCursor::Next()
{
    if (m_bEnded)
        return false;
    while (m_nLeft == 0)
    {
        const bool bMoved = m_bStarted ? m_index.Next(m_cursor) : m_index.SeekAtLeast("", m_cursor);
        m_bStarted = true;
        if (!bMoved)
        {
            m_bEnded = true;
            return false;
        }
        m_entry = m_cursor.Entry();
        const int64_t nFirst = m_entry.m_nFirstRecord;
        const int64_t nCount = m_entry.m_nRecordCount;
        // With 100 records, first 98 and count 2 pass, as 100 - 98 = 2, but count 3 is refused.
        // Refusing a count below 1 also keeps m_nLeft from dropping below zero.
        if (nFirst < 0 || nCount < 1 || nCount > m_records.Count() - nFirst)
        {
            std::snprintf(m_szReason, sizeof(m_szReason),
                          "index key %.23s: records %lld to %lld are not in the record file (it holds %lld)",
                          m_entry.m_szKey, static_cast<long long>(nFirst),
                          static_cast<long long>(nFirst + nCount - 1),
                          static_cast<long long>(m_records.Count()));
            m_bEnded = true;
            return false;
        }
        m_nLeft = nCount;
        if (!m_records.Read(nFirst))
        {
            // Copied, because the record cursor overwrites its own reason on its next call.
            std::snprintf(m_szReason, sizeof(m_szReason), "%s", m_records.Reason());
            m_bEnded = true;
            return false;
        }
        --m_nLeft;
        return true;
    }
    // The range test has shown that this record exists, so a failure here means an unreadable
    // record, not the end, provided nobody else has moved the record cursor.
    if (!m_records.Next())
    {
        std::snprintf(m_szReason, sizeof(m_szReason), "%s", m_records.Reason());
        m_bEnded = true;
        return false;
    }
    --m_nLeft;
    return true;
}
