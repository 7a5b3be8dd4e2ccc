// The texts the search screen builds: the answer painted in the rectangle ("The
// name, ", the stored name, the entry text), cut safely to its 5000-byte buffer,
// the name searched for what the name box holds, and the help file's path in its
// 256-byte buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/ScreenText.h"

namespace
{

constexpr const char* kLabel = ", is thought to have been derived from: ";

std::string Compose(const char* pszLine0, const char* pszEntryText, std::size_t nSize = kAnswerTextSize)
{
    std::vector<char> buffer(nSize + 16, '\x5A');
    const std::size_t nLength = ComposeAnswerText(pszLine0, pszEntryText, buffer.data(), nSize);
    // Nothing is written behind the buffer, and the text ends where it says.
    for (std::size_t i = nSize; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '\x5A') << "written past the buffer at " << i;
    EXPECT_EQ(std::strlen(buffer.data()), nLength);
    return std::string(buffer.data());
}

TEST(AnswerTextTest, TheNameFromLine0ThenTheEntryText)
{
    const std::string strEntry = std::string(kLabel) + " an old word for a hill\r\n\r\n";
    struct Case
    {
        const char* pszLine0;
        const char* pszEntry;
        std::string strExpected;
    };
    const Case cases[] = {
        {"HILL\tHILL\tan old word for a hill, 1850, ...", strEntry.c_str(), "The name, HILL" + strEntry},
        {"\t\tHILL\tHILL\tsummary", "", "The name, HILL"},           // tabs at the start are skipped
        {"VAN DEN BERG", ", text", "The name, VAN DEN BERG, text"},  // no tab: the whole line
        {"BUTLER\tx\ty", ", a && b", "The name, BUTLER, a && b"},    // ampersands left for drawing
        {"", "", "The name, "},
        {nullptr, nullptr, "The name, "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compose(c.pszLine0, c.pszEntry), c.strExpected) << (c.pszLine0 ? c.pszLine0 : "(null)");
}

TEST(AnswerTextTest, ATooLongAnswerIsCutToTheBuffer)
{
    // "The name, " (10), a name of 19 and an entry text of 4999 characters would
    // need 5028: the end of the entry text is cut, at 4999 characters.
    const std::string strEntry(4999, 'x');
    const std::string strAnswer = Compose("MOUNTBATTEN-WINDSOR\tr\ts", strEntry.c_str());
    ASSERT_EQ(strAnswer.size(), 4999u);
    EXPECT_EQ(strAnswer.substr(0, 29), "The name, MOUNTBATTEN-WINDSOR");
    EXPECT_EQ(strAnswer.find_first_not_of('x', 29), std::string::npos);

    // Small buffers cut the lead and the name too, never beyond the buffer.
    EXPECT_EQ(Compose("HILL", ", t", 1), "");
    EXPECT_EQ(Compose("HILL", ", t", 5), "The ");
    EXPECT_EQ(Compose("HILL", ", t", 11), "The name, ");
    EXPECT_EQ(Compose("HILL", ", t", 13), "The name, HI");
    EXPECT_EQ(Compose("HILL", ", t", 17), "The name, HILL, ");
}

TEST(AnswerTextTest, Line0IsReadThroughA500ByteCopy)
{
    // A line 0 without a tab, longer than the copy: the name is its first 499 bytes.
    const std::string strLine(600, 'A');
    EXPECT_EQ(Compose(strLine.c_str(), ""), "The name, " + std::string(499, 'A'));
}

TEST(HelpPathTest, TheInstallDirectoryAndTheHelpFileInThe256ByteBuffer)
{
    char szPath[kHelpPathSize];
    ASSERT_TRUE(BuildHelpPath("C:\\LINEOR\\", szPath, sizeof szPath));
    EXPECT_STREQ(szPath, "C:\\LINEOR\\lin7m.hlp");

    // 246 characters and "lin7m.hlp" fill 255; one more does not fit, and then
    // no path is made at all (no help asked for a wrong file).
    const std::string strFits = std::string(245, 'd') + "\\";
    ASSERT_TRUE(BuildHelpPath(strFits.c_str(), szPath, sizeof szPath));
    EXPECT_EQ(std::strlen(szPath), 255u);
    const std::string strTooLong = std::string(246, 'd') + "\\";
    EXPECT_FALSE(BuildHelpPath(strTooLong.c_str(), szPath, sizeof szPath));
    EXPECT_STREQ(szPath, "");

    // No install directory read, or an unusable one: no path.
    EXPECT_FALSE(BuildHelpPath(nullptr, szPath, sizeof szPath));
    EXPECT_FALSE(BuildHelpPath("", szPath, sizeof szPath));
}

// The name box holds UTF-16; the search takes code page 1252. A character that the
// code page lacks must not become a look-alike letter (U+0141 as 'L' would find
// LUKASZ for \u0141UKASZ) nor vanish (shortening the name), but a byte that no
// glossary name holds; the 20-byte buffer keeps its NUL.
TEST(NameFromNameBoxTest, EachTypedUnitOneByteAndWhatTheCodePageLacksFoundNowhere)
{
    const struct
    {
        std::wstring m_strTyped;
        const char* m_pszName;
    } aCases[] = {
        {L"smith", "smith"},
        {{L'M', 0xDC, L'L', L'L', L'E', L'R'}, "M\xDCLLER"},
        {{0xDE, 0xD3, L'R', 0xD0, L'A', L'R', L'S', L'O', L'N'},
         "\xDE\xD3R\xD0"
         "ARSON"},
        {{0x0152, 0x0160, 0x20AC}, "\x8C\x8A\x80"},  // letters of 0x80 to 0x9F
        {{0x0141, L'U', L'K', L'A', L'S', L'Z'}, "\x81UKASZ"},
        {{0x0416}, "\x81"},    // a name of such letters alone is still a name: searched, not found
        {{L' ', L' '}, "  "},  // exactly as typed: not trimmed
        {{}, ""},
    };
    for (const auto& c : aCases)
    {
        char szName[20];
        const std::size_t nLength =
            NameFromNameBox(c.m_strTyped.data(), c.m_strTyped.size(), szName, sizeof szName);
        EXPECT_STREQ(szName, c.m_pszName);
        EXPECT_EQ(nLength, std::strlen(c.m_pszName));
    }

    // More than the buffer holds: cut, terminated, nothing written behind it.
    const std::wstring strLong(30, L'a');
    std::vector<char> buffer(20 + 8, '\x5A');
    EXPECT_EQ(NameFromNameBox(strLong.data(), strLong.size(), buffer.data(), 20), 19u);
    EXPECT_EQ(std::string(buffer.data()), std::string(19, 'a'));
    for (std::size_t i = 20; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '\x5A') << i;
}

}  // namespace
