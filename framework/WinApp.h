// CWinApp: the one application object, the program's entry (AfxWinMain), the
// message loop with its pre-translation path, and the document templates.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/CmdTarget.h"

class CDocument;
class CSingleDocTemplate;
class CWnd;

// The string of the application title.
constexpr UINT kAppTitleStringId = 57344;

class CWinApp : public CCmdTarget
{
    NG_DECLARE_MESSAGE_MAP()

public:
    // Becomes the application object of AfxGetApp. Without a name the title is
    // loaded from string 57344 at start-up (AfxWinInit).
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    // Deletes the templates, ends the dialog colours; no longer the application.
    ~CWinApp() override;

    // Called once after AfxWinInit; FALSE ends the program at once. TRUE here.
    virtual BOOL InitInstance();
    // The message loop, which takes the messages in their wide form; returns the
    // WM_QUIT code when the loop ends.
    virtual int Run();
    // Called once after the loop has ended, or after InitInstance returned FALSE;
    // its result is the program's exit code. Here: the WM_QUIT code (0 if none).
    virtual int ExitInstance();
    // Offers a keyboard message (WM_KEYFIRST..WM_KEYLAST) to the window it is for
    // and each of its parents up to the main window (PreTranslateMessage), then to
    // the main window's accelerators (TranslateAcceleratorW), but only when the
    // window is the main window or inside it. TRUE when consumed.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // Dialog boxes and message boxes that this thread creates get this background
    // and text colour from now on.
    void SetDialogBkColor(COLORREF clrCtlBk = RGB(192, 192, 192), COLORREF clrCtlText = RGB(0, 0, 0));

    // Takes ownership of the template. Opening goes to the first one.
    void AddDocTemplate(CSingleDocTemplate* pTemplate);
    // Opens a document through the first template; null without one or on failure.
    CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    // The standard New and Open commands.
    void OnFileNew();
    void OnFileOpen();
    // Asks the user for a file to open (the system's Open dialog, owned by the
    // main window): TRUE with the name in pszPath (nSize bytes), FALSE when cancelled.
    virtual BOOL DoPromptFileName(LPSTR pszPath, DWORD nSize);

    // Sets the application title: the name given to the constructor, else string
    // 57344, else the program's file name without directory and extension.
    void LoadAppTitle();

    LPCSTR m_pszAppName;  // the application title, caption of AfxMessageBox
    HINSTANCE m_hInstance;
    LPSTR m_lpCmdLine;
    int m_nCmdShow;    // the start-up show command; -1 once the main window used it
    CWnd* m_pMainWnd;  // null until a frame becomes the main window, and again after it is gone

private:
    char m_szAppName[256];
    LPCSTR m_lpszGivenName;
    std::vector<CSingleDocTemplate*> m_templates;
    int m_nExitCode;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's instance handle, which also holds its resources.
HINSTANCE AfxGetInstanceHandle();

// The framework's start-up: keeps the instance, command line and show command in
// the application object and loads the title. FALSE without an application object.
BOOL AfxWinInit(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow);
// The program: AfxWinInit, InitInstance, Run when it succeeded (else the main
// window, if any, is destroyed), then ExitInstance, whose result it returns.
int AfxWinMain(HINSTANCE hInstance, LPSTR lpCmdLine, int nCmdShow);

// Told by CWnd when a window object's window is gone: the main window ends the
// message loop and the application forgets it.
void AfxWindowGone(CWnd* pWnd);
