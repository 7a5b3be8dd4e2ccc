// The byte sources: a buffered stream that keeps its own position, and an image in memory.
#include "engine/ByteSource.h"

#include "base/Platform.h"

#include <cerrno>
#include <cstring>

// Reads of a table file are served here, from a stream block by block or from bytes in memory. For
// a stream, a read looks for its offset in m_abBuffer and has FillBlockOf load the block on a
// miss; with block size 0, ReadAt goes past the buffer through ReadDirect. Both sources keep
// m_nPosition themselves: SeekTo sets it and ReadThrough carries on from it. A stream's read error
// goes through NoteReadError, which makes the position unknown until a later seek or read sets it.
CStreamSource::CStreamSource()
    : m_pFile(nullptr), m_nPosition(-1), m_nBlockSize(0), m_nBufferAt(0), m_nBuffered(0), m_bReadError(false)
{
}

CStreamSource::~CStreamSource()
{
    Close();
}

bool CStreamSource::Open(const char* pszPath, std::size_t nBufferSize)
{
    return Adopt(PlatformOpenFile(pszPath, "rb"), nBufferSize);
}

bool CStreamSource::Adopt(std::FILE* pFile, std::size_t nBufferSize)
{
    // Runs after Open has already tried the new file, so a failed open also leaves the former file
    // closed, and Close must keep errno for the caller.
    Close();
    m_pFile = pFile;
    if (m_pFile == nullptr)
        return false;
    // m_abBuffer has a fixed size, so a request for 10000 bytes gets 8192; 0 stays 0 and selects
    // unbuffered reading.
    m_nBlockSize = nBufferSize < kMaxBufferSize ? nBufferSize : kMaxBufferSize;
    m_nPosition = 0;
    m_nBufferAt = 0;
    m_nBuffered = 0;
    m_bReadError = false;
    return true;
}

void CStreamSource::Close()
{
    if (m_pFile != nullptr)
    {
        const int nSavedError = errno;  // a caller may still want to know why an open failed
        std::fclose(m_pFile);
        errno = nSavedError;
        m_pFile = nullptr;
    }
    m_nPosition = -1;
    m_nBuffered = 0;
}

void CStreamSource::NoteReadError()
{
    // Stays set until the next Adopt that gets a stream.
    m_bReadError = true;
    m_nPosition = -1;
    m_nBuffered = 0;
}

bool CStreamSource::FillBlockOf(int64_t nOffset)
{
    // Unbuffered, a block is a single byte, so the byte-wise reads can share this path.
    const std::size_t nBlock = m_nBlockSize > 0 ? m_nBlockSize : 1;
    // Rounds down to a multiple of the block size: offset 10000 with blocks of 4096 gives 8192.
    const int64_t nBlockAt = nOffset - nOffset % static_cast<int64_t>(nBlock);
    std::size_t nRead = 0;
    if (!PlatformReadFileAt(m_pFile, nBlockAt, m_abBuffer, nBlock, nRead))
    {
        NoteReadError();
        return false;
    }
    // Recorded even for a short or empty block, because SeekTo works out the end of the file from
    // these two.
    m_nBufferAt = nBlockAt;
    m_nBuffered = nRead;
    return HoldsByteAt(nOffset);
}

bool CStreamSource::ReadDirect(int64_t nOffset, unsigned char* pOut, std::size_t nCount)
{
    std::size_t nRead = 0;
    if (!PlatformReadFileAt(m_pFile, nOffset, pOut, nCount, nRead))
    {
        NoteReadError();
        return false;
    }
    m_nPosition = nOffset + static_cast<int64_t>(nRead);
    return nRead == nCount;
}

bool CStreamSource::ReadTail(unsigned char* pOut, std::size_t nCount, int64_t& nLength)
{
    nLength = 0;
    if (m_pFile == nullptr || nCount == 0)
        return false;
    if (!PlatformFileLength(m_pFile, nLength))
    {
        nLength = 0;
        NoteReadError();
        return false;
    }
    if (static_cast<uint64_t>(nLength) < nCount)
    {
        m_nPosition = nLength;
        return false;
    }
    const bool bRead = ReadAt(nLength - static_cast<int64_t>(nCount), pOut, nCount);
    // After a read error the position must stay unknown.
    if (!m_bReadError)
        m_nPosition = nLength;
    return bRead;
}

bool CStreamSource::ReadAt(int64_t nOffset, unsigned char* pOut, std::size_t nCount)
{
    if (m_pFile == nullptr || nOffset < 0)
        return false;
    if (m_nBlockSize == 0)
        return ReadDirect(nOffset, pOut, nCount);
    // Out of the buffer, a block at a time.
    m_nPosition = nOffset;
    std::size_t nDone = 0;
    while (nDone < nCount)
    {
        if (!HoldsByteAt(m_nPosition) && !FillBlockOf(m_nPosition))
            return false;
        // The bytes from the position to the block's end. With blocks of 4096, 200 bytes from
        // offset 4000 take 96 here, then 104 from the next block.
        const std::size_t nHeld = m_nBuffered - static_cast<std::size_t>(m_nPosition - m_nBufferAt);
        const std::size_t nTake = nCount - nDone < nHeld ? nCount - nDone : nHeld;
        std::memcpy(pOut + nDone, m_abBuffer + (m_nPosition - m_nBufferAt), nTake);
        nDone += nTake;
        m_nPosition += static_cast<int64_t>(nTake);
    }
    return true;
}

