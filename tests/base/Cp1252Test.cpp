// Tests of the code page 1252 and UTF-8 conversions of base, which every ngdb text passes through.
#include "base/Cp1252.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Cp1252, EveryDefinedByteRoundTripsAndTheUndefinedOnesAreShownButRefused)
{
    for (int nByte = 1; nByte < 256; ++nByte)
    {
        const uint32_t nCodePoint = Cp1252ToUnicode(static_cast<unsigned char>(nByte));
        const bool bUndefined =
            nByte == 0x81 || nByte == 0x8D || nByte == 0x8F || nByte == 0x90 || nByte == 0x9D;
        if (bUndefined)
        {
            EXPECT_EQ(nCodePoint, static_cast<uint32_t>(nByte));
            EXPECT_EQ(UnicodeToCp1252(nCodePoint), -1) << nByte;
        }
        else
            EXPECT_EQ(UnicodeToCp1252(nCodePoint), nByte) << nByte;
    }
    EXPECT_EQ(Cp1252ToUnicode(0x80), 0x20ACu);  // euro sign
    EXPECT_EQ(Cp1252ToUnicode(0x9F), 0x0178u);  // Y with diaeresis
    EXPECT_EQ(Cp1252ToUnicode(0xFF), 0x00FFu);  // y with diaeresis, the field separator's byte
}

TEST(Cp1252, Utf8ConversionAcceptsTheCodePageAndRefusesTheRestWithItsPlace)
{
    struct Case
    {
        const char* m_pszInput;
        bool m_bOk;
        const char* m_pszOutput;  // when m_bOk
        bool m_bInvalidUtf8;      // when not m_bOk
        std::size_t m_nByteAt;
    };
    const Case aCases[] = {
        {"M\xC3\x9CLLER", true, "M\xDCLLER", false, 0},
        {"\xE2\x82\xAC \xC5\xB8 \xE2\x80\x93", true, "\x80 \x9F \x96", false, 0},
        {"ab\xC5\x81", false, "", false, 2},       // U+0141, not in the code page
        {"a\xC2\x81", false, "", false, 1},        // U+0081, a C1 control
        {"ab\xC3", false, "", true, 2},            // truncated
        {"\xC0\xAF", false, "", true, 0},          // overlong
        {"x\xED\xA0\x80", false, "", true, 1},     // surrogate
        {"\xF4\x90\x80\x80", false, "", true, 0},  // beyond U+10FFFF
        {"\x80", false, "", true, 0},              // stray continuation byte
    };
    for (const Case& test : aCases)
    {
        std::string strOut;
        ConversionProblem problem{};
        const bool bOk = Utf8ToCp1252(test.m_pszInput, std::strlen(test.m_pszInput), strOut, &problem);
        EXPECT_EQ(bOk, test.m_bOk) << test.m_pszInput;
        if (bOk)
            EXPECT_EQ(strOut, test.m_pszOutput);
        else
        {
            EXPECT_EQ(problem.m_bInvalidUtf8, test.m_bInvalidUtf8) << test.m_pszInput;
            EXPECT_EQ(problem.m_nByteAt, test.m_nByteAt) << test.m_pszInput;
        }
    }
    const std::string strAll = "\x80\xC4\xFF";
    EXPECT_EQ(Cp1252ToUtf8(strAll.data(), strAll.size()), "\xE2\x82\xAC\xC3\x84\xC3\xBF");
}

TEST(Cp1252, WideCommandLineTextBecomesUtf8)
{
    const wchar_t szText[] = {L'M', 0xDC, L'L', 0xD83D, 0xDE00, 0xD800, L'x', 0};
    // Windows passes UTF-16 (a pair for U+1F600); elsewhere wchar_t holds code points.
    if (sizeof(wchar_t) == 2)
    {
        EXPECT_EQ(Utf16ToUtf8(szText), "M\xC3\x9CL\xF0\x9F\x98\x80\xEF\xBF\xBDx");
    }
    EXPECT_EQ(DescribeCodePoint(0x141), "U+0141 '\xC5\x81'");
    EXPECT_EQ(DescribeCodePoint(0x0D), "U+000D");
}

