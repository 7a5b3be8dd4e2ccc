// CSwapFiles: the real file operations of a swap, and the stop at a named step for the crash tests.
#include "tools/ngdb/builder/SwapFiles.h"

#include "base/Files.h"
#include "base/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace
{
// Carries out the file steps of a swap on the real disk and can end the process at one named step.
// WriteWhole finishes through the virtual Move, so an override of Move also decides whether a
// whole write succeeds. Failures come back as false, and no state is kept between calls.
constexpr int kStoppedAtStepStatus = 86;
}  // namespace

void CSwapFiles::Reached(const std::string& strStep)
{
    const char* pszStopAt = std::getenv("NGDB_TEST_STOP_AT");
    if (pszStopAt != nullptr && strStep == pszStopAt)
    {
        // _Exit runs no destructors or exit handlers and need not flush streams, so buffered
        // output is pushed out first and nothing else is tidied up.
        std::fflush(nullptr);
        std::_Exit(kStoppedAtStepStatus);
    }
}

bool CSwapFiles::Move(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                      std::string& strReason)
{
    return MoveFileOver(pathFrom, pathTo, strReason);
}

bool CSwapFiles::WriteWhole(const std::filesystem::path& path, const std::string& strBytes,
                            std::string& strReason)
{
    std::filesystem::path pathTemporary = path;
    pathTemporary += ".tmp";
    std::FILE* pFile = OpenFile(pathTemporary, "wb");
    if (pFile == nullptr)
    {
        strReason = PathToUtf8(pathTemporary) + ": " + std::strerror(errno);
        return false;
    }
    const bool bWritten = std::fwrite(strBytes.data(), 1, strBytes.size(), pFile) == strBytes.size();
    const bool bSynced = bWritten && SyncFile(pFile);
    // fclose stands first so that the file is closed even after a failed write, before it is
    // removed.
    if (std::fclose(pFile) != 0 || !bSynced)
    {
        strReason = PathToUtf8(pathTemporary) + ": write error (disk full?)";
        std::error_code error;
        std::filesystem::remove(pathTemporary, error);
        return false;
    }
    if (!Move(pathTemporary, path, strReason))
    {
        std::error_code error;
        std::filesystem::remove(pathTemporary, error);
        return false;
    }
    return true;
}

void CSwapFiles::SyncFolder(const std::filesystem::path& path)
{
    ::SyncFolder(path);
}

bool CSwapFiles::Remove(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
    // A file that was already absent sets no error and counts as removed.
    return !error;
}
