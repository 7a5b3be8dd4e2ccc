// base: the Windows half of the platform seam.
#include "base/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstring>

unsigned PlatformSetErrorMode(unsigned nMode)
{
    return SetErrorMode(nMode);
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

bool PlatformReadFileAt(std::FILE* pFile, int64_t nOffset, unsigned char* pOut, std::size_t nCount,
                        std::size_t& nRead)
{
    nRead = 0;
    if (nOffset < 0)
        return false;
    const HANDLE hFile = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(pFile)));
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    while (nRead < nCount)
    {
        // A handle opened without FILE_FLAG_OVERLAPPED reads at the offset given and
        // returns when the bytes are there.
        const uint64_t nAt = static_cast<uint64_t>(nOffset) + nRead;
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(nAt & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(nAt >> 32);
        const std::size_t nLeft = nCount - nRead;
        const DWORD nWant = nLeft > 0x40000000u ? 0x40000000u : static_cast<DWORD>(nLeft);
        DWORD nGot = 0;
        if (!ReadFile(hFile, pOut + nRead, nWant, &nGot, &at))
            return GetLastError() == ERROR_HANDLE_EOF;  // behind the end: nothing more
        nRead += nGot;
        if (nGot < nWant)
            break;  // a short read of a file: its end
    }
    return true;
}

bool PlatformFileLength(std::FILE* pFile, int64_t& nLength)
{
    const HANDLE hFile = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(pFile)));
    LARGE_INTEGER size;
    if (hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(hFile, &size))
        return false;
    nLength = static_cast<int64_t>(size.QuadPart);
    return true;
}

void PlatformSleep(unsigned nMilliseconds)
{
    ::Sleep(nMilliseconds);
}

bool IsTerminal(std::FILE* pFile)
{
    return _isatty(_fileno(pFile)) != 0;
}

unsigned long CurrentProcessId()
{
    return static_cast<unsigned long>(::GetCurrentProcessId());
}

std::string HostName()
{
    char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD nSize = sizeof(szName);
    if (!::GetComputerNameA(szName, &nSize))
        return "unknown";
    return szName;
}

std::tm UtcTime(std::time_t nTime)
{
    std::tm utc = {};
    gmtime_s(&utc, &nTime);
    return utc;
}

void WithSignalsBlocked(const std::function<void()>& fnStart)
{
    fnStart();
}

bool ListenersReuseAddress()
{
    return false;
}

void ReturnFreeMemory() {}

std::size_t RaiseOpenFileLimit()
{
    return 0;
}
