// CBuildLock: flock on POSIX, LockFileEx on Windows, and the holder's line in the lock file.
#include "tools/ngdb/BuildLock.h"

#include "settings/Platform.h"
#include "tools/ngdb/FileIo.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{
// Windows locks a byte range; the lock lies far behind the holder's line, which
// others read.
constexpr unsigned long kLockedByteOffset = 0x40000000ul;

// The name is only shown to people, so a failed call gives "unknown" instead of an error.
std::string HostName()
{
#if defined(_WIN32)
    char szName[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD nSize = sizeof(szName);
    if (!::GetComputerNameA(szName, &nSize))
        return "unknown";
    return szName;
#else
    char szName[256] = {};
    // One byte is held back from the zeroed buffer, so a name that is cut off still ends in a NUL.
    if (gethostname(szName, sizeof(szName) - 1) != 0)
        return "unknown";
    return szName;
#endif
}

// Builds the one line that ReadHolder shows to others: process id, host, start time in UTC and the
// command.
std::string HolderLine(const std::string& strCommand)
{
    const std::time_t nNow = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char szTime[32] = {};
    std::tm utc = {};
#if defined(_WIN32)
    // The two platforms take the result and the time in opposite order.
    gmtime_s(&utc, &nNow);
#else
    gmtime_r(&nNow, &utc);
#endif
    std::strftime(szTime, sizeof(szTime), "%Y-%m-%dT%H:%M:%SZ", &utc);
#if defined(_WIN32)
    const unsigned long nPid = ::GetCurrentProcessId();
#else
    const unsigned long nPid = static_cast<unsigned long>(getpid());
#endif
    std::string strCommandLine = strCommand;
    // ReadHolder stops at the first line break, so one inside the command would cut the rest off.
    for (char& c : strCommandLine)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return "pid " + std::to_string(nPid) + " on " + HostName() + ", started " + szTime + ": " +
           strCommandLine + "\n";
}

// The holder's line as the lock file holds it (its first line, at most 1000
// bytes). A holder writes its line right after it has the lock: an empty file is
// read again a few times.
std::string ReadHolder(const std::filesystem::path& path)
{
    std::string strLine;
    for (int nAttempt = 0; nAttempt < 10 && strLine.empty(); ++nAttempt)
    {
        // Pauses before each try but the first. A file that cannot be opened uses up a try as
        // well.
        if (nAttempt > 0)
            PlatformSleep(20);
        std::FILE* pFile = OpenFile(path, "rb");
        if (pFile == nullptr)
            continue;
        int nChar = 0;
        // The length is tested first, so no byte is read past the limit. nChar is an int so that
        // EOF differs from a byte 0xFF.
        while (strLine.size() < 1000 && (nChar = std::fgetc(pFile)) != EOF && nChar != '\n')
            strLine += static_cast<char>(nChar);
        std::fclose(pFile);
    }
    return strLine.empty() ? std::string("unknown") : strLine;
}
}  // namespace

CBuildLock::CBuildLock()
    :
#if defined(_WIN32)
      m_hFile(INVALID_HANDLE_VALUE),
#else
      m_nFile(-1),
#endif
      m_bHeld(false)
{
}

CBuildLock::~CBuildLock()
{
    Release();
}

