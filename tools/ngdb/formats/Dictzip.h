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

// How much text an import inflates, and drops, past the furthest that its index
// needs, to reach the member's end and check its CRC-32 and length: the files that
// ngdb and dictfmt write end there. A member that goes on further is not inflated
// on (its CRC then not checked): no entry's text comes from there.
constexpr uint64_t kGzipTailChecked = uint64_t{1} << 20;

// Inflates one gzip member (a dictzip file or any gzip file) as far as its reader
// needs, so that reading the text and inflating the rest go hand in hand. The text
// inflated so far lies in one buffer, which moves when it grows: a pointer into it
// holds until the next call that inflates. The member's CRC-32 and length are
// checked when its end is reached; never reads beyond its nSize bytes.
//
// A member may inflate to a thousand times its size: past what the reader needs,
// text is inflated only into a small scratch that is dropped (InflateTail,
// TextLength), never kept.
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
    // Inflates until the text has at least nEnd bytes or the member ends; true when it
    // has. An end beyond what deflate can make of the compressed bytes (MaxTextLength)
    // is answered false at once, and so is any end past Size() once text was dropped.
    bool InflateTo(uint64_t nEnd);
    // Inflates to the end of the member, keeping it all; false with the reason
    // ("truncated: ...", "damaged compressed data near byte N") when it is damaged or
    // cut short.
    bool InflateAll(std::string& strReason);
    // Inflates on past the text kept, dropping what it makes, until the member ends
    // (its CRC-32 and length checked) or nTail bytes more have been made (the rest then
    // not inflated at all, its CRC not checked). False with the reason when it is
    // damaged or cut short within them; Ended() tells whether the end was reached.
    bool InflateTail(uint64_t nTail, std::string& strReason);
    // The length of the whole text: the member inflated on to its end, what lies past
    // Size() dropped (from then on no more text is kept), or as far as it goes when it
    // is damaged. Memory stays bounded; the time is that of inflating it.
    uint64_t TextLength();

    const unsigned char* Data() const { return m_text.Data(); }
    // Bytes of text inflated and kept so far.
    std::size_t Size() const { return m_nSize; }
    // Bytes of text inflated so far, kept or dropped.
    uint64_t InflatedBytes() const { return m_nSize + m_nDropped; }
    // The most text that deflate can make of the compressed bytes (1032 to 1, with a margin).
    uint64_t MaxTextLength() const;
    // True once the member's end was reached, its CRC-32 and length found right.
    bool Ended() const;

private:
    bool Step(bool bKeep);
    std::string Reason() const;

    struct ZStream;
    ZStream* m_pStream;
    const unsigned char* m_pData;
    std::size_t m_nDataSize;
    std::size_t m_nFed;
    CLargeBuffer m_text;
    std::size_t m_nSize;
    uint64_t m_nDropped;                      // text inflated past m_nSize and not kept
    std::vector<unsigned char> m_vecScratch;  // where dropped text is inflated
    int m_nResult;                            // zlib's last result; Z_OK while inflating
};

// Inflates one gzip member (a dictzip file or any gzip file) into vecOut (replaced),
// checking its CRC-32 and length. False with a reason ("truncated after byte N",
// "bad CRC") for anything else; never reads beyond nSize bytes.
bool InflateGzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                 std::string& strReason);
