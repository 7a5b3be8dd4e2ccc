// Test support: the test application object, the message pump and the scripted
// message boxes.
#include "tests/framework/TestSupport.h"

#include "framework/Wnd.h"

namespace
{
// Gives tests an application object, a message pump that stops when the queue is empty, and
// recorded message boxes. The box handler is a static function without an object, so it reaches
// the current recorder through this pointer, which the recorder's constructor sets and its
// destructor clears.
CScriptedMessageBoxes* g_pScripted = nullptr;
}  // namespace

CTestApp::CTestApp()
{
    AfxWinInit(::GetModuleHandleA(nullptr), const_cast<LPSTR>(""), SW_SHOWNORMAL);
}

CTestApp::~CTestApp()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->DestroyWindow();
    MSG msg;
    // The thread's queue outlives the application object, so leftover messages, WM_QUIT above all,
    // would otherwise reach the next test's pump.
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
            // Messages can still be waiting behind WM_QUIT, so the loop goes on and only remembers
            // it.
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

CScriptedMessageBoxes::CScriptedMessageBoxes(int nAnswer)
    : m_nAnswer(nAnswer), m_pfnPrevious(AfxSetMessageBoxHandler(&CScriptedMessageBoxes::Handler))
{
    g_pScripted = this;
}

CScriptedMessageBoxes::~CScriptedMessageBoxes()
{
    AfxSetMessageBoxHandler(m_pfnPrevious);
    g_pScripted = nullptr;
}

int CScriptedMessageBoxes::Handler(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType, HWND hWndOwner)
{
    if (g_pScripted == nullptr)
        return IDCANCEL;
    g_pScripted->m_shown.push_back(
        Shown{lpszText ? lpszText : "", lpszCaption ? lpszCaption : "", nType, hWndOwner});
    return g_pScripted->m_nAnswer;
}
