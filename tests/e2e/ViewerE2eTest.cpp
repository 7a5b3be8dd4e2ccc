// NamesGlossary.exe end to end under Wine: the window, searching, the answer on
// the screen, the messages, the data-disc prompt, the name box's limits, focus
// and cursor, a second start, help, and the ways the program ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/ViewerDriver.h"
#include "tests/support/FileBytes.h"

namespace
{

// Placement of a child window in its parent's client area.
RECT ChildRect(HWND hChild)
{
    RECT rect{};
    ::GetWindowRect(hChild, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(hChild), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override { WriteDefaultSettings(); }

    // Types a name into the (focused, empty) name box and waits until it is there.
    void TypeName(const std::string& strName)
    {
        TypeText(strName);
        ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == strName; })) << strName;
    }

    // Types a name, presses Enter, and waits for its answer on the screen.
    void SearchFound(const std::string& strName)
    {
        TypeName(strName);
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() > kSomeInk; })) << strName;
    }

    // Waits for a message box and checks its caption and text; returns it.
    HWND ExpectMessageBox(const char* pszText, HWND hPrevious = nullptr)
    {
        HWND hBox = m_viewer.WaitForMessageBox(hPrevious);
        EXPECT_NE(hBox, nullptr) << "no message box: " << pszText;
        if (hBox == nullptr)
            return nullptr;
        EXPECT_EQ(TextOf(hBox), kMessageCaption);
        EXPECT_EQ(MessageTextOf(hBox), pszText);
        return hBox;
    }

    // Answers a message box from the keyboard and waits until it is gone.
    void AnswerMessageBox(HWND hBox, WORD nKey)
    {
        ASSERT_TRUE(MakeForeground(hBox));
        PressKey(nKey);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }));
        m_viewer.Sync();
    }

    CViewer m_viewer;
};

TEST_F(ViewerTest, TheWindowItsControlsFocusAndCursorAndTheCloseBox)
{
    ASSERT_TRUE(m_viewer.Start("some-file.txt /p"));  // the command line is ignored
    const HWND hMain = m_viewer.Main();
    EXPECT_EQ(TextOf(hMain), kViewerTitle);
    RECT rect{};
    ::GetWindowRect(hMain, &rect);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
    EXPECT_EQ(::GetMenu(hMain), nullptr);

    struct Control
    {
        int nId;
        const char* pszText;
        RECT rect;
    };
    const Control controls[] = {
        {kSearchId, "&Search", {211, 250, 307, 270}}, {kClearId, "&Clear", {321, 250, 417, 270}},
        {kHelpId, "Help", {219, 426, 315, 446}},      {kQuitId, "&Quit", {320, 426, 416, 446}},
        {kNameBoxId, "", {214, 215, 415, 241}},
    };
    for (const Control& c : controls)
    {
        HWND hControl = m_viewer.Control(c.nId);
        ASSERT_NE(hControl, nullptr) << c.nId;
        EXPECT_EQ(TextOf(hControl), c.pszText);
        const RECT actual = ChildRect(hControl);
        EXPECT_TRUE(SameRect(actual, c.rect)) << "control " << c.nId << " at " << actual.left << ", "
                                              << actual.top << ", " << actual.right << ", " << actual.bottom;
    }

    // Tab goes round the controls in their creation order, Shift+Tab back.
    EXPECT_EQ(m_viewer.Focus(), m_viewer.NameBox());
    for (int nId : {kSearchId, kClearId, kHelpId, kQuitId, kNameBoxId})
    {
        PressKey(VK_TAB);
        EXPECT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.Control(nId); })) << "Tab to " << nId;
    }
    PressKey(VK_TAB, true);
    EXPECT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.Control(kQuitId); }));
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));

    // Over the name box the cursor is the arrow, not the edit's I-beam. Cursor
    // handles are per process under Wine, so the viewer's own arrow is taken
    // over the Clear button. Each click moves the focus back to the name box,
    // which shows that the viewer has handled the mouse (and set its cursor).
    CURSORINFO overButton{sizeof(CURSORINFO)};
    CURSORINFO overNameBox{sizeof(CURSORINFO)};
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.Control(kSearchId); }));
    ClickAt(CentreOf(m_viewer.Control(kClearId)));
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
    ASSERT_TRUE(::GetCursorInfo(&overButton));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.Control(kSearchId); }));
    ClickAt(CentreOf(m_viewer.NameBox()));
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
    ASSERT_TRUE(::GetCursorInfo(&overNameBox));
    EXPECT_NE(overButton.hCursor, nullptr);
    EXPECT_EQ(overNameBox.hCursor, overButton.hCursor);

    // The close box ends the program with 0.
    ::PostMessageA(hMain, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(m_viewer.WaitForExit(), 0u);
}

