// Tests of ngdb export and import: the entry layout, dictzip, round trips, damaged input and the skip policy.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "tools/ngdb/formats/Dictd.h"
#include "tools/ngdb/formats/Dictzip.h"
#include "tools/ngdb/formats/EntryLayout.h"
#include "tools/ngdb/formats/Export.h"
#include "tools/ngdb/formats/Import.h"
#include "tools/ngdb/formats/StarDict.h"
#include "tools/ngdb/formats/Tsv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace
{
// A small glossary with the cases the layout must carry: several fields, an empty
// field in the middle and at the end, two records of one name, one name written in
// two ways, accents, markup-like characters.
const char* const g_pszEdgeSource =
    "SMITH\tan occupational name for a worker in metal.\tOld English\tEngland\n"
    "MOORE\ta topographic name.\tEnglish\n"
    "MOORE\tan Irish name, Ó Mórdha.\t\tIreland\n"
    "Moore\ta third record, written otherwise.\n"
    "LI\ta short name.\tChinese\t\n"
    "GARCÍA\t<b>not markup</b> &amp; so on.\tSpanish\tSpain\tfield four\n"
    "ÆLFRIC\t\n";

// Shifts of 24, 16, 8 and 0 put the highest byte first, whatever the machine's own byte order, so
// 258 gives the bytes 0, 0, 1, 2. StarDict's .idx and .syn hold their numbers in this form.
std::string BigEndian32(uint32_t nValue)
{
    // The loop always appends four bytes, zeros included; the readers step over a number by its
    // fixed width, so a shortened one would shift everything behind it.
    std::string str;
    for (int i = 3; i >= 0; --i)
        str += static_cast<char>((nValue >> (8 * i)) & 0xFF);
    return str;
}

// StarDict files written by hand, for inputs that our own export never makes.
struct StarDictFiles
{
    // Key=value lines that state the word count and the index size. The importer checks both
    // against the index, so a test that changes m_strIdx has to decide whether to restate them
    // here.
    std::string m_strIfo;
    // For each word its bytes, a NUL, then the offset and the size of its text, four bytes each.
    // "BAKER" takes 5 + 1 + 8 = 14 bytes.
    std::string m_strIdx;
    // The texts end to end with nothing between them; only the offsets and sizes in m_strIdx tell
    // where one stops.
    std::string m_strDict;
};

// Builds a consistent set from the words in the order given. Nothing is sorted here, so the caller
// has to list the words in StarDict's order unless it wants the import to refuse them. An empty
// strTypes leaves out the sametypesequence line, and then each text must begin its fields with
// their type letters.
StarDictFiles HandMadeStarDict(const std::vector<std::pair<std::string, std::string>>& vecWords,
                               const std::string& strTypes = "m")
{
    StarDictFiles files;
    for (const auto& word : vecWords)
    {
        // The offset is the length of the texts so far, so this has to come before the text is
        // appended. With "a baker." (8 bytes) and "a moor." (7 bytes) ahead of it, a third text is
        // entered at 15.
        files.m_strIdx += word.first + std::string(1, '\0') +
                          BigEndian32(static_cast<uint32_t>(files.m_strDict.size())) +
                          BigEndian32(static_cast<uint32_t>(word.second.size()));
        files.m_strDict += word.second;
    }
    // Written last, because idxfilesize needs the finished index. The counts are taken from the
    // data and so are true here; tests of false counts edit this text afterwards.
    files.m_strIfo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=test\nwordcount=" +
                     std::to_string(vecWords.size()) +
                     "\nidxfilesize=" + std::to_string(files.m_strIdx.size()) + "\n" +
                     (strTypes.empty() ? "" : "sametypesequence=" + strTypes + "\n");
    return files;
}

void WriteStarDict(const CTempDir& folder, const StarDictFiles& files)
{
    WriteFile(PathFromUtf8(folder / "in.ifo"), files.m_strIfo);
    WriteFile(PathFromUtf8(folder / "in.idx"), files.m_strIdx);
    WriteFile(PathFromUtf8(folder / "in.dict"), files.m_strDict);
}

// Runs the whole program, and the source goes to out.txt in the same folder, so a second import
// there replaces the first result. In these tests the exit status is 0 when the input was taken
// without loss, 1 when some entries were left out but the rest written, and 2 when the input was
// refused and nothing written.
NgdbRun Import(const CTempDir& folder, const std::string& strFormat, const std::string& strFile,
               const std::vector<std::string>& vecExtra = {})
{
    std::vector<std::string> vecArgs = {"import",         "--format", strFormat,
                                        folder / strFile, "--out",    folder / "out.txt"};
    vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
    return RunTool(vecArgs);
}

bool Exists(const std::string& strPath)
{
    return IsFile(PathFromUtf8(strPath));
}
}  // namespace

TEST(DictLayout, ComposedDefinitionsReadBackIntoTheSameRecords)
{
    // Chosen for what a text layout loses most easily: a single empty field, empty fields at the
    // end (their number must survive), more fields than the two that have labels of their own, a
    // record whose name differs from the headword in its capitals, and explanations that look like
    // the layout's own "Tradition:" and "Written:" lines.
    const std::vector<std::vector<EntryRecord>> vecCases = {
        {{"SMITH", {"a smith.", "Old English", "England"}}},
        {{"SMITH", {""}}},
        {{"SMITH", {"", "", ""}}},
        {{"SMITH", {"one", "", "x", "four", "five"}}},
        {{"MOORE", {"first.", "English"}}, {"MOORE", {""}}, {"Moore", {"third", "", ""}}},
        {{"MOORE", {"Tradition: looks like a label"}}, {"MOORE", {"Written: MOORE"}}},
    };
    // Records parted by an empty line (StarDict) and by a line of one space (dictd).
    for (const char* pszSeparator : {"", " "})
    {
        for (const std::vector<EntryRecord>& vecRecords : vecCases)
        {
            // The first record's name serves as the headword. A record named otherwise, such as
            // "Moore" under "MOORE", can get its name back only from what the composed text says,
            // since the parser is handed just the text and this headword.
            const std::string strText = ComposeDefinition(vecRecords, vecRecords[0].m_strName, pszSeparator);
            std::vector<EntryRecord> vecBack;
            EXPECT_TRUE(ParseDefinition(strText, vecRecords[0].m_strName, vecBack)) << strText;
            // This must stop the test rather than only note the failure, as the loop below uses
            // the same index for both lists.
            ASSERT_EQ(vecBack.size(), vecRecords.size()) << strText;
            for (std::size_t r = 0; r < vecBack.size(); ++r)
            {
                EXPECT_EQ(vecBack[r].m_strName, vecRecords[r].m_strName) << strText;
                EXPECT_EQ(vecBack[r].m_vecFields, vecRecords[r].m_vecFields) << strText;
            }
        }
    }
}

TEST(DictLayout, OtherProgramsTextBecomesOneFieldOfJoinedLines)
{
    // The flag is ParseDefinition's return value: whether the text follows our own layout. A
    // single plain line does. An indented second line does not, nor does a "Region:" line with no
    // "Tradition:" line before it.
    const struct
    {
        const char* m_pszText;
        const char* m_pszField;
        bool m_bLayout;
    } aCases[] = {
        {"a worker in metal", "a worker in metal", true},
        {"a worker\n   in metal\n", "a worker in metal", false},
        {"  first\tline\n\n\nsecond  ", "first line second", false},
        {"one\nRegion: skips Tradition", "one Region: skips Tradition", false},
    };
    for (const auto& c : aCases)
    {
        std::vector<EntryRecord> vecRecords;
        // A false result is no failure: the record is filled in all the same, as one field in
        // which each run of spaces, tabs and line feeds has become one space and the ends are
        // trimmed. "  first\tline\n\n\nsecond  " gives "first line second".
        EXPECT_EQ(ParseDefinition(c.m_pszText, "X", vecRecords), c.m_bLayout) << c.m_pszText;
        ASSERT_EQ(vecRecords.size(), 1u);
        EXPECT_EQ(vecRecords[0].m_vecFields, std::vector<std::string>{c.m_pszField}) << c.m_pszText;
    }
}

