// The search view inside a test program under Wine, for what a user cannot see
// reliably: the controls' ids, styles and order, the answer text composed from a
// real lookup, the large-font placement of Help and Quit, the answer to the dialog
// manager's default-button query, the message boxes of a lookup's outcomes, and
// the engine objects of a view destroyed while its lookup shows a message box.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/ViewerContext.h"
#include "framework/DocTemplate.h"
#include "screen/ControlIds.h"
#include "screen/HistView.h"
#include "screen/LookupMessages.h"
#include "screen/ViewDoc.h"
#include "screen/ViewerHost.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "shell/MainFrame.h"
#include "shell/resources/resource.h"
#include "tests/framework/TestSupport.h"
#include "tests/support/AfxMessageBoxScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"
#include "tools/ngdb/builder/DbBuilder.h"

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
// What the test hands its search view through the document template, as the
// program's application hands its own: the viewer's context over the test's
// settings. The end of the program is only recorded. The test's application is no
// host itself, so a view that looked for its host anywhere but in its creation
// context would find none.
class CTestHost : public CViewerHost
{
public:
    const CEngineContext& GetEngineContext() const override { return m_context; }
    const char* GetInstallFolder() const override { return m_paths.LinDir != nullptr ? m_paths.LinDir : ""; }
    void EndProgram(int nStatus) const override { m_vecEnds.push_back(nStatus); }

    InstallPaths m_paths{};
    CEngineContext m_context = CEngineContext::ForFolder(nullptr);
    mutable std::vector<int> m_vecEnds;  // the statuses EndProgram was asked for, in order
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
        ASSERT_EQ(BuildDatabase(strSource, g_strRoot + "db\\", kDefaultRecordSize, stderr),
                  BuildResult::Built);
    }

    static void TearDownTestSuite() { g_pRootFolder.reset(); }

    // Gives the application its settings (install directory: the test folder,
    // database and disc: the test database) and opens the document, which makes
    // frame and view as start-up does.
    void SetUp() override
    {
        const std::string strDatabase = g_strRoot + "db\\";
        InstallPaths& paths = m_host.m_paths;
        paths.LinDir = new char[g_strRoot.size() + 1];
        std::memcpy(paths.LinDir, g_strRoot.c_str(), g_strRoot.size() + 1);
        std::snprintf(paths.CDPath, sizeof paths.CDPath, "%s", strDatabase.c_str());
        std::snprintf(paths.NGPath, sizeof paths.NGPath, "%s", strDatabase.c_str());
        m_host.m_context = MakeViewerContext(paths, ViewerDiscPrompt());

        // The view finds its host in its creation context, as the program's does.
        m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CViewDoc::s_runtimeClass,
                                                    &CMainFrame::s_runtimeClass, &CProbeView::s_runtimeClass,
                                                    &m_host));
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
        ReleaseInstallPaths(m_host.m_paths);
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

    CTestHost m_host;  // outlives the application and its windows
    CTestApp m_app;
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
    // Folders without the marker: the lookup asks for the disc. The first prompt
    // destroys the main window (as a shutdown would) and is answered OK; the
    // second is answered Cancel.
    const std::string strNoDisc = g_strRoot + "no-disc\\";
    std::snprintf(m_host.m_paths.CDPath, sizeof m_host.m_paths.CDPath, "%s", strNoDisc.c_str());
    std::snprintf(m_host.m_paths.NGPath, sizeof m_host.m_paths.NGPath, "%s", strNoDisc.c_str());
    const std::weak_ptr<CViewEngine> engine = m_pView->Engine();
    bool bEngineAliveInBox = false;
    bool bEngineAliveAfterDestroy = false;
    bool bGoneAfterDestroy = false;
    testsupport::CAfxMessageBoxScript boxes;
    boxes.QueueAnswer(IDOK);
    boxes.SetOnShow(
        [&](std::size_t nShown)
        {
            if (nShown != 1)
                return;
            bEngineAliveInBox = !engine.expired();
            AfxGetMainWnd()->DestroyWindow();
            const std::shared_ptr<CViewEngine> pEngine = engine.lock();
            bEngineAliveAfterDestroy = pEngine != nullptr;
            bGoneAfterDestroy = pEngine != nullptr && pEngine->IsViewGone();
        });

    ::SetWindowTextA(m_pView->m_pEdit->m_hWnd, "SMITH");
    HWND hView = m_pView->m_hWnd;
    m_pView = nullptr;  // deleted during the search
    ::SendMessageA(hView, WM_COMMAND, IDC_SEARCH_BUTTON, 0);

    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kInsertDiscPrompt, kInsertDiscPrompt}));
    EXPECT_TRUE(bEngineAliveInBox);
    EXPECT_TRUE(bEngineAliveAfterDestroy);  // the view is gone, the lookup runs on
    EXPECT_TRUE(bGoneAfterDestroy);         // and its engine objects say so
    EXPECT_FALSE(::IsWindow(hView));
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_TRUE(engine.expired());  // deleted once the lookup returned
    EXPECT_TRUE(m_host.m_vecEnds.empty());
}

