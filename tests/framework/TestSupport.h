// Test support for the framework and shell suites: the application object of a
// test and running posted messages (tests/support/AfxMessageBoxScript.h answers
// their message boxes).
#pragma once

#include <windows.h>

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