TEST(DictLayout, MarkupIsReducedToPlainText)
{
    // A block element adds one line feed, after its text, and <br> adds one in any of its
    // spellings. What cannot be resolved stays as typed: an unknown entity, a lone '&', and
    // &#xD800;, which is a surrogate and no character. A tag that never closes is dropped up to
    // the end of the text.
    const struct
    {
        const char* m_pszMarkup;
        const char* m_pszPlain;
    } aCases[] = {
        {"<b>SMITH</b> a <i>smith</i>", "SMITH a smith"},
        {"one<br>two<br/>three<BR />four", "one\ntwo\nthree\nfour"},
        {"<p>para</p><div>div</div>", "para\ndiv\n"},
        {"&lt;&gt;&amp;&quot;&apos;&#233;&#xE9;&nbsp;", "<>&\"'éé\xC2\xA0"},
        {"&unknown; &#xD800; & alone", "&unknown; &#xD800; & alone"},
        {"cut <b", "cut "},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(ReduceMarkup(c.m_pszMarkup), c.m_pszPlain) << c.m_pszMarkup;
}

TEST(DictLayout, MarkupReductionIsLinearInItsInput)
{
    // Caught: each '&' searched to the end of the text for its ';' (1,600,000 took 10 s).
    const std::size_t nCount = 1000000;
    // In the third case only the last '&' joins with "amp;", so a million signs come out as a
    // million. In the fourth, &amp;, &#38; and &#x26; each become '&', while a reference without
    // ';', without digits or with a long run of zeros stays as typed. Half a million '<' with one
    // '>' count as a single tag and vanish.
    const struct
    {
        std::string m_strMarkup;
        std::string m_strPlain;
    } aCases[] = {
        {std::string(nCount, '&'), std::string(nCount, '&')},
        {std::string(nCount, '&') + ";", std::string(nCount, '&') + ";"},
        {std::string(nCount, '&') + "amp;", std::string(nCount, '&')},
        {"&&amp;&#38;&#38&#;&;&#x26;&#x000000026;", "&&&&#38&#;&;&&#x000000026;"},
        {std::string(nCount / 2, '<') + ">", ""},
        {std::string("<b>") + std::string(nCount, 'x') + "&#233;" + std::string(nCount, '&') + "</b>",
         std::string(nCount, 'x') + "\xC3\xA9" + std::string(nCount, '&')},
    };
    for (const auto& c : aCases)
    {
        const std::string strPlain = ReduceMarkup(c.m_strMarkup);
        // The sizes are compared first because they make a readable message. The texts are
        // compared inside EXPECT_TRUE, since EXPECT_EQ would print both of them, a million
        // characters each, on a failure. No clock is read here; a search that is quadratic again
        // shows as a test that takes very long.
        EXPECT_EQ(strPlain.size(), c.m_strPlain.size());
        EXPECT_TRUE(strPlain == c.m_strPlain) << c.m_strMarkup.substr(0, 40);
    }
}

TEST(DictLayout, OrdersOfTheDictionaryPrograms)
{
    // StarDict: ASCII letters without case, then bytes.
    EXPECT_LT(CompareStarDictWords("apple", "BANANA"), 0);
    // Equal without regard to case, so the bytes decide: 'S' (0x53) comes before 's' (0x73).
    // Without this second step the two words would have no fixed order in the index.
    EXPECT_LT(CompareStarDictWords("SMITH", "smith"), 0);
    EXPECT_EQ(CompareStarDictWords("smith", "smith"), 0);
    EXPECT_LT(CompareStarDictWords("O'BRIEN", "OBRIEN"), 0);
    // Only ASCII letters are folded. 'Æ' starts with the byte 0xC3 in UTF-8 and so comes after
    // every ASCII letter.
    EXPECT_LT(CompareStarDictWords("ZOO", "ÆLFRIC"), 0);
    // Covers the letters whose small form lies in another Unicode block, such as 'Ÿ' (U+0178) and
    // 'ÿ' (U+00FF), and the sign '×', which sits among the capitals of Latin-1 but is no letter
    // and must stay.
    EXPECT_EQ(LowerCaseUtf8("ÆLFRIC MÜLLER-ŠŒŽŸ×"), "ælfric müller-šœžÿ×");
    uint64_t nValue = 0;
    // dictd's numbers are base-64 digits with the highest first and no padding. 'B' is 1 and '+'
    // is 62, so "B+" is 1 * 64 + 62 = 126.
    EXPECT_TRUE(DecodeDictdNumber("B+", 2, nValue));
    EXPECT_EQ(nValue, 62u + 64u);
    EXPECT_EQ(EncodeDictdNumber(126), "B+");
    // Zero is written as the one digit 'A'. An empty string would not do, as the decoder refuses
    // one below.
    EXPECT_EQ(EncodeDictdNumber(0), "A");
    // '=' pads base-64 data elsewhere, but it is not a digit of a dictd number.
    EXPECT_FALSE(DecodeDictdNumber("A=", 2, nValue));
    EXPECT_FALSE(DecodeDictdNumber("", 0, nValue));
    // Eleven digits of 6 bits are 66 bits, more than uint64_t holds. The number is refused for its
    // length, though these digits are all zero.
    EXPECT_FALSE(DecodeDictdNumber("AAAAAAAAAAA", 11, nValue));
}

TEST(DictLayout, EqualLowerCaseIsEqualityOfTheSmallLetterForms)
{
    // The one-pass comparison of ASCII must agree with comparing LowerCaseUtf8 copies.
    const struct
    {
        // The pairs of unequal length come both ways round, so that running off the end of either
        // side is covered. "a" with "aé" is equal as far as the shorter side goes and then meets a
        // letter outside ASCII. The byte 0xFF is not valid UTF-8 and must still equal itself.
        const char* m_pszLeft;
        const char* m_pszRight;
        bool m_bEqual;
    } aCases[] = {
        {"SMITH", "smith", true},
        {"SMITH", "smiths", false},
        {"smiths", "SMITH", false},
        {"MÜLLER", "müller", true},
        {"Müller", "MULLER", false},
        {"ABC", "abd", false},
        {"", "", true},
        {"a", "aé", false},
        {"É", "é", true},
        {"O'BRIEN", "o'brien", true},
        {"van dyke", "VAN DYKE", true},
        {"\xFF", "\xFF", true},
    };
    for (const auto& c : aCases)
    {
        const std::string strLeft = c.m_pszLeft;
        const std::string strRight = c.m_pszRight;
        EXPECT_EQ(EqualLowerCase(TextSpan{strLeft.data(), strLeft.size()},
                                 TextSpan{strRight.data(), strRight.size()}),
                  c.m_bEqual)
            << strLeft << " / " << strRight;
        // Ties the table to the slower definition. If the rule for small letters changes, both
        // expectations have to be changed together, or the quick comparison and the copies will
        // disagree about which names are the same.
        EXPECT_EQ(LowerCaseUtf8(strLeft) == LowerCaseUtf8(strRight), c.m_bEqual)
            << strLeft << " / " << strRight;
    }
}

TEST(Dictzip, CompressedTextInflatesBackAndDamageIsNamed)
{
    std::string strText;
    // Stepping by 7919 modulo the prime 100003 gives 30000 different numbers in a scattered order,
    // so the text does not shrink to almost nothing. The largest product, 29999 * 7919, is about
    // 238 million and fits in an int.
    for (int i = 0; i < 30000; ++i)
        strText += "SMITH " + std::to_string(i * 7919 % 100003) + "\n";  // more than one chunk
    // The chunk table is only put to the test by a text of several chunks. This guards that if the
    // chunk length is ever raised.
    ASSERT_GT(strText.size(), 2 * kDictzipChunkLength);
    std::vector<unsigned char> vecCompressed;
    std::string strReason;
    ASSERT_TRUE(CompressDictzip(reinterpret_cast<const unsigned char*>(strText.data()), strText.size(),
                                vecCompressed, strReason));
    // The random-access header: FEXTRA with 'R' 'A', version 1, chunk length and count.
    ASSERT_GT(vecCompressed.size(), 24u);
    // Byte 3 of a gzip header holds the flags, and 0x04 is FEXTRA alone. The length of the extra
    // field is in bytes 10 and 11, so its two letters stand at 12 and 13, and the chunk count, low
    // byte first, at 20 and 21.
    EXPECT_EQ(vecCompressed[3], 0x04);
    EXPECT_EQ(vecCompressed[12], 'R');
    EXPECT_EQ(vecCompressed[13], 'A');
    // Dividing and adding one rounds up to whole chunks. It is right only while the text's size is
    // not an exact multiple of the chunk length, which matters when the text above is changed.
    EXPECT_EQ(vecCompressed[20] | vecCompressed[21] << 8,
              static_cast<int>(strText.size() / kDictzipChunkLength + 1));
    std::vector<unsigned char> vecBack;
    ASSERT_TRUE(InflateGzip(vecCompressed.data(), vecCompressed.size(), vecBack, strReason)) << strReason;
    EXPECT_EQ(std::string(vecBack.begin(), vecBack.end()), strText);

    // Half of the file ends inside the compressed data, and the reason has to name that rather
    // than a checksum.
    EXPECT_FALSE(InflateGzip(vecCompressed.data(), vecCompressed.size() / 2, vecBack, strReason));
    EXPECT_NE(strReason.find("truncated"), std::string::npos) << strReason;
    std::vector<unsigned char> vecBad = vecCompressed;
    // A gzip member ends with the CRC and then the text's length, four bytes each. The sixth byte
    // from the end therefore lies inside the CRC, and the compressed data before it still
    // inflates.
    vecBad[vecBad.size() - 6] ^= 0x55;  // the CRC
    EXPECT_FALSE(InflateGzip(vecBad.data(), vecBad.size(), vecBack, strReason));
    // The text itself inflated without trouble, but a caller must not be left holding text whose
    // check failed, so the output comes back empty.
    EXPECT_TRUE(vecBack.empty());
    // Ten bytes are just the fixed part of the header. The flags announce an extra field that is
    // no longer there.
    EXPECT_FALSE(InflateGzip(vecCompressed.data(), 10, vecBack, strReason));
}

TEST(DictExport, EveryFormatRoundTripsToTheSameDatabaseByteForByte)
{
    CTempDir folder;
    BuildFromText(folder, g_pszEdgeSource, folder / "db");
    // The reference for each format. The tables are compared as bytes, so a lost empty field or a
    // changed order of records shows even where a lookup would still give an answer.
    const std::vector<std::string> vecOriginal = TableBytes(folder / "db");
    // The file to import differs by format: StarDict is entered by its .ifo and dictd by its
    // .index, while TSV is a single file under exactly the name given to --out, with no suffix
    // added.
    const struct
    {
        const char* m_pszFormat;
        const char* m_pszImportFile;
        bool m_bCompress;
    } aCases[] = {
        {"stardict", "sd.ifo", true}, {"stardict", "sd.ifo", false}, {"dictd", "sd.index", true},
        {"dictd", "sd.index", false}, {"tsv", "sd", true},
    };
    for (const auto& c : aCases)
    {
        std::vector<std::string> vecArgs = {"export",      folder / "db", "--format",
                                            c.m_pszFormat, "--out",       folder / "sd"};
        if (!c.m_bCompress)
            vecArgs.push_back("--no-compress");
        // Each case goes the whole way round: export to "sd", import to out.txt, build into
        // "back". The steps stop the test on failure, since a later step would otherwise work on
        // files left by the case before.
        const NgdbRun exported = RunTool(vecArgs);
        ASSERT_EQ(exported.m_nStatus, 0) << exported.m_strErr;
        const NgdbRun imported = Import(folder, c.m_pszFormat, c.m_pszImportFile);
        ASSERT_EQ(imported.m_nStatus, 0) << c.m_pszFormat << ": " << imported.m_strErr;
        const NgdbRun built = RunTool({"build", folder / "out.txt", "--out", folder / "back", "--quiet"});
        ASSERT_EQ(built.m_nStatus, 0) << built.m_strErr;
        EXPECT_EQ(TableBytes(folder / "back"), vecOriginal) << c.m_pszFormat << " " << c.m_bCompress;
        // Asks the program's own comparison as well, which has to agree with the bytes.
        EXPECT_EQ(RunTool({"diff", folder / "db", folder / "back"}).m_nStatus, 0);
    }
}

TEST(DictExport, TheSameGlossaryGivesTheSameBytesFromADatabaseOrItsSource)
{
    CTempDir folder;
    BuildFromText(folder, g_pszEdgeSource, folder / "db");
    WriteFile(PathFromUtf8(folder / "glossary.txt"), g_pszEdgeSource);
    // Both kinds of input go through the same --format, once from the built database and once from
    // the text it was built of. The order of words and the merging of records must therefore not
    // depend on which one was read.
    for (const char* pszFormat : {"stardict", "dictd", "tsv", "json"})
    {
        ASSERT_EQ(RunTool({"export", folder / "db", "--format", pszFormat, "--out", folder / "a"}).m_nStatus,
                  0);
        ASSERT_EQ(RunTool({"export", folder / "glossary.txt", "--format", pszFormat, "--out", folder / "b"})
                      .m_nStatus,
                  0);
        // One list of suffixes serves all four formats: none for the single file of TSV and JSON,
        // .ifo and .idx for StarDict, .index for dictd, and .dict.dz for the text that both of
        // these write.
        for (const char* pszSuffix : {"", ".ifo", ".idx", ".index", ".dict.dz"})
            EXPECT_EQ(ReadFile(PathFromUtf8(folder / "a" + pszSuffix)),
                      ReadFile(PathFromUtf8(folder / "b" + pszSuffix)))
                << pszFormat << pszSuffix;
    }
}

TEST(DictExport, StarDictFilesHoldExactCountsSizesAndOrder)
{
    CTempDir folder;
    BuildFromText(folder, g_pszEdgeSource, folder / "db");
    ASSERT_EQ(RunTool({"export", folder / "db", "--format", "stardict", "--out", folder / "sd", "--name",
                       "Surnames", "--no-compress"})
                  .m_nStatus,
              0);
    // Read first, because the .ifo has to state this file's exact size.
    const std::string strIdx = ReadFile(PathFromUtf8(folder / "sd.idx"));
    // The source has seven records but the count is 5: the two of MOORE and the one of Moore share
    // an entry.
    EXPECT_EQ(
        ReadFile(PathFromUtf8(folder / "sd.ifo")),
        "StarDict's dict ifo file\nversion=3.0.0\nbookname=Surnames\nwordcount=5\nidxfilesize=" +
            std::to_string(strIdx.size()) +
            "\nsametypesequence=m\ndescription=What surnames are thought to have been derived from, with "
            "their tradition and region.\n");
    // Words in StarDict's order, each text where its entry says.
    const std::string strDict = ReadFile(PathFromUtf8(folder / "sd.dict"));
    std::vector<std::string> vecWords;
    std::size_t i = 0;
    // Walks the index as a reader would, by each word's NUL.
    while (i < strIdx.size())
    {
        const std::size_t nNul = strIdx.find('\0', i);
        // Without this stop, a missing NUL would make nNul + 9 wrap round to a small number and
        // the loop would never end.
        ASSERT_NE(nNul, std::string::npos);
        vecWords.push_back(strIdx.substr(i, nNul - i));
        // Steps over the NUL, the four bytes of the offset and the four of the size.
        i = nNul + 9;
    }
    // ASCII words come in alphabetical order and ÆLFRIC last, its first byte being 0xC3. GARCÍA's
    // accent does not matter, as its first letter already places it.
    EXPECT_EQ(vecWords, (std::vector<std::string>{"GARCÍA", "LI", "MOORE", "SMITH", "ÆLFRIC"}));
    // The second record has no tradition, yet its empty "Tradition:" line is written. The parser
    // accepts "Region:" only after it, so leaving the line out would turn the record into another
    // program's text.
    EXPECT_NE(strDict.find(
                  "a topographic name.\nTradition: English\n\nan Irish name, Ó Mórdha.\nTradition: \nRegion: "
                  "Ireland\n\na third record, written otherwise.\nWritten: Moore"),
              std::string::npos);
}

TEST(DictExport, DictdIndexHasItsOwnEntriesAndLowerCaseWordsInByteOrder)
{
    CTempDir folder;
    BuildFromText(folder, g_pszEdgeSource, folder / "db");
    ASSERT_EQ(
        RunTool({"export", folder / "db", "--format", "dictd", "--out", folder / "dd", "--name", "Surnames",
                 "--info", "About it.", "--url", "https://example.org/names", "--no-compress"})
            .m_nStatus,
        0);
    const std::string strIndex = ReadFile(PathFromUtf8(folder / "dd.index"));
    const std::string strDict = ReadFile(PathFromUtf8(folder / "dd.dict"));
    std::vector<std::string> vecWords;
    std::size_t nBegin = 0;
    // Takes the index apart line by line: the word, a TAB, the offset, a TAB, the length, both
    // numbers in dictd's base-64 digits.
    while (nBegin < strIndex.size())
    {
        const std::size_t nEnd = strIndex.find('\n', nBegin);
        ASSERT_NE(nEnd, std::string::npos);
        const std::string strLine = strIndex.substr(nBegin, nEnd - nBegin);
        const std::size_t nTab1 = strLine.find('\t');
        const std::size_t nTab2 = strLine.find('\t', nTab1 + 1);
        uint64_t nOffset = 0;
        uint64_t nLength = 0;
        ASSERT_TRUE(DecodeDictdNumber(strLine.data() + nTab1 + 1, nTab2 - nTab1 - 1, nOffset)) << strLine;
        ASSERT_TRUE(DecodeDictdNumber(strLine.data() + nTab2 + 1, strLine.size() - nTab2 - 1, nLength))
            << strLine;
        // Checked before the text is cut out, so that an entry pointing past the end is reported
        // here and not hidden by substr, which shortens quietly.
        ASSERT_LE(nOffset + nLength, strDict.size());
        // Keeps the first 18 bytes of each text, enough to show the headword line and the start of
        // what follows. They are bytes and not characters: "GARCÍA" and its line feed take 8 of
        // them. For 00-database-short they end with its headword line, so the name "Surnames" lies
        // behind the cut.
        vecWords.push_back(strLine.substr(0, nTab1) + "=" +
                           strDict.substr(nOffset, std::min<uint64_t>(nLength, 18)));
        nBegin = nEnd + 1;
    }
    // dictd's own entries start with '0' and so sort before the words. The alphabet entry lists
    // the letters that occur in the five words, in small form, once each and in byte order. ÆLFRIC
    // shows an empty explanation: the headword line and then an empty line.
    EXPECT_EQ(vecWords, (std::vector<std::string>{
                            "00-database-allchars=\n", "00-database-alphabet=acefghilmorstæí\n",
                            "00-database-info=About it.\n", "00-database-short=00-database-short\n",
                            "00-database-url=https://example.or", "00-database-utf8=\n",
                            "garcía=GARCÍA\n<b>not mar", "li=LI\na short name.\nT",
                            "moore=MOORE\na topographi", "smith=SMITH\nan occupatio", "ælfric=ÆLFRIC\n\n"}));
    // Regression: records were parted by an empty line, which GoldenDict shows as
    // nothing at all; a line of one space shows as the blank line it is meant to be.
    EXPECT_NE(strDict.find("MOORE\na topographic name.\nTradition: English\n \nan Irish name, Ó Mórdha.\n"
                           "Tradition: \nRegion: Ireland\n \na third record"),
              std::string::npos)
        << strDict;
}

TEST(DictExport, UsageAndUnreadableInputWriteNothing)
{
    CTempDir folder;
    WriteFile(PathFromUtf8(folder / "bad.txt"), "SMITH\tfine\nNO TAB HERE\n");
    // Covers both sides: input that cannot be read and a command line that cannot be carried out.
    // dictd makes two files and so cannot go to standard output, which is what "-" asks for.
    const struct
    {
        std::vector<std::string> m_vecArgs;
        const char* m_pszMessage;
    } aCases[] = {
        {{"export", folder / "bad.txt", "--format", "stardict", "--out", folder / "x"}, ":2: no TAB"},
        {{"export", folder / "missing", "--format", "dictd", "--out", folder / "x"}, "missing"},
        {{"export", folder / "bad.txt", "--format", "epub", "--out", folder / "x"}, "--format"},
        {{"export", folder / "bad.txt", "--format", "dictd", "--out", "-"}, "give --out PATH"},
        {{"export", folder / "bad.txt", "--format", "tsv"}, "no --out"},
    };
    for (const auto& c : aCases)
    {
        const NgdbRun run = RunTool(c.m_vecArgs);
        EXPECT_EQ(run.m_nStatus, 2) << c.m_pszMessage;
        EXPECT_NE(run.m_strErr.find(c.m_pszMessage), std::string::npos) << run.m_strErr;
    }
    // The folder must hold what the test put there and nothing else; this also catches temporary
    // files and a first file written before the failure.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"bad.txt"});
}

// Export writes its files as it makes them, each under a temporary name: a database
// found damaged part of the way through, or a file that cannot be put in place, must
// leave the previous export as it was and no temporary file behind.
TEST(DictExport, AFailureOnTheWayLeavesThePreviousExportAndNoTemporaryFile)
{
    CTempDir folder;
    BuildFromText(folder, g_pszEdgeSource, folder / "db");
    const std::string strOut = folder / "out";
    // This export succeeds and is the earlier state to be protected. The folder "out" does not
    // exist yet, so the export has to make it.
    ASSERT_EQ(RunTool({"export", folder / "db", "--format", "dictd", "--out", strOut + "/dd"}).m_nStatus, 0);
    // Both files are kept in memory, so that the end of the test can show they were not merely
    // present but unchanged.
    const std::string strIndex = ReadFile(PathFromUtf8(strOut + "/dd.index"));
    const std::string strDict = ReadFile(PathFromUtf8(strOut + "/dd.dict.dz"));
    // The text file without its last line feed: the record whose line it ends is damaged.
    const std::string strExt = ReadFile(PathFromUtf8(folder / "db/nmean.ext"));
    CTempDir damaged;
    BuildFromText(damaged, g_pszEdgeSource, damaged / "db");
    // The second database is built from the same source, so the shortened text of the first fits
    // its other tables. Only the missing last byte sets it apart from a sound database.
    WriteFile(PathFromUtf8(damaged / "db/nmean.ext"), strExt.substr(0, strExt.size() - 1));
    // The first case fails while reading, with the good files "dd" as its target. The second has a
    // sound database, but one of its two target names is taken by a folder.
    const struct
    {
        std::string m_strDatabase;
        std::string m_strOut;
        const char* m_pszMessage;
    } aCases[] = {
        {damaged / "db", strOut + "/dd", "its line is not fields ended by 0xFF"},
        {folder / "db", strOut + "/stuck", "stuck.index is not a regular file"},
    };
    // A folder (with a file in it) where the index of "stuck" would go: refused before
    // anything is written (it once got as far as the rename, "stuck.index: cannot write").
    std::filesystem::create_directories(PathFromUtf8(strOut + "/stuck.index"));
    WriteFile(PathFromUtf8(strOut + "/stuck.index/keep"), "kept");
    for (const auto& c : aCases)
    {
        const NgdbRun run = RunTool({"export", c.m_strDatabase, "--format", "dictd", "--out", c.m_strOut});
        EXPECT_EQ(run.m_nStatus, 2) << c.m_pszMessage;
        EXPECT_NE(run.m_strErr.find(c.m_pszMessage), std::string::npos) << run.m_strErr;
        EXPECT_NE(run.m_strErr.find("nothing written"), std::string::npos) << run.m_strErr;
        // The whole listing is compared. A stuck.dict.dz, put in place before the index was
        // refused, would show here as well as a temporary file.
        EXPECT_EQ(FolderEntries(PathFromUtf8(strOut)),
                  (std::vector<std::string>{"dd.dict.dz", "dd.index", "stuck.index"}))
            << c.m_pszMessage;
    }
    EXPECT_EQ(ReadFile(PathFromUtf8(strOut + "/dd.index")), strIndex);
    EXPECT_EQ(ReadFile(PathFromUtf8(strOut + "/dd.dict.dz")), strDict);
}

TEST(DictImport, DamagedStarDictIsRefusedWithItsPlaceAndNothingWritten)
{
    // The order is StarDict's, where "moore" stands between two words in capitals; sorted by bytes
    // it would come last. The texts start at 0, 8 and 15, and each index entry takes 14 bytes, so
    // the third begins at byte 28. The messages below give these numbers.
    const std::vector<std::pair<std::string, std::string>> vecWords = {
        {"BAKER", "a baker."}, {"moore", "a moor."}, {"SMITH", "a smith."}};
    const struct
    {
        const char* m_pszWhat;
        // Changes one thing in an otherwise sound set. Cutting 3 bytes leaves 20 bytes of text,
        // while SMITH's reaches to 15 + 8 = 23. "ZAKER" is as long as "BAKER", so no entry moves,
        // and the order is only found broken at the second word.
        std::function<void(StarDictFiles&)> m_fnDamage;
        const char* m_pszMessage;
    } aCases[] = {
        {"offset past the end of the text",
         [](StarDictFiles& f) { f.m_strDict.resize(f.m_strDict.size() - 3); },
         "word 3 'SMITH': its text at 15, 8 bytes, lies past the end"},
        {"a word count that lies (more)",
         [](StarDictFiles& f) { f.m_strIfo.replace(f.m_strIfo.find("wordcount=3"), 11, "wordcount=4"); },
         "wordcount is 4, but"},
        {"a word count that lies (fewer)",
         [](StarDictFiles& f) { f.m_strIfo.replace(f.m_strIfo.find("wordcount=3"), 11, "wordcount=2"); },
         "wordcount is 2, but"},
        {"an index size that lies", [](StarDictFiles& f) { f.m_strIdx += "X"; }, "idxfilesize is"},
        {"an index entry cut short",
         [](StarDictFiles& f)
         {
             // The cut has to be declared as well: with the old idxfilesize the size check would
             // refuse the file before any entry was read. The replacement runs to the end of the
             // .ifo and takes the sametypesequence line with it, so that line is written again.
             f.m_strIdx.resize(f.m_strIdx.size() - 2);
             f.m_strIfo.replace(f.m_strIfo.find("idxfilesize="), std::string::npos,
                                "idxfilesize=" + std::to_string(f.m_strIdx.size()) +
                                    "\nsametypesequence=m\n");
         },
         "word 3 (byte 28): the entry is cut short"},
        {"invalid UTF-8 in a word", [](StarDictFiles& f) { f.m_strIdx[1] = '\xC3'; },
         "word 1 (byte 0): invalid UTF-8 at byte 1"},
        {"invalid UTF-8 in a text", [](StarDictFiles& f) { f.m_strDict[2] = '\xFF'; },
         "word 1 'BAKER' text: invalid UTF-8 at byte 2"},
        {"an index out of order", [](StarDictFiles& f) { f.m_strIdx.replace(0, 5, "ZAKER"); },
         "word 2 'moore': out of order (after 'ZAKER'"},
        {"an unknown version",
         [](StarDictFiles& f) { f.m_strIfo.replace(f.m_strIfo.find("2.4.2"), 5, "9.9.9"); },
         "version '9.9.9'"},
        {"not an .ifo", [](StarDictFiles& f) { f.m_strIfo = "hello\n"; }, "not a StarDict .ifo"},
    };
    for (const auto& c : aCases)
    {
        CTempDir folder;
        // A new set for each case, as the damage is done in place.
        StarDictFiles files = HandMadeStarDict(vecWords);
        c.m_fnDamage(files);
        WriteStarDict(folder, files);
        const NgdbRun run = Import(folder, "stardict", "in.ifo");
        EXPECT_EQ(run.m_nStatus, 2) << c.m_pszWhat;
        EXPECT_NE(run.m_strErr.find(c.m_pszMessage), std::string::npos)
            << c.m_pszWhat << ": " << run.m_strErr;
        // out.txt must not exist at all, even where sound words came before the damaged one.
        EXPECT_FALSE(Exists(folder / "out.txt")) << c.m_pszWhat;
    }
}

TEST(DictImport, DamagedDictdAndTruncatedDictzipAreRefused)
{
    // Two texts of 15 bytes each, headword line included. In dictd's digits 'P' is 15, so SMITH is
    // at A with length P and BAKER at P with length P. A length of 'Z' is 25, and 15 + 25 = 40
    // goes past the 30 bytes there are.
    const std::string strDict = "SMITH\na smith.\nBAKER\na baker.\n";
    // The last case needs its 00-database-utf8 line: it promises UTF-8, so the byte 0xE9 is an
    // error. Without that line the index could be read as Latin-1, where the byte is 'é'.
    const struct
    {
        const char* m_pszWhat;
        std::string m_strIndex;
        const char* m_pszMessage;
    } aCases[] = {
        {"a bad base-64 number", "smith\tA\tP\nbaker\tP\t*\n",
         "in.index:2 'baker': '*' is not a base-64 number"},
        {"offset past the end", "smith\tA\tP\nbaker\tP\tZ\n",
         "in.index:2 'baker': its text at 15, 25 bytes, lies past the end"},
        {"too few columns", "smith\tA\n", "in.index:1: not WORD<TAB>OFFSET<TAB>LENGTH"},
        {"invalid UTF-8 in a word", "00-database-utf8\tA\tA\nsm\xE9th\tA\tP\n",
         "in.index:2: invalid UTF-8 at byte 2"},
    };
    for (const auto& c : aCases)
    {
        CTempDir folder;
        WriteFile(PathFromUtf8(folder / "in.index"), c.m_strIndex);
        WriteFile(PathFromUtf8(folder / "in.dict"), strDict);
        const NgdbRun run = Import(folder, "dictd", "in.index");
        EXPECT_EQ(run.m_nStatus, 2) << c.m_pszWhat;
        EXPECT_NE(run.m_strErr.find(c.m_pszMessage), std::string::npos)
            << c.m_pszWhat << ": " << run.m_strErr;
        EXPECT_FALSE(Exists(folder / "out.txt"));
    }

    // A .dict.dz cut short, for both formats.
    CTempDir folder;
    BuildFromText(folder, SmallGlossarySource(), folder / "db");
    for (const char* pszFormat : {"stardict", "dictd"})
    {
        ASSERT_EQ(RunTool({"export", folder / "db", "--format", pszFormat, "--out", folder / "in"}).m_nStatus,
                  0);
        const std::string strDz = ReadFile(PathFromUtf8(folder / "in.dict.dz"));
        // Twenty bytes are more than the 8-byte trailer, so the end of the compressed data is gone
        // too. The export of the next format writes a whole in.dict.dz again before it is cut.
        WriteFile(PathFromUtf8(folder / "in.dict.dz"), strDz.substr(0, strDz.size() - 20));
        // The name "in" is shared by both formats' files, and only the suffix of the file to open
        // differs.
        const NgdbRun run =
            Import(folder, pszFormat, std::string("in") + (pszFormat[0] == 's' ? ".ifo" : ".index"));
        EXPECT_EQ(run.m_nStatus, 2) << pszFormat;
        EXPECT_NE(run.m_strErr.find("in.dict.dz: truncated"), std::string::npos) << run.m_strErr;
        EXPECT_FALSE(Exists(folder / "out.txt"));
    }
}

TEST(DictImport, RecordsASourceCannotHoldAreReportedAndSkippedOrRefusedWithStrict)
{
    const std::string strLong(4960, 'x');  // the line fits, the answer does not
    // Four of the six cannot be written as source: a name starting with '#', a name of 24 letters,
    // a character that code page 1252 lacks (the bytes C5 82 are U+0142), and the long answer.
    // BAKER and SMITH stand between them, to show that reading goes on after each one left out.
    const std::vector<std::pair<std::string, std::string>> vecWords = {
        {"#HASH", "a name that would be a comment."},
        {"ABERCROMBYSTONESANDMOREX", "a name of 24 letters."},
        {"BAKER", "a baker."},
        {"KOWALSKI", "from kowal, \xC5\x82 is not in the code page."},
        {"MOORE", strLong},
        {"SMITH", "a smith."},
    };
    CTempDir folder;
    WriteStarDict(folder, HandMadeStarDict(vecWords));
    NgdbRun run = Import(folder, "stardict", "in.ifo");
    // Status 1 tells a script that the output is usable but not complete.
    EXPECT_EQ(run.m_nStatus, 1) << run.m_strErr;
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")), "BAKER\ta baker.\nSMITH\ta smith.\n");
    for (const char* pszReport :
         {"in.idx: word 1 '#HASH': left out: the name begins with '#'",
          "in.idx: word 2 'ABERCROMBYSTONESANDMOREX': left out: the name is 24 characters long",
          "in.idx: word 4 'KOWALSKI': left out: character U+0142",
          "in.idx: word 5 'MOORE': left out: the answer would be", "2 records written, 4 entries left out"})
        EXPECT_NE(run.m_strErr.find(pszReport), std::string::npos) << pszReport << "\n" << run.m_strErr;

    // Needed for the last check: the run with --strict must write nothing, and the file of the
    // first run would look like its output.
    std::filesystem::remove(PathFromUtf8(folder / "out.txt"));
    run = Import(folder, "stardict", "in.ifo", {"--strict"});
    EXPECT_EQ(run.m_nStatus, 2);
    EXPECT_NE(run.m_strErr.find("4 entries cannot be written as source (--strict); nothing written"),
              std::string::npos)
        << run.m_strErr;
    EXPECT_FALSE(Exists(folder / "out.txt"));
}

TEST(DictImport, StarDictTypesMarkupAndDictdHeadwordLines)
{
    CTempDir folder;
    // Fields typed entry by entry: HTML reduced, a picture ('P') and a resource list ('r') left out.
    const std::string strEntry1 = std::string("h<b>SMITH</b>: a smith&apos;s son<br>of the forge") + '\0' +
                                  "P" + BigEndian32(3) + "PNG" + "rimg.png" + '\0';
    // Two fields that can both be shown, plain text and Pango markup. They end up joined in one
    // explanation with a space between.
    const std::string strEntry2 = std::string("mplain text") + '\0' + "gPango &amp; <i>markup</i>" + '\0';
    // The empty type string leaves out the sametypesequence line, which is what makes the reader
    // look for the letters in the texts.
    StarDictFiles files = HandMadeStarDict({{"JONES", strEntry2}, {"SMITH", strEntry1}}, "");
    WriteStarDict(folder, files);
    NgdbRun run = Import(folder, "stardict", "in.ifo");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    // SMITH's text keeps its "SMITH:", since a first line with more on it than the name is not a
    // headword line.
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")),
              "JONES\tplain text Pango & markup\nSMITH\tSMITH: a smith's son of the forge\n");

    // dictd: the first line of a text is the name when it is the word in other capitals.
    const std::string strText = "MÜLLER\n  a miller,\n  from mill.\n\n";  // 34 bytes, "i"
    // Offsets and lengths by dictd's digits: 'B' is 1, 'i' is 34 and 'j' is 35. Byte 0 is the line
    // feed put before the texts, which serves as the text of the 00-database-short entry.
    WriteFile(PathFromUtf8(folder / "d.index"), "00-database-short\tA\tB\nmüller\tB\ti\nvan\tj\ti\n");
    WriteFile(PathFromUtf8(folder / "d.dict"), "\n" + strText + strText);
    run = Import(folder, "dictd", "d.index");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    // "van" has a copy of the text at another place, and MÜLLER is not "van" in other capitals, so
    // the headword line stays as part of its explanation.
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")),
              "MÜLLER\ta miller, from mill.\nVAN\tMÜLLER a miller, from mill.\n");
    // A word that shares the text of a word whose headword it begins with is a
    // variant of that name (in capitals); a text that no word heads stays an entry for each.
    WriteFile(PathFromUtf8(folder / "d.index"), "müller\tB\ti\nsmith\tj\tI\nsmyth\tj\tI\nvan\tB\ti\n");
    WriteFile(PathFromUtf8(folder / "d.dict"), "\n" + strText + "a smith.");
    run = Import(folder, "dictd", "d.index");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")),
              "MÜLLER\ta miller, from mill.\nSMITH\ta smith.\nSMYTH\ta smith.\nVAN: see MÜLLER\n");
}

