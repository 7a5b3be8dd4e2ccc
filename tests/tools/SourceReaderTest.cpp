// Tests of the build's source reader: accepted forms, every kind of bad line, and the record order.
#include "tools/ngdb/builder/SourceReader.h"
#include "engine/IndexFormat.h"
#include "tools/ngdb/builder/SourceEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace
{
// Feeds UTF-8 glossary text to CSourceReader and checks the converted entries, the reported
// problems and the sorted order, then calls the entry rules directly at their limits. Each test
// makes its own reader with a record size, gives it the text through ReadBytes and looks at
// Entries or Problems; SortEntries comes in between where order matters. ConvertedLine joins name
// and fields with a bar, so one comparison shows both the converted bytes and where the line was
// split.
std::string ConvertedLine(const CSourceReader& reader, std::size_t i)
{
    const SourceLine line = reader.LineOf(reader.Entries()[i]);
    return std::string(reinterpret_cast<const char*>(line.m_pName), line.m_nNameLength) + "|" +
           std::string(reinterpret_cast<const char*>(line.m_pFields), line.m_nFieldsLength);
}
}  // namespace

TEST(SourceReader, AcceptsCommentsBlanksByteOrderMarkCrLfAndALastLineWithoutLineFeed)
{
    // The byte order mark stands directly before the comment sign, so the first line counts as a
    // comment only if the mark is dropped first. The third line holds a TAB but otherwise just
    // spaces, and must pass as blank, not as an entry with an empty name.
    const std::string strSource = "\xEF\xBB\xBF# comment\r\n"
                                  "SMITH\ta smith\tOld English\r\n"
                                  "   \t \n"
                                  "\n"
                                  "M\xC3\x9CLLER\tthe miller\t\n"
                                  "LI\t";
    CSourceReader reader(24);
    ASSERT_TRUE(reader.ReadBytes(reinterpret_cast<const unsigned char*>(strSource.data()), strSource.size()));
    // The comment and the two blank lines leave no entry, and without SortEntries the three others
    // stay in source order.
    ASSERT_EQ(reader.Entries().size(), 3u);
    EXPECT_EQ(ConvertedLine(reader, 0), "SMITH|a smith\tOld English");
    EXPECT_EQ(ConvertedLine(reader, 1),
              "M\xDCLLER|the miller\t");  // code page 1252, an empty last field kept
    // A TAB with nothing behind it is enough: the single field may be empty, but the TAB may not
    // be missing.
    EXPECT_EQ(ConvertedLine(reader, 2), "LI|");
}

TEST(SourceReader, ReportsEachKindOfBadLineWithItsNumber)
{
    struct Case
    {
        std::string m_strSource;
        int32_t m_nRecordSize;
        std::size_t m_nLine;
        const char* m_pszReason;
    };
    // With "x" and a TAB before it this gives 4998 bytes of fields; the text line counts two more,
    // which makes 5000, one above the limit.
    const std::string strLongText(4996, 'a');
    const Case aCases[] = {
        {"# head\n\tan explanation\n", 24, 2, "empty name"},
        {"ABCDEFGHIJKLMNOPQRSTUVWX\tf\n", 24, 1, "24 characters long"},
        {"SMITH\n", 24, 1, "no TAB after the name"},
        {"\xC5\x81UKASZ\tf\n", 24, 1, "U+0141"},
        {"SMITH\tcaf\xC3\xA9 \xC3\xBF\n", 24, 1, "field 1 holds '\xC3\xBF'"},
        {"SMITH\tok\tx\xC3\xBF\n", 24, 1, "field 2 holds"},
        {"SMITH\t\xC3\x28\n", 24, 1, "invalid UTF-8 at column 7"},
        {"SMITH\ta\rb\n", 24, 1, "carriage return"},
        {"SMITH\ta\x01\n", 24, 1, "control character U+0001"},
        {"SMITH \tf\n", 24, 1, "begins or ends with a space"},
        {"SMITH\tf\n", 5, 1, "needs 6 bytes with its NUL, but the record size is 5"},
        {"SMITH\tx\t" + strLongText + "\n", 24, 1, "text line would be 5000 bytes"},
        {"SMITH\t" + std::string(4944, 'a') + "\n", 24, 1, "answer would be 5000 characters"},
    };
    for (const Case& test : aCases)
    {
        // A new reader for each case keeps the problems of one from being counted in the next.
        CSourceReader reader(test.m_nRecordSize);
        EXPECT_FALSE(reader.ReadBytes(reinterpret_cast<const unsigned char*>(test.m_strSource.data()),
                                      test.m_strSource.size()))
            << test.m_pszReason;
        // One bad line gives one problem. This must be fatal, because the lines below use element
        // 0.
        ASSERT_EQ(reader.Problems().size(), 1u) << test.m_pszReason;
        EXPECT_EQ(reader.Problems()[0].m_nLine, test.m_nLine) << test.m_pszReason;
        EXPECT_NE(reader.Problems()[0].m_strReason.find(test.m_pszReason), std::string::npos)
            << reader.Problems()[0].m_strReason;
        // A refused line leaves no entry behind.
        EXPECT_TRUE(reader.Entries().empty());
    }
}

