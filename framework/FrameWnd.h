// CFrameWnd: the top-level window of a document template, made from one resource
// id (menu, accelerators, icon); it holds the view, routes commands to view,
// document, itself and the application, and closes the document with itself.
#pragma once

#include "framework/Wnd.h"

class CDocument;
class CView;

// What an application hands each view that its document template creates: the
// view's class knows which kind it expects (a class of the application's own
// derived from this one). The application keeps it alive as long as its views.
class CViewHost
{
protected:
    ~CViewHost() = default;
};

// What a frame needs to make its view: the view's class, its document, and what
// the application hands the view (nullptr: nothing), which the view reads from
// its creation record (lpCreateParams) in its WM_CREATE handler.
struct CCreateContext
{
    const CRuntimeClass* m_pNewViewClass;
    CDocument* m_pCurrentDoc;
    const CViewHost* m_pViewHost;
};

// The control id of the view that fills a frame.
constexpr UINT kViewPaneId = 0xE900;

class CFrameWnd : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame, hidden, from resource nIDResource: its menu (required:
    // FALSE without it), its accelerator table and icon (both optional), the
    // string nIDResource as the first title (empty without it), and the view of
    // pContext. FALSE when the frame could not be made; the object is then the
    // caller's to delete.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                           CCreateContext* pContext);
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // Shows the frame. -1 chooses SW_SHOWNORMAL for a hidden frame and
    // SW_RESTORE for a minimised one. Unless the command hides, minimises or shows
    // without activating, the frame's last active pop-up is brought to the top
    // before and after showing.
    virtual void ActivateFrame(int nCmdShow = -1);
    // After the document is opened: makes the first view active, gives the views
    // their initial update and, with bMakeVisible, activates the frame (with the
    // application's start-up show command the first time for the main window).
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* pView, BOOL bNotify = TRUE);
    CDocument* GetActiveDocument() const;
    HACCEL GetDefaultAccelerator() override { return m_hAccelTable; }

    // Handler defaults for derived frames.
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);

protected:
    // Commands go to the active view (and its document), then to the frame's own
    // map, then to the application.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Makes the view of pContext, filling the client area; null on failure.
    CView* CreateView(CCreateContext* pContext);

    void OnClose();
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnActivate(UINT nState, CWnd* pOther, BOOL bMinimized);

    HMENU m_hMenuDefault;  // the menu of the resource; destroyed with the frame
    HACCEL m_hAccelTable;

private:
    CView* m_pActiveView;

    friend class CView;
};
