// CQuery: storing the name and the table index, and the words for a refused name.
#include "engine/Query.h"

#include <cstdio>
#include <cstring>

// Holds one lookup, a bounded copy of the name and a table number, and turns a refused name into a
// message box whose answer SetName returns.
CQuery::CQuery() : m_szName{}, m_nTableIndex(0) {}

CQuery::~CQuery() = default;

bool CQuery::SetName(const char* pszText)
{
    const std::size_t nLength = std::strlen(pszText);
    if (nLength >= sizeof(m_szName))
        return false;
    std::memcpy(m_szName, pszText, nLength + 1);
    return true;
}

void CQuery::SetTableIndex(int8_t nTableIndex)
{
    m_nTableIndex = nTableIndex;
}

void CQuery::FormatError(const char* pszMessage, char* pszText, std::size_t nSize)
{
    if (nSize == 0)
        return;
    std::snprintf(pszText, nSize < kQueryErrorSize ? nSize : kQueryErrorSize, "query error: %s.\n",
                  pszMessage);
}
