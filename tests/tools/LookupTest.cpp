// Tests of ngdb lookup: the same answers as the viewer's lookup path, the modes, and a database folder left untouched.
#include "tests/tools/NgdbTestSupport.h"

#include "base/ByteOrder.h"
#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
// The answer the viewer paints for a code page 1252 name; "" on a miss.
std::string ViewerAnswer(const std::string& strFolder, const std::string& strName)
{
    return ViewerAnswers(strFolder, {strName}).front();
}

// Turns the viewer's code page 1252 answer into what the tool prints without --raw, less the
// single line end that the caller adds. An answer ending "M\xFCller.\r\n\r\n" becomes UTF-8, then
// ends in "\n\n", then in the full stop.
std::string ToTerminal(const std::string& strCp1252)
{
    std::string strOut = Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
    // Erasing one character at the match takes the CR and leaves the LF; a CR with no LF after it
    // stays.
    for (std::size_t nAt; (nAt = strOut.find("\r\n")) != std::string::npos;)
        strOut.erase(nAt, 1);
    // This must follow the loop above: with the CRs still there, the trim would stop at the first
    // one. The test for empty guards back().
    while (!strOut.empty() && strOut.back() == '\n')
        strOut.pop_back();  // the line ends that close the composed text: one answer, one line
    return strOut;
}

using LookupTest = CSmallDatabaseTest;
}  // namespace

// The table does not say which names are hits: the viewer's answer decides, and an empty one
// demands a miss from the tool. The literal for Garcia is split in two because a hex escape would
// take the "a" after it as another digit.
TEST_F(LookupTest, AnswersAsTheViewerDoesForHitsAndMisses)
{
    // UTF-8 arguments and the code page 1252 names the viewer receives.
    const std::vector<std::pair<std::string, std::string>> vecNames = {
        {"SMITH", "SMITH"},
        {"smith", "smith"},
        {"o'brien", "o'brien"},
        {"M\xC3\x9CLLER", "M\xDCLLER"},
        {"m\xC3\xBCller", "m\xFCller"},  // an accented lower-case letter is not upper-cased: a miss
        {"abercrombystones", "abercrombystones"},
        {"featherstonehaugh", "featherstonehaugh"},
        {"moore", "moore"},
        {"Garc\xC3\x8D"
         "a",
         "Garc\xCD"
         "a"},
        {"SMITHS", "SMITHS"},
        {"SMITH ", "SMITH "},  // a trailing space of a short name disappears in the padding
    };
    for (const auto& name : vecNames)
    {
        const std::string strExpected = ViewerAnswer(m_strDb, name.second);
        const NgdbRun run = RunTool({"lookup", "--db", m_strDb, name.first});
        if (strExpected.empty())
        {
            EXPECT_EQ(run.m_nStatus, 1) << name.first;
            EXPECT_EQ(run.m_strOut, "");
            // The message repeats the name as it was typed, in UTF-8, not in the code page 1252
            // form that the viewer was given.
            EXPECT_EQ(run.m_strErr, name.first + ": Name not found.\n");
        }
        else
        {
            EXPECT_EQ(run.m_nStatus, 0) << name.first << run.m_strErr;
            EXPECT_EQ(run.m_strOut, ToTerminal(strExpected) + "\n");
        }
    }
    // One answer is also spelled out in full, so that the viewer and the tool going wrong in the
    // same way still fails.
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb, "SMITH"}).m_strOut,
              "The name, SMITH, is thought to have been derived from:  an occupational name for a worker in "
              "metal.\n");
}

// With --raw the argument is not read as UTF-8 and the answer is not converted. The byte DC is
// already the capital letter, so only the letters a to z need upper-casing for the key to match.
TEST_F(LookupTest, RawTakesAndGivesCodePage1252BytesWithCrLf)
{
    const NgdbRun run = RunTool({"lookup", "--raw", "--db", m_strDb, "m\xDCller"});
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    EXPECT_EQ(run.m_strOut, ViewerAnswer(m_strDb, "m\xDCller") + "\n");
    // The two CR LF pairs close the composed text and are kept here; the last LF is the tool's
    // own.
    EXPECT_EQ(run.m_strOut,
              "The name, M\xDCLLER, is thought to have been derived from:  the miller, M\xFCller.\r\n\r\n\n");
}

