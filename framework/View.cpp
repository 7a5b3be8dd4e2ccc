// CView: joining the document, painting through OnDraw, activation.
#include "framework/View.h"

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/MessageMap.h"

// Ties a child window to a document and a frame. WM_CREATE joins the document carried in the
// creation context, WM_PAINT hands a paint context to the derived class's OnDraw, and WM_DESTROY
// gives up the frame's active view. The destructor breaks the ties that remain.
const CRuntimeClass CView::s_runtimeClass = {"CView", nullptr, &CWnd::s_runtimeClass};

const MessageEntry CView::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CView::OnCreate>(),
    MapMessage<WM_DESTROY, &CView::OnDestroy>(),
    MapMessage<WM_PAINT, &CView::OnPaint>(),
};
const MessageMap CView::s_messageMap = MakeMessageMap(&CWnd::s_messageMap, s_messageEntries);

CView::CView() : m_pDocument(nullptr), m_pFrame(nullptr)
{
    m_bAutoDelete = true;
}

CView::~CView()
{
    // If the view is deleted while its window exists, ~CWnd destroys the window too late for
    // OnDestroy to run, so the frame's pointer is cleared here.
    if (m_pFrame != nullptr && m_pFrame->m_pActiveView == this)
        m_pFrame->m_pActiveView = nullptr;
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxFrameworkWndClass();
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    // Returning -1 from WM_CREATE makes the creation fail, before the document knows the view.
    if (Default() == -1)
        return -1;
    auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr)
        pContext->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    if (m_pFrame != nullptr && m_pFrame->GetActiveView() == this)
        m_pFrame->SetActiveView(nullptr, FALSE);
    Default();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
}

void CView::OnInitialUpdate()
{
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    if (!bActivate || pActivateView != this || m_pFrame == nullptr)
        return;
    if (::GetActiveWindow() != m_pFrame->m_hWnd)
        return;
    HWND hFocus = ::GetFocus();
    // Focus already on a child control of the view stays there.
    if (hFocus != m_hWnd && !::IsChild(m_hWnd, hFocus))
        SetFocus();
}
