// Tests of the keeper's commands: lookup formats and inputs, near misses, stats, diff, and their bad input.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "tools/ngdb/commands/NgdbCommand.h"
#include "tools/ngdb/commands/ProgramEdge.h"
#include "tools/ngdb/lookup/NameInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>

namespace
{
// Compared byte for byte, so the two spaces after the colon count. The explanation in the source
// supplies only the words after them; the lead-in with the upper-case name is added when the
// answer is made.
const std::string g_strSmith =
    "The name, SMITH, is thought to have been derived from:  an occupational name for a worker in metal.";

using KeeperCommands = CSmallDatabaseTest;
}  // namespace

// Each case asks for one name that is in the glossary and one that is not, so a single run shows
// both what goes to standard output and what goes to standard error.
TEST_F(KeeperCommands, EachFormatGivesOneLinePerName)
{
    struct Case
    {
        const char* m_pszFormat;
        std::vector<std::string> m_vecExtra;
        std::string m_strOut;
        std::string m_strErr;
    };
    // In text the near misses follow the problem on standard error; in TSV they add a fourth
    // column, which stays empty for a found name; in JSON the problem is a member of the object,
    // so standard error stays empty. A --near-count of 3 is an upper bound: SMITH alone is close
    // enough to smiht, and nothing fills the other places.
    const Case aCases[] = {
        {"text", {}, g_strSmith + "\n", "smiht: Name not found.\n"},
        {"text", {"--near"}, g_strSmith + "\n", "smiht: Name not found.\nsmiht: near: SMITH\n"},
        {"tsv", {}, "smith\tfound\t" + g_strSmith + "\nsmiht\tmissing\t\n", "smiht: Name not found.\n"},
        {"tsv",
         {"--near", "--near-count", "3"},
         "smith\tfound\t" + g_strSmith + "\t\nsmiht\tmissing\t\tSMITH\n",
         "smiht: Name not found.\n"},
        {"json",
         {"--near"},
         "{\"name\":\"smith\",\"found\":true,\"stored\":\"SMITH\",\"answer\":\"" + g_strSmith +
             "\",\"near\":[],\"near_reasons\":[]}\n"
             "{\"name\":\"smiht\",\"found\":false,\"stored\":null,\"answer\":null,\"problem\":\"Name not "
             "found.\",\"near\":[\"SMITH\"],\"near_reasons\":[\"spelling variant\"]}\n",
         ""},
    };
    for (const Case& test : aCases)
    {
        std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb, "--format", test.m_pszFormat};
        vecArgs.insert(vecArgs.end(), test.m_vecExtra.begin(), test.m_vecExtra.end());
        vecArgs.push_back("smith");
        vecArgs.push_back("smiht");
        const NgdbRun run = RunTool(vecArgs);
        // One missing name is enough for status 1, although smith was found and answered in the
        // same run.
        EXPECT_EQ(run.m_nStatus, 1) << test.m_pszFormat;
        EXPECT_EQ(run.m_strOut, test.m_strOut) << test.m_pszFormat;
        EXPECT_EQ(run.m_strErr, test.m_strErr) << test.m_pszFormat;
    }
}

// Covers a name with several records and, beside it, a missing name, for which --all adds nothing.
TEST_F(KeeperCommands, JsonWithAllListsEveryRecordAndItsFieldsInUtf8)
{
    const NgdbRun run =
        RunTool({"lookup", "--db", m_strDb, "--format", "json", "--all", "moore", "m\xC3\xbcller"});
    EXPECT_EQ(run.m_nStatus, 1)
        << "müller with a lower-case ü is not found: the viewer upper-cases a to z only";
    // Each name gives one JSON object on a line of its own, so the output as a whole is not one
    // JSON document. It is cut at the first newline and the two halves are parsed separately; the
    // newline left at the end of the second is white space to the parser.
    const std::size_t nLineEnd = run.m_strOut.find('\n');
    ASSERT_NE(nLineEnd, std::string::npos);
    const nlohmann::json moore = nlohmann::json::parse(run.m_strOut.substr(0, nLineEnd));
    EXPECT_EQ(moore["stored"], "MOORE");
    // Must be an ASSERT: the object is const, and indexing a const JSON array beyond its end is
    // undefined, so the checks of the second record may run only when it is there.
    ASSERT_EQ(moore["records"].size(), 2u);
    // Records are numbered through the whole database, not within a name: MOORE starts at record
    // 5, so its second record is 6.
    EXPECT_EQ(moore["records"][1]["record"], 6);
    EXPECT_EQ(moore["records"][1]["fields"],
              nlohmann::json({"an Irish name, \xC3\x93 M\xC3\xB3rdha.", "Irish"}));
    const nlohmann::json muller = nlohmann::json::parse(run.m_strOut.substr(nLineEnd + 1));
    // The name is echoed as it was typed, in lower case; the upper-case form appears only as
    // "stored" when a record is found.
    EXPECT_EQ(muller["name"], "m\xC3\xbcller");
    EXPECT_FALSE(muller["found"]);
    EXPECT_FALSE(muller.contains("records"));
}

