// shell/: the application shell. CMainFrame is the program's only top-level
// window: fixed at 640 by 480, first shown centred in the work area, without a
// menu bar, passing the system's palette messages on to its view.
#pragma once

#include "framework/FrameWnd.h"

// The frame's outer size, non-client area included; it never changes.
constexpr int kMainFrameWidth = 640;
constexpr int kMainFrameHeight = 480;

// The frame's window style: caption, system menu and minimise box only; no sizing
// border, no maximise box.
constexpr DWORD kMainFrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The normal rectangle of the first placement: 640 by 480, centred in the area
// from the screen origin to the work area's right and bottom edges (its left and
// top edges are not used); pWorkArea null (no work area known) centres it in a
// 640 by 480 area, at 0, 0. Halves are truncated toward zero, so a work area
// narrower than the window gives a negative left edge.
RECT MainFrameNormalRect(const RECT* pWorkArea);

class CMainFrame : public CFrameWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CMainFrame();
    ~CMainFrame() override;

    // Exactly kMainFrameStyle, and a position just beyond the right edge of the
    // screen at half its height, so that nothing of the first placement is seen.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // The first call places the frame at its centred normal rectangle with the
    // show command (SW_SHOWNORMAL for -1); later calls are the framework's
    // activation and never move the frame.
    void ActivateFrame(int nCmdShow = -1) override;

protected:
    // Creates the view, then takes the menu off the window (the menu is kept and
    // destroyed with the frame).
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    // Minimum and maximum tracking size both 640 by 480.
    void OnGetMinMaxInfo(MINMAXINFO* pInfo);
    // FALSE without an active view; else the view is told (WM_USER) and TRUE.
    BOOL OnQueryNewPalette();
    // The default handling, then the active view, if any, is told (WM_USER).
    void OnPaletteChanged(CWnd* pFocusWnd);

private:
    // Sends WM_USER to the active view, wParam its own window, lParam 0.
    void NotifyActiveView();

    BOOL m_bFirstActivation;
};
