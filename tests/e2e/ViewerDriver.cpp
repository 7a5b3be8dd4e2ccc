// The end-to-end driver: the test run's files and settings, the viewer process,
// and reading windows, focus, the clipboard and screen pixels back.
#include "tests/e2e/ViewerDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/support/FileBytes.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/TempDir.h"
#include "tools/ngdb/builder/DbBuilder.h"

namespace
{

// The test glossary: an ordinary name, one whose explanation runs on below the
// answer rectangle, a name of exactly 19 characters, and one whose explanation
// has an ampersand (the painting takes it as a mnemonic prefix, a copy does not).
const char kGlossarySource[] =
    "SMITH\tan occupational name for a worker in metal.\tOld English\tEngland\n"
    "LONGFELLOW\ta nickname for a tall man, from the Middle English lang and felawe; the name was given "
    "to the tallest of a company, to a man who stood a head above his neighbours at market and at church, "
    "and now and then, as bynames often were, to a short man in jest; it is found first in the north and "
    "spread south with the wool trade, and the family that bore it gave the name to farms, lanes and a "
    "mill, so that later bearers of the name may descend from anyone who lived by one of them rather "
    "than from the tall man himself.\tMiddle English\tEngland\n"
    "ABCDEFGHIJKLMNOPQRS\ta name of nineteen letters.\tTest\tNowhere\n"
    "TANNER\ta worker of hides & skins.\tOld English\tEngland\n"
    "SMYTHE: see SMITH\n";

constexpr DWORD kWineHelpMagic = 0xA1DE505;  // Wine's WM_COPYDATA tag of WinHelpA
// The layout read in WindowProc adds up to this: two WORDs, two LONGs and two WORDs are
// 2+2+4+4+2+2 = 16 bytes. A shorter request is refused before its fields are read.
constexpr std::size_t kWineHelpHeaderSize = 16;

// The settings file as it stood before the run. It has meaning only when g_bHadSettings is true.
std::string g_strSavedSettings;
bool g_bHadSettings = false;
// The run's folder, removed with it.
std::unique_ptr<testsupport::CTempDir> g_pRoot;
ViewerFiles g_files;
// Set as the last step of SetUp, so an assertion that leaves SetUp early keeps it false and
// Files() reports that.
bool g_bFilesMade = false;

bool BuildTestDatabase(const std::string& strSource, const std::string& strFolder)
{
    return BuildDatabase(strSource, strFolder, kDefaultRecordSize, stderr) == BuildResult::Built;
}

// Makes the files once for the whole run, restores the settings file and removes
// the files at its end.
class CViewerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // This must come before any test writes settings, or the run would restore its own file. A
        // false result is taken to mean that there was no file, and TearDown then deletes the one
        // the tests left.
        g_bHadSettings = testsupport::ReadFile(SettingsPath(), g_strSavedSettings);

        g_pRoot = std::make_unique<testsupport::CTempDir>();
        ViewerFiles& f = g_files;
        f.strRoot = g_pRoot->AsSetting();
        f.strInstall = f.strRoot + "Names Glossary\\";
        f.strDatabase = f.strRoot + "db\\";
        f.strNoMarker = f.strRoot + "db-no-marker\\";
        f.strBadIndex = f.strRoot + "db-bad-index\\";
        f.strEmptyDisc = f.strRoot + "disc\\";
        f.strExe = f.strInstall + "NamesGlossary.exe";
        for (const std::string* p : {&f.strInstall, &f.strEmptyDisc})
            ::CreateDirectoryA(p->c_str(), nullptr);
        const std::string strBuilt = WindowsPathOf(NG_VIEWER_EXE);
        ASSERT_TRUE(::CopyFileA(strBuilt.c_str(), f.strExe.c_str(), FALSE)) << strBuilt;

        const std::string strSource = f.strRoot + "glossary.txt";
        ASSERT_TRUE(testsupport::WriteFile(strSource, kGlossarySource));
        // Each folder gets its own full build from the same source, so the damage done to two of
        // them below leaves strDatabase whole.
        for (const std::string* p : {&f.strDatabase, &f.strNoMarker, &f.strBadIndex})
            ASSERT_TRUE(BuildTestDatabase(strSource, *p)) << *p;
        ASSERT_TRUE(::DeleteFileA((f.strNoMarker + "ngdb.id").c_str()));
        // The marker stays in place here, so a search gets past the data-disc prompt and fails on
        // the index itself.
        ASSERT_TRUE(testsupport::WriteFile(f.strBadIndex + "nmean.tre", "this is not an index file"));
        g_bFilesMade = true;
    }

    void TearDown() override
    {
        if (g_bHadSettings)
            testsupport::WriteFile(SettingsPath(), g_strSavedSettings);
        else
            ::DeleteFileA(SettingsPath().c_str());
        g_pRoot.reset();
    }
};

