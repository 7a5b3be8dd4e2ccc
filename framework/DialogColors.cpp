// The colours of dialog boxes and message boxes, through a thread CBT hook that
// subclasses each new window of the dialog class.
#include "framework/DialogColors.h"

#include <cstring>

namespace
{

// The dialog's own procedure, kept on the window while our procedure is in front.
// The dialog may be a Unicode window (message boxes): the wide calls keep it so.
const wchar_t kOldProcProp[] = L"NgDialogColorsProc";

HHOOK g_hHook = nullptr;
HBRUSH g_hBrush = nullptr;
COLORREF g_clrBk = RGB(192, 192, 192);
COLORREF g_clrText = RGB(0, 0, 0);

LRESULT CALLBACK ColorProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    auto pfnOld = reinterpret_cast<WNDPROC>(::GetPropW(hWnd, kOldProcProp));
    switch (nMessage)
    {
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            if (g_hBrush != nullptr)
            {
                auto hDC = reinterpret_cast<HDC>(wParam);
                ::SetTextColor(hDC, g_clrText);
                ::SetBkColor(hDC, g_clrBk);
                return reinterpret_cast<LRESULT>(g_hBrush);
            }
            break;
        case WM_NCDESTROY:
            // Put the dialog's procedure back before it does its own last handling.
            ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnOld));
            ::RemovePropW(hWnd, kOldProcProp);
            break;
        default:
            break;
    }
    if (pfnOld == nullptr)
        return ::DefWindowProcW(hWnd, nMessage, wParam, lParam);
    return ::CallWindowProcW(pfnOld, hWnd, nMessage, wParam, lParam);
}

LRESULT CALLBACK CbtProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND)
    {
        auto hWnd = reinterpret_cast<HWND>(wParam);
        char szClass[16] = "";
        ::GetClassNameA(hWnd, szClass, sizeof szClass);
        if (std::strcmp(szClass, "#32770") == 0 && ::GetPropW(hWnd, kOldProcProp) == nullptr)
        {
            LONG_PTR old = ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ColorProc));
            ::SetPropW(hWnd, kOldProcProp, reinterpret_cast<HANDLE>(old));
        }
    }
    return ::CallNextHookEx(g_hHook, nCode, wParam, lParam);
}

}  // namespace

void AfxEnableDialogColors(COLORREF clrBk, COLORREF clrText)
{
    HBRUSH hBrush = ::CreateSolidBrush(clrBk);
    if (hBrush == nullptr)
        return;
    if (g_hBrush != nullptr)
        ::DeleteObject(g_hBrush);
    g_hBrush = hBrush;
    g_clrBk = clrBk;
    g_clrText = clrText;
    if (g_hHook == nullptr)
        g_hHook = ::SetWindowsHookExA(WH_CBT, &CbtProc, nullptr, ::GetCurrentThreadId());
}

void AfxDisableDialogColors()
{
    if (g_hHook != nullptr)
        ::UnhookWindowsHookEx(g_hHook);
    g_hHook = nullptr;
    if (g_hBrush != nullptr)
        ::DeleteObject(g_hBrush);
    g_hBrush = nullptr;
}