// The list given with --from stands before the names on the command line, yet its names come out
// last, so the order tested is that of the kinds of source and not that of the arguments.
TEST_F(KeeperCommands, NamesComeFromArgumentsStandardInputAndAFileInThatOrder)
{
    const std::string strList = m_folder / "names.txt";
    // Three things a hand-made list may hold: a line that ends in CR LF, an empty line, which is
    // skipped without a message, and a last line with no newline, which still counts.
    WriteFile(PathFromUtf8(strList), "baker\r\n\nnobody\nli");
    const NgdbRun run =
        RunTool({"lookup", "--db", m_strDb, "--format", "tsv", "--from", strList, "moore", "-"}, "smith\n");
    EXPECT_EQ(run.m_nStatus, 1);
    std::vector<std::string> vecNames;
    // Collects the first column of the TSV. Every line has to hold a tab and end in a newline for
    // this to work: the name runs from nAt to the tab, and nAt then moves just past the newline,
    // reaching the size of the output after the last line.
    for (std::size_t nAt = 0; nAt < run.m_strOut.size();)
    {
        const std::size_t nTab = run.m_strOut.find('\t', nAt);
        vecNames.push_back(run.m_strOut.substr(nAt, nTab - nAt));
        nAt = run.m_strOut.find('\n', nAt) + 1;
    }
    EXPECT_EQ(vecNames, (std::vector<std::string>{"moore", "smith", "baker", "nobody", "li"}));

    // A list alone is enough, with no name among the arguments. Only nobody is reported, so baker
    // lost its CR and the empty line was not taken for a name.
    const NgdbRun fromOnly = RunTool({"lookup", "--db", m_strDb, "--from", strList});
    EXPECT_EQ(fromOnly.m_nStatus, 1);
    EXPECT_EQ(fromOnly.m_strErr, "nobody: Name not found.\n");
}

// Two kinds of failure are kept apart: a wrong option or an unreadable list gives 2, while a name
// that could never be a key gives 1, like a name that is not found.
TEST_F(KeeperCommands, BadLookupInputGetsAClearMessageAndTheDocumentedStatus)
{
    struct Case
    {
        std::vector<std::string> m_vecArgs;
        int m_nStatus;
        const char* m_pszMessage;  // a part of what standard error says
    };
    // The lone --format works as a case because the case's arguments go last on the command line,
    // which leaves the option without its value. The alphabet has 26 letters, three more than the
    // 23 the message allows.
    const Case aCases[] = {
        {{"--format", "xml", "smith"}, 2, "unknown format 'xml'"},
        {{"--bogus", "smith"}, 2, "--bogus"},
        {{"--near-count", "0", "smith"}, 2, "near-count"},
        {{"--near-count", "many", "smith"}, 2, "near-count"},
        {{"--from", "/nonexistent/names.txt"}, 2, "/nonexistent/names.txt: cannot read"},
        {{"--format"}, 2, "format"},
        {{"\xC5\x81ukasz"}, 1, "U+0141"},                   // not in code page 1252
        {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, 1, "at most 23"},  // longer than a key
        {{"\xFF"}, 1, "not valid UTF-8"},
    };
    for (const Case& test : aCases)
    {
        std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb};
        vecArgs.insert(vecArgs.end(), test.m_vecArgs.begin(), test.m_vecArgs.end());
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, test.m_nStatus) << test.m_vecArgs[0];
        EXPECT_NE(run.m_strErr.find(test.m_pszMessage), std::string::npos) << run.m_strErr;
        EXPECT_EQ(run.m_strOut, "") << test.m_vecArgs[0];
    }
    // Here the database is what is missing. The message names the file that was looked for, so
    // that a mistyped folder can be recognised.
    const NgdbRun notADatabase = RunTool({"lookup", "--db", m_folder / "nowhere", "smith"});
    EXPECT_EQ(notADatabase.m_nStatus, 2);
    EXPECT_NE(notADatabase.m_strErr.find("nmean.ext: no such file"), std::string::npos)
        << notADatabase.m_strErr;
}