// The comma expression registers the environment while statics are initialised, before the tests
// run, and yields true for the constant. GoogleTest owns the object and deletes it.
const bool g_bEnvironmentAdded = (::testing::AddGlobalTestEnvironment(new CViewerEnvironment), true);

}  // namespace

std::string SettingsPath()
{
    char szDir[MAX_PATH] = "";
    ::GetWindowsDirectoryA(szDir, sizeof szDir);
    return std::string(szDir) + "\\tamber.ini";
}

const ViewerFiles& Files()
{
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failed
    // SetUp the caller still gets the struct, possibly with empty or unfinished paths.
    EXPECT_TRUE(g_bFilesMade) << "the test run's files were not made";
    return g_files;
}

void WriteSettings(const std::string& strLinDir, const std::string& strCdPath, const std::string& strNgPath)
{
    // The whole file is replaced, so other sections in it are gone until TearDown restores the
    // saved copy.
    const std::string strText = "[Lin7m]\r\nLinDir=" + strLinDir + "\r\nCDPath=" + strCdPath +
                                "\r\nCD2Path=\r\nNGPath=" + strNgPath + "\r\n";
    ASSERT_TRUE(testsupport::WriteFile(SettingsPath(), strText));
}

void WriteDefaultSettings()
{
    // The order is LinDir, CDPath, NGPath. The database folder holds the marker, so a search with
    // these settings does not ask for the disc.
    WriteSettings(Files().strInstall, Files().strDatabase, Files().strDatabase);
}

CViewer::~CViewer()
{
    if (m_pi.hProcess != nullptr)
    {
        // TerminateProcess returns before the process is gone, hence the wait. A copy still alive
        // would be brought forward by the next test's start, which would then end at once.
        if (!HasExited())
        {
            ::TerminateProcess(m_pi.hProcess, 99);
            ::WaitForSingleObject(m_pi.hProcess, kWaitMs);
        }
        ::CloseHandle(m_pi.hProcess);
        ::CloseHandle(m_pi.hThread);
    }
}

// Launch once per object: another call would overwrite the handles in m_pi, which the destructor
// has to close.
bool CViewer::Launch(const std::string& strArguments)
{
    const std::string strExe = m_strExe.empty() ? Files().strExe : m_strExe;
    const std::string strFolder = strExe.substr(0, strExe.find_last_of('\\') + 1);
    // The quotes are needed because the install folder's name, "Names Glossary", contains a space.
    std::string strCommand = "\"" + strExe + "\"";
    if (!strArguments.empty())
        strCommand += " " + strArguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    return ::CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                            strFolder.c_str(), &si, &m_pi) != FALSE;
}

bool CViewer::Start(const std::string& strArguments)
{
    if (!Launch(strArguments))
        return false;
    ::WaitForInputIdle(m_pi.hProcess, kWaitMs);
    HWND hFound = nullptr;
    const bool bShown = WaitFor(
        [&]
        {
            hFound = testsupport::FindTopLevelWindow(
                [&](HWND hWnd)
                {
                    DWORD nProcessId = 0;
                    ::GetWindowThreadProcessId(hWnd, &nProcessId);
                    // The process id tells this run's window from that of another copy, which has
                    // the same title.
                    return nProcessId == m_pi.dwProcessId && testsupport::TitleOf(hWnd) == kViewerTitle &&
                           ::IsWindowVisible(hWnd);
                });
            // The window can be there before its children. GetDlgItem gives null for a missing
            // parent, so the nested call simply makes WaitFor try again.
            return hFound != nullptr && ::GetDlgItem(::GetDlgItem(hFound, kViewPaneId), kNameBoxId);
        });
    if (!bShown)
        return false;
    // Both members must be set before the wait below: NameBox() looks its control up from m_hMain,
    // and Focus() asks about m_nThreadId.
    m_hMain = hFound;
    m_nThreadId = ::GetWindowThreadProcessId(m_hMain, nullptr);
    return MakeForeground(m_hMain) && WaitFor([&] { return Focus() == NameBox(); });
}

bool CViewer::HasExited() const
{
    // A timeout of zero asks for the state without waiting. A viewer that was never launched
    // counts as exited.
    return m_pi.hProcess == nullptr || ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0;
}

DWORD CViewer::WaitForExit(DWORD nTimeoutMs)
{
    // Messages are handled while waiting: the viewer's last act can be a
    // synchronous call to the help stand-in.
    if (!WaitFor([&] { return HasExited(); }, nTimeoutMs))
        return STILL_ACTIVE;
    DWORD nExitCode = STILL_ACTIVE;
    ::GetExitCodeProcess(m_pi.hProcess, &nExitCode);
    return nExitCode;
}

