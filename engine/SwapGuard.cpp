// Reading a database folder's marker and swap journal, comparing two readings, and opening one build's files between two.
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

namespace
{
void NoteStep(const OpenTries& tries, OpenStep step)
{
    if (tries.m_pfnObserver != nullptr)
        tries.m_pfnObserver(tries.m_pUser, step);
}
}  // namespace

BuildOpen OpenOneBuild(const char* pszFolder, const OpenTries& tries, CBuildOpener& opener,
                       const FolderReading* pFirstReading, FolderReading* pAccepted)
{
    for (int nAttempt = 0; nAttempt < tries.m_policy.m_nAttempts; ++nAttempt)
    {
        if (nAttempt > 0)
        {
            NoteStep(tries, OpenStep::Waiting);
            if (const unsigned nWaitMs = tries.m_policy.WaitBeforeAttempt(nAttempt))
                PlatformSleep(nWaitMs);
        }
        FolderReading before;
        if (nAttempt == 0 && pFirstReading != nullptr)
        {
            before = *pFirstReading;
        }
        else
        {
            NoteStep(tries, OpenStep::Begin);
            // A folder whose paths do not fit reads empty both times, and its files
            // are opened (or not) as they are.
            ReadFolder(pszFolder, before);
        }
        OpenAttempt attempt = OpenAttempt::Changed;
        if (!IsSwapping(before))
        {
            NoteStep(tries, OpenStep::FolderRead);
            attempt = opener.OpenFiles(before);
        }
        if (attempt != OpenAttempt::Changed)
        {
            // A failed open counts only in a folder that reads as before: a file that a
            // swap moved away is no missing file.
            FolderReading after;
            ReadFolder(pszFolder, after);
            if (attempt == OpenAttempt::Opened)
                NoteStep(tries, OpenStep::FolderReread);
            if (IsSameBuild(before, after))
            {
                if (pAccepted != nullptr)
                    *pAccepted = after;
                return attempt == OpenAttempt::Opened ? BuildOpen::Opened : BuildOpen::Failed;
            }
        }
        opener.CloseFiles();
    }
    return BuildOpen::Busy;
}
