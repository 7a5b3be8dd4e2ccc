// Putting a freshly built database into a folder that a running viewer may be reading.
#pragma once

#include <filesystem>
#include <string>

// The staging folder inside a database folder, where a build writes before the swap.
constexpr const char* kStagingFolderName = ".ngdb-new";
// The prefix of the folder that holds the replaced files during a swap.
constexpr const char* kRetiredFolderPrefix = ".ngdb-old";

// What PlaceDatabase did.
enum class PlaceResult
{
    Placed,   // the new database is in place
    InUse,    // a file of the old database is held open; the old database is unchanged
    Failed,   // something else went wrong; the old database is unchanged (strReason says)
    Damaged,  // the swap could not be undone; strReason says where the files are
};

// Moves the complete database in pathStaging (nmean.ext, nmean.cor, nmean.tre and
// ngdb.id, all written and flushed) into pathLive.
//
// The viewer checks the marker ngdb.id before each search, then opens nmean.ext,
// nmean.cor and nmean.tre, in that order, and keeps them open until its next
// search. So, when pathLive already holds a database:
//  1. the marker is moved aside first: a search that begins now finds no database
//     (the viewer asks for the data disc; after OK it reads the new one), and
//     never a mixture of old and new files;
//  2. a short pause lets a search that had already passed the marker finish
//     opening its three files;
//  3. the old files are moved into a fresh retired folder in the viewer's open
//     order; on Windows a file that another program holds open without sharing
//     its deletion cannot be moved, and then everything is moved back, the marker
//     last, and the result is InUse;
//  4. the new files are moved in, the marker last;
//  5. the retired folder is removed (on Windows a viewer may still read the old
//     files through its open handles until its next search; the folder then
//     stays and is removed by the next build).
// Each file appears whole at once (a rename in the same folder), never half written.
PlaceResult PlaceDatabase(const std::filesystem::path& pathStaging, const std::filesystem::path& pathLive,
                          std::string& strReason);

// Removes retired folders that earlier swaps left behind (best effort).
void RemoveRetiredFolders(const std::filesystem::path& pathLive);

// Writes a file's data through to the disk (best effort): a replaced database is
// only thrown away once the new one is safely stored.
bool SyncFile(std::FILE* pFile);