DWORD CViewer::QuitWithKey()
{
    DWORD nExitCode = STILL_ACTIVE;
    for (int nTry = 0; nTry < 3 && nExitCode == STILL_ACTIVE; ++nTry)
    {
        if (!MakeForeground(m_hMain))
        {
            ADD_FAILURE() << "the viewer does not come to the front";
            break;
        }
        PressKey('Q', false, true);
        // The first two tries wait 5 seconds each and the last one kWaitMs, so a viewer that
        // ignores the key costs about 5+5+20 = 30 seconds of waiting.
        nExitCode = WaitForExit(nTry < 2 ? 5000 : kWaitMs);
    }
    return nExitCode;
}

HWND CViewer::View() const
{
    return ::GetDlgItem(m_hMain, kViewPaneId);
}

HWND CViewer::Control(int nId) const
{
    return ::GetDlgItem(View(), nId);
}

HWND CViewer::Focus() const
{
    // GetFocus would see this thread's own focus only, so the viewer's thread is asked about by
    // its id. The call fails unless cbSize is filled in.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(m_nThreadId, &info))
        return nullptr;
    return info.hwndFocus;
}

HWND CViewer::MessageBoxWindow() const
{
    // The owner test leaves out dialogs of other programs and of a second viewer.
    return testsupport::FindTopLevelWindow(
        [&](HWND hWnd)
        { return testsupport::IsVisibleDialog(hWnd) && ::GetWindow(hWnd, GW_OWNER) == m_hMain; });
}

HWND CViewer::WaitForMessageBox(HWND hPrevious) const
{
    HWND hBox = nullptr;
    WaitFor(
        [&]
        {
            hBox = MessageBoxWindow();
            // The data-disc prompt can come twice with the same text, so the handle is what tells
            // a new box from the one just answered. A caption that can be read shows that the box
            // is there and answering.
            return hBox != nullptr && hBox != hPrevious && ::IsWindow(hBox) && !TextOf(hBox).empty();
        });
    return hBox != hPrevious ? hBox : nullptr;
}

void CViewer::Sync() const
{
    // WM_NULL does nothing in the viewer; what counts is that the call returns once its thread has
    // handled the message. A timeout is not reported.
    DWORD_PTR nResult = 0;
    ::SendMessageTimeoutA(m_hMain, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &nResult);
    testsupport::PumpMessages();
}

POINT CViewer::ViewToScreen(int x, int y) const
{
    POINT pt = {x, y};
    ::ClientToScreen(View(), &pt);
    return pt;
}

std::vector<COLORREF> CViewer::ViewPixels(const RECT& rect) const
{
    // The pixels come from the screen, not from the window's own drawing, so whatever covers the
    // viewer is read instead.
    return testsupport::ScreenPixels(View(), rect);
}

int CViewer::CountViewPixels(const RECT& rect, COLORREF clr) const
{
    return testsupport::CountScreenPixels(View(), rect, clr);
}

std::string TextOf(HWND hWnd)
{
    char szText[1024] = "";
    DWORD_PTR nResult = 0;
    // The timeout keeps a hung viewer from hanging the test. A failure gives the same empty string
    // as an empty window; text beyond 1023 characters is cut.
    if (!::SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof szText, reinterpret_cast<LPARAM>(szText), SMTO_NORMAL,
                               kWaitMs, &nResult))
        return std::string();
    szText[sizeof szText - 1] = '\0';
    return szText;
}

int TextLengthOf(HWND hWnd)
{
    DWORD_PTR nResult = 0;
    // Failure is -1, not 0, so a wait for an empty box is not met by a window that does not
    // answer.
    if (!::SendMessageTimeoutA(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kWaitMs, &nResult))
        return -1;
    return static_cast<int>(nResult);
}

std::string MessageTextOf(HWND hBox)
{
    return testsupport::FirstStaticText(hBox, &TextOf);
}

std::vector<HWND> HelpViewerWindows(const CViewer* pViewer)
{
    // Stays 0 without a viewer, an id that no window's process has, so the filter below then
    // excludes just this test.
    DWORD nViewerProcess = 0;
    if (pViewer != nullptr)
        ::GetWindowThreadProcessId(pViewer->Main(), &nViewerProcess);
    return testsupport::TopLevelWindows(
        [&](HWND hWnd)
        {
            DWORD nProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &nProcess);
            return ::IsWindowVisible(hWnd) && nProcess != ::GetCurrentProcessId() &&
                   nProcess != nViewerProcess;
        });
}

