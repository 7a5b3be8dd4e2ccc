// CHistoryFile: creating, emptying and holding the scratch file.
#include "engine/HistoryFile.h"

#include "base/Platform.h"

#include <cstring>

CHistoryFile::CHistoryFile(const char* pszPath) : m_pFile(nullptr), m_szPath{}
{
    // A null path names no file: nothing is read from it, nothing is opened.
    const std::size_t nLength = pszPath != nullptr ? std::strlen(pszPath) : 0;
    if (pszPath != nullptr && nLength < sizeof(m_szPath))
        std::memcpy(m_szPath, pszPath, nLength + 1);
    Truncate();
}

CHistoryFile::~CHistoryFile()
{
    Close();
}

void CHistoryFile::Truncate()
{
    Close();
    if (m_szPath[0] == '\0')
        return;
    std::FILE* pCreate = PlatformOpenFile(m_szPath, "wb+");
    if (pCreate != nullptr)
        std::fclose(pCreate);
    m_pFile = PlatformOpenFile(m_szPath, "rb+");
}

void CHistoryFile::Close()
{
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}
