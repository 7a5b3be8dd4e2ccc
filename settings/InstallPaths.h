// Settings: the suite's four directory settings (InstallPaths), read once from "tamber.ini".
#pragma once

#include <cstddef>

constexpr std::size_t kInstallPathSize = 260;        // CDPath, CD2Path, NGPath and the read buffer
constexpr const char* kSettingsFile = "tamber.ini";  // in the Windows directory, or beside the program
constexpr const char* kSettingsSection = "Lin7m";

// The directory settings, named after their INI keys. After ReadInstallPaths every
// value ends in a backslash, so file names are appended directly ("%shistory.buf"),
// except that an array field is left EMPTY when its value does not fit (a value of
// 259 characters that needs a backslash): an empty directory is unusable, and every
// path built from it (BuildDirectoryPath) fails, so its files count as not found.
struct InstallPaths
{
    char* LinDir;                   // install directory; heap string of exactly its size; nullptr when unread
    char CDPath[kInstallPathSize];  // first data disc
    char CD2Path[kInstallPathSize];  // second data disc (read, not used)
    char NGPath[kInstallPathSize];   // names database
};

// Fills paths from section "Lin7m" of "tamber.ini" in the Windows directory, keys
// LinDir, CDPath, CD2Path, NGPath in that order. A missing file, section or key
// reads as the empty string, which becomes a single backslash. A LinDir held
// before is released first.
// Requires: paths zero-initialised or filled by an earlier ReadInstallPaths.
void ReadInstallPaths(InstallPaths& paths);

// As above, with the program's own folder (pszProgramFolder, a full path, with or
// without a final backslash; null or empty: none) as the second place to look:
// when the Windows directory's "tamber.ini" has no section "Lin7m" (even an empty
// section counts as one) and "tamber.ini" in the program's folder has it, the
// values are read from that file instead, and each value there that names a
// relative folder (ResolveDirectory) is resolved against the program's folder to
// a full path. Otherwise everything is read as above, from the Windows directory.
// A program folder too long to name its settings file is no second place.
void ReadInstallPaths(InstallPaths& paths, const char* pszProgramFolder);

// Resolves a folder written in the settings file beside the program: a value that
// names a drive ("C:..."), starts with a backslash or slash (the current drive's
// root, or a network share) or is empty is copied unchanged; any other value is
// relative, and is joined to pszBase (a full path) with its "." and ".." parts
// taken out (".." never climbs above the base's drive or share) and every slash
// written as a backslash. Writes into pszOut of nSize bytes; returns false and
// leaves pszOut empty when the result and its NUL do not fit.
bool ResolveDirectory(const char* pszValue, const char* pszBase, char* pszOut, std::size_t nSize);

// Releases LinDir and sets it to nullptr; the arrays need no release. Repeatable.
void ReleaseInstallPaths(InstallPaths& paths);

// Adds a backslash unless the value already ends in one (an empty value becomes
// "\\"). Writes into pszOut of nSize bytes; returns false and leaves pszOut empty
// when the result and its NUL do not fit.
bool NormalizeDirectory(const char* pszValue, char* pszOut, std::size_t nSize);

// Builds directory + file name (+ extension) into pszOut of nSize bytes. Returns
// false, leaving pszOut empty, when the directory is null or empty (unusable) or
// the path does not fit: then the file counts as not there. Every path of the
// suite's files (settings, engine, screen) is joined here.
bool BuildDirectoryPath(char* pszOut, std::size_t nSize, const char* pszDirectory, const char* pszName,
                        const char* pszExtension = "");
