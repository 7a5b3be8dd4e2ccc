// Test support for ngdb: files, in-process runs of the tool, databases built from text.
#pragma once

#include "tests/support/FileBytes.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The tests' temporary folder, files and the small glossary.
using testsupport::CTempDir;
using testsupport::ReadFile;
using testsupport::SmallGlossarySource;
using testsupport::WriteFile;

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

// Builds a database from source text (UTF-8) into strFolder; expects success.
// Extra arguments (e.g. "--record-size", "40") go to the build.
void BuildFromText(const CTempDir& folder, const std::string& strSource, const std::string& strFolder,
                   const std::vector<std::string>& vecExtra = {});

// A test over the small glossary's database, built afresh for each test into
// m_strDb ("db" in the test's own folder m_folder).
class CSmallDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { BuildFromText(m_folder, SmallGlossarySource(), m_strDb); }

    CTempDir m_folder;
    std::string m_strDb = m_folder / "db";
};

// The bytes of the three table files, in the order tre, cor, ext.
std::vector<std::string> TableBytes(const std::string& strFolder);

// A folder as a directory setting: its path with the separator behind it.
std::string WithSeparator(const std::filesystem::path& path);

// The answers that the viewer paints for the names (code page 1252), each "" on a
// miss: the viewer's settings naming the database folder strFolder (UTF-8) as NGPath
// and CDPath and a scratch folder as LinDir, one viewer session for all the names,
// the data disc taken to be there.
std::vector<std::string> ViewerAnswers(const std::string& strFolder,
                                       const std::vector<std::string>& vecNames);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& path);

// Two sources whose databases' files, mixed in any way, answer SMITH with neither's
// explanation: SMITH is record 0 of the old one and record 2 of the new one.
extern const char* const g_pszOldSource;
extern const char* const g_pszNewSource;
