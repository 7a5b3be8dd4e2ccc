// CImportText and the readers' checks.
#include "tools/ngdb/formats/ImportText.h"

// Shortens words for messages, trims the blanks at the ends of texts, and gives the readers byte
// ranges of the text file. A range comes from the bytes at hand or from an inflater driven just
// far enough to cover it; after that the same bounds check serves both.
std::string QuotedWord(const std::string& strWord)
{
    return "'" + strWord.substr(0, 64) + (strWord.size() > 64 ? "...'" : "'");
}

std::string Trimmed(const std::string& strText)
{
    const std::size_t nBegin = strText.find_first_not_of(" \t\r");
    if (nBegin == std::string::npos)
        return std::string();
    const std::size_t nEnd = strText.find_last_not_of(" \t\r");
    return strText.substr(nBegin, nEnd - nBegin + 1);
}

TextSpan TrimmedSpan(TextSpan text)
{
    auto IsTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t nBegin = 0;
    std::size_t nEnd = text.m_n;
    while (nBegin < nEnd && IsTrimmed(text.m_p[nBegin]))
        ++nBegin;
    while (nEnd > nBegin && IsTrimmed(text.m_p[nEnd - 1]))
        --nEnd;
    return TextSpan{text.m_p + nBegin, nEnd - nBegin};
}

uint64_t CImportText::Size()
{
    if (m_pInflater == nullptr)
        return m_file.m_nSize;
    // Only for a message: the rest is inflated and dropped, never kept.
    return m_pInflater->TextLength();
}

bool CImportText::Range(uint64_t nOffset, uint64_t nSize, const unsigned char*& p)
{
    const unsigned char* pData = m_file.m_pData;
    uint64_t nHave = m_file.m_nSize;
    if (m_pInflater != nullptr)
    {
        // A sum that would wrap past 64 bits is not given to the inflater; no text is that long,
        // so the check below refuses it.
        if (nSize <= UINT64_MAX - nOffset)
            m_pInflater->InflateTo(nOffset + nSize);
        pData = m_pInflater->Data();
        nHave = m_pInflater->Size();
    }
    // Subtracting avoids an overflow: with 450 bytes, offset 400 and size 90 fail as 90 > 50,
    // while offset 450 with size 0 passes.
    if (nOffset > nHave || nSize > nHave - nOffset)
        return false;
    p = pData + nOffset;
    return true;
}
