// CByteWriter: buffered writing for the database builder.
#include "tools/ngdb/ByteWriter.h"

#include <cstring>

// Collects bytes in one vector and counts them in m_nPosition as they arrive. With a file, a full
// buffer goes out through Flush and a failed write sets m_bFailed for good; without one, as here,
// the vector keeps growing and is itself the result.
CByteWriter::CByteWriter() : m_pFile(nullptr), m_nPosition(0), m_bFailed(false) {}

CByteWriter::CByteWriter(std::FILE* pFile) : m_pFile(pFile), m_nPosition(0), m_bFailed(false)
{
    m_vecBuffer.reserve(kBufferSize);
}

CByteWriter::~CByteWriter()
{
    Flush();
}

void CByteWriter::Write(const void* pData, std::size_t nSize)
{
    m_nPosition += static_cast<int64_t>(nSize);
    const unsigned char* p = static_cast<const unsigned char*>(pData);
    if (m_pFile != nullptr && m_vecBuffer.size() + nSize > kBufferSize)
    {
        Flush();
        // The flush above keeps the bytes in order; a block of a whole buffer or more, say 3 MB,
        // then goes to the file uncopied.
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
