// Dictzip: gzip files with a table of independently readable chunks, the compressed form of dictionary text.
#pragma once

#include "base/LargeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The layout (docs/formats.md, "Dictionary exports"): a gzip member (RFC 1952)
// whose FEXTRA field holds the subfield 'R' 'A': version 1, the chunk length, the
// chunk count and the compressed size of every chunk (16-bit little-endian each).
// Each chunk of kDictzipChunkLength text bytes (the last may be shorter) is raw
// deflate ended by a full flush, so that a reader can start inflating at any chunk;
// an empty final block, the CRC-32 and the text length end the member.
constexpr std::size_t kDictzipChunkLength = 58315;  // a chunk's deflate output always fits 16 bits

// Compresses text as it comes, chunk by chunk, so that only the compressed chunks
// and one chunk of text are held: Append the text, then Finish.
class CDictzipWriter
{
public:
    CDictzipWriter();
    ~CDictzipWriter();
    CDictzipWriter(const CDictzipWriter&) = delete;
    CDictzipWriter& operator=(const CDictzipWriter&) = delete;

    void Append(const unsigned char* pData, std::size_t nSize);
    // Text bytes appended so far.
    uint64_t TextSize() const { return m_nTextSize; }
    // The whole member in vecOut (replaced). False with a reason when zlib failed or
    // the text needs more chunks than the header can list (about 1.9 GB).
    bool Finish(std::vector<unsigned char>& vecOut, std::string& strReason);
    // The same, the member handed to fnWrite(pUser, pData, nSize) piece by piece (the
    // header, the compressed chunks as they are held, the end), without a copy of it.
    bool Finish(void (*fnWrite)(void* pUser, const unsigned char* pData, std::size_t nSize), void* pUser,
                std::string& strReason);

private:
    void DeflateChunk(const unsigned char* pData, std::size_t nSize);

    struct ZStream;
    ZStream* m_pStream;
    std::vector<unsigned char> m_vecPending;  // text of the chunk not yet full
    std::vector<unsigned char> m_vecScratch;  // the chunk being deflated
    // The compressed chunks, each held apart at its own size: no growing copy of them all.
    std::vector<std::vector<unsigned char>> m_vecChunks;
    uint32_t m_nCrc;
    uint64_t m_nTextSize;
    bool m_bFailed;
};

// Compresses nSize bytes into a dictzip member in vecOut (replaced), through CDictzipWriter. The header
// holds no name and no time, so the same text gives the same bytes. False with a
// reason when the text needs more chunks than the header can list (about 1.9 GB).
bool CompressDictzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                     std::string& strReason);

// Inflates one gzip member (a dictzip file or any gzip file) as far as its reader
// needs, so that reading the text and inflating the rest go hand in hand. The text
// inflated so far lies in one buffer, which moves when it grows: a pointer into it
// holds until the next call that inflates. The member's CRC-32 and length are
// checked when its end is reached; never reads beyond its nSize bytes.
class CGzipInflater
{
public:
    CGzipInflater();
    ~CGzipInflater();
    CGzipInflater(const CGzipInflater&) = delete;
    CGzipInflater& operator=(const CGzipInflater&) = delete;

    // Starts on the nSize bytes at pData (not copied: they must outlive the inflater).
    // False with a reason when they are not gzip at all or zlib cannot start.
    bool Start(const unsigned char* pData, std::size_t nSize, std::string& strReason);
    // Inflates until the text has at least nEnd bytes or the member ends; true when it has.
    bool InflateTo(uint64_t nEnd);
    // Inflates to the end of the member; false with the reason ("truncated: ...",
    // "damaged compressed data near byte N") when it is damaged or cut short.
    bool InflateAll(std::string& strReason);

    const unsigned char* Data() const { return m_text.Data(); }
    // Bytes of text inflated so far.
    std::size_t Size() const { return m_nSize; }

private:
    bool Step();

    struct ZStream;
    ZStream* m_pStream;
    const unsigned char* m_pData;
    std::size_t m_nDataSize;
    std::size_t m_nFed;
    CLargeBuffer m_text;
    std::size_t m_nSize;
    int m_nResult;  // zlib's last result; Z_OK while inflating
};

// Inflates one gzip member (a dictzip file or any gzip file) into vecOut (replaced),
// checking its CRC-32 and length. False with a reason ("truncated after byte N",
// "bad CRC") for anything else; never reads beyond nSize bytes.
bool InflateGzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                 std::string& strReason);
