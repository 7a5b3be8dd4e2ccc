// base: CFileLock on Windows: LockFileEx on one byte far behind the content.
#include "base/FileLock.h"

#include <windows.h>

namespace
{
// The locked byte lies far behind the content, which others read while the lock is held.
constexpr DWORD kLockedByteOffset = 0x40000000ul;

HANDLE HandleOf(intptr_t nHandle)
{
    // The header keeps the handle as an integer, so it needs no Windows types; this turns it back.
    return reinterpret_cast<HANDLE>(nHandle);
}

bool LockByte(HANDLE hFile, DWORD nFlags)
{
    OVERLAPPED overlapped = {};
    // For a lock call, the offset in this structure selects where the range starts, here 1 GiB
    // into the file, and the length passed below is one byte. The range may lie beyond the end of
    // the file.
    overlapped.Offset = kLockedByteOffset;
    return ::LockFileEx(hFile, nFlags, 0, 1, 0, &overlapped) != 0;
}
}  // namespace

CFileLock::Result CFileLock::TryLock(const std::filesystem::path& path, std::string& strReason)
{
    Release();
    // Sharing is fully open so that a second process can open the file and compete for the lock,
    // not fail at the open. OPEN_ALWAYS creates a missing file and keeps the content of an
    // existing one.
    const HANDLE hFile = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        strReason = "cannot be created";
        return Result::Failed;
    }
    m_nHandle = reinterpret_cast<intptr_t>(hFile);
    // The handle stays in m_nHandle on this path, since WaitLock needs it to wait.
    if (!LockByte(hFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY))
        return Result::Held;
    m_bHeld = true;
    return Result::Acquired;
}

bool CFileLock::WaitLock(std::string& strReason)
{
    if (m_bHeld)
        return true;
    // Without the fail-immediately flag, the call blocks until the byte is free.
    if (m_nHandle == -1 || !LockByte(HandleOf(m_nHandle), LOCKFILE_EXCLUSIVE_LOCK))
    {
        strReason = "cannot be locked";
        Release();
        return false;
    }
    m_bHeld = true;
    return true;
}

void CFileLock::Rewrite(const std::string& strText)
{
    if (!m_bHeld)
        return;
    // The new text is written from the start, and the file is then cut at the pointer, which
    // removes the rest of a longer old text.
    const HANDLE hFile = HandleOf(m_nHandle);
    DWORD nWritten = 0;
    ::SetFilePointer(hFile, 0, nullptr, FILE_BEGIN);
    ::WriteFile(hFile, strText.data(), static_cast<DWORD>(strText.size()), &nWritten, nullptr);
    ::SetEndOfFile(hFile);
}

void CFileLock::Release()
{
    if (m_nHandle != -1)
    {
        const HANDLE hFile = HandleOf(m_nHandle);
        if (m_bHeld)
        {
            OVERLAPPED overlapped = {};
            // Unlocking must name the same offset and length that LockByte used, or the range does
            // not match.
            overlapped.Offset = kLockedByteOffset;
            ::UnlockFileEx(hFile, 0, 1, 0, &overlapped);
        }
        ::CloseHandle(hFile);
    }
    // INVALID_HANDLE_VALUE is -1 as well, so this marks the object as having no file and makes a
    // second call do nothing.
    m_nHandle = -1;
    m_bHeld = false;
}