// What the view says for each outcome of a lookup: its words in the application's
// message box, OK and the exclamation icon; nothing for a hit or a declined disc;
// and after "wrong file format!" has been closed, the end with status 1.
TEST_F(SearchViewTest, EachLookupOutcomeIsSaidInItsMessageBox)
{
    const UINT kWarning = MB_OK | MB_ICONEXCLAMATION;
    const struct
    {
        LookupOutcome m_outcome;
        const char* m_pszText;  // nullptr: no box
        bool m_bEnds;
    } aCases[] = {
        {LookupOutcome::Found, nullptr, false},
        {LookupOutcome::NotFound, "Name not found.", false},
        {LookupOutcome::DiscDeclined, nullptr, false},
        {LookupOutcome::NoTable, nullptr, false},
        {LookupOutcome::TextFileMissing, "ext", false},
        {LookupOutcome::RecordFileMissing, "cor", false},
        {LookupOutcome::WrongFormat, "wrong file format!", true},
        {LookupOutcome::Busy, kDatabaseBusyMessage, false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(static_cast<int>(c.m_outcome));
        testsupport::CAfxMessageBoxScript boxes;
        m_host.m_vecEnds.clear();
        std::size_t nEndsInBox = 0;
        boxes.SetOnShow([&](std::size_t) { nEndsInBox = m_host.m_vecEnds.size(); });
        ShowLookupOutcome(c.m_outcome, &m_host);
        if (c.m_pszText == nullptr)
        {
            EXPECT_TRUE(boxes.All().empty());
        }
        else
        {
            ASSERT_EQ(boxes.All().size(), 1u);
            EXPECT_EQ(boxes.All()[0].m_strText, c.m_pszText);
            EXPECT_EQ(boxes.All()[0].m_nStyle, kWarning);
            EXPECT_EQ(boxes.All()[0].m_strCaption, "Name Glossary");
            EXPECT_EQ(boxes.All()[0].m_pOwner, m_app.m_pMainWnd->m_hWnd);
        }
        EXPECT_EQ(nEndsInBox, 0u);  // the box first, then the end
        EXPECT_EQ(m_host.m_vecEnds, c.m_bEnds ? std::vector<int>{1} : std::vector<int>{});
    }
    testsupport::CAfxMessageBoxScript boxes(IDOK);
    ShowLookupOutcome(LookupOutcome::WrongFormat, nullptr);  // without a host nothing ends
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{"wrong file format!"});
    boxes.Clear();

    // The disc prompt and the query's refusal, as the viewer shows them.
    const DiscPrompt prompt = ViewerDiscPrompt();
    EXPECT_EQ(prompt.Ask(), IDOK);
    ShowQueryError(kNameTooLongError);
    ASSERT_EQ(boxes.All().size(), 2u);
    EXPECT_EQ(boxes.All()[0].m_strText, kInsertDiscPrompt);
    EXPECT_EQ(boxes.All()[0].m_nStyle, static_cast<UINT>(MB_OKCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.All()[1].m_strText, "query error: last name is too long.\n");
    EXPECT_EQ(boxes.All()[1].m_nStyle, kWarning);  // OK, and the exclamation the box adds
}

// A search in a folder whose index is not an index: "wrong file format!", then the
// end with status 1 (which this test's host only records).
TEST_F(SearchViewTest, AnIndexThatIsNotAnIndexEndsTheProgramAfterItsMessage)
{
    const std::string strBad = g_strRoot + "bad-index\\";
    ::CreateDirectoryA(strBad.c_str(), nullptr);
    for (const char* pszFile : {"nmean.ext", "nmean.cor", "ngdb.id"})
        ASSERT_TRUE(::CopyFileA((g_strRoot + "db\\" + pszFile).c_str(), (strBad + pszFile).c_str(), FALSE));
    ASSERT_TRUE(testsupport::WriteFile(strBad + "nmean.tre", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x05"));
    std::snprintf(m_host.m_paths.NGPath, sizeof m_host.m_paths.NGPath, "%s", strBad.c_str());

    testsupport::CAfxMessageBoxScript boxes;
    std::size_t nEndsInBox = 0;
    boxes.SetOnShow([&](std::size_t) { nEndsInBox = m_host.m_vecEnds.size(); });
    Search("smith");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"wrong file format!"});
    EXPECT_EQ(nEndsInBox, 0u);
    EXPECT_EQ(m_host.m_vecEnds, std::vector<int>{1});
}

}  // namespace