// Gives up a lock already held, then tries once without blocking. With bWait it calls pfnWaiting
// once and blocks until the lock is free. strHolder is empty on Acquired, the other holder's line
// on Held and an error message on Failed.
CBuildLock::Result CBuildLock::Acquire(const std::filesystem::path& pathFolder, bool bWait,
                                       const std::string& strCommand, std::string& strHolder,
                                       void (*pfnWaiting)(void* pUser, const std::string& strHolder),
                                       void* pUser)
{
    Release();
    const std::filesystem::path pathLock = pathFolder / kLockFileName;
    // Made before the lock is asked for, so after a wait the line still shows the time the request
    // began.
    const std::string strLine = HolderLine(strCommand);
#if defined(_WIN32)
    // Opening leaves the contents alone, since a holder's line may be in the file. The share modes
    // let other processes open it while it is locked.
    const HANDLE hFile = ::CreateFileW(pathLock.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        strHolder = PathToUtf8(pathLock) + ": cannot be created";
        return Result::Failed;
    }
    OVERLAPPED overlapped = {};
    overlapped.Offset = kLockedByteOffset;
    if (!::LockFileEx(hFile, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &overlapped))
    {
        strHolder = ReadHolder(pathLock);
        if (!bWait)
        {
            ::CloseHandle(hFile);
            return Result::Held;
        }
        if (pfnWaiting != nullptr)
            pfnWaiting(pUser, strHolder);
        overlapped = OVERLAPPED{};
        overlapped.Offset = kLockedByteOffset;
        // Without the fail-immediately flag, and on a handle not opened for overlapped use, this
        // call blocks until the lock is granted.
        if (!::LockFileEx(hFile, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &overlapped))
        {
            ::CloseHandle(hFile);
            strHolder = PathToUtf8(pathLock) + ": cannot be locked";
            return Result::Failed;
        }
    }
    // Written from the start and then cut there, so nothing remains of a longer earlier line.
    DWORD nWritten = 0;
    ::SetFilePointer(hFile, 0, nullptr, FILE_BEGIN);
    ::WriteFile(hFile, strLine.data(), static_cast<DWORD>(strLine.size()), &nWritten, nullptr);
    ::SetEndOfFile(hFile);
    m_hFile = hFile;
#else
    // Close-on-exec keeps a program started from here from inheriting the descriptor, and with it
    // the lock. There is no O_TRUNC, which would wipe the holder's line before the lock is ours.
    const int nFile = open(pathLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (nFile < 0)
    {
        strHolder = PathToUtf8(pathLock) + ": cannot be created: " + std::strerror(errno);
        return Result::Failed;
    }
    if (flock(nFile, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno != EWOULDBLOCK)
        {
            // The message is made before close, which may change errno.
            strHolder = PathToUtf8(pathLock) + ": cannot be locked: " + std::strerror(errno);
            close(nFile);
            return Result::Failed;
        }
        strHolder = ReadHolder(pathLock);
        if (!bWait)
        {
            close(nFile);
            return Result::Held;
        }
        if (pfnWaiting != nullptr)
            pfnWaiting(pUser, strHolder);
        int nLocked = 0;
        // A signal can interrupt the wait; that is no failure, so it starts over.
        while ((nLocked = flock(nFile, LOCK_EX)) != 0 && errno == EINTR)
        {
        }
        if (nLocked != 0)
        {
            strHolder = PathToUtf8(pathLock) + ": cannot be locked: " + std::strerror(errno);
            close(nFile);
            return Result::Failed;
        }
    }
    // Only the holder empties the file. Until the write is done, others find it empty, which is
    // why ReadHolder tries again.
    if (ftruncate(nFile, 0) == 0)
    {
        const ssize_t nWritten = pwrite(nFile, strLine.data(), strLine.size(), 0);
        (void)nWritten;  // the line is for people; the lock is what counts
    }
    m_nFile = nFile;
#endif
    m_bHeld = true;
    strHolder.clear();
    return Result::Acquired;
}

// Can be called at any time, also with nothing held, because the handle is reset to its "none"
// value. The file and its last line stay on disk; ReadHolder is called only after a lock attempt
// has failed.
void CBuildLock::Release()
{
#if defined(_WIN32)
    if (m_hFile != INVALID_HANDLE_VALUE)
    {
        OVERLAPPED overlapped = {};
        overlapped.Offset = kLockedByteOffset;
        ::UnlockFileEx(static_cast<HANDLE>(m_hFile), 0, 1, 0, &overlapped);
        ::CloseHandle(static_cast<HANDLE>(m_hFile));
        m_hFile = INVALID_HANDLE_VALUE;
    }
#else
    if (m_nFile >= 0)
    {
        // Unlocking explicitly frees the lock even if a forked child still has a copy of the
        // descriptor; closing alone would not.
        flock(m_nFile, LOCK_UN);
        close(m_nFile);
        m_nFile = -1;
    }
#endif
    m_bHeld = false;
}
