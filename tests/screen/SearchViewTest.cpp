// The search view inside a test program under Wine, for what a user cannot see
// reliably: the controls' ids, styles and order, the answer text composed from a
// real lookup, the large-font placement of Help and Quit, the answer to the dialog
// manager's default-button query, and the engine objects of a view destroyed
// while its lookup shows a message box.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ResultList.h"
#include "engine/ViewerContext.h"
#include "framework/DocTemplate.h"
#include "screen/ControlIds.h"
#include "screen/HistView.h"
#include "screen/ViewDoc.h"
#include "screen/ViewerHost.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "shell/MainFrame.h"
#include "shell/resources/resource.h"
#include "tests/framework/TestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tools/ngdb/build/DbBuilder.h"

// The search view with a look at its engine objects' owner.
class CProbeView : public CHistView
{
    NG_DECLARE_RUNTIME_CLASS()

public:
    std::weak_ptr<CViewEngine> Engine() const { return m_pEngine; }
};
const CRuntimeClass CProbeView::s_runtimeClass = {"CProbeView", &CreateObjectOf<CProbeView>,
                                                  &CHistView::s_runtimeClass};

namespace
{
// The application of a test, handing its search view the viewer's context over the
// test's settings, as the program's application does.
class CHostApp : public CTestApp, public CViewerHost
{
public:
    const CEngineContext& GetEngineContext() const override { return m_context; }
    const char* GetInstallFolder() const override { return m_paths.LinDir != nullptr ? m_paths.LinDir : ""; }

    InstallPaths m_paths{};
    CEngineContext m_context = CEngineContext::ForFolder(nullptr);
};

const char kSource[] = "SMITH\tan occupational name for a worker in metal.\tOld English\tEngland\n"
                       "ABCDEFGHIJKLMNOPQRS\ta name of nineteen letters.\tTest\tNowhere\n"
                       "O\ta grandson.\n";

std::unique_ptr<testsupport::CTempDir> g_pRootFolder;  // the suite's files, removed at its end
std::string g_strRoot;                                 // that folder's Windows path ending in a backslash

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT ChildRect(HWND hChild)
{
    RECT rect{};
    ::GetWindowRect(hChild, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(hChild), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

class SearchViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_pRootFolder = std::make_unique<testsupport::CTempDir>();
        g_strRoot = g_pRootFolder->AsSetting();
        const std::string strSource = g_strRoot + "glossary.txt";
        ASSERT_TRUE(testsupport::WriteFile(strSource, kSource));
        ASSERT_EQ(BuildDatabase(strSource, g_strRoot + "db\\", kDefaultRecordSize, stderr), 0);
    }

    static void TearDownTestSuite() { g_pRootFolder.reset(); }

    // Gives the application its settings (install directory: the test folder,
    // database and disc: the test database) and opens the document, which makes
    // frame and view as start-up does.
    void SetUp() override
    {
        const std::string strDatabase = g_strRoot + "db\\";
        SetMessageBoxRoute(&AfxMessageBoxRoute);
        InstallPaths& paths = m_app.m_paths;
        paths.LinDir = new char[g_strRoot.size() + 1];
        std::memcpy(paths.LinDir, g_strRoot.c_str(), g_strRoot.size() + 1);
        std::snprintf(paths.CDPath, sizeof paths.CDPath, "%s", strDatabase.c_str());
        std::snprintf(paths.NGPath, sizeof paths.NGPath, "%s", strDatabase.c_str());
        m_app.m_context = MakeViewerContext(paths);

        m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CViewDoc::s_runtimeClass,
                                                    &CMainFrame::s_runtimeClass,
                                                    &CProbeView::s_runtimeClass));
        ASSERT_NE(m_app.OpenDocumentFile("IDB_BACKDROP"), nullptr);
        ASSERT_NE(m_app.m_pMainWnd, nullptr);
        m_pView = static_cast<CProbeView*>(static_cast<CMainFrame*>(m_app.m_pMainWnd)->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
        m_pView->UpdateWindow();
        PumpMessages();
    }

    void TearDown() override
    {
        if (m_app.m_pMainWnd != nullptr)
            m_app.m_pMainWnd->DestroyWindow();
        PumpMessages();
        ReleaseInstallPaths(m_app.m_paths);
        SetMessageBoxRoute(nullptr);
    }

    // Types into the name box and runs command 1, as Enter does.
    void Search(const char* pszTyped)
    {
        ::SetWindowTextA(m_pView->m_pEdit->m_hWnd, pszTyped);
        m_pView->SendMessage(WM_COMMAND, IDC_SEARCH_BUTTON, 0);
    }

