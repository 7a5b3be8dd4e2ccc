// Tests of ngdb build and dump: the files' layout, round trips, same bytes every time, and refused sources.
#include "tests/tools/NgdbTestSupport.h"

#include "engine/ByteOrder.h"
#include "engine/IndexFormat.h"
#include "tools/ngdb/FileIo.h"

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

std::string Record(const std::string& strCor, int nRecord, int nTextSize, int32_t& nTextOffset)
{
    const std::size_t nAt = static_cast<std::size_t>(nRecord) * static_cast<std::size_t>(nTextSize + 4);
    nTextOffset = ReadInt32Le(reinterpret_cast<const unsigned char*>(strCor.data() + nAt));
    return std::string(strCor.c_str() + nAt + 4);
}

// The text line at nOffset, its line feed included.
std::string Line(const std::string& strExt, int32_t nOffset)
{
    const std::size_t nAt = static_cast<std::size_t>(nOffset);
    return strExt.substr(nAt, strExt.find('\n', nAt) + 1 - nAt);
}
}  // namespace

TEST(Build, WritesRecordsInKeyOrderTheirLinesAndAnIndexOverTheRanges)
{
    CTempFolder folder;
    BuildFromText(folder, g_pszSmallSource, folder / "db");
    const std::vector<std::string> vecFiles = TableBytes(folder / "db");
    const std::string& strCor = vecFiles[1];
    const std::string& strExt = vecFiles[2];
    ASSERT_EQ(strCor.size(), 10u * 28u + 4u);  // ten records of the default size 24, and the trailer
    EXPECT_EQ(ReadInt32Le(reinterpret_cast<const unsigned char*>(strCor.data() + strCor.size() - 4)), 24);

    int32_t nOffset = -1;
    EXPECT_EQ(Record(strCor, 5, 24, nOffset), "MOORE");
    EXPECT_EQ(Line(strExt, nOffset), "a topographic name for one who lived by a moor.\xFF"
                                     "English\xFF\n");
    EXPECT_EQ(Record(strCor, 6, 24, nOffset), "MOORE");
    EXPECT_EQ(Line(strExt, nOffset), "an Irish name, \xD3 M\xF3rdha.\xFFIrish\xFF\n");
    EXPECT_EQ(Record(strCor, 7, 24, nOffset), "M\xDCLLER");
    EXPECT_EQ(Record(strCor, 0, 24, nOffset), "ABERCROMBYSTONES");
    EXPECT_EQ(nOffset, 0) << "lines follow the records' order";

    // The ten names make nine keys: a root over leaves.
    const std::string& strTre = vecFiles[0];
    const IndexHeader header = DecodeIndexHeader(reinterpret_cast<const unsigned char*>(strTre.data()));
    EXPECT_EQ(header.m_nSecondWord, 9) << "the second header word holds the number of keys";
    EXPECT_EQ(static_cast<std::size_t>(header.m_nRootOffset), strTre.size() - 1 - kIndexNodeSize);
    EXPECT_EQ(strTre.back(), '\x04');
    EXPECT_EQ(ReadBytes(PathFromUtf8(folder / "db") / "ngdb.id").empty(), false);
}

TEST(Build, DumpGivesTheSourceBackAndBuildingTheDumpGivesTheSameBytes)
{
    CTempFolder folder;
    BuildFromText(folder, g_pszSmallSource, folder / "a");
    BuildFromText(folder, g_pszSmallSource, folder / "b");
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
    CTempFolder folder;
    BuildFromText(folder, g_pszSmallSource, folder / "a", {"--record-size", "40"});
    EXPECT_EQ(TableBytes(folder / "a")[1].size(), 10u * 44u + 4u);
    const NgdbRun dump = RunTool({"dump", folder / "a"});
    ASSERT_EQ(dump.m_nStatus, 0);
    EXPECT_EQ(dump.m_strOut, std::string("# record size 40: build with --record-size 40\n") + g_pszSmallDump);
    BuildFromText(folder, dump.m_strOut, folder / "b", {"--record-size=40"});
    EXPECT_EQ(TableBytes(folder / "b"), TableBytes(folder / "a"));
}

TEST(Build, ASourceWithoutEntriesGivesAnEmptyButSoundDatabase)
{
    CTempFolder folder;
    BuildFromText(folder, "# nothing yet\n\n", folder / "db");
    const std::vector<std::string> vecFiles = TableBytes(folder / "db");
    EXPECT_EQ(vecFiles[0], std::string("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x04", 9));
    EXPECT_EQ(vecFiles[1], std::string("\x18\x00\x00\x00", 4));
    EXPECT_TRUE(vecFiles[2].empty());
    EXPECT_EQ(RunTool({"check", folder / "db"}).m_nStatus, 0);
    EXPECT_EQ(RunTool({"lookup", "--db", folder / "db", "SMITH"}).m_nStatus, 1);
}

TEST(Build, ABadSourceIsReportedByLineAndLeavesTheFolderAsItWas)
{
    CTempFolder folder;
    BuildFromText(folder, g_pszSmallSource, folder / "db");
    const std::vector<std::string> vecBefore = TableBytes(folder / "db");
    const std::vector<std::string> vecEntries = FolderEntries(PathFromUtf8(folder / "db"));

    const std::string strSource = folder / "bad.txt";
    WriteBytes(PathFromUtf8(strSource), "SMITH\ta smith\n# fine so far\nJONES\n\tno name\n");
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
    CTempFolder folder;
    const std::string strSource = folder / "s.txt";
    WriteBytes(PathFromUtf8(strSource), "SMITH\tx\n");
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
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder / "db") / "nmean.tre"));
}

TEST(Ngdb, HelpAndVersion)
{
    const NgdbRun version = RunTool({"--version"});
    EXPECT_EQ(version.m_nStatus, 0);
    EXPECT_EQ(version.m_strOut, "ngdb 6.0.0\n");
    for (const char* pszCommand : {"lookup", "build", "check", "dump"})
    {
        const NgdbRun help = RunTool({pszCommand, "--help"});
        EXPECT_EQ(help.m_nStatus, 0);
        EXPECT_EQ(help.m_strOut.rfind(std::string("Usage: ngdb ") + pszCommand, 0), 0u) << help.m_strOut;
    }
    EXPECT_EQ(RunTool({"--help"}).m_nStatus, 0);
    EXPECT_EQ(RunTool({}).m_nStatus, 2);
    EXPECT_EQ(RunTool({"frobnicate"}).m_nStatus, 2);
}
