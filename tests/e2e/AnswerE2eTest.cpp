// The answer beyond its pixels, end to end under Wine: copying it (Ctrl+Shift+C
// and the context menu) read back from the clipboard in both text formats, what
// screen readers get (the accessible object, the window text, the events), what
// scripts/run's reader (tools/viewertext) reads back, that the answer's window
// changes no pixel, and the settings beside the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/ViewerDriver.h"

namespace
{

// The answers as composed for the test glossary (ViewerDriver.cpp), with the
// line breaks that the entry text ends in.
const char kSmithAnswer[] = "The name, SMITH, is thought to have been derived from:  an occupational name "
                            "for a worker in metal.\r\n\r\n";
const char kTannerAnswer[] =
    "The name, TANNER, is thought to have been derived from:  a worker of hides & skins.\r\n\r\n";
const char kSentinel[] = "left on the clipboard by the test";

// A hidden window of this process that owns what the test puts on the clipboard.
class CClipboardOwner
{
public:
    CClipboardOwner()
    {
        m_hWnd = ::CreateWindowExA(0, "STATIC", "clipboard owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                   ::GetModuleHandleA(nullptr), nullptr);
    }
    ~CClipboardOwner() { ::DestroyWindow(m_hWnd); }
    CClipboardOwner(const CClipboardOwner&) = delete;
    CClipboardOwner& operator=(const CClipboardOwner&) = delete;

    // Puts strText on the clipboard as CF_TEXT only.
    bool Put(const std::string& strText) const
    {
        HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, strText.size() + 1);
        if (hMem == nullptr)
            return false;
        std::memcpy(::GlobalLock(hMem), strText.c_str(), strText.size() + 1);
        ::GlobalUnlock(hMem);
        if (!::OpenClipboard(m_hWnd))
        {
            ::GlobalFree(hMem);
            return false;
        }
        ::EmptyClipboard();
        const bool bDone = ::SetClipboardData(CF_TEXT, hMem) != nullptr;
        ::CloseClipboard();
        return bDone;
    }

private:
    HWND m_hWnd = nullptr;
};

// The clipboard's text in one format: CF_TEXT as it is, CF_UNICODETEXT in UTF-16.
std::string ClipboardText()
{
    std::string strText;
    std::wstring strUnicode;
    return ReadClipboard(strText, strUnicode) ? strText : "(clipboard busy)";
}

std::wstring ClipboardUnicode()
{
    std::string strText;
    std::wstring strUnicode;
    return ReadClipboard(strText, strUnicode) ? strUnicode : L"(clipboard busy)";
}

// Runs scripts/run's reader, ng_viewer_text.exe, with strWhat ("answer" or
// "message") and gives its exit status (-1: it could not be run) and its output.
int RunViewerText(const char* pszWhat, std::string& strOutput)
{
    strOutput.clear();
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    if (!::CreatePipe(&hRead, &hWrite, &sa, 0))
        return -1;
    ::SetHandleInformation(hRead, HANDLE_FLAG_INHERIT, 0);
    const std::string strExe = WindowsPathOf(NG_VIEWER_TEXT_EXE);
    std::string strCommand = "\"" + strExe + "\" " + pszWhat;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = hWrite;
    si.hStdError = hWrite;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    const BOOL bStarted = ::CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, TRUE, 0, nullptr,
                                           nullptr, &si, &pi);
    ::CloseHandle(hWrite);
    if (!bStarted)
    {
        ::CloseHandle(hRead);
        return -1;
    }
    // The reader writes one line and ends; the pipe closes with it.
    char buffer[4096];
    DWORD nRead = 0;
    while (strOutput.size() < 65536 && ::ReadFile(hRead, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0)
        strOutput.append(buffer, nRead);
    ::CloseHandle(hRead);
    DWORD nStatus = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(pi.hProcess, &nStatus);
    else
        ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    return static_cast<int>(nStatus);
}

// Code page 1252 text as UTF-16, written out by hand for the test's own texts
// (plain ASCII: every byte is its own code point).
std::wstring Widened(const std::string& strText)
{
    return std::wstring(strText.begin(), strText.end());
}

// A visible pop-up menu, or null.
HWND PopupMenu()
{
    return testsupport::FindTopLevelWindow(
        [](HWND hWnd) { return testsupport::ClassNameOf(hWnd) == "#32768" && ::IsWindowVisible(hWnd); });
}

// The events screen readers hear from the viewer's process, recorded as they come.
struct HeardEvent
{
    DWORD nEvent;
    HWND hWnd;
    LONG nObject;
    LONG nChild;
};
std::vector<HeardEvent> g_vecHeard;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD nEvent, HWND hWnd, LONG nObject, LONG nChild, DWORD, DWORD)
{
    g_vecHeard.push_back(HeardEvent{nEvent, hWnd, nObject, nChild});
}

class AnswerTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteDefaultSettings(); }

    void Search(const std::string& strName)
    {
        TypeText(strName);
        ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == strName; })) << strName;
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() > kSomeInk; })) << strName;
    }

    void Clear()
    {
        PressKey('C', false, true);
        ASSERT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == 0; }));
    }

    // Waits until the viewer has handled every key sent so far: a character typed
    // into the name box afterwards shows there, and is taken out again. A click
    // puts the focus back into the box when the answer has it.
    void SettleKeys()
    {
        if (m_viewer.Focus() != m_viewer.NameBox())
        {
            RECT rect{};
            ::GetWindowRect(m_viewer.NameBox(), &rect);
            ClickAt(POINT{rect.right - 4, (rect.top + rect.bottom) / 2});
        }
        ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
        const std::string strBefore = TextOf(m_viewer.NameBox());
        TypeText("x");
        ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == strBefore + "x"; }));
        PressKey(VK_BACK);
        ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == strBefore; }));
    }

    POINT AnswerPoint() const { return m_viewer.ViewToScreen(kAnswerArea.left + 40, kAnswerArea.top + 8); }

    // Opens the answer's context menu with a right click and chooses "Copy answer"
    // by its mnemonic.
    void CopyThroughMenu(const POINT& pt)
    {
        RightClickAt(pt);
        ASSERT_TRUE(WaitFor([] { return PopupMenu() != nullptr; })) << "no context menu";
        PressKey('C');
        ASSERT_TRUE(WaitFor([] { return PopupMenu() == nullptr; })) << "the menu stayed";
    }

    // Reads the clipboard a few times a second only: the viewer cannot open it
    // while the test holds it open to read.
    void ExpectClipboard(const std::string& strText)
    {
        std::string strRead;
        for (int nTry = 0; nTry < 40 && strRead != strText; ++nTry)
        {
            WaitFor([] { return false; }, 250);
            strRead = ClipboardText();
        }
        EXPECT_EQ(strRead, strText);
        EXPECT_EQ(ClipboardUnicode(), Widened(strText));
    }

    CViewer m_viewer;
    CClipboardOwner m_owner;
};

TEST_F(AnswerTest, CopyPutsTheComposedAnswerOnTheClipboardInBothFormats)
{
    ASSERT_TRUE(m_viewer.Start());

    // No answer shown: neither the keys nor the menu touch the clipboard.
    ASSERT_TRUE(m_owner.Put(kSentinel));
    PressCopyKeys();
    SettleKeys();
    RightClickAt(AnswerPoint());
    ASSERT_TRUE(WaitFor([] { return PopupMenu() != nullptr; })) << "no context menu";
    PressKey('C');  // the item is greyed: nothing is chosen
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([] { return PopupMenu() == nullptr; }));
    ASSERT_TRUE(MakeForeground(m_viewer.Main()));
    SettleKeys();
    EXPECT_EQ(ClipboardText(), kSentinel);

    ASSERT_NO_FATAL_FAILURE(Search("smith"));
    PressCopyKeys();
    {
        SCOPED_TRACE("Ctrl+Shift+C");
        ExpectClipboard(kSmithAnswer);
    }

    ASSERT_TRUE(m_owner.Put(kSentinel));
    ASSERT_NO_FATAL_FAILURE(CopyThroughMenu(AnswerPoint()));
    {
        SCOPED_TRACE("right click");
        ExpectClipboard(kSmithAnswer);
    }

    // From the keyboard, while the answer has the focus (a click gives it).
    for (const bool bShiftF10 : {true, false})
    {
        ASSERT_TRUE(m_owner.Put(kSentinel));
        ASSERT_TRUE(MakeForeground(m_viewer.Main()));
        ClickAt(AnswerPoint());
        ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.AnswerArea(); }));
        if (bShiftF10)
            PressKey(VK_F10, true);
        else
            PressKey(VK_APPS);
        ASSERT_TRUE(WaitFor([] { return PopupMenu() != nullptr; })) << (bShiftF10 ? "Shift+F10" : "menu key");
        PressKey('C');
        ASSERT_TRUE(WaitFor([] { return PopupMenu() == nullptr; }));
        SCOPED_TRACE(bShiftF10 ? "Shift+F10" : "menu key");
        ExpectClipboard(kSmithAnswer);
    }

    // Ctrl+C in the name box still copies the box's selection.
    ASSERT_TRUE(MakeForeground(m_viewer.Main()));
    ASSERT_NO_FATAL_FAILURE(SettleKeys());
    PressKey(VK_END);
    PressKey(VK_HOME, true);
    PressKeys({VK_CONTROL, 'C'});
    ExpectClipboard("smith");

    // After Clear there is nothing to copy again.
    ASSERT_TRUE(m_owner.Put(kSentinel));
    ASSERT_NO_FATAL_FAILURE(Clear());
    PressCopyKeys();
    SettleKeys();
    EXPECT_EQ(ClipboardText(), kSentinel);
}