    std::string Answer()
    {
        std::vector<char> buffer(5000);
        m_pView->BuildAnswer(buffer.data(), buffer.size());
        return buffer.data();
    }

    CHostApp m_app;
    CProbeView* m_pView = nullptr;
};

TEST_F(SearchViewTest, ControlsInCreationOrderWithTheirIdsAndStyles)
{
    struct Control
    {
        const char* pszClass;
        int nId;
        DWORD dwStyle;
    };
    const DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const Control expected[] = {
        {"Button", IDC_SEARCH_BUTTON, kButton | BS_DEFPUSHBUTTON},
        {"Button", IDC_CLEAR_BUTTON, kButton | BS_PUSHBUTTON},
        {"Button", IDC_HELP_BUTTON, kButton | BS_PUSHBUTTON},
        {"Button", IDC_QUIT_BUTTON, kButton | BS_PUSHBUTTON},
        // The answer's window: no tab stop (checked below), so Tab from it goes on
        // to the name box and the keyboard order of the five controls is kept.
        {"NgWnd", IDC_ANSWER_AREA, WS_CHILD | WS_VISIBLE},
        // The edit control draws WS_BORDER itself and drops the bit.
        {"Edit", IDC_NAME_BOX, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL},
    };
    HWND hChild = ::GetWindow(m_pView->m_hWnd, GW_CHILD);
    for (const Control& c : expected)
    {
        ASSERT_NE(hChild, nullptr) << "missing control " << c.nId;
        char szClass[32] = "";
        ::GetClassNameA(hChild, szClass, sizeof szClass);
        EXPECT_STRCASEEQ(szClass, c.pszClass);
        EXPECT_EQ(::GetDlgCtrlID(hChild), c.nId);
        const DWORD dwStyle = static_cast<DWORD>(::GetWindowLongA(hChild, GWL_STYLE));
        EXPECT_EQ(dwStyle & c.dwStyle, c.dwStyle) << "control " << c.nId;
        if (std::strcmp(c.pszClass, "Button") == 0)
        {
            EXPECT_EQ(dwStyle & BS_TYPEMASK, c.dwStyle & BS_TYPEMASK) << "control " << c.nId;
        }
        EXPECT_EQ(dwStyle & WS_TABSTOP, c.dwStyle & WS_TABSTOP) << "control " << c.nId;
        hChild = ::GetWindow(hChild, GW_HWNDNEXT);
    }
    EXPECT_EQ(hChild, nullptr);

    EXPECT_EQ(::SendMessageA(m_pView->m_pEdit->m_hWnd, EM_GETLIMITTEXT, 0, 0), 50);
}

TEST_F(SearchViewTest, TheAnswerIsTheNameInCapitalsAndTheComposedEntryText)
{
    const std::string strLabel = ", is thought to have been derived from:  ";
    struct Case
    {
        const char* pszTyped;
        std::string strAnswer;
    };
    const Case cases[] = {
        {"smith", "The name, SMITH" + strLabel + "an occupational name for a worker in metal.\r\n\r\n"},
        // Only the first 19 characters are read from the box.
        {"abcdefghijklmnopqrsTUVWXY",
         "The name, ABCDEFGHIJKLMNOPQRS" + strLabel + "a name of nineteen letters.\r\n\r\n"},
        {"O", "The name, O" + strLabel + "a grandson."},  // a single field: no blank line behind it
    };
    for (const Case& c : cases)
    {
        Search(c.pszTyped);
        EXPECT_EQ(Answer(), c.strAnswer) << c.pszTyped;
        EXPECT_FALSE(m_pView->m_bBusy);
    }

    // Clear: no answer, an empty name box.
    m_pView->SendMessage(WM_COMMAND, IDC_CLEAR_BUTTON, 0);
    EXPECT_EQ(Answer(), "");
    EXPECT_EQ(::GetWindowTextLengthA(m_pView->m_pEdit->m_hWnd), 0);
}

TEST_F(SearchViewTest, HelpAndQuitMoveUpOnlyForALargeSystemFont)
{
    // The first paint has measured the system font (below 20 pixels under Wine).
    EXPECT_EQ(g_bFirstDraw, 0);
    HWND hHelp = m_pView->m_pHelpButton->m_hWnd;
    HWND hQuit = m_pView->m_pQuitButton->m_hWnd;
    EXPECT_TRUE(SameRect(ChildRect(hHelp), RECT{219, 426, 315, 446}));
    EXPECT_TRUE(SameRect(ChildRect(hQuit), RECT{320, 426, 416, 446}));

    m_pView->ApplyLargeFontLayout(19);
    EXPECT_TRUE(SameRect(ChildRect(hHelp), RECT{219, 426, 315, 446}));
    m_pView->ApplyLargeFontLayout(20);
    EXPECT_TRUE(SameRect(ChildRect(hHelp), RECT{219, 423, 315, 443}));
    EXPECT_TRUE(SameRect(ChildRect(hQuit), RECT{320, 423, 416, 443}));
}

