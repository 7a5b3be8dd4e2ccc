// PlaceDatabase and RepairSwap: the journal, the marker out first and in last, moves that replace, folders synced.
#include "tools/ngdb/builder/LiveSwap.h"

#include "base/Files.h"
#include "base/Platform.h"
#include "engine/SwapGuard.h"
#include "engine/TableFiles.h"
#include "settings/DataDisc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>

namespace
{
// Swaps a staged database into a live folder by moving files, and after a crash carries the swap
// back or forward from a journal. PlaceDatabase fills a SwapJournal, writes it, then moves the old
// files out and the new ones in; the moves of table files are kept in a MoveList, which UndoSwap
// runs backwards when a later step fails. RepairSwap has no such list and works from the journal
// and from which files exist: step "retire" sends it back, step "place" sends it forward. Both end
// in EndSwap once the folder is whole, and both need the marker to be the last file in.
constexpr const char* kMarkerLinePrefix = "NGDB-BUILD ";
constexpr const char* kJournalFirstLine = "NGDB-SWAP";
constexpr const char* kStepRetire = "retire";  // the marker and the old files are going out
constexpr const char* kStepPlace = "place";    // the new files are going in

// The table's files in the order the viewer opens them.
std::vector<std::string> TableFileNames()
{
    const std::string strBase = GetTableBaseName(kNamesTable);
    return {strBase + kTextFileExtension, strBase + kRecordFileExtension, strBase + kIndexFileExtension};
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// True only for the prefix followed by one or more digits and nothing else. With ".ngdb-old-" the
// name ".ngdb-old-12" passes, while ".ngdb-old-" (no digit), ".ngdb-old-12a" and ".ngdb-older" are
// refused. Folder removal relies on this, so loosening it would delete folders that belong to
// others.
bool HasDigitsAfter(const std::string& strName, const char* pszPrefix)
{
    const std::size_t nPrefix = std::strlen(pszPrefix);
    if (strName.size() <= nPrefix || strName.compare(0, nPrefix, pszPrefix) != 0)
        return false;
    for (std::size_t i = nPrefix; i < strName.size(); ++i)
    {
        if (strName[i] < '0' || strName[i] > '9')
            return false;
    }
    return true;
}

// A small file's bytes (at most nLimit); empty when it cannot be read.
std::string ReadSmallFile(const std::filesystem::path& path, std::size_t nLimit)
{
    std::string strBytes;
    std::FILE* pFile = OpenFile(path, "rb");
    if (pFile == nullptr)
        return strBytes;
    char abBuffer[256];
    std::size_t nRead = 0;
    // The limit is tested before each read, and the last block is cut to fit. With a limit of 300
    // the first read adds 256 bytes and the second adds at most 44.
    while (strBytes.size() < nLimit && (nRead = std::fread(abBuffer, 1, sizeof(abBuffer), pFile)) > 0)
        strBytes.append(abBuffer, nRead < nLimit - strBytes.size() ? nRead : nLimit - strBytes.size());
    std::fclose(pFile);
    return strBytes;
}

// A fresh folder pszPrefix + digits in pathLive; empty when none can be made.
std::filesystem::path MakeNumberedFolder(const std::filesystem::path& pathLive, const char* pszPrefix,
                                         unsigned long nFirst)
{
    std::error_code error;
    for (unsigned long n = 0; n < 1000; ++n)
    {
        const std::filesystem::path pathCandidate = pathLive / (pszPrefix + std::to_string(nFirst + n));
        // create_directory returns false without an error when the name is taken, so one call both
        // tests and claims the number. If 4321 exists, 4322 is tried next; after 1000 numbers the
        // caller gets an empty path.
        if (std::filesystem::create_directory(pathCandidate, error) && !error)
            return pathCandidate;
    }
    return std::filesystem::path();
}

// The swap journal: which step was reached and where the files went.
struct SwapJournal
{
    std::string m_strStep;
    std::string m_strStaging;           // folder name in the live folder
    std::string m_strRetired;           // folder name, or empty when nothing was there
    std::vector<std::string> m_vecOld;  // the table files the live folder held
    bool m_bOldMarker = false;          // the live folder held a marker
    std::string m_strBuild;             // the new marker's line
};

// Writes seven lines that ParseJournal must be able to read back: the first line, then step,
// staging, retired, old, marker and build. An empty retired name is written as "-", and with no
// old files the "old" line stands alone. Change the two functions together.
std::string JournalText(const SwapJournal& journal)
{
    std::string strText = std::string(kJournalFirstLine) + "\n";
    strText += "step " + journal.m_strStep + "\n";
    strText += "staging " + journal.m_strStaging + "\n";
    strText += "retired " + (journal.m_strRetired.empty() ? std::string("-") : journal.m_strRetired) + "\n";
    strText += "old";
    for (const std::string& strName : journal.m_vecOld)
        strText += " " + strName;
    strText += "\nmarker " + std::string(journal.m_bOldMarker ? "yes" : "no") + "\n";
    strText += "build " + journal.m_strBuild + "\n";
    return strText;
}

// Accepts a journal only when its first line matches, its lines are all known and each of the
// seven parts was seen, so one cut off before its last part is refused. Folder names must have
// ngdb's own form and old files must be table names, because RepairSwap moves and deletes by these
// names. On false the journal may be half filled and must not be used.
bool ParseJournal(const std::string& strText, SwapJournal& journal)
{
    std::size_t nAt = 0;
    int nLine = 0;
    bool abSeen[7] = {};
    while (nAt < strText.size())
    {
        std::size_t nEnd = strText.find('\n', nAt);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = strText.substr(nAt, nEnd - nAt);
        // A last line without a newline sets this one past the end, which ends the loop.
        nAt = nEnd + 1;
        if (nLine++ == 0)
        {
            if (strLine != kJournalFirstLine)
                return false;
            abSeen[0] = true;
            continue;
        }
        // A line without a space is all key and has an empty value, which is how "old" with no
        // files is read.
        const std::size_t nSpace = strLine.find(' ');
        const std::string strKey = strLine.substr(0, nSpace);
        const std::string strValue = nSpace == std::string::npos ? std::string() : strLine.substr(nSpace + 1);
        if (strKey == "step" && (strValue == kStepRetire || strValue == kStepPlace))
            journal.m_strStep = strValue, abSeen[1] = true;
        else if (strKey == "staging" && IsStagingFolderName(strValue))
            journal.m_strStaging = strValue, abSeen[2] = true;
        else if (strKey == "retired" && (strValue == "-" || IsRetiredFolderName(strValue)))
            journal.m_strRetired = strValue == "-" ? std::string() : strValue, abSeen[3] = true;
        else if (strKey == "old")
        {
            abSeen[4] = true;
            const std::vector<std::string> vecTables = TableFileNames();
            std::size_t nFrom = 0;
            while (nFrom < strValue.size())
            {
                std::size_t nTo = strValue.find(' ', nFrom);
                if (nTo == std::string::npos)
                    nTo = strValue.size();
                const std::string strName = strValue.substr(nFrom, nTo - nFrom);
                bool bKnown = false;
                for (const std::string& strTable : vecTables)
                    bKnown = bKnown || strTable == strName;
                if (!bKnown)
                    return false;
                journal.m_vecOld.push_back(strName);
                nFrom = nTo + 1;
            }
        }
        else if (strKey == "marker" && (strValue == "yes" || strValue == "no"))
            journal.m_bOldMarker = strValue == "yes", abSeen[5] = true;
        else if (strKey == "build")
            journal.m_strBuild = strValue, abSeen[6] = true;
        else if (!strLine.empty())
            return false;
    }
    // Each flag stands for one part of the journal; a single missing part makes the whole journal
    // unusable.
    for (const bool bSeen : abSeen)
    {
        if (!bSeen)
            return false;
    }
    return true;
}

CSwapFiles& RealFiles()
{
    static CSwapFiles files;
    return files;
}

bool WriteJournal(CSwapFiles& files, const std::filesystem::path& pathLive, const SwapJournal& journal,
                  std::string& strReason)
{
    if (!files.WriteWhole(pathLive / kSwapJournalName, JournalText(journal), strReason))
        return false;
    // The folder is synced too, so that the journal's own entry is on the disk before the caller
    // moves anything.
    files.SyncFolder(pathLive);
    return true;
}

// Where each file of the database is, for a message after a failed undo or repair.
std::string WhereTheFilesAre(const std::filesystem::path& pathLive, const SwapJournal& journal)
{
    std::vector<std::string> vecNames = TableFileNames();
    vecNames.push_back(kDataDiscMarker);
    std::string strWhere;
    for (const std::string& strName : vecNames)
    {
        std::vector<std::string> vecPlaces;
        if (Exists(pathLive / strName))
            vecPlaces.push_back(PathToUtf8(pathLive / strName));
        if (!journal.m_strRetired.empty() && Exists(pathLive / journal.m_strRetired / strName))
            vecPlaces.push_back(PathToUtf8(pathLive / journal.m_strRetired / strName) + " (old)");
        if (Exists(pathLive / journal.m_strStaging / strName))
            vecPlaces.push_back(PathToUtf8(pathLive / journal.m_strStaging / strName) + " (new)");
        strWhere += "; " + strName + ": ";
        if (vecPlaces.empty())
            strWhere += "nowhere";
        for (std::size_t i = 0; i < vecPlaces.size(); ++i)
            strWhere += (i == 0 ? "" : " and ") + vecPlaces[i];
    }
    return strWhere;
}

// A marker with a new line for a folder whose old files are back: a reader that
// read the old marker before the swap must not take what it opened for unchanged.
bool PutBackMarker(CSwapFiles& files, const std::filesystem::path& pathLive, uint64_t nGeneration,
                   std::string& strReason)
{
    files.Reached("undo " + std::string(kDataDiscMarker));
    // The generation stays the same but the digits are new, so a reader that compares its two
    // readings sees a change.
    return files.WriteWhole(pathLive / kDataDiscMarker, MakeMarkerText(nGeneration), strReason);
}

void RemoveSwapFolders(const std::filesystem::path& pathLive, const SwapJournal& journal)
{
    std::error_code error;
    // An empty name must not get as far as remove_all: pathLive joined with an empty name is the
    // live folder itself, and the whole database would go.
    if (!journal.m_strRetired.empty())
        std::filesystem::remove_all(pathLive / journal.m_strRetired, error);
    std::filesystem::remove_all(pathLive / journal.m_strStaging, error);
}

// The end of a swap, done or repaired: the folder synced with its files in place,
// then the journal goes (synced), then what was replaced.
void EndSwap(CSwapFiles& files, const std::filesystem::path& pathLive, const SwapJournal& journal)
{
    // The order matters. If the journal's removal reached the disk before the moves did, a power
    // cut could leave a half-swapped folder with nothing to mend it from. The folders are deleted
    // after the second sync, so a journal that survives still finds the folders it names.
    files.SyncFolder(pathLive);
    files.Reached("journal remove");
    files.Remove(pathLive / kSwapJournalName);
    files.SyncFolder(pathLive);
    RemoveSwapFolders(pathLive, journal);
}

// A move done by a swap, to be undone: (from, to).
using MoveList = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

// Moves the table files back (last first), then puts a marker back with a new line
// when the marker had been moved out or a new file had come in. False, with the
// marker kept out, when a file could not be moved back.
bool UndoSwap(CSwapFiles& files, const std::filesystem::path& pathLive, const SwapJournal& journal,
              const MoveList& vecMoves, bool bMarkerOut, uint64_t nOldGeneration, std::string& strReason)
{
    bool bUndone = true;
    // Backwards, because a name may have been used twice. If nmean.ext went out and the new
    // nmean.ext came in, the new one must return to staging before the old one can take its place
    // again.
    for (auto it = vecMoves.rbegin(); it != vecMoves.rend(); ++it)
    {
        files.Reached("undo " + PathToUtf8(it->first.filename()));
        std::string strWhy;
        if (!files.Move(it->second, it->first, strWhy))
        {
            bUndone = false;
            strReason += "; " + PathToUtf8(it->second) + " could not be moved back: " + strWhy;
        }
    }
    // The marker tells readers that the folder is whole, so it returns only when all the moves
    // were undone. If neither the marker nor a file had moved, there is nothing to announce and no
    // marker is written.
    if (bUndone && (bMarkerOut || !vecMoves.empty()))
    {
        std::string strWhy;
        if (!PutBackMarker(files, pathLive, nOldGeneration, strWhy))
        {
            bUndone = false;
            strReason += "; the marker could not be put back: " + strWhy;
        }
    }
    if (!bUndone)
    {
        strReason += "; the marker is kept out, so viewers ask for the data disc rather than read a "
                     "mixture, and ngdb build or ngdb check will try to mend it" +
                     WhereTheFilesAre(pathLive, journal);
        return false;
    }
    files.SyncFolder(pathLive);
    files.Reached("undo journal remove");
    files.Remove(pathLive / kSwapJournalName);
    files.SyncFolder(pathLive);
    std::error_code error;
    // Only the retired folder goes, which by now holds no more than the old marker. The staging
    // folder, with the new files back in it, is left to the caller.
    if (!journal.m_strRetired.empty())
        std::filesystem::remove_all(pathLive / journal.m_strRetired, error);
    return true;
}
}  // namespace

bool IsStagingFolderName(const std::string& strName)
{
    return HasDigitsAfter(strName, kStagingFolderPrefix);
}

bool IsRetiredFolderName(const std::string& strName)
{
    return HasDigitsAfter(strName, kRetiredFolderPrefix);
}

std::string MakeMarkerText(uint64_t nGeneration)
{
    static std::atomic<uint64_t> s_nCounter(0);
    uint64_t nMix = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    nMix ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 17;
    nMix ^= static_cast<uint64_t>(CurrentProcessId()) << 40;
    // The counter makes two calls in the same clock tick of one process differ. The steps after it
    // can be reversed, so they never turn two different values into the same one.
    nMix += (++s_nCounter) * 0x9E3779B97F4A7C15ull;
    // A final mix, so that builds close in time differ in every digit.
    nMix ^= nMix >> 33;
    nMix *= 0xFF51AFD7ED558CCDull;
    nMix ^= nMix >> 33;
    char szLine[64];
    // The longest line is 11 characters of prefix, 20 digits, a space, 16 hex digits, the newline
    // and the closing zero, 50 in all, so it fits in the 64 bytes.
    std::snprintf(szLine, sizeof(szLine), "%s%llu %016llx\n", kMarkerLinePrefix,
                  static_cast<unsigned long long>(nGeneration), static_cast<unsigned long long>(nMix));
    return szLine;
}

bool ParseMarkerGeneration(const std::string& strMarker, uint64_t& nGeneration)
{
    nGeneration = 0;
    const std::size_t nPrefix = std::strlen(kMarkerLinePrefix);
    if (strMarker.compare(0, nPrefix, kMarkerLinePrefix) != 0)
        return false;
    std::size_t i = nPrefix;
    uint64_t nValue = 0;
    const std::size_t nFirstDigit = i;
    // Nineteen digits at most, since the largest such number, 9999999999999999999, still fits in
    // 64 bits. A twentieth digit is then found where the space should be, and the marker is
    // refused. "NGDB-BUILD 42 " followed by digits gives 42; what follows the space is not
    // checked.
    while (i < strMarker.size() && strMarker[i] >= '0' && strMarker[i] <= '9' && i - nFirstDigit < 19)
        nValue = nValue * 10 + static_cast<uint64_t>(strMarker[i++] - '0');
    if (i == nFirstDigit || i >= strMarker.size() || strMarker[i] != ' ')
        return false;
    nGeneration = nValue;
    return true;
}

uint64_t ReadMarkerGeneration(const std::filesystem::path& pathLive)
{
    uint64_t nGeneration = 0;
    // The result can be ignored because the parser sets the generation to 0 before it looks at the
    // text.
    ParseMarkerGeneration(ReadSmallFile(pathLive / kDataDiscMarker, kMarkerReadLimit), nGeneration);
    return nGeneration;
}

std::vector<std::string> LeftoverFolders(const std::filesystem::path& pathLive)
{
    std::vector<std::string> vecFolders;
    std::error_code error;
    // An error ends the walk quietly, and the names found so far are returned.
    for (std::filesystem::directory_iterator it(pathLive, error), end; !error && it != end;
         it.increment(error))
    {
        const std::string strName = PathToUtf8(it->path().filename());
        if (IsStagingFolderName(strName) || IsRetiredFolderName(strName))
            vecFolders.push_back(strName);
    }
    std::sort(vecFolders.begin(), vecFolders.end());
    return vecFolders;
}

// Run this only after RepairSwap: until a cut-short swap is mended, a staging or retired folder
// can hold the only copy of a table file. The names are gathered first, so nothing is deleted
// while the folder is being walked.
void RemoveLeftoverFolders(const std::filesystem::path& pathLive)
{
    for (const std::string& strName : LeftoverFolders(pathLive))
    {
        std::error_code error;
        std::filesystem::remove_all(pathLive / PathFromUtf8(strName), error);
    }
}

std::filesystem::path MakeStagingFolder(const std::filesystem::path& pathLive)
{
    // Numbering starts at the process id, which keeps builds in different processes apart. The
    // folder lies inside the live folder, so files move into place without leaving its file
    // system.
    return MakeNumberedFolder(pathLive, kStagingFolderPrefix, CurrentProcessId());
}

PlaceResult PlaceDatabase(const std::filesystem::path& pathStaging, const std::filesystem::path& pathLive,
                          const SwapOptions& options, std::string& strReason)
{
    CSwapFiles& files = options.m_pFiles != nullptr ? *options.m_pFiles : RealFiles();
    const std::vector<std::string> vecTables = TableFileNames();
    SwapJournal journal;
    journal.m_strStep = kStepRetire;
    journal.m_strStaging = PathToUtf8(pathStaging.filename());
    journal.m_bOldMarker = Exists(pathLive / kDataDiscMarker);
    for (const std::string& strName : vecTables)
    {
        if (Exists(pathLive / strName))
            journal.m_vecOld.push_back(strName);
    }
    journal.m_strBuild = ReadSmallFile(pathStaging / kDataDiscMarker, kMarkerReadLimit);
    // The journal holds one item per line, so the marker's newline must go before its text is
    // stored there.
    while (!journal.m_strBuild.empty() && journal.m_strBuild.back() == '\n')
        journal.m_strBuild.pop_back();
    // Read now, while the marker is still in the live folder; an undo needs the number after the
    // marker has been moved away.
    const uint64_t nOldGeneration = ReadMarkerGeneration(pathLive);

    std::filesystem::path pathRetired;
    // A folder with no marker and no table files has nothing to retire, so no retired folder is
    // made and the journal says "-".
    if (journal.m_bOldMarker || !journal.m_vecOld.empty())
    {
        pathRetired = MakeNumberedFolder(pathLive, kRetiredFolderPrefix, 0);
        if (pathRetired.empty())
        {
            strReason = "cannot create a folder for the replaced files in the database folder";
            return PlaceResult::Failed;
        }
        journal.m_strRetired = PathToUtf8(pathRetired.filename());
    }
    std::error_code error;

    // 1. The journal: a folder without its marker is now a folder being swapped.
    files.Reached("journal");
    std::string strWhy;
    // Nothing has been moved yet, so a failure here only has to take away the empty retired
    // folder.
    if (!WriteJournal(files, pathLive, journal, strWhy))
    {
        if (!pathRetired.empty())
            std::filesystem::remove_all(pathRetired, error);
        strReason = "cannot write the swap journal: " + strWhy;
        return PlaceResult::Failed;
    }

    MoveList vecMoves;  // the table files moved so far (the marker is not among them)
    bool bMarkerOut = false;
    // 2. The marker out, then a pause for viewers that only probe for it.
    if (journal.m_bOldMarker)
    {
        files.Reached("marker aside");
        if (!files.Move(pathLive / kDataDiscMarker, pathRetired / kDataDiscMarker, strWhy))
        {
            // The marker never left and no table has moved, so dropping the journal and the empty
            // retired folder is the whole undo.
            files.Remove(pathLive / kSwapJournalName);
            std::filesystem::remove_all(pathRetired, error);
            strReason = std::string(kDataDiscMarker) + ": cannot be moved aside: " + strWhy;
            return PlaceResult::InUse;
        }
        bMarkerOut = true;
        if (options.m_nGatePauseMs > 0)
            PlatformSleep(static_cast<unsigned>(options.m_nGatePauseMs));
    }
    // 3. The old files out, in the viewer's open order.
    for (const std::string& strName : journal.m_vecOld)
    {
        files.Reached("retire " + strName);
        if (!files.Move(pathLive / strName, pathRetired / strName, strWhy))
        {
            strReason = strName + " is in use (held open by a running viewer or another program?): " + strWhy;
            if (!UndoSwap(files, pathLive, journal, vecMoves, bMarkerOut, nOldGeneration, strReason))
                return PlaceResult::Damaged;
            return PlaceResult::InUse;
        }
        // Noted only after the move has succeeded, so an undo never tries to return a file that
        // did not leave.
        vecMoves.emplace_back(pathLive / strName, pathRetired / strName);
    }
    // Both ends of the moves are synced before the journal says "place", so the disk does not hold
    // that step ahead of the moves it stands on.
    if (!pathRetired.empty())
        files.SyncFolder(pathRetired);
    files.SyncFolder(pathLive);
    // This is the turning point: a crash before this write is repaired by bringing the old files
    // back, a crash after it by moving the rest of the new ones in.
    journal.m_strStep = kStepPlace;
    files.Reached("journal place");
    if (!WriteJournal(files, pathLive, journal, strWhy))
    {
        strReason = "cannot write the swap journal: " + strWhy;
        if (!UndoSwap(files, pathLive, journal, vecMoves, bMarkerOut, nOldGeneration, strReason))
            return PlaceResult::Damaged;
        return PlaceResult::Failed;
    }

    // 4. The new files in, the marker last.
    std::vector<std::string> vecNew = vecTables;
    // The marker comes after the tables, so a reader that finds it finds a complete set.
    vecNew.push_back(kDataDiscMarker);
    for (const std::string& strName : vecNew)
    {
        files.Reached("place " + strName);
        if (!files.Move(pathStaging / strName, pathLive / strName, strWhy))
        {
            strReason = strName + ": cannot be moved into place: " + strWhy;
            if (!UndoSwap(files, pathLive, journal, vecMoves, bMarkerOut, nOldGeneration, strReason))
                return PlaceResult::Damaged;
            return PlaceResult::Failed;
        }
        // Undone in reverse: the new file back to staging (and the old one back after it).
        vecMoves.emplace_back(pathStaging / strName, pathLive / strName);
    }

    // 5. Done: the journal goes, then what was replaced.
    EndSwap(files, pathLive, journal);
    return PlaceResult::Placed;
}

RepairResult RepairSwap(const std::filesystem::path& pathLive, CSwapFiles* pFiles, std::string& strReport)
{
    CSwapFiles& files = pFiles != nullptr ? *pFiles : RealFiles();
    const std::filesystem::path pathJournal = pathLive / kSwapJournalName;
    if (!Exists(pathJournal))
        return RepairResult::Nothing;
    SwapJournal journal;
    // An unreadable journal gives no sure way back or forward, so no file is touched and the
    // journal stays.
    if (!ParseJournal(ReadSmallFile(pathJournal, 4096), journal))
    {
        strReport = PathToUtf8(pathJournal) +
                    ": a swap journal that cannot be read (left as it is; viewers ask for the data disc "
                    "while the marker is out)";
        return RepairResult::Damaged;
    }
    const std::filesystem::path pathStaging = pathLive / journal.m_strStaging;
    // Kept empty when nothing was retired, since joining an empty name would point at the live
    // folder itself.
    const std::filesystem::path pathRetired =
        journal.m_strRetired.empty() ? std::filesystem::path() : pathLive / journal.m_strRetired;
    const std::vector<std::string> vecTables = TableFileNames();
    std::string strWhy;

    if (journal.m_strStep == kStepRetire)
    {
        // The old files were going out: back with them, last first.
        bool bBack = true;
        for (auto it = journal.m_vecOld.rbegin(); it != journal.m_vecOld.rend(); ++it)
        {
            // A file still in the live folder never left, and one missing from both places is
            // caught by the check below. If the swap was cut after nmean.ext went out, only
            // nmean.ext is moved back.
            if (Exists(pathLive / *it) || pathRetired.empty() || !Exists(pathRetired / *it))
                continue;
            files.Reached("undo " + *it);
            if (!files.Move(pathRetired / *it, pathLive / *it, strWhy))
                strReport += "; " + *it + " could not be moved back: " + strWhy;
        }
        for (const std::string& strName : journal.m_vecOld)
            bBack = bBack && Exists(pathLive / strName);
        // A marker still in place means the swap stopped before its first move, so the marker is
        // left as it is.
        const bool bMarkerOut = !Exists(pathLive / kDataDiscMarker);
        if (bBack && bMarkerOut && journal.m_bOldMarker)
        {
            // The old marker was moved into the retired folder, so its generation is read there;
            // without a readable one the new line gets 0.
            const uint64_t nGeneration = pathRetired.empty() ? 0 : ReadMarkerGeneration(pathRetired);
            if (!PutBackMarker(files, pathLive, nGeneration, strWhy))
            {
                bBack = false;
                strReport += "; the marker could not be put back: " + strWhy;
            }
        }
        if (!bBack)
        {
            // The messages gathered so far each begin with "; ", so the opening words are put in
            // front of them.
            strReport = "a swap that was cut short could not be undone" + strReport +
                        "; the marker is kept out" + WhereTheFilesAre(pathLive, journal);
            return RepairResult::Damaged;
        }
        // This deletes the staging folder as well: the new database is given up and has to be
        // built again.
        EndSwap(files, pathLive, journal);
        strReport = "a swap that was cut short while the old files went out was undone: the database "
                    "that was there is back";
        return RepairResult::Undone;
    }

    // The new files were going in (they were on the disk before the swap began):
    // the rest go in too, the marker last.
    bool bIn = true;
    for (const std::string& strName : vecTables)
    {
        // A file no longer in staging was moved in before the cut. If nmean.ext was already in,
        // the loop moves only nmean.cor and nmean.tre.
        if (Exists(pathStaging / strName))
        {
            files.Reached("place " + strName);
            if (!files.Move(pathStaging / strName, pathLive / strName, strWhy))
                strReport += "; " + strName + " could not be moved in: " + strWhy;
        }
        // A table counts as in only when the live folder has it and staging does not; a name
        // present in both means the move failed and the live file may be the old one.
        bIn = bIn && Exists(pathLive / strName) && !Exists(pathStaging / strName);
    }
    // With any table missing the marker stays in staging, so viewers are not told that a mixture
    // is complete.
    if (bIn && Exists(pathStaging / kDataDiscMarker))
    {
        files.Reached("place " + std::string(kDataDiscMarker));
        if (!files.Move(pathStaging / kDataDiscMarker, pathLive / kDataDiscMarker, strWhy))
            strReport += "; " + std::string(kDataDiscMarker) + " could not be moved in: " + strWhy;
    }
    // This also holds when the marker went in before the cut and only the journal was left to
    // remove.
    bIn = bIn && Exists(pathLive / kDataDiscMarker);
    if (!bIn)
    {
        strReport = "a swap that was cut short could not be finished" + strReport +
                    "; the marker is kept out" + WhereTheFilesAre(pathLive, journal);
        return RepairResult::Damaged;
    }
    EndSwap(files, pathLive, journal);
    strReport = "a swap that was cut short while the new files went in was finished: the new database (" +
                journal.m_strBuild + ") is in place";
    return RepairResult::Finished;
}
