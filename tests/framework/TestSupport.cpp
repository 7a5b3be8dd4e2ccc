// Test support: the test application object and the message pump.
#include "tests/framework/TestSupport.h"

#include "framework/Wnd.h"

// Starts the framework for a test, runs the thread's waiting messages on demand, and empties the
// queue when the application object goes.
CTestApp::CTestApp()
{
    AfxWinInit(::GetModuleHandleA(nullptr), const_cast<LPSTR>(""), SW_SHOWNORMAL);
}

CTestApp::~CTestApp()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->DestroyWindow();
    MSG msg;
    // Destroying a window can leave messages posted to this thread. Taking them out here keeps
    // them, and any WM_QUIT, from the next test's pump.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message != WM_QUIT)
            ::DispatchMessageA(&msg);
    }
}

bool PumpMessages()
{
    bool bQuit = false;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            bQuit = true;
            continue;
        }
        CWinApp* pApp = AfxGetApp();
        if (pApp == nullptr || !pApp->PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return bQuit;
}
