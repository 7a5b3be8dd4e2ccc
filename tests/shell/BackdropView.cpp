// The placeholder view: the backdrop, and a record of palette notices.
#include "tests/shell/BackdropView.h"

#include "framework/MessageMap.h"
#include "screen/ViewDoc.h"

// Registers the view with the framework's run-time class and message map chains, both linked to
// CView's, so a document template can create it. Painting copies the document's bitmap unscaled to
// the client origin; each WM_USER message is appended to a list for tests to read.
const CRuntimeClass CBackdropView::s_runtimeClass = {"CBackdropView", &CreateObjectOf<CBackdropView>,
                                                     &CView::s_runtimeClass};
const MessageEntry CBackdropView::s_messageEntries[] = {
    MapMessage<WM_USER, &CBackdropView::OnPaletteNotice>(),
};
const MessageMap CBackdropView::s_messageMap = MakeMessageMap(&CView::s_messageMap, s_messageEntries);

void CBackdropView::OnDraw(CDC* pDC)
{
    auto* pDoc = static_cast<CViewDoc*>(GetDocument());
    if (pDoc == nullptr || pDoc->m_hBackdrop == nullptr)
        return;
    BITMAP bm{};
    ::GetObjectA(pDoc->m_hBackdrop, sizeof bm, &bm);
    HDC hMemDC = ::CreateCompatibleDC(pDC->GetSafeHdc());
    // The document keeps the bitmap, so it is selected out again before the memory DC is deleted.
    HGDIOBJ hOld = ::SelectObject(hMemDC, pDoc->m_hBackdrop);
    ::BitBlt(pDC->GetSafeHdc(), 0, 0, bm.bmWidth, bm.bmHeight, hMemDC, 0, 0, SRCCOPY);
    ::SelectObject(hMemDC, hOld);
    ::DeleteDC(hMemDC);
}

LRESULT CBackdropView::OnPaletteNotice(WPARAM wParam, LPARAM lParam)
{
    m_notices.push_back(Notice{wParam, lParam});
    return 0;
}
