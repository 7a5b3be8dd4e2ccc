// CFrameWnd: creation from a resource id, the view, command routing, activation
// and closing.
#include "framework/FrameWnd.h"

#include "framework/Document.h"
#include "framework/MessageMap.h"
#include "framework/View.h"
#include "framework/WinApp.h"

const CRuntimeClass CFrameWnd::s_runtimeClass = {"CFrameWnd", &CreateObjectOf<CFrameWnd>,
                                                 &CWnd::s_runtimeClass};

const MessageEntry CFrameWnd::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CFrameWnd::OnCreate>(),     MapMessage<WM_CLOSE, &CFrameWnd::OnClose>(),
    MapMessage<WM_DESTROY, &CFrameWnd::OnDestroy>(),   MapMessage<WM_SIZE, &CFrameWnd::OnSize>(),
    MapMessage<WM_SETFOCUS, &CFrameWnd::OnSetFocus>(), MapMessage<WM_ACTIVATE, &CFrameWnd::OnActivate>(),
};
const MessageMap CFrameWnd::s_messageMap = MakeMessageMap(&CWnd::s_messageMap, s_messageEntries);

CFrameWnd::CFrameWnd() : m_hMenuDefault(nullptr), m_hAccelTable(nullptr), m_pActiveView(nullptr)
{
    m_bAutoDelete = true;
}

CFrameWnd::~CFrameWnd()
{
    // A frame deleted while its window exists: destroy the window while the frame
    // part is still whole, so that its views can leave it properly.
    m_bAutoDelete = false;
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_hMenuDefault != nullptr && ::IsMenu(m_hMenuDefault))
        ::DestroyMenu(m_hMenuDefault);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    HINSTANCE hInstance = AfxGetInstanceHandle();
    m_hMenuDefault = ::LoadMenuA(hInstance, MAKEINTRESOURCEA(nIDResource));
    if (m_hMenuDefault == nullptr)
        return FALSE;
    m_hAccelTable = ::LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(nIDResource));
    char szTitle[256] = "";
    ::LoadStringA(hInstance, nIDResource, szTitle, sizeof szTitle);

    if (!CreateEx(0, nullptr, szTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, pParentWnd ? pParentWnd->m_hWnd : nullptr, m_hMenuDefault, pContext))
    {
        // A window that got as far as WM_NCCREATE took the menu down with it.
        if (::IsMenu(m_hMenuDefault))
            ::DestroyMenu(m_hMenuDefault);
        m_hMenuDefault = nullptr;
        return FALSE;
    }

    // The icon of the resource, in the sizes the system shows.
    auto hIconBig = static_cast<HICON>(::LoadImageA(hInstance, MAKEINTRESOURCEA(nIDResource), IMAGE_ICON,
                                                    ::GetSystemMetrics(SM_CXICON),
                                                    ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    auto hIconSmall = static_cast<HICON>(::LoadImageA(hInstance, MAKEINTRESOURCEA(nIDResource), IMAGE_ICON,
                                                      ::GetSystemMetrics(SM_CXSMICON),
                                                      ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (hIconBig != nullptr)
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIconBig));
    if (hIconSmall != nullptr)
        SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIconSmall));
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxFrameworkFrameClass();
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (Default() == -1)
        return -1;
    auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr && CreateView(pContext) == nullptr)
        return -1;
    return 0;
}

