// The application object with its document template: opening, command routing,
// the pre-translation path, closing, the entry, the message box and dialog colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/MessageMap.h"
#include "framework/View.h"
#include "shell/resources/resource.h"
#include "tests/framework/TestSupport.h"
#include "tests/support/AfxMessageBoxScript.h"
#include "tests/support/WindowSearch.h"

namespace
{

// Drives a small application object through a document template built from a recording document
// and view, and checks what each step leaves behind. Handlers append strings to g_events, and
// tests compare the whole list, so a missing, extra or reordered call fails. The live counters
// rise and fall in constructors and destructors and show whether teardown really deleted the
// objects. Later tests run the same classes through AfxWinMain, and the last ones check message
// box styles and dialog colours. The event list is shared by the whole program, so a test must
// clear it before relying on its contents.
constexpr UINT kTestEditId = 108;  // a child control of the test view, beside the routed commands

std::vector<std::string> g_events;
// Neither this count nor the one for views is reset between tests, so an object leaked by one test
// also upsets the zero or one expected by a later one.
int g_nLiveDocs = 0;
int g_nLiveViews = 0;
// When set, CTestDoc::OnOpenDocument still records its event but returns FALSE without calling the
// base class, which is how a failing load is simulated.
bool g_bFailOpen = false;

class CTestDoc : public CDocument
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CTestDoc() { ++g_nLiveDocs; }
    ~CTestDoc() override { --g_nLiveDocs; }
    BOOL OnOpenDocument(LPCSTR lpszPathName) override
    {
        g_events.push_back(std::string("open ") + lpszPathName);
        return g_bFailOpen ? FALSE : CDocument::OnOpenDocument(lpszPathName);
    }
    BOOL OnNewDocument() override
    {
        g_events.push_back("new");
        return CDocument::OnNewDocument();
    }
    void OnPrevPane() { g_events.push_back("doc command"); }
};
// The template is given only the address of this record, so the creation function in it is what
// lets the framework make a CTestDoc without knowing the type.
const CRuntimeClass CTestDoc::s_runtimeClass = {"CTestDoc", &CreateObjectOf<CTestDoc>,
                                                &CDocument::s_runtimeClass};
// The document, view and application classes each map a different command, so the string in
// g_events tells which of the three objects a command reached.
const MessageEntry CTestDoc::s_messageEntries[] = {
    MapCommand<ID_PREV_PANE, &CTestDoc::OnPrevPane>(),
};
const MessageMap CTestDoc::s_messageMap = MakeMessageMap(&CDocument::s_messageMap, s_messageEntries);

// A view with one edit control; it consumes F2 in its pre-translation.
class CTestView : public CView
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CTestView() { ++g_nLiveViews; }
    ~CTestView() override { --g_nLiveViews; }
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override
    {
        g_events.push_back("initial update");
        CView::OnInitialUpdate();
    }
    // TRUE means the key is consumed and must not be looked at further. Other messages get FALSE,
    // which leaves them free to be matched against the main window's accelerators.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F2)
        {
            g_events.push_back("view pretranslate");
            return TRUE;
        }
        return FALSE;
    }
    // The base class goes first, and its -1 is passed on because that result makes the window
    // creation fail. The edit box can be created here since the view's own window already exists
    // while WM_CREATE is being handled.
    int OnCreate(LPCREATESTRUCTA lpCreateStruct)
    {
        if (CView::OnCreate(lpCreateStruct) == -1)
            return -1;
        m_edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 100, 30}, this, kTestEditId);
        return 0;
    }
    void OnNextPane() { g_events.push_back("view command"); }

    CEdit m_edit;
};
const CRuntimeClass CTestView::s_runtimeClass = {"CTestView", &CreateObjectOf<CTestView>,
                                                 &CView::s_runtimeClass};
const MessageEntry CTestView::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CTestView::OnCreate>(),
    MapCommand<ID_NEXT_PANE, &CTestView::OnNextPane>(),
};
const MessageMap CTestView::s_messageMap = MakeMessageMap(&CView::s_messageMap, s_messageEntries);

