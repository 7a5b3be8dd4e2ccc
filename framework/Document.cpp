// CDocument: views, modified flag, closing and the wait cursor.
#include "framework/Document.h"

#include <algorithm>
#include <cstring>

#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/View.h"

namespace
{
// Keeps a document's list of views and ties the document's lifetime to it. AddView and RemoveView
// keep the list and the view's m_pDocument in step, and the last view to leave an auto-delete
// document triggers OnCloseDocument, which empties and deletes it. The wait cursor count and the
// saved cursor are shared by all documents, so Begin and End calls must pair up across them.
int g_nWaitCursorCount = 0;
HCURSOR g_hCursorBeforeWait = nullptr;
}  // namespace

const CRuntimeClass CDocument::s_runtimeClass = {"CDocument", nullptr, &CCmdTarget::s_runtimeClass};
const MessageMap CDocument::s_messageMap = {&CCmdTarget::s_messageMap, nullptr, 0};

CDocument::CDocument() : m_bAutoDelete(TRUE), m_bModified(FALSE), m_szPathName{}, m_pDocTemplate(nullptr) {}

CDocument::~CDocument()
{
    for (CView* pView : m_views)
        pView->m_pDocument = nullptr;
    m_views.clear();
    // RemoveDocument clears the pointers on both sides, so the template can create a new document
    // later.
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_szPathName[0] = '\0';
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The path is left alone here; the template calls SetPathName after the open has succeeded.
BOOL CDocument::OnOpenDocument(LPCSTR)
{
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // The order matters: while the frames go, their views leave the document,
    // which must not delete itself under us; then it is emptied, then deleted.
    BOOL bAutoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_views.empty())
    {
        CView* pView = m_views.front();
        CFrameWnd* pFrame = pView->GetParentFrame();
        // Comparing the count afterwards shows whether the destroy took a view out of the list;
        // one that stayed would otherwise keep the loop running for ever.
        size_t nBefore = m_views.size();
        if (pFrame != nullptr)
            pFrame->DestroyWindow();
        else
            pView->DestroyWindow();
        if (m_views.size() == nBefore)  // a view that did not go: let it go anyway
            RemoveView(pView);
    }
    DeleteContents();
    m_bAutoDelete = bAutoDelete;
    if (m_bAutoDelete)
        delete this;
}

void CDocument::DeleteContents() {}

void CDocument::Serialize(CArchive&) {}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

BOOL CDocument::SaveModified()
{
    return TRUE;
}

void CDocument::BeginWaitCursor()
{
    HCURSOR hPrevious = ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
    // Only the outermost call saves the cursor: a nested one gets the wait cursor back from
    // SetCursor, and saving that would lose the original.
    if (g_nWaitCursorCount++ == 0)
        g_hCursorBeforeWait = hPrevious;
}

void CDocument::EndWaitCursor()
{
    if (g_nWaitCursorCount == 0)
        return;
    if (--g_nWaitCursorCount == 0)
    {
        ::SetCursor(g_hCursorBeforeWait ? g_hCursorBeforeWait
                                        : ::LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
        g_hCursorBeforeWait = nullptr;
    }
}

void CDocument::SetPathName(LPCSTR lpszPathName)
{
    m_szPathName[0] = '\0';
    if (lpszPathName != nullptr)
    {
        // MAX_PATH is 260, so at most 259 characters are copied and the terminator lands at index
        // 259 at the latest.
        size_t nLength = ::strnlen(lpszPathName, sizeof m_szPathName - 1);
        std::memcpy(m_szPathName, lpszPathName, nLength);
        m_szPathName[nLength] = '\0';
    }
}

void CDocument::AddView(CView* pView)
{
    if (pView->m_pDocument == this)
        return;
    if (pView->m_pDocument != nullptr)
        pView->m_pDocument->RemoveView(pView);
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    pView->m_pDocument = nullptr;
    // This can delete the document, so a caller must not touch an auto-delete document after its
    // last view has been removed.
    if (m_views.empty() && m_bAutoDelete)
        OnCloseDocument();
}