// A variant typed in the name box finds its name's entry: the viewer paints the
// answer with the variant as the name, from the database alone.
TEST_F(AnswerTest, AVariantIsAnsweredWithItsNamesEntry)
{
    ASSERT_TRUE(m_viewer.Start());
    ASSERT_NO_FATAL_FAILURE(Search("smythe"));
    EXPECT_EQ(TextOf(m_viewer.AnswerArea()), "The name, SMYTHE, is thought to have been derived from:  an "
                                             "occupational name for a worker in metal.\r\n\r\n");
}

// An ampersand is painted as a mnemonic prefix (not drawn); the copy and the
// accessible text keep it as the explanation has it.
TEST_F(AnswerTest, AnAmpersandIsCopiedAsItIs)
{
    ASSERT_TRUE(m_viewer.Start());
    ASSERT_NO_FATAL_FAILURE(Search("TANNER"));
    PressCopyKeys();
    ExpectClipboard(kTannerAnswer);
    EXPECT_EQ(TextOf(m_viewer.AnswerArea()), kTannerAnswer);
}

// scripts/run prints what its reader reads back from the viewer: the answer as the
// answer area holds it (in UTF-8, the & kept), a message box's text, and nothing
// (status 1) when neither is shown.
TEST_F(AnswerTest, ScriptsRunReaderReadsTheAnswerAndTheMessageBack)
{
    ASSERT_TRUE(m_viewer.Start());
    std::string strOutput;
    EXPECT_EQ(RunViewerText("answer", strOutput), 1) << strOutput;
    EXPECT_EQ(RunViewerText("message", strOutput), 1) << strOutput;

    ASSERT_NO_FATAL_FAILURE(Search("TANNER"));
    EXPECT_EQ(RunViewerText("answer", strOutput), 0);
    EXPECT_EQ(strOutput, std::string(kTannerAnswer) + "\n");

    ASSERT_NO_FATAL_FAILURE(Clear());
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
    TypeText("NOBODY");
    ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == "NOBODY"; }));
    PressKey(VK_RETURN);
    const HWND hBox = m_viewer.WaitForMessageBox();
    ASSERT_NE(hBox, nullptr);
    EXPECT_EQ(RunViewerText("message", strOutput), 0);
    EXPECT_EQ(strOutput, "Name not found.\n");
    ASSERT_TRUE(MakeForeground(hBox));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }));
}

