// One build at a time in a database folder: an exclusive lock on a file there, held across the build and its swap.
#pragma once

#include "base/FileLock.h"

#include <filesystem>
#include <string>

// The lock file in a database folder. It stays there between builds (removing it
// would let two builds lock two different files); its content names the last
// holder: process id, host, start time and command.
constexpr const char* kLockFileName = ".ngdb-lock";

class CBuildLock
{
public:
    enum class Result
    {
        Acquired,
        Held,    // another process holds it (without waiting)
        Failed,  // the lock file cannot be created or locked
    };

    CBuildLock() = default;
    CBuildLock(const CBuildLock&) = delete;
    CBuildLock& operator=(const CBuildLock&) = delete;

    // Locks pathFolder's lock file (CFileLock: two locks in one process exclude
    // each other too). bWait: waits for a holder to let go (after
    // pfnWaiting, when given, is told the holder). Acquired: the content now names
    // this process and strCommand. Held: strHolder is the holder's content (one
    // line). Failed: strHolder says why.
    Result Acquire(const std::filesystem::path& pathFolder, bool bWait, const std::string& strCommand,
                   std::string& strHolder,
                   void (*pfnWaiting)(void* pUser, const std::string& strHolder) = nullptr,
                   void* pUser = nullptr);
    // Releases the lock (the destructor does too).
    void Release() { m_lock.Release(); }
    bool IsHeld() const { return m_lock.IsHeld(); }

private:
    CFileLock m_lock;
};
