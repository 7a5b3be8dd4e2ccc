// The ".cor" record file layout: fixed-size records and the trailing text size S.
#pragma once

#include <cstddef>
#include <cstdint>

// File layout (all integers int32 little-endian):
//   offset n * (S + 4)      record n: int32 text-file offset into the ".ext" file
//   offset n * (S + 4) + 4  record n: S bytes of text, NUL-terminated within them
//   file length - 4         int32 S, the size of every record's text field, 1 to 256
// Records follow one another from offset 0 without gaps; their count is not stored.

constexpr std::size_t kRecordOffsetFieldSize = 4;
constexpr std::size_t kRecordTrailerSize = 4;
constexpr int32_t kMinRecordTextSize = 1;
constexpr int32_t kMaxRecordTextSize = 256;        // the table's current-record text buffer
constexpr std::size_t kMaxRecordTextLength = 254;  // characters a result entry can keep
constexpr std::size_t kRecordTextBufferSize = static_cast<std::size_t>(kMaxRecordTextSize);

// True for a text size S that the engine can read (1 to 256).
constexpr bool IsValidRecordTextSize(int32_t nTextSize)
{
    return nTextSize >= kMinRecordTextSize && nTextSize <= kMaxRecordTextSize;
}

// Bytes from one record to the next: S + 4.
constexpr int64_t RecordStride(int32_t nTextSize)
{
    return static_cast<int64_t>(nTextSize) + static_cast<int64_t>(kRecordOffsetFieldSize);
}

// File offset where record nRecord begins.
constexpr int64_t RecordPosition(int32_t nRecord, int32_t nTextSize)
{
    return static_cast<int64_t>(nRecord) * RecordStride(nTextSize);
}

// Number of whole records in a record file of nFileLength bytes with text size S
// (the trailer excluded); 0 when the file is shorter than the trailer or S is invalid.
int64_t RecordCapacity(int64_t nFileLength, int32_t nTextSize);

// The bytes of a record's text field in which the text must have its NUL: min(S, 255),
// so that the text fits a result entry.
constexpr std::size_t RecordTextSearchSize(int32_t nTextSize)
{
    return nTextSize < static_cast<int32_t>(kMaxRecordTextLength + 1) ? static_cast<std::size_t>(nTextSize)
                                                                      : kMaxRecordTextLength + 1;
}

// The parts of one record: p points at its S + 4 bytes, S valid. The text-file
// offset it stores; where its text field begins; the length of its text as the
// engine takes it, or -1 when the text has no NUL within RecordTextSearchSize(S).
int32_t DecodeRecordTextOffset(const unsigned char* p);
inline const unsigned char* RecordTextField(const unsigned char* p)
{
    return p + kRecordOffsetFieldSize;
}
int32_t RecordTextLength(const unsigned char* p, int32_t nTextSize);

// Trailer: p points at kRecordTrailerSize bytes.
int32_t DecodeRecordTrailer(const unsigned char* p);
void EncodeRecordTrailer(int32_t nTextSize, unsigned char* p);

// One record: p points at S + 4 bytes, S valid. Decoding fills nTextOffset and
// pszText (kRecordTextBufferSize bytes) and returns true when the text has its NUL
// within its first min(S, 255) bytes, so that it fits a result entry; otherwise it
// returns false and leaves an empty record (offset -1, empty text).
bool DecodeRecord(const unsigned char* p, int32_t nTextSize, int32_t& nTextOffset, char* pszText);
// Encoding writes the offset and the text, padded with NULs to S bytes. Returns false
// (and writes nothing) when the text does not fit: more than min(S - 1, 254) characters.
bool EncodeRecord(int32_t nTextOffset, const char* pszText, int32_t nTextSize, unsigned char* p);