TEST_F(ViewerTest, AnswerIsPaintedAndClearTakesItAway)
{
    ASSERT_TRUE(m_viewer.Start());
    EXPECT_EQ(m_viewer.AnswerInkPixels(), 0);
    SearchFound("smith");  // typed in lower case: found all the same

    // The answer stays within the rectangle's width and starts at its top.
    const RECT left = {0, 300, 85, 453};
    EXPECT_EQ(m_viewer.CountViewPixels(left, kAnswerInk), 0);
    EXPECT_EQ(m_viewer.CountViewPixels(RECT{85, 399, 553, 453}, kAnswerInk), 0);

    PressKey('C', false, true);  // Alt+C
    EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return TextLengthOf(m_viewer.NameBox()) == 0; }));
    EXPECT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));

    // Alt+Q is the Quit button: the program ends with 0.
    PressKey('Q', false, true);
    EXPECT_EQ(m_viewer.WaitForExit(), 0u);
}

TEST_F(ViewerTest, MessagesForAnEmptyBoxAndAnUnknownName)
{
    ASSERT_TRUE(m_viewer.Start());
    SearchFound("SMITH");

    // An empty box: "Please enter a name.", and the answer stays.
    for (int i = 0; i < 5; ++i)
        PressKey(VK_BACK);
    ASSERT_TRUE(WaitFor([&] { return TextLengthOf(m_viewer.NameBox()) == 0; }));
    PressKey(VK_RETURN);
    HWND hBox = ExpectMessageBox("Please enter a name.");
    ASSERT_NE(hBox, nullptr);
    AnswerMessageBox(hBox, VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() > kSomeInk; }));

    // A name that is not found: "Name not found.", and the answer is gone.
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
    TypeName("NOBODY");
    PressKey(VK_RETURN);
    hBox = ExpectMessageBox("Name not found.");
    ASSERT_NE(hBox, nullptr);
    AnswerMessageBox(hBox, VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == 0; }));
    EXPECT_EQ(m_viewer.MessageBoxWindow(), nullptr);

    ::PostMessageA(m_viewer.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(m_viewer.WaitForExit(), 0u);
}

TEST_F(ViewerTest, LongAnswerRunsOnBelowTheRectangleAndCoveringRepaintsIt)
{
    ASSERT_TRUE(m_viewer.Start());
    SearchFound("LONGFELLOW");
    // Left of the Help button, below the rectangle's bottom edge (y 399).
    const RECT below = {85, 400, 215, 453};
    EXPECT_GT(m_viewer.CountViewPixels(below, kAnswerInk), kSomeInk);

    // Move the focus away, cover the window and uncover it: the same answer is
    // painted again and the focus is back in the name box.
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.Control(kSearchId); }));
    const int nInk = m_viewer.AnswerInkPixels();
    {
        CCoverWindow cover;
        EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == 0; }));
    }
    EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == nInk; })) << nInk;
    EXPECT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
}

TEST_F(ViewerTest, SearchesTheFirst19CharactersAndTheBoxTakes50)
{
    ASSERT_TRUE(m_viewer.Start());
    // The database has ABCDEFGHIJKLMNOPQRS (19 characters) and nothing longer.
    SearchFound("ABCDEFGHIJKLMNOPQRSTUVWXY");
    EXPECT_EQ(m_viewer.MessageBoxWindow(), nullptr);

    PressKey('C', false, true);
    ASSERT_TRUE(WaitFor([&] { return TextLengthOf(m_viewer.NameBox()) == 0; }));
    // 51 characters typed, then Tab: once the focus has moved on, every key
    // before it has been handled.
    TypeText(std::string(51, 'W'));
    PressKey(VK_TAB);
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.Control(kSearchId); }));
    EXPECT_EQ(TextLengthOf(m_viewer.NameBox()), 50);
}

TEST_F(ViewerTest, DataDiscPromptUntilTheDiscIsThereOrCancelled)
{
    const ViewerFiles& f = Files();
    const std::string strMarker = f.strEmptyDisc + "ngdb.id";
    ::DeleteFileA(strMarker.c_str());
    WriteSettings(f.strInstall, f.strEmptyDisc, f.strNoMarker);
    ASSERT_TRUE(m_viewer.Start());
    const char* const pszPrompt = "Please insert Lineor Disk 1\n\nClick OK when done.";

    // OK while the disc is still missing asks again; Cancel ends the search quietly.
    TypeName("SMITH");
    PressKey(VK_RETURN);
    HWND hBox = ExpectMessageBox(pszPrompt);
    ASSERT_NE(hBox, nullptr);
    AnswerMessageBox(hBox, VK_RETURN);
    hBox = ExpectMessageBox(pszPrompt, hBox);
    ASSERT_NE(hBox, nullptr);
    AnswerMessageBox(hBox, VK_ESCAPE);
    EXPECT_EQ(m_viewer.MessageBoxWindow(), nullptr);
    EXPECT_EQ(m_viewer.AnswerInkPixels(), 0);

    // The next search asks again; with the marker on the "disc" (CDPath), OK
    // goes on and the tables are read from NGPath.
    ASSERT_TRUE(WaitFor([&] { return m_viewer.Focus() == m_viewer.NameBox(); }));
    PressKey(VK_RETURN);
    hBox = ExpectMessageBox(pszPrompt);
    ASSERT_NE(hBox, nullptr);
    ASSERT_TRUE(testsupport::WriteFile(strMarker, ""));
    AnswerMessageBox(hBox, VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() > kSomeInk; }));
    ::DeleteFileA(strMarker.c_str());
}