// Names from a file or standard input: the line bound, a folder, a byte order mark,
// bytes a TSV reader would stop at. Before these were mended a 100 MB line was held
// whole (521 MB), a folder gave no output and exit 0, a BOM made the first name fail
// and a NUL went into the TSV as it was.
TEST_F(KeeperCommands, NameInputIsBoundedAndItsProblemsAreNamed)
{
    // The shortest line that must be refused: 1025 bytes against a bound of 1024.
    const std::string strLong(kMaxNameLineLength + 1, 'A');
    struct Case
    {
        const char* m_pszWhat;
        std::string m_strFile;   // --from this, when not empty
        std::string m_strInput;  // standard input ("-"), when the file is empty
        int m_nStatus;
        std::string m_strOut;
        std::string m_strErrPart;
    };
    // An overlong line ends the run with 2, but what came before it has been answered: li is
    // printed and smith, after the long line, is not. A line of exactly 1024 bytes passes, since
    // its CR LF is not counted, and then fails only as a name too long for a key, with status 1.
    // The NUL case gives its length, 6, because a string made from the bare literal would end at
    // the NUL.
    const Case aCases[] = {
        {"a line beyond the bound in a file", "li\n" + strLong + "\nsmith\n", "", 2,
         "li\tfound\tThe name, LI, is thought to have been derived from:  a short name.\n",
         "names.txt:2: the line is longer than 1024 bytes"},
        {"a line beyond the bound on standard input", "", strLong + "\r\n", 2, "",
         "standard input:1: the line is longer than 1024 bytes"},
        {"a line at the bound, with its CR LF", "", std::string(kMaxNameLineLength, 'a') + "\r\n", 1,
         std::string(kMaxNameLineLength, 'a') + "\tmissing\t\n", "at most 23"},
        {"a byte order mark", "\xEF\xBB\xBFli\n", "", 0,
         "li\tfound\tThe name, LI, is thought to have been derived from:  a short name.\n", ""},
        {"a byte order mark on standard input", "", "\xEF\xBB\xBFli", 0,
         "li\tfound\tThe name, LI, is thought to have been derived from:  a short name.\n", ""},
        {"a NUL and other control bytes", "", std::string("l\0i\x01\x7F\n", 6), 1,
         "l\\0i\\x01\\x7F\tmissing\t\n", "holds a NUL"},
    };
    for (const Case& test : aCases)
    {
        std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb, "--format", "tsv"};
        if (!test.m_strFile.empty())
        {
            WriteFile(PathFromUtf8(m_folder / "names.txt"), test.m_strFile);
            vecArgs.insert(vecArgs.end(), {"--from", m_folder / "names.txt"});
        }
        else
            vecArgs.push_back("-");
        const NgdbRun run = RunTool(vecArgs, test.m_strInput);
        EXPECT_EQ(run.m_nStatus, test.m_nStatus) << test.m_pszWhat << ": " << run.m_strErr;
        EXPECT_EQ(run.m_strOut, test.m_strOut) << test.m_pszWhat;
        EXPECT_NE(run.m_strErr.find(test.m_strErrPart), std::string::npos)
            << test.m_pszWhat << ": " << run.m_strErr;
    }

    // A folder given by its path is recognised as one and gets a message of its own, unlike the
    // redirected stream below, where only the failed read can be reported.
    const NgdbRun folder = RunTool({"lookup", "--db", m_strDb, "--from", m_folder / "db"});
    EXPECT_EQ(folder.m_nStatus, 2);
    EXPECT_NE(folder.m_strErr.find("a folder, not a file of names"), std::string::npos) << folder.m_strErr;
