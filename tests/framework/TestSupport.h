// Test support for the framework and shell suites: the application object of a
// test, running posted messages, and a scripted AfxMessageBox.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/MessageBox.h"
#include "framework/WinApp.h"

// An application object initialised as the framework's entry would do it; at the
// end of the test it destroys a main window left behind and drops WM_QUIT.
class CTestApp : public CWinApp
{
public:
    CTestApp();
    ~CTestApp() override;
};

// Dispatches every message waiting for this thread through the application's
// pre-translation path; returns true when WM_QUIT was among them.
bool PumpMessages();

// Records every AfxMessageBox while alive and answers with nAnswer.
class CScriptedMessageBoxes
{
public:
    struct Shown
    {
        std::string strText;
        std::string strCaption;
        UINT nType;
        HWND hWndOwner;
    };

    explicit CScriptedMessageBoxes(int nAnswer = IDOK);
    ~CScriptedMessageBoxes();

    const std::vector<Shown>& GetShown() const { return m_shown; }

private:
    static int Handler(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType, HWND hWndOwner);

    std::vector<Shown> m_shown;
    int m_nAnswer;
    AfxMessageBoxHandler m_pfnPrevious;
};