TEST(SourceReader, AcceptsLinesAtTheViewersLimitsExactly)
{
    // The longest text line (4999 bytes with its LF) and the longest answer (4999 characters).
    const std::string strSource =
        "SMITH\tx\t" + std::string(4995, 'a') + "\n" + "JONES\t" + std::string(4943, 'b') + "\n";
    CSourceReader reader(24);
    // The message is evaluated only when the assertion fails, so Problems may be empty on success.
    ASSERT_TRUE(reader.ReadBytes(reinterpret_cast<const unsigned char*>(strSource.data()), strSource.size()))
        << reader.Problems()[0].m_strReason;
    // The fields are "x", a TAB and 4995 letters, 4997 bytes, and the text line counts two more.
    // The JONES answer reaches its own limit with 51 fixed characters, 5 of the name and 4943 of
    // the field.
    EXPECT_EQ(TextLineLength(reader.LineOf(reader.Entries()[0])), 4999u);
}

TEST(SourceReader, ReportsEveryBadLineAndKeepsCountBeyondTheListed)
{
    std::string strSource;
    // The number of lines must stay above kMaxProblemsKept, or the cap on the kept list is not
    // reached.
    for (int i = 0; i < 150; ++i)
        strSource += "BAD LINE WITHOUT A TAB\n";
    CSourceReader reader(24);
    EXPECT_FALSE(
        reader.ReadBytes(reinterpret_cast<const unsigned char*>(strSource.data()), strSource.size()));
    EXPECT_EQ(reader.ProblemCount(), 150u);
    EXPECT_EQ(reader.Problems().size(), CSourceReader::kMaxProblemsKept);
    // Every line is bad, so problem n belongs to line n. The last kept problem having the limit as
    // its line number shows that the first problems are kept and later ones only counted.
    EXPECT_EQ(reader.Problems().back().m_nLine, CSourceReader::kMaxProblemsKept);
}

TEST(SourceReader, SortsByTheEnginesKeyOrderAndKeepsSourceOrderWithinAName)
{
    // Padding makes a 16-letter name sort before the 17-letter one that extends it,
    // a key of the same name in other case joins its range, and 0xC4 follows letters.
    const std::string strSource = "SMITHSON\t1\n"
                                  "\xC3\x84"
                                  "BERG\t2\n"
                                  "smith\t3\n"
                                  "ABCDEFGHIJKLMNOPQ\t4\n"
                                  "SMIT\t5\n"
                                  "ABCDEFGHIJKLMNOP\t6\n"
                                  "SMITH\t7\n"
                                  "O'BRIEN\t8\n";
    CSourceReader reader(24);
    ASSERT_TRUE(reader.ReadBytes(reinterpret_cast<const unsigned char*>(strSource.data()), strSource.size()));
    // Until this call the entries stand in source order; the expected list below holds only after
    // it.
    reader.SortEntries();
    std::vector<std::string> vecOrder;
    for (std::size_t i = 0; i < reader.Entries().size(); ++i)
        vecOrder.push_back(ConvertedLine(reader, i));
    const std::vector<std::string> vecExpected = {"ABCDEFGHIJKLMNOP|6",
                                                  "ABCDEFGHIJKLMNOPQ|4",
                                                  "O'BRIEN|8",
                                                  "SMIT|5",
                                                  "smith|3",
                                                  "SMITH|7",
                                                  "SMITHSON|1",
                                                  "\xC4"
                                                  "BERG|2"};
    EXPECT_EQ(vecOrder, vecExpected);
    // Entries 4 and 5 are "smith" with field 3 and "SMITH" with field 7. They share one key, so
    // their source order decides, although a plain byte comparison would put the capitals first.
    EXPECT_TRUE(reader.SameKey(reader.Entries()[4], reader.Entries()[5]));
    for (std::size_t i = 1; i < reader.Entries().size(); ++i)
    {
        char szLeft[kIndexKeySize];
        char szRight[kIndexKeySize];
        reader.KeyOf(reader.Entries()[i - 1], szLeft);
        reader.KeyOf(reader.Entries()[i], szRight);
        // Neighbours may be equal, as the two SMITH entries are, so the check is "not greater" and
        // not "less".
        EXPECT_LE(CompareKeys(szLeft, szRight), 0) << i;
    }
}

