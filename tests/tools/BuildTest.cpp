// Tests of ngdb build and dump: the files' layout, round trips, same bytes every time, and refused sources.
#include "tests/tools/NgdbTestSupport.h"

#include "base/ByteOrder.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"

#include <gtest/gtest.h>

namespace
{
// The small source in record order, as dump writes it back.
const char* const g_pszSmallDump =
    "ABERCROMBYSTONES\ta name of exactly sixteen letters.\n"
    "BAKER\tan occupational name for a baker & bread maker.\n"
    "FEATHERSTONEHAUGH\ta place name of seventeen letters.\tEnglish\n"
    "GARCÍA\tmaybe from a Basque word for young.\tSpanish\n"
    "LI\ta short name.\n"
    "MOORE\ta topographic name for one who lived by a moor.\tEnglish\n"
    "MOORE\tan Irish name, Ó Mórdha.\tIrish\n"
    "MÜLLER\tthe miller, Müller.\tGerman\tGermany\n"
    "O'BRIEN\ta patronymic from Brian.\tIrish\n"
    "SMITH\tan occupational name for a worker in metal.\tOld English\tEngland\n";

// Reads one record: a 4-byte little-endian offset into the text file, handed out through
// nTextOffset, and then nTextSize bytes of name. With a text size of 24 a record takes 28 bytes,
// so record 5 starts at byte 140 and its name at 144. Nothing checks nRecord against the file's
// size; the caller must ask for a record that exists.
std::string Record(const std::string& strCor, int nRecord, int nTextSize, int32_t& nTextOffset)
{
    const std::size_t nAt = static_cast<std::size_t>(nRecord) * static_cast<std::size_t>(nTextSize + 4);
    nTextOffset = ReadInt32Le(reinterpret_cast<const unsigned char*>(strCor.data() + nAt));
    // Built from a C string, so the name ends at its first NUL and the rest of the fixed field
    // stays out of the comparison.
    return std::string(strCor.c_str() + nAt + 4);
}

// The text line at nOffset, its line feed included.
std::string Line(const std::string& strExt, int32_t nOffset)
{
    const std::size_t nAt = static_cast<std::size_t>(nOffset);
    // The + 1 takes the line feed in. Were there none, find would give npos, npos + 1 is 0, and
    // the count wraps to a huge number: the rest of the file comes back, or an empty string at
    // offset 0. An expected line ending in a line feed then does not match.
    return strExt.substr(nAt, strExt.find('\n', nAt) + 1 - nAt);
}
}  // namespace

TEST(Build, WritesRecordsInKeyOrderTheirLinesAndAnIndexOverTheRanges)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "db");
    // TableBytes gives the index (.tre) first, then the records (.cor), then the text lines
    // (.ext); the subscripts below rely on that order.
    const std::vector<std::string> vecFiles = TableBytes(folder / "db");
    const std::string& strCor = vecFiles[1];
    const std::string& strExt = vecFiles[2];
    // An assertion that ends the test, since the reads below take offsets that hold only in a file
    // of this size: 10 * 28 + 4 = 284 bytes.
    ASSERT_EQ(strCor.size(), 10u * 28u + 4u);  // ten records of the default size 24, and the trailer
    EXPECT_EQ(ReadInt32Le(reinterpret_cast<const unsigned char*>(strCor.data() + strCor.size() - 4)), 24);

    int32_t nOffset = -1;
    // Record leaves the text offset in nOffset and the Line call after it reads that, so the two
    // must stay in this order. The two records of MOORE stand side by side, which lets one key
    // cover both as a range.
    EXPECT_EQ(Record(strCor, 5, 24, nOffset), "MOORE");
    EXPECT_EQ(Line(strExt, nOffset), "a topographic name for one who lived by a moor.\xFF"
                                     "English\xFF\n");
    EXPECT_EQ(Record(strCor, 6, 24, nOffset), "MOORE");
    EXPECT_EQ(Line(strExt, nOffset), "an Irish name, \xD3 M\xF3rdha.\xFFIrish\xFF\n");
    // The UTF-8 source is stored in code page 1252, one byte to a letter: Ü is the single byte
    // 0xDC here.
    EXPECT_EQ(Record(strCor, 7, 24, nOffset), "M\xDCLLER");
    EXPECT_EQ(Record(strCor, 0, 24, nOffset), "ABERCROMBYSTONES");
    EXPECT_EQ(nOffset, 0) << "lines follow the records' order";

    // The ten names make nine keys: a root over leaves.
    const std::string& strTre = vecFiles[0];
    const IndexHeader header = DecodeIndexHeader(reinterpret_cast<const unsigned char*>(strTre.data()));
    EXPECT_EQ(header.m_nSecondWord, 9) << "the second header word holds the number of keys";
    // The root is the last node, right before the one-byte mark. Nine keys at up to four in a node
    // make two leaves and a root, so the file has 8 + 3 * 152 + 1 = 465 bytes and the root starts
    // at 465 - 1 - 152 = 312.
    EXPECT_EQ(static_cast<std::size_t>(header.m_nRootOffset), strTre.size() - 1 - kIndexNodeSize);
    EXPECT_EQ(strTre.back(), '\x04');
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "db") / "ngdb.id").empty(), false);
}