// The text of the wide Windows calls: every byte one unit there and back, and what
// the code page lacks replaced, never brought to a look-alike letter (U+0141 is not
// 'L', U+2212 not '-'), so that a typed name outside the code page is found nowhere.
TEST(Cp1252, WideTextOneUnitPerByteAndWhatTheCodePageLacksReplaced)
{
    for (int nByte = 1; nByte < 256; ++nByte)
    {
        const char c = static_cast<char>(nByte);
        const std::wstring strWide = Cp1252ToWide(&c, 1);
        ASSERT_EQ(strWide.size(), 1u);
        EXPECT_EQ(static_cast<uint32_t>(strWide[0]), Cp1252ToUnicode(static_cast<unsigned char>(nByte)));
        std::string strBack;
        const std::size_t nReplaced = WideToCp1252(strWide.data(), 1, strBack, '#');
        if (IsDefinedCp1252Byte(static_cast<unsigned char>(nByte)))
        {
            EXPECT_EQ(nReplaced, 0u) << nByte;
            EXPECT_EQ(strBack, std::string(1, c)) << nByte;
        }
        else
        {
            EXPECT_EQ(nReplaced, 1u) << nByte;  // a C1 control is no character of the glossary
            EXPECT_EQ(strBack, "#") << nByte;
        }
    }
    EXPECT_EQ(Cp1252ToWide("M\xDC\x80", 3), (std::wstring{L'M', 0xDC, 0x20AC}));

    const struct
    {
        std::wstring m_strWide;
        const char* m_pszOut;
        std::size_t m_nReplaced;
    } aCases[] = {
        {{L'M', 0xDC, L'L', L'L', L'E', L'R'}, "M\xDCLLER", 0},
        {{0xDE, 0xD3, L'R', 0xD0}, "\xDE\xD3R\xD0", 0},
        {{0x0141, L'U', L'K'}, "#UK", 1},
        {{0x0416, 0x2212, 0x0394}, "###", 3},
        {{0xD83D, 0xDE00, L'x'}, "##x", 2},  // a pair, or a lone surrogate: each unit replaced
        {{}, "", 0},
    };
    for (const auto& c : aCases)
    {
        std::string strOut = "kept:";
        EXPECT_EQ(WideToCp1252(c.m_strWide.data(), c.m_strWide.size(), strOut, '#'), c.m_nReplaced);
        EXPECT_EQ(strOut, std::string("kept:") + c.m_pszOut);
    }
}

// The full folding of DICT words and imported names: every lower-case letter of the
// code page meets its capital, every other byte (the signs beside the letters, sharp
// s and micro sign that have no capital here, the capitals themselves) stays.
TEST(Cp1252, UpperCaseCoversEveryLetterOfTheCodePageAndLeavesTheRest)
{
    int anUpper[256];
    for (int nByte = 0; nByte < 256; ++nByte)
        anUpper[nByte] = nByte;
    for (int nByte = 'a'; nByte <= 'z'; ++nByte)
        anUpper[nByte] = nByte - 0x20;
    for (int nByte = 0xE0; nByte <= 0xFE; ++nByte)
        anUpper[nByte] = nByte == 0xF7 ? nByte : nByte - 0x20;  // division sign stays
    anUpper[0x9A] = 0x8A;                                       // s caron
    anUpper[0x9C] = 0x8C;                                       // oe
    anUpper[0x9E] = 0x8E;                                       // z caron
    anUpper[0xFF] = 0x9F;                                       // y diaeresis
    for (int nByte = 0; nByte < 256; ++nByte)
    {
        const unsigned char nUpper = Cp1252ToUpper(static_cast<unsigned char>(nByte));
        EXPECT_EQ(nUpper, anUpper[nByte]) << nByte;
        EXPECT_EQ(Cp1252ToUpper(nUpper), nUpper) << nByte;  // a capital stays a capital
    }
    std::string strName = "m\xFC"
                          "ller gar\xE7\xEDo \xDF\xB5\xD7\xF7";
    Cp1252ToUpperInPlace(strName);
    EXPECT_EQ(strName, "M\xDCLLER GAR\xC7\xCDO \xDF\xB5\xD7\xF7");
}
