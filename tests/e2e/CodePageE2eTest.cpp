// The viewer on Windows of other languages, end to end under Wine: the same cases
// run once per system code page, in a Wine server started under that locale
// (1252 first, which draws the reference, then 1250, 1251, 1253 and 1254). The
// glossary's letters are painted as on code page 1252 to the last pixel, typed into
// the name box and found, copied and read by screen readers as they are; a letter
// that no glossary name can hold is not found; the help file opens.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/ViewerDriver.h"
#include "tests/support/FileBytes.h"
#include "tools/ngdb/builder/DbBuilder.h"

namespace
{

// The glossary of these cases, in UTF-8 as ngdb reads it: names and explanations
// with letters above 0x7F, among them the ones that code page 1252 places where
// the others keep their own letters (0x80 to 0x9F, 0xC0 to 0xFF).
const char kLettersSource[] =
    "SMITH\tan occupational name, from the Old English smi\u00F0.\tOld English\tEngland\n"
    "M\u00DCLLER\tthe German M\u00FCller, a miller; \u00C6thelm\u00E6r, \u00C5se and \u00D8rsted came "
    "by the same trade.\tGerman\tGermany\n"
    "\u00DE\u00D3R\u00D0ARSON\tthe son of \u00DE\u00F3r\u00F0ur: \u201Cs\u00F8n\u201D \u2013 \u0152, "
    "\u0160, \u017D, \u00DD, \u00FD, \u00E7, \u00DF and \u20AC.\tOld Norse\tIceland\n"
    // What a conversion by likeness (best fit) would make of \u0141UKASZ.
    "LUKASZ\ta name that only a look-alike letter would reach.\tTest\tNowhere\n";

constexpr const wchar_t kAnswerLead[] = L"The name, ";
constexpr const wchar_t kAnswerLink[] = L", is thought to have been derived from:  ";

struct FoundCase
{
    const wchar_t* m_pszTyped;  // as a user types it, capitals and all
    const wchar_t* m_pszName;   // the stored name
    const wchar_t* m_pszText;   // the explanation
};
const FoundCase kFoundCases[] = {
    {L"smith", L"SMITH", L"an occupational name, from the Old English smi\u00F0."},
    {L"M\u00DCLLER", L"M\u00DCLLER",
     L"the German M\u00FCller, a miller; \u00C6thelm\u00E6r, \u00C5se and \u00D8rsted came by the same "
     L"trade."},
    {L"\u00DE\u00D3R\u00D0ARSON", L"\u00DE\u00D3R\u00D0ARSON",
     L"the son of \u00DE\u00F3r\u00F0ur: \u201Cs\u00F8n\u201D \u2013 \u0152, \u0160, \u017D, \u00DD, \u00FD, "
     L"\u00E7, \u00DF and \u20AC."},
};

std::wstring AnswerOf(const FoundCase& c)
{
    return std::wstring(kAnswerLead) + c.m_pszName + kAnswerLink + c.m_pszText + L"\r\n\r\n";
}

// The ANSI code page that each locale of the runs gives Wine (PLATFORM notes).
UINT CodePageOfLocale(const char* pszLocale)
{
    const struct
    {
        const char* m_pszPrefix;
        UINT m_nCodePage;
    } aLocales[] = {{"en_US", 1252}, {"pl_PL", 1250}, {"ru_RU", 1251}, {"el_GR", 1253}, {"tr_TR", 1254}};
    for (const auto& l : aLocales)
    {
        if (pszLocale != nullptr && std::strncmp(pszLocale, l.m_pszPrefix, std::strlen(l.m_pszPrefix)) == 0)
            return l.m_nCodePage;
    }
    return 0;
}

// The run's reference pixels of case i, drawn on code page 1252, in the test's
// working folder (the build's): the answer rectangle's pixels row by row.
std::string ReferencePath(std::size_t i)
{
    return "codepage-reference-" + std::to_string(i) + ".bin";
}

bool SaveReference(std::size_t i, const std::vector<COLORREF>& vecPixels)
{
    return testsupport::WriteFile(
        ReferencePath(i),
        std::string(reinterpret_cast<const char*>(vecPixels.data()), vecPixels.size() * sizeof(COLORREF)));
}

// Empty when there is no reference.
std::vector<COLORREF> LoadReference(std::size_t i)
{
    const std::string strBytes = testsupport::ReadFile(ReferencePath(i));
    std::vector<COLORREF> vecPixels(strBytes.size() / sizeof(COLORREF));
    if (!vecPixels.empty())
        std::memcpy(vecPixels.data(), strBytes.data(), vecPixels.size() * sizeof(COLORREF));
    return vecPixels;
}

// The text of a window of another process as a Unicode reader gets it.
std::wstring WideTextOf(HWND hWnd)
{
    wchar_t szText[1024] = L"";
    DWORD_PTR nResult = 0;
    if (!::SendMessageTimeoutW(hWnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(szText), SMTO_NORMAL, kWaitMs,
                               &nResult))
        return L"(no answer)";
    szText[1023] = L'\0';
    return szText;
}

// The system's own conversion to its ANSI code page, with its own replacements.
std::string InSystemCodePage(const std::wstring& strText)
{
    const int nBytes = ::WideCharToMultiByte(CP_ACP, 0, strText.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string strOut(static_cast<std::size_t>(nBytes > 0 ? nBytes : 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, strText.c_str(), -1, &strOut[0], nBytes, nullptr, nullptr);
    strOut.resize(std::strlen(strOut.c_str()));
    return strOut;
}

// The accessible name of the answer, as a screen reader gets it.
std::wstring AccessibleNameOf(HWND hArea)
{
    IAccessible* pAccessible = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(hArea, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&pAccessible))) ||
        pAccessible == nullptr)
        return L"(no object)";
    VARIANT varSelf;
    ::VariantInit(&varSelf);
    varSelf.vt = VT_I4;
    varSelf.lVal = CHILDID_SELF;
    BSTR bstr = nullptr;
    std::wstring strName;
    if (SUCCEEDED(pAccessible->get_accName(varSelf, &bstr)) && bstr != nullptr)
        strName = bstr;
    ::SysFreeString(bstr);
    pAccessible->Release();
    return strName;
}

