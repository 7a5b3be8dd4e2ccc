// CQuery: storing the name and the table index, and reporting a refused name.
#include "engine/Query.h"

#include "settings/Platform.h"

#include <cstdio>
#include <cstring>

// Holds one lookup, a bounded copy of the name and a table number, and turns a refused name into a
// message box whose answer SetName returns.
CQuery::CQuery() : m_szName{}, m_nTableIndex(0) {}

CQuery::~CQuery() = default;

int CQuery::SetName(const char* pszText)
{
    const std::size_t nLength = std::strlen(pszText);
    if (nLength >= sizeof(m_szName))
        return ReportError(kNameTooLongError);
    // The NUL is counted in, so 255 characters fill the buffer exactly.
    std::memcpy(m_szName, pszText, nLength + 1);
    return 0;
}

void CQuery::SetTableIndex(int8_t nTableIndex)
{
    m_nTableIndex = nTableIndex;
}

int CQuery::ReportError(const char* pszMessage)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), "query error: %s.\n", pszMessage);
    return PlatformMessageBox(szText, kMbOk);
}
