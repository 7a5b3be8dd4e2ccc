// base: the Windows half of file access: wide-path opening, committing, moving, and whole reads for mapped files.
#include "base/Files.h"

#include "base/Cp1252.h"

#include <windows.h>

#include <io.h>

#include <system_error>

char PathSeparator()
{
    return '\\';
}

bool NarrowPathFromUtf8(const std::string& strPath, std::string& strNarrow)
{
    // The narrow file functions of this program take code page 1252.
    return Utf8ToCp1252(strPath.data(), strPath.size(), strNarrow, nullptr);
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* pszMode)
{
    wchar_t szMode[8] = {};
    for (std::size_t i = 0; i + 1 < sizeof(szMode) / sizeof(szMode[0]) && pszMode[i] != '\0'; ++i)
        szMode[i] = static_cast<wchar_t>(pszMode[i]);
    return _wfopen(path.c_str(), szMode);
}

bool SyncFile(std::FILE* pFile)
{
    if (std::fflush(pFile) != 0)
        return false;
    return _commit(_fileno(pFile)) == 0;
}

void SyncFolder(const std::filesystem::path& path)
{
    const HANDLE hFolder = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (hFolder == INVALID_HANDLE_VALUE)
        return;
    ::FlushFileBuffers(hFolder);
    ::CloseHandle(hFolder);
}

bool MoveFileOver(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                  std::string& strReason)
{
    // A reader that opened a file without sharing its deletion blocks the move for
    // as long as it holds it; a virus scanner lets go within moments.
    for (int nAttempt = 0;; ++nAttempt)
    {
        if (::MoveFileExW(pathFrom.c_str(), pathTo.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD nError = ::GetLastError();
        if ((nError != ERROR_SHARING_VIOLATION && nError != ERROR_LOCK_VIOLATION &&
             nError != ERROR_ACCESS_DENIED) ||
            nAttempt >= 10)
        {
            strReason = std::system_category().message(static_cast<int>(nError));
            return false;
        }
        ::Sleep(50);
    }
}

bool CMappedFile::Open(const std::filesystem::path& path)
{
    Close();
    std::string strReason;
    if (!ReadWholeFile(path, m_vecData, 0, strReason))
        return false;
    m_pData = m_vecData.data();
    m_nSize = m_vecData.size();
    return true;
}

// Windows reads the file whole: later changes to the file never reach the bytes.
bool CMappedFile::Damaged() const
{
    return false;
}

bool CMappedFile::Changed() const
{
    return false;
}

void CMappedFile::Close()
{
    m_vecData.clear();
    m_pData = nullptr;
    m_nSize = 0;
    m_bMapped = false;
}