TEST(DictImport, RecordsPartedByALineOfSpacesAreOurs)
{
    // Regression: a line of spaces between records (dictd's export writes one) made
    // the text another program's, joined into one record.
    for (const char* pszSeparator : {"\n\n", "\n \n", "\n   \n"})
    {
        CTempDir folder;
        const std::string strText =
            std::string("a topographic name.\nTradition: English") + pszSeparator + "an Irish name.";
        // The 6 counts "MOORE\n", the headword line that dictd's text has and StarDict's does not.
        WriteFile(PathFromUtf8(folder / "d.index"),
                  "moore\tA\t" + EncodeDictdNumber(6 + strText.size()) + "\n");
        WriteFile(PathFromUtf8(folder / "d.dict"), "MOORE\n" + strText);
        WriteStarDict(folder, HandMadeStarDict({{"MOORE", strText}}));
        // The same text is read through both importers, and the first letter of the file's name
        // chooses the format.
        for (const char* pszFile : {"d.index", "in.ifo"})
        {
            const NgdbRun run = Import(folder, pszFile[0] == 'd' ? "dictd" : "stardict", pszFile);
            EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
            EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")),
                      "MOORE\ta topographic name.\tEnglish\nMOORE\tan Irish name.\n")
                << pszFile << " '" << pszSeparator << "'";
        }
    }
}

