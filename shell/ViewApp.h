// shell/: CViewApp, the application object — one copy per desktop, start-up
// through the document template, the directory settings, shut-down with exit
// code 0 — and the About command.
#pragma once

#include "engine/EngineContext.h"
#include "framework/WinApp.h"
#include "screen/ViewerHost.h"
#include "settings/InstallPaths.h"

// The title of the main window, and the text by which a second copy finds the first.
constexpr const char* kMainWindowTitle = "Names Glossary";
// The format of the guard mutex's name, filled with kMainWindowTitle.
constexpr const char* kGuardNameFormat = "PreventAnother%s";
// The process error mode while the program runs.
constexpr UINT kRunErrorMode = SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS;  // 0x8001

class CViewApp : public CWinApp, public CViewerHost
{
    NG_DECLARE_MESSAGE_MAP()

public:
    // No application name: the title comes from string 57344, "Name Glossary".
    CViewApp();
    ~CViewApp() override;

    // Only the first copy goes on: a second one brings the first copy's window
    // (and its last active pop-up) forward and answers FALSE. The first sets grey
    // dialog colours, registers the template (resource 2, CViewDoc, CMainFrame,
    // CHistView), reads the settings, opens the document "IDB_BACKDROP" (which
    // creates frame and view), shows the frame normally, sets its title and the
    // error mode 0x8001. FALSE when the document could not be opened.
    BOOL InitInstance() override;
    // Restores the error mode (when one was saved), releases the settings; 0.
    int ExitInstance() override;

    // Reads InstallPaths from "tamber.ini" in the Windows directory or, when that
    // has no section "Lin7m", from "tamber.ini" beside the program, where folders
    // may be relative to the program's folder.
    void ReadInstallPaths();

    // The search view's inputs, from InstallPaths: the database in NGPath, the
    // scratch file in LinDir, the data-disc check over NGPath and CDPath with the
    // viewer's prompt in the application's message box (an open that met a swap
    // throughout asks for the disc too).
    const CEngineContext& GetEngineContext() const override { return m_engineContext; }
    // LinDir ("" until the settings are read).
    const char* GetInstallFolder() const override;
    // std::exit(nStatus): after "wrong file format!", status 1.
    [[noreturn]] void EndProgram(int nStatus) const override;
    // Command 57664: the About box, modally.
    void OnAppAbout();

    ::InstallPaths InstallPaths;  // the directory settings, for the whole run
    UINT m_nSavedErrorMode;       // the mode before start-up set its own; 0 until then

private:
    // The folder of this program's file, without a final backslash, into pszOut
    // of nSize bytes; empty when the system cannot name it in full.
    static void GetProgramFolder(char* pszOut, DWORD nSize);
    // Brings the window of the copy already running forward; false when it has
    // no window (with its title) yet.
    static bool ActivateRunningCopy();
    CEngineContext m_engineContext;
};
