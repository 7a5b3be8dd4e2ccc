// CViewApp: the single-instance guard, start-up, shut-down and the About command;
// and the program's one application object.
#include "shell/ViewApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ViewerContext.h"
#include "framework/DocTemplate.h"
#include "framework/MessageBox.h"
#include "framework/MessageMap.h"
#include "screen/HistView.h"
#include "screen/LookupMessages.h"
#include "screen/ViewDoc.h"
#include "shell/AboutDlg.h"
#include "shell/MainFrame.h"
#include "shell/resources/resource.h"

const MessageEntry CViewApp::s_messageEntries[] = {
    MapCommand<ID_APP_ABOUT, &CViewApp::OnAppAbout>(),
    MapCommand<ID_FILE_NEW, &CWinApp::OnFileNew>(),
    MapCommand<ID_FILE_OPEN, &CWinApp::OnFileOpen>(),
};
const MessageMap CViewApp::s_messageMap = MakeMessageMap(&CWinApp::s_messageMap, s_messageEntries);

CViewApp::CViewApp()
    : CWinApp(nullptr), InstallPaths{}, m_nSavedErrorMode(0),
      m_engineContext(CEngineContext::ForFolder(nullptr))
{
    InstallPaths.LinDir = nullptr;
}

// ExitInstance has released LinDir already.
CViewApp::~CViewApp() = default;

void CViewApp::EndProgram(int nStatus) const
{
    std::exit(nStatus);
}

const char* CViewApp::GetInstallFolder() const
{
    return InstallPaths.LinDir != nullptr ? InstallPaths.LinDir : "";
}

bool CViewApp::ActivateRunningCopy()
{
    HWND hWnd = ::FindWindowA(nullptr, kMainWindowTitle);
    if (hWnd == nullptr)
        return false;
    // The pop-up is looked up before the window itself is activated: Wine counts
    // that activation as the window's own, and would then answer the window.
    HWND hPopup = ::GetLastActivePopup(hWnd);
    ::SetForegroundWindow(hWnd);
    ::SetForegroundWindow(hPopup);
    if (::IsIconic(hWnd))
        ::ShowWindow(hWnd, SW_SHOWNORMAL);
    ::BringWindowToTop(hWnd);
    ::BringWindowToTop(hPopup);
    return true;
}

BOOL CViewApp::InitInstance()
{
    char szGuardName[64];
    std::snprintf(szGuardName, sizeof szGuardName, kGuardNameFormat, kMainWindowTitle);
    // The handle stays open until the process ends, so the name stays taken for
    // the whole run; only its existence counts.
    HANDLE hGuard = ::CreateMutexA(nullptr, TRUE, szGuardName);
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
    {
        ActivateRunningCopy();
        return FALSE;
    }

    // The first copy (also when no guard could be made at all).
    SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
    // The view gets this application's inputs through its creation context.
    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CViewDoc::s_runtimeClass,
                                          &CMainFrame::s_runtimeClass, &CHistView::s_runtimeClass, this));
    // Before the view exists: its engine objects need the install directory.
    ReadInstallPaths();
    if (hGuard != nullptr)
        ::ReleaseMutex(hGuard);

    // Creates document, frame and view; the document ignores the name.
    OpenDocumentFile("IDB_BACKDROP");
    if (m_pMainWnd == nullptr)
        return FALSE;  // the picture failed to load; the document has said so

    static_cast<CMainFrame*>(m_pMainWnd)->ActivateFrame(SW_SHOWNORMAL);
    m_pMainWnd->SetWindowText(kMainWindowTitle);
    m_nSavedErrorMode = ::SetErrorMode(kRunErrorMode);
    return TRUE;
}

int CViewApp::ExitInstance()
{
    if (m_nSavedErrorMode != 0)
        ::SetErrorMode(m_nSavedErrorMode);
    m_engineContext = CEngineContext::ForFolder(nullptr);
    ReleaseInstallPaths(InstallPaths);
    // The framework's own exit processing (profile settings) is not run.
    return 0;
}

void CViewApp::GetProgramFolder(char* pszOut, DWORD nSize)
{
    if (nSize == 0)
        return;
    pszOut[0] = '\0';
    const DWORD nLength = ::GetModuleFileNameA(nullptr, pszOut, nSize);
    if (nLength == 0 || nLength >= nSize)
    {
        pszOut[0] = '\0';  // cut: no folder rather than a wrong one
        return;
    }
    char* pszSlash = std::strrchr(pszOut, '\\');
    if (pszSlash == nullptr)
        pszOut[0] = '\0';
    else
        *pszSlash = '\0';
}

void CViewApp::ReadInstallPaths()
{
    char szProgramFolder[MAX_PATH + 1];
    GetProgramFolder(szProgramFolder, sizeof szProgramFolder);
    ::ReadInstallPaths(InstallPaths, szProgramFolder);
    // The disc is asked for in the application's message box: caption "Name
    // Glossary", the main window as owner.
    m_engineContext = MakeViewerContext(InstallPaths, ViewerDiscPrompt());
}

void CViewApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

// The program's one application object, made during static initialisation.
CViewApp g_theApp;