// The help viewer's window whose text pane shows the contents page, or null. Its
// title is translated on some systems, so it is found by its pane.
HWND HelpContentsWindow(const CViewer& viewer)
{
    for (HWND hWnd : HelpViewerWindows(&viewer))
    {
        HWND hPane = TextPaneOf(hWnd);
        if (hPane != nullptr &&
            WideTextOf(hPane).find(L"Names Glossary tells you where a surname comes from.") !=
                std::wstring::npos)
            return hWnd;
    }
    return nullptr;
}

class CodePageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_strLetters = Files().strRoot + "db-letters\\";
        s_bLettersBuilt = false;
        const std::string strSource = Files().strRoot + "letters.txt";
        if (!testsupport::WriteFile(strSource, kLettersSource))
            return;
        s_bLettersBuilt =
            BuildDatabase(strSource, s_strLetters, kDefaultRecordSize, stderr) == BuildResult::Built;
        const std::string strHelp = Files().strInstall + "lin7m.hlp";
        ::CopyFileA(WindowsPathOf(NG_HELP_FILE).c_str(), strHelp.c_str(), FALSE);
    }

    void SetUp() override
    {
        // A run whose server kept another locale would pass without proving anything.
        const char* pszLocale = std::getenv("LC_ALL");
        m_nCodePage = CodePageOfLocale(pszLocale);
        ASSERT_NE(m_nCodePage, 0u) << "not a locale of these runs: " << (pszLocale ? pszLocale : "(none)");
        ASSERT_EQ(::GetACP(), m_nCodePage) << pszLocale;
        ASSERT_TRUE(s_bLettersBuilt);
        WriteSettings(Files().strInstall, s_strLetters, s_strLetters);
    }

    // Empties the name box with the keyboard (Home, Shift+End, Delete).
    void EmptyNameBox()
    {
        PressKey(VK_HOME);
        PressKey(VK_END, true);
        PressKey(VK_DELETE);
        ASSERT_TRUE(WaitFor([&] { return WideTextOf(m_viewer.NameBox()).empty(); }));
    }

    void TypeName(const std::wstring& strTyped)
    {
        ASSERT_NO_FATAL_FAILURE(EmptyNameBox());
        TypeCharacters(strTyped);
        // What the box holds is what the search reads: a letter lost on the way in
        // shows here first.
        ASSERT_TRUE(WaitFor([&] { return WideTextOf(m_viewer.NameBox()) == strTyped; }, 5000))
            << "the name box holds " << ::testing::PrintToString(WideTextOf(m_viewer.NameBox()));
    }

    // Presses Enter and waits for the answer or a message box, whose text it
    // reports and which it closes.
    void PressEnterForAnAnswer()
    {
        PressKey(VK_RETURN);
        HWND hBox = nullptr;
        ASSERT_TRUE(WaitFor(
            [&]
            {
                hBox = m_viewer.MessageBoxWindow();
                return hBox != nullptr || m_viewer.AnswerInkPixels() > kSomeInk;
            }));
        if (hBox != nullptr)
        {
            WaitFor([&] { return !MessageTextOf(hBox).empty(); }, 2000);
            const std::string strMessage = MessageTextOf(hBox);
            MakeForeground(hBox);
            PressKey(VK_RETURN);
            WaitFor([&] { return !::IsWindow(hBox); });
            FAIL() << "no answer; the viewer said: " << strMessage;
        }
    }

    // The answer's pixels once the screen holds still (two equal readings).
    std::vector<COLORREF> SteadyAnswerPixels() const
    {
        ::RedrawWindow(m_viewer.View(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        m_viewer.Sync();
        std::vector<COLORREF> vecLast = m_viewer.ViewPixels(kAnswerArea);
        for (int nTry = 0; nTry < 10; ++nTry)
        {
            WaitFor([] { return false; }, 100);
            std::vector<COLORREF> vecNow = m_viewer.ViewPixels(kAnswerArea);
            if (vecNow == vecLast)
                break;
            vecLast = std::move(vecNow);
        }
        return vecLast;
    }

    // On code page 1252 the answer's pixels become case i's reference; on the
    // others they must equal it.
    void ExpectPaintedAsOn1252(std::size_t i)
    {
        if (m_nCodePage == 1252)
        {
            ASSERT_TRUE(SaveReference(i, SteadyAnswerPixels()));
            return;
        }
        const std::vector<COLORREF> vecReference = LoadReference(i);
        ASSERT_FALSE(vecReference.empty()) << "no reference: the code page 1252 run comes first";
        std::size_t nApart = 0;
        for (int nTry = 0; nTry < 3; ++nTry)
        {
            const std::vector<COLORREF> vecPixels = SteadyAnswerPixels();
            ASSERT_EQ(vecPixels.size(), vecReference.size());
            nApart = 0;
            for (std::size_t n = 0; n < vecPixels.size(); ++n)
                nApart += vecPixels[n] != vecReference[n] ? 1 : 0;
            if (nApart == 0)
                break;
        }
        EXPECT_EQ(nApart, 0u) << "pixels unlike code page 1252's";
    }

    void ExpectCopied(const std::wstring& strAnswer)
    {
        PressCopyKeys();
        std::string strText;
        std::wstring strUnicode;
        // A few readings a second only: the viewer cannot open the clipboard while
        // the test holds it open.
        for (int nTry = 0; nTry < 20 && strUnicode != strAnswer; ++nTry)
        {
            WaitFor([] { return false; }, 250);
            ReadClipboard(strText, strUnicode);
        }
        EXPECT_EQ(strUnicode, strAnswer);
        // The 8-bit text in the system's code page, made as the system makes it.
        EXPECT_EQ(strText, InSystemCodePage(strAnswer));
    }

    static std::string s_strLetters;
    static bool s_bLettersBuilt;
    UINT m_nCodePage = 0;
    CViewer m_viewer;
};

std::string CodePageTest::s_strLetters;
bool CodePageTest::s_bLettersBuilt = false;

TEST_F(CodePageTest, TypedNamesAreFoundAndTheirAnswersPaintedCopiedAndReadAsOn1252)
{
    ASSERT_TRUE(m_viewer.Start());
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    for (std::size_t i = 0; i < sizeof kFoundCases / sizeof kFoundCases[0]; ++i)
    {
        const FoundCase& c = kFoundCases[i];
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.m_pszTyped)));
        const std::wstring strAnswer = AnswerOf(c);
        ASSERT_TRUE(MakeForeground(m_viewer.Main()));
        ASSERT_NO_FATAL_FAILURE(TypeName(c.m_pszTyped));
        ASSERT_NO_FATAL_FAILURE(PressEnterForAnAnswer());
        ExpectPaintedAsOn1252(i);
        // What screen readers read: the answer window's text and its accessible name.
        EXPECT_EQ(WideTextOf(m_viewer.AnswerArea()), strAnswer);
        EXPECT_EQ(AccessibleNameOf(m_viewer.AnswerArea()), strAnswer);
        ExpectCopied(strAnswer);
    }
    ::CoUninitialize();
}

