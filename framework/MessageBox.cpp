// AfxMessageBox: caption, owner and icon rule of the application's message box.
#include "framework/MessageBox.h"

#include "framework/WinApp.h"
#include "framework/Wnd.h"

namespace
{

// Sends the application's message boxes through one replaceable handler. AfxMessageBox takes the
// caption from the application and the owner from the main window, completes the style and calls
// g_pfnHandler. That pointer is never null, because passing null to the setter selects the system
// box, so the call needs no check.
int ShowSystemMessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType, HWND hWndOwner)
{
    return ::MessageBoxA(hWndOwner, lpszText, lpszCaption, nType);
}

AfxMessageBoxHandler g_pfnHandler = &ShowSystemMessageBox;

}  // namespace

AfxMessageBoxHandler AfxSetMessageBoxHandler(AfxMessageBoxHandler pfnHandler)
{
    AfxMessageBoxHandler pfnPrevious = g_pfnHandler;
    g_pfnHandler = pfnHandler != nullptr ? pfnHandler : &ShowSystemMessageBox;
    return pfnPrevious;
}

UINT AfxMessageBoxStyle(UINT nType)
{
    // MB_YESNO (0x04) becomes 0x34, while MB_RETRYCANCEL (0x05) and a style that already names an
    // icon pass through unchanged.
    if ((nType & MB_ICONMASK) == 0)
    {
        switch (nType & MB_TYPEMASK)
        {
            case MB_OK:
            case MB_OKCANCEL:
            case MB_YESNO:
            case MB_YESNOCANCEL:
                nType |= MB_ICONEXCLAMATION;
                break;
            default:
                break;
        }
    }
    return nType;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    CWinApp* pApp = AfxGetApp();
    LPCSTR lpszCaption = pApp != nullptr ? pApp->m_pszAppName : nullptr;
    CWnd* pMain = AfxGetMainWnd();
    HWND hWndOwner = pMain != nullptr ? pMain->m_hWnd : nullptr;
    return g_pfnHandler(lpszText, lpszCaption, AfxMessageBoxStyle(nType), hWndOwner);
}
