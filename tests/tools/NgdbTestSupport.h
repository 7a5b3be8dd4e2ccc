// Test support for ngdb: private temporary folders, files, in-process runs of the tool, databases built from text.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with the object.
class CTempFolder
{
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // A path inside the folder, as UTF-8 text for command lines.
    std::string operator/(const std::string& strName) const;

private:
    std::filesystem::path m_path;
};

// What one run of ngdb gave.
struct NgdbRun
{
    int m_nStatus;
    std::string m_strOut;
    std::string m_strErr;
};

// Runs ngdb in this process (RunNgdb) with the arguments and strInput on its
// standard input, capturing both outputs.
NgdbRun RunTool(const std::vector<std::string>& vecArgs, const std::string& strInput = std::string());

// A path as the command processor of this platform takes it (for the tests that
// run the ngdb program itself).
std::string ForShell(const std::string& strPath);

void WriteBytes(const std::filesystem::path& path, const std::string& strBytes);
std::string ReadBytes(const std::filesystem::path& path);

// Builds a database from source text (UTF-8) into strFolder; expects success.
// Extra arguments (e.g. "--record-size", "40") go to the build.
void BuildFromText(const CTempFolder& folder, const std::string& strSource, const std::string& strFolder,
                   const std::vector<std::string>& vecExtra = {});

// The bytes of the three table files, in the order tre, cor, ext.
std::vector<std::string> TableBytes(const std::string& strFolder);

// A folder as a directory setting: its path with the separator behind it.
std::string WithSeparator(const std::filesystem::path& path);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& path);

// A small source that exercises the usual cases: several fields, a name with two
// records, an accented name, an apostrophe, a name of 16 and one of 17 letters.
extern const char* const g_pszSmallSource;

// Two sources whose databases' files, mixed in any way, answer SMITH with neither's
// explanation: SMITH is record 0 of the old one and record 2 of the new one.
extern const char* const g_pszOldSource;
extern const char* const g_pszNewSource;