TEST(Build, DumpGivesTheSourceBackAndBuildingTheDumpGivesTheSameBytes)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "a");
    BuildFromText(folder, SmallGlossarySource(), folder / "b");
    EXPECT_EQ(TableBytes(folder / "a"), TableBytes(folder / "b")) << "the same source gives the same bytes";

    const NgdbRun dump = RunTool({"dump", folder / "a"});
    ASSERT_EQ(dump.m_nStatus, 0) << dump.m_strErr;
    EXPECT_EQ(dump.m_strOut, g_pszSmallDump);

    BuildFromText(folder, dump.m_strOut, folder / "c");
    EXPECT_EQ(TableBytes(folder / "c"), TableBytes(folder / "a"));
    // A build over an existing database replaces its files.
    BuildFromText(folder, "LI\ta short name.\n", folder / "c");
    EXPECT_EQ(RunTool({"dump", folder / "c"}).m_strOut, "LI\ta short name.\n");
    BuildFromText(folder, dump.m_strOut, folder / "c");
    const NgdbRun again = RunTool({"dump", folder / "c"});
    EXPECT_EQ(again.m_strOut, g_pszSmallDump) << "a source in record order comes back unchanged";
}

TEST(Build, ARecordSizeOtherThanTheDefaultIsKeptThroughTheDump)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "a", {"--record-size", "40"});
    EXPECT_EQ(TableBytes(folder / "a")[1].size(), 10u * 44u + 4u);
    const NgdbRun dump = RunTool({"dump", folder / "a"});
    ASSERT_EQ(dump.m_nStatus, 0);
    EXPECT_EQ(dump.m_strOut, std::string("# record size 40: build with --record-size 40\n") + g_pszSmallDump);
    // The dump's first line is a comment to build, so the size has to be given again; without it
    // the records would come out at the default 24. This call joins option and value with an
    // equals sign, where the first one passed two words.
    BuildFromText(folder, dump.m_strOut, folder / "b", {"--record-size=40"});
    EXPECT_EQ(TableBytes(folder / "b"), TableBytes(folder / "a"));
}

TEST(Build, ASourceWithoutEntriesGivesAnEmptyButSoundDatabase)
{
    CTempDir folder;
    BuildFromText(folder, "# nothing yet\n\n", folder / "db");
    const std::vector<std::string> vecFiles = TableBytes(folder / "db");
    // The length 9 is given because the literal holds NUL bytes, at which a plain C string would
    // end. The bytes are a root offset of -1, a key count of 0 and the mark 4.
    EXPECT_EQ(vecFiles[0], std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x04", 9));
    EXPECT_EQ(vecFiles[1], std::string("\x18\x00\x00\x00", 4));
    EXPECT_TRUE(vecFiles[2].empty());
    EXPECT_EQ(RunTool({"check", folder / "db"}).m_nStatus, 0);
    // A name that is not found gives status 1, apart from the 2 of a usage error or a bad source.
    EXPECT_EQ(RunTool({"lookup", "--db", folder / "db", "SMITH"}).m_nStatus, 1);
}

TEST(Build, ABadSourceIsReportedByLineAndLeavesTheFolderAsItWas)
{
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "db");
    const std::vector<std::string> vecBefore = TableBytes(folder / "db");
    const std::vector<std::string> vecEntries = FolderEntries(PathFromUtf8(folder / "db"));

    const std::string strSource = folder / "bad.txt";
    WriteFile(PathFromUtf8(strSource), "SMITH\ta smith\n# fine so far\nJONES\n\tno name\n");
    const NgdbRun run = RunTool({"build", strSource, "--out", folder / "db"});
    EXPECT_EQ(run.m_nStatus, 2);
    EXPECT_NE(run.m_strErr.find(strSource + ":3: no TAB after the name"), std::string::npos) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find(strSource + ":4: empty name"), std::string::npos) << run.m_strErr;
    EXPECT_EQ(TableBytes(folder / "db"), vecBefore);
    EXPECT_EQ(FolderEntries(PathFromUtf8(folder / "db")), vecEntries) << "no temporary files left behind";

    const NgdbRun fresh = RunTool({"build", strSource, "--out", folder / "new"});
    EXPECT_EQ(fresh.m_nStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder / "new")));
}

