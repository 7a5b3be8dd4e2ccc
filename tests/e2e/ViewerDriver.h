// End-to-end driver: starts the real NamesGlossary.exe under Wine and works it as
// a user would — real keyboard and mouse input (SendInput) — then reads back
// what a user sees: windows, texts, focus, cursor and the pixels on the screen.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/UserInput.h"
#include "tests/support/WindowSearch.h"
#include "tests/support/WinePath.h"

// Generous: Wine on a loaded machine can be slow to start a program.
constexpr DWORD kWaitMs = 20000;

// The main window's title, and the message boxes' caption.
constexpr const char* kViewerTitle = "Names Glossary";
constexpr const char* kMessageCaption = "Name Glossary";

// The answer rectangle and colour, in the view's client coordinates.
constexpr RECT kAnswerArea = {85, 313, 553, 399};
constexpr COLORREF kAnswerInk = RGB(15, 25, 8);
// Pixels of the answer's ink that tell an answer is painted: a few letters of an
// answer are well above this.
constexpr int kSomeInk = 40;

// Control ids of the search screen.
constexpr int kSearchId = 1;
constexpr int kClearId = 101;
constexpr int kHelpId = 102;
constexpr int kQuitId = 103;
constexpr int kNameBoxId = 108;
constexpr int kAnswerAreaId = 109;  // the answer rectangle's window, which draws nothing
constexpr int kViewPaneId = 0xE900;

// Waits until bCondition() holds, handling this thread's messages meanwhile (the
// help stand-in answers the viewer's synchronous calls). False on timeout.
inline bool WaitFor(const std::function<bool()>& bCondition, DWORD nTimeoutMs = kWaitMs)
{
    return testsupport::WaitFor(bCondition, nTimeoutMs);
}

// The folders and files of the test run, made once: an install folder with a copy
// of NamesGlossary.exe, the test database, a copy of it without its marker file,
// a database whose index is not an index, and an empty "disc" folder. Windows
// paths, each ending in a backslash.
struct ViewerFiles
{
    std::string strRoot;
    std::string strInstall;    // LinDir: holds NamesGlossary.exe; the help file would be here
    std::string strDatabase;   // the test database with its marker
    std::string strNoMarker;   // the same tables, no "ngdb.id"
    std::string strBadIndex;   // marker and tables, but a ".tre" that is not an index
    std::string strEmptyDisc;  // a folder with nothing in it
    std::string strExe;        // strInstall + "NamesGlossary.exe"
};
const ViewerFiles& Files();

// C:\windows\tamber.ini, the settings file.
std::string SettingsPath();
using testsupport::WindowsPathOf;

// Writes C:\windows\tamber.ini, section "Lin7m" (CD2Path empty).
void WriteSettings(const std::string& strLinDir, const std::string& strCdPath, const std::string& strNgPath);
// The usual settings: install folder, and the test database as NGPath and CDPath.
void WriteDefaultSettings();

// One run of the viewer. The destructor ends a copy that is still running.
class CViewer
{
public:
    CViewer() = default;
    ~CViewer();
    CViewer(const CViewer&) = delete;
    CViewer& operator=(const CViewer&) = delete;

    // Runs strExe (a copy of the program elsewhere) instead of Files().strExe,
    // in its own folder.
    void UseProgram(const std::string& strExe) { m_strExe = strExe; }
    // Starts the program; false when it could not be started.
    bool Launch(const std::string& strArguments = std::string());
    // Launch, then waits until the main window is shown with its name box, and
    // makes it the foreground window with the focus in the name box.
    bool Start(const std::string& strArguments = std::string());

    // Waits for the process to end (handling messages meanwhile); its exit code,
    // or STILL_ACTIVE on timeout.
    DWORD WaitForExit(DWORD nTimeoutMs = kWaitMs);
    // Quits with Alt+Q, as a user would, once the viewer is in front again; the
    // exit code, or STILL_ACTIVE. Under Wine a help viewer can take the focus back
    // just as the key is sent, so the key is sent again, a bounded number of
    // times, while the viewer still runs.
    DWORD QuitWithKey();
    bool HasExited() const;