#if !defined(_WIN32)
    // A folder that arrives as a stream (standard input redirected from one) is a read error.
    std::FILE* pFolder = std::fopen((m_folder / "db").c_str(), "rb");
    // Opening a folder for reading succeeds on such systems and only reading from it fails, so the
    // error has to be noticed while the names are read.
    ASSERT_NE(pFolder, nullptr);
    std::FILE* pOut = OpenFile(m_folder.Path() / "out", "w+b");
    std::FILE* pErr = OpenFile(m_folder.Path() / "err", "w+b");
    ASSERT_TRUE(pOut != nullptr && pErr != nullptr);
    // Calls the command's entry directly, because standard input has to be this very stream;
    // RunTool takes the input as text.
    EXPECT_EQ(RunNgdb({"lookup", "--db", m_strDb, "-"}, pFolder, pOut, pErr), 2);
    // A stream opened for both writing and reading must be repositioned between the two, and the
    // message starts at the beginning of the file.
    std::rewind(pErr);
    char szErr[256] = {};
    EXPECT_NE(std::fgets(szErr, sizeof(szErr), pErr), nullptr);
    EXPECT_NE(std::string(szErr).find("standard input: cannot read"), std::string::npos) << szErr;
    std::fclose(pFolder);
    std::fclose(pOut);
    std::fclose(pErr);
#endif
}

// RunAtEdge is given small functions in place of a real command, since running out of memory
// cannot be brought about dependably in a test.
TEST(ProgramEdgeTest, ExhaustedMemoryAndOtherLibraryExceptionsEndWithAMessageAndStatus2)
{
    struct Case
    {
        std::function<int()> m_fnRun;
        int m_nStatus;
        std::string m_strErr;
    };
    // bad_alloc gets a fixed wording, as the text of its what() differs between libraries, while
    // for length_error the text of what() is passed on. The last case shows that an ordinary
    // return value goes through unchanged and that nothing is written.
    const Case aCases[] = {
        {[]() -> int { throw std::bad_alloc(); }, 2, "ngdb: out of memory\n"},
        {[]() -> int { throw std::length_error("basic_string::append"); }, 2, "ngdb: basic_string::append\n"},
        {[]() { return 1; }, 1, ""},
    };
    CTempDir folder;
    for (const Case& test : aCases)
    {
        // Opening with "w+b" empties the file, so a case never reads the message of the one before
        // it.
        std::FILE* pErr = OpenFile(folder.Path() / "err", "w+b");
        ASSERT_NE(pErr, nullptr);
        EXPECT_EQ(RunAtEdge(test.m_fnRun, pErr), test.m_nStatus);
        std::rewind(pErr);
        char szErr[128] = {};
        // The count read sets the length of the string, so the buffer needs no terminator, and the
        // case that writes nothing compares as an empty string.
        const std::size_t nRead = std::fread(szErr, 1, sizeof(szErr) - 1, pErr);
        EXPECT_EQ(std::string(szErr, nRead), test.m_strErr);
        std::fclose(pErr);
    }
}

TEST_F(KeeperCommands, StatsCountsNamesRecordsTreeFilesAndAnswers)
{
    const NgdbRun run = RunTool({"stats", m_strDb, "--format", "json"});
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
    const nlohmann::json stats = nlohmann::json::parse(run.m_strOut);
    EXPECT_EQ(stats["names"], 9);
    // One more than the names, because MOORE has two records and each other name has one.
    EXPECT_EQ(stats["records"], 10);
    EXPECT_EQ(stats["names_with_several_records"], 1);
    EXPECT_EQ(stats["tree_height"], 2);
    EXPECT_EQ(stats["tree_nodes"], 3);  // a root of one key over two full leaves
    // Three nodes with room for four keys each give 12 slots; the root's one key and four in each
    // leaf make the 9 in use.
    EXPECT_EQ(stats["key_slots"], 12);
    EXPECT_EQ(stats["key_slots_used"], 9);
    // 17 letters, just ahead of the 16 of ABERCROMBYSTONES. The spaces that pad a key are not part
    // of it.
    EXPECT_EQ(stats["longest_key"], "FEATHERSTONEHAUGH");
    EXPECT_EQ(stats["answers_over_limit"], 0);
    EXPECT_EQ(stats["bytes"],
              static_cast<int64_t>(TableBytes(m_strDb)[0].size() + TableBytes(m_strDb)[1].size() +
                                   TableBytes(m_strDb)[2].size()));
    // Adds up the classes without naming them, so the bounds of the classes may change without
    // breaking the test. The sum must be the 9 names, not the 10 records: MOORE's two records make
    // one answer.
    int64_t nInClasses = 0;
    for (const auto& item : stats["answer_lengths"].items())
        nInClasses += item.value().get<int64_t>();
    EXPECT_EQ(nInClasses, 9) << "every name's answer in one length class";

    const NgdbRun text = RunTool({"stats", m_strDb});
    EXPECT_EQ(text.m_nStatus, 0);
    EXPECT_NE(text.m_strOut.find("names:                      9\n"), std::string::npos) << text.m_strOut;
}

