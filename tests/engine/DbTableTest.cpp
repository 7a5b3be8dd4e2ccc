// Tests of CDbTable: key form, opening a table, the lookup, record geometry, summaries and lines.
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "tests/engine/DatabaseFixture.h"
#include "tests/support/DamageSweep.h"
#include "tests/support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace
{

// The name goes into a zeroed buffer and is cut to one byte less than its size, because
// std::string::copy writes no terminator of its own. NormalizeKey works in place and can lengthen
// the text (four letters become 22 characters), so it needs the whole buffer and not a string of
// the name's length.
std::string KeyOf(const std::string& strName)
{
    char szKey[kQueryNameSize] = {};
    strName.copy(szKey, sizeof(szKey) - 1);
    CDbTable::NormalizeKey(szKey);
    return szKey;
}

// A table, its result list and a query, wired as the search screen wires them.
class DbTableTest : public ::testing::Test
{
protected:
    // The table and the list refer to each other. The list takes the table's address when it is
    // built, and the table learns of the list afterwards, once both exist. Both contexts carry the
    // scripted prompt, so a disc question ends up in m_boxes.
    DbTableTest()
        : m_table(m_db.Context(m_boxes.AsDiscPrompt())),
          m_list(&m_table, m_db.Context(m_boxes.AsDiscPrompt()))
    {
        m_table.SetResultList(&m_list);
    }

    // Runs one lookup in table 1 and keeps its outcome. Clearing the script first makes
    // m_boxes.All() speak of this search alone. A failed ASSERT_TRUE returns from Search but not
    // from the calling test, and m_outcome then still holds the value from before.
    void Search(const std::string& strName)
    {
        m_boxes.Clear();
        ASSERT_TRUE(m_query.SetName(strName.c_str()));
        m_query.SetTableIndex(1);
        m_outcome = m_table.Lookup(m_query);
    }

    // Declaration order matters from here on: the constructor builds the contexts of m_table and
    // m_list from m_boxes and m_db, and m_list takes the address of m_table. Members are built in
    // this order and destroyed in reverse, so the table goes before the folder that holds its
    // files.
    CMessageBoxScript m_boxes;  // the disc prompt: Cancel unless an answer is queued
    CFixtureDatabase m_db;
    CDbTable m_table;
    CResultList m_list;
    // Shared by all searches of a test. A lookup upper-cases the name inside it, so Search sets
    // the name anew each time.
    CQuery m_query;
    LookupOutcome m_outcome = LookupOutcome::NoTable;
};
}  // namespace