TEST(Build, UsageErrorsExitWithTwo)
{
    CTempDir folder;
    const std::string strSource = folder / "s.txt";
    WriteFile(PathFromUtf8(strSource), "SMITH\tx\n");
    const std::vector<std::vector<std::string>> vecCases = {
        {"build", strSource},
        {"build", "--out", folder / "db"},
        {"build", strSource, "--out", folder / "db", "--record-size", "0"},
        {"build", strSource, "--out", folder / "db", "--record-size", "257"},
        {"build", strSource, "--out", folder / "db", "--record-size", "12x"},
        {"build", strSource, "--out", folder / "db", "--colour"},
        {"build", folder / "missing.txt", "--out", folder / "db"},
        {"build", strSource, "--out", folder / "db", "--record-size", "5"},  // too small for SMITH
    };
    for (const std::vector<std::string>& vecArgs : vecCases)
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << vecArgs.back();
        EXPECT_FALSE(run.m_strErr.empty());
    }
    // The folder db did not exist before these cases, so an index file here would mean that one of
    // them built something despite its status.
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder / "db") / "nmean.tre"));

    // A bad record size is one usage error, whatever is wrong with it (a size that
    // did not parse once gave the option library's message and a second one).
    for (const char* pszSize : {"0", "257", "12x", "", "-3", "99999999999"})
    {
        const NgdbRun run = RunTool({"build", strSource, "--out", folder / "db", "--record-size", pszSize});
        EXPECT_EQ(run.m_nStatus, 2) << pszSize;
        EXPECT_EQ(run.m_strErr, "ngdb build: --record-size: the record size must be a number from 1 to 256\n"
                                "Try 'ngdb build --help'.\n")
            << pszSize;
    }
    // A leading zero is decimal, not octal.
    ASSERT_EQ(
        RunTool({"build", strSource, "--out", folder / "db", "--record-size", "010", "--quiet"}).m_nStatus,
        0);
    // rfind with position 0 tests for a prefix only. Read as octal, 010 would be 8, which still
    // has room for SMITH and its NUL, so the build's status alone would not show the difference;
    // the size in the dump's first line does.
    EXPECT_EQ(RunTool({"dump", folder / "db"}).m_strOut.rfind("# record size 10:", 0), 0u);
}

