// Settings: the data-disc check that runs before every lookup (marker file "ngdb.id").
#pragma once

#include <cstddef>

constexpr const char* kDataDiscMarker = "ngdb.id";
constexpr std::size_t kProbePathSize = 260;  // a directory of up to 252 characters fits
constexpr const char* kInsertDiscPrompt = "Please insert Lineor Disk 1\n\nClick OK when done.";

// True when the file pszName opens for reading in pszDirectory (a directory
// setting; the path at most kProbePathSize bytes with its NUL, else false).
bool FileOpensIn(const char* pszDirectory, const char* pszName);

// True when the marker file opens for reading in pszNGPath or, failing that, in
// pszCDPath (directory settings ending in a separator, as InstallPaths holds them;
// nullptr counts as empty). Shows nothing. Sets the error mode to
// kSemFailCriticalErrors alone for the probe and restores the previous mode after.
// A directory that is empty (unusable) or too long for the 260-byte probe path
// counts as not holding the marker.
bool FindDataDisc(const char* pszNGPath, const char* pszCDPath);

// How the user is asked for the first disc: the viewer shows kInsertDiscPrompt
// (OK/Cancel, exclamation icon) and answers the button chosen (kIdOk, kIdCancel; 0
// when no box could be shown). The settings show nothing themselves: the program
// that shows message boxes passes this in. pUser is handed to m_pfnAsk.
struct DiscPrompt
{
    int (*m_pfnAsk)(void* pUser);
    void* m_pUser;

    // The answer; kIdCancel without m_pfnAsk (nobody to ask: give up).
    int Ask() const;
    bool CanAsk() const { return m_pfnAsk != nullptr; }
};

// True when the data disc can be reached (FindDataDisc), after asking through
// prompt as long as the user answers OK while the marker is still missing; false
// when the user cancels (or there is nobody to ask). Any other answer (0: the box
// could not be shown) ends the asking with true. Keeps no state: every call
// probes afresh.
bool EnsureDataDisc(const char* pszNGPath, const char* pszCDPath, const DiscPrompt& prompt);
