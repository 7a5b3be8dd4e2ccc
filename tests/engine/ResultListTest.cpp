// Tests of CQuery and CResultList: the name limit, ranges and page loads, the stored name, the scratch file.
#include "engine/ResultList.h"
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "tests/engine/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

TEST(QueryTest, NameOfAtMost255CharactersIsStored)
{
    CQuery query;
    const std::string strLongest(255, 'a');
    EXPECT_TRUE(query.SetName(strLongest.c_str()));
    EXPECT_EQ(query.GetName(), strLongest);

    EXPECT_FALSE(query.SetName(std::string(256, 'b').c_str()));
    EXPECT_EQ(query.GetName(), strLongest);  // the previous name stays
    char szText[kQueryErrorSize];
    CQuery::FormatError(kNameTooLongError, szText, sizeof szText);
    EXPECT_STREQ(szText, "query error: last name is too long.\n");
    // A message too long for the text is cut, NUL-terminated.
    CQuery::FormatError(std::string(300, 'm').c_str(), szText, sizeof szText);
    EXPECT_EQ(std::strlen(szText), kQueryErrorSize - 1);
}

namespace
{
// A list over a table of 20 records, record i with text "record i" and a line "line i".
class ResultListTest : public ::testing::Test
{
protected:
    ResultListTest()
    {
        std::string strText;
        std::vector<FixtureRecord> vecRecords;
        for (int i = 0; i < 20; ++i)
        {
            vecRecords.push_back(
                FixtureRecord{static_cast<int32_t>(strText.size()), "record " + std::to_string(i)});
            strText += "line " + std::to_string(i) + "\xFF\n";
        }
        WriteFile(m_db.File(".ext"), strText);
        WriteFile(m_db.File(".cor"), BuildRecordFile(16, vecRecords));
        EXPECT_EQ(m_table.Open(1), 1);
    }

    CFixtureDatabase m_db;
    CDbTable m_table{m_db.Context()};
};
}  // namespace

TEST_F(ResultListTest, PageLoadTakesOneRecordAndMovesTheCursor)
{
    CResultList list(&m_table, m_db.Context());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetEnd(), 0);

    list.SetRange(17, 3);
    EXPECT_EQ(list.LoadPage(), 1);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetCursor(), 18);
    EXPECT_STREQ(list.GetEntry(0).m_szRecordText, "record 17");
    EXPECT_STREQ(list.GetEntry(0).m_szSummary, "line 17,  ");

    list.SetRange(17, 1);
    EXPECT_EQ(list.LoadPage(), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.GetEntry(0).m_szRecordText, "record 17");

    list.SetRange(17, 0);
    EXPECT_EQ(list.LoadPage(), 0);
    EXPECT_EQ(list.GetCount(), 0);

    list.Reset();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.LoadPage(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetFirstRecord(), -1);
    EXPECT_EQ(list.GetEnd(), -1);
}

