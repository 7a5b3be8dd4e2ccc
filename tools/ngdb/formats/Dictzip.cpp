// CompressDictzip and InflateGzip over zlib.
#include "tools/ngdb/formats/Dictzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr std::size_t kMaxChunks = (0xFFFF - 10) / 2;  // the FEXTRA field's 16-bit length bounds the table

void PutLe16(std::vector<unsigned char>& vec, std::size_t nValue)
{
    vec.push_back(static_cast<unsigned char>(nValue & 0xFF));
    vec.push_back(static_cast<unsigned char>((nValue >> 8) & 0xFF));
}

void PutLe32(std::vector<unsigned char>& vec, uint32_t nValue)
{
    for (int i = 0; i < 4; ++i)
        vec.push_back(static_cast<unsigned char>((nValue >> (8 * i)) & 0xFF));
}

// Deflates into vecOut until the stream has taken all its input and flushed.
bool DeflateAll(z_stream& stream, int nFlush, std::vector<unsigned char>& vecOut)
{
    unsigned char abOut[16384];
    for (int nRound = 0; nRound < 1 << 20; ++nRound)
    {
        stream.next_out = abOut;
        stream.avail_out = sizeof(abOut);
        const int nResult = deflate(&stream, nFlush);
        if (nResult == Z_STREAM_ERROR)
            return false;
        vecOut.insert(vecOut.end(), abOut, abOut + (sizeof(abOut) - stream.avail_out));
        if (stream.avail_out != 0 || nResult == Z_STREAM_END)
            return true;
    }
    return false;
}
}  // namespace

struct CDictzipWriter::ZStream
{
    z_stream m_stream;
};