TEST(DictImport, NamesInSmallLettersOnlyComeInCapitalsOverTheWholeCodePage)
{
    // Regression: only a-z were made capitals (by the build's keys), so an imported
    // garcía stayed GARCíA, which the viewer never finds.
    const std::vector<std::pair<std::string, std::string>> vecNames = {
        {"garcía", "GARCÍA"},     {"müller", "MÜLLER"},     {"o'brien", "O'BRIEN"}, {"ÿves", "ŸVES"},
        {"œuvre", "ŒUVRE"},       {"straße", "STRAßE"},     {"žák", "ŽÁK"},         {"Moore", "Moore"},
        {"McDonald", "McDonald"}, {"VAN DIJK", "VAN DIJK"}, {"N12", "N12"},
    };
    std::vector<std::pair<std::string, std::string>> vecWords;
    std::string strIndex;
    std::string strDict;
    std::string strTsv;
    std::string strExpected;
    for (const auto& name : vecNames)
    {
        vecWords.emplace_back(name.first, "a name.");
        // The offset is taken before the text is appended. The length 'I' is 8, for "a name." and
        // its line feed.
        strIndex += name.first + "\t" + EncodeDictdNumber(strDict.size()) + "\tI\n";
        strDict += "a name.\n";
        strTsv += name.first + "\ta name.\n";
        strExpected += name.second + "\ta name.\n";
    }
    // A StarDict index out of order is refused, so its words are sorted with the program's own
    // comparison. The dictd index and the TSV file stay in the order of the table, and so does
    // what is imported from them.
    std::sort(vecWords.begin(), vecWords.end(),
              [](const auto& left, const auto& right)
              { return CompareStarDictWords(left.first, right.first) < 0; });
    CTempDir folder;
    WriteStarDict(folder, HandMadeStarDict(vecWords));
    WriteFile(PathFromUtf8(folder / "d.index"), strIndex);
    WriteFile(PathFromUtf8(folder / "d.dict"), strDict);
    WriteFile(PathFromUtf8(folder / "in.tsv"), strTsv);
    for (const char* pszFormat : {"stardict", "dictd", "tsv"})
    {
        const std::string strFile =
            pszFormat[0] == 's' ? "in.ifo" : (pszFormat[0] == 'd' ? "d.index" : "in.tsv");
        const NgdbRun run = Import(folder, pszFormat, strFile);
        EXPECT_EQ(run.m_nStatus, 0) << pszFormat << ": " << run.m_strErr;
        std::string strOut = ReadFile(PathFromUtf8(folder / "out.txt"));
        // StarDict's result comes in sorted order, so its lines are put back into the table's
        // order before they are compared with the one expected text.
        if (pszFormat[0] == 's')  // in StarDict's order
        {
            std::vector<std::string> vecLines;
            for (std::size_t i = 0; i < strOut.size();)
            {
                const std::size_t nEnd = strOut.find('\n', i);
                vecLines.push_back(strOut.substr(i, nEnd + 1 - i));
                i = nEnd + 1;
            }
            std::string strInOrder;
            for (const auto& name : vecNames)
            {
                for (const std::string& strLine : vecLines)
                {
                    // Compares the TAB as well, so that a name cannot match the line of a longer
                    // name that begins with it.
                    if (strLine.compare(0, name.second.size() + 1, name.second + "\t") == 0)
                        strInOrder += strLine;
                }
            }
            strOut = strInOrder;
        }
        EXPECT_EQ(strOut, strExpected) << pszFormat;
        // The report counts only the names that were changed, 7 of the 11.
        EXPECT_NE(run.m_strErr.find("ngdb import: 7 names upper-cased"), std::string::npos)
            << pszFormat << ": " << run.m_strErr;
    }
}

