// base: CByteReader, bounded by its span.
#include "base/ByteReader.h"

#include "base/ByteOrder.h"

// Decodes integers and strings from a borrowed span by advancing one offset, m_nAt. The fixed-size
// reads and Skip pass through Have before they touch a byte, while GetStringZ and Seek make their
// own bounds checks. A failed check clears m_bOk and parks the offset at the end, so later reads
// return 0 or an empty string. m_nAt must stay at or below the span's size, because Have's
// subtraction relies on it.
bool CByteReader::Have(std::size_t nCount)
{
    // Written as a subtraction so that a huge count cannot wrap around.
    if (!m_bOk || nCount > m_span.m_nSize - m_nAt)
    {
        m_bOk = false;
        m_nAt = m_span.m_nSize;
        return false;
    }
    return true;
}

unsigned int CByteReader::GetByte()
{
    if (!Have(1))
    {
        return 0;
    }
    return m_span.m_pData[m_nAt++];
}

unsigned int CByteReader::GetUInt16()
{
    if (!Have(2))
    {
        return 0;
    }
    const unsigned char* p = m_span.m_pData + m_nAt;
    m_nAt += 2;
    return ReadUInt16Le(p);
}

int CByteReader::GetInt16()
{
    const unsigned int nValue = GetUInt16();
    // Subtracting 0x10000 restores the sign: 0xFFFE is 65534, which becomes -2.
    return nValue >= 0x8000u ? static_cast<int>(nValue) - 0x10000 : static_cast<int>(nValue);
}

uint32_t CByteReader::GetUInt32()
{
    if (!Have(4))
    {
        return 0;
    }
    const unsigned char* p = m_span.m_pData + m_nAt;
    m_nAt += 4;
    return static_cast<uint32_t>(ReadInt32Le(p));
}

std::string CByteReader::GetStringZ()
{
    if (!m_bOk)
    {
        return std::string();
    }
    const unsigned char* pStart = m_span.m_pData + m_nAt;
    for (std::size_t i = m_nAt; i < m_span.m_nSize; ++i)
    {
        if (m_span.m_pData[i] == 0)
        {
            // The length leaves out the NUL, but the offset moves past it, so the next read starts
            // on the following field.
            std::string str(reinterpret_cast<const char*>(pStart), i - m_nAt);
            m_nAt = i + 1;
            return str;
        }
    }
    m_bOk = false;
    m_nAt = m_span.m_nSize;
    return std::string();
}

std::string CByteReader::GetFixedString(std::size_t nSize)
{
    if (!Have(nSize))
    {
        return std::string();
    }
    const char* p = reinterpret_cast<const char*>(m_span.m_pData + m_nAt);
    std::size_t nLength = 0;
    while (nLength < nSize && p[nLength] != 0)
    {
        ++nLength;
    }
    // The whole field is consumed even when the string ends early, which keeps fixed records
    // aligned.
    m_nAt += nSize;
    return std::string(p, nLength);
}

void CByteReader::Skip(std::size_t nCount)
{
    if (Have(nCount))
    {
        m_nAt += nCount;
    }
}

void CByteReader::Seek(std::size_t nAt)
{
    if (!m_bOk || nAt > m_span.m_nSize)
    {
        m_bOk = false;
        m_nAt = m_span.m_nSize;
        return;
    }
    m_nAt = nAt;
}