// Ranges from a damaged index: the end is held instead of overflowing, and records
// outside the file load as empty entries.
TEST_F(ResultListTest, RangesFromDamagedIndexesStayHarmless)
{
    CResultList list(&m_table, m_db.Context());
    list.SetRange(INT_MAX, INT_MAX);
    EXPECT_EQ(list.GetEnd(), INT_MAX);
    EXPECT_EQ(list.LoadPage(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    list.SetRange(-5, 2);
    EXPECT_EQ(list.LoadPage(), 1);
    EXPECT_STREQ(list.GetEntry(0).m_szRecordText, "");
    EXPECT_STREQ(list.GetEntry(0).m_szSummary, "...");
}

TEST_F(ResultListTest, StoredNameIsUpperCasedInPlaceAndKeptWithin29Characters)
{
    CResultList list(&m_table, m_db.Context());
    char szName[64] = "mcdonald";
    list.StoreName(szName);
    EXPECT_STREQ(szName, "MCDONALD");
    EXPECT_STREQ(list.GetName(), "MCDONALD");

    char szMixed[64] = "o'brien-2\xe9x";
    list.StoreName(szMixed);
    EXPECT_STREQ(list.GetName(), "O'BRIEN-2\xe9X");

    char szLong[64] = "abcdefghijklmnopqrstuvwxyzabcdefghij";  // 36 characters
    list.StoreName(szLong);
    EXPECT_STREQ(szLong, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ");
    EXPECT_STREQ(list.GetName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZABC");
}

TEST_F(ResultListTest, FormatLineJoinsNameRecordTextAndSummary)
{
    CResultList list(&m_table, m_db.Context());
    char szName[] = "hill";
    list.SetRange(3, 1);
    list.LoadPage();
    list.StoreName(szName);
    char szLine[kFormatLineSize];
    EXPECT_EQ(list.FormatLine(0, szLine), 23);
    EXPECT_STREQ(szLine, "HILL\trecord 3\tline 3,  ");
    EXPECT_EQ(list.FormatLine(1, szLine), 0);  // not loaded
    EXPECT_STREQ(szLine, "");
}

TEST_F(ResultListTest, ScratchFileIsEmptiedAtCreationAndEveryReset)
{
    const std::string strScratch = m_db.Dir().File("history.buf");
    WriteFile(strScratch, "old contents");
    {
        CResultList list(&m_table, m_db.Context());
        EXPECT_EQ(ReadFile(strScratch), "");
        EXPECT_TRUE(list.GetHistoryFile()->IsOpen());
        WriteFile(strScratch, "more");
        list.Reset();
        EXPECT_EQ(ReadFile(strScratch), "");
    }
    EXPECT_TRUE(std::filesystem::exists(strScratch));
    EXPECT_EQ(ReadFile(strScratch), "");
}

// An install directory that cannot hold "history.buf" in 255 characters (or none at
// all): no scratch file, and the list works as before.
TEST_F(ResultListTest, UnusableInstallDirectoryGivesNoScratchFile)
{
    for (const std::string& strLinDir :
         {std::string(), m_db.Dir().AsSetting() + std::string(250, 'L') + "\\"})
    {
        CTestInstallPaths paths(strLinDir, m_db.Dir().AsSetting());
        CResultList list(&m_table, MakeViewerContext(paths.Paths(), DiscPrompt{nullptr, nullptr}));
        EXPECT_FALSE(list.GetHistoryFile()->IsOpen());
        EXPECT_STREQ(list.GetHistoryFile()->GetPath(), "");
        list.Reset();
        list.SetRange(2, 1);
        EXPECT_EQ(list.LoadPage(), 0);
        EXPECT_STREQ(list.GetEntry(0).m_szRecordText, "record 2");
    }
    EXPECT_FALSE(std::filesystem::exists(m_db.Dir().File("history.buf")));
}

// FormatLine joins its three parts by hand into kFormatLineSize bytes: the longest
// line a sound table gives (a name of 29 characters, a record text of 254, a summary
// cut behind a separator at its 31st character) fills it exactly, NUL included.
TEST(ResultListFormatTest, LongestLineFillsItsBufferExactly)
{
    CFixtureDatabase db;
    const std::string strRecordText(254, 'r');
    WriteFile(db.File(".ext"), std::string(29, 'a') + "\xFF" + std::string(10, 'b') + "\xFF\n");
    WriteFile(db.File(".cor"), BuildRecordFile(255, {FixtureRecord{0, strRecordText}}));
    CDbTable table(db.Context());
    ASSERT_EQ(table.Open(1), 1);
    CResultList list(&table, db.Context());
    list.SetRange(0, 1);
    list.LoadPage();
    char szName[] = "abcdefghijklmnopqrstuvwxyzabc";  // 29 characters, the longest kept
    list.StoreName(szName);
    const std::string strWhole =
        std::string(szName) + "\t" + strRecordText + "\t" + list.GetEntry(0).m_szSummary;
    ASSERT_EQ(strWhole.size(), kFormatLineSize - 1);

    char szLine[kFormatLineSize + 1];
    szLine[kFormatLineSize] = 'x';  // a guard byte behind the buffer
    EXPECT_EQ(list.FormatLine(0, szLine), static_cast<int>(kFormatLineSize) - 1);
    EXPECT_EQ(std::string(szLine), strWhole);
    EXPECT_EQ(szLine[kFormatLineSize], 'x');
}
