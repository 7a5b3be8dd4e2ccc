// CNameLineReader: bounded lines of names from a stream.
#include "tools/ngdb/lookup/NameInput.h"

#include "base/Cp1252.h"

#include <cstring>

// Cuts a stream into name lines through one fixed block, so input of any size needs little memory.
// Next scans the block for LF, appends each piece to the caller's string and calls Fill when the
// block is used up. Its first call also looks for the byte order mark. Once a read gives nothing,
// the end or error state sticks and later calls repeat it.
CNameLineReader::CNameLineReader(std::FILE* pIn, std::size_t nMaxLength)
    : m_pIn(pIn), m_nMaxLength(nMaxLength), m_nLine(0), m_nAt(0), m_nSize(0), m_bStarted(false),
      m_bEnded(false), m_bReadError(false), m_abBlock{}
{
}

// Overwrites the block, so Next calls it only when m_nAt has reached m_nSize.
bool CNameLineReader::Fill()
{
    if (m_bEnded)
        return false;
    m_nAt = 0;
    m_nSize = std::fread(m_abBlock, 1, sizeof(m_abBlock), m_pIn);
    if (m_nSize == 0)
    {
        m_bEnded = true;
        m_bReadError = std::ferror(m_pIn) != 0;
        return false;
    }
    return true;
}

NameLineResult CNameLineReader::Next(std::string& strLine)
{
    if (!m_bStarted)
    {
        m_bStarted = true;
        // The mark may arrive split over reads of a pipe: gather its three bytes first.
        while (m_nSize < sizeof(kUtf8ByteOrderMark) && !m_bEnded)
        {
            const std::size_t nGot = std::fread(m_abBlock + m_nSize, 1, sizeof(m_abBlock) - m_nSize, m_pIn);
            if (nGot == 0)
            {
                m_bEnded = true;
                m_bReadError = std::ferror(m_pIn) != 0;
            }
            m_nSize += nGot;
        }
        if (m_nSize >= sizeof(kUtf8ByteOrderMark) && std::memcmp(m_abBlock, kUtf8ByteOrderMark, 3) == 0)
            m_nAt = sizeof(kUtf8ByteOrderMark);
    }
    for (;;)
    {
        strLine.clear();
        ++m_nLine;
        bool bEnded = false;  // the line has its LF
        bool bAny = false;    // the line has a byte or its LF
        while (!bEnded)
        {
            if (m_nAt >= m_nSize && !Fill())
                break;
            const char* p = m_abBlock + m_nAt;
            const std::size_t nLeft = m_nSize - m_nAt;
            const char* pLf = static_cast<const char*>(std::memchr(p, '\n', nLeft));
            const std::size_t nTake = pLf != nullptr ? static_cast<std::size_t>(pLf - p) : nLeft;
            // One byte more than the bound is allowed for the CR of a CR LF.
            if (strLine.size() + nTake > m_nMaxLength + 1)
                return NameLineResult::TooLong;
            strLine.append(p, nTake);
            m_nAt += nTake + (pLf != nullptr ? 1 : 0);
            bEnded = pLf != nullptr;
            bAny = true;
        }
        // Tested before the line is used: a piece cut off by a failed read is not returned as a
        // name.
        if (m_bReadError)
            return NameLineResult::ReadError;
        // An empty line sets bAny through its LF, so it is skipped and not taken for the end.
        if (!bAny)
            return NameLineResult::End;
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.size() > m_nMaxLength)
            return NameLineResult::TooLong;
        if (!strLine.empty())
            return NameLineResult::Line;
    }
}

std::string NameInputProblem(const std::string& strInput, NameLineResult result, std::size_t nLine,
                             const char* pszWhy)
{
    if (result == NameLineResult::TooLong)
        return strInput + ":" + std::to_string(nLine) + ": the line is longer than " +
               std::to_string(kMaxNameLineLength) + " bytes; a name is at most 23 characters";
    return strInput + ": cannot read: " + pszWhy;
}