// For diff the status matters more than usual: 1 means that the two sides differ, so a side that
// cannot be read must give 2 and print nothing that could pass for a difference.
TEST_F(KeeperCommands, StatsAndDiffRefuseWhatIsNoDatabase)
{
    // A sound source, so that in the last case the unknown format is the only thing wrong.
    const std::string strSource = m_folder / "source.txt";
    WriteFile(PathFromUtf8(strSource), SmallGlossarySource());
    const std::string strBad = m_folder / "bad.txt";
    WriteFile(PathFromUtf8(strBad), "SMITH\n");  // no explanation
    const std::string strEmpty = m_folder / "empty";
    std::filesystem::create_directory(PathFromUtf8(strEmpty));
    // TSV is refused by stats although lookup accepts it: each command has its own set of formats.
    const std::vector<std::vector<std::string>> vecCases = {
        {"stats", strEmpty},
        {"stats", m_strDb, "--format", "tsv"},
        {"stats"},
        {"diff", strEmpty, m_strDb},
        {"diff", m_strDb, m_folder / "nowhere"},
        {"diff", strBad, m_strDb},
        {"diff", m_strDb},
        {"diff", m_strDb, strSource, "--format", "yaml"},
    };
    for (const std::vector<std::string>& vecArgs : vecCases)
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs.back();
        EXPECT_FALSE(run.m_strErr.empty()) << vecArgs.back();
        EXPECT_EQ(run.m_strOut, "") << vecArgs.back();
    }
}

TEST_F(KeeperCommands, DiffShowsAddedRemovedAndChangedNamesInKeyOrder)
{
    const std::string strSame = m_folder / "same.txt";
    WriteFile(PathFromUtf8(strSame), SmallGlossarySource());
    const std::string strNew = m_folder / "new.txt";
    std::string strSource = SmallGlossarySource();
    // The lengths must match the text searched for: "LI", a tab, 13 characters and the newline
    // make 17, so the whole line goes. Should the glossary's wording change, find returns npos and
    // replace throws. The next line swaps 18 characters in the same way.
    strSource.replace(strSource.find("LI\ta short name.\n"), 17, "");
    strSource.replace(strSource.find("a worker in metal."), 18, "a smith.");
    // Added at the end of the source, yet expected first in the diff, which shows that the order
    // is that of the keys and not that of the source.
    strSource += "ADAMS\tson of Adam.\n";
    WriteFile(PathFromUtf8(strNew), strSource);

    // The same glossary as a source and as a database, either way round.
    for (const auto& sides : {std::make_pair(strSame, m_strDb), std::make_pair(m_strDb, strSame)})
    {
        const NgdbRun same = RunTool({"diff", sides.first, sides.second});
        EXPECT_EQ(same.m_nStatus, 0) << same.m_strErr;
        EXPECT_EQ(same.m_strOut, "");
    }
    const NgdbRun run = RunTool({"diff", m_strDb, strNew});
    EXPECT_EQ(run.m_nStatus, 1) << run.m_strErr;
    // A changed name is shown by its whole old line and its whole new line, with all fields, even
    // though only the explanation differs. The two header lines repeat the sides as they were
    // given.
    EXPECT_EQ(run.m_strOut, "--- " + m_strDb + "\n+++ " + strNew +
                                "\n"
                                "@@ ADAMS: added @@\n"
                                "+ADAMS\tson of Adam.\n"
                                "@@ LI: removed @@\n"
                                "-LI\ta short name.\n"
                                "@@ SMITH: changed @@\n"
                                "-SMITH\tan occupational name for a worker in metal.\tOld English\tEngland\n"
                                "+SMITH\tan occupational name for a smith.\tOld English\tEngland\n");

    const NgdbRun json = RunTool({"diff", m_strDb, strNew, "--format", "json"});
    EXPECT_EQ(json.m_nStatus, 1);
    const nlohmann::json object = nlohmann::json::parse(json.m_strOut);
    // Guards the indexing below. The changes are in key order, ADAMS, LI, SMITH, so SMITH is at 2
    // and the added ADAMS, which has no old lines, at 0.
    ASSERT_EQ(object["changes"].size(), 3u);
    EXPECT_EQ(object["changes"][2]["name"], "SMITH");
    EXPECT_EQ(object["changes"][2]["change"], "changed");
    EXPECT_EQ(object["changes"][0]["old"], nlohmann::json::array());
}