TEST_F(LookupTest, AllShowsEveryRecordOfTheRangeWithItsFields)
{
    // Two records share the key MOORE. The answer line is composed from the first of them, record
    // 5, and the listing then gives both, converted to UTF-8 like the answer.
    const NgdbRun run = RunTool({"lookup", "--all", "--db", m_strDb, "MOORE"});
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    EXPECT_EQ(run.m_strOut, "The name, MOORE, is thought to have been derived from:  a topographic name for "
                            "one who lived by a moor.\n"
                            "record 5: MOORE\n"
                            "  field 1: a topographic name for one who lived by a moor.\n"
                            "  field 2: English\n"
                            "record 6: MOORE\n"
                            "  field 1: an Irish name, \xC3\x93 M\xC3\xB3rdha.\n"
                            "  field 2: Irish\n");
}

// Regression: an index entry whose range begins at -2^31 with a count of 2^31 - 1
// made --all walk two billion records that no file holds (a hang, and memory
// without bound). Found with the lookup fuzz target, which compares --all with the
// plain answer. Only the first record, the one the viewer shows (empty), is listed.
TEST_F(LookupTest, AllStopsAtARangeBelowRecordZero)
{
    const std::filesystem::path pathTre = PathFromUtf8(m_strDb) / "nmean.tre";
    std::string strTre = ReadFile(pathTre);
    // The spaces are part of the search: they pad the key to 22 characters, so a longer key that
    // begins with SMITH cannot match.
    const std::size_t nKey = strTre.find("SMITH                 ");
    ASSERT_NE(nKey, std::string::npos);
    // The match is at the key's text, so kEntryKeyAt is taken off to reach the start of the entry,
    // from which the other two offsets count.
    unsigned char* pEntry = reinterpret_cast<unsigned char*>(&strTre[nKey - kEntryKeyAt]);
    WriteInt32Le(pEntry + kEntryFirstRecordAt, INT32_MIN);
    // The range now ends at -2^31 + (2^31 - 1) - 1 = -2, so every record in it lies below zero.
    WriteInt32Le(pEntry + kEntryRecordCountAt, INT32_MAX);
    WriteFile(pathTre, strTre);
    const NgdbRun run = RunTool({"lookup", "--all", "--db", m_strDb, "smith"});
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    // The key is still found, hence status 0, but the record gives no text and no field lines.
    EXPECT_EQ(run.m_strOut, "The name, SMITH\nrecord -2147483648: \n");
}

TEST_F(LookupTest, NamesFromStandardInputAndMixedResults)
{
    // The lines of standard input take the place of "-" among the arguments. The input has a CR
    // LF, a blank line and a last line without a line end, and the exact error text below shows
    // that the blank line is passed over silently.
    const NgdbRun run = RunTool({"lookup", "--db", m_strDb, "li", "-", "baker"}, "smith\r\n\nNOBODY\nmoore");
    // One miss is enough for status 1, though the four other names are answered.
    EXPECT_EQ(run.m_nStatus, 1);
    const std::string strLi = "The name, LI, is thought to have been derived from:  a short name.\n";
    // rfind with position 0 matches only at the very start, so LI must be answered first.
    EXPECT_EQ(run.m_strOut.rfind(strLi, 0), 0u) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("The name, SMITH,"), std::string::npos);
    EXPECT_NE(run.m_strOut.find("The name, MOORE,"), std::string::npos);
    EXPECT_NE(run.m_strOut.find("The name, BAKER,"), std::string::npos);
    EXPECT_LT(run.m_strOut.find("The name, MOORE,"), run.m_strOut.find("The name, BAKER,"));
    EXPECT_EQ(run.m_strErr, "NOBODY: Name not found.\n");
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb, "-"}, "smith\nmoore\n").m_nStatus, 0);
}

// Names that cannot become a key count as misses, with status 1, and not as failures to open,
// which give 2. The first has 24 letters, A to X, one over the limit; C5 81 is valid UTF-8 for
// U+0141, a letter that code page 1252 lacks.
TEST_F(LookupTest, NamesTheEngineCannotTakeAreMissesWithAReason)
{
    struct Case
    {
        std::vector<std::string> m_vecArgs;
        const char* m_pszMessage;
    };
    const Case aCases[] = {
        {{"ABCDEFGHIJKLMNOPQRSTUVWX"}, "24 characters long; a key holds at most 23"},
        {{""}, "empty name"},
        {{"\xC5\x81UKASZ"}, "U+0141"},
        {{"SM\xFFTH"}, "not valid UTF-8"},
        {{"--raw", std::string(300, 'A')}, "300 characters long"},
    };
    for (const Case& test : aCases)
    {
        std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb};
        // The arguments of a case come after --db, so a case can bring an option of its own, as
        // the last does with --raw.
        vecArgs.insert(vecArgs.end(), test.m_vecArgs.begin(), test.m_vecArgs.end());
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 1) << test.m_pszMessage;
        EXPECT_NE(run.m_strErr.find(test.m_pszMessage), std::string::npos) << run.m_strErr;
        EXPECT_EQ(run.m_strOut, "");
    }
}

