// Tests of builds into a folder that already holds a database: swapped in whole, or left whole when held open.
#include "tests/tools/NgdbTestSupport.h"

#include "tools/ngdb/FileIo.h"
#include "tools/ngdb/LiveSwap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
// A built folder: the database, and the lock file that stays for the next build.
const std::vector<std::string> g_vecDatabaseFiles = {".ngdb-lock", "ngdb.id", "nmean.cor", "nmean.ext",
                                                     "nmean.tre"};

class LiveUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildFromText(m_folder, g_pszSmallSource, m_strDb);
        m_strNew = m_folder / "new.txt";
        WriteBytes(PathFromUtf8(m_strNew), "SMITH\ta new explanation.\nADAMS\tson of Adam.\n");
    }

    std::string Answer(const std::string& strName) const
    {
        return RunTool({"lookup", "--db", m_strDb, strName}).m_strOut;
    }

    CTempFolder m_folder;
    std::string m_strDb = m_folder / "db";
    std::string m_strNew;
};
}  // namespace

TEST_F(LiveUpdate, ARebuildReplacesTheWholeDatabaseAndLeavesNothingBehind)
{
    const NgdbRun build = RunTool({"build", m_strNew, "--out", m_strDb});
    ASSERT_EQ(build.m_nStatus, 0) << build.m_strErr;
    EXPECT_EQ(build.m_strErr, "") << "no progress when standard error is not a terminal";
    EXPECT_EQ(Answer("smith"),
              "The name, SMITH, is thought to have been derived from:  a new explanation.\n");
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb, "moore"}).m_nStatus, 1) << "the old names are gone";
    EXPECT_EQ(RunTool({"check", m_strDb}).m_nStatus, 0);
    EXPECT_EQ(FolderEntries(PathFromUtf8(m_strDb)), g_vecDatabaseFiles);
}

TEST_F(LiveUpdate, AFailedBuildLeavesTheOldDatabaseByteForByte)
{
    const std::vector<std::string> vecBefore = TableBytes(m_strDb);
    const std::string strBad = m_folder / "bad.txt";
    WriteBytes(PathFromUtf8(strBad), "SMITH\tfine.\nJONES\n");
    const std::vector<std::vector<std::string>> vecCases = {
        {"build", strBad, "--out", m_strDb},
        {"build", m_folder / "missing.txt", "--out", m_strDb},
        {"build", m_strNew, "--out", m_strDb, "--record-size", "2"},  // ADAMS does not fit
        {"build", m_strNew, "--out", m_strDb, "--record-size", "0"},
    };
    for (const std::vector<std::string>& vecArgs : vecCases)
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs[1];
        EXPECT_FALSE(run.m_strErr.empty());
        EXPECT_EQ(TableBytes(m_strDb), vecBefore) << vecArgs[1];
        EXPECT_EQ(FolderEntries(PathFromUtf8(m_strDb)), g_vecDatabaseFiles) << vecArgs[1];
    }
    EXPECT_EQ(RunTool({"check", m_strDb}).m_nStatus, 0);
}

TEST_F(LiveUpdate, FilesThatAnEarlierSwapLeftBehindAreRemovedButAKeepersFoldersStay)
{
    // A viewer on Windows can keep replaced files open past a swap; their folder stays.
    const std::filesystem::path pathDb = PathFromUtf8(m_strDb);
    const std::filesystem::path pathRetired = pathDb / (std::string(kRetiredFolderPrefix) + "0");
    std::filesystem::create_directory(pathRetired);
    WriteBytes(pathRetired / "nmean.ext", "old");
    const std::filesystem::path pathStaging = pathDb / (std::string(kStagingFolderPrefix) + "4711");
    std::filesystem::create_directory(pathStaging);
    WriteBytes(pathStaging / "nmean.tre", "half");
    // A keeper's own folders whose names only begin like ours: the cleanup matched
    // ".ngdb-old" without its dash and deleted ".ngdb-older".
    for (const char* pszKeepers : {".ngdb-older", ".ngdb-old-x", ".ngdb-new"})
    {
        std::filesystem::create_directory(pathDb / pszKeepers);
        WriteBytes(pathDb / pszKeepers / "notes.txt", "mine");
    }
    const NgdbRun check = RunTool({"check", m_strDb});
    EXPECT_EQ(check.m_nStatus, 0) << "leftovers are named, not graded";
    EXPECT_NE(check.m_strOut.find(std::string(kRetiredFolderPrefix) + "0: replaced files"), std::string::npos)
        << check.m_strOut;
    EXPECT_NE(check.m_strOut.find(std::string(kStagingFolderPrefix) + "4711: the files of a build"),
              std::string::npos)
        << check.m_strOut;
    ASSERT_EQ(RunTool({"build", m_strNew, "--out", m_strDb, "--quiet"}).m_nStatus, 0);
    std::vector<std::string> vecExpected = g_vecDatabaseFiles;
    vecExpected.insert(vecExpected.end(), {".ngdb-new", ".ngdb-old-x", ".ngdb-older"});
    std::sort(vecExpected.begin(), vecExpected.end());
    EXPECT_EQ(FolderEntries(pathDb), vecExpected);
    EXPECT_EQ(RunTool({"check", m_strDb}).m_nStatus, 0);
}

#if defined(_WIN32)
// On Windows a file opened without sharing its deletion (as a program that reads it
// with fopen holds it) cannot be moved or replaced: the build says so, exits 2 and
// leaves the old database whole and usable.
TEST_F(LiveUpdate, AFileHeldOpenStopsTheSwapAndTheOldDatabaseStaysWhole)
{
    const std::vector<std::string> vecBefore = TableBytes(m_strDb);
    for (const char* pszHeld : {"nmean.ext", "nmean.cor", "nmean.tre"})
    {
        std::FILE* pHeld = OpenFile(PathFromUtf8(m_strDb) / pszHeld, "rb");
        ASSERT_NE(pHeld, nullptr);
        const NgdbRun run = RunTool({"build", m_strNew, "--out", m_strDb});
        std::fclose(pHeld);
        EXPECT_EQ(run.m_nStatus, 2) << pszHeld;
        EXPECT_NE(run.m_strErr.find(std::string(pszHeld) + " is in use"), std::string::npos) << run.m_strErr;
        EXPECT_NE(run.m_strErr.find("unchanged"), std::string::npos) << run.m_strErr;
        EXPECT_EQ(TableBytes(m_strDb), vecBefore) << pszHeld;
        EXPECT_EQ(FolderEntries(PathFromUtf8(m_strDb)), g_vecDatabaseFiles) << pszHeld;
        EXPECT_EQ(RunTool({"check", m_strDb}).m_nStatus, 0) << pszHeld;
    }
    // Once nothing holds them, the same build goes through.
    EXPECT_EQ(RunTool({"build", m_strNew, "--out", m_strDb}).m_nStatus, 0);
    EXPECT_EQ(RunTool({"check", m_strDb}).m_nStatus, 0);
}
#endif
