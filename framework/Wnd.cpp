// CWnd: binding of objects to windows, the window procedure and the dispatcher.
#include "framework/Wnd.h"

#include <string>

#include "framework/WinApp.h"

namespace
{

// The window property that holds the bound object.
const char kObjectProp[] = "NgWindowObject";

// The object whose window CreateEx is creating; taken by the first message that
// reaches an unbound window of a framework class.
thread_local CWnd* t_pWndInit = nullptr;

// The message each window procedure call is handling, innermost first, for Default().
struct CurrentMessage
{
    HWND hWnd;
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
    const CurrentMessage* pOuter;
};
thread_local const CurrentMessage* t_pCurrent = nullptr;

// A text argument of an ANSI call as its wide call takes it (what the ANSI call
// itself does with it); a class atom or a null stays as it is.
std::wstring WideArgument(LPCSTR lpszText)
{
    if (lpszText == nullptr || IS_INTRESOURCE(lpszText))
        return std::wstring();
    const int nUnits = ::MultiByteToWideChar(CP_ACP, 0, lpszText, -1, nullptr, 0);
    if (nUnits <= 0)
        return std::wstring();
    std::wstring strWide(static_cast<std::size_t>(nUnits), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, lpszText, -1, &strWide[0], nUnits);
    return strWide;
}

LPCWSTR WideArgumentPointer(LPCSTR lpszText, const std::wstring& strWide)
{
    if (lpszText == nullptr || IS_INTRESOURCE(lpszText))
        return reinterpret_cast<LPCWSTR>(lpszText);
    return strWide.c_str();
}

LPCSTR RegisterOnce(LPCSTR lpszName, UINT nStyle)
{
    WNDCLASSA wc{};
    HINSTANCE hInstance = ::GetModuleHandleA(nullptr);
    if (!::GetClassInfoA(hInstance, lpszName, &wc))
    {
        wc.style = nStyle;
        wc.lpfnWndProc = &CWnd::WindowProc;
        wc.hInstance = hInstance;
        wc.hCursor = ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = lpszName;
        ::RegisterClassA(&wc);
    }
    return lpszName;
}

}  // namespace

LPCSTR AfxFrameworkWndClass()
{
    return RegisterOnce("NgWnd", CS_DBLCLKS);
}

LPCSTR AfxFrameworkFrameClass()
{
    return RegisterOnce("NgFrameWnd", CS_DBLCLKS);
}

const CRuntimeClass CWnd::s_runtimeClass = {"CWnd", &CreateObjectOf<CWnd>, &CCmdTarget::s_runtimeClass};
const MessageMap CWnd::s_messageMap = {&CCmdTarget::s_messageMap, nullptr, 0};

CWnd::CWnd()
    : m_hWnd(nullptr), m_bAutoDelete(false), m_bWideWindow(false), m_pfnSuper(nullptr), m_bWideSuper(false),
      m_bInCreate(false)
{
}

CWnd::~CWnd()
{
    // Only a window bound to this object is destroyed; a temporary wrapper just
    // forgets its handle. The derived parts are gone already, so the messages of
    // this destruction reach CWnd's own handling only and never delete again.
    m_bAutoDelete = false;
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    return static_cast<CWnd*>(::GetPropA(hWnd, kObjectProp));
}

void CWnd::Bind(HWND hWnd)
{
    m_hWnd = hWnd;
    ::SetPropA(hWnd, kObjectProp, this);
}

void CWnd::Unbind()
{
    if (m_hWnd == nullptr)
        return;
    ::RemovePropA(m_hWnd, kObjectProp);
    if (m_pfnSuper != nullptr && m_bWideSuper)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    else if (m_pfnSuper != nullptr)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    m_bWideSuper = false;
    m_hWnd = nullptr;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (hWnd == nullptr || FromHandlePermanent(hWnd) != nullptr)
        return FALSE;
    Bind(hWnd);
    // The form of the call decides the form of the messages: a wide window stays wide.
    m_bWideSuper = m_bWideWindow;
    const LONG_PTR nProc = reinterpret_cast<LONG_PTR>(&CWnd::WindowProc);
    m_pfnSuper = reinterpret_cast<WNDPROC>(m_bWideSuper ? ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, nProc)
                                                        : ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, nProc));
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxFrameworkWndClass();
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenuOrId, LPVOID lpParam)
{
    if (m_hWnd != nullptr)
        return FALSE;
    CREATESTRUCTA cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = hMenuOrId;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs))
        return FALSE;

    m_bInCreate = true;
    t_pWndInit = this;
    HWND hWnd = nullptr;
    if (m_bWideWindow)
    {
        const std::wstring strClass = WideArgument(cs.lpszClass);
        const std::wstring strName = WideArgument(cs.lpszName);
        hWnd =
            ::CreateWindowExW(cs.dwExStyle, WideArgumentPointer(cs.lpszClass, strClass),
                              WideArgumentPointer(cs.lpszName, strName), static_cast<DWORD>(cs.style), cs.x,
                              cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    }
    else
        hWnd =
            ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                              cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    t_pWndInit = nullptr;
    m_bInCreate = false;
    if (hWnd == nullptr)
        return FALSE;
    // A window of another class (EDIT, BUTTON) never called our procedure.
    if (FromHandlePermanent(hWnd) == nullptr)
        SubclassWindow(hWnd);
    // A window of the framework's (ANSI) classes becomes wide when its procedure
    // is set through the wide call; the messages of its creation came as ANSI.
    else if (m_bWideWindow && !::IsWindowUnicode(hWnd))
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::WindowProc));
    return m_hWnd == hWnd;
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nId, LPVOID lpParam)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId)), lpParam);
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::SetWindowPlacement(WINDOWPLACEMENT* pPlacement)
{
    pPlacement->length = sizeof(WINDOWPLACEMENT);
    return ::SetWindowPlacement(m_hWnd, pPlacement);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* pPlacement) const
{
    pPlacement->length = sizeof(WINDOWPLACEMENT);
    return ::GetWindowPlacement(m_hWnd, pPlacement);
}

