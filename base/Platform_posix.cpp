// base: the POSIX half of the platform seam, with the error mode as a stand-in that tests script.
#include "base/Platform.h"
#include "base/PlatformScript.h"

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
unsigned g_nErrorMode = 0;
unsigned g_nErrorModeAtLastOpen = 0;

// A Windows-style path of the settings with its backslashes as slashes.
std::string NativePath(const char* pszPath)
{
    std::string strPath = pszPath;
    for (char& ch : strPath)
    {
        if (ch == '\\')
            ch = '/';
    }
    return strPath;
}
}  // namespace

unsigned PlatformSetErrorMode(unsigned nMode)
{
    const unsigned nPrevious = g_nErrorMode;
    g_nErrorMode = nMode;
    return nPrevious;
}

std::FILE* PlatformOpenFile(const char* pszPath, const char* pszMode)
{
    // Recorded before the open, so that a failed open counts as well.
    g_nErrorModeAtLastOpen = g_nErrorMode;
    return std::fopen(NativePath(pszPath).c_str(), pszMode);
}

bool PlatformReadFileStart(const char* pszPath, unsigned char* pBuffer, std::size_t nCapacity,
                           std::size_t& nRead)
{
    g_nErrorModeAtLastOpen = g_nErrorMode;
    nRead = 0;
    // O_CLOEXEC keeps the descriptor out of a program that another thread may start by exec
    // meanwhile.
    const int nFile = open(NativePath(pszPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (nFile < 0)
        return false;
    while (nRead < nCapacity)
    {
        const std::size_t nWanted = nCapacity - nRead;
        const ssize_t nGot = read(nFile, pBuffer + nRead, nWanted);
        // A signal came before any byte was read: the same read is tried again.
        if (nGot < 0 && errno == EINTR)
            continue;
        // A read error ends the loop just as the end of the file does. A folder, for instance,
        // opens for reading but cannot be read, so the result is true with nRead 0.
        if (nGot <= 0)
            break;
        nRead += static_cast<std::size_t>(nGot);
        if (static_cast<std::size_t>(nGot) < nWanted)
            break;  // a short read: the end of the file
    }
    close(nFile);
    return true;
}

bool PlatformReadFileAt(std::FILE* pFile, int64_t nOffset, unsigned char* pOut, std::size_t nCount,
                        std::size_t& nRead)
{
    nRead = 0;
    // off_t can be narrower than 64 bits, and the cast below would then change a large offset. The
    // unsigned comparison is sound because negative offsets are ruled out first.
    if (nOffset < 0 ||
        static_cast<uint64_t>(nOffset) > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
    {
        errno = EINVAL;
        return false;
    }
    const int nFile = fileno(pFile);
    while (nRead < nCount)
    {
        // pread leaves the file position alone, so each round works out its own offset: from 100,
        // with 40 bytes already read, the next read starts at 140.
        const off_t nAt = static_cast<off_t>(nOffset + static_cast<int64_t>(nRead));
        const std::size_t nWanted = nCount - nRead;
        const ssize_t nGot = pread(nFile, pOut + nRead, nWanted, nAt);
        if (nGot < 0 && errno == EINTR)
            continue;
        // nRead still counts the bytes of earlier rounds, but the caller is told of the failure.
        if (nGot < 0)
            return false;
        nRead += static_cast<std::size_t>(nGot);
        // At or behind the end pread returns 0, which is also less than nWanted, so the loop stops
        // there with success.
        if (static_cast<std::size_t>(nGot) < nWanted)
            break;  // a short read of a regular file: its end (no second call to learn it)
    }
    return true;
}

bool PlatformFileLength(std::FILE* pFile, int64_t& nLength)
{
    struct stat status;
    if (fstat(fileno(pFile), &status) != 0)
        return false;
    nLength = static_cast<int64_t>(status.st_size);
    return true;
}

void PlatformSleep(unsigned nMilliseconds)
{
    // 1500 ms becomes 1 s and 500,000,000 ns; the nanoseconds must stay below one second or
    // nanosleep refuses them.
    struct timespec pause = {static_cast<time_t>(nMilliseconds / 1000),
                             static_cast<long>(nMilliseconds % 1000) * 1000000L};
    // When a signal interrupts it, nanosleep stores the time left in its second argument. Passing
    // the same variable twice makes the next round sleep only that remainder, not the whole pause
    // again.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}

bool IsTerminal(std::FILE* pFile)
{
    return isatty(fileno(pFile)) != 0;
}

unsigned long CurrentProcessId()
{
    return static_cast<unsigned long>(getpid());
}

std::string HostName()
{
    char szName[256] = {};
    // The last byte is held back and stays zero, so the name is terminated even if the system cuts
    // it short without a terminator.
    if (gethostname(szName, sizeof(szName) - 1) != 0)
        return "unknown";
    return szName;
}

std::tm UtcTime(std::time_t nTime)
{
    std::tm utc = {};
    gmtime_r(&nTime, &utc);
    return utc;
}

void WithSignalsBlocked(const std::function<void()>& fnStart)
{
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // The signals of a fault stay open: blocked, a fault's signal ends the process
    // at once, past any handler (the one of mapped files cut short, Files_posix.cpp).
    for (int nFault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL})
        sigdelset(&all, nFault);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    fnStart();
    // A blocked signal that arrived for this thread meanwhile was kept pending and is delivered
    // once the old mask is back.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool ListenersReuseAddress()
{
    return true;
}

void ReturnFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

std::size_t RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur != limit.rlim_max)
    {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, limit keeps the values read before, so the result is the limit in
        // force either way.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // RLIM_INFINITY is a marker rather than a count, so it is turned into the largest number
    // explicitly.
    const uintmax_t nLimit =
        limit.rlim_cur == RLIM_INFINITY ? UINTMAX_MAX : static_cast<uintmax_t>(limit.rlim_cur);
    // Where size_t is narrower than uintmax_t, a larger limit is capped instead of losing its high
    // bits.
    return static_cast<std::size_t>(std::min<uintmax_t>(nLimit, std::numeric_limits<std::size_t>::max()));
}

unsigned GetScriptedErrorMode()
{
    return g_nErrorMode;
}

unsigned GetErrorModeAtLastOpen()
{
    return g_nErrorModeAtLastOpen;
}

void ResetScriptedErrorMode()
{
    // Both are cleared, so the mode seen at an earlier open does not carry over into the next
    // test.
    g_nErrorMode = 0;
    g_nErrorModeAtLastOpen = 0;
}