CDictzipWriter::CDictzipWriter() : m_pStream(new ZStream{}), m_nCrc(0), m_nTextSize(0), m_bFailed(false)
{
    m_nCrc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    if (deflateInit2(&m_pStream->m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
    {
        delete m_pStream;
        m_pStream = nullptr;
        m_bFailed = true;
    }
    m_vecPending.reserve(kDictzipChunkLength);
}

CDictzipWriter::~CDictzipWriter()
{
    if (m_pStream != nullptr)
    {
        deflateEnd(&m_pStream->m_stream);
        delete m_pStream;
    }
}

void CDictzipWriter::DeflateChunk(const unsigned char* pData, std::size_t nSize)
{
    if (m_bFailed)
        return;
    z_stream& stream = m_pStream->m_stream;
    stream.next_in = const_cast<Bytef*>(pData);
    stream.avail_in = static_cast<uInt>(nSize);
    m_nCrc = static_cast<uint32_t>(crc32(m_nCrc, pData, static_cast<uInt>(nSize)));
    m_vecScratch.clear();
    m_bFailed = !DeflateAll(stream, Z_FULL_FLUSH, m_vecScratch) || stream.avail_in != 0;
    m_bFailed = m_bFailed || m_vecScratch.size() > 0xFFFF;
    m_vecChunks.emplace_back(m_vecScratch.begin(), m_vecScratch.end());
}

void CDictzipWriter::Append(const unsigned char* pData, std::size_t nSize)
{
    m_nTextSize += nSize;
    while (nSize > 0)
    {
        const std::size_t nTake = std::min(nSize, kDictzipChunkLength - m_vecPending.size());
        m_vecPending.insert(m_vecPending.end(), pData, pData + nTake);
        pData += nTake;
        nSize -= nTake;
        if (m_vecPending.size() == kDictzipChunkLength)
        {
            DeflateChunk(m_vecPending.data(), m_vecPending.size());
            m_vecPending.clear();
        }
    }
}

bool CDictzipWriter::Finish(std::vector<unsigned char>& vecOut, std::string& strReason)
{
    vecOut.clear();
    return Finish(
        [](void* pUser, const unsigned char* pData, std::size_t nSize)
        {
            static_cast<std::vector<unsigned char>*>(pUser)->insert(
                static_cast<std::vector<unsigned char>*>(pUser)->end(), pData, pData + nSize);
        },
        &vecOut, strReason);
}

bool CDictzipWriter::Finish(void (*fnWrite)(void* pUser, const unsigned char* pData, std::size_t nSize),
                            void* pUser, std::string& strReason)
{
    if (!m_vecPending.empty() || m_vecChunks.empty())
        DeflateChunk(m_vecPending.data(), m_vecPending.size());
    m_vecPending = std::vector<unsigned char>();
    m_vecScratch = std::vector<unsigned char>();
    const std::size_t nChunks = m_vecChunks.size();
    if (nChunks > kMaxChunks)
    {
        strReason = "the text is " + std::to_string(m_nTextSize) + " bytes; a dictzip file holds at most " +
                    std::to_string(kMaxChunks * kDictzipChunkLength);
        return false;
    }
    // The empty final block is not a chunk: readers never inflate it.
    std::vector<unsigned char> vecEnd;
    if (!m_bFailed)
    {
        z_stream& stream = m_pStream->m_stream;
        stream.next_in = nullptr;
        stream.avail_in = 0;
        m_bFailed = !DeflateAll(stream, Z_FINISH, vecEnd);
    }
    if (m_bFailed)
    {
        strReason = "zlib failed while compressing";
        return false;
    }
    // Header (RFC 1952): magic, deflate, FEXTRA, no time, no extra flags, Unix.
    const std::size_t nExtraLength = 10 + 2 * nChunks;
    std::vector<unsigned char> vecHeader;
    vecHeader.reserve(12 + nExtraLength);
    vecHeader.insert(vecHeader.end(), {0x1F, 0x8B, 8, 0x04, 0, 0, 0, 0, 0, 3});
    PutLe16(vecHeader, nExtraLength);
    vecHeader.push_back('R');
    vecHeader.push_back('A');
    PutLe16(vecHeader, nExtraLength - 4);  // the subfield's own length
    PutLe16(vecHeader, 1);                 // version
    PutLe16(vecHeader, kDictzipChunkLength);
    PutLe16(vecHeader, nChunks);
    for (const std::vector<unsigned char>& vecChunk : m_vecChunks)
        PutLe16(vecHeader, vecChunk.size());
    fnWrite(pUser, vecHeader.data(), vecHeader.size());
    for (const std::vector<unsigned char>& vecChunk : m_vecChunks)
        fnWrite(pUser, vecChunk.data(), vecChunk.size());
    m_vecChunks = std::vector<std::vector<unsigned char>>();
    PutLe32(vecEnd, m_nCrc);
    PutLe32(vecEnd, static_cast<uint32_t>(m_nTextSize & 0xFFFFFFFFu));
    fnWrite(pUser, vecEnd.data(), vecEnd.size());
    return true;
}

bool CompressDictzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                     std::string& strReason)
{
    CDictzipWriter writer;
    writer.Append(pData, nSize);
    return writer.Finish(vecOut, strReason);
}

struct CGzipInflater::ZStream
{
    z_stream m_stream;
};

namespace
{
constexpr std::size_t kInflateStep = 65536;  // text inflated per call of zlib's inflate
// Deflate makes at most 258 bytes of a 2-bit code: about 1032 to 1.
constexpr uint64_t kMaxDeflateRatio = 1032;
}  // namespace

CGzipInflater::CGzipInflater()
    : m_pStream(nullptr), m_pData(nullptr), m_nDataSize(0), m_nFed(0), m_nSize(0), m_nDropped(0),
      m_nResult(Z_STREAM_ERROR)
{
}

CGzipInflater::~CGzipInflater()
{
    if (m_pStream != nullptr)
    {
        inflateEnd(&m_pStream->m_stream);
        delete m_pStream;
    }
}

bool CGzipInflater::Start(const unsigned char* pData, std::size_t nSize, std::string& strReason)
{
    if (nSize < 18 || pData[0] != 0x1F || pData[1] != 0x8B || pData[2] != 8)
    {
        strReason = "not a gzip file";
        return false;
    }
    // The length of the text, from the trailer, only as a first size of the buffer
    // (with room for one step more): a damaged value costs a move, never a wrong read.
    const uint32_t nStated =
        static_cast<uint32_t>(pData[nSize - 4]) | (static_cast<uint32_t>(pData[nSize - 3]) << 8) |
        (static_cast<uint32_t>(pData[nSize - 2]) << 16) | (static_cast<uint32_t>(pData[nSize - 1]) << 24);
    const uint64_t nHint = std::min<uint64_t>(nStated, static_cast<uint64_t>(nSize) * 16 + 1024);
    if ((nHint > SIZE_MAX / 2 || !m_text.Allocate(static_cast<std::size_t>(nHint) + kInflateStep)) &&
        !m_text.Allocate(4 * kInflateStep))
    {
        strReason = "not enough memory for the text";
        return false;
    }
    m_pStream = new ZStream{};
    if (inflateInit2(&m_pStream->m_stream, 16 + MAX_WBITS) != Z_OK)
    {
        delete m_pStream;
        m_pStream = nullptr;
        strReason = "zlib cannot start inflating";
        return false;
    }
    m_pData = pData;
    m_nDataSize = nSize;
    m_nResult = Z_OK;
    return true;
}

uint64_t CGzipInflater::MaxTextLength() const
{
    return static_cast<uint64_t>(m_nDataSize) * kMaxDeflateRatio + 1024;
}

bool CGzipInflater::Ended() const
{
    return m_nResult == Z_STREAM_END;
}

// One call of inflate for at most kInflateStep bytes of text, straight into the buffer
// (bKeep) or into the scratch, dropped; false once the member has ended, failed or
// wants more than the file holds.
bool CGzipInflater::Step(bool bKeep)
{
    if (m_nResult != Z_OK)
        return false;
    unsigned char* pOut = nullptr;
    if (bKeep)
    {
        if (m_text.Capacity() - m_nSize < kInflateStep)
        {
            // Grown in place where the system can: never the old and the new text both held.
            const std::size_t nCapacity = m_text.Capacity();
            if (nCapacity > (SIZE_MAX - kInflateStep) / 2 ||
                !m_text.Grow(nCapacity + nCapacity / 2 + kInflateStep, m_nSize))
            {
                m_nResult = Z_MEM_ERROR;
                return false;
            }
        }
        pOut = m_text.Data() + m_nSize;
    }
    else
    {
        m_vecScratch.resize(kInflateStep);
        pOut = m_vecScratch.data();
    }
    z_stream& stream = m_pStream->m_stream;
    if (stream.avail_in == 0 && m_nFed < m_nDataSize)
    {
        const std::size_t nTake = std::min<std::size_t>(m_nDataSize - m_nFed, 1u << 30);
        stream.next_in = const_cast<Bytef*>(m_pData + m_nFed);
        stream.avail_in = static_cast<uInt>(nTake);
        m_nFed += nTake;
    }
    stream.next_out = pOut;
    stream.avail_out = static_cast<uInt>(kInflateStep);
    m_nResult = inflate(&stream, Z_NO_FLUSH);
    const std::size_t nMade = kInflateStep - stream.avail_out;
    if (bKeep)
        m_nSize += nMade;
    else
        m_nDropped += nMade;
    if (m_nResult == Z_BUF_ERROR && !(stream.avail_in == 0 && m_nFed == m_nDataSize))
        m_nResult = Z_OK;  // no progress this time, but there is input still
    return m_nResult == Z_OK;
}

bool CGzipInflater::InflateTo(uint64_t nEnd)
{
    // Text once dropped cannot be kept again; an end deflate cannot reach is not sought.
    if (m_nDropped > 0 || nEnd > MaxTextLength())
        return m_nSize >= nEnd;
    // Bounded: each step inflates or consumes input, or ends the member.
    while (m_nSize < nEnd && Step(true))
    {
    }
    return m_nSize >= nEnd;
}

bool CGzipInflater::InflateAll(std::string& strReason)
{
    while (Step(m_nDropped == 0))
    {
    }
    if (m_nResult == Z_STREAM_END)
        return true;
    strReason = Reason();
    return false;
}

bool CGzipInflater::InflateTail(uint64_t nTail, std::string& strReason)
{
    const uint64_t nStop = InflatedBytes() + nTail;
    // Bounded: each step inflates or consumes input, or ends the member.
    while (InflatedBytes() < nStop && Step(false))
    {
    }
    // Stopped short of the end with nothing wrong seen: the rest is not inflated.
    if (m_nResult == Z_OK || m_nResult == Z_STREAM_END)
        return true;
    strReason = Reason();
    return false;
}

uint64_t CGzipInflater::TextLength()
{
    while (Step(false))
    {
    }
    return InflatedBytes();
}

// Why the member did not end well, after a step returned false short of its end.
std::string CGzipInflater::Reason() const
{
    if (m_pStream == nullptr)
        return "not a gzip file";
    const z_stream& stream = m_pStream->m_stream;
    const std::size_t nConsumed = static_cast<std::size_t>(stream.total_in);
    if (m_nResult == Z_MEM_ERROR && stream.msg == nullptr)
        return "not enough memory for the text";
    if (m_nResult == Z_BUF_ERROR || m_nResult == Z_OK)
        return "truncated: the compressed data ends after byte " + std::to_string(nConsumed) + " of " +
               std::to_string(m_nDataSize) + " without its end";
    return "damaged compressed data near byte " + std::to_string(nConsumed) +
           (stream.msg == nullptr ? std::string() : " (" + std::string(stream.msg) + ")");
}

bool InflateGzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                 std::string& strReason)
{
    vecOut.clear();
    CGzipInflater inflater;
    if (!inflater.Start(pData, nSize, strReason) || !inflater.InflateAll(strReason))
        return false;
    vecOut.assign(inflater.Data(), inflater.Data() + inflater.Size());
    return true;
}