// Names of up to 16 characters are filled with spaces to 22, longer ones keep their length: 16
// letters gain 6 spaces, 17 gain none. Bytes above 0x7F pass through unchanged but count towards
// the length, so the O'Brien case has 12 bytes and gains 10.
TEST(NormalizeKeyTest, PadsShortNamesAndUpperCasesOnlyAsciiLetters)
{
    const struct
    {
        std::string m_strName;
        std::string m_strKey;
    } aCases[] = {
        {"hill", "HILL" + std::string(18, ' ')},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP" + std::string(6, ' ')},  // 16: padded
        {"abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ"},                      // 17: not padded
        {"abcdefghijklmnopqrs", "ABCDEFGHIJKLMNOPQRS"},                  // 19
        {"o'brien-2 \xe9\xfc", "O'BRIEN-2 \xe9\xfc" + std::string(10, ' ')},
        {" hill ", " HILL " + std::string(16, ' ')},  // no trimming: the spaces count
        {"", std::string(22, ' ')},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(KeyOf(c.m_strName), c.m_strKey) << c.m_strName;
}

// HILL is record 1, between two neighbours, so a lookup that took the first or last record would
// show the wrong text. The search is typed in lower case and must still match the upper-case key.
TEST_F(DbTableTest, HitLoadsTheFirstRecordOfTheName)
{
    m_db.Write({{"ASH", "Ash", "an ash tree" + kSep + "1600" + kSep + "\n"},
                {"HILL", "Hill", "a hill" + kSep + "1850" + kSep + "\n"},
                {"MOORE", "Moore", "a moor" + kSep + "\n"}});
    Search("hill");
    EXPECT_EQ(m_outcome, LookupOutcome::Found);
    EXPECT_TRUE(m_boxes.All().empty());
    ASSERT_EQ(m_list.GetCount(), 1);
    EXPECT_STREQ(m_list.GetName(), "HILL");
    EXPECT_STREQ(m_query.GetName(), "HILL");  // the query's own buffer is upper-cased
    EXPECT_STREQ(m_list.GetEntry(0).m_szRecordText, "Hill");
    EXPECT_STREQ(m_list.GetEntry(0).m_szSummary, "a hill, 1850,  ");
    EXPECT_STREQ(m_list.ComposeEntryText(0), ", is thought to have been derived from:  a hill\r\n\r\n");
    char szLine[kFormatLineSize];
    // The result is the length without the terminator: 4 for the name, a tab, 4 for the record
    // text, a tab and 15 for the summary make 25.
    EXPECT_EQ(m_list.FormatLine(0, szLine), 25);
    EXPECT_STREQ(szLine, "HILL\tHill\ta hill, 1850,  ");
    EXPECT_EQ(m_table.GetTableNumber(), 1);
}

TEST_F(DbTableTest, MissIsNotFound)
{
    // HIL and HILLS lie on either side of the stored name: both are padded to 22 characters like
    // HILL itself, so neither a prefix nor an extension of it may match. The two long names check
    // that a name which SetName accepts, even at 255 characters, ends in a plain miss.
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    for (const std::string& strName :
         {std::string("HILLS"), std::string("HIL"), std::string(24, 'A'), std::string(255, 'b')})
    {
        Search(strName);
        EXPECT_EQ(m_outcome, LookupOutcome::NotFound) << strName;
        EXPECT_EQ(m_list.GetCount(), 0);
        EXPECT_EQ(m_list.GetFirstRecord(), -1);
    }
}

// S = 60: the stride is 64, record 3 begins at byte 192 and its text at byte 196.
TEST_F(DbTableTest, RecordGeometryComesFromTheTrailer)
{
    std::vector<FixtureRecord> vecRecords;
    for (int i = 0; i < 5; ++i)
        vecRecords.push_back(FixtureRecord{10 * i, "record " + std::to_string(i)});
    const std::string strCor = BuildRecordFile(60, vecRecords);
    // Checks the fixture's own layout first, so that a later failure points at the reader and not
    // at the file built here.
    ASSERT_EQ(strCor.substr(196, 8), std::string("record 3"));
    WriteFile(m_db.File(".cor"), strCor);
    // Open needs a text file even though no line is read here. No index is written either: Open
    // creates an empty one.
    WriteFile(m_db.File(".ext"), "");
    ASSERT_EQ(m_table.Open(1), 1);
    EXPECT_EQ(m_table.GetRecordTextSize(), 60);
    EXPECT_EQ(m_table.GetRecordStride(), 64);
    m_table.FetchRecord(3);
    EXPECT_EQ(m_table.GetCurrentTextOffset(), 30);
    EXPECT_STREQ(m_table.GetCurrentRecordText(), "record 3");
    // The five records fill bytes 0 to 319, so record 5 would begin at 320, where the trailer
    // stands. Fetching it straight after record 3 also shows that the earlier offset and text are
    // not left behind.
    m_table.FetchRecord(5);  // beyond the end
    EXPECT_EQ(m_table.GetCurrentTextOffset(), -1);
    EXPECT_STREQ(m_table.GetCurrentRecordText(), "");
}

// The second Write replaces the files under the same names and the same table object, so the new
// texts can appear only if the lookup reads the files again instead of reusing what it read
// before.
TEST_F(DbTableTest, SecondLookupReopensTheFiles)
{
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    Search("hill");
    EXPECT_STREQ(m_list.GetEntry(0).m_szRecordText, "Hill");
    m_db.Write({{"HILL", "Hill again", "another hill" + kSep + "\n"}});
    Search("hill");
    EXPECT_STREQ(m_list.GetEntry(0).m_szRecordText, "Hill again");
    EXPECT_STREQ(m_list.ComposeEntryText(0), ", is thought to have been derived from:  another hill");
}

// Shows the order of opening: text file, record file, index. Without the record file the text file
// is already open and the index not yet reached.
TEST_F(DbTableTest, MissingTextOrRecordFileIsReported)
{
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    std::remove(m_db.File(".cor").c_str());
    Search("hill");
    EXPECT_EQ(m_outcome, LookupOutcome::RecordFileMissing);
    EXPECT_EQ(m_table.OpenFailure(), LookupOutcome::RecordFileMissing);
    EXPECT_TRUE(m_table.IsTextFileOpen());  // until the next lookup
    EXPECT_FALSE(m_table.IsRecordFileOpen());
    EXPECT_FALSE(m_table.HasIndex());
    EXPECT_EQ(m_list.GetCount(), 0);

    m_table.Close();  // Windows deletes no open file
    // The record file is still gone at this point, so both are missing, and the outcome names the
    // text file because it is tried first.
    std::remove(m_db.File(".ext").c_str());
    Search("hill");
    EXPECT_EQ(m_outcome, LookupOutcome::TextFileMissing);
    EXPECT_FALSE(m_table.IsTextFileOpen());
    EXPECT_FALSE(m_table.IsRecordFileOpen());
}

TEST_F(DbTableTest, TableNumbersWithoutANameCloseAndFailQuietly)
{
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    for (int nTable : {0, 2, -1})
    {
        // Opened again on each pass, so that every bad number meets a table with open files. The
        // failed Open closes them and returns 0, yet GetTableNumber goes on giving 1, the last
        // table that did open.
        ASSERT_EQ(m_table.Open(1), 1);
        EXPECT_EQ(m_table.Open(nTable), 0);
        EXPECT_EQ(m_table.OpenFailure(), LookupOutcome::NoTable);
        EXPECT_FALSE(m_table.IsTextFileOpen());
        EXPECT_FALSE(m_table.HasIndex());
        EXPECT_EQ(m_table.GetTableNumber(), 1);
    }
    EXPECT_EQ(LookupOutcomeMessage(LookupOutcome::NoTable), nullptr);  // nothing to say
}

TEST_F(DbTableTest, MissingIndexIsCreatedEmpty)
{
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    std::remove(m_db.File(".tre").c_str());
    Search("hill");
    EXPECT_EQ(m_outcome, LookupOutcome::NotFound);
    // Closed before the comparison, so that the bytes read are those the table leaves behind. An
    // empty index is two 32-bit words of -1, the first saying that there is no root node, followed
    // by the format mark 4.
    m_table.Close();
    EXPECT_EQ(ReadFile(m_db.File(".tre")), std::string(8, '\xFF') + "\x04");
}

// Directories that cannot hold the table paths: the ".ext" file counts as missing.
TEST_F(DbTableTest, UnusableDatabaseDirectoryReportsExt)
{
    for (const std::string& strDir :
         {std::string(), "C:\\" + std::string(243, 'D') + "\\"})  // 247 characters
    {
        // The marker file lies in the fixture's folder, so the disc check passes and the failure
        // comes from the database directory alone. The fixture's own table is tied to other
        // settings, hence the local table and list.
        CTestInstallPaths paths("", strDir, m_db.Dir().AsSetting());  // the disc is found in CDPath
        const CEngineContext context = MakeViewerContext(paths.Paths(), m_boxes.AsDiscPrompt());
        CDbTable table(context);
        CResultList list(&table, context);
        table.SetResultList(&list);
        m_query.SetName("hill");
        m_query.SetTableIndex(1);
        EXPECT_EQ(table.Lookup(m_query), LookupOutcome::TextFileMissing);
    }
}

TEST_F(DbTableTest, CancelledDataDiscPromptEndsTheLookupQuietly)
{
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    // The three table files stay intact and only the marker goes. That no text file is open
    // afterwards shows that the disc is asked for before any table file is opened.
    std::remove(m_db.Dir().File("ngdb.id").c_str());
    Search("hill");  // the test's script answers Cancel to the prompt
    EXPECT_EQ(m_outcome, LookupOutcome::DiscDeclined);
    EXPECT_EQ(m_boxes.All().size(), 1u);
    EXPECT_FALSE(m_table.IsTextFileOpen());
    EXPECT_EQ(m_list.GetCount(), 0);
}

// ReadSummary writes a space after each separator and stops at a line feed, at the third separator
// or at 30 bytes written; "..." marks an end without a line feed. Inserted spaces count: the line
// cut at 30 has 28 bytes before its line feed, but two added spaces bring it to 30. A separator
// that meets a space just written removes that space and is dropped itself, which joins "ab " and
// "cd" and swallows the empty field. The result entry then shows separators as commas and the line
// feed as a space.
TEST_F(DbTableTest, SummariesFollowTheSeparatorRules)
{
    // The case without a line feed has to stay last: the lines are joined into one text file, and
    // any line after it would run on from "abc".
    const struct
    {
        const char* m_pszCase;
        std::string m_strLine;
        std::string m_strSummary;  // as ReadSummary writes it
        std::string m_strShown;    // as the result entry keeps it
    } aCases[] = {
        {"two fields", "a hill" + kSep + "1850" + kSep + "\n", "a hill" + kSep + " 1850" + kSep + " \n",
         "a hill, 1850,  "},
        {"cut at 30", "an old word for a hill" + kSep + "1850" + kSep + "\n",
         "an old word for a hill" + kSep + " 1850" + kSep + " ...", "an old word for a hill, 1850, ..."},
        {"third separator", "a" + kSep + "b" + kSep + "c" + kSep + "d" + kSep + "\n",
         "a" + kSep + " b" + kSep + " c" + kSep + " ...", "a, b, c, ..."},
        {"30 bytes, no separator", std::string(30, 'x') + "\n", std::string(30, 'x') + "...",
         std::string(30, 'x') + "..."},
        {"29 bytes, no separator", std::string(29, 'x') + "\n", std::string(29, 'x') + "\n",
         std::string(29, 'x') + " "},
        {"field ending in a space", "ab " + kSep + "cd" + kSep + "\n", "abcd" + kSep + " \n", "abcd,  "},
        {"empty field", "a" + kSep + kSep + "b" + kSep + "\n", "a" + kSep + "b" + kSep + " \n", "a,b,  "},
        {"no line feed at the end", "abc", "abc...", "abc..."},
    };
    std::string strText;
    std::vector<FixtureRecord> vecRecords;
    std::vector<IndexEntry> vecEntries;
    for (std::size_t i = 0; i < sizeof(aCases) / sizeof(aCases[0]); ++i)
    {
        // The offset is taken before the line is appended, so record i points at the first byte of
        // line i.
        vecRecords.push_back(FixtureRecord{static_cast<int32_t>(strText.size()), "r"});
        vecEntries.push_back(MakeEntry("N" + std::to_string(i), static_cast<int32_t>(i), 1));
        strText += aCases[i].m_strLine;
    }
    WriteFile(m_db.File(".ext"), strText);
    WriteFile(m_db.File(".cor"), BuildRecordFile(8, vecRecords));
    WriteFile(m_db.File(".tre"), BuildTreeIndex(vecEntries));
    for (std::size_t i = 0; i < sizeof(aCases) / sizeof(aCases[0]); ++i)
    {
        Search("n" + std::to_string(i));
        ASSERT_EQ(m_list.GetCount(), 1) << aCases[i].m_pszCase;
        EXPECT_EQ(std::string(m_list.GetEntry(0).m_szSummary), aCases[i].m_strShown) << aCases[i].m_pszCase;
        char szSummary[kSummaryBufferSize];
        // Reads the same line again, past the result list, to compare the form that still has its
        // separators and line feed.
        m_table.ReadSummary(vecRecords[i].m_nTextOffset, szSummary);
        EXPECT_EQ(std::string(szSummary), aCases[i].m_strSummary) << aCases[i].m_pszCase;
    }
}

TEST_F(DbTableTest, ReadLineKeepsTheLineFeedAndStaysInItsBuffer)
{
    // The first line takes 7 bytes, so the second begins at offset 7; it takes 13, so offset 20 is
    // the end of the file.
    WriteFile(m_db.File(".ext"), "first" + kSep + "\nsecond line" + kSep + "\n");
    WriteFile(m_db.File(".cor"), BuildRecordFile(8, {}));
    ASSERT_EQ(m_table.Open(1), 1);
    char szLine[kLineBufferSize];
    m_table.ReadLine(0, szLine, sizeof(szLine));
    EXPECT_EQ(std::string(szLine), "first" + kSep + "\n");
    char szShort[8];
    m_table.ReadLine(7, szShort, sizeof(szShort));
    EXPECT_STREQ(szShort, "second ");       // cut to the buffer, without a line feed
    for (int32_t nOffset : {20, 1000, -1})  // at and beyond the end, and "none"
    {
        m_table.ReadLine(nOffset, szLine, sizeof(szLine));
        EXPECT_STREQ(szLine, "") << nOffset;
        char szSummary[kSummaryBufferSize];
        m_table.ReadSummary(nOffset, szSummary);
        EXPECT_STREQ(szSummary, "...") << nOffset;
    }
}

// Damaged record files: every record reads as an empty one, never past a buffer.
TEST_F(DbTableTest, DamagedRecordFilesReadAsEmptyRecords)
{
    // The text file and index stay good throughout. Each lookup therefore still finds HILL as
    // record 0, and what varies is how that record reads.
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    auto Trailer = [](int32_t nTextSize)
    {
        std::string str(4, '\0');
        WriteInt32Le(reinterpret_cast<unsigned char*>(&str[0]), nTextSize);
        return str;
    };
    // A complete record: offset 0, then 256 bytes of text with no terminator. The stored offset
    // would be usable, so the -1 expected below shows that an unterminated text discards the whole
    // record, not just its text.
    std::string strNoNul(4, '\0');
    strNoNul += std::string(256, 'x');
    const struct
    {
        const char* m_pszCase;
        std::string m_strCor;
    } aCases[] = {
        {"empty file", ""},
        {"three bytes", "abc"},
        {"S = 0", std::string(8, 'x') + Trailer(0)},
        {"S = 257", std::string(300, 'x') + Trailer(257)},
        {"S negative", std::string(8, 'x') + Trailer(-4)},
        {"record beyond the end", Trailer(60)},
        {"text without NUL", strNoNul + Trailer(256)},
    };
    for (const auto& damage : aCases)
    {
        WriteFile(m_db.File(".cor"), damage.m_strCor);
        Search("hill");
        ASSERT_EQ(m_list.GetCount(), 1) << damage.m_pszCase;
        // With no text offset there is no line to read either, so the summary is the bare "..."
        // that ReadSummary gives for -1, and the composed text is empty.
        EXPECT_EQ(m_list.GetEntry(0).m_nTextOffset, -1) << damage.m_pszCase;
        EXPECT_STREQ(m_list.GetEntry(0).m_szRecordText, "") << damage.m_pszCase;
        EXPECT_STREQ(m_list.GetEntry(0).m_szSummary, "...") << damage.m_pszCase;
        EXPECT_STREQ(m_list.ComposeEntryText(0), "") << damage.m_pszCase;
    }
}

// Sweep over the record file: every byte flipped and every length cut. The lookup
// still finds the name and the loaded entry stays within its fields.
TEST_F(DbTableTest, RecordFileDamageSweepStaysInBounds)
{
    m_db.Write({{"ASH", "Ash", "an ash" + kSep + "\n"}, {"HILL", "Hill", "a hill" + kSep + "\n"}}, 12);
    // Taken before the sweep starts, since Check overwrites the file each time.
    const std::string strGood = ReadFile(m_db.File(".cor"));
    // Checks bounds and not contents, because a flipped byte can leave a readable record with
    // another text or offset. A failed ASSERT_EQ leaves this lambda alone, so the sweep goes on to
    // the next damage.
    auto Check = [&](const std::string& strCor, const std::string& strWhat)
    {
        WriteFile(m_db.File(".cor"), strCor);
        Search("hill");
        ASSERT_EQ(m_list.GetCount(), 1) << strWhat;
        EXPECT_LT(std::strlen(m_list.GetEntry(0).m_szRecordText), kRecordTextFieldSize) << strWhat;
        EXPECT_LT(std::strlen(m_list.ComposeEntryText(0)), kComposedTextSize) << strWhat;
    };
    testsupport::SweepDamage(strGood, testsupport::DamagePlan{},
                             [&](const testsupport::Damage& damage)
                             { Check(damage.m_strBytes, damage.m_strWhat); });
}

// An index that is not an index is an outcome of its own, which the viewer ends
// the program for; the engine ends nothing: the table has no index, the other two
// files stay open until the next lookup, and the index file is left as it was.
TEST_F(DbTableTest, WrongIndexFormatIsAnOutcomeOfItsOwn)
{
    m_db.Write({{"HILL", "Hill", "a hill" + kSep + "\n"}});
    // Differs from the empty index that Open creates in the last byte alone, 5 instead of 4, so
    // the format mark by itself must cause the refusal.
    const std::string strNotAnIndex = std::string(8, '\xFF') + "\x05";
    WriteFile(m_db.File(".tre"), strNotAnIndex);
    Search("hill");
    EXPECT_EQ(m_outcome, LookupOutcome::WrongFormat);
    EXPECT_EQ(m_table.OpenFailure(), LookupOutcome::WrongFormat);
    EXPECT_FALSE(m_table.HasIndex());
    EXPECT_TRUE(m_table.IsTextFileOpen());
    EXPECT_TRUE(m_table.IsRecordFileOpen());
    EXPECT_EQ(m_list.GetCount(), 0);
    m_table.Close();
    // A missing index is created, but one with a wrong mark must not be replaced by an empty one.
    EXPECT_EQ(ReadFile(m_db.File(".tre")), strNotAnIndex);
}

// The words the viewer shows for each outcome; the quiet ones have none.
TEST(LookupOutcomeTest, EachOutcomeHasTheViewersWords)
{
    // A null pointer stands for an outcome that shows nothing. For the two missing files the words
    // are just the file's extension, without the dot.
    const struct
    {
        LookupOutcome m_outcome;
        const char* m_pszWords;
    } aCases[] = {
        {LookupOutcome::Found, nullptr},
        {LookupOutcome::NotFound, "Name not found."},
        {LookupOutcome::DiscDeclined, nullptr},
        {LookupOutcome::NoTable, nullptr},
        {LookupOutcome::TextFileMissing, "ext"},
        {LookupOutcome::RecordFileMissing, "cor"},
        {LookupOutcome::WrongFormat, "wrong file format!"},
        {LookupOutcome::Busy, kDatabaseBusyMessage},
    };
    for (const auto& c : aCases)
    {
        const char* pszWords = LookupOutcomeMessage(c.m_outcome);
        if (c.m_pszWords == nullptr)
            EXPECT_EQ(pszWords, nullptr) << static_cast<int>(c.m_outcome);
        else
            EXPECT_STREQ(pszWords, c.m_pszWords) << static_cast<int>(c.m_outcome);
    }
}
