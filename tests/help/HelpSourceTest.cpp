// Tests of the help source reader: what a topic, a paragraph and inline text become, and each mistake by its line.
#include "tools/helpc/HelpSource.h"

#include <gtest/gtest.h>

namespace
{
// Feeds short help sources to ParseHelpSource as strings and checks either the project it builds
// or the error text it returns. Parse serves the test of a source that must succeed: it records a
// failure without stopping, because a fatal assertion cannot be used in a function that returns a
// value. The caller therefore asserts the sizes before it indexes topics, paragraphs and runs. The
// mistakes are driven by a table, one small source each, and context ids are also checked directly
// through IsValidContextId.
HelpProject Parse(const std::string& strText)
{
    HelpProject project;
    std::string strError;
    EXPECT_TRUE(ParseHelpSource(strText, project, strError)) << strError;
    return project;
}

TEST(HelpSourceTest, TopicsParagraphsAndInlineText)
{
    // One source covers the whole syntax. The jump to "other" comes before that topic is defined,
    // so targets can only be checked once all topics are known.
    const HelpProject project = Parse("# a comment\n"
                                      "@title Help Title\n"
                                      "@copyright Us\n"
                                      "= contents: Contents Page\n"
                                      "@map 21\n"
                                      "@map 7\n"
                                      "@keywords one; Two words ;; three\n"
                                      "First line\n"
                                      "  joined line with **bold** and [a jump](other).\n"
                                      "\n"
                                      "- a bullet\n"
                                      "  that goes on\n"
                                      "- another \\*star\\* and \\[bracket]\n"
                                      "## A subheading\n"
                                      "= other: Other Page\n"
                                      "Caf\xC3\xA9 \xE2\x80\x93 text.\n");
    EXPECT_EQ(project.m_strTitle, "Help Title");
    EXPECT_EQ(project.m_strCopyright, "Us");
    ASSERT_EQ(project.m_vecTopics.size(), 2u);
    const HelpTopic& contents = project.m_vecTopics[0];
    EXPECT_EQ(contents.m_strContext, "contents");
    EXPECT_EQ(contents.m_strTitle, "Contents Page");
    // The numbers stay in the order of their @map lines; they are not sorted here.
    EXPECT_EQ(contents.m_vecMapNumbers, (std::vector<int32_t>{21, 7}));
    // Keywords are split at semicolons and trimmed, and the empty piece between the two semicolons
    // is dropped.
    EXPECT_EQ(contents.m_vecKeywords, (std::vector<std::string>{"one", "Two words", "three"}));
    // Four paragraphs: the joined text, two bullets and the subheading. The blank line ends the
    // first; a bullet or subheading mark starts a new paragraph without one.
    ASSERT_EQ(contents.m_vecParagraphs.size(), 4u);

    const HelpParagraph& first = contents.m_vecParagraphs[0];
    EXPECT_EQ(first.m_kind, HelpParagraphKind::Text);
    // Each change of font or jump starts a new run: plain, bold, plain, jump, plain.
    ASSERT_EQ(first.m_vecRuns.size(), 5u);
    // The line break and the indentation of the next line become a single space.
    EXPECT_EQ(first.m_vecRuns[0].m_strText, "First line joined line with ");
    EXPECT_EQ(first.m_vecRuns[1].m_strText, "bold");
    EXPECT_EQ(first.m_vecRuns[1].m_font, HelpFont::Bold);
    EXPECT_EQ(first.m_vecRuns[2].m_strText, " and ");
    EXPECT_EQ(first.m_vecRuns[3].m_strText, "a jump");
    EXPECT_EQ(first.m_vecRuns[3].m_strJump, "other");
    EXPECT_EQ(first.m_vecRuns[4].m_strText, ".");

    EXPECT_EQ(contents.m_vecParagraphs[1].m_kind, HelpParagraphKind::Bullet);
    EXPECT_EQ(contents.m_vecParagraphs[1].m_vecRuns.at(0).m_strText, "a bullet that goes on");
    // A backslash makes the star or the opening bracket plain text; a closing bracket with no open
    // one needs no backslash.
    EXPECT_EQ(contents.m_vecParagraphs[2].m_vecRuns.at(0).m_strText, "another *star* and [bracket]");
    EXPECT_EQ(contents.m_vecParagraphs[3].m_kind, HelpParagraphKind::Subheading);
    EXPECT_EQ(contents.m_vecParagraphs[3].m_vecRuns.at(0).m_font, HelpFont::Subheading);

    // UTF-8 in, code page 1252 out.
    EXPECT_EQ(project.m_vecTopics[1].m_vecParagraphs.at(0).m_vecRuns.at(0).m_strText, "Caf\xE9 \x96 text.");
}

TEST(HelpSourceTest, EachMistakeIsNamedWithItsLine)
{
    const std::string strHead = "@title T\n= a: A\n";  // lines 1 and 2
    const struct
    {
        // A source with no topic or no title has no single line to blame, so those two errors
        // carry no line number. In the Polish word the first accented letter passes, as code page
        // 1252 has it; the bytes C5 82 decode to U+0142, which it lacks, and that character is the
        // one named.
        std::string m_strSource;
        // The start of the expected message; what follows it is not compared.
        std::string m_strError;
    } aCases[] = {
        {"", "no topic"},
        {"@title T\ntext first\n", "line 2: text before the first topic"},
        {"= a: A\ntext\n", "no @title"},
        {strHead + "@title again\n", "line 3: @title belongs before the first topic"},
        {strHead + "text\n@map 21\n", "line 4: @map belongs before the topic's text"},
        {strHead + "@map twenty\n", "line 3: @map wants a context number"},
        {strHead + "@map -1\n", "line 3: @map wants a context number"},
        {strHead + "@map 21\n= b: B\n@map 21\n",
         "line 5: context number 21 is already mapped to topic \"a\""},
        {strHead + "@colour red\n", "line 3: unknown directive @colour"},
        {strHead + "= a: Again\n", "line 3: topic \"a\" is already defined on line 2"},
        {strHead + "= bad id: B\n", "line 3: \"bad id\" is no context id"},
        {strHead + "= b:\n", "line 3: a topic title has 1 to 127 characters"},
        {strHead + "= no colon\n", "line 3: a topic line is \"= id: title\""},
        {strHead + "see [there](nowhere)\n", "line 3: a jump to \"nowhere\", which no topic has"},
        {strHead + "see [there]\n", "line 3: a jump is [text](context-id)"},
        {strHead + "see [there](a\n", "line 3: a jump's context id has no closing ')'"},
        {strHead + "see [](a)\n", "line 3: a jump without text"},
        {strHead + "**open\n", "line 3: ** without its closing **"},
        {strHead + "[open\n", "line 3: [ without its closing ](context-id)"},
        {strHead + "Zlot\xC3\xB3wka \xC5\x82\n", "line 3: U+0142"},
        {strHead + "bad \xC3\n", "line 3: text that is not UTF-8"},
        // A NUL would end the help file's string early (found by the fuzzer: a title with a NUL).
        {strHead + "= b: B" + std::string(1, '\0') + "C\n",
         "line 3: a control character (U+0000) in the text"},
        {strHead + "bell \x07\n", "line 3: a control character (U+0007) in the text"},
        // DEL passed the check before: it is a control character too.
        {strHead + "rub \x7F out\n", "line 3: a control character (U+007F) in the text"},
        // A byte order mark is dropped before line 1 only; elsewhere it is a character
        // the help file cannot hold.
        {strHead + "\xEF\xBB\xBFtext\n", "line 3: U+FEFF"},
    };
    for (const auto& c : aCases)
    {
        // A fresh project for each case, so nothing read from one source can affect the next.
        HelpProject project;
        std::string strError;
        EXPECT_FALSE(ParseHelpSource(c.m_strSource, project, strError)) << c.m_strSource;
        // Compares only as many characters as the table gives. An error shorter than that counts
        // as different.
        EXPECT_EQ(strError.compare(0, c.m_strError.size(), c.m_strError), 0)
            << "source:\n"
            << c.m_strSource << "error: " << strError;
    }
}

// A source saved with a byte order mark failed on line 1 before.
TEST(HelpSourceTest, AByteOrderMarkBeforeTheFirstLineIsDropped)
{
    HelpProject project;
    std::string strError;
    ASSERT_TRUE(ParseHelpSource("\xEF\xBB\xBF@title T\n= a: A\ntext\n", project, strError)) << strError;
    EXPECT_EQ(project.m_strTitle, "T");
}

TEST(HelpSourceTest, ContextIds)
{
    // Letters of either case, digits, underscore and dot are accepted, and a digit may come first.
    for (const char* pszGood : {"a", "contents", "Topic_2.b", "0"})
    {
        EXPECT_TRUE(IsValidContextId(pszGood)) << pszGood;
    }
    // Refused are an empty id, a space, a hyphen, 256 characters and a byte outside ASCII.
    for (const std::string& strBad : {std::string(), std::string("a b"), std::string("a-b"),
                                      std::string(256, 'a'), std::string("caf\xE9")})
    {
        EXPECT_FALSE(IsValidContextId(strBad)) << strBad;
    }
}
}  // namespace