TEST_F(KeeperCommands, PrefixListsTheNamesThatBeginWithItInKeyOrder)
{
    struct Case
    {
        std::vector<std::string> m_vecArgs;
        int m_nStatus;
        std::string m_strOut;
    };
    // The numbers count records from 0 in key order: four names come before LI at 4, MOORE takes 5
    // and 6, and SMITH has the last of the ten, 9. The prefix q falls between O'BRIEN and SMITH
    // and zzz beyond the last key; both give status 1 and no output.
    const Case aCases[] = {
        {{"--prefix", "m"}, 0, "MOORE\nM\xC3\x9CLLER\n"},  // key order: bytes, so Ü (0xDC) after O
        {{"--prefix", "M", "--limit", "1"}, 0, "MOORE\n"},
        {{"--prefix", "abercrombystones"}, 0, "ABERCROMBYSTONES\n"},
        {{"--prefix", "LI "}, 0, "LI\n"},  // a short name's key is padded with spaces
        {{"--prefix", "q"}, 1, ""},
        {{"--prefix", "zzz"}, 1, ""},
        {{"--prefix", "mo", "--format", "tsv"}, 0, "MOORE\t5\t2\n"},
        {{"--prefix", "s", "--format", "json"},
         0,
         "{\"name\":\"SMITH\",\"first_record\":9,\"record_count\":1}\n"},
    };
    for (const Case& test : aCases)
    {
        std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb};
        vecArgs.insert(vecArgs.end(), test.m_vecArgs.begin(), test.m_vecArgs.end());
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, test.m_nStatus) << test.m_vecArgs[1] << run.m_strErr;
        EXPECT_EQ(run.m_strOut, test.m_strOut) << test.m_vecArgs[1];
    }
    // Every name of the glossary, in the order of the index: the same as dump's record order.
    const NgdbRun all = RunTool({"lookup", "--db", m_strDb, "--prefix", ""});
    EXPECT_EQ(all.m_nStatus, 0);
    // The literal is split before the A of GARCÍA because a hexadecimal escape takes in every
    // hexadecimal digit that follows, and A is one.
    EXPECT_EQ(all.m_strOut, "ABERCROMBYSTONES\nBAKER\nFEATHERSTONEHAUGH\nGARC\xC3\x8D"
                            "A\nLI\nMOORE\nM\xC3\x9CLLER\nO'BRIEN\nSMITH\n");
    // A prefix goes neither with names nor with --near, --limit needs a prefix, and a limit of 0
    // is an error rather than an empty list.
    for (const std::vector<std::string>& vecBad :
         std::vector<std::vector<std::string>>{{"--prefix", "m", "smith"},
                                               {"--prefix", "m", "--near"},
                                               {"--limit", "3", "smith"},
                                               {"--prefix", "m", "--limit", "0"}})
    {
        std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb};
        vecArgs.insert(vecArgs.end(), vecBad.begin(), vecBad.end());
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecBad.back();
        EXPECT_EQ(run.m_strOut, "");
    }
}