// The rules a source entry keeps, which the reader and the dump both apply.
TEST(SourceEntry, NameRulesInTheirOrder)
{
    struct Case
    {
        std::string m_strName;
        int32_t m_nRecordSize;
        EntryFault m_fault;
    };
    // The pairs around a limit show where it comes from. 23 letters pass and 24 fail even with a
    // record size of 256, so that limit belongs to the name and not to the record. SMITH needs 5
    // bytes and a NUL, so it fits a record of 6 but not one of 5. The comment sign is refused only
    // in first place.
    const Case aCases[] = {
        {"SMITH", 24, EntryFault::None},
        {"M\xDCLLER \xFF", 24, EntryFault::None},  // code page 1252 letters; 0xFF is a letter in a name
        {"", 24, EntryFault::EmptyName},
        {std::string(23, 'A'), 24, EntryFault::None},
        {std::string(24, 'A'), 256, EntryFault::NameTooLong},
        {" SMITH", 24, EntryFault::NameEdgeSpace},
        {"SMITH ", 24, EntryFault::NameEdgeSpace},
        {"#SMITH", 24, EntryFault::NameCommentMark},
        {"SMI#TH", 24, EntryFault::None},
        {"SM\tITH", 24, EntryFault::NameByte},
        {"SM\x7FITH", 24, EntryFault::NameByte},
        {"SM\x81ITH", 24, EntryFault::NameByte},  // one of the five undefined bytes
        {"SM\x80ITH", 24, EntryFault::None},      // the euro sign
        {"SMITH", 5, EntryFault::NameOverRecord},
        {"SMITH", 6, EntryFault::None},
        {" #\x01", 1, EntryFault::NameEdgeSpace},  // the first fault in the order
    };
    for (const Case& c : aCases)
    {
        const unsigned char* pName = reinterpret_cast<const unsigned char*>(c.m_strName.data());
        EXPECT_EQ(CheckEntryName(pName, c.m_strName.size(), c.m_nRecordSize), c.m_fault) << c.m_strName;
        // The form alone, as the reader checks a name whose characters it converted one by one.
        if (c.m_fault != EntryFault::NameByte)
        {
            EXPECT_EQ(CheckEntryNameForm(pName, c.m_strName.size(), c.m_nRecordSize), c.m_fault)
                << c.m_strName;
        }
    }
    // The total shows that no further byte is refused or let in, but not which bytes they are; the
    // cases with 0x7F, 0x80 and 0x81 above fix some of them.
    int nSourceBytes = 0;
    for (int n = 0; n < 256; ++n)
        nSourceBytes += IsSourceByte(static_cast<unsigned char>(n)) ? 1 : 0;
    EXPECT_EQ(nSourceBytes, 256 - 32 - 1 - 5);  // no C0 control, no DEL, none of the undefined bytes
}

