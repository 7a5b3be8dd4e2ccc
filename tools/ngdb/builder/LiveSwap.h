// Putting a freshly built database into a folder that a running viewer may be reading, and mending a swap that was cut short.
#pragma once

#include "tools/ngdb/builder/SwapFiles.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The names ngdb gives its own entries in a database folder: a staging folder per
// build (".ngdb-new-" and digits), retired folders (".ngdb-old-" and digits), the
// swap journal (".ngdb-swap", engine/SwapGuard.h) and the lock (BuildLock.h). Only
// names of exactly this form are ever removed: a keeper's ".ngdb-older" is not ours.
constexpr const char* kStagingFolderPrefix = ".ngdb-new-";
constexpr const char* kRetiredFolderPrefix = ".ngdb-old-";
bool IsStagingFolderName(const std::string& strName);
bool IsRetiredFolderName(const std::string& strName);

// The marker's line: "NGDB-BUILD <generation> <16 hex digits>\n", unique to one build
// (the digits mix the time, the process and a counter).
std::string MakeMarkerText(uint64_t nGeneration);
// The generation of a marker ngdb wrote; false for any other content (an empty
// marker of an older build, a data disc's own).
bool ParseMarkerGeneration(const std::string& strMarker, uint64_t& nGeneration);
// The generation of the marker in pathLive (0 when it is not ours or not there).
uint64_t ReadMarkerGeneration(const std::filesystem::path& pathLive);

// What PlaceDatabase and RepairSwap did.
enum class PlaceResult
{
    Placed,   // the new database is in place
    InUse,    // a file of the old database is held open; the old database is back
    Failed,   // something else went wrong; the old database is back (strReason says)
    Damaged,  // the swap could not be undone: the marker stays out, strReason says where each file is
};

struct SwapOptions
{
    CSwapFiles* m_pFiles = nullptr;  // nullptr: the real file system
    int m_nGatePauseMs = 200;        // the pause for viewers that only probe the marker
};

// Moves the complete database in pathStaging (nmean.ext, nmean.cor, nmean.tre and
// ngdb.id, all written through to the disk) into pathLive. The caller holds the
// folder's build lock.
//
// Readers (the engine's open, ngdb's commands) read the marker before and after
// they open the files, and count the open only when both readings are equal and
// no swap is at work (engine/SwapGuard.h). So, in this order:
//  1. the journal (.ngdb-swap) is written through: from now on a folder without
//     the marker is a folder being swapped, and a crash can be mended;
//  2. the marker is moved aside into a fresh retired folder, and a short pause
//     lets an older viewer, which only probes for the marker, open its files;
//  3. the old files are moved into the retired folder in the viewer's open order,
//     and the journal records that the new files go in next;
//  4. the new files are moved in, the marker last, and the folder is synced;
//  5. the journal is removed, and the retired and staging folders (a viewer on
//     Windows may hold old files open until its next search; the next build
//     removes what stays).
// A failure in 2 to 4 moves everything back, last first, and puts a marker with a
// new line in last, so that a reader that read the old marker before the swap
// cannot take the files for unchanged; when anything cannot be moved back the
// marker stays out, the journal stays for the next build or check, and strReason
// says where each file is.
PlaceResult PlaceDatabase(const std::filesystem::path& pathStaging, const std::filesystem::path& pathLive,
                          const SwapOptions& options, std::string& strReason);

// What RepairSwap found and did.
enum class RepairResult
{
    Nothing,   // no journal: no swap was cut short
    Finished,  // the new files were going in: the rest went in too
    Undone,    // the old files were going out: they are back
    Damaged,   // it could not be mended: strReport says where each file is
};

// Mends a swap that a crash or power cut cut short, from the journal in pathLive.
// The caller holds the folder's build lock. strReport says what happened.
RepairResult RepairSwap(const std::filesystem::path& pathLive, CSwapFiles* pFiles, std::string& strReport);

// Staging and retired folders in pathLive, by name (sorted).
std::vector<std::string> LeftoverFolders(const std::filesystem::path& pathLive);

// Removes the staging and retired folders that earlier builds left behind (best
// effort). The caller holds the folder's build lock and has repaired any swap.
void RemoveLeftoverFolders(const std::filesystem::path& pathLive);

// A staging folder of the build's own in pathLive; empty when none can be made.
std::filesystem::path MakeStagingFolder(const std::filesystem::path& pathLive);
