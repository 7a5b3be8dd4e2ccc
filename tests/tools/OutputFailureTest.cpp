// Tests of what ngdb writes on its way out: standard output that cannot be written is trouble with its
// reason, and messages quote the control bytes of their input escaped.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "base/MessageText.h"
#include "tools/ngdb/commands/NgdbCommand.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// A run of ngdb in this process whose standard output fails every write: a file opened
// for reading only (on any platform), so that what the tool writes there is an error.
NgdbRun RunIntoFailingOutput(const CTempDir& folder, const std::vector<std::string>& vecArgs,
                             const std::string& strInput = std::string())
{
    WriteFile(folder.Path() / "read-only-out", "");
    WriteFile(folder.Path() / "failing-in", strInput);
    std::FILE* pIn = OpenFile(folder.Path() / "failing-in", "rb");
    std::FILE* pOut = OpenFile(folder.Path() / "read-only-out", "rb");
    std::FILE* pErr = OpenFile(folder.Path() / "failing-err", "w+b");
    NgdbRun run{-1, "", ""};
    if (pIn == nullptr || pOut == nullptr || pErr == nullptr)
    {
        ADD_FAILURE() << "cannot open the test's streams";
        return run;
    }
    run.m_nStatus = RunNgdb(vecArgs, pIn, pOut, pErr);
    std::fclose(pIn);
    std::fclose(pOut);
    std::fclose(pErr);
    run.m_strErr = ReadFile(folder.Path() / "failing-err");
    return run;
}

class COutputFailureTest : public CSmallDatabaseTest
{
};

// Every command wrote into a stream it never checked and exited 0 (or 1) when nothing reached it.
TEST_F(COutputFailureTest, EveryCommandAndFormatReportsStandardOutputThatCannotBeWritten)
{
    const std::string strNames = m_folder / "names.txt";
    WriteFile(PathFromUtf8(strNames), "smith\nli\n");
    const std::string strOther = m_folder / "other.txt";
    WriteFile(PathFromUtf8(strOther), "SMITH\ta changed explanation.\n");
    const std::vector<std::vector<std::string>> aRuns = {
        {"lookup", "--db", m_strDb, "smith"},
        {"lookup", "--db", m_strDb, "--format", "tsv", "smith"},
        {"lookup", "--db", m_strDb, "--format", "json", "smith"},
        {"lookup", "--db", m_strDb, "--from", strNames},
        {"lookup", "--db", m_strDb, "--format", "json", "--from", strNames},
        {"lookup", "--db", m_strDb, "-"},
        {"lookup", "--db", m_strDb, "--prefix", "s"},
        {"lookup", "--db", m_strDb, "--format", "json", "--near", "smiht"},
        {"explain", "--db", m_strDb, "smith"},
        {"explain", "--db", m_strDb, "--format", "json", "smith"},
        {"stats", m_strDb},
        {"stats", m_strDb, "--format", "json"},
        {"check", m_strDb},
        {"dump", m_strDb},
        {"diff", m_strDb, strOther},
        {"diff", m_strDb, strOther, "--format", "json"},
        {"--help"},
        {"help", "lookup"},
        {"lookup", "--help"},
        {"--version"},
        {"--version", "--verbose"},
    };
    for (const std::vector<std::string>& vecArgs : aRuns)
    {
        const NgdbRun run = RunIntoFailingOutput(m_folder, vecArgs, "smith\n");
        std::string strRun;
        for (const std::string& strArg : vecArgs)
            strRun += " " + strArg;
        EXPECT_EQ(run.m_nStatus, kExitTrouble) << strRun << "\n" << run.m_strErr;
        EXPECT_NE(run.m_strErr.find("ngdb: cannot write standard output"), std::string::npos)
            << strRun << "\n"
            << run.m_strErr;
    }
}
}  // namespace

namespace
{
// A control byte anywhere in a message on standard error but its line ends.
bool HoldsControlBytes(const std::string& strText)
{
    for (const char c : strText)
    {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            return true;
    }
    return false;
}

// lookup echoed ESC and BEL from a name to standard error as they were: a name could drive the terminal.
TEST_F(COutputFailureTest, MessagesQuoteControlBytesOfTheInputEscaped)
{
    const std::string strName = "SMI\x1B[2J\aTH";
    const struct
    {
        std::vector<std::string> m_vecArgs;
        std::string m_strInput;
    } aCases[] = {
        {{"lookup", "--db", m_strDb, strName}, ""},
        {{"lookup", "--db", m_strDb, "--format", "tsv", strName}, ""},
        {{"lookup", "--db", m_strDb, "--near", strName}, ""},
        {{"lookup", "--db", m_strDb, "-"}, strName + "\n"},
        {{"lookup", "--db", m_strDb, "--from", m_folder / strName}, ""},
        {{"lookup", "--db", m_folder / strName, "smith"}, ""},
        {{"lookup", "--db", m_strDb, "--format", strName, "smith"}, ""},
        {{"lookup", "--db", m_strDb, "--prefix", strName + "\xC5\x81"}, ""},
        {{"explain", "--db", m_strDb, strName + "\xC5\x81"}, ""},
        {{"stats", m_folder / strName}, ""},
        {{"build", m_folder / strName, "--out", m_folder / "new"}, ""},
        {{strName}, ""},
    };
    for (const auto& c : aCases)
    {
        const NgdbRun run = RunTool(c.m_vecArgs, c.m_strInput);
        std::string strRun;
        for (const std::string& strArg : c.m_vecArgs)
            strRun += " " + strArg;
        EXPECT_FALSE(run.m_strErr.empty()) << EscapeForMessage(strRun);
        EXPECT_FALSE(HoldsControlBytes(run.m_strErr)) << EscapeForMessage(strRun) << "\n"
                                                      << EscapeForMessage(run.m_strErr);
        EXPECT_NE(run.m_strErr.find("SMI\\x1B[2J\\x07TH"), std::string::npos)
            << EscapeForMessage(strRun) << "\n"
            << EscapeForMessage(run.m_strErr);
    }
}
}  // namespace