HWND TextPaneOf(HWND hHelpWindow)
{
    // Comparing 8 characters without regard to case accepts every version of the control,
    // "RichEdit20A" for example.
    return testsupport::FindChildWindow(
        hHelpWindow,
        [](HWND hWnd) { return _strnicmp(testsupport::ClassNameOf(hWnd).c_str(), "RichEdit", 8) == 0; });
}

bool ReadClipboard(std::string& strText, std::wstring& strUnicode)
{
    if (!::OpenClipboard(nullptr))
        return false;
    // Cleared after the clipboard is open, so a false return leaves the caller's strings
    // untouched.
    strText.clear();
    strUnicode.clear();
    if (HANDLE hData = ::GetClipboardData(CF_TEXT))
    {
        const char* psz = static_cast<const char*>(::GlobalLock(hData));
        // The block can be larger than its text or lack a terminator, so its size bounds the
        // search. The handle belongs to the clipboard and is unlocked, not freed.
        if (psz != nullptr)
            strText.assign(psz, strnlen(psz, ::GlobalSize(hData)));
        ::GlobalUnlock(hData);
    }
    if (HANDLE hData = ::GetClipboardData(CF_UNICODETEXT))
    {
        const wchar_t* psz = static_cast<const wchar_t*>(::GlobalLock(hData));
        // GlobalSize counts bytes: a block of 20 bytes holds at most 10 UTF-16 units.
        if (psz != nullptr)
            strUnicode.assign(psz, wcsnlen(psz, ::GlobalSize(hData) / sizeof(wchar_t)));
        ::GlobalUnlock(hData);
    }
    ::CloseClipboard();
    return true;
}

CHelpStandIn::CHelpStandIn()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CHelpStandIn::WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "MS_WINHELP";  // the class WinHelpA looks for
    ::RegisterClassA(&wc);
    // Created without WS_VISIBLE: it can be found by its class but never shows on the screen or
    // takes the focus from the viewer.
    m_hWnd = ::CreateWindowExA(0, "MS_WINHELP", "help stand-in", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CHelpStandIn::~CHelpStandIn()
{
    ::DestroyWindow(m_hWnd);
    ::UnregisterClassA("MS_WINHELP", ::GetModuleHandleA(nullptr));
}

LRESULT CALLBACK CHelpStandIn::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // Null for messages sent during creation, since the pointer is stored after CreateWindowExA
    // returns; those go to the default procedure.
    auto* pThis = reinterpret_cast<CHelpStandIn*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (nMessage != WM_COPYDATA || pThis == nullptr)
        return ::DefWindowProcA(hWnd, nMessage, wParam, lParam);
    // The request: WORD size, WORD command, LONG data, LONG reserved, WORD offset
    // of the file name, WORD offset of extra data; the file name follows.
    const auto* pCopy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (pCopy->dwData != kWineHelpMagic || pCopy->cbData < kWineHelpHeaderSize)
        return FALSE;
    const auto* pBytes = static_cast<const unsigned char*>(pCopy->lpData);
    Request request{};
    WORD nCommand = 0;
    WORD nFileOffset = 0;
    // The fields are copied out with memcpy because the buffer is plain bytes with no promise of
    // alignment.
    std::memcpy(&nCommand, pBytes + 2, sizeof nCommand);
    std::memcpy(&request.nData, pBytes + 4, sizeof request.nData);
    std::memcpy(&nFileOffset, pBytes + 12, sizeof nFileOffset);
    request.nCommand = nCommand;
    // Offset 0 means no file name. With 40 bytes of data and offset 16, at most 40-16 = 24 bytes
    // are searched for the terminator.
    if (nFileOffset != 0 && nFileOffset < pCopy->cbData)
    {
        const char* pszFile = reinterpret_cast<const char*>(pBytes + nFileOffset);
        request.strFile.assign(pszFile, strnlen(pszFile, pCopy->cbData - nFileOffset));
    }
    // The sender's buffer is valid only while this message is handled, so the record keeps its own
    // copies.
    pThis->m_requests.push_back(request);
    return TRUE;
}

CCoverWindow::CCoverWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = &::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    // Black differs from kAnswerInk, so the count of answer ink falls to 0 while the cover is up.
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "NgE2eCover";
    ::RegisterClassA(&wc);
    // The class stays registered after the first cover. Registering it again for a later one
    // fails, and the window is made from the existing class.
    m_hWnd = ::CreateWindowExA(0, "NgE2eCover", "cover", WS_POPUP | WS_VISIBLE, 0, 0,
                               ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), nullptr,
                               nullptr, wc.hInstance, nullptr);
    MakeForeground(m_hWnd);
    testsupport::PumpMessages();
}

CCoverWindow::~CCoverWindow()
{
    ::DestroyWindow(m_hWnd);
    testsupport::PumpMessages();
}