TEST_F(LookupTest, ADatabaseThatCannotBeOpenedExitsWithTwoAndIsNotTouched)
{
    const std::filesystem::path pathDb = PathFromUtf8(m_strDb);
    // Each file is put back at the end of its round, so that just one is missing at a time and the
    // message must name that one.
    for (const char* pszFile : {"nmean.ext", "nmean.cor", "nmean.tre", "ngdb.id"})
    {
        const std::filesystem::path pathFile = pathDb / pszFile;
        const std::string strBytes = ReadFile(pathFile);
        std::filesystem::remove(pathFile);
        // Listed after the removal, so a tool that created the missing file anew would change the
        // list.
        const std::vector<std::string> vecBefore = FolderEntries(pathDb);
        const NgdbRun run = RunTool({"lookup", "--db", m_strDb, "SMITH"});
        EXPECT_EQ(run.m_nStatus, 2) << pszFile;
        EXPECT_NE(run.m_strErr.find(std::string(pszFile) + ": no such file"), std::string::npos)
            << run.m_strErr;
        EXPECT_EQ(FolderEntries(pathDb), vecBefore) << "nothing created for " << pszFile;
        WriteFile(pathFile, strBytes);
    }
    // An index without its mark byte would end the viewer; the tool reports it.
    std::string strIndex = ReadFile(pathDb / "nmean.tre");
    const std::string strGood = strIndex;
    // The mark byte is the last of the index file.
    strIndex.back() = '\x05';
    WriteFile(pathDb / "nmean.tre", strIndex);
    const NgdbRun run = RunTool({"lookup", "--db", m_strDb, "SMITH"});
    EXPECT_EQ(run.m_nStatus, 2);
    EXPECT_NE(run.m_strErr.find("wrong file format!"), std::string::npos) << run.m_strErr;
    // The lookups below need the sound index again.
    WriteFile(pathDb / "nmean.tre", strGood);

    const std::vector<std::string> vecFiles = {".ngdb-lock", "ngdb.id", "nmean.cor", "nmean.ext",
                                               "nmean.tre"};
    // NOBODY makes this status 1 and not 0; a 2 would mean that the restored table did not open.
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb, "SMITH", "NOBODY"}).m_nStatus, 1);
    EXPECT_EQ(FolderEntries(pathDb), vecFiles) << "no scratch file in the database folder";
    EXPECT_FALSE(std::filesystem::exists("history.buf")) << "no scratch file in the current folder";
    EXPECT_EQ(RunTool({"lookup", "--db", m_folder / "nowhere", "SMITH"}).m_nStatus, 2);
}

// The variable belongs to the whole process, so both branches clear it at the end to keep it from
// later tests.
TEST_F(LookupTest, TheDatabaseFolderComesFromNgdbDirWhenNotGiven)
{
#if defined(_WIN32)
    // On Windows an empty value removes the variable.
    _putenv_s("NGDB_DIR", "");
    EXPECT_EQ(RunTool({"lookup", "SMITH"}).m_nStatus, 2);
    _putenv_s("NGDB_DIR", m_strDb.c_str());
    EXPECT_EQ(RunTool({"lookup", "SMITH"}).m_nStatus, 0);
    _putenv_s("NGDB_DIR", "");
#else
    unsetenv("NGDB_DIR");
    const NgdbRun missing = RunTool({"lookup", "SMITH"});
    EXPECT_EQ(missing.m_nStatus, 2);
    EXPECT_NE(missing.m_strErr.find("NGDB_DIR"), std::string::npos);
    setenv("NGDB_DIR", m_strDb.c_str(), 1);
    EXPECT_EQ(RunTool({"lookup", "SMITH"}).m_nStatus, 0);
    unsetenv("NGDB_DIR");
#endif
    // A usage error gives 2 as well, so a missing name is not mistaken for a name not found.
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb}).m_nStatus, 2) << "no name";
    EXPECT_EQ(RunTool({"lookup", "--db"}).m_nStatus, 2);
}