TEST_F(SearchViewTest, PaletteNoticeAndDefaultButtonQueryAreAnswered0)
{
    // WM_USER is also DM_GETDEFID: 0 makes the dialog manager fall back to id 1.
    EXPECT_EQ(m_pView->SendMessage(WM_USER, reinterpret_cast<WPARAM>(m_pView->m_hWnd), 0), 0);
    EXPECT_EQ(m_pView->SendMessage(DM_GETDEFID, 0, 0), 0);
}

// The message boxes of the next test: the first destroys the main window (as a
// shutdown would) while the lookup is inside it.
struct DestroyingBoxes
{
    static int Handler(LPCSTR lpszText, LPCSTR, UINT, HWND)
    {
        s_texts.push_back(lpszText != nullptr ? lpszText : "");
        if (s_texts.size() > 1)
            return IDCANCEL;
        s_bEngineAliveInBox = !s_engine.expired();
        AfxGetMainWnd()->DestroyWindow();
        s_bEngineAliveAfterDestroy = !s_engine.expired();
        return IDOK;
    }
    static std::vector<std::string> s_texts;
    static std::weak_ptr<CViewEngine> s_engine;
    static bool s_bEngineAliveInBox;
    static bool s_bEngineAliveAfterDestroy;
};
std::vector<std::string> DestroyingBoxes::s_texts;
std::weak_ptr<CViewEngine> DestroyingBoxes::s_engine;
bool DestroyingBoxes::s_bEngineAliveInBox = false;
bool DestroyingBoxes::s_bEngineAliveAfterDestroy = false;

TEST_F(SearchViewTest, TheViewsEngineObjectsAreThoseOfItsSharedHolder)
{
    const std::shared_ptr<CViewEngine> pEngine = m_pView->Engine().lock();
    ASSERT_NE(pEngine, nullptr);
    ASSERT_NE(pEngine->GetResults(), nullptr);
    EXPECT_EQ(m_pView->GetTable(), pEngine->GetTable());
    EXPECT_EQ(m_pView->GetQuery(), pEngine->GetQuery());
    EXPECT_EQ(m_pView->GetResults(), pEngine->GetResults());
    Search("smith");
    EXPECT_EQ(pEngine->GetResults()->GetCount(), 1);  // the search filled the holder's list
}

TEST_F(SearchViewTest, AViewDestroyedInsideItsLookupsMessageBoxKeepsTheEngineUntilTheLookupReturns)
{
    // Folders without the marker: the lookup asks for the disc.
    const std::string strNoDisc = g_strRoot + "no-disc\\";
    std::snprintf(m_app.m_paths.CDPath, sizeof m_app.m_paths.CDPath, "%s", strNoDisc.c_str());
    std::snprintf(m_app.m_paths.NGPath, sizeof m_app.m_paths.NGPath, "%s", strNoDisc.c_str());
    DestroyingBoxes::s_engine = m_pView->Engine();
    AfxMessageBoxHandler pfnPrevious = AfxSetMessageBoxHandler(&DestroyingBoxes::Handler);

    ::SetWindowTextA(m_pView->m_pEdit->m_hWnd, "SMITH");
    HWND hView = m_pView->m_hWnd;
    m_pView = nullptr;  // deleted during the search
    ::SendMessageA(hView, WM_COMMAND, IDC_SEARCH_BUTTON, 0);
    AfxSetMessageBoxHandler(pfnPrevious);

    ASSERT_FALSE(DestroyingBoxes::s_texts.empty());
    EXPECT_EQ(DestroyingBoxes::s_texts[0], kInsertDiscPrompt);
    EXPECT_TRUE(DestroyingBoxes::s_bEngineAliveInBox);
    EXPECT_TRUE(DestroyingBoxes::s_bEngineAliveAfterDestroy);  // the view is gone, the lookup runs on
    EXPECT_TRUE(g_bViewDestroyed);
    EXPECT_FALSE(::IsWindow(hView));
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_TRUE(DestroyingBoxes::s_engine.expired());  // deleted once the lookup returned
}

}  // namespace
