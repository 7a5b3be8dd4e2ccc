// CView: the child window that shows a document inside a frame; it paints through
// OnDraw and is deleted by the framework once its window is gone.
#pragma once

#include "framework/Gdi.h"
#include "framework/Wnd.h"

class CDocument;
class CFrameWnd;

class CView : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }

    // Paints the view into the paint context of WM_PAINT.
    virtual void OnDraw(CDC* pDC) = 0;
    // Once after the document is opened: invalidates the whole view so that it
    // is erased and painted.
    virtual void OnInitialUpdate();
    // The frame made pActivateView its active view (bActivate TRUE) or another
    // one (FALSE). Here: an activated view in the active frame takes the focus.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

protected:
    CView();
    // Stops being the frame's active view and leaves its document (which may
    // delete the document, see CDocument::RemoveView).
    ~CView() override;

    // WM_CREATE: joins the document named by the creation context.
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    // WM_DESTROY: stops being the frame's active view.
    void OnDestroy();
    void OnPaint();

private:
    CDocument* m_pDocument;
    CFrameWnd* m_pFrame;

    friend class CDocument;
    friend class CFrameWnd;
};