// The limits are tried at the last accepted value and one beyond, with the other length kept small
// so that only one fault is possible. The answer lengths are compared as differences, so the fixed
// wording around a name does not enter the test.
TEST(SourceEntry, TextRules)
{
    EXPECT_EQ(CheckEntryText(kMaxTextLineLength, kMaxAnswerLength), EntryFault::None);
    EXPECT_EQ(CheckEntryText(kMaxTextLineLength + 1, 10), EntryFault::TextLineTooLong);
    EXPECT_EQ(CheckEntryText(10, kMaxAnswerLength + 1), EntryFault::AnswerTooLong);
    // CR LF CR LF after the first field when more fields follow; the name counts whole.
    EXPECT_EQ(EntryAnswerLength(5, 7, 2) - EntryAnswerLength(5, 7, 1), 4u);
    EXPECT_EQ(EntryAnswerLength(6, 7, 1) - EntryAnswerLength(5, 7, 1), 1u);
}

// A source read in two parts at once, and its entries sorted in two halves, give
// exactly what one reading and one sort give: the same entries at the same places
// of the converted lines, the same problems in line order (the first hundred, and
// the count), no entry kept after a bad line. Sources of 1 to 80 lines with the
// byte order mark or not, CR LF, comments, blanks, UTF-8, names that share a key,
// bad lines in either part or both, and a last line with or without its LF.
TEST(SourceReader, TwoPartsReadAndSortAsOne)
{
    const std::vector<std::string> vecSound = {"SMITH\ta smith\tOld English\n",
                                               "smith\tanother\n",
                                               "M\xC3\x9CLLER\tthe miller\t\n",
                                               "O'BRIEN\tson of Brian\r\n",
                                               "# a comment\n",
                                               "   \t \n",
                                               "\n",
                                               "VAN GRANWELL\tx\n",
                                               "ABCDEFGHIJKLMNOPQ\tlong\n",
                                               "LI\t\n"};
    const std::vector<std::string> vecBad = {"NO TAB HERE\n", "\tno name\n", "SMITH\ta\x01\n"};
    std::mt19937 random(20270103);
    for (std::size_t nLines = 1; nLines <= 80; ++nLines)
    {
        for (int nVariant = 0; nVariant < 6; ++nVariant)
        {
            std::string strSource = nVariant % 2 == 0 ? "\xEF\xBB\xBF" : "";
            for (std::size_t i = 0; i < nLines; ++i)
            {
                // Variants 2 and 3: one bad line, in the first third; 4: bad lines
                // anywhere, about one in three; 5: two in three, and all of it twice.
                const bool bBad = (nVariant / 2 == 1 && i == nLines / 3) ||
                                  (nVariant == 4 && random() % 3 == 0) ||
                                  (nVariant == 5 && random() % 3 != 0);
                strSource += bBad ? vecBad[random() % vecBad.size()] : vecSound[random() % vecSound.size()];
            }
            if (nVariant == 5)
                strSource += strSource;  // more than a hundred problems in the longest
            if (random() % 2 == 0 && !strSource.empty() && strSource.back() == '\n')
                strSource.pop_back();

            CSourceReader one(24, std::size_t(-1), std::size_t(-1));
            CSourceReader two(24, 0, 0);
            const auto* pBytes = reinterpret_cast<const unsigned char*>(strSource.data());
            const bool bOne = one.ReadBytes(pBytes, strSource.size());
            ASSERT_EQ(two.ReadBytes(pBytes, strSource.size()), bOne) << nLines << "/" << nVariant;
            one.SortEntries();
            two.SortEntries();
            ASSERT_EQ(two.Entries().size(), one.Entries().size()) << nLines << "/" << nVariant;
            for (std::size_t i = 0; i < one.Entries().size(); ++i)
            {
                EXPECT_EQ(two.Entries()[i].m_nLineAt, one.Entries()[i].m_nLineAt) << i;
                EXPECT_EQ(ConvertedLine(two, i), ConvertedLine(one, i)) << i;
            }
            EXPECT_EQ(two.ProblemCount(), one.ProblemCount());
            ASSERT_EQ(two.Problems().size(), one.Problems().size());
            for (std::size_t i = 0; i < one.Problems().size(); ++i)
            {
                EXPECT_EQ(two.Problems()[i].m_nLine, one.Problems()[i].m_nLine);
                EXPECT_EQ(two.Problems()[i].m_strReason, one.Problems()[i].m_strReason);
            }
        }
    }
}