TEST_F(ViewerTest, ClosingWhileALookupShowsAMessageEndsCleanly)
{
    // The view is destroyed inside the lookup's message box; the lookup returns
    // afterwards on engine objects that must still be there.
    ASSERT_TRUE(m_viewer.Start());
    TypeName("NOBODY");
    PressKey(VK_RETURN);
    ASSERT_NE(ExpectMessageBox("Name not found."), nullptr);
    ::PostMessageA(m_viewer.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(m_viewer.WaitForExit(), 0u);

    const ViewerFiles& f = Files();
    WriteSettings(f.strInstall, f.strEmptyDisc, f.strNoMarker);
    CViewer second;
    ASSERT_TRUE(second.Start());
    TypeText("SMITH");
    PressKey(VK_RETURN);
    ASSERT_NE(second.WaitForMessageBox(), nullptr);
    ::PostMessageA(second.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(second.WaitForExit(), 0u);
}

TEST_F(ViewerTest, SecondStartBringsTheFirstCopyForwardAndEnds)
{
    ASSERT_TRUE(m_viewer.Start());
    const HWND hMain = m_viewer.Main();

    // Minimised and behind another window: restored and brought to the front.
    ::ShowWindow(hMain, SW_MINIMIZE);
    ASSERT_TRUE(WaitFor([&] { return ::IsIconic(hMain) != FALSE; }));
    {
        CCoverWindow cover;
        CViewer second;
        ASSERT_TRUE(second.Launch());
        EXPECT_EQ(second.WaitForExit(), 0u);
        EXPECT_TRUE(WaitFor([&] { return !::IsIconic(hMain) && ::GetForegroundWindow() == hMain; }));
    }

    // While the first copy shows a message box, the box comes to the front.
    ASSERT_TRUE(MakeForeground(hMain));
    PressKey(VK_RETURN);
    HWND hBox = ExpectMessageBox("Please enter a name.");
    ASSERT_NE(hBox, nullptr);
    {
        CCoverWindow cover;
        CViewer second;
        ASSERT_TRUE(second.Launch());
        EXPECT_EQ(second.WaitForExit(), 0u);
        EXPECT_TRUE(WaitFor([&] { return ::GetForegroundWindow() == hBox; }));
    }
    AnswerMessageBox(hBox, VK_RETURN);
    EXPECT_FALSE(m_viewer.HasExited());  // the first copy runs on
}

TEST_F(ViewerTest, HelpAsksForTopic21OfTheInstalledHelpFileAndQuitEnds)
{
    CHelpStandIn help;
    ASSERT_TRUE(m_viewer.Start());
    const std::string strHelpFile = Files().strInstall + "lin7m.hlp";
    for (std::size_t n = 1; n <= 2; ++n)
    {
        ClickAt(CentreOf(m_viewer.Control(kHelpId)));
        ASSERT_TRUE(WaitFor([&] { return help.Requests().size() == n; })) << "Help click " << n;
        EXPECT_EQ(help.Requests().back().nCommand, static_cast<UINT>(HELP_CONTEXT));
        EXPECT_EQ(help.Requests().back().nData, 21);
        EXPECT_EQ(help.Requests().back().strFile, strHelpFile);
    }

    // Quit ends the program with 0; closing tells the help system it is done.
    ClickAt(CentreOf(m_viewer.Control(kQuitId)));
    EXPECT_EQ(m_viewer.WaitForExit(), 0u);
    ASSERT_EQ(help.Requests().size(), 3u);
    EXPECT_EQ(help.Requests().back().nCommand, static_cast<UINT>(HELP_QUIT));
    EXPECT_EQ(help.Requests().back().strFile, strHelpFile);
}

TEST_F(ViewerTest, AnIndexThatIsNotAnIndexEndsTheProgramWithStatus1)
{
    const ViewerFiles& f = Files();
    WriteSettings(f.strInstall, f.strBadIndex, f.strBadIndex);
    ASSERT_TRUE(m_viewer.Start());
    TypeName("SMITH");
    PressKey(VK_RETURN);
    HWND hBox = ExpectMessageBox("wrong file format!");
    ASSERT_NE(hBox, nullptr);
    ASSERT_TRUE(MakeForeground(hBox));
    PressKey(VK_RETURN);
    EXPECT_EQ(m_viewer.WaitForExit(), 1u);
}

}  // namespace
