// PlaceDatabase: the marker as a gate, the old files retired in the viewer's open order, the new ones moved in.
#include "tools/ngdb/LiveSwap.h"

#include "engine/TableFiles.h"
#include "settings/DataDisc.h"

#include <cstdio>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <time.h>
#include <unistd.h>
#endif

namespace
{
// Long enough for a search that passed the marker to open its three files.
constexpr int kGatePauseMs = 200;

void PauseMs(int nMilliseconds)
{
#if defined(_WIN32)
    ::Sleep(static_cast<DWORD>(nMilliseconds));
#else
    struct timespec pause = {nMilliseconds / 1000, static_cast<long>(nMilliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
#endif
}

// The table's files in the order the viewer opens them.
std::vector<std::string> TableFileNames()
{
    // PlaceDatabase moves files out and in by this order, and ParseJournal accepts no other names
    // in the journal's list of old files.
    const std::string strBase = GetTableBaseName(kNamesTable);
    return {strBase + kTextFileExtension, strBase + kRecordFileExtension, strBase + kIndexFileExtension};
}

bool Exists(const std::filesystem::path& path)
{
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool Move(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo, std::string& strReason)
{
    std::error_code error;
    std::filesystem::rename(pathFrom, pathTo, error);
    if (!error)
        return true;
    strReason = error.message();
    return false;
}

// Moves back what was moved, last first; false when something could not be.
bool Undo(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& vecMoves)
{
    bool bUndone = true;
    std::string strIgnored;
    for (auto it = vecMoves.rbegin(); it != vecMoves.rend(); ++it)
        bUndone = Move(it->second, it->first, strIgnored) && bUndone;
    return bUndone;
}
}  // namespace

bool SyncFile(std::FILE* pFile)
{
    if (std::fflush(pFile) != 0)
        return false;
#if defined(_WIN32)
    return _commit(_fileno(pFile)) == 0;
#else
    return fsync(fileno(pFile)) == 0;
#endif
}

void RemoveRetiredFolders(const std::filesystem::path& pathLive)
{
    std::error_code error;
    std::vector<std::filesystem::path> vecRetired;
    for (std::filesystem::directory_iterator it(pathLive, error), end; !error && it != end;
         it.increment(error))
    {
        if (it->path().filename().string().rfind(kRetiredFolderPrefix, 0) == 0)
            vecRetired.push_back(it->path());
    }
    for (const std::filesystem::path& path : vecRetired)
        std::filesystem::remove_all(path, error);
}

PlaceResult PlaceDatabase(const std::filesystem::path& pathStaging, const std::filesystem::path& pathLive,
                          std::string& strReason)
{
    const std::vector<std::string> vecTables = TableFileNames();
    bool bLive = Exists(pathLive / kDataDiscMarker);
    for (const std::string& strName : vecTables)
        bLive = bLive || Exists(pathLive / strName);

    // Moves done so far, to be undone on failure: (from, to).
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> vecMoves;
    std::string strWhy;
    if (bLive)
    {
        std::filesystem::path pathRetired;
        std::error_code error;
        for (int nAttempt = 0; nAttempt < 1000 && pathRetired.empty(); ++nAttempt)
        {
            const std::filesystem::path pathCandidate =
                pathLive / (std::string(kRetiredFolderPrefix) + "-" + std::to_string(nAttempt));
            if (std::filesystem::create_directory(pathCandidate, error) && !error)
                pathRetired = pathCandidate;
        }
        if (pathRetired.empty())
        {
            strReason = "cannot create a folder for the replaced files in the database folder";
            return PlaceResult::Failed;
        }

        // 1. The gate: no marker, no search begins.
        if (Exists(pathLive / kDataDiscMarker))
        {
            if (!Move(pathLive / kDataDiscMarker, pathRetired / kDataDiscMarker, strWhy))
            {
                std::filesystem::remove_all(pathRetired, error);
                strReason = std::string(kDataDiscMarker) + ": cannot be moved aside: " + strWhy;
                return PlaceResult::InUse;
            }
            vecMoves.emplace_back(pathLive / kDataDiscMarker, pathRetired / kDataDiscMarker);
            // 2. A search that had found the marker opens its files meanwhile.
            PauseMs(kGatePauseMs);
        }
        // 3. The old files aside, in the viewer's open order.
        for (const std::string& strName : vecTables)
        {
            if (!Exists(pathLive / strName))
                continue;
            if (!Move(pathLive / strName, pathRetired / strName, strWhy))
            {
                const bool bUndone = Undo(vecMoves);
                std::filesystem::remove_all(pathRetired, error);
                strReason =
                    strName + " is in use (held open by a running viewer or another program?): " + strWhy;
                if (!bUndone)
                {
                    strReason += "; the replaced files could not all be moved back: they are in " +
                                 pathRetired.string();
                    return PlaceResult::Damaged;
                }
                return PlaceResult::InUse;
            }
            vecMoves.emplace_back(pathLive / strName, pathRetired / strName);
        }
    }

    // 4. The new files in, the marker last.
    std::vector<std::string> vecNew = vecTables;
    vecNew.push_back(kDataDiscMarker);
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> vecMovesIn;
    for (const std::string& strName : vecNew)
    {
        if (!Move(pathStaging / strName, pathLive / strName, strWhy))
        {
            const bool bUndone = Undo(vecMovesIn) && Undo(vecMoves);
            strReason = strName + ": cannot be moved into place: " + strWhy;
            if (!bUndone)
            {
                strReason += "; the old files could not all be moved back (see the folders " +
                             std::string(kRetiredFolderPrefix) + "-* and " + kStagingFolderName + ")";
                return PlaceResult::Damaged;
            }
            return PlaceResult::Failed;
        }
        vecMovesIn.emplace_back(pathStaging / strName, pathLive / strName);
    }
    // 5. The replaced files go (a viewer may still hold them; then the next build removes them).
    RemoveRetiredFolders(pathLive);
    std::error_code error;
    std::filesystem::remove_all(pathStaging, error);
    return PlaceResult::Placed;
}
