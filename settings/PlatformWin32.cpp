// The Windows half of the platform seam: message box, error mode, private profile and file opening.
#include "settings/Platform.h"

#include <windows.h>

int DefaultMessageBox(const char* pszText, unsigned nStyle)
{
    return MessageBoxA(nullptr, pszText, "Name Glossary", nStyle);
}

unsigned PlatformSetErrorMode(unsigned nMode)
{
    return SetErrorMode(nMode);
}

void PlatformGetProfileString(const char* pszSection, const char* pszKey, const char* pszDefault,
                              char* pszOut, unsigned nSize, const char* pszFile)
{
    if (nSize == 0)
        return;
    GetPrivateProfileStringA(pszSection, pszKey, pszDefault, pszOut, nSize, pszFile);
    pszOut[nSize - 1] = '\0';
}

std::FILE* PlatformOpenFile(const char* pszPath, const char* pszMode)
{
    return std::fopen(pszPath, pszMode);
}
