// The file operations of a swap (move, write whole, sync, remove), each a step that tests can fail or stop at.
#pragma once

#include <filesystem>
#include <string>

// The file operations of a swap, each a step that tests can fail or stop at.
class CSwapFiles
{
public:
    virtual ~CSwapFiles() = default;
    // Called before each step of a swap or a repair, with its name ("journal",
    // "marker aside", "retire nmean.ext", "place nmean.tre", "place ngdb.id",
    // "journal remove", "undo nmean.cor", "undo ngdb.id", ...). The default stops
    // the process (exit status 86) at the step named by the environment variable
    // NGDB_TEST_STOP_AT, for the tests of what a crash leaves behind.
    virtual void Reached(const std::string& strStep);
    // Moves a file within one volume, replacing a file at pathTo (a stray file
    // cannot block it). Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING and
    // MOVEFILE_WRITE_THROUGH, tried again for about half a second while another
    // program's open blocks it; POSIX: rename.
    virtual bool Move(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                      std::string& strReason);
    // Writes strBytes as the whole new content of path: into a temporary file beside
    // it, written through to the disk, then moved over it.
    virtual bool WriteWhole(const std::filesystem::path& path, const std::string& strBytes,
                            std::string& strReason);
    // Writes a folder's entries through to the disk (best effort where the system
    // cannot: Windows flushes a folder only where it may open it for writing).
    virtual void SyncFolder(const std::filesystem::path& path);
    virtual bool Remove(const std::filesystem::path& path);
};
