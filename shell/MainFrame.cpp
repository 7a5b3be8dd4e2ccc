// CMainFrame: the fixed-size, centred main window without a menu bar.
#include "shell/MainFrame.h"

#include "framework/MessageMap.h"
#include "framework/View.h"

// The frame is created beyond the screen's edge, loses its menu during WM_CREATE, and is moved
// into view by the first ActivateFrame; m_bFirstActivation separates that call from later ones.
// Palette messages end in NotifyActiveView.
const CRuntimeClass CMainFrame::s_runtimeClass = {"CMainFrame", &CreateObjectOf<CMainFrame>,
                                                  &CFrameWnd::s_runtimeClass};

const MessageEntry CMainFrame::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CMainFrame::OnCreate>(),
    MapMessage<WM_GETMINMAXINFO, &CMainFrame::OnGetMinMaxInfo>(),
    MapMessage<WM_QUERYNEWPALETTE, &CMainFrame::OnQueryNewPalette>(),
    MapMessage<WM_PALETTECHANGED, &CMainFrame::OnPaletteChanged>(),
};
const MessageMap CMainFrame::s_messageMap = MakeMessageMap(&CFrameWnd::s_messageMap, s_messageEntries);

RECT MainFrameNormalRect(const RECT* pWorkArea)
{
    const LONG nRight = pWorkArea != nullptr ? pWorkArea->right : kMainFrameWidth;
    const LONG nBottom = pWorkArea != nullptr ? pWorkArea->bottom : kMainFrameHeight;
    // A work area with right 1024 and bottom 740 gives left 192 and top 130, so the rectangle is
    // 192, 130, 832, 610; a right edge of 600 gives left -20.
    const LONG nLeft = (nRight - kMainFrameWidth) / 2;
    const LONG nTop = (nBottom - kMainFrameHeight) / 2;
    return RECT{nLeft, nTop, nLeft + kMainFrameWidth, nTop + kMainFrameHeight};
}

CMainFrame::CMainFrame() : m_bFirstActivation(TRUE) {}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    cs.style = static_cast<LONG>(kMainFrameStyle);
    cs.x = ::GetSystemMetrics(SM_CXSCREEN);
    cs.y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    // The base runs first, and its -1 is passed on because that is the answer to WM_CREATE that
    // makes Windows abandon the window.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    SetMenu(nullptr);
    return 0;
}

void CMainFrame::ActivateFrame(int nCmdShow)
{
    if (!m_bFirstActivation)
    {
        CFrameWnd::ActivateFrame(nCmdShow);
        return;
    }
    RECT workArea;
    // When the call fails workArea is left unset, so the flag makes sure it is not read and a null
    // pointer goes to MainFrameNormalRect.
    const bool bHaveWorkArea = ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0) != FALSE;
    // Cleared before the placement is set, so an ActivateFrame call made while that runs takes the
    // framework's path.
    m_bFirstActivation = FALSE;

    WINDOWPLACEMENT placement{};
    placement.flags = 0;
    // The placement has no default show command: -1 shows the frame normally.
    placement.showCmd = nCmdShow == -1 ? SW_SHOWNORMAL : static_cast<UINT>(nCmdShow);
    placement.ptMinPosition = POINT{0, 0};
    placement.ptMaxPosition = POINT{0, 0};
    placement.rcNormalPosition = MainFrameNormalRect(bHaveWorkArea ? &workArea : nullptr);
    SetWindowPlacement(&placement);
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* pInfo)
{
    // Equal minimum and maximum leave no other size to drag to.
    pInfo->ptMinTrackSize = POINT{kMainFrameWidth, kMainFrameHeight};
    pInfo->ptMaxTrackSize = POINT{kMainFrameWidth, kMainFrameHeight};
}

void CMainFrame::NotifyActiveView()
{
    CView* pView = GetActiveView();
    // SendMessage returns only after the view has handled WM_USER, and its result is dropped, so
    // OnQueryNewPalette answers TRUE whatever the view did.
    if (pView != nullptr)
        pView->SendMessage(WM_USER, reinterpret_cast<WPARAM>(pView->m_hWnd), 0);
}

BOOL CMainFrame::OnQueryNewPalette()
{
    if (GetActiveView() == nullptr)
        return FALSE;
    NotifyActiveView();
    return TRUE;
}

void CMainFrame::OnPaletteChanged(CWnd* pFocusWnd)
{
    CFrameWnd::OnPaletteChanged(pFocusWnd);
    NotifyActiveView();
}