TEST(DictImport, EightBitDictdAndTsvAreReadInTheirEncoding)
{
    // Regression: a dictd database without 00-database-utf8 is 8-bit (Latin-1), and
    // was refused whole as invalid UTF-8.
    const std::string strQuoted = "\nM\xDCLLER\na \x93miller\x94.\n";  // cp1252's quotation marks
    const std::string strPlain = "\nM\xDCLLER\na miller.\n";
    // 0x81 has no character in code page 1252, so naming the right encoding does not help here,
    // unlike with the quotation marks.
    const std::string strUndefined = "\nM\xDCLLER\na \x81.\n";
    // müller (in Latin-1), its text from byte 1 of the .dict; with or without the utf8 entry.
    const auto Index = [](const std::string& strDict, bool bUtf8Entry)
    {
        return std::string(bUtf8Entry ? "00-database-utf8\tA\tB\n" : "") + "m\xFCller\tB\t" +
               EncodeDictdNumber(strDict.size() - 1) + "\n";
    };
    const std::string strTsv = "# notes\nM\xDCLLER\ta \x93miller\x94.\tGerman\n";
    const struct
    {
        const char* m_pszFormat;
        std::string m_strMain;  // the .index or the TSV file
        std::string m_strDict;
        // With nullptr the option is not given and the importer chooses for itself. A named
        // encoding takes its place in both directions: "utf-8" turns off the fallback to Latin-1,
        // and "cp1252" is followed even when the database says it is UTF-8.
        const char* m_pszEncoding;  // --encoding, or nullptr
        int m_nStatus;
        const char* m_pszExpected;  // the source written (status 0), or the message
    } aCases[] = {
        {"dictd", Index(strPlain, false), strPlain, nullptr, 0, "MÜLLER\ta miller.\n"},
        // Without the entry, well-formed UTF-8 is UTF-8 (as other programs write dictd files).
        {"dictd", "m\xC3\xBCller\tA\tR\n", "M\xC3\x9CLLER\na miller.\n", nullptr, 0, "MÜLLER\ta miller.\n"},
        {"dictd", Index(strPlain, true), strPlain, nullptr, 2, "d.index:2: invalid UTF-8 at byte 1 (0xFC)"},
        {"dictd", Index(strQuoted, false), strQuoted, nullptr, 2,
         "d.index:1 'müller' text: byte 9 (0x93) is a control code in Latin-1, not a character"},
        {"dictd", Index(strQuoted, false), strQuoted, "cp1252", 0, "MÜLLER\ta “miller”.\n"},
        {"dictd", Index(strQuoted, true), strQuoted, "cp1252", 0, "MÜLLER\ta “miller”.\n"},
        {"dictd", Index(strUndefined, false), strUndefined, "cp1252", 2,
         "d.index:1 'müller' text: byte 9 (0x81) is not a character in code page 1252"},
        {"dictd", Index(strPlain, false), strPlain, "utf-8", 2, "d.index:1: invalid UTF-8 at byte 1 (0xFC)"},
        {"dictd", Index(strPlain, false), strPlain, "ebcdic", 2,
         "unknown encoding 'ebcdic' (use utf-8, latin-1 or cp1252)"},
        {"tsv", strTsv, "", "cp1252", 0, "MÜLLER\ta “miller”.\tGerman\n"},
        {"tsv", strTsv, "", "latin-1", 2, "d.index:2: byte 9 (0x93) is a control code in Latin-1"},
        {"tsv", strTsv, "", nullptr, 2, "d.index:2: invalid UTF-8 at byte 1 (0xDC)"},
        {"stardict", "", "", "latin-1", 2, "--encoding is for dictd and TSV"},
    };
    for (const auto& c : aCases)
    {
        CTempDir folder;
        // Each format is given the name d.index, so one expected place serves them all. The
        // StarDict case is refused for its option, so the empty file does not matter.
        WriteFile(PathFromUtf8(folder / "d.index"), c.m_strMain);
        WriteFile(PathFromUtf8(folder / "d.dict"), c.m_strDict);
        std::vector<std::string> vecArgs;
        if (c.m_pszEncoding != nullptr)
            vecArgs = {"--encoding", c.m_pszEncoding};
        const NgdbRun run = Import(folder, c.m_pszFormat, "d.index", vecArgs);
        const std::string strCase = std::string(c.m_pszFormat) + " " + c.m_pszExpected;
        EXPECT_EQ(run.m_nStatus, c.m_nStatus) << strCase << ": " << run.m_strErr;
        if (c.m_nStatus == 0)
            EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")), c.m_pszExpected) << strCase;
        else
        {
            EXPECT_NE(run.m_strErr.find(c.m_pszExpected), std::string::npos)
                << strCase << ": " << run.m_strErr;
            EXPECT_FALSE(Exists(folder / "out.txt")) << strCase;
        }
    }
}

