// Tests of what ngdb refuses to write over: a database with names replaced by an empty one, an import
// that kept nothing, an output that is one of the command's own inputs.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace
{
// An empty source built over a glossary exited 0 and left a database of no names.
TEST(WriteGuard, AnEmptySourceDoesNotEmptyADatabaseWithNamesUnlessAllowed)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "db");
    const std::vector<std::string> vecBefore = TableBytes(folder / "db");
    const std::vector<std::string> vecEntries = FolderEntries(PathFromUtf8(folder / "db"));
    for (const char* pszSource : {"", "# nothing yet\n\n"})
    {
        const std::string strEmpty = folder / "empty.txt";
        WriteFile(PathFromUtf8(strEmpty), pszSource);
        const NgdbRun refused = RunTool({"build", strEmpty, "--out", folder / "db"});
        EXPECT_EQ(refused.m_nStatus, 2) << pszSource;
        EXPECT_NE(refused.m_strErr.find("no names"), std::string::npos) << refused.m_strErr;
        EXPECT_NE(refused.m_strErr.find("--allow-empty"), std::string::npos) << refused.m_strErr;
        EXPECT_TRUE(TableBytes(folder / "db") == vecBefore) << pszSource;
        EXPECT_EQ(FolderEntries(PathFromUtf8(folder / "db")), vecEntries) << "nothing left behind";
    }
    const std::string strEmpty = folder / "empty.txt";
    const NgdbRun allowed = RunTool({"build", strEmpty, "--out", folder / "db", "--allow-empty"});
    EXPECT_EQ(allowed.m_nStatus, 0) << allowed.m_strErr;
    EXPECT_EQ(RunTool({"lookup", "--db", folder / "db", "SMITH"}).m_nStatus, 1);
    // An empty database over an empty one, or in a new folder, empties nothing.
    EXPECT_EQ(RunTool({"build", strEmpty, "--out", folder / "db"}).m_nStatus, 0);
    EXPECT_EQ(RunTool({"build", strEmpty, "--out", folder / "new"}).m_nStatus, 0);
}

// An import that left every entry out wrote an empty source, exit 1, over the source there.
TEST(WriteGuard, AnImportThatKeepsNoEntryWritesNothingAndSaysSo)
{
    CTempDir folder;
    const std::string strOut = folder / "out.txt";
    WriteFile(PathFromUtf8(strOut), "SMITH\tkept from before.\n");
    const struct
    {
        const char* m_pszTsv;
        const char* m_pszSays;
    } aCases[] = {
        {"KOWALSKI\xC5\x82\tleft out: a character outside code page 1252\n", "no entry kept"},
        {"", "no entries"},
    };
    for (const auto& c : aCases)
    {
        WriteFile(PathFromUtf8(folder / "in.tsv"), c.m_pszTsv);
        const NgdbRun run = RunTool({"import", "--format", "tsv", folder / "in.tsv", "--out", strOut});
        EXPECT_EQ(run.m_nStatus, 2) << c.m_pszTsv;
        EXPECT_NE(run.m_strErr.find(c.m_pszSays), std::string::npos) << run.m_strErr;
        EXPECT_NE(run.m_strErr.find("nothing written"), std::string::npos) << run.m_strErr;
        EXPECT_EQ(ReadFile(PathFromUtf8(strOut)), "SMITH\tkept from before.\n") << c.m_pszTsv;
        EXPECT_FALSE(IsFile(PathFromUtf8(strOut + ".tmp")));
    }
}
}  // namespace

