// base: the POSIX half of file access: opening, syncing, moving and mapping.
#include "base/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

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
    // An empty file passes, but skips mmap, which rejects length 0: Open then returns true with a
    // null pointer and size 0.
    bool bOpened = fstat(nFile, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
                   static_cast<uintmax_t>(status.st_size) <= SIZE_MAX;
    if (bOpened && status.st_size > 0)
    {
        void* pMap =
            mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, nFile, 0);
        bOpened = pMap != MAP_FAILED;
        if (bOpened)
        {
            madvise(pMap, static_cast<std::size_t>(status.st_size), MADV_RANDOM);
            m_pData = static_cast<const unsigned char*>(pMap);
            m_nSize = static_cast<std::size_t>(status.st_size);
            m_bMapped = true;
        }
    }
    // The mapping outlives its descriptor.
    close(nFile);
    return bOpened;
}

void CMappedFile::Close()
{
    if (m_bMapped)
        munmap(const_cast<unsigned char*>(m_pData), m_nSize);
    m_pData = nullptr;
    m_nSize = 0;
    m_bMapped = false;
}
