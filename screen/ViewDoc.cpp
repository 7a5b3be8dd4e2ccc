// CViewDoc: loading and owning the backdrop picture.
#include "screen/ViewDoc.h"

#include "framework/WinApp.h"

const CRuntimeClass CViewDoc::s_runtimeClass = {"CViewDoc", &CreateObjectOf<CViewDoc>,
                                                &CDocument::s_runtimeClass};
const MessageMap CViewDoc::s_messageMap = {&CDocument::s_messageMap, nullptr, 0};

CViewDoc::CViewDoc() : m_hBackdrop(nullptr) {}

CViewDoc::~CViewDoc()
{
    if (m_hBackdrop != nullptr)
    {
        ::DeleteObject(m_hBackdrop);
        m_hBackdrop = nullptr;
    }
}

void CViewDoc::Serialize(CArchive&) {}

BOOL CViewDoc::IsModified()
{
    return CDocument::IsModified();
}

void CViewDoc::SetModifiedFlag(BOOL bModified)
{
    CDocument::SetModifiedFlag(bModified);
}

BOOL CViewDoc::OnNewDocument()
{
    return CDocument::OnNewDocument() ? TRUE : FALSE;
}

BOOL CViewDoc::OnOpenDocument(LPCSTR)
{
    DeleteContents();
    BeginWaitCursor();
    // A device-dependent bitmap converted for the display (no load flags).
    auto hBitmap =
        static_cast<HBITMAP>(::LoadImageA(AfxGetInstanceHandle(), "IDB_BACKDROP", IMAGE_BITMAP, 0, 0, 0));
    EndWaitCursor();
    if (hBitmap == nullptr)
    {
        ::MessageBoxA(nullptr, "Couldn't load background", nullptr, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // A second open (the framework's Open command) replaces the picture: the old
    // one is deleted once the new one is there.
    if (m_hBackdrop != nullptr)
        ::DeleteObject(m_hBackdrop);
    m_hBackdrop = hBitmap;
    SetModifiedFlag(FALSE);
    return TRUE;
}