// --limit -1 listed every name while --limit 0 was refused, and 0x10 was sixteen: a count is
// a plain decimal number in its range, or one usage error that gives the range.
TEST_F(KeeperCommands, CountsArePlainDecimalNumbersInTheirRange)
{
    const struct
    {
        const char* m_pszOption;
        const char* m_pszMessage;
        // The large values guard against wrapping in 32 bits: 4294967296 would become 0, but
        // 42949672950 would become 4294967286, which lies in the range and would be let through.
        // The longest does not fit 64 bits either. The others are forms that a lenient number
        // parser accepts: signs, spaces, hexadecimal, an exponent, trailing letters.
        std::vector<const char*> m_vecRefused;
    } aCases[] = {
        {"--limit",
         "--limit: N must be a whole number from 1 to 4294967295",
         {"-1", "-0", "0", "0x10", " 2", "2 ", "+2", "1e3", "", "4294967296", "42949672950",
          "99999999999999999999999"}},
        {"--near-count",
         "--near-count: N must be a whole number from 1 to 1000",
         {"-1", "0", "1001", "0x5", " 5", "5x"}},
    };
    for (const auto& c : aCases)
    {
        for (const char* pszValue : c.m_vecRefused)
        {
            std::vector<std::string> vecArgs = {"lookup", "--db", m_strDb, c.m_pszOption, pszValue};
            vecArgs.insert(vecArgs.end(), {"--prefix", "m"});
            // --limit is valid only beside a prefix, so --near-count gets a command line of its
            // own with a plain name. In both, the count is the one thing wrong.
            if (std::string(c.m_pszOption) == "--near-count")
                vecArgs = {"lookup", "--db", m_strDb, c.m_pszOption, pszValue, "smiht"};
            const NgdbRun run = RunTool(vecArgs);
            EXPECT_EQ(run.m_nStatus, 2) << c.m_pszOption << " [" << pszValue << "]";
            // Compared whole, so a second message or a different wording for one of the values
            // would fail.
            EXPECT_EQ(run.m_strErr,
                      std::string("ngdb lookup: ") + c.m_pszMessage + "\nTry 'ngdb lookup --help'.\n")
                << c.m_pszOption << " [" << pszValue << "]";
            EXPECT_EQ(run.m_strOut, "");
        }
    }
    // serve's counts alike, refused before its folders are opened (a missing one, so that a
    // count let through ends the run at once rather than serving).
    const struct
    {
        const char* m_pszOption;
        const char* m_pszValue;
        const char* m_pszRange;
    } aServe[] = {
        {"--threads", "0x2", "1 to 64"},        {"--threads", "65", "1 to 64"},
        {"--max-clients", "-1", "1 to 100000"}, {"--max-clients", "1e3", "1 to 100000"},
        {"--idle-timeout", "0", "1 to 86400"},  {"--idle-timeout", " 30", "1 to 86400"},
    };
    for (const auto& c : aServe)
    {
        // Port 0 asks the system for any free port, so the test does not depend on a particular
        // one being available.
        const NgdbRun run =
            RunTool({"serve", m_folder / "none", "--listen", "127.0.0.1:0", c.m_pszOption, c.m_pszValue});
        EXPECT_EQ(run.m_nStatus, 2) << c.m_pszOption << " [" << c.m_pszValue << "]";
        // The wording shows that the count was refused and not the missing folder, which is also
        // an error.
        EXPECT_EQ(run.m_strErr, std::string("ngdb serve: ") + c.m_pszOption +
                                    ": N must be a whole number from " + c.m_pszRange +
                                    "\nTry 'ngdb serve --help'.\n")
            << c.m_pszOption << " [" << c.m_pszValue << "]";
    }
    // A leading zero is decimal, not octal.
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb, "--prefix", "", "--limit", "010"}).m_strOut,
              "ABERCROMBYSTONES\nBAKER\nFEATHERSTONEHAUGH\nGARC\xC3\x8D"
              "A\nLI\nMOORE\nM\xC3\x9CLLER\nO'BRIEN\nSMITH\n");
    // The check above tells the two readings apart because there are nine names: ten lists them
    // all, while eight would leave out SMITH. This one shows that a number with a leading zero
    // still cuts the list.
    EXPECT_EQ(RunTool({"lookup", "--db", m_strDb, "--prefix", "", "--limit", "02"}).m_strOut,
              "ABERCROMBYSTONES\nBAKER\n");
}

