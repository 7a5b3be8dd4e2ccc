// Tests of the ng_helpc program: it writes the help file or names the mistake, and its exit status says which.
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;

// Runs the ng_helpc program through the shell in a temporary folder and checks its exit status,
// its printed text and the files it leaves. A test writes its sources with Write, calls Helpc and
// examines the returned HelpcRun. Helpc sends output to the same out.txt and err.txt at each call,
// so it reads both into strings before the next run overwrites them.
struct HelpcRun
{
    int m_nStatus;
    std::string m_strOut;
    std::string m_strErr;
};

class HelpProgramTest : public ::testing::Test
{
protected:
    std::string Path(const std::string& strName) const { return m_dir.File(strName); }
    void Write(const std::string& strName, const std::string& strText) const
    {
        testsupport::WriteFile(m_dir.Path() / strName, strText);
    }
    // Arguments are our own file names in a private folder: nothing to quote.
    HelpcRun Helpc(const std::string& strArguments) const
    {
        const std::string strCommand =
            std::string(NG_HELPC_EXE) + " " + strArguments + " >" + Path("out.txt") + " 2>" + Path("err.txt");
        const int nRaw = std::system(strCommand.c_str());
        // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as
        // 512. A run that did not exit normally gives -1, which matches no status expected here.
        return HelpcRun{WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1,
                        testsupport::ReadFile(m_dir.Path() / "out.txt"),
                        testsupport::ReadFile(m_dir.Path() / "err.txt")};
    }

    testsupport::CTempDir m_dir;
};

TEST_F(HelpProgramTest, WritesTheHelpFileAndListsIt)
{
    Write("ok.txt", "@title T\n= contents: C\n@map 21\nCaf\xC3\xA9.\n");
    const HelpcRun compile = Helpc(Path("ok.txt") + " --out " + Path("ok.hlp"));
    EXPECT_EQ(compile.m_nStatus, 0) << compile.m_strErr;
    EXPECT_TRUE(fs::exists(Path("ok.hlp")));
    EXPECT_FALSE(fs::exists(Path("ok.hlp.tmp")));

    const HelpcRun dump = Helpc("--dump " + Path("ok.hlp"));
    EXPECT_EQ(dump.m_nStatus, 0) << dump.m_strErr;
    EXPECT_NE(dump.m_strOut.find("Title: T\n"), std::string::npos) << dump.m_strOut;
    EXPECT_NE(dump.m_strOut.find("Context number 21: \"C\"\n"), std::string::npos) << dump.m_strOut;
    EXPECT_NE(dump.m_strOut.find("Caf\xC3\xA9."), std::string::npos) << dump.m_strOut;  // UTF-8 again
}

TEST_F(HelpProgramTest, MistakesAndBadUseAreNamedWithTheirStatus)
{
    Write("bad.txt", "@title T\n= contents: C\nsee [x](nowhere)\n");
    Write("notahelpfile.hlp", "plain text");
    const struct
    {
        std::string m_strArguments;
        int m_nStatus;
        std::string m_strErr;
    } aCases[] = {
        {Path("bad.txt") + " --out " + Path("bad.hlp"), 1, "bad.txt: line 3: a jump to \"nowhere\""},
        {"--dump " + Path("notahelpfile.hlp"), 1, "not a help file"},
        {Path("missing.txt") + " --out " + Path("x.hlp"), 2, "missing.txt"},
        {Path("bad.txt"), 2, "give SOURCE and --out FILE"},
        {Path("bad.txt") + " --out " + Path("no/such/folder/x.hlp"), 1, "line 3"},
        {"--frobnicate", 2, "frobnicate"},
    };
    for (const auto& c : aCases)
    {
        const HelpcRun run = Helpc(c.m_strArguments);
        EXPECT_EQ(run.m_nStatus, c.m_nStatus) << c.m_strArguments << "\n" << run.m_strErr;
        EXPECT_NE(run.m_strErr.find(c.m_strErr), std::string::npos) << c.m_strArguments << "\n"
                                                                    << run.m_strErr;
    }
    EXPECT_FALSE(fs::exists(Path("bad.hlp")));  // a source with a mistake writes nothing

    // With a correct source the same missing folder now gives 2, so the path alone is enough to
    // fail the run.
    Write("ok.txt", "@title T\n= contents: C\n");
    const HelpcRun unwritable = Helpc(Path("ok.txt") + " --out " + Path("no/such/folder/x.hlp"));
    EXPECT_EQ(unwritable.m_nStatus, 2);
    EXPECT_NE(unwritable.m_strErr.find("cannot write"), std::string::npos) << unwritable.m_strErr;
}
}  // namespace