CView* CFrameWnd::CreateView(CCreateContext* pContext)
{
    CView* pView = CreateObjectAs<CView>(pContext->m_pNewViewClass);
    if (pView == nullptr)
        return nullptr;
    pView->m_pFrame = this;
    RECT rect;
    GetClientRect(&rect);
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, kViewPaneId,
                       pContext))
    {
        delete pView;  // a failed creation leaves the object to its creator
        return nullptr;
    }
    return pView;
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    if (m_pActiveView == nullptr && pDoc != nullptr)
    {
        CView* pView = pDoc->GetFirstView();
        if (pView != nullptr && pView->GetParentFrame() == this)
            SetActiveView(pView, FALSE);
    }
    if (m_pActiveView != nullptr)
        m_pActiveView->OnInitialUpdate();
    if (!bMakeVisible)
        return;
    int nCmdShow = -1;
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_pMainWnd == this)
    {
        nCmdShow = pApp->m_nCmdShow;
        pApp->m_nCmdShow = -1;
    }
    ActivateFrame(nCmdShow);
    // A view that took the focus in its initial update made the frame active
    // while it was still hidden; the caption may then come up drawn inactive
    // (seen under Wine). Draw it again in the state the frame is in.
    if (IsWindowVisible() && ::GetActiveWindow() == m_hWnd)
        SendMessage(WM_NCACTIVATE, TRUE, 0);
    if (m_pActiveView != nullptr)
        m_pActiveView->OnActivateView(TRUE, m_pActiveView, m_pActiveView);
}

void CFrameWnd::ActivateFrame(int nCmdShow)
{
    if (nCmdShow == -1)
    {
        if (!IsWindowVisible())
            nCmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            nCmdShow = SW_RESTORE;
    }
    const bool bActivates = nCmdShow != SW_HIDE && nCmdShow != SW_MINIMIZE &&
                            nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_SHOWNA &&
                            nCmdShow != SW_SHOWNOACTIVATE;
    if (bActivates)
        ::BringWindowToTop(GetLastActivePopup());
    if (nCmdShow != -1)
    {
        ShowWindow(nCmdShow);
        if (bActivates)
            ::BringWindowToTop(GetLastActivePopup());
    }
}

void CFrameWnd::SetActiveView(CView* pView, BOOL bNotify)
{
    CView* pOld = m_pActiveView;
    if (pOld == pView)
        return;
    m_pActiveView = pView;
    if (!bNotify)
        return;
    if (pOld != nullptr)
        pOld->OnActivateView(FALSE, pView, pOld);
    if (pView != nullptr)
        pView->OnActivateView(TRUE, pView, pOld);
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pActiveView != nullptr ? m_pActiveView->GetDocument() : nullptr;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) > 1)
        return CWnd::OnCommand(wParam, lParam);
    const UINT nId = LOWORD(wParam);
    if (m_pActiveView != nullptr)
    {
        if (m_pActiveView->OnCmdMsg(nId))
            return TRUE;
        CDocument* pDoc = m_pActiveView->GetDocument();
        if (pDoc != nullptr && pDoc->OnCmdMsg(nId))
            return TRUE;
    }
    if (OnCmdMsg(nId))
        return TRUE;
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->OnCmdMsg(nId);
}

void CFrameWnd::OnClose()
{
    // Closing the document destroys this frame and deletes this object: nothing
    // of the frame is touched afterwards.
    CDocument* pDoc = GetActiveDocument();
    if (pDoc != nullptr)
    {
        if (!pDoc->SaveModified())
            return;
        pDoc->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // The window destroys the menu it shows; a menu taken off it is ours.
    if (m_hMenuDefault != nullptr && GetMenu() != m_hMenuDefault)
        ::DestroyMenu(m_hMenuDefault);
    m_hMenuDefault = nullptr;
    Default();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    Default();
    // The view fills the client area, also before it becomes the active view.
    HWND hPane = ::GetDlgItem(m_hWnd, static_cast<int>(kViewPaneId));
    if (nType != SIZE_MINIMIZED && hPane != nullptr)
        ::MoveWindow(hPane, 0, 0, cx, cy, TRUE);
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (m_pActiveView != nullptr)
        m_pActiveView->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnActivate(UINT nState, CWnd*, BOOL bMinimized)
{
    Default();
    if (nState != WA_INACTIVE && !bMinimized && m_pActiveView != nullptr)
        m_pActiveView->OnActivateView(TRUE, m_pActiveView, m_pActiveView);
}
