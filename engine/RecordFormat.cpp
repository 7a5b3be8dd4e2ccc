// Encoding and decoding of the ".cor" record layout.
#include "engine/RecordFormat.h"

#include "base/ByteOrder.h"

#include <cstring>

int64_t RecordCapacity(int64_t nFileLength, int32_t nTextSize)
{
    if (!IsValidRecordTextSize(nTextSize) || nFileLength < static_cast<int64_t>(kRecordTrailerSize))
        return 0;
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

bool DecodeRecord(const unsigned char* p, int32_t nTextSize, int32_t& nTextOffset, char* pszText)
{
    const std::size_t nSearch = nTextSize < 255 ? static_cast<std::size_t>(nTextSize) : std::size_t{255};
    const unsigned char* pText = p + kRecordOffsetFieldSize;
    if (!IsValidRecordTextSize(nTextSize) || std::memchr(pText, 0, nSearch) == nullptr)
    {
        nTextOffset = -1;
        pszText[0] = '\0';
        return false;
    }
    nTextOffset = ReadInt32Le(p);
    std::memcpy(pszText, pText, static_cast<std::size_t>(nTextSize));
    return true;
}

bool EncodeRecord(int32_t nTextOffset, const char* pszText, int32_t nTextSize, unsigned char* p)
{
    if (!IsValidRecordTextSize(nTextSize))
        return false;
    const std::size_t nLength = std::strlen(pszText);
    if (nLength > kMaxRecordTextLength || nLength >= static_cast<std::size_t>(nTextSize))
        return false;
    WriteInt32Le(p, nTextOffset);
    std::memset(p + kRecordOffsetFieldSize, 0, static_cast<std::size_t>(nTextSize));
    std::memcpy(p + kRecordOffsetFieldSize, pszText, nLength);
    return true;
}