class CRoutingApp : public CTestApp
{
    NG_DECLARE_MESSAGE_MAP()

public:
    void OnSave() { g_events.push_back("app command"); }
};
// File New is mapped here explicitly to the inherited CWinApp::OnFileNew; the test that sends
// ID_FILE_NEW depends on this entry.
const MessageEntry CRoutingApp::s_messageEntries[] = {
    MapCommand<ID_FILE_SAVE, &CRoutingApp::OnSave>(),
    MapCommand<ID_FILE_NEW, &CWinApp::OnFileNew>(),
};
const MessageMap CRoutingApp::s_messageMap = MakeMessageMap(&CWinApp::s_messageMap, s_messageEntries);

class AppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_events.clear();
        g_bFailOpen = false;
        // The fixture hands the template over and keeps no pointer to it. Nothing is opened yet,
        // so a test has no main window until it calls OpenDocumentFile.
        m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CTestDoc::s_runtimeClass,
                                                    &CFrameWnd::s_runtimeClass, &CTestView::s_runtimeClass));
    }

    // The cast holds because the template above names CFrameWnd as its frame class. The result is
    // null before a document is opened and again after the main window has closed.
    CFrameWnd* MainFrame() { return static_cast<CFrameWnd*>(m_app.m_pMainWnd); }

    CRoutingApp m_app;
};

TEST_F(AppTest, OpeningCreatesDocumentFrameAndViewAndShowsTheMainWindow)
{
    testsupport::CAfxMessageBoxScript boxes;
    CDocument* pDoc = m_app.OpenDocumentFile("IDB_BACKDROP");
    ASSERT_NE(pDoc, nullptr);
    ASSERT_NE(MainFrame(), nullptr);
    CView* pView = MainFrame()->GetActiveView();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->GetDocument(), pDoc);
    EXPECT_EQ(MainFrame()->GetActiveDocument(), pDoc);
    // The document is asked to load before the view gets its initial update, so a view can rely on
    // its document's contents in OnInitialUpdate.
    EXPECT_EQ(g_events, (std::vector<std::string>{"open IDB_BACKDROP", "initial update"}));
    EXPECT_TRUE(MainFrame()->IsWindowVisible());
    EXPECT_EQ(m_app.m_nCmdShow, -1);  // the start-up show command is used once
    EXPECT_STREQ(pDoc->GetPathName(), "IDB_BACKDROP");
    EXPECT_FALSE(pDoc->IsModified());

    // New reuses the document and frame.
    g_events.clear();
    // The pointer is saved before the command so that the comparison below can show the same frame
    // is still in use. The live count of 1 likewise shows that no second document was made.
    CFrameWnd* pFrame = MainFrame();
    ::SendMessageA(pFrame->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_NEW, 1), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"new", "initial update"}));
    EXPECT_EQ(MainFrame(), pFrame);
    EXPECT_EQ(g_nLiveDocs, 1);
    EXPECT_TRUE(boxes.All().empty());
}

