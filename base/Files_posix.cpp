// base: the POSIX half of file access: opening, syncing, moving and mapping.
#include "base/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace
{
// The mappings that the SIGBUS handler guards. A file cut short under a mapping
// (truncated, or copied over in place) leaves pages that no longer exist in the
// file: a read of one raises SIGBUS, which would end the process. The handler puts
// a page of zeros in the place of such a page and returns, so that the read gives
// zeros (damage, which every decoder of the engine answers harmlessly) and the
// mapping says it is damaged. A slot is free while its start is 0; the handler
// only reads the slots, lock-free.
constexpr int kGuardedMappings = 512;
struct GuardedMapping
{
    std::atomic<uintptr_t> m_nStart;
    std::atomic<std::size_t> m_nSize;
    std::atomic<bool> m_bDamaged;
};
GuardedMapping g_aGuarded[kGuardedMappings];
std::mutex g_guardMutex;  // taking and giving back slots
struct sigaction g_previousBusAction;
std::atomic<std::size_t> g_nPageSize{0};

void OnBusFault(int nSignal, siginfo_t* pInfo, void* pContext)
{
    const uintptr_t nAddress = reinterpret_cast<uintptr_t>(pInfo->si_addr);
    const std::size_t nPage = g_nPageSize.load();
    for (GuardedMapping& guarded : g_aGuarded)
    {
        const uintptr_t nStart = guarded.m_nStart.load(std::memory_order_acquire);
        if (nStart == 0 || nAddress < nStart || nAddress - nStart >= guarded.m_nSize.load())
            continue;
        void* pPage = reinterpret_cast<void*>(nAddress & ~static_cast<uintptr_t>(nPage - 1));
        if (mmap(pPage, nPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
        {
            guarded.m_bDamaged = true;
            return;  // the read is made again, and finds zeros
        }
        break;
    }
    // Not a guarded mapping's: as it would have been without this handler.
    if ((g_previousBusAction.sa_flags & SA_SIGINFO) != 0 && g_previousBusAction.sa_sigaction != nullptr)
    {
        g_previousBusAction.sa_sigaction(nSignal, pInfo, pContext);
        return;
    }
    if (g_previousBusAction.sa_handler != SIG_DFL && g_previousBusAction.sa_handler != SIG_IGN)
    {
        g_previousBusAction.sa_handler(nSignal);
        return;
    }
    signal(SIGBUS, SIG_DFL);  // the read faults again, and ends the process as it would have
}

// A slot for the mapping, the handler installed with the first; -1 when every slot is taken.
int GuardMapping(const void* pStart, std::size_t nSize)
{
    std::lock_guard<std::mutex> lock(g_guardMutex);
    static const bool bInstalled = []
    {
        g_nPageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        struct sigaction action = {};
        action.sa_sigaction = &OnBusFault;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previousBusAction) == 0;
    }();
    if (!bInstalled)
        return -1;
    for (int n = 0; n < kGuardedMappings; ++n)
    {
        if (g_aGuarded[n].m_nStart.load() != 0)
            continue;
        g_aGuarded[n].m_bDamaged = false;
        g_aGuarded[n].m_nSize = nSize;
        g_aGuarded[n].m_nStart.store(reinterpret_cast<uintptr_t>(pStart), std::memory_order_release);
        return n;
    }
    return -1;
}

void UnguardMapping(int nGuard)
{
    std::lock_guard<std::mutex> lock(g_guardMutex);
    g_aGuarded[nGuard].m_nStart.store(0, std::memory_order_release);
    g_aGuarded[nGuard].m_nSize = 0;
}

uint64_t FileIdentity(const struct stat& status)
{
    return static_cast<uint64_t>(status.st_dev) * 1000003u ^ static_cast<uint64_t>(status.st_ino);
}

int64_t FileTime(const struct stat& status)
{
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}
}  // namespace

// Thin wrappers over POSIX calls report failure through their return value, and MoveFileOver also
// hands back the system's message. CMappedFile maps a regular file read-only: Open sets pointer,
// size and mapped flag together, and Close goes by that flag to decide whether there is anything
// to unmap.
char PathSeparator()
{
    return '/';
}

bool NarrowPathFromUtf8(const std::string& strPath, std::string& strNarrow)
{
    strNarrow = strPath;
    return true;
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* pszMode)
{
    return std::fopen(path.c_str(), pszMode);
}

bool SyncFile(std::FILE* pFile)
{
    // Bytes still in the stream's own buffer are unknown to the kernel, so fsync alone would miss
    // them.
    if (std::fflush(pFile) != 0)
        return false;
    return fsync(fileno(pFile)) == 0;
}

void SyncFolder(const std::filesystem::path& path)
{
    // A rename changes the folder's entries, which syncing the file itself need not write out.
    // Failure here goes unreported.
    const int nFolder = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (nFolder < 0)
        return;
    fsync(nFolder);
    close(nFolder);
}

bool MoveFileOver(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                  std::string& strReason)
{
    if (std::rename(pathFrom.c_str(), pathTo.c_str()) == 0)
        return true;
    strReason = std::generic_category().message(errno);
    return false;
}

bool CMappedFile::Open(const std::filesystem::path& path)
{
    Close();
    const int nFile = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFile < 0)
        return false;
    struct stat status;
    bool bOpened = fstat(nFile, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
                   static_cast<uintmax_t>(status.st_size) <= SIZE_MAX;
    if (bOpened)
    {
        m_strPath = path.string();
        m_nIdentity = FileIdentity(status);
        m_nTime = FileTime(status);
    }
    if (bOpened && status.st_size > 0)
    {
        const std::size_t nSize = static_cast<std::size_t>(status.st_size);
        void* pMap = mmap(nullptr, nSize, PROT_READ, MAP_PRIVATE, nFile, 0);
        bOpened = pMap != MAP_FAILED;
        if (bOpened)
        {
            m_nGuard = GuardMapping(pMap, nSize);
            if (m_nGuard < 0)
            {
                // Unguarded, a mapping could end the process: the file is read instead.
                munmap(pMap, nSize);
                std::string strReason;
                close(nFile);
                bOpened = ReadWholeFile(path, m_vecData, 0, strReason);
                m_pData = m_vecData.data();
                m_nSize = m_vecData.size();
                return bOpened;
            }
            madvise(pMap, nSize, MADV_RANDOM);
            m_pData = static_cast<const unsigned char*>(pMap);
            m_nSize = nSize;
            m_bMapped = true;
        }
    }
    close(nFile);
    return bOpened;
}

bool CMappedFile::Damaged() const
{
    return m_nGuard >= 0 && g_aGuarded[m_nGuard].m_bDamaged.load();
}

bool CMappedFile::Changed() const
{
    if (!m_bMapped)
        return false;
    if (Damaged())
        return true;
    struct stat status;
    if (stat(m_strPath.c_str(), &status) != 0)
        return false;  // gone for now (a swap's moment): the mapping still holds the file
    return FileIdentity(status) != m_nIdentity || FileTime(status) != m_nTime ||
           static_cast<uintmax_t>(status.st_size) != m_nSize;
}

void CMappedFile::Close()
{
    if (m_nGuard >= 0)
        UnguardMapping(m_nGuard);
    m_nGuard = -1;
    if (m_bMapped)
        munmap(const_cast<unsigned char*>(m_pData), m_nSize);
    m_vecData.clear();
    m_pData = nullptr;
    m_nSize = 0;
    m_bMapped = false;
}