namespace
{
// export --out DB/nmean.ext wrote its TSV over the database it read, and import over its own input.
TEST(WriteGuard, AnOutputThatIsOneOfTheInputsFilesIsRefused)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "db");
    const std::string strDb = folder / "db";
    const std::vector<std::string> vecBefore = TableBytes(strDb);
    const std::string strMarker = ReadFile(PathFromUtf8(strDb) / "ngdb.id");
    const std::string strSource = folder / "source.txt";  // BuildFromText's source
    const std::string strSourceBytes = ReadFile(PathFromUtf8(strSource));
    const std::string strTsv = folder / "in.tsv";
    WriteFile(PathFromUtf8(strTsv), "SMITH\ta smith.\n");
    const std::vector<std::vector<std::string>> aRuns = {
        {"export", strDb, "--format", "tsv", "--out", strDb + "/nmean.ext"},
        {"export", strDb, "--format", "json", "--out", strDb + "/ngdb.id"},
        {"export", strDb, "--format", "tsv", "--out", folder / "db/../db/nmean.cor"},
        {"export", strSource, "--format", "tsv", "--out", strSource},
        {"import", "--format", "tsv", strTsv, "--out", strTsv},
        {"import", "--format", "tsv", strTsv, "--out", folder / "./in.tsv"},
    };
    for (const std::vector<std::string>& vecArgs : aRuns)
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs[0] << " --out " << vecArgs.back();
        EXPECT_NE(run.m_strErr.find("is one of the files it reads"), std::string::npos) << run.m_strErr;
    }
    EXPECT_TRUE(TableBytes(strDb) == vecBefore);
    EXPECT_EQ(ReadFile(PathFromUtf8(strDb) / "ngdb.id"), strMarker);
    EXPECT_EQ(ReadFile(PathFromUtf8(strSource)), strSourceBytes);
    EXPECT_EQ(ReadFile(PathFromUtf8(strTsv)), "SMITH\ta smith.\n");
#if !defined(_WIN32)
    // The same file under another name is the same file.
    std::filesystem::create_hard_link(PathFromUtf8(strDb) / "nmean.tre", PathFromUtf8(folder / "tre-link"));
    EXPECT_EQ(RunTool({"export", strDb, "--format", "tsv", "--out", folder / "tre-link"}).m_nStatus, 2);
    EXPECT_TRUE(TableBytes(strDb) == vecBefore);
#endif
    // An output beside the inputs is written as ever.
    EXPECT_EQ(RunTool({"export", strDb, "--format", "tsv", "--out", strDb + "/glossary.tsv"}).m_nStatus, 0);
}
}  // namespace

namespace
{
// export --out FOLDER removed an empty folder to put its file there, and an output that was a
// device, a pipe or a link to one (/dev/stdout) was replaced by a file: an output that exists is a file.
TEST(WriteGuard, AnOutputThatExistsButIsNoFileIsRefused)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "db");
    const std::string strDb = folder / "db";
    const std::string strEmpty = folder / "empty-folder";
    std::filesystem::create_directory(PathFromUtf8(strEmpty));
    std::vector<std::vector<std::string>> aRuns = {
        {"export", strDb, "--format", "tsv", "--out", strEmpty},
        {"export", strDb, "--format", "json", "--out", strEmpty},
        {"import", "--format", "tsv", folder / "source.txt", "--out", strEmpty},
    };
#if !defined(_WIN32)
    // A named pipe of the test's own, and a link to it, stand for a device (never a real one here).
    const std::string strPipe = folder / "pipe";
    ASSERT_EQ(mkfifo(strPipe.c_str(), 0600), 0);
    std::filesystem::create_symlink(PathFromUtf8(strPipe), PathFromUtf8(folder / "pipe-link"));
    aRuns.push_back({"export", strDb, "--format", "tsv", "--out", strPipe});
    aRuns.push_back({"export", strDb, "--format", "tsv", "--out", folder / "pipe-link"});
#endif
    for (const std::vector<std::string>& vecArgs : aRuns)
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs[0] << " --out " << vecArgs.back();
        EXPECT_NE(run.m_strErr.find("is not a regular file"), std::string::npos) << run.m_strErr;
    }
    EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(strEmpty)));
#if !defined(_WIN32)
    EXPECT_TRUE(std::filesystem::is_fifo(PathFromUtf8(strPipe)));
    EXPECT_TRUE(std::filesystem::is_symlink(PathFromUtf8(folder / "pipe-link")));
#endif
}
}  // namespace