TEST_F(AppTest, ClosingTheMainWindowAsksNothingAndTearsEverythingDown)
{
    testsupport::CAfxMessageBoxScript boxes;
    ASSERT_NE(m_app.OpenDocumentFile("x"), nullptr);
    // Both handles are copied now because closing deletes the view and clears m_pMainWnd, after
    // which they could no longer be reached through MainFrame().
    HWND hFrame = MainFrame()->m_hWnd;
    HWND hView = MainFrame()->GetActiveView()->m_hWnd;
    HMENU hMenu = ::GetMenu(hFrame);
    EXPECT_NE(hMenu, nullptr);  // a plain frame keeps the menu of its resource

    ::SendMessageA(hFrame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(boxes.All().empty());
    EXPECT_FALSE(::IsWindow(hFrame));
    EXPECT_FALSE(::IsWindow(hView));
    EXPECT_EQ(g_nLiveViews, 0);
    EXPECT_EQ(g_nLiveDocs, 0);
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_TRUE(PumpMessages());  // the message loop is told to end
}

TEST_F(AppTest, AFailedOpenDestroysWhatItCreated)
{
    g_bFailOpen = true;
    // A refused load must give a null result and leave neither a main window nor a live document
    // or view, so the caller has nothing to clean up.
    EXPECT_EQ(m_app.OpenDocumentFile("x"), nullptr);
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(g_nLiveViews, 0);
    EXPECT_EQ(g_nLiveDocs, 0);
    PumpMessages();
}

TEST_F(AppTest, CommandsGoToViewThenDocumentThenFrameThenApplication)
{
    ASSERT_NE(m_app.OpenDocumentFile("x"), nullptr);
    HWND hFrame = MainFrame()->m_hWnd;
    // Each command goes to the frame window, with 1 in the high word as an accelerator would send
    // it. ID_EDIT_UNDO has no recording handler, so four commands add three strings to the two
    // left by opening, five in all.
    for (UINT nId : {ID_NEXT_PANE, ID_PREV_PANE, ID_FILE_SAVE, ID_EDIT_UNDO})
        ::SendMessageA(hFrame, WM_COMMAND, MAKEWPARAM(nId, 1), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"open x", "initial update", "view command", "doc command",
                                                  "app command"}));
}

TEST_F(AppTest, KeysGoToTheWindowAndItsParentsFirstThenToTheMainWindowsAccelerators)
{
    ASSERT_NE(m_app.OpenDocumentFile("x"), nullptr);
    auto* pView = static_cast<CTestView*>(MainFrame()->GetActiveView());
    g_events.clear();

    // The message is built by hand and passed straight to PreTranslateMessage, so no loop runs and
    // the edit box never receives the key. Its handle is the edit box's, which makes the search
    // start at the child and move up to the view.
    MSG msg{pView->m_edit.m_hWnd, WM_KEYDOWN, VK_F2, 0, 0, {0, 0}};
    EXPECT_TRUE(m_app.PreTranslateMessage(&msg));  // the view, parent of the edit box, took it
    msg.wParam = VK_F6;                            // accelerator: F6 is ID_NEXT_PANE
    // The view declines F6, so the accelerator turns it into ID_NEXT_PANE, which is routed back to
    // the view's OnNextPane. That is the "view command" expected below.
    EXPECT_TRUE(m_app.PreTranslateMessage(&msg));
    msg.wParam = VK_F7;  // nobody's
    EXPECT_FALSE(m_app.PreTranslateMessage(&msg));
    msg.message = WM_MOUSEMOVE;  // not a keyboard message
    msg.wParam = VK_F2;
    EXPECT_FALSE(m_app.PreTranslateMessage(&msg));
    EXPECT_EQ(g_events, (std::vector<std::string>{"view pretranslate", "view command"}));

    // A window outside the main window gets no accelerators of it.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    MSG outside{other.m_hWnd, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
    EXPECT_FALSE(m_app.PreTranslateMessage(&outside));
    EXPECT_EQ(g_events.size(), 2u);
}

// The entry: InitInstance, Run, ExitInstance; the exit code is ExitInstance's.
class CEntryApp : public CTestApp
{
public:
    BOOL InitInstance() override
    {
        g_events.push_back("init");
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CTestDoc::s_runtimeClass,
                                              &CFrameWnd::s_runtimeClass, &CTestView::s_runtimeClass));
        if (!m_bSucceed)
        {
            // Opening here and then returning FALSE leaves the framework to remove the window,
            // which the failed start-up test checks.
            OpenDocumentFile("x");  // a window left behind by a failed start-up
            return FALSE;
        }
        if (OpenDocumentFile("x") == nullptr)
            return FALSE;
        // Posted, not sent: the close waits in the queue until Run's loop fetches it. A sent
        // WM_CLOSE would tear the window down before Run had started.
        m_pMainWnd->PostMessage(WM_CLOSE);
        return TRUE;
    }
    int Run() override
    {
        g_events.push_back("run");
        return CWinApp::Run();
    }
    int ExitInstance() override
    {
        g_events.push_back("exit");
        // Recorded at this moment because the order matters: the main window has to be gone by the
        // time ExitInstance runs, after a normal run and after a failed start alike.
        m_bMainWindowGone = m_pMainWnd == nullptr;
        return 7;
    }

    bool m_bSucceed = true;
    bool m_bMainWindowGone = false;
};