TEST(DictImport, AStarDictMadeFromADictdDatabaseReadsAsTheDatabase)
{
    // Regression: converted by another program (HTML, a <br /> for each line end),
    // dictd's own entries became names, and each text's headword line, and the
    // <br /> at its end, made it another program's text, joined into one field.
    const StarDictFiles files = HandMadeStarDict(
        {{"00-database-short", "00-database-short<br />     Surnames<br />"},
         {"00databaseinfo", "About them.<br />"},
         {"garcía", "GARCÍA<br />an old name.<br />Tradition: Basque<br /> <br />a second record.<br />"},
         {"o'brien", "O'BRIEN<br />descendant of Brian.<br />"}},
        "h");
    CTempDir folder;
    WriteStarDict(folder, files);
    const NgdbRun run = Import(folder, "stardict", "in.ifo");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")),
              "GARCÍA\tan old name.\tBasque\nGARCÍA\ta second record.\nO'BRIEN\tdescendant of Brian.\n");

    // Caught: a synonym of a word whose text is a copy of another's went to the name
    // read before it (ABEL), not to the name the copy is of.
    StarDictFiles copied = HandMadeStarDict({{"abel", "ABEL<br />a name.<br />"},
                                             {"allan", "ALLEN<br />a Celtic name.<br />"},
                                             {"allen", "ALLEN<br />a Celtic name.<br />"}},
                                            "h");
    // The .ifo has to announce the synonyms, as a .syn without a count is refused.
    copied.m_strIfo += "synwordcount=1\n";
    WriteStarDict(folder, copied);
    // The number counts from 0, so 1 means "allan". That word is itself only a variant, and the
    // synonym has to follow it on to ALLEN.
    WriteFile(PathFromUtf8(folder / "in.syn"), std::string("ALLYN") + '\0' + BigEndian32(1));
    const NgdbRun withSynonym = Import(folder, "stardict", "in.ifo");
    EXPECT_EQ(withSynonym.m_nStatus, 0) << withSynonym.m_strErr;
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")),
              "ABEL\ta name.\nALLEN\ta Celtic name.\nALLAN: see ALLEN\nALLYN: see ALLEN\n");
}

TEST(DictImport, ForeignEntriesNeverBecomeOtherNamesOrRecords)
{
    // Status 1 goes with a headword that cannot be written; the other cases are taken whole, and
    // only their reading is in question. A "Written:" line names a record only if it is the
    // entry's own word in other capitals, as Moore is under MOORE. Any other stays part of the
    // explanation.
    const struct
    {
        const char* m_pszWhat;
        std::vector<std::pair<std::string, std::string>> m_vecWords;
        const char* m_pszTypes;
        int m_nStatus;
        const char* m_pszOut;
        const char* m_pszReport;
    } aCases[] = {
        // Caught: the TAB split the headword into the name SMI and the explanation "th".
        {"a TAB in a headword",
         {{"JONES", "a son of John."}, {"smi\tth", "a smith."}},
         "m",
         1,
         "JONES\ta son of John.\n",
         "in.idx: word 2 'smi\tth': left out: the name holds a TAB"},
        {"a CR in a headword",
         {{"JONES", "a son of John."}, {"smi\rth", "a smith."}},
         "m",
         1,
         "JONES\ta son of John.\n",
         "left out: the name holds a CR"},
        {"a line feed in a headword",
         {{"JONES", "a son of John."}, {"smi\nth", "a smith."}},
         "m",
         1,
         "JONES\ta son of John.\n",
         "left out: the name holds a line feed"},
        // Caught: the record was filed under SMITH, and JONES disappeared.
        {"Written: naming another name",
         {{"jones", "a son of John.\nWritten: Smith"}},
         "m",
         0,
         "JONES\ta son of John. Written: Smith\n",
         ""},
        {"Written: naming the entry's own key",
         {{"MOORE", "a moor.\nWritten: Moore"}},
         "m",
         0,
         "Moore\ta moor.\n",
         ""},
        // Caught: blank lines of HTML became three records, the first named by the second.
        {"HTML with blank lines",
         {{"SMITH",
           "<b>Smith</b><br><br>An occupational name.<br><br>Common in England.<br><br>Written: Smith"}},
         "h",
         0,
         // The text's first line is the headword in other capitals, taken as the name.
         "Smith\tAn occupational name. Common in England. Written: Smith\n",
         ""},
        // Caught: a converter's copy of a name's text (headword line first) became an
        // entry of its own, its answer "ALLEN a Celtic name." instead of ALLEN's.
        {"copies of a text headed by another word",
         {{"allan", "ALLEN<br />a Celtic name.<br />"},
          {"allen", "ALLEN<br />a Celtic name.<br />"},
          {"alvarez", "ÁLVAREZ<br />son of Álvaro.<br />"},
          {"brown", "BROWN<br />brown hair.<br />"},
          {"browne", "BROWN<br />a different text.<br />"},
          {"cooke", "COOK<br />a cook.<br />"},
          {"álvarez", "ÁLVAREZ<br />son of Álvaro.<br />"}},
         "h",
         0,
         // BROWNE's rest differs from BROWN's, and COOKE's COOK is no word: entries as they stand.
         "ALLEN\ta Celtic name.\nBROWN\tbrown hair.\nBROWNE\tBROWN a different text.\nCOOKE\tCOOK a "
         "cook.\nÁLVAREZ\tson of Álvaro.\nALLAN: see ALLEN\nALVAREZ: see ÁLVAREZ\n",
         ""},
    };
    for (const auto& c : aCases)
    {
        CTempDir folder;
        WriteStarDict(folder, HandMadeStarDict(c.m_vecWords, c.m_pszTypes));
        const NgdbRun run = Import(folder, "stardict", "in.ifo");
        EXPECT_EQ(run.m_nStatus, c.m_nStatus) << c.m_pszWhat << ": " << run.m_strErr;
        // The complete output is compared, because the danger is an additional name or record, and
        // a search for the expected line would not notice one.
        EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")), c.m_pszOut) << c.m_pszWhat;
        // An empty report is found at position 0, so the cases without one pass here.
        EXPECT_NE(run.m_strErr.find(c.m_pszReport), std::string::npos) << c.m_pszWhat << ": " << run.m_strErr;
    }

    // dictd: a name column with a CR inside, beside a sound entry.
    CTempDir folder;
    // The fourth column gives the name as it is to be written, which is why the result is "Jones"
    // and not "JONES". 'P' is 15 and 'J' is 9, the two lines of the text with their line feeds.
    WriteFile(PathFromUtf8(folder / "in.index"), "jones\tA\tP\tJones\nsmith\tP\tJ\tSmi\rth\n");
    WriteFile(PathFromUtf8(folder / "in.dict"), "a son of John.\na smith.\n");
    const NgdbRun run = Import(folder, "dictd", "in.index");
    EXPECT_EQ(run.m_nStatus, 1) << run.m_strErr;
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")), "Jones\ta son of John.\n");
    EXPECT_NE(run.m_strErr.find("in.index:2 'smith': left out: the name holds a CR"), std::string::npos)
        << run.m_strErr;
}

TEST(Dictzip, TheInflaterGoesAsFarAsItIsAsked)
{
    std::string strText;
    for (int i = 0; i < 30000; ++i)
        strText += "BAKER " + std::to_string(i * 7919 % 100003) + "\n";
    std::vector<unsigned char> vecCompressed;
    std::string strReason;
    ASSERT_TRUE(CompressDictzip(reinterpret_cast<const unsigned char*>(strText.data()), strText.size(),
                                vecCompressed, strReason));
    // One inflater is asked for more and more of the same text; each call goes on from where the
    // last one stopped.
    CGzipInflater inflater;
    ASSERT_TRUE(inflater.Start(vecCompressed.data(), vecCompressed.size(), strReason)) << strReason;
    EXPECT_TRUE(inflater.InflateTo(100));
    // It may go further than asked, since it works in steps, but it must stop well before the end
    // of the text.
    EXPECT_GE(inflater.Size(), 100u);
    EXPECT_LT(inflater.Size(), strText.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inflater.Data()), 100), strText.substr(0, 100));
    // One byte more than there is: the answer is false, as the wanted size cannot be reached. The
    // inflater has to remain usable, which the next call shows.
    EXPECT_FALSE(inflater.InflateTo(strText.size() + 1));
    ASSERT_TRUE(inflater.InflateAll(strReason)) << strReason;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inflater.Data()), inflater.Size()), strText);

    // A stated length far too small: the text's buffer grows.
    std::vector<unsigned char> vecLying = vecCompressed;
    // The last four bytes of a gzip file state the text's length. Here they say 0, so they are of
    // no use as the size of the buffer.
    std::fill(vecLying.end() - 4, vecLying.end(), 0);
    CGzipInflater lying;
    ASSERT_TRUE(lying.Start(vecLying.data(), vecLying.size(), strReason));
    EXPECT_FALSE(lying.InflateAll(strReason));  // the length check fails at the end
    // The result above is false, but the whole text has been inflated by then, which proves that
    // the buffer grew past the stated length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lying.Data()), lying.Size()), strText);

    // With half the file, both ways of asking must fail, and InflateAll names the reason.
    CGzipInflater cut;
    ASSERT_TRUE(cut.Start(vecCompressed.data(), vecCompressed.size() / 2, strReason));
    EXPECT_FALSE(cut.InflateTo(strText.size()));
    EXPECT_FALSE(cut.InflateAll(strReason));
    EXPECT_NE(strReason.find("truncated"), std::string::npos) << strReason;
}

namespace
{
// The same member without dictzip's chunk table: a plain gzip file of the same text.
std::vector<unsigned char> PlainGzipOf(const std::vector<unsigned char>& vecDictzip)
{
    // The length of the extra field, low byte first, as gzip stores its numbers.
    const std::size_t nExtra = vecDictzip[10] | vecDictzip[11] << 8;
    std::vector<unsigned char> vecPlain(vecDictzip.begin(), vecDictzip.begin() + 10);
    // Once the flag is cleared a reader expects the compressed data right after the ten fixed
    // bytes, so the extra field has to go as well.
    vecPlain[3] = 0;  // no FEXTRA
    // Skips the ten fixed bytes, the two of the length and the field itself. This is enough
    // because the export sets no flag but FEXTRA, so no file name or comment follows. The CRC and
    // the length at the end cover only the text and stay valid.
    vecPlain.insert(vecPlain.end(), vecDictzip.begin() + 12 + static_cast<std::ptrdiff_t>(nExtra),
                    vecDictzip.end());
    return vecPlain;
}
}  // namespace