bool CStreamSource::SeekTo(int64_t nOffset)
{
    if (m_pFile == nullptr || nOffset < 0)
        return false;
    // The block that holds the target, read now for the reads that follow.
    if (HoldsByteAt(nOffset) || FillBlockOf(nOffset))
    {
        m_nPosition = nOffset;
        return true;
    }
    // Nothing there: the end of the file itself can still be reached. A short block
    // ends where the file does; an empty one at the target needs the file's length.
    int64_t nLength = -1;
    // FillBlockOf has just loaded the target's block. In a file of 10000 bytes the block at 8192
    // holds 1808, so target 10000 is the end. An empty block proves nothing: in a file of 8192
    // bytes, targets 8192 and 12288 both equal their block's end, and only the length tells them
    // apart.
    const int64_t nBlockEnd = m_nBufferAt + static_cast<int64_t>(m_nBuffered);
    if (!m_bReadError && nOffset == nBlockEnd &&
        (m_nBuffered > 0 || (PlatformFileLength(m_pFile, nLength) && nLength == nOffset)))
    {
        m_nPosition = nOffset;
        return true;
    }
    m_nPosition = -1;
    return false;
}

std::size_t CStreamSource::ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax)
{
    if (m_pFile == nullptr || m_nPosition < 0)
        return 0;
    std::size_t n = 0;
    while (n < nMax)
    {
        // Bytes already copied are still returned, even when a read error stops the loop.
        if (!HoldsByteAt(m_nPosition) && !FillBlockOf(m_nPosition))
            break;
        const unsigned char* p = m_abBuffer + (m_nPosition - m_nBufferAt);
        const std::size_t nHeld = m_nBuffered - static_cast<std::size_t>(m_nPosition - m_nBufferAt);
        std::size_t nTake = nMax - n < nHeld ? nMax - n : nHeld;
        // Searches only the bytes that may be taken, so a delimiter beyond nMax is not seen.
        const void* pFound = std::memchr(p, nDelimiter, nTake);
        if (pFound != nullptr)
            nTake = static_cast<std::size_t>(static_cast<const unsigned char*>(pFound) - p) + 1;
        std::memcpy(pOut + n, p, nTake);
        n += nTake;
        m_nPosition += static_cast<int64_t>(nTake);
        if (pFound != nullptr)
            break;
    }
    return n;
}

std::size_t CImageSource::ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax)
{
    // Also catches a closed or empty image, whose m_pData may be nullptr.
    if (m_nPosition < 0 || static_cast<uint64_t>(m_nPosition) >= m_nSize)
        return 0;
    const unsigned char* p = m_pData + m_nPosition;
    const std::size_t nLeft = m_nSize - static_cast<std::size_t>(m_nPosition);
    std::size_t n = nMax < nLeft ? nMax : nLeft;
    const void* pFound = std::memchr(p, nDelimiter, n);
    if (pFound != nullptr)
        n = static_cast<std::size_t>(static_cast<const unsigned char*>(pFound) - p) + 1;
    std::memcpy(pOut, p, n);
    m_nPosition += static_cast<int64_t>(n);
    return n;
}

bool CImageSource::ReadTail(unsigned char* pOut, std::size_t nCount, int64_t& nLength)
{
    nLength = static_cast<int64_t>(m_nSize);
    if (!m_bOpen || nCount == 0 || nCount > m_nSize)
    {
        m_nPosition = static_cast<int64_t>(m_nSize);
        return false;
    }
    std::memcpy(pOut, m_pData + (m_nSize - nCount), nCount);
    m_nPosition = static_cast<int64_t>(m_nSize);
    return true;
}

bool CImageSource::ReadAt(int64_t nOffset, unsigned char* pOut, std::size_t nCount)
{
    // Overflow-safe: nOffset + nCount <= size, written without the sum.
    if (!m_bOpen || nOffset < 0 || nCount > m_nSize || static_cast<uint64_t>(nOffset) > m_nSize - nCount)
        return false;
    // An empty image may have a null m_pData, which memcpy must not be given even for zero bytes.
    if (nCount > 0)
        std::memcpy(pOut, m_pData + nOffset, nCount);
    m_nPosition = nOffset + static_cast<int64_t>(nCount);
    return true;
}

bool CImageSource::SeekTo(int64_t nOffset)
{
    // An offset equal to the size is accepted: the position is then the end, where ReadByte gives
    // EOF.
    if (!m_bOpen || nOffset < 0 || static_cast<uint64_t>(nOffset) > m_nSize)
    {
        m_nPosition = -1;
        return false;
    }
    m_nPosition = nOffset;
    return true;
}
