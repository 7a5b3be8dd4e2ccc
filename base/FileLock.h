// base: CFileLock, an exclusive lock on a file between processes (POSIX: flock; Windows: LockFileEx).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

class CFileLock
{
public:
    enum class Result
    {
        Acquired,
        Held,    // another holder has it; the file stays open for WaitLock
        Failed,  // the file cannot be made, opened or locked
    };

    CFileLock() : m_nHandle(-1), m_bHeld(false) {}
    // Releases the lock.
    ~CFileLock() { Release(); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Opens the file (made when it is missing) and locks it without waiting. POSIX:
    // flock, which holds per open file, so two locks in one process exclude each
    // other too; Windows: LockFileEx on a byte far behind the content, which others
    // may read. Failed: strReason says why ("cannot be created ...", "cannot be
    // locked ..."), and the file is closed.
    Result TryLock(const std::filesystem::path& path, std::string& strReason);
    // After Held: waits until the holder lets go. False with strReason, and the file
    // closed, when the lock cannot be had.
    bool WaitLock(std::string& strReason);
    // Replaces the content of the locked file with strText (for people: a failure
    // is not reported).
    void Rewrite(const std::string& strText);
    // Lets go of the lock and closes the file. Repeatable.
    void Release();
    bool IsHeld() const { return m_bHeld; }

private:
    intptr_t m_nHandle;  // the descriptor or handle; -1 when no file is open
    bool m_bHeld;
};
