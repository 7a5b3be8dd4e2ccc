// The byte sources: a buffered stream that keeps its own position, and an image in memory.
#include "engine/ByteSource.h"

#include "base/Platform.h"

#include <cerrno>
#include <climits>
#include <cstring>

CStreamSource::CStreamSource() : m_pFile(nullptr), m_nPosition(-1), m_nBlockSize(1), m_bReadError(false) {}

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
    Close();
    m_pFile = pFile;
    if (m_pFile == nullptr)
        return false;
    if (nBufferSize > kMaxBufferSize)
        nBufferSize = kMaxBufferSize;
    if (nBufferSize > 0)
        std::setvbuf(m_pFile, reinterpret_cast<char*>(m_abBuffer), _IOFBF, nBufferSize);
    else
        std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    m_nBlockSize = nBufferSize > 0 ? static_cast<int64_t>(nBufferSize) : 1;
    m_nPosition = 0;  // a stream just opened for reading is at offset 0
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
}

void CStreamSource::NoteFailure()
{
    // At the end of the file the position stays known (the next seek can be
    // computed from it); after a read error it is not.
    if (std::ferror(m_pFile))
    {
        m_bReadError = true;
        std::clearerr(m_pFile);
        m_nPosition = -1;
    }
}

bool CStreamSource::ReadTail(unsigned char* pOut, std::size_t nCount, int64_t& nLength)
{
    nLength = 0;
    if (m_pFile == nullptr || nCount == 0 || nCount > static_cast<std::size_t>(LONG_MAX))
        return false;
    // One seek to the tail gives the length too (a file shorter than the tail cannot
    // be positioned there).
    if (std::fseek(m_pFile, -static_cast<long>(nCount), SEEK_END) != 0)
    {
        m_nPosition = -1;
        return false;
    }
    const long nTailAt = std::ftell(m_pFile);
    if (nTailAt < 0)
    {
        m_nPosition = -1;
        return false;
    }
    nLength = static_cast<int64_t>(nTailAt) + static_cast<int64_t>(nCount);
    m_nPosition = nTailAt;
    const std::size_t nRead = std::fread(pOut, 1, nCount, m_pFile);
    m_nPosition += static_cast<int64_t>(nRead);
    if (nRead != nCount)
    {
        NoteFailure();
        return false;
    }
    return true;
}

bool CStreamSource::ReadForwardTo(int64_t nTarget)
{
    unsigned char abSkip[4096];
    while (m_nPosition < nTarget)
    {
        const int64_t nLeft = nTarget - m_nPosition;
        const std::size_t nWant =
            nLeft < static_cast<int64_t>(sizeof(abSkip)) ? static_cast<std::size_t>(nLeft) : sizeof(abSkip);
        const std::size_t nGot = std::fread(abSkip, 1, nWant, m_pFile);
        m_nPosition += static_cast<int64_t>(nGot);
        if (nGot < nWant)
        {
            NoteFailure();
            m_nPosition = -1;  // short of the target: the caller seeks afresh
            return false;
        }
    }
    return true;
}

bool CStreamSource::SeekTo(int64_t nOffset)
{
    if (m_pFile == nullptr || nOffset < 0)
        return false;
    if (m_nPosition < 0 || nOffset < m_nPosition || nOffset - m_nPosition > m_nBlockSize)
    {
        const int64_t nBlock = nOffset - nOffset % m_nBlockSize;
        if (nBlock > static_cast<int64_t>(LONG_MAX) ||
            std::fseek(m_pFile, static_cast<long>(nBlock), SEEK_SET) != 0)
        {
            m_nPosition = -1;
            return false;
        }
        m_nPosition = nBlock;
    }
    return ReadForwardTo(nOffset);
}

bool CStreamSource::ReadAt(int64_t nOffset, unsigned char* pOut, std::size_t nCount)
{
    if (!SeekTo(nOffset))
        return false;
    const std::size_t nRead = std::fread(pOut, 1, nCount, m_pFile);
    m_nPosition += static_cast<int64_t>(nRead);
    if (nRead != nCount)
    {
        NoteFailure();
        return false;
    }
    return true;
}

std::size_t CStreamSource::ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax)
{
    // Byte by byte out of the stream's buffer: the library reads a buffer at a time.
    std::size_t n = 0;
    while (n < nMax)
    {
        const int nByte = ReadByte();
        if (nByte == EOF)
            break;
        pOut[n++] = static_cast<unsigned char>(nByte);
        if (nByte == nDelimiter)
            break;
    }
    return n;
}

std::size_t CImageSource::ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax)
{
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
    if (nCount > 0)
        std::memcpy(pOut, m_pData + nOffset, nCount);
    m_nPosition = nOffset + static_cast<int64_t>(nCount);
    return true;
}

bool CImageSource::SeekTo(int64_t nOffset)
{
    if (!m_bOpen || nOffset < 0 || static_cast<uint64_t>(nOffset) > m_nSize)
    {
        m_nPosition = -1;
        return false;
    }
    m_nPosition = nOffset;
    return true;
}
