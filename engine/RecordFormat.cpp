// Encoding and decoding of the ".cor" record layout.
#include "engine/RecordFormat.h"

#include "base/ByteOrder.h"

#include <cstring>

// Converts between a record's file bytes and its values, a text offset followed by a fixed-size
// text field. RecordTextLength decides whether a text is usable, and DecodeRecord hands out a
// record's contents only after that test. An invalid text size is refused before it is used in a
// division, search or write.
int64_t RecordCapacity(int64_t nFileLength, int32_t nTextSize)
{
    if (!IsValidRecordTextSize(nTextSize) || nFileLength < static_cast<int64_t>(kRecordTrailerSize))
        return 0;
    // A 2,010-byte file with S = 16 gives 2006 / 20 = 100 records; the 6 bytes over are ignored.
    return (nFileLength - static_cast<int64_t>(kRecordTrailerSize)) / RecordStride(nTextSize);
}

int32_t DecodeRecordTrailer(const unsigned char* p)
{
    return ReadInt32Le(p);
}

void EncodeRecordTrailer(int32_t nTextSize, unsigned char* p)
{
    WriteInt32Le(p, nTextSize);
}

int32_t DecodeRecordTextOffset(const unsigned char* p)
{
    return ReadInt32Le(p);
}

int32_t RecordTextLength(const unsigned char* p, int32_t nTextSize)
{
    if (!IsValidRecordTextSize(nTextSize))
        return -1;
    const unsigned char* pText = RecordTextField(p);
    const void* pNul = std::memchr(pText, 0, RecordTextSearchSize(nTextSize));
    return pNul == nullptr ? -1 : static_cast<int32_t>(static_cast<const unsigned char*>(pNul) - pText);
}

bool DecodeRecord(const unsigned char* p, int32_t nTextSize, int32_t& nTextOffset, char* pszText)
{
    if (RecordTextLength(p, nTextSize) < 0)
    {
        nTextOffset = -1;
        pszText[0] = '\0';
        return false;
    }
    nTextOffset = DecodeRecordTextOffset(p);
    // Copies the whole field, including what follows the NUL, so pszText needs room for S bytes,
    // not just the text.
    std::memcpy(pszText, RecordTextField(p), static_cast<std::size_t>(nTextSize));
    return true;
}

bool EncodeRecord(int32_t nTextOffset, const char* pszText, int32_t nTextSize, unsigned char* p)
{
    if (!IsValidRecordTextSize(nTextSize))
        return false;
    const std::size_t nLength = std::strlen(pszText);
    // S = 16 takes up to 15 characters; at S = 256 the first test is the stricter, at 254.
    if (nLength > kMaxRecordTextLength || nLength >= static_cast<std::size_t>(nTextSize))
        return false;
    WriteInt32Le(p, nTextOffset);
    // Zeroing first supplies both the NUL and the padding.
    std::memset(p + kRecordOffsetFieldSize, 0, static_cast<std::size_t>(nTextSize));
    std::memcpy(p + kRecordOffsetFieldSize, pszText, nLength);
    return true;
}
