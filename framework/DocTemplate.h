// CSingleDocTemplate: joins one document class, one frame class and one view
// class under a resource id, and opens the one document of its kind.
#pragma once

#include <windows.h>

#include "framework/CmdTarget.h"

class CDocument;
class CFrameWnd;
class CViewHost;

class CSingleDocTemplate : public CCmdTarget
{
public:
    // pViewHost (not owned; nullptr: nothing) reaches every view the template
    // creates through its creation context (CCreateContext::m_pViewHost).
    CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                       const CRuntimeClass* pViewClass, const CViewHost* pViewHost = nullptr);
    // Leaves its document (if any) alone but detached.
    ~CSingleDocTemplate() override;

    // Opens the document: lpszPathName null runs OnNewDocument, otherwise
    // OnOpenDocument with the name. The first time it creates the document, then
    // the frame and its view, then opens; on success the new frame becomes the
    // application's main window if there is none, and InitialUpdateFrame runs.
    // Later calls reuse the document and its frame. Returns the document, or
    // null on failure: a frame and document created by this call are then
    // destroyed again; a reused document stays as it was.
    CDocument* OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible = TRUE);

    CDocument* GetOnlyDocument() const { return m_pOnlyDoc; }
    void RemoveDocument(CDocument* pDoc);

    UINT m_nIDResource;

private:
    CFrameWnd* CreateNewFrame(CDocument* pDoc);

    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    const CViewHost* m_pViewHost;
    CDocument* m_pOnlyDoc;
};
