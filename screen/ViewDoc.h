// CViewDoc: the program's one document, which holds only the backdrop picture,
// loaded from the program's own resources whatever name it is opened under.
#pragma once

#include "framework/Document.h"

class CViewDoc : public CDocument
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CViewDoc();
    // Deletes the picture.
    ~CViewDoc() override;

    // Does nothing: the document neither stores nor loads anything.
    void Serialize(CArchive& ar) override;
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    // The framework's New; the picture stays.
    BOOL OnNewDocument() override;
    // Loads the bitmap resource "IDB_BACKDROP" (the name given is not used) and
    // marks the document unmodified: TRUE. When the picture cannot be loaded,
    // shows "Couldn't load background" in a system message box and answers FALSE;
    // a picture loaded before stays (it is replaced only by a new one).
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;

    HBITMAP m_hBackdrop;  // owned; null until loaded
};
