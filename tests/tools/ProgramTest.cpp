// Tests of the ngdb program itself (under Wine in the Windows build): build, check, lookup by argument and from standard input, dump.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(NGDB_EXE)

namespace
{
// Runs the program with the arguments (each already quoted by ForShell or plain),
// standard input from strInputFile when given; returns the exit status and the outputs.
NgdbRun RunProgram(const CTempDir& folder, const std::string& strArgs,
                   const std::string& strInputFile = std::string())
{
    const std::string strOut = folder / "program.out";
    const std::string strErr = folder / "program.err";
    std::string strCommand =
        ForShell(NGDB_EXE) + " " + strArgs + " >" + ForShell(strOut) + " 2>" + ForShell(strErr);
#if defined(NGDB_EMULATOR)
    strCommand = ForShell(NGDB_EMULATOR) + " " + strCommand;  // a 32-bit program on this 64-bit machine
#endif
    if (!strInputFile.empty())
        strCommand += " <" + ForShell(strInputFile);
#if defined(_WIN32)
    strCommand = "\"" + strCommand + "\"";  // the command processor drops the outer quotes
    const int nStatus = std::system(strCommand.c_str());
#else
    const int nRaw = std::system(strCommand.c_str());
    const int nStatus = WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1;
#endif
    return NgdbRun{nStatus, ReadFile(PathFromUtf8(strOut)), ReadFile(PathFromUtf8(strErr))};
}
}  // namespace

TEST(NgdbProgram, BuildsChecksLooksUpAndDumpsWithItsExitStatuses)
{
    CTempDir folder;
    const std::string strSource = folder / "source.txt";
    WriteFile(PathFromUtf8(strSource), SmallGlossarySource());
    const std::string strDb = ForShell(folder / "db");

    const NgdbRun build = RunProgram(folder, "build " + ForShell(strSource) + " --out " + strDb);
    ASSERT_EQ(build.m_nStatus, 0) << build.m_strErr;
    EXPECT_EQ(RunProgram(folder, "check " + strDb).m_nStatus, 0);

    const NgdbRun hit = RunProgram(folder, "lookup --db " + strDb + " smith");
    EXPECT_EQ(hit.m_nStatus, 0);
    EXPECT_EQ(hit.m_strOut, "The name, SMITH, is thought to have been derived from:  an occupational name "
                            "for a worker in metal.\n");

    const std::string strNames = folder / "names.txt";
    WriteFile(PathFromUtf8(strNames), "li\r\nnobody\n");
    const NgdbRun batch = RunProgram(folder, "lookup --db " + strDb + " -", strNames);
    EXPECT_EQ(batch.m_nStatus, 1);
    EXPECT_EQ(batch.m_strOut, "The name, LI, is thought to have been derived from:  a short name.\n");
    EXPECT_EQ(batch.m_strErr, "nobody: Name not found.\n");

    EXPECT_EQ(RunProgram(folder, "lookup --db " + ForShell(folder / "none") + " smith").m_nStatus, 2);
    const NgdbRun dump = RunProgram(folder, "dump " + strDb);
    EXPECT_EQ(dump.m_nStatus, 0);
    EXPECT_EQ(dump.m_strOut.rfind("ABERCROMBYSTONES\ta name of exactly sixteen letters.\n", 0), 0u)
        << "LF only";
}

#if !defined(_WIN32)
// The program's own standard output into /dev/full: lookup, stats and --version exited 0 when nothing reached it.
TEST(NgdbProgram, StandardOutputThatCannotBeWrittenIsTroubleWithItsReason)
{
    CTempDir folder;
    const std::string strSource = folder / "source.txt";
    WriteFile(PathFromUtf8(strSource), SmallGlossarySource());
    const std::string strDb = ForShell(folder / "db");
    ASSERT_EQ(RunProgram(folder, "build " + ForShell(strSource) + " --out " + strDb).m_nStatus, 0);
    const std::string strErr = folder / "full.err";
    for (const std::string& strArgs :
         {"lookup --db " + strDb + " smith", "stats " + strDb, std::string("--version")})
    {
        std::string strCommand = ForShell(NGDB_EXE) + " " + strArgs + " >/dev/full 2>" + ForShell(strErr);
#if defined(NGDB_EMULATOR)
        strCommand = ForShell(NGDB_EMULATOR) + " " + strCommand;
#endif
        const int nRaw = std::system(strCommand.c_str());
        EXPECT_EQ(WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1, 2) << strArgs;
        EXPECT_EQ(ReadFile(PathFromUtf8(strErr)),
                  "ngdb: cannot write standard output: No space left on device\n")
            << strArgs;
    }
}
#endif

#endif