TEST(DictImport, InflationStopsWhereTheIndexsNeedEnds)
{
    // Caught: a .dict.dz inflated whole behind an index that needed 28 bytes of it.
    const std::string strEntry = "SMITH\nan occupational name.\n";
    // The long tails are 8 MB of zeros, far beyond what the tail check reads, so the end is not
    // reached and even a wrong CRC goes unseen. The tails of 1000 bytes are read to the end, so
    // there the CRC decides whether the import stands.
    const struct
    {
        const char* m_pszWhat;
        bool m_bChunked;      // dictzip's chunk table, or plain gzip
        std::size_t m_nTail;  // text past the entry
        bool m_bBadCrc;
        bool m_bRead;   // the tail check passes
        bool m_bEnded;  // the member's end was reached and checked
    } aCases[] = {
        {"a dictzip bomb", true, std::size_t{8} << 20, false, true, false},
        {"a plain gzip bomb", false, std::size_t{8} << 20, false, true, false},
        {"a bomb whose CRC is wrong, far past the need", true, std::size_t{8} << 20, true, true, false},
        {"a short tail, its CRC checked", true, 1000, false, true, true},
        {"a short tail with a wrong CRC", false, 1000, true, false, false},
    };
    for (const auto& c : aCases)
    {
        const std::string strText = strEntry + std::string(c.m_nTail, '\0');
        std::vector<unsigned char> vecDz;
        std::string strReason;
        ASSERT_TRUE(CompressDictzip(reinterpret_cast<const unsigned char*>(strText.data()), strText.size(),
                                    vecDz, strReason));
        if (!c.m_bChunked)
            vecDz = PlainGzipOf(vecDz);
        // Counted from the end, so the place is right with or without the chunk table.
        if (c.m_bBadCrc)
            vecDz[vecDz.size() - 6] ^= 0x55;
        for (const char* pszFormat : {"dictd", "stardict"})
        {
            // A new inflater for each format, as the one before has already moved on through the
            // data.
            CGzipInflater inflater;
            ASSERT_TRUE(inflater.Start(vecDz.data(), vecDz.size(), strReason)) << strReason;
            CImportText text("in.dict.dz", &inflater);
            CImportWriter writer;
            // Only the .ifo and the .idx of this set are used. The text comes from the inflater,
            // where the entry stands at the same offset 0 with the same 28 bytes.
            const StarDictFiles files = HandMadeStarDict({{"SMITH", strEntry}});
            const std::string strIndex = "smith\tA\t" + EncodeDictdNumber(strEntry.size()) + "\n";
            // ImportFile holds a pointer into the string and not the bytes themselves, so strIndex
            // and files must live until the reader has finished.
            const ImportFile index{"in.index", reinterpret_cast<const unsigned char*>(strIndex.data()),
                                   strIndex.size()};
            const ImportFile ifo{"in.ifo", reinterpret_cast<const unsigned char*>(files.m_strIfo.data()),
                                 files.m_strIfo.size()};
            const ImportFile idx{"in.idx", reinterpret_cast<const unsigned char*>(files.m_strIdx.data()),
                                 files.m_strIdx.size()};
            const bool bRead = pszFormat[0] == 'd' ? ReadDictd(index, text, writer, strReason)
                                                   : ReadStarDict(ifo, idx, text, writer, strReason);
            ASSERT_TRUE(bRead) << c.m_pszWhat << ", " << pszFormat << ": " << strReason;
            // Called once the reader is done. It returns true both when the end was reached and
            // found sound and when the limit came first; Ended() tells the two apart.
            EXPECT_EQ(inflater.InflateTail(kGzipTailChecked, strReason), c.m_bRead)
                << c.m_pszWhat << ", " << pszFormat;
            EXPECT_EQ(inflater.Ended(), c.m_bEnded) << c.m_pszWhat << ", " << pszFormat;
            // What was needed, one step of inflation past it, and the tail dropped.
            EXPECT_LE(inflater.InflatedBytes(), strEntry.size() + 65536 + kGzipTailChecked + 65536)
                << c.m_pszWhat << ", " << pszFormat;
            // The tail is inflated only to be checked and must not be kept, so the size stays at
            // the entry and one step.
            EXPECT_LE(inflater.Size(), strEntry.size() + 65536) << c.m_pszWhat << ", " << pszFormat;
            // Both readers take the text's headword line as the name.
            EXPECT_EQ(writer.Text(), "SMITH\tan occupational name.\n") << c.m_pszWhat << ", " << pszFormat;
        }
        // The program: the same files, the tail checked as far as the import goes.
        CTempDir folder;
        WriteFile(PathFromUtf8(folder / "in.index"),
                  "smith\tA\t" + EncodeDictdNumber(strEntry.size()) + "\n");
        WriteFile(PathFromUtf8(folder / "in.dict.dz"), std::string(vecDz.begin(), vecDz.end()));
        const NgdbRun run = Import(folder, "dictd", "in.index");
        // The wrong CRC within reach turns the whole import into a refusal, although the entry
        // itself had been read.
        EXPECT_EQ(run.m_nStatus, c.m_bRead ? 0 : 2) << c.m_pszWhat << ": " << run.m_strErr;
        if (c.m_bRead)
            EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")), "SMITH\tan occupational name.\n");
        else
            EXPECT_NE(run.m_strErr.find("in.dict.dz: damaged compressed data"), std::string::npos)
                << run.m_strErr;
    }
}

TEST(DictImport, ADamagedDictzipIsReportedRatherThanWhatTheIndexGotWrong)
{
    // The text is inflated as the index is read; when the index fails first, the
    // .dict.dz must still be read to its end (near: within kGzipTailChecked), as its
    // damage is the one reported.
    std::string strText;
    // 3000 times 15 bytes are 45,000 bytes, little enough for the tail check to reach the end of
    // the file.
    for (int i = 0; i < 3000; ++i)
        strText += "SMITH\na smith.\n";
    std::vector<unsigned char> vecCompressed;
    std::string strReason;
    ASSERT_TRUE(CompressDictzip(reinterpret_cast<const unsigned char*>(strText.data()), strText.size(),
                                vecCompressed, strReason));
    CTempDir folder;
    WriteFile(PathFromUtf8(folder / "in.dict.dz"),
              std::string(vecCompressed.begin(), vecCompressed.end() - 20));
    // The first index has a bad number, the second is sound, and the third asks for offset BAAAAA,
    // which is 64 to the fifth power, or 1,073,741,824. All three have to give the same report.
    for (const char* pszIndex : {"smith\tA\t*\n", "smith\tA\tP\n", "smith\tA\tP\nbaker\tBAAAAA\tP\n"})
    {
        WriteFile(PathFromUtf8(folder / "in.index"), pszIndex);
        const NgdbRun run = Import(folder, "dictd", "in.index");
        EXPECT_EQ(run.m_nStatus, 2) << pszIndex;
        EXPECT_NE(run.m_strErr.find("in.dict.dz: truncated"), std::string::npos) << run.m_strErr;
        // The index must not be mentioned: its failure may be no more than a result of the text
        // being cut short.
        EXPECT_EQ(run.m_strErr.find("in.index"), std::string::npos) << run.m_strErr;
        EXPECT_FALSE(Exists(folder / "out.txt"));
    }
}

TEST(DictImport, BatchesCheckedByTheWritersThreadGiveTheSameLinesAndReportsInOrder)
{
    // Entries of every kind a writer takes or leaves out, over many small batches.
    const std::string strFile = "in.index";
    // One set of entries for all the writers. The place keeps a pointer to strFile, so that string
    // has to outlive them.
    const auto AddAll = [&strFile](CImportWriter& writer)
    {
        for (std::size_t i = 1; i <= 700; ++i)
        {
            std::string strName = "NAME" + std::to_string(i);
            std::string strText = "an explanation of name " + std::to_string(i) + ".\nTradition: Welsh";
            // The first condition that fits decides, so entry 77 gets a '#' and no byte order
            // mark. Over the 700 entries this makes 100 comment names, 54 with a byte order mark,
            // 42 texts outside the code page and 30 empty names, and leaves 474 ordinary ones.
            if (i % 7 == 0)
                strName = "#" + strName;  // a comment line
            else if (i % 11 == 0)
                strName = "\xEF\xBB\xBF" + strName;  // a byte order mark
            else if (i % 13 == 0)
                strText = "from kowal, \xC5\x82 is not in the code page.";
            else if (i % 17 == 0)
                strName = "   ";  // empty once trimmed
            else if (i % 19 == 0)
                strText += "\n\nsecond record.\nWritten: Name" + std::to_string(i) + "\n\n" +
                           std::string(5000, 'x');  // a third record too long for the viewer
            writer.AddDefinition(ImportPlace{&strFile, false, i, strName}, strName, strText);
        }
        // Closes the last batch, which is seldom full; without it the final entries would be
        // missing from Text() and Skips().
        writer.Finish();
    };
    // The small limit makes many batches. The second writer has the same limit but no thread, so a
    // difference between these two can come only from the thread. The third sets the limit aside.
    CImportWriter threaded(256);
    AddAll(threaded);
    CImportWriter unthreaded(256, false);
    AddAll(unthreaded);
    CImportWriter whole;  // one batch
    AddAll(whole);
    // Makes sure the comparison is about something: the 474 ordinary entries alone are more than
    // this.
    EXPECT_GT(whole.RecordCount(), 400u);
    EXPECT_EQ(threaded.RecordCount(), whole.RecordCount());
    EXPECT_EQ(threaded.Text(), whole.Text());
    EXPECT_EQ(unthreaded.Text(), whole.Text());
    // Each batch lists what was left out while it was made, then what its check refused:
    // the order of the list depends on the batches, never on the thread.
    const auto Listed = [](const CImportWriter& writer)
    {
        std::vector<std::string> vecListed;
        for (const ImportSkip& skip : writer.Skips())
            vecListed.push_back(skip.m_strPlace + ": " + skip.m_strReason);
        return vecListed;
    };
    // Same batches, so the lists must agree in their order too. The single batch of "whole" orders
    // them differently, which is why that comparison is made on sorted copies.
    EXPECT_EQ(Listed(threaded), Listed(unthreaded));
    std::vector<std::string> vecSorted = Listed(threaded);
    std::vector<std::string> vecWhole = Listed(whole);
    std::sort(vecSorted.begin(), vecSorted.end());
    std::sort(vecWhole.begin(), vecWhole.end());
    EXPECT_EQ(vecSorted, vecWhole);
    // Entry 7 is the first that is left out. The number and the name in its place are those given
    // with the entry, '#' included.
    EXPECT_EQ(threaded.Skips().front().m_strPlace, "in.index:7 '#NAME7'");

    // A writer left before its end (its reader failed) stops its thread and drops the rest.
    CImportWriter abandoned(256);
    for (std::size_t i = 1; i <= 200; ++i)
        abandoned.AddDefinition(ImportPlace{&strFile, false, i, "N"}, "NAME" + std::to_string(i), "text.");
}