TEST_F(AnswerTest, ScreenReadersGetTheAnswerAndHearOfEachNewOne)
{
    ASSERT_TRUE(m_viewer.Start());
    const HWND hArea = m_viewer.AnswerArea();
    ASSERT_NE(hArea, nullptr);
    // The area is not a tab stop, and draws nothing of its own.
    EXPECT_EQ(::GetWindowLongA(hArea, GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(TextOf(hArea), "");

    DWORD nViewerProcess = 0;
    ::GetWindowThreadProcessId(m_viewer.Main(), &nViewerProcess);
    g_vecHeard.clear();
    HWINEVENTHOOK hHook = ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                                            &RecordEvent, nViewerProcess, 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hHook, nullptr);
    auto Heard = [&](DWORD nEvent)
    {
        for (const HeardEvent& e : g_vecHeard)
        {
            if (e.nEvent == nEvent && e.hWnd == hArea && e.nObject == OBJID_CLIENT &&
                e.nChild == CHILDID_SELF)
                return true;
        }
        return false;
    };

    ASSERT_NO_FATAL_FAILURE(Search("SMITH"));
    // The window text: what the system's own accessible objects read.
    EXPECT_EQ(TextOf(hArea), kSmithAnswer);
    EXPECT_TRUE(WaitFor([&] { return Heard(EVENT_OBJECT_NAMECHANGE); }, 5000)) << "no name change";
    EXPECT_TRUE(Heard(EVENT_OBJECT_VALUECHANGE));

    // The same answer again is a new answer too: it is announced again.
    g_vecHeard.clear();
    PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return Heard(EVENT_OBJECT_NAMECHANGE); }, 5000)) << "not announced again";

    // The accessible object, as a screen reader gets it.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    {
        IAccessible* pAccessible = nullptr;
        const HRESULT hr =
            ::AccessibleObjectFromWindow(hArea, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&pAccessible));
        ASSERT_TRUE(SUCCEEDED(hr) && pAccessible != nullptr) << std::hex << hr;
        VARIANT varSelf;
        ::VariantInit(&varSelf);
        varSelf.vt = VT_I4;
        varSelf.lVal = CHILDID_SELF;
        auto Text = [&](bool bValue)
        {
            BSTR bstr = nullptr;
            const HRESULT hrText =
                bValue ? pAccessible->get_accValue(varSelf, &bstr) : pAccessible->get_accName(varSelf, &bstr);
            std::wstring strText = SUCCEEDED(hrText) && bstr != nullptr ? std::wstring(bstr) : std::wstring();
            ::SysFreeString(bstr);
            return strText;
        };
        EXPECT_EQ(Text(false), Widened(kSmithAnswer));
        EXPECT_EQ(Text(true), Widened(kSmithAnswer));
        VARIANT varRole;
        ::VariantInit(&varRole);
        EXPECT_EQ(pAccessible->get_accRole(varSelf, &varRole), S_OK);
        EXPECT_EQ(varRole.vt, VT_I4);
        EXPECT_EQ(varRole.lVal, ROLE_SYSTEM_STATICTEXT);

        g_vecHeard.clear();
        ASSERT_NO_FATAL_FAILURE(Clear());
        EXPECT_EQ(Text(false), L"");
        EXPECT_EQ(Text(true), L"");
        EXPECT_EQ(TextOf(hArea), "");
        EXPECT_TRUE(WaitFor([&] { return Heard(EVENT_OBJECT_NAMECHANGE); }, 5000)) << "Clear not heard";
        pAccessible->Release();
    }
    ::CoUninitialize();
    ::UnhookWinEvent(hHook);
}

// The answer's window draws nothing: with it hidden, every screen of the search
// (nothing found yet, an answer, one that runs on below its rectangle, Clear)
// is the same to the last pixel. The name box, where the caret blinks, is left out.
TEST_F(AnswerTest, TheAnswersWindowChangesNoPixel)
{
    ASSERT_TRUE(m_viewer.Start());
    const HWND hView = m_viewer.View();
    const HWND hArea = m_viewer.AnswerArea();
    ASSERT_NE(hArea, nullptr);
    RECT client{};
    ::GetClientRect(hView, &client);
    const RECT nameBox = {214, 215, 415, 241};
    auto Screen = [&]
    {
        ::RedrawWindow(hView, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        m_viewer.Sync();
        std::vector<COLORREF> vecPixels = m_viewer.ViewPixels(client);
        for (LONG y = nameBox.top; y < nameBox.bottom; ++y)
        {
            for (LONG x = nameBox.left; x < nameBox.right; ++x)
                vecPixels[static_cast<std::size_t>(y * (client.right - client.left) + x)] = 0;
        }
        return vecPixels;
    };
    // The screen is read back from the display, so a passing transient (the
    // previous viewer's window going, a late first paint) can differ once; a
    // pixel that the answer's window draws differs every time. So the pair is
    // taken again, a bounded number of times, before the screens are called apart.
    auto ExpectSameWithoutTheArea = [&](const char* pszScreen)
    {
        std::size_t nApart = 0;
        for (int nTry = 0; nTry < 5; ++nTry)
        {
            if (nTry > 0)
                WaitFor([] { return false; }, 300);
            const std::vector<COLORREF> vecWith = Screen();
            ::ShowWindow(hArea, SW_HIDE);
            const std::vector<COLORREF> vecWithout = Screen();
            ::ShowWindow(hArea, SW_SHOWNA);
            ASSERT_EQ(vecWith.size(), vecWithout.size());
            nApart = 0;
            for (std::size_t i = 0; i < vecWith.size(); ++i)
                nApart += vecWith[i] != vecWithout[i] ? 1 : 0;
            if (nApart == 0)
                break;
        }
        EXPECT_EQ(nApart, 0u) << pszScreen;
    };

    ExpectSameWithoutTheArea("no answer");
    ASSERT_NO_FATAL_FAILURE(Search("SMITH"));
    ExpectSameWithoutTheArea("SMITH");
    ASSERT_NO_FATAL_FAILURE(Clear());
    ASSERT_NO_FATAL_FAILURE(Search("LONGFELLOW"));
    ExpectSameWithoutTheArea("LONGFELLOW");
    ASSERT_NO_FATAL_FAILURE(Clear());
    ExpectSameWithoutTheArea("after Clear");
}

}  // namespace
