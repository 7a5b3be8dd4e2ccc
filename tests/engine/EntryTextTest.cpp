// Tests of the entry text: composition under table 1's label set and under every label kind.
#include "engine/EntryText.h"
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "tests/engine/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace testsupport;

namespace
{
const std::string kLabel = ", is thought to have been derived from: ";

std::string Compose(const std::string& strLine, const LabelSet& labels)
{
    static char s_szText[kComposedTextSize];
    ComposeLineText(strLine.c_str(), labels, s_szText, sizeof(s_szText));
    return s_szText;
}
}  // namespace

TEST(EntryTextTest, NamesTableShowsTheFirstFieldBehindItsLabel)
{
    const LabelSet& names = GetLabelSet(1);
    const struct
    {
        const char* m_pszCase;
        std::string m_strLine;
        std::string m_strText;
    } aCases[] = {
        {"one field", "a hill" + kSep + "\n", kLabel + " a hill"},
        {"several fields", "an old word for a hill" + kSep + "1850" + kSep + "\n",
         kLabel + " an old word for a hill\r\n\r\n"},
        {"first field empty, alone", kSep + "\n", kLabel + " "},
        {"first field empty, more follow", kSep + "x" + kSep + "\n", kLabel + " \r\n\r\n"},
        {"first field begins with a space", " a hill" + kSep + "1850" + kSep + "\n", ""},
        {"empty line", "", ""},
        {"bytes copied unchanged", "\x80\xFE\t&\r" + kSep + "\n", kLabel + " \x80\xFE\t&\r"},
        {"field without separator", "a hill\n", kLabel + " a hill\n"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Compose(c.m_strLine, names), c.m_strText) << c.m_pszCase;
}

// The label kinds, with a made-up set: a heading, a comma label, an empty label,
// a heading.
TEST(EntryTextTest, LabelKindsJoinBreakOrLeaveOutTheirFields)
{
    LabelSet labels = {};
    std::strcpy(labels[0], "Meaning");
    std::strcpy(labels[1], ", first found in");
    std::strcpy(labels[3], "Notes");
    const std::string strLine = "F1" + kSep + "F2" + kSep + "F3" + kSep + "F4" + kSep + "\n";
    EXPECT_EQ(Compose(strLine, labels), "Meaning\r\nF1, first found in F2\r\n\r\nNotes\r\nF4");

    // Beyond the 20 labels fields are left out; nothing is read past the set.
    LabelSet headings = {};
    for (int k = 0; k < kLabelCount; ++k)
        std::snprintf(headings[k], kLabelSize, "H%d", k);
    std::string strMany;
    for (int f = 0; f < 25; ++f)
        strMany += "f" + std::to_string(f) + kSep;
    const std::string strText = Compose(strMany + "\n", headings);
    EXPECT_NE(strText.find("H19\r\nf19"), std::string::npos);
    EXPECT_EQ(strText.find("f20"), std::string::npos);
}

TEST(EntryTextTest, LongTextIsCutWithinTheBuffer)
{
    const std::string strField(kLineBufferSize - 3, 'w');
    const std::string strText = Compose(strField + kSep + "\n", GetLabelSet(1));
    EXPECT_EQ(strText.size(), kComposedTextSize - 1);
    EXPECT_EQ(strText.substr(0, kLabel.size() + 1), kLabel + " ");

    char szSmall[8];
    ComposeLineText(("abc" + kSep + "\n").c_str(), GetLabelSet(1), szSmall, sizeof(szSmall));
    EXPECT_STREQ(szSmall, ", is th");
}

// The composition as the painting calls it: from the loaded entry, the same text on
// every call; a line longer than the work buffer is cut, not overrun.
TEST(EntryTextTest, ComposeEntryTextReadsTheLineAnewEachTime)
{
    CFixtureDatabase db;
    db.Write({{"HILL", "Hill", "an old word for a hill" + kSep + "1850" + kSep + "\n"},
              {"LONG", "Long", std::string(6000, 'l') + kSep + "\n"}});
    CDbTable table(db.Context());
    CResultList list(&table, db.Context());
    table.SetResultList(&list);
    CQuery query;
    query.SetName("hill");
    query.SetTableIndex(1);
    table.Lookup(query);
    const std::string strFirst = list.ComposeEntryText(0);
    EXPECT_EQ(strFirst, kLabel + " an old word for a hill\r\n\r\n");
    EXPECT_EQ(std::string(list.ComposeEntryText(0)), strFirst);
    EXPECT_STREQ(list.ComposeEntryText(1), "");  // not loaded

    query.SetName("long");
    table.Lookup(query);
    const std::string strLong = list.ComposeEntryText(0);
    EXPECT_EQ(strLong,
              kLabel + " " +
                  std::string(kLineBufferSize - 1, 'l').substr(0, kComposedTextSize - 1 - kLabel.size() - 1));
}