TEST(DictExport, VariantsBecomeSynonymsAndIndexLinesAndComeBackAsVariants)
{
    CTempDir folder;
    // Five variants for four names. SMYTHE is given before SMYTH so that sorting shows, and "see
    // Moore" uses the other spelling of MOORE, which has to lead to the same entry.
    const std::string strSource =
        std::string(g_pszEdgeSource) +
        "SMYTHE, SMYTH: see SMITH\nMOOR: see Moore\nGARCIA: see GARCÍA\nÉLFRIC: see ÆLFRIC\n";
    BuildFromText(folder, strSource, folder / "db");
    WriteFile(PathFromUtf8(folder / "glossary.txt"), strSource);
    ASSERT_EQ(
        RunTool({"export", folder / "db", "--format", "stardict", "--out", folder / "sd", "--no-compress"})
            .m_nStatus,
        0);
    EXPECT_NE(ReadFile(PathFromUtf8(folder / "sd.ifo")).find("\nwordcount=5\nsynwordcount=5\n"),
              std::string::npos);
    // In the .idx's order, each with the place of its name's word there (GARCÍA 0, MOORE 2, SMITH 3).
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "sd.syn")),
              std::string("GARCIA\0", 7) + BigEndian32(0) + std::string("MOOR\0", 5) + BigEndian32(2) +
                  std::string("SMYTH\0", 6) + BigEndian32(3) + std::string("SMYTHE\0", 7) + BigEndian32(3) +
                  std::string("ÉLFRIC\0", 8) + BigEndian32(4));

    ASSERT_EQ(RunTool({"export", folder / "db", "--format", "dictd", "--out", folder / "dd"}).m_nStatus, 0);
    std::map<std::string, std::string> mapPlaces;  // word: offset and length
    std::istringstream index(ReadFile(PathFromUtf8(folder / "dd.index")));
    // The value kept is the rest of the line from its first TAB, so two words are equal here
    // exactly when both offset and length are.
    for (std::string strLine; std::getline(index, strLine);)
        mapPlaces[strLine.substr(0, strLine.find('\t'))] = strLine.substr(strLine.find('\t'));
    // dictd has no file for synonyms; a variant is simply another index line for the same text.
    EXPECT_EQ(mapPlaces["smyth"], mapPlaces["smith"]);
    EXPECT_EQ(mapPlaces["smythe"], mapPlaces["smith"]);
    EXPECT_EQ(mapPlaces["moor"], mapPlaces["moore"]);
    EXPECT_EQ(mapPlaces["garcia"], mapPlaces["garcía"]);
    EXPECT_EQ(mapPlaces["élfric"], mapPlaces["ælfric"]);

    // dictd's extra index lines come back as variants (the word's capitals restored): the same database.
    const NgdbRun fromDictd = Import(folder, "dictd", "dd.index");
    ASSERT_EQ(fromDictd.m_nStatus, 0) << fromDictd.m_strErr;
    ASSERT_EQ(RunTool({"build", folder / "out.txt", "--out", folder / "back-dictd", "--quiet"}).m_nStatus, 0);
    // The index holds only small letters, so equal tables also show that the capitals of the names
    // and of the variants were restored.
    EXPECT_EQ(TableBytes(folder / "back-dictd"), TableBytes(folder / "db"));

    // The source exports the same bytes, .syn included.
    for (const char* pszFormat : {"stardict", "dictd"})
    {
        ASSERT_EQ(RunTool({"export", folder / "db", "--format", pszFormat, "--out", folder / "a"}).m_nStatus,
                  0);
        ASSERT_EQ(RunTool({"export", folder / "glossary.txt", "--format", pszFormat, "--out", folder / "b"})
                      .m_nStatus,
                  0);
        // The .syn is included here, so the order of the variants may not depend on the kind of
        // input either.
        for (const char* pszSuffix : {".ifo", ".idx", ".syn", ".index", ".dict.dz"})
            EXPECT_EQ(ReadFile(PathFromUtf8(folder / "a" + pszSuffix)),
                      ReadFile(PathFromUtf8(folder / "b" + pszSuffix)))
                << pszFormat << pszSuffix;
    }

    // StarDict's synonyms come back as variants: the same database.
    const NgdbRun imported = Import(folder, "stardict", "sd.ifo");
    ASSERT_EQ(imported.m_nStatus, 0) << imported.m_strErr;
    // In the .syn's order, one line for each synonym, though the source had both on one line and
    // the other way round. The build has to make the same tables of both forms.
    EXPECT_NE(ReadFile(PathFromUtf8(folder / "out.txt")).find("\nSMYTH: see SMITH\nSMYTHE: see SMITH\n"),
              std::string::npos);
    ASSERT_EQ(RunTool({"build", folder / "out.txt", "--out", folder / "back", "--quiet"}).m_nStatus, 0);
    EXPECT_EQ(TableBytes(folder / "back"), TableBytes(folder / "db"));

    // TSV writes the variant lines as dump does, and reads them back; JSON lists them by name.
    ASSERT_EQ(RunTool({"export", folder / "db", "--format", "tsv", "--out", folder / "t.tsv"}).m_nStatus, 0);
    // Variants of one name share a line and are sorted, SMYTH before SMYTHE.
    EXPECT_NE(ReadFile(PathFromUtf8(folder / "t.tsv")).find("\nSMYTH, SMYTHE: see SMITH\n"),
              std::string::npos);
    const NgdbRun tsv = Import(folder, "tsv", "t.tsv");
    ASSERT_EQ(tsv.m_nStatus, 0) << tsv.m_strErr;
    ASSERT_EQ(RunTool({"build", folder / "out.txt", "--out", folder / "back-tsv", "--quiet"}).m_nStatus, 0);
    EXPECT_EQ(TableBytes(folder / "back-tsv"), TableBytes(folder / "db"));
    // JSON is one stream, so unlike dictd it may go to standard output, and it is read from there.
    const NgdbRun json = RunTool({"export", folder / "db", "--format", "json", "--out", "-"});
    EXPECT_NE(json.m_strOut.find(
                  "\"name\":\"SMITH\",\"records\":[{\"name\":\"SMITH\",\"fields\":[\"an occupational "
                  "name for a worker in metal.\",\"Old English\",\"England\"]}],\"variants\":[\"SMYTH\","
                  "\"SMYTHE\"]}"),
              std::string::npos)
        << json.m_strOut;
}

TEST(DictImport, SynonymsAreCheckedAndThoseNoVariantCanBeAreLeftOut)
{
    // The third name begins with U+0141, which code page 1252 lacks, so this word is left out in
    // each case that is not refused. That is why even the sound synonyms below end with status 1.
    const std::vector<std::pair<std::string, std::string>> vecWords = {
        {"BAKER", "a baker."}, {"SMITH", "a smith."}, {"\xC5\x81OD", "a name outside code page 1252."}};
    struct Synonym
    {
        std::string m_strWord;
        // The word's place in the .idx, counted from 0.
        uint32_t m_nWord;
    };
    const auto Syn = [](const std::vector<Synonym>& vecSynonyms)
    {
        std::string strSyn;
        for (const Synonym& synonym : vecSynonyms)
            strSyn += synonym.m_strWord + std::string(1, '\0') + BigEndian32(synonym.m_nWord);
        return strSyn;
    };
    // The highest valid word number is 2, so 3 is refused. Cutting the file to 8 bytes leaves
    // "SMYTH", its NUL and two of the number's four bytes. "SMITH, JR" cannot be written because a
    // comma parts the names on a variant line. Damage to the file gives status 2; a synonym that
    // merely cannot be a variant is left out.
    const struct
    {
        const char* m_pszWhat;
        std::string m_strSyn;
        std::string m_strSynCount;  // the .ifo's synwordcount; "" for none
        int m_nStatus;
        std::string m_strMessage;   // on standard error
        std::string m_strVariants;  // the variant lines written
    } aCases[] = {
        {"sound", Syn({{"BECKER", 0}, {"SMYTH", 1}}), "2", 1, "", "BECKER: see BAKER\nSMYTH: see SMITH\n"},
        {"the word's own key, found already", Syn({{"smith", 1}}), "1", 1, "", ""},
        {"a synonym of a word left out", Syn({{"LODZ", 2}, {"SMYTH", 1}}), "2", 1,
         "in.syn: word 1 'LODZ': left out: the name it belongs to is not written (no entry, or one left out)",
         "SMYTH: see SMITH\n"},
        {"a synonym that is a name", Syn({{"BAKER", 1}}), "1", 1,
         "left out: the variant is a name of its own", ""},
        {"a synonym of two words", Syn({{"SMYTH", 0}, {"SMYTH", 1}}), "2", 1,
         "word 2 'SMYTH': left out: the variant is given already for another word", "SMYTH: see BAKER\n"},
        {"a synonym no variant line holds", Syn({{"SMITH, JR", 1}}), "1", 1, "a variant line cannot hold it",
         ""},
        {"a word number beyond the words", Syn({{"SMYTH", 3}}), "1", 2,
         "in.syn: synonym 1 (byte 0): word number 3 is not below wordcount (3)", ""},
        {"a synonym cut short", Syn({{"SMYTH", 1}}).substr(0, 8), "1", 2,
         "synonym 1 (byte 0): the entry is cut short", ""},
        {"invalid UTF-8", "SM\xC3YTH" + std::string(1, '\0') + BigEndian32(2), "1", 2,
         "synonym 1 (byte 0): invalid UTF-8", ""},
        {"a synonym count that lies", Syn({{"SMYTH", 1}}), "2", 2, "synwordcount is 2, but", ""},
        {"no synonym count", Syn({{"SMYTH", 1}}), "", 2, "synwordcount must be a number", ""},
    };
    for (const auto& c : aCases)
    {
        CTempDir folder;
        StarDictFiles files = HandMadeStarDict(vecWords);
        // An empty count leaves the line out of the .ifo altogether, while the .syn is written in
        // any case.
        if (!c.m_strSynCount.empty())
            files.m_strIfo += "synwordcount=" + c.m_strSynCount + "\n";
        WriteStarDict(folder, files);
        WriteFile(PathFromUtf8(folder / "in.syn"), c.m_strSyn);
        const NgdbRun run = Import(folder, "stardict", "in.ifo");
        EXPECT_EQ(run.m_nStatus, c.m_nStatus) << c.m_pszWhat << ": " << run.m_strErr;
        if (!c.m_strMessage.empty())
        {
            EXPECT_NE(run.m_strErr.find(c.m_strMessage), std::string::npos)
                << c.m_pszWhat << ": " << run.m_strErr;
        }
        // A refused file leaves no output, so there is nothing further to compare or to build.
        if (c.m_nStatus == 2)
        {
            EXPECT_FALSE(Exists(folder / "out.txt")) << c.m_pszWhat;
            continue;
        }
        const std::string strOut = ReadFile(PathFromUtf8(folder / "out.txt"));
        EXPECT_EQ(strOut, "BAKER\ta baker.\nSMITH\ta smith.\n" + c.m_strVariants) << c.m_pszWhat;
        // What was written has to be valid source: a variant that the build would reject must have
        // been left out by the import already.
        EXPECT_EQ(RunTool({"build", folder / "out.txt", "--out", folder / "db", "--quiet"}).m_nStatus, 0)
            << c.m_pszWhat;
    }
}

TEST(DictImport, ASynonymWhoseAnswerTheViewerCannotHoldIsLeftOut)
{
    CTempDir folder;
    // LI's answer has 4,993 characters; LIIIIIIIIII's would have 5,002.
    StarDictFiles files = HandMadeStarDict({{"LI", std::string(4940, 'a')}});
    files.m_strIfo += "synwordcount=2\n";
    WriteStarDict(folder, files);
    WriteFile(PathFromUtf8(folder / "in.syn"),
              std::string("LIIIIIIIIII\0", 12) + BigEndian32(0) + std::string("LJ\0", 3) + BigEndian32(0));
    const NgdbRun run = Import(folder, "stardict", "in.ifo");
    EXPECT_EQ(run.m_nStatus, 1) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find("word 1 'LIIIIIIIIII': left out: the answer to the variant would be longer"),
              std::string::npos)
        << run.m_strErr;
    // The name and the shorter variant stay: one synonym that does not fit costs neither the entry
    // nor the synonyms after it.
    EXPECT_EQ(ReadFile(PathFromUtf8(folder / "out.txt")), "LI\t" + std::string(4940, 'a') + "\nLJ: see LI\n");
    EXPECT_EQ(RunTool({"build", folder / "out.txt", "--out", folder / "db", "--quiet"}).m_nStatus, 0);
}