// Follows one name that is found and one that is not through the JSON, then checks the text form,
// a name too long for a key, and the refusals.
TEST_F(KeeperCommands, ExplainShowsTheKeyThePathTheRangeAndTheNeighbours)
{
    const NgdbRun found = RunTool({"explain", "--db", m_strDb, "--format", "json", "moore"});
    ASSERT_EQ(found.m_nStatus, 0) << found.m_strErr;
    const nlohmann::json hit = nlohmann::json::parse(found.m_strOut);
    EXPECT_EQ(hit["key"], "MOORE                 ");
    // Seven bytes as two digits each with six spaces between them make 20 characters: the five
    // letters and the first two padding spaces.
    EXPECT_EQ(hit["key_bytes"].get<std::string>().substr(0, 20), "4D 4F 4F 52 45 20 20");
    EXPECT_TRUE(hit["fits_box"]);
    EXPECT_EQ(hit["first_record"], 5);
    EXPECT_EQ(hit["record_count"], 2);
    EXPECT_EQ(hit["record_offset"], 5 * 28) << "records of 24 + 4 bytes";
    // The neighbours are other names, not other records: MOORE's second record at 6 is passed
    // over, and the key after it is the next name.
    EXPECT_EQ(hit["before"], "LI                    ");
    EXPECT_EQ(hit["after"], "M\xC3\x9CLLER                ");
    // Stops the test on an empty path, for which back() below would be undefined.
    ASSERT_FALSE(hit["path"].empty());
    EXPECT_TRUE(hit["path"].back()["match"]);
    // The root holds LI, the fifth of the nine keys, and MOORE is in the leaf to its right, so the
    // path has two steps and this compares one link.
    for (std::size_t i = 0; i + 1 < hit["path"].size(); ++i)
        EXPECT_EQ(hit["path"][i]["next"], hit["path"][i + 1]["offset"]) << "each step leads to the next node";

    const NgdbRun missing = RunTool({"explain", "--db", m_strDb, "--format", "json", "moor"});
    EXPECT_EQ(missing.m_nStatus, 1);
    const nlohmann::json miss = nlohmann::json::parse(missing.m_strOut);
    EXPECT_FALSE(miss["found"]);
    EXPECT_EQ(miss["first_record"], -1);
    // For a missing name the neighbours show the gap it would fall into.
    EXPECT_EQ(miss["before"], "LI                    ");
    EXPECT_EQ(miss["after"], "MOORE                 ") << "MOOR and its padding sort before MOORE";
    // The last node visited has no child to go on to; -1 marks that the descent ended without a
    // match.
    EXPECT_EQ(miss["path"].back()["next"], -1);

    // Text, and a name the viewer's box cuts short but a key holds.
    const NgdbRun text = RunTool({"explain", "--db", m_strDb, "featherstonehaugh"});
    EXPECT_EQ(text.m_nStatus, 0);
    // Each part is in the text, or (false) is not: 17 characters fit the box.
    const std::pair<const char*, bool> aParts[] = {
        {"key:       \"FEATHERSTONEHAUGH\" (17 bytes: 46 45 41", true},
        {"the name box holds it", true},
        {"the name box holds only its first 19", false},
        {"range:     records 2 to 2 (1)", true},
        {"before:    \"BAKER\"", true},
        {"answer:    The name, FEATHERSTONEHAUGH", true},
    };
    // One comparison serves both kinds of part: whether the text was found must equal the flag.
    for (const auto& part : aParts)
        EXPECT_EQ(text.m_strOut.find(part.first) != std::string::npos, part.second) << part.first << "\n"
                                                                                    << text.m_strOut;

    // The name passes both bounds, 19 characters for the box and 23 for a key. Unlike lookup,
    // which leaves standard output empty for it, explain still prints its report there, and the
    // status is that of a name not found.
    const NgdbRun tooLong = RunTool({"explain", "--db", m_strDb, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"});
    EXPECT_EQ(tooLong.m_nStatus, 1);
    EXPECT_NE(tooLong.m_strOut.find("only its first 19"), std::string::npos) << tooLong.m_strOut;
    EXPECT_NE(tooLong.m_strOut.find("no key holds it"), std::string::npos);

    // Exactly one name is needed. A name with a character outside code page 1252 has no key to
    // explain, so it gives 2 here, where lookup gives 1.
    for (const std::vector<std::string>& vecBad :
         std::vector<std::vector<std::string>>{{"explain", "--db", m_strDb},
                                               {"explain", "--db", m_strDb, "a", "b"},
                                               {"explain", "--db", m_strDb, "--format", "tsv", "a"},
                                               {"explain", "--db", m_folder / "nowhere", "a"},
                                               {"explain", "--db", m_strDb, "\xC5\x81"}})
    {
        const NgdbRun run = RunTool(vecBad);
        EXPECT_EQ(run.m_nStatus, 2) << vecBad.back();
        EXPECT_EQ(run.m_strOut, "");
        EXPECT_FALSE(run.m_strErr.empty());
    }
}
