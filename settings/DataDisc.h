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

// Asks for the first disc (OK/Cancel, exclamation icon); returns kIdOk or kIdCancel.
int PromptForDataDisc();

// True when the data disc can be reached (FindDataDisc), after prompting as long as the user
// answers OK while the marker is still missing; false when the user cancels. Any
// other answer (0: the box could not be shown) ends the prompting with true.
// Keeps no state: every call probes afresh.
bool EnsureDataDisc(const char* pszNGPath, const char* pszCDPath);
