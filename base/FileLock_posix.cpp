// base: CFileLock on POSIX: flock.
#include "base/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Holds an flock on a descriptor kept in m_nHandle, with m_bHeld telling whether the lock was
// obtained. TryLock drops any earlier lock, opens the file and tries once; on Held the descriptor
// stays open, and WaitLock blocks on that same descriptor. Rewrite acts only while the lock is
// held, and Release returns the object to its unopened state.
CFileLock::Result CFileLock::TryLock(const std::filesystem::path& path, std::string& strReason)
{
    Release();
    const int nFile = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (nFile < 0)
    {
        strReason = std::string("cannot be created: ") + std::strerror(errno);
        return Result::Failed;
    }
    m_nHandle = nFile;
    if (flock(nFile, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EWOULDBLOCK)
            return Result::Held;
        // The text is built before Release, whose system calls may change errno.
        strReason = std::string("cannot be locked: ") + std::strerror(errno);
        Release();
        return Result::Failed;
    }
    m_bHeld = true;
    return Result::Acquired;
}

bool CFileLock::WaitLock(std::string& strReason)
{
    if (m_bHeld)
        return true;
    const int nFile = static_cast<int>(m_nHandle);
    int nLocked = -1;
    // Preset so that a call without an open file, which skips the loop, still reports a meaningful
    // error.
    errno = EBADF;
    // A signal can interrupt the blocking call with EINTR, which is no refusal, so the wait starts
    // again.
    while (nFile >= 0 && (nLocked = flock(nFile, LOCK_EX)) != 0 && errno == EINTR)
    {
    }
    if (nLocked != 0)
    {
        strReason = std::string("cannot be locked: ") + std::strerror(errno);
        Release();
        return false;
    }
    m_bHeld = true;
    return true;
}

void CFileLock::Rewrite(const std::string& strText)
{
    const int nFile = static_cast<int>(m_nHandle);
    if (m_bHeld && ftruncate(nFile, 0) == 0)
    {
        // Writes at offset 0 whatever the descriptor's own file position is.
        const ssize_t nWritten = pwrite(nFile, strText.data(), strText.size(), 0);
        (void)nWritten;
    }
}

void CFileLock::Release()
{
    if (m_nHandle >= 0)
    {
        if (m_bHeld)
            flock(static_cast<int>(m_nHandle), LOCK_UN);
        close(static_cast<int>(m_nHandle));
    }
    m_nHandle = -1;
    m_bHeld = false;
}
