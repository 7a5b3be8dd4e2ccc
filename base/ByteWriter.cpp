// base: CByteWriter, buffered writing to a file or into memory.
#include "base/ByteWriter.h"

#include "base/ByteOrder.h"

#include <utility>

// Collects bytes in m_vecBuffer, which is either the finished result (no file) or a staging area
// that Flush empties into m_pFile. The Put methods reduce to Write and WriteByte, which also
// advance m_nPosition. A failed file write sets m_bFailed for good, so a caller can write a whole
// structure and ask Flush once at the end.
CByteWriter::CByteWriter() : m_pFile(nullptr), m_nPosition(0), m_bFailed(false) {}

CByteWriter::CByteWriter(std::FILE* pFile) : m_pFile(pFile), m_nPosition(0), m_bFailed(false)
{
    m_vecBuffer.reserve(kBufferSize);
}

CByteWriter::~CByteWriter()
{
    // The result is lost here, so a caller that needs it must call Flush first. The file must
    // still be open at this point.
    Flush();
}

void CByteWriter::Write(const void* pData, std::size_t nSize)
{
    m_nPosition += static_cast<int64_t>(nSize);
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    if (m_pFile != nullptr && m_vecBuffer.size() + nSize > kBufferSize)
    {
        // Older bytes must go out first, or the large block written directly below would overtake
        // them in the file.
        Flush();
        if (nSize >= kBufferSize)
        {
            if (std::fwrite(p, 1, nSize, m_pFile) != nSize)
                m_bFailed = true;
            return;
        }
    }
    m_vecBuffer.insert(m_vecBuffer.end(), p, p + nSize);
}

void CByteWriter::WriteByte(unsigned char nByte)
{
    if (m_pFile != nullptr && m_vecBuffer.size() >= kBufferSize)
        Flush();
    m_vecBuffer.push_back(nByte);
    ++m_nPosition;
}

void CByteWriter::PutUInt16(unsigned int nValue)
{
    PutByte(nValue);
    PutByte(nValue >> 8);
}

void CByteWriter::PutUInt32(uint32_t nValue)
{
    PutByte(nValue);
    PutByte(nValue >> 8);
    PutByte(nValue >> 16);
    PutByte(nValue >> 24);
}

void CByteWriter::PutStringZ(const std::string& str)
{
    Write(str.data(), str.size());
    WriteByte(0);
}

void CByteWriter::PutFixedString(const std::string& str, std::size_t nSize)
{
    // With nSize 8, "abc" gives 3 copied bytes and 5 zeros; a string of 8 or more gets no NUL.
    const std::size_t nCopied = str.size() < nSize ? str.size() : nSize;
    Write(str.data(), nCopied);
    PutZeros(nSize - nCopied);
}

void CByteWriter::PutZeros(std::size_t nCount)
{
    for (std::size_t i = 0; i < nCount; ++i)
        WriteByte(0);
}

bool CByteWriter::PatchInt32(std::size_t nAt, int32_t nValue)
{
    // A file writer is refused because the bytes at nAt may have left the buffer already.
    return m_pFile == nullptr && PatchInt32Le(m_vecBuffer, nAt, nValue);
}

ByteVector CByteWriter::Take()
{
    ByteVector vecBytes = std::move(m_vecBuffer);
    // A moved-from vector has unspecified content, so clearing it gives the next build an empty
    // start that matches position 0.
    m_vecBuffer.clear();
    m_nPosition = 0;
    return vecBytes;
}

bool CByteWriter::Flush()
{
    if (m_pFile == nullptr)
        return !m_bFailed;
    if (!m_vecBuffer.empty())
    {
        if (std::fwrite(m_vecBuffer.data(), 1, m_vecBuffer.size(), m_pFile) != m_vecBuffer.size())
            m_bFailed = true;
        m_vecBuffer.clear();
    }
    if (std::fflush(m_pFile) != 0)
        m_bFailed = true;
    return !m_bFailed;
}
