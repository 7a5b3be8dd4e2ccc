// CWinApp: the application object, the entry, the message loop and the templates.
#include "framework/WinApp.h"

#include <commdlg.h>

#include <cstring>

#include "framework/DialogColors.h"
#include "framework/DocTemplate.h"
#include "framework/Wnd.h"

namespace
{

// Runs the program around a single application object, which its constructor publishes in g_pApp
// and the Afx functions read. AfxWinMain stores the start-up values and the title through
// AfxWinInit, then calls InitInstance, Run and ExitInstance in that order. Run gives each message
// to PreTranslateMessage first and dispatches it only when nothing there consumed it. Losing the
// main window reaches AfxWindowGone, whose quit message ends the loop. File commands go to the
// first registered template.
CWinApp* g_pApp = nullptr;

// Copies at most nSize - 1 characters of pszSource and terminates the copy.
void CopyText(char* pszTarget, size_t nSize, const char* pszSource)
{
    // nSize must be at least 1, since nSize - 1 would wrap at 0. A 256-byte target takes at most
    // 255 characters, leaving index 255 for the terminator.
    size_t nLength = ::strnlen(pszSource, nSize - 1);
    std::memcpy(pszTarget, pszSource, nLength);
    pszTarget[nLength] = '\0';
}

}  // namespace

const MessageMap CWinApp::s_messageMap = {&CCmdTarget::s_messageMap, nullptr, 0};

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr), m_hInstance(nullptr), m_lpCmdLine(nullptr), m_nCmdShow(SW_SHOWNORMAL),
      m_pMainWnd(nullptr), m_szAppName{}, m_lpszGivenName(lpszAppName), m_nExitCode(0)
{
    g_pApp = this;
    // Points into the object's own buffer, so the pointer stays valid while LoadAppTitle rewrites
    // the text behind it.
    m_pszAppName = m_szAppName;
}

CWinApp::~CWinApp()
{
    for (CSingleDocTemplate* pTemplate : m_templates)
        delete pTemplate;
    m_templates.clear();
    AfxDisableDialogColors();
    // An application object constructed later has replaced the pointer and must stay registered.
    if (g_pApp == this)
        g_pApp = nullptr;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    // Before AfxWinInit has stored a handle, the module handle of the running executable serves
    // instead.
    if (g_pApp != nullptr && g_pApp->m_hInstance != nullptr)
        return g_pApp->m_hInstance;
    return ::GetModuleHandleA(nullptr);
}

void AfxWindowGone(CWnd* pWnd)
{
    if (g_pApp != nullptr && g_pApp->m_pMainWnd == pWnd)
    {
        // Cleared before the quit is posted, so messages still handled until WM_QUIT arrives find
        // no main window.
        g_pApp->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

void CWinApp::LoadAppTitle()
{
    m_szAppName[0] = '\0';
    // Only a null name falls through to the resource; an empty one counts as given and leaves the
    // title empty.
    if (m_lpszGivenName != nullptr)
    {
        CopyText(m_szAppName, sizeof m_szAppName, m_lpszGivenName);
    }
    else if (::LoadStringA(AfxGetInstanceHandle(), kAppTitleStringId, m_szAppName, sizeof m_szAppName) <= 0)
    {
        // No title string: the program's file name without directory and extension.
        char szPath[MAX_PATH] = "";
        ::GetModuleFileNameA(nullptr, szPath, sizeof szPath);
        szPath[sizeof szPath - 1] = '\0';
        const char* pszName = szPath;
        for (const char* p = szPath; *p != '\0'; ++p)
        {
            // Each separator moves the start past it: C:\Tools\view.exe ends at view.exe, and
            // cutting at the last dot leaves view.
            if (*p == '\\' || *p == '/' || *p == ':')
                pszName = p + 1;
        }
        CopyText(m_szAppName, sizeof m_szAppName, pszName);
        char* pszDot = std::strrchr(m_szAppName, '.');
        if (pszDot != nullptr)
            *pszDot = '\0';
    }
    m_szAppName[sizeof m_szAppName - 1] = '\0';
}

BOOL AfxWinInit(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow)
{
    if (g_pApp == nullptr)
        return FALSE;
    g_pApp->m_hInstance = hInstance;
    g_pApp->m_lpCmdLine = lpCmdLine;
    g_pApp->m_nCmdShow = nCmdShow;
    // Comes after m_hInstance is set, because the title string is looked up through
    // AfxGetInstanceHandle.
    g_pApp->LoadAppTitle();
    return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow)
{
    if (!AfxWinInit(hInstance, lpCmdLine, nCmdShow))
        return 0;
    CWinApp* pApp = g_pApp;
    if (!pApp->InitInstance())
    {
        // Leave no window behind a start-up that gave up.
        if (pApp->m_pMainWnd != nullptr)
            pApp->m_pMainWnd->DestroyWindow();
        // Run is skipped here, so a quit message posted by destroying the main window is not read
        // and m_nExitCode keeps its initial 0.
        return pApp->ExitInstance();
    }
    pApp->Run();
    return pApp->ExitInstance();
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;)
    {
        // Wide: a character typed into a wide window (the name box) reaches it as
        // typed; an ANSI loop would pass it through the system's code page. ANSI
        // windows get their messages converted as before.
        BOOL bResult = ::GetMessageW(&msg, nullptr, 0, 0);
        if (bResult == 0)
        {
            m_nExitCode = static_cast<int>(msg.wParam);
            break;
        }
        // GetMessageW reports an error with -1, which is nonzero; without this test the loop would
        // dispatch a message that was never filled in.
        if (bResult == -1)
            break;
        if (!PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return m_nExitCode;
}

int CWinApp::ExitInstance()
{
    return m_nExitCode;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || pMsg->hwnd == nullptr)
        return FALSE;
    HWND hMain = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    bool bInsideMain = false;
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr;)
    {
        // The window may be destroyed by a handler: look each step up afresh.
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hMain)
        {
            bInsideMain = true;
            break;
        }
        // GetParent returns the owner for a popup, so the walk stops at the first window that is
        // not a child. Keys typed in a dialog owned by the main window therefore don't trigger its
        // accelerators.
        const bool bChild = (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) != 0;
        hWnd = bChild ? ::GetParent(hWnd) : nullptr;
    }
    // A handler in the walk may have destroyed the main window, so the member is tested again
    // although hMain was taken earlier.
    if (!bInsideMain || m_pMainWnd == nullptr)
        return FALSE;
    HACCEL hAccel = m_pMainWnd->GetDefaultAccelerator();
    return hAccel != nullptr && ::TranslateAcceleratorW(hMain, hAccel, pMsg) != 0;
}

void CWinApp::SetDialogBkColor(COLORREF clrCtlBk, COLORREF clrCtlText)
{
    AfxEnableDialogColors(clrCtlBk, clrCtlText);
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* pTemplate)
{
    if (pTemplate != nullptr)
        m_templates.push_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (m_templates.empty())
        return nullptr;
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    // The dialog reads this buffer as its initial file name, so it must start as an empty string.
    char szPath[MAX_PATH] = "";
    if (DoPromptFileName(szPath, sizeof szPath))
        OpenDocumentFile(szPath);
}

BOOL CWinApp::DoPromptFileName(LPSTR pszPath, DWORD nSize)
{
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    // The list is pairs of label and pattern ended by an extra null, which the literal's own
    // terminator supplies.
    ofn.lpstrFilter = "All Files (*.*)\0*.*\0";
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = nSize;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    return ::GetOpenFileNameA(&ofn);
}