LRESULT CWnd::DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // The message is in the form in which the window takes its messages.
    const bool bWide = ::IsWindowUnicode(m_hWnd) != FALSE;
    if (m_pfnSuper != nullptr)
        return bWide ? ::CallWindowProcW(m_pfnSuper, m_hWnd, nMessage, wParam, lParam)
                     : ::CallWindowProcA(m_pfnSuper, m_hWnd, nMessage, wParam, lParam);
    return bWide ? ::DefWindowProcW(m_hWnd, nMessage, wParam, lParam)
                 : ::DefWindowProcA(m_hWnd, nMessage, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const CurrentMessage* pCurrent = t_pCurrent;
    if (pCurrent == nullptr || pCurrent->hWnd != m_hWnd)
        return 0;
    return DefWindowProc(pCurrent->nMessage, pCurrent->wParam, pCurrent->lParam);
}

void CWnd::OnSetFocus(CWnd*)
{
    Default();
}

void CWnd::OnPaletteChanged(CWnd*)
{
    Default();
}

BOOL CWnd::OnQueryNewPalette()
{
    return static_cast<BOOL>(Default());
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) > 1)
        return FALSE;
    return OnCmdMsg(LOWORD(wParam)) ? TRUE : FALSE;
}

bool CWnd::OnWndMsg(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (nMessage == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return false;
        *pResult = 0;
        return true;
    }
    return DispatchMapMessage(nMessage, wParam, lParam, pResult);
}

void CWnd::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

LRESULT CALLBACK CWnd::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd == nullptr)
    {
        pWnd = t_pWndInit;
        if (pWnd == nullptr)
            return ::IsWindowUnicode(hWnd) ? ::DefWindowProcW(hWnd, nMessage, wParam, lParam)
                                           : ::DefWindowProcA(hWnd, nMessage, wParam, lParam);
        t_pWndInit = nullptr;
        pWnd->Bind(hWnd);
    }
    return pWnd->HandleMessage(nMessage, wParam, lParam);
}

LRESULT CWnd::HandleMessage(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    // A handler may destroy the window and so delete this object (closing a
    // frame): after the dispatch nothing of the object is touched.
    CurrentMessage current{m_hWnd, nMessage, wParam, lParam, t_pCurrent};
    t_pCurrent = &current;
    LRESULT lResult = 0;
    if (nMessage == WM_NCDESTROY)
        lResult = HandleNcDestroy(wParam, lParam);
    else if (!OnWndMsg(nMessage, wParam, lParam, &lResult))
        lResult = DefWindowProc(nMessage, wParam, lParam);
    t_pCurrent = current.pOuter;
    return lResult;
}

LRESULT CWnd::HandleNcDestroy(WPARAM wParam, LPARAM lParam)
{
    // The order matters: unbind first, so that nothing the default handling
    // sends can reach the object; then the class's own handling; then end the
    // message loop if this was the main window; last, let the object delete itself.
    HWND hWnd = m_hWnd;
    WNDPROC pfnSuper = m_pfnSuper;
    const bool bWide = ::IsWindowUnicode(hWnd) != FALSE;  // before Unbind puts the class's procedure back
    Unbind();
    LRESULT lResult = 0;
    if (pfnSuper != nullptr)
        lResult = bWide ? ::CallWindowProcW(pfnSuper, hWnd, WM_NCDESTROY, wParam, lParam)
                        : ::CallWindowProcA(pfnSuper, hWnd, WM_NCDESTROY, wParam, lParam);
    else
        lResult = bWide ? ::DefWindowProcW(hWnd, WM_NCDESTROY, wParam, lParam)
                        : ::DefWindowProcA(hWnd, WM_NCDESTROY, wParam, lParam);
    AfxWindowGone(this);
    if (!m_bInCreate)
        PostNcDestroy();
    return lResult;
}

CWndArg::CWndArg(HWND hWnd) : m_pWnd(nullptr)
{
    if (hWnd == nullptr)
        return;
    m_pWnd = CWnd::FromHandlePermanent(hWnd);
    if (m_pWnd == nullptr)
    {
        m_temp.m_hWnd = hWnd;
        m_pWnd = &m_temp;
    }
}

CWndArg::~CWndArg()
{
    m_temp.m_hWnd = nullptr;
}