TEST(EntryTest, RunsInitInstanceTheLoopAndExitInstance)
{
    g_events.clear();
    // AfxWinMain takes no application argument, so the object has to exist before the call.
    CEntryApp app;
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(nullptr), const_cast<LPSTR>("ignored"), SW_SHOWNORMAL), 7);
    EXPECT_EQ(g_events, (std::vector<std::string>{"init", "open x", "initial update", "run", "exit"}));
    EXPECT_TRUE(app.m_bMainWindowGone);
    EXPECT_EQ(g_nLiveDocs, 0);
    EXPECT_STREQ(app.m_pszAppName, "Name Glossary");  // string 57344
}

TEST(EntryTest, AFailedStartUpSkipsTheLoopAndLeavesNoWindow)
{
    g_events.clear();
    CEntryApp app;
    app.m_bSucceed = false;
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(nullptr), const_cast<LPSTR>(""), SW_SHOWNORMAL), 7);
    // There is no "run" between the opening and the exit, yet ExitInstance is still called and its
    // 7 is still the exit code.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init", "open x", "initial update", "exit"}));
    EXPECT_TRUE(app.m_bMainWindowGone);
    EXPECT_EQ(g_nLiveViews, 0);
}

TEST(MessageBoxTest, CaptionIsTheApplicationTitleAndOwnerTheMainWindow)
{
    CTestApp app;
    testsupport::CAfxMessageBoxScript boxes(IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Name not found."), IDCANCEL);
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app.m_pMainWnd = &main;
    EXPECT_EQ(AfxMessageBox("Please insert Lineor Disk 1", MB_OKCANCEL | MB_ICONEXCLAMATION), IDCANCEL);
    // The window object is declared after the application and so is destroyed first; clearing the
    // pointer keeps the application from holding the address of a dead object.
    app.m_pMainWnd = nullptr;

    ASSERT_EQ(boxes.All().size(), 2u);
    EXPECT_EQ(boxes.All()[0].m_strText, "Name not found.");
    EXPECT_EQ(boxes.All()[0].m_strCaption, "Name Glossary");
    EXPECT_EQ(boxes.All()[0].m_pOwner, nullptr);
    EXPECT_EQ(boxes.All()[0].m_nStyle, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.All()[1].m_pOwner, main.m_hWnd);
    EXPECT_EQ(boxes.All()[1].m_nStyle, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
}

TEST(MessageBoxTest, ExclamationIsAddedOnlyWithoutAnIconAndForTheFourCommonButtonSets)
{
    struct Case
    {
        UINT nType;
        UINT nShown;
    };
    // For example, MB_OKCANCEL with MB_DEFBUTTON2 is 0x101 and becomes 0x131 once the 0x30
    // exclamation icon is added: the default-button flag does not count as an icon. MB_YESNO with
    // the question icon, 0x24, already has one and stays as it is.
    const Case cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION},
        {MB_OKCANCEL, MB_OKCANCEL | MB_ICONEXCLAMATION},
        {MB_YESNO, MB_YESNO | MB_ICONEXCLAMATION},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONEXCLAMATION},
        {MB_RETRYCANCEL, MB_RETRYCANCEL},
        {MB_ABORTRETRYIGNORE, MB_ABORTRETRYIGNORE},
        {MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONINFORMATION},
        {MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_ICONQUESTION},
        {MB_OK | MB_ICONHAND, MB_OK | MB_ICONHAND},
        {MB_OKCANCEL | MB_DEFBUTTON2, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxMessageBoxStyle(c.nType), c.nShown) << "style " << c.nType;
}