// A letter that code page 1252 lacks cannot be in the glossary: the search says
// what it says of any name not found, and takes the answer away. The glossary holds
// LUKASZ, which a conversion by look-alike letters would find for \u0141UKASZ.
TEST_F(CodePageTest, ANameWithALetterNoGlossaryCanHoldIsNotFound)
{
    ASSERT_TRUE(m_viewer.Start());
    ASSERT_NO_FATAL_FAILURE(TypeName(L"SMITH"));
    ASSERT_NO_FATAL_FAILURE(PressEnterForAnAnswer());
    for (const wchar_t* pszTyped : {L"\u0141UKASZ", L"\u0416"})
    {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(pszTyped)));
        ASSERT_NO_FATAL_FAILURE(TypeName(pszTyped));
        PressKey(VK_RETURN);
        const HWND hBox = m_viewer.WaitForMessageBox();
        ASSERT_NE(hBox, nullptr) << "no message";
        EXPECT_EQ(MessageTextOf(hBox), "Name not found.");
        ASSERT_TRUE(MakeForeground(hBox));
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }));
        EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == 0; }));
        ASSERT_TRUE(MakeForeground(m_viewer.Main()));
        ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
    }
}

TEST_F(CodePageTest, HelpOpensTheContentsPage)
{
    ASSERT_TRUE(m_viewer.Start());
    ClickAt(CentreOf(m_viewer.Control(kHelpId)));
    HWND hHelp = nullptr;
    EXPECT_TRUE(WaitFor([&] { return (hHelp = HelpContentsWindow(m_viewer)) != nullptr; }))
        << "no help window showing the contents page";
    // Quit ends the help viewer with the viewer.
    EXPECT_EQ(m_viewer.QuitWithKey(), 0u);
    if (hHelp != nullptr)
    {
        EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hHelp); })) << "the help window outlived the viewer";
    }
}

}  // namespace
