// The Windows half of the platform seam: message box, error mode, private profile and file opening.
#include "settings/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstring>
#include <new>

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

std::FILE* PlatformOpenFile(const char* pszPath, const char* pszMode)
{
    // A file opened only for reading is opened as fopen would, but sharing its
    // deletion too: a keeper's "ngdb build" can then swap a new database into the
    // folder while the viewer holds the old files open between searches (the viewer
    // goes on reading the old files through its handles until its next search
    // reopens them). Everything else, and any failure here, is plain fopen.
    if (pszMode[0] == 'r' && std::strchr(pszMode, '+') == nullptr)
    {
        const HANDLE hFile =
            CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
        {
            const int nFlags = _O_RDONLY | (std::strchr(pszMode, 'b') != nullptr ? _O_BINARY : _O_TEXT);
            const int nDescriptor = _open_osfhandle(reinterpret_cast<intptr_t>(hFile), nFlags);
            if (nDescriptor < 0)
                CloseHandle(hFile);
            else
            {
                std::FILE* pFile = _fdopen(nDescriptor, pszMode);
                if (pFile != nullptr)
                    return pFile;
                _close(nDescriptor);
            }
        }
    }
    return std::fopen(pszPath, pszMode);
}

bool PlatformReadFileStart(const char* pszPath, unsigned char* pBuffer, std::size_t nCapacity,
                           std::size_t& nRead)
{
    nRead = 0;
    std::FILE* pFile = PlatformOpenFile(pszPath, "rb");
    if (pFile == nullptr)
        return false;
    nRead = std::fread(pBuffer, 1, nCapacity, pFile);
    std::fclose(pFile);
    return true;
}

void PlatformSleep(unsigned nMilliseconds)
{
    ::Sleep(nMilliseconds);
}
