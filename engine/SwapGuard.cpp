// Reading a database folder's marker and swap journal, and comparing two readings.
#include "engine/SwapGuard.h"

#include "base/Platform.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"

#include <cstring>

bool ReadFolder(const char* pszFolder, FolderReading& reading)
{
    reading.m_bMarker = false;
    reading.m_bMarkerLonger = false;
    reading.m_bJournal = false;
    reading.m_nMarkerLength = 0;
    char szMarker[kProbePathSize];
    if (!BuildDirectoryPath(szMarker, sizeof(szMarker), pszFolder, kDataDiscMarker))
        return false;
    // The marker first, then the journal: a swap writes the journal before it moves
    // the marker out and removes it after the new marker is in.
    unsigned char abBytes[kMarkerReadLimit + 1];
    std::size_t nRead = 0;
    if (PlatformReadFileStart(szMarker, abBytes, sizeof(abBytes), nRead))
    {
        reading.m_bMarker = true;
        reading.m_bMarkerLonger = nRead > kMarkerReadLimit;
        reading.m_nMarkerLength = nRead > kMarkerReadLimit ? kMarkerReadLimit : nRead;
        std::memcpy(reading.m_abMarker, abBytes, reading.m_nMarkerLength);
        return true;
    }
    reading.m_bJournal = HasSwapJournal(pszFolder);
    return true;
}

bool HasSwapJournal(const char* pszFolder)
{
    return FileOpensIn(pszFolder, kSwapJournalName);
}

bool IsSwapping(const FolderReading& reading)
{
    return !reading.m_bMarker && reading.m_bJournal;
}

bool IsSameBuild(const FolderReading& before, const FolderReading& after)
{
    if (IsSwapping(before) || IsSwapping(after))
        return false;
    if (after.m_bJournal && !before.m_bJournal)
        return false;
    if (before.m_bMarker != after.m_bMarker || before.m_bMarkerLonger != after.m_bMarkerLonger ||
        before.m_nMarkerLength != after.m_nMarkerLength)
        return false;
    return std::memcmp(before.m_abMarker, after.m_abMarker, before.m_nMarkerLength) == 0;
}
