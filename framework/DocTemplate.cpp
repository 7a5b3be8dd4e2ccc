// CSingleDocTemplate: creating and opening the one document with its frame.
#include "framework/DocTemplate.h"

#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/View.h"
#include "framework/WinApp.h"

// Only the pointers are stored, so the runtime classes and the view host must stay valid while the
// template is in use.
CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass,
                                       const CViewHost* pViewHost)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass), m_pViewHost(pViewHost), m_pOnlyDoc(nullptr)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // A document that outlives the template must not keep a pointer to it.
    if (m_pOnlyDoc != nullptr)
        m_pOnlyDoc->m_pDocTemplate = nullptr;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // Any document but the held one is ignored. Once the link is cleared, the next
    // OpenDocumentFile creates a new document instead of reusing this one.
    if (m_pOnlyDoc == pDoc)
    {
        m_pOnlyDoc = nullptr;
        pDoc->m_pDocTemplate = nullptr;
    }
}

// Returns null when the frame cannot be created or loaded; pDoc is then still the caller's to
// delete.
CFrameWnd* CSingleDocTemplate::CreateNewFrame(CDocument* pDoc)
{
    CFrameWnd* pFrame = CreateObjectAs<CFrameWnd>(m_pFrameClass);
    if (pFrame == nullptr)
        return nullptr;
    // The context lives on the stack, so its address is good only during LoadFrame.
    CCreateContext context{m_pViewClass, pDoc, m_pViewHost};
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW, nullptr, &context))
    {
        delete pFrame;
        return nullptr;
    }
    return pFrame;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* pDoc = m_pOnlyDoc;
    CFrameWnd* pFrame = nullptr;
    // Taken before pDoc is assigned: a failed open later deletes only what this call created,
    // never a reused document.
    const bool bCreated = pDoc == nullptr;
    if (bCreated)
    {
        pDoc = CreateObjectAs<CDocument>(m_pDocClass);
        if (pDoc == nullptr)
            return nullptr;
        m_pOnlyDoc = pDoc;
        pDoc->m_pDocTemplate = this;
        // The template holds the document until the open has succeeded, so that
        // a view that leaves on a failure cannot delete it meanwhile.
        pDoc->m_bAutoDelete = FALSE;
        pFrame = CreateNewFrame(pDoc);
        if (pFrame == nullptr)
        {
            delete pDoc;
            return nullptr;
        }
    }
    else
    {
        // A refusal here also returns null, although the old document stays open.
        if (!pDoc->SaveModified())
            return nullptr;
        CView* pView = pDoc->GetFirstView();
        // With no view there is no frame, and the update at the end is skipped.
        pFrame = pView != nullptr ? pView->GetParentFrame() : nullptr;
    }

    BOOL bOpened;
    if (lpszPathName == nullptr)
    {
        bOpened = pDoc->OnNewDocument();
    }
    else
    {
        pDoc->BeginWaitCursor();
        bOpened = pDoc->OnOpenDocument(lpszPathName);
        pDoc->EndWaitCursor();
        // Set only after success, so a failed open does not rename a reused document here.
        if (bOpened)
            pDoc->SetPathName(lpszPathName);
    }

    if (!bOpened)
    {
        // The document has told the user what failed. Undo what this call made:
        // the frame (with its view) first, then the document.
        if (bCreated)
        {
            if (pFrame != nullptr)
                pFrame->DestroyWindow();
            delete pDoc;
        }
        return nullptr;
    }

    pDoc->m_bAutoDelete = TRUE;
    if (pFrame != nullptr)
    {
        CWinApp* pApp = AfxGetApp();
        // Set before InitialUpdateFrame, so code run by that call already finds the main window.
        // An existing main window is kept.
        if (bCreated && pApp != nullptr && pApp->m_pMainWnd == nullptr)
            pApp->m_pMainWnd = pFrame;
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
    }
    return pDoc;
}
