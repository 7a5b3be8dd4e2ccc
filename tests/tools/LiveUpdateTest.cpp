// Tests of builds into a folder that already holds a database: swapped in whole, or left whole when held open.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "tools/ngdb/builder/BuildLock.h"
#include "tools/ngdb/builder/LiveFolder.h"
#include "tools/ngdb/builder/LiveSwap.h"
#include "tools/ngdb/lookup/DbLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{
// A built folder: the database, and the lock file that stays for the next build.
const std::vector<std::string> g_vecDatabaseFiles = {".ngdb-lock", "ngdb.id", "nmean.cor", "nmean.ext",
                                                     "nmean.tre"};

class LiveUpdate : public CSmallDatabaseTest
{
protected:
    void SetUp() override
    {
        CSmallDatabaseTest::SetUp();
        m_strNew = m_folder / "new.txt";
        WriteFile(PathFromUtf8(m_strNew), "SMITH\ta new explanation.\nADAMS\tson of Adam.\n");
    }

    std::string Answer(const std::string& strName) const
    {
        return RunTool({"lookup", "--db", m_strDb, strName}).m_strOut;
    }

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
    WriteFile(PathFromUtf8(strBad), "SMITH\tfine.\nJONES\n");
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
    WriteFile(pathRetired / "nmean.ext", "old");
    const std::filesystem::path pathStaging = pathDb / (std::string(kStagingFolderPrefix) + "4711");
    std::filesystem::create_directory(pathStaging);
    WriteFile(pathStaging / "nmean.tre", "half");
    // A keeper's own folders whose names only begin like ours: the cleanup matched
    // ".ngdb-old" without its dash and deleted ".ngdb-older".
    for (const char* pszKeepers : {".ngdb-older", ".ngdb-old-x", ".ngdb-new"})
    {
        std::filesystem::create_directory(pathDb / pszKeepers);
        WriteFile(pathDb / pszKeepers / "notes.txt", "mine");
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

#if defined(NGDB_EXE)
namespace
{
// Runs the ngdb program with the arguments (quoted here) and the environment
// variable NGDB_TEST_STOP_AT set to strStopAt (unset when empty); the outputs go to
// files named after strTag in the folder.
NgdbRun RunProgram(const CTempDir& folder, const std::vector<std::string>& vecArgs,
                   const std::string& strTag = "program", const std::string& strStopAt = std::string())
{
    const std::string strOut = folder / (strTag + ".out");
    const std::string strErr = folder / (strTag + ".err");
    std::string strCommand = ForShell(NGDB_EXE);
    for (const std::string& strArg : vecArgs)
        strCommand += " " + ForShell(strArg);
    strCommand += " >" + ForShell(strOut) + " 2>" + ForShell(strErr);
#if defined(NGDB_EMULATOR)
    strCommand = ForShell(NGDB_EMULATOR) + " " + strCommand;
#endif
#if defined(_WIN32)
    if (!strStopAt.empty())
        strCommand = "set \"NGDB_TEST_STOP_AT=" + strStopAt + "\"&& " + strCommand;
    strCommand = "\"" + strCommand + "\"";
    const int nStatus = std::system(strCommand.c_str());
#else
    if (!strStopAt.empty())
        strCommand = "NGDB_TEST_STOP_AT='" + strStopAt + "' " + strCommand;
    const int nRaw = std::system(strCommand.c_str());
    const int nStatus = WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1;
#endif
    return NgdbRun{nStatus, ReadFile(PathFromUtf8(strOut)), ReadFile(PathFromUtf8(strErr))};
}

// The answers for SMITH of the old and the new source.
const char* const kOldAnswer =
    "The name, SMITH, is thought to have been derived from:  an old explanation of Smith.\n";
const char* const kNewAnswer = "The name, SMITH, is thought to have been derived from:  a new explanation.\n";
}  // namespace

// The builder stopped at each step of its swap (as a crash or power cut stops it):
// a search then gives the old answer, the new one, or says that the database is
// being replaced, never a mixture; check mends the swap, says what happened, and
// finds the database sound. (Nothing recorded the step reached, and check only
// said "cannot read".)
TEST(LiveUpdateCrash, ABuilderStoppedAtEachStepOfItsSwapIsMendedByCheck)
{
    struct StopCase
    {
        const char* m_pszStep;
        const char* m_pszAfterCheck;  // the answer once check has mended the folder
        const char* m_pszCheckSays;   // what check's output holds
    };
    const StopCase aCases[] = {
        {"journal", kOldAnswer, "the files of a build that did not finish"},
        {"marker aside", kOldAnswer, "was undone"},
        {"retire nmean.ext", kOldAnswer, "was undone"},
        {"retire nmean.cor", kOldAnswer, "was undone"},
        {"retire nmean.tre", kOldAnswer, "was undone"},
        {"journal place", kOldAnswer, "was undone"},
        {"place nmean.ext", kNewAnswer, "was finished"},
        {"place nmean.cor", kNewAnswer, "was finished"},
        {"place nmean.tre", kNewAnswer, "was finished"},
        {"place ngdb.id", kNewAnswer, "was finished"},
        {"journal remove", kNewAnswer, "was finished"},
    };
    CTempDir folder;
    const std::string strOld = folder / "old.txt";
    const std::string strNew = folder / "new.txt";
    WriteFile(PathFromUtf8(strOld), g_pszOldSource);
    WriteFile(PathFromUtf8(strNew), g_pszNewSource);
    for (const StopCase& stop : aCases)
    {
        const std::string strDb = folder / "db";
        std::error_code error;
        std::filesystem::remove_all(PathFromUtf8(strDb), error);
        ASSERT_EQ(RunTool({"build", strOld, "--out", strDb, "--quiet"}).m_nStatus, 0);
        const NgdbRun build =
            RunProgram(folder, {"build", strNew, "--out", strDb, "--quiet"}, "build", stop.m_pszStep);
        ASSERT_EQ(build.m_nStatus, 86) << stop.m_pszStep << ": stopped there\n" << build.m_strErr;

        const NgdbRun search = RunTool({"lookup", "--db", strDb, "SMITH"});
        if (search.m_nStatus == 0)
        {
            EXPECT_TRUE(search.m_strOut == kOldAnswer || search.m_strOut == kNewAnswer)
                << stop.m_pszStep << ": " << search.m_strOut;
        }
        else
        {
            EXPECT_EQ(search.m_nStatus, 2) << stop.m_pszStep << ": " << search.m_strOut << search.m_strErr;
        }

        const NgdbRun check = RunTool({"check", strDb});
        EXPECT_EQ(check.m_nStatus, 0) << stop.m_pszStep << ":\n" << check.m_strOut << check.m_strErr;
        EXPECT_NE(check.m_strOut.find(stop.m_pszCheckSays), std::string::npos) << stop.m_pszStep << ":\n"
                                                                               << check.m_strOut;
        EXPECT_EQ(RunTool({"lookup", "--db", strDb, "SMITH"}).m_strOut, stop.m_pszAfterCheck)
            << stop.m_pszStep;
        const NgdbRun again = RunTool({"check", strDb});
        EXPECT_EQ(again.m_nStatus, 0) << stop.m_pszStep;
        EXPECT_EQ(again.m_strOut.find("cut short"), std::string::npos) << stop.m_pszStep << ": mended once";

        // And the next build mends what check has not seen.
        std::filesystem::remove_all(PathFromUtf8(strDb), error);
        ASSERT_EQ(RunTool({"build", strOld, "--out", strDb, "--quiet"}).m_nStatus, 0);
        ASSERT_EQ(RunProgram(folder, {"build", strNew, "--out", strDb, "--quiet"}, "build", stop.m_pszStep)
                      .m_nStatus,
                  86);
        const NgdbRun rebuild = RunTool({"build", strOld, "--out", strDb, "--quiet"});
        EXPECT_EQ(rebuild.m_nStatus, 0) << stop.m_pszStep << ": " << rebuild.m_strErr;
        EXPECT_EQ(RunTool({"lookup", "--db", strDb, "SMITH"}).m_strOut, kOldAnswer) << stop.m_pszStep;
        EXPECT_EQ(FolderEntries(PathFromUtf8(strDb)), g_vecDatabaseFiles) << stop.m_pszStep;
    }
}

// Two builds into one folder: the second one waits with --wait, or exits 2 naming
// the holder. (The staging folder had a fixed name and there was no lock: the first
// build exited 0 while the folder held the second one's text.)
TEST_F(LiveUpdate, ASecondBuildWaitsOrExitsNamingTheFirst)
{
    {
        CBuildLock lock;
        std::string strHolder;
        ASSERT_EQ(lock.Acquire(PathFromUtf8(m_strDb), false, "the test's own build", strHolder),
                  CBuildLock::Result::Acquired);
        const NgdbRun refused = RunTool({"build", m_strNew, "--out", m_strDb});
        EXPECT_EQ(refused.m_nStatus, 2);
        EXPECT_NE(refused.m_strErr.find("another build is working there"), std::string::npos)
            << refused.m_strErr;
        EXPECT_NE(refused.m_strErr.find("the test's own build"), std::string::npos) << refused.m_strErr;
        EXPECT_NE(Answer("moore").find("MOORE"), std::string::npos) << "the old database is untouched";

        NgdbRun waited{-1, "", ""};
        std::thread waiter(
            [&] {
                waited = RunProgram(m_folder, {"build", m_strNew, "--out", m_strDb, "--wait"}, "waiter");
            });
        // The lock is let go once the waiter says that it waits (a program starts slowly under Wine).
        const std::filesystem::path pathWaiterErr = PathFromUtf8(m_folder / "waiter.err");
        for (int nPoll = 0; nPoll < 600; ++nPoll)
        {
            if (IsFile(pathWaiterErr) && ReadFile(pathWaiterErr).find("waiting") != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        lock.Release();
        waiter.join();
        EXPECT_EQ(waited.m_nStatus, 0) << waited.m_strErr;
        EXPECT_NE(waited.m_strErr.find("waiting for another build (pid"), std::string::npos)
            << waited.m_strErr;
    }
    EXPECT_EQ(Answer("smith"),
              "The name, SMITH, is thought to have been derived from:  a new explanation.\n");

    // Two real builds started together, a few times: each exits 0, or 2 naming the
    // other; the folder then holds one of the two databases, whole.
    const std::string strOther = m_folder / "other.txt";
    WriteFile(PathFromUtf8(strOther), "SMITH\tthe other build's explanation.\n");
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        NgdbRun first{-1, "", ""};
        NgdbRun second{-1, "", ""};
        std::thread one([&] { first = RunProgram(m_folder, {"build", m_strNew, "--out", m_strDb}, "one"); });
        std::thread two([&] { second = RunProgram(m_folder, {"build", strOther, "--out", m_strDb}, "two"); });
        one.join();
        two.join();
        EXPECT_TRUE(first.m_nStatus == 0 || second.m_nStatus == 0) << first.m_strErr << second.m_strErr;
        for (const NgdbRun* pRun : {&first, &second})
        {
            if (pRun->m_nStatus != 0)
            {
                EXPECT_EQ(pRun->m_nStatus, 2);
                EXPECT_NE(pRun->m_strErr.find("another build is working there (pid"), std::string::npos)
                    << pRun->m_strErr;
            }
        }
        EXPECT_EQ(RunTool({"check", m_strDb}).m_strOut, m_strDb + ": sound\n");
        const std::string strAnswer = Answer("smith");
        EXPECT_TRUE(strAnswer.find("a new explanation") != std::string::npos ||
                    strAnswer.find("the other build's") != std::string::npos)
            << strAnswer;
        EXPECT_EQ(FolderEntries(PathFromUtf8(m_strDb)), g_vecDatabaseFiles);
    }
}
#endif

namespace
{
// Counts the pauses of an open between its attempts.
void CountWaits(void* pUser, OpenStep step)
{
    if (step == OpenStep::Waiting)
        ++*static_cast<int*>(pUser);
}

// Moves the marker out and writes a journal once, right after the folder was read
// again: a swap that begins just after a reader took the files of one build.
struct SwapAfterReread
{
    std::filesystem::path m_pathFolder;
    bool m_bDone = false;
};

void StartSwapAfterReread(void* pUser, OpenStep step)
{
    SwapAfterReread& swap = *static_cast<SwapAfterReread*>(pUser);
    if (step != OpenStep::FolderReread || swap.m_bDone)
        return;
    swap.m_bDone = true;
    WriteFile(swap.m_pathFolder / ".ngdb-swap", "a swap begins\n");
    std::error_code error;
    std::filesystem::rename(swap.m_pathFolder / "ngdb.id", swap.m_pathFolder / "ngdb.id.aside", error);
}
}  // namespace

// A builder killed with the marker out: every lookup waited about 2.5 seconds and said
// "try again", and nothing named the repair.
TEST(LiveUpdateCrash, ASwapCutShortIsNamedWithItsRepairAtOnce)
{
    CTempDir folder;
    const std::string strOld = folder / "old.txt";
    const std::string strNew = folder / "new.txt";
    WriteFile(PathFromUtf8(strOld), g_pszOldSource);
    WriteFile(PathFromUtf8(strNew), g_pszNewSource);
    const std::string strDb = folder / "db";
    ASSERT_EQ(RunTool({"build", strOld, "--out", strDb, "--quiet"}).m_nStatus, 0);
    ASSERT_EQ(RunProgram(folder, {"build", strNew, "--out", strDb, "--quiet"}, "build", "retire nmean.ext")
                  .m_nStatus,
              86);

    const std::string strRepair = "ngdb check " + strDb + " mends it";
    for (const std::vector<std::string>& vecArgs :
         {std::vector<std::string>{"lookup", "--db", strDb, "SMITH"},
          std::vector<std::string>{"lookup", "--db", strDb, "SMITH", "BAKER"},
          {"stats", strDb},
          {"dump", strDb}})
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs[0];
        EXPECT_NE(run.m_strErr.find(strRepair), std::string::npos) << vecArgs[0] << ": " << run.m_strErr;
    }
    // No build holds the folder's lock: no attempt could succeed, so none is waited for.
    for (const SessionReads reads : {SessionReads::Streams, SessionReads::Images})
    {
        int nWaits = 0;
        CLookupSession session;
        session.SetOpenTries(OpenTries{kDefaultOpenRetry, &CountWaits, &nWaits});
        std::string strReason;
        EXPECT_FALSE(session.Open(strDb, strReason, reads));
        EXPECT_NE(strReason.find(strRepair), std::string::npos) << strReason;
        EXPECT_EQ(nWaits, 0);
    }
    // While a build holds the lock, its swap is waited for as before.
    {
        CBuildLock lock;
        std::string strHolder;
        ASSERT_EQ(lock.Acquire(PathFromUtf8(strDb), false, "a build at work", strHolder),
                  CBuildLock::Result::Acquired);
        int nWaits = 0;
        CLookupSession session;
        session.SetOpenTries(OpenTries{OpenRetryPolicy{3, 0, 0}, &CountWaits, &nWaits});
        std::string strReason;
        EXPECT_FALSE(session.Open(strDb, strReason));
        EXPECT_NE(strReason.find("try again"), std::string::npos) << strReason;
        EXPECT_EQ(nWaits, 2);
    }
    EXPECT_EQ(RunTool({"check", strDb}).m_nStatus, 0);
    EXPECT_EQ(RunTool({"lookup", "--db", strDb, "SMITH"}).m_strOut, kOldAnswer);
}

// check read the tables of one build but looked for the marker after: a swap that began
// in between made "ngdb.id: missing" of a sound database.
TEST_F(LiveUpdate, TheMarkerIsLookedForInTheSameReadingsAsTheTables)
{
    SwapAfterReread swap{PathFromUtf8(m_strDb)};
    TableFile tre;
    TableFile cor;
    TableFile ext;
    std::string strReason;
    bool bMarker = false;
    ASSERT_TRUE(ReadTablesOfOneBuild(m_strDb, tre, cor, ext, strReason, &bMarker,
                                     OpenTries{kDefaultOpenRetry, &StartSwapAfterReread, &swap}))
        << strReason;
    EXPECT_TRUE(swap.m_bDone);
    EXPECT_TRUE(bMarker);
    EXPECT_FALSE(IsFile(PathFromUtf8(m_strDb) / "ngdb.id")) << "the swap had begun by the end of the read";
}
