// The Windows half of the settings' platform seam: the private profile.
#include "settings/Platform.h"

#include <windows.h>

#include <cstring>
#include <new>

void PlatformGetProfileString(const char* pszSection, const char* pszKey, const char* pszDefault,
                              char* pszOut, unsigned nSize, const char* pszFile)
{
    if (nSize == 0)
        return;
    GetPrivateProfileStringA(pszSection, pszKey, pszDefault, pszOut, nSize, pszFile);
    pszOut[nSize - 1] = '\0';
}

bool PlatformHasProfileSection(const char* pszSection, const char* pszFile)
{
    // The names of the file's sections, each NUL-terminated, the list ending in
    // an empty name. A list that fills the buffer is cut: the section may be in
    // the part that was cut, so it counts as there.
    constexpr DWORD kNamesSize = 32768;
    char* pszNames = new (std::nothrow) char[kNamesSize];
    if (pszNames == nullptr)
        return true;
    const DWORD nLength = GetPrivateProfileSectionNamesA(pszNames, kNamesSize, pszFile);
    bool bFound = nLength + 2 >= kNamesSize;
    for (DWORD nPos = 0; !bFound && nPos < nLength && pszNames[nPos] != '\0';)
    {
        const char* pszName = pszNames + nPos;
        const std::size_t nNameLength = strnlen(pszName, nLength - nPos);
        bFound = lstrcmpiA(pszName, pszSection) == 0;
        nPos += static_cast<DWORD>(nNameLength) + 1;
    }
    delete[] pszNames;
    return bFound;
}