// Dialog colours: a timer running inside the box's modal loop looks at the box.
struct ColourProbe
{
    LRESULT hBrush = 0;
    // The colours start as CLR_INVALID, so a value that the probe never filled in cannot pass for
    // an expected colour.
    COLORREF clrBrush = CLR_INVALID;
    COLORREF clrText = CLR_INVALID;
    COLORREF clrTextBk = CLR_INVALID;
    bool bFound = false;
    WPARAM nEndCommand = IDOK;
} g_probe;

// Until a visible dialog is found, the callback returns with the timer still running, so it tries
// again at the next tick. Once found, the timer is killed first, so the probe runs once per box.
// The end command is posted, which lets the callback finish before the box closes.
void CALLBACK ProbeDialog(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    HWND hDialog = testsupport::FindThreadWindow(&testsupport::IsVisibleDialog);
    if (hDialog == nullptr)
        return;
    ::KillTimer(nullptr, nTimer);
    g_probe.bFound = true;
    // The memory device context stands in for the one a dialog would paint with. The brush comes
    // back as the message result, while the text and background colours are left in the context,
    // so they are read only after WM_CTLCOLORSTATIC has been sent.
    HDC hDC = ::CreateCompatibleDC(nullptr);
    g_probe.hBrush = ::SendMessageA(hDialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hDC),
                                    reinterpret_cast<LPARAM>(hDialog));
    LOGBRUSH lb{};
    if (::GetObjectA(reinterpret_cast<HGDIOBJ>(g_probe.hBrush), sizeof lb, &lb) == sizeof lb)
        g_probe.clrBrush = lb.lbColor;
    ::SendMessageA(hDialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hDC),
                   reinterpret_cast<LPARAM>(hDialog));
    g_probe.clrText = ::GetTextColor(hDC);
    g_probe.clrTextBk = ::GetBkColor(hDC);
    ::DeleteDC(hDC);
    ::PostMessageA(hDialog, WM_COMMAND, g_probe.nEndCommand, 0);
}

class CAboutTestDlg : public CDialog
{
public:
    CAboutTestDlg() : CDialog(IDD_ABOUTBOX) {}
    int m_nExchanges = 0;

protected:
    void DoDataExchange(CDataExchange*) override { ++m_nExchanges; }
};

TEST(DialogColorsTest, MessageBoxesAndDialogsOfTheProgramArePaintedInTheChosenColours)
{
    CTestApp app;
    app.SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));

    g_probe = ColourProbe{};
    ::SetTimer(nullptr, 0, 20, &ProbeDialog);
    // The system's own MessageBoxA is called directly, showing that the chosen colours also reach
    // boxes not opened through AfxMessageBox.
    EXPECT_EQ(::MessageBoxA(nullptr, "Couldn't load background", nullptr, MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_TRUE(g_probe.bFound);
    EXPECT_EQ(g_probe.clrBrush, RGB(192, 192, 192));
    EXPECT_EQ(g_probe.clrText, RGB(0, 0, 0));
    EXPECT_EQ(g_probe.clrTextBk, RGB(192, 192, 192));

    // Our own dialog box, the About box: Cancel (Esc, the close box) ends it.
    g_probe = ColourProbe{};
    g_probe.nEndCommand = IDCANCEL;
    CAboutTestDlg dlg;
    ::SetTimer(nullptr, 0, 20, &ProbeDialog);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_TRUE(g_probe.bFound);
    EXPECT_EQ(g_probe.clrBrush, RGB(192, 192, 192));
    EXPECT_EQ(dlg.m_nExchanges, 1);  // into the controls at start; nothing read on Cancel
    EXPECT_EQ(dlg.m_hWnd, nullptr);

    // The fresh probe is back to ending the box with IDOK. The same dialog object is run again, so
    // its count goes on from 1: one exchange at the start and one on OK make 3.
    g_probe = ColourProbe{};
    ::SetTimer(nullptr, 0, 20, &ProbeDialog);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nExchanges, 3);  // and out of them on OK
}

}  // namespace
