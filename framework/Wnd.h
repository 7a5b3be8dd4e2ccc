// CWnd: a window object bound to its window for the window's whole life, and the
// one window procedure that hands messages to the objects' message maps.
//
// Binding. A window of one of the framework's classes is bound to the object that
// creates it at the first message the window receives (WM_GETMINMAXINFO or
// WM_NCCREATE); a window of another class (EDIT, BUTTON) is subclassed and bound
// right after CreateWindowEx returns; a dialog is bound at WM_INITDIALOG. Every
// binding ends at WM_NCDESTROY, after which no message reaches the object, and
// m_hWnd is null again.
//
// Tear-down. At WM_NCDESTROY the object is unbound first, then the window's own
// default handling runs, then, if the window was the main window, the message
// loop is told to end, and last PostNcDestroy runs, which deletes objects that
// own themselves (frames and views, m_bAutoDelete). Children get WM_NCDESTROY
// before their parent, so a view is gone before its frame. Deleting an object
// whose window still exists destroys the window first (without calling back into
// the destroyed parts of the object).
//
// Wide windows. A window is made and subclassed through the ANSI calls unless its
// object asks for a wide one (m_bWideWindow, set before creation): that window is
// created with CreateWindowExW and takes its messages in their wide form, so that
// its text is UTF-16 whatever the system's code page. The default handling follows
// the form in which the window takes its messages (IsWindowUnicode).
#pragma once

#include <windows.h>

#include "framework/CmdTarget.h"

class CWnd : public CCmdTarget
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd;

    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object bound to hWnd, or null (also for windows of other programs and
    // for destroyed windows).
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Creates the window from cs-like arguments after PreCreateWindow has had its
    // say. lpParam reaches WM_CREATE as lpCreateParams (the framework keeps it free
    // for the creator). Returns FALSE when the window could not be created; the
    // object is then not deleted, whatever PostNcDestroy would do, and belongs to
    // the caller.
    BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU hMenuOrId, LPVOID lpParam = nullptr);
    // A child window with the given rectangle and control id.
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nId, LPVOID lpParam = nullptr);
    // Adjusts the creation record; a null class name becomes the framework's
    // general window class. Returns FALSE to stop the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    // Destroys the window. When the object owns itself (frames, views) it has
    // been deleted when this returns: touch nothing of it afterwards.
    BOOL DestroyWindow();

    // Offered every keyboard message for this window or its children before it
    // is dispatched (see CWinApp::PreTranslateMessage); TRUE consumes it.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The main window's accelerator table, if it has one.
    virtual HACCEL GetDefaultAccelerator() { return nullptr; }

    // Thin wrappers of the system calls on this window.
    void SetWindowText(LPCSTR lpszText) { ::SetWindowTextA(m_hWnd, lpszText); }
    // Kept as UTF-16 only by a wide window (m_bWideWindow).
    void SetWindowText(LPCWSTR lpszText) { ::SetWindowTextW(m_hWnd, lpszText); }
    int GetWindowText(LPSTR lpszBuffer, int nMax) const { return ::GetWindowTextA(m_hWnd, lpszBuffer, nMax); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    HWND SetFocus() { return ::SetFocus(m_hWnd); }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE)
    {
        MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, bRepaint);
    }
    // Fills in the record's length, then calls the system's SetWindowPlacement.
    BOOL SetWindowPlacement(WINDOWPLACEMENT* pPlacement);
    BOOL GetWindowPlacement(WINDOWPLACEMENT* pPlacement) const;
    LRESULT SendMessage(UINT nMessage, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::SendMessageA(m_hWnd, nMessage, wParam, lParam);
    }
    BOOL PostMessage(UINT nMessage, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return ::PostMessageA(m_hWnd, nMessage, wParam, lParam);
    }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(const RECT* pRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, pRect, bErase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void GetClientRect(RECT* pRect) const { ::GetClientRect(m_hWnd, pRect); }
    void GetWindowRect(RECT* pRect) const { ::GetWindowRect(m_hWnd, pRect); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL SetMenu(HMENU hMenu) { return ::SetMenu(m_hWnd, hMenu); }
    HMENU GetMenu() const { return ::GetMenu(m_hWnd); }
    HWND GetLastActivePopup() const { return ::GetLastActivePopup(m_hWnd); }
    BOOL BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    HWND GetParent() const { return ::GetParent(m_hWnd); }

    // The default handling of the message now being handled by this window: the
    // window class's own procedure for subclassed controls, else DefWindowProc, in
    // the form (ANSI or wide) in which the window takes its messages.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam);

    // Handler defaults that derived classes call as their base's handler.
    void OnSetFocus(CWnd* pOldWnd);
    void OnPaletteChanged(CWnd* pFocusWnd);
    BOOL OnQueryNewPalette();

protected:
    // WM_COMMAND: menu items, accelerators and button clicks (notification codes
    // 0 and 1) go to OnCmdMsg; other notifications are not handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Runs the handler of one message (not WM_NCDESTROY); false when none.
    virtual bool OnWndMsg(UINT nMessage, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Runs once the window is gone and the object unbound. Deletes the object
    // when m_bAutoDelete is set.
    virtual void PostNcDestroy();

    // Binds this object to a window that another procedure created (dialogs).
    void Bind(HWND hWnd);
    void Unbind();
    // Binds this object to an existing window of another class and takes over
    // its procedure; the class's procedure stays the default handling.
    BOOL SubclassWindow(HWND hWnd);

    bool m_bAutoDelete;  // the object deletes itself after its window is gone
    // Set before creation by objects whose window holds text of any language: the
    // window is created wide and takes its messages in their wide form.
    bool m_bWideWindow;

public:
    // The window procedure of the framework's window classes and of subclassed windows.
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

private:
    LRESULT HandleMessage(UINT nMessage, WPARAM wParam, LPARAM lParam);
    LRESULT HandleNcDestroy(WPARAM wParam, LPARAM lParam);

    WNDPROC m_pfnSuper;  // the class's own procedure of a subclassed window
    bool m_bWideSuper;   // m_pfnSuper came from SetWindowLongPtrW: put back the same way
    bool m_bInCreate;    // inside CreateEx: a failed creation does not delete the object

    friend class CDialog;
};

// The window object of a handle given in a message, for the length of one handler
// call: the bound object, a temporary unbound wrapper for a window of no object,
// or null for a null handle. Handlers must not keep the pointer.
class CWndArg
{
public:
    explicit CWndArg(HWND hWnd);
    ~CWndArg();
    CWnd* Get() const { return m_pWnd; }

private:
    CWnd m_temp;
    CWnd* m_pWnd;
};

// Registers (once) and names the framework's window classes: "NgWnd" for views
// and general windows, "NgFrameWnd" for frames. Both use CWnd's window procedure.
LPCSTR AfxFrameworkWndClass();
LPCSTR AfxFrameworkFrameClass();
