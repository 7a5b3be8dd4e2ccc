// Little-endian bytes of the help file: the writer and the bounded reader.
#include "tools/helpc/HelpBytes.h"

// Puts integers and strings into a growing byte vector in little-endian order and reads them back
// from a span with bounds checks. Fixed-size reads and skips go through Have, which on a shortage
// sets the failure flag and moves to the end; GetStringZ and Seek do the same for themselves.
// Nothing here clears the flag, so a caller can read a whole structure and test Ok() afterwards.
void CHelpByteWriter::PutUInt16(unsigned int nValue)
{
    PutByte(nValue);
    PutByte(nValue >> 8);
}

void CHelpByteWriter::PutUInt32(uint32_t nValue)
{
    PutByte(nValue);
    PutByte(nValue >> 8);
    PutByte(nValue >> 16);
    PutByte(nValue >> 24);
}

void CHelpByteWriter::PutStringZ(const std::string& str)
{
    m_bytes.insert(m_bytes.end(), str.begin(), str.end());
    m_bytes.push_back(0);
}

void CHelpByteWriter::PutFixedString(const std::string& str, std::size_t nSize)
{
    // "z4" in 16 bytes becomes two letters and 14 zeros. A string of nSize bytes or more fills the
    // field with no NUL at its end.
    for (std::size_t i = 0; i < nSize; ++i)
    {
        m_bytes.push_back(i < str.size() ? static_cast<unsigned char>(str[i]) : 0);
    }
}

bool PatchInt32(HelpBytes& bytes, std::size_t nAt, int32_t nValue)
{
    // The first test keeps the subtraction in the second from wrapping.
    if (nAt > bytes.size() || bytes.size() - nAt < 4)
    {
        return false;
    }
    // Shifted as unsigned, so a negative value gives its two's complement bytes: -1 is written as
    // four times 0xFF.
    const uint32_t nBits = static_cast<uint32_t>(nValue);
    for (std::size_t i = 0; i < 4; ++i)
    {
        bytes[nAt + i] = static_cast<unsigned char>((nBits >> (8 * i)) & 0xFFu);
    }
    return true;
}

// Relies on m_nAt never exceeding the span's size, which every move of the position has to
// preserve.
bool CHelpByteReader::Have(std::size_t nCount)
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

unsigned int CHelpByteReader::GetByte()
{
    if (!Have(1))
    {
        return 0;
    }
    return m_span.m_pData[m_nAt++];
}

unsigned int CHelpByteReader::GetUInt16()
{
    if (!Have(2))
    {
        return 0;
    }
    const unsigned char* p = m_span.m_pData + m_nAt;
    m_nAt += 2;
    return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8);
}

int CHelpByteReader::GetInt16()
{
    const unsigned int nValue = GetUInt16();
    // Restores the sign by hand: 0xFFFF is 65535 - 65536 = -1, and 0x8000 becomes -32768.
    return nValue >= 0x8000u ? static_cast<int>(nValue) - 0x10000 : static_cast<int>(nValue);
}

uint32_t CHelpByteReader::GetUInt32()
{
    if (!Have(4))
    {
        return 0;
    }
    const unsigned char* p = m_span.m_pData + m_nAt;
    m_nAt += 4;
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit into a
    // signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string CHelpByteReader::GetStringZ()
{
    if (!m_bOk)
    {
        return std::string();
    }
    const unsigned char* pStart = m_span.m_pData + m_nAt;
    // The length is not known beforehand, so the loop looks for the NUL within the span instead of
    // asking Have.
    for (std::size_t i = m_nAt; i < m_span.m_nSize; ++i)
    {
        if (m_span.m_pData[i] == 0)
        {
            std::string str(reinterpret_cast<const char*>(pStart), i - m_nAt);
            m_nAt = i + 1;
            return str;
        }
    }
    m_bOk = false;
    m_nAt = m_span.m_nSize;
    return std::string();
}

std::string CHelpByteReader::GetFixedString(std::size_t nSize)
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
    // Moves over the whole field, however short the string in it, so that the next read starts at
    // the next field.
    m_nAt += nSize;
    return std::string(p, nLength);
}

void CHelpByteReader::Skip(std::size_t nCount)
{
    if (Have(nCount))
    {
        m_nAt += nCount;
    }
}

void CHelpByteReader::Seek(std::size_t nAt)
{
    // Seeking to exactly the end is allowed, but a reader that has failed cannot be revived by
    // seeking back.
    if (!m_bOk || nAt > m_span.m_nSize)
    {
        m_bOk = false;
        m_nAt = m_span.m_nSize;
        return;
    }
    m_nAt = nAt;
}