TEST(Ngdb, HelpAndVersion)
{
    const NgdbRun version = RunTool({"--version"});
    EXPECT_EQ(version.m_nStatus, 0);
    EXPECT_EQ(version.m_strOut, "ngdb 6.0.0\n");
    // Each command's help: its usage line made from its declared options, and an
    // option's description; --help wins over a bad option; "help COMMAND" and
    // "--help COMMAND" are the same. The tool's help lists every command.
    const std::pair<const char*, const char*> aHelps[] = {
        {"lookup", "--near-count N"},
        {"explain", "--format text|json"},
        {"build", "--record-size S"},
        {"check", "DIR"},
        {"dump", "DIR"},
        {"stats", "--format text|json"},
        {"diff", "OLD NEW"},
        {"export", "--format stardict|dictd|tsv|json --out PATH"},
        {"import", "--format stardict|dictd|tsv FILE --out SOURCE"},
        {"serve", "--listen ADDRESS:PORT"},
    };
    const NgdbRun tool = RunTool({"--help"});
    EXPECT_EQ(tool.m_nStatus, 0);
    for (const auto& help : aHelps)
    {
        const std::string strUsage = std::string("Usage: ngdb ") + help.first;
        for (const std::vector<std::string>& vecArgs :
             std::vector<std::vector<std::string>>{{help.first, "--help"},
                                                   {help.first, "--bogus", "-h"},
                                                   {"help", help.first},
                                                   {"--help", help.first}})
        {
            const NgdbRun run = RunTool(vecArgs);
            EXPECT_EQ(run.m_nStatus, 0) << vecArgs[0] << " " << vecArgs[1];
            EXPECT_EQ(run.m_strOut.rfind(strUsage, 0), 0u) << run.m_strOut;
            EXPECT_NE(run.m_strOut.find(help.second), std::string::npos) << run.m_strOut;
            EXPECT_EQ(run.m_strErr, "");
        }
        // The line feed and two spaces before and the space behind make the command match as an
        // entry of the list, not as a word in some sentence.
        EXPECT_NE(tool.m_strOut.find(std::string("\n  ") + help.first + " "), std::string::npos)
            << tool.m_strOut;
    }
    EXPECT_EQ(RunTool({"help"}).m_strOut, tool.m_strOut);
    const NgdbRun none = RunTool({});
    EXPECT_EQ(none.m_nStatus, 2);
    // Without arguments the tool gives the same help, but on the error stream and with status 2.
    EXPECT_EQ(none.m_strErr, tool.m_strOut);
    // Each case and the word that the message names.
    const std::pair<std::vector<std::string>, const char*> aUnknown[] = {
        {{"frobnicate"}, "frobnicate"},
        {{"--bogus"}, "--bogus"},
        {{"--verbose"}, "--verbose"},
        {{"help", "frobnicate"}, "frobnicate"},
        {{"frobnicate", "--help"}, "frobnicate"},
    };
    for (const auto& unknown : aUnknown)
    {
        const NgdbRun run = RunTool(unknown.first);
        EXPECT_EQ(run.m_nStatus, 2) << unknown.second;
        EXPECT_EQ(run.m_strOut, "") << unknown.second;
        EXPECT_EQ(run.m_strErr,
                  std::string("ngdb: unknown command '") + unknown.second + "'\nTry 'ngdb --help'.\n");
    }
    for (const std::vector<std::string>& vecArgs :
         std::vector<std::vector<std::string>>{{"--version", "--verbose", "x"}, {"--version", "--version"}})
    {
        const NgdbRun run = RunTool(vecArgs);
        EXPECT_EQ(run.m_nStatus, 2);
        EXPECT_EQ(run.m_strErr, "ngdb --version: the only option is --verbose\nTry 'ngdb --help'.\n");
    }
}

// A command's arguments are its own: a command's word or "--help" after "--" is a
// name to look up, not the tool's (parsing a command as a subcommand of the tool's
// options gave "--help" after "--" to the tool, which printed the help).
TEST(Ngdb, ACommandsArgumentsAreItsOwn)
{
    CTempDir folder;
    BuildFromText(folder, "BUILD\tfrom build\nHELP\thelpful\nSMITH\tfrom a smith\n", folder / "db");
    const NgdbRun words = RunTool({"lookup", "--db", folder / "db", "build", "help", "smith"});
    EXPECT_EQ(words.m_nStatus, 0) << words.m_strErr;
    EXPECT_NE(words.m_strOut.find("The name, BUILD,"), std::string::npos) << words.m_strOut;
    EXPECT_NE(words.m_strOut.find("The name, HELP,"), std::string::npos) << words.m_strOut;
    // Status 1 comes from the one name that misses, though SMITH is answered: hits go to standard
    // output, misses to the error stream.
    const NgdbRun marked = RunTool({"lookup", "--db", folder / "db", "smith", "--", "--help"});
    EXPECT_EQ(marked.m_nStatus, 1);
    EXPECT_EQ(marked.m_strOut.rfind("The name, SMITH,", 0), 0u) << marked.m_strOut;
    EXPECT_NE(marked.m_strErr.find("--help: Name not found."), std::string::npos) << marked.m_strErr;
}