    HWND Main() const { return m_hMain; }
    HWND View() const;
    HWND Control(int nId) const;
    HWND NameBox() const { return Control(kNameBoxId); }
    HWND AnswerArea() const { return Control(kAnswerAreaId); }
    DWORD ThreadId() const { return m_nThreadId; }

    // The window that has the keyboard focus in the viewer's thread, or null.
    HWND Focus() const;
    // A visible message box (#32770) owned by the main window, or null.
    HWND MessageBoxWindow() const;
    // Waits for a message box other than hPrevious; null on timeout.
    HWND WaitForMessageBox(HWND hPrevious = nullptr) const;
    // Returns when the viewer's thread is back at a message loop, so that anything
    // a command does synchronously (a message box it opens) has happened.
    void Sync() const;

    // Screen point of a client point of the view.
    POINT ViewToScreen(int x, int y) const;
    // The pixels on the screen inside a rectangle of the view's client area, row by row.
    std::vector<COLORREF> ViewPixels(const RECT& rect) const;
    // Pixels of colour exactly clr inside a rectangle of the view's client area.
    int CountViewPixels(const RECT& rect, COLORREF clr) const;
    int AnswerInkPixels() const { return CountViewPixels(kAnswerArea, kAnswerInk); }

private:
    PROCESS_INFORMATION m_pi{};
    std::string m_strExe;  // empty: Files().strExe
    HWND m_hMain = nullptr;
    DWORD m_nThreadId = 0;
};

// Input, sent to whichever window has the keyboard or lies under the mouse.
using testsupport::CentreOf;
using testsupport::ClickAt;
using testsupport::MakeForeground;
using testsupport::MoveMouseTo;
using testsupport::PressKey;
using testsupport::PressKeys;
using testsupport::RightClickAt;
using testsupport::TypeCharacters;
using testsupport::TypeText;
// Ctrl+Shift+C, which copies the answer.
inline void PressCopyKeys()
{
    PressKeys({VK_CONTROL, VK_SHIFT, 'C'});
}

// The text of a window of any process (WM_GETTEXT), and its length.
std::string TextOf(HWND hWnd);
int TextLengthOf(HWND hWnd);
// The message text of a message box: its one static control with text.
std::string MessageTextOf(HWND hBox);

// The help viewer's windows: the visible top-level windows of processes other
// than this test and, when given, the viewer.
std::vector<HWND> HelpViewerWindows(const CViewer* pViewer = nullptr);
// The text pane of a help viewer's window (its RichEdit control), or null.
HWND TextPaneOf(HWND hHelpWindow);

// The clipboard's text in both formats: CF_TEXT as it is, CF_UNICODETEXT in
// UTF-16 (each empty when the clipboard holds no text); false when the clipboard
// cannot be opened.
bool ReadClipboard(std::string& strText, std::wstring& strUnicode);

// A stand-in for the help system: a window of the class that WinHelpA looks for,
// which records each request (Wine's help protocol: WM_COPYDATA carrying the
// command, the data and the help file's path).
class CHelpStandIn
{
public:
    struct Request
    {
        UINT nCommand;
        LONG nData;
        std::string strFile;
    };

    CHelpStandIn();
    ~CHelpStandIn();
    CHelpStandIn(const CHelpStandIn&) = delete;
    CHelpStandIn& operator=(const CHelpStandIn&) = delete;

    const std::vector<Request>& Requests() const { return m_requests; }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    std::vector<Request> m_requests;
};

// A plain top-level window of this process over the whole screen, shown and
// activated while it lives: it covers the viewer.
class CCoverWindow
{
public:
    CCoverWindow();
    ~CCoverWindow();
    CCoverWindow(const CCoverWindow&) = delete;
    CCoverWindow& operator=(const CCoverWindow&) = delete;
    HWND Get() const { return m_hWnd; }

private:
    HWND m_hWnd = nullptr;
};
