// CFieldSplitter and ReadTextLine: the fields of a text line, and a line read within its bound.
#include "engine/TextFields.h"

#include <cstring>

CFieldSplitter::CFieldSplitter(const char* pLine, std::size_t nLength) : m_p(pLine), m_pEnd(pLine + nLength)
{
    // The line's end: its line feed or a NUL, within nLength bytes.
    if (const void* pLineEnd = std::memchr(pLine, kLineEnd, nLength))
        m_pEnd = static_cast<const char*>(pLineEnd);
    if (const void* pNul = std::memchr(pLine, 0, static_cast<std::size_t>(m_pEnd - pLine)))
        m_pEnd = static_cast<const char*>(pNul);
}

bool CFieldSplitter::Next(const char*& pField, std::size_t& nFieldLength)
{
    if (m_p >= m_pEnd)
        return false;
    const void* pSeparator = std::memchr(m_p, kFieldSeparator, static_cast<std::size_t>(m_pEnd - m_p));
    pField = m_p;
    if (pSeparator == nullptr)
    {
        nFieldLength = static_cast<std::size_t>(m_pEnd - m_p);  // a last field without its separator
        m_p = m_pEnd;
        return true;
    }
    nFieldLength = static_cast<std::size_t>(static_cast<const char*>(pSeparator) - m_p);
    m_p = static_cast<const char*>(pSeparator) + 1;
    return true;
}

TextLineRead ReadTextLine(CByteSource& text, int64_t nOffset, char* pLine, std::size_t nSize,
                          std::size_t& nLength)
{
    nLength = 0;
    pLine[0] = '\0';
    if (nOffset < 0 || !text.SeekTo(nOffset))
        return TextLineRead::Unreadable;
    nLength = text.ReadThrough(kLineEnd, reinterpret_cast<unsigned char*>(pLine), nSize - 1);
    pLine[nLength] = '\0';
    if (nLength > 0 && static_cast<unsigned char>(pLine[nLength - 1]) == kLineEnd)
        return TextLineRead::Whole;
    if (text.HadReadError())
        return TextLineRead::Unreadable;
    if (nLength == nSize - 1)
        return TextLineRead::TooLong;
    return nLength == 0 ? TextLineRead::Unreadable : TextLineRead::Unended;
}
