// CDocument: the data behind the views of a document template. Documents of this
// framework are never written anywhere: there is no saving and no archiving.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/CmdTarget.h"

class CView;
class CSingleDocTemplate;

// Stands where a document would be stored or loaded; nothing is ever archived.
class CArchive
{
};

class CDocument : public CCmdTarget
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CDocument();
    // Detaches the views (they keep no pointer to it) and leaves the template.
    ~CDocument() override;

    // The framework's New: empties the document and marks it unmodified. TRUE.
    virtual BOOL OnNewDocument();
    // The framework's Open: empties the document and marks it unmodified; this
    // framework reads nothing from the file. TRUE.
    virtual BOOL OnOpenDocument(LPCSTR lpszPathName);
    // Closes the document: destroys the frames of its views, empties it and,
    // when m_bAutoDelete is set, deletes it (touch nothing of it afterwards).
    virtual void OnCloseDocument();
    // Empties the document. Does nothing here.
    virtual void DeleteContents();
    // Does nothing: documents are never archived.
    virtual void Serialize(CArchive& ar);
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL bModified = TRUE);
    // Asked before the document is closed or replaced; FALSE keeps it. Nothing of
    // a document is ever saved, so there is nothing to ask: TRUE.
    virtual BOOL SaveModified();

    // The wait cursor, counted: the first Begin shows it, the last End restores
    // the cursor that was shown before.
    void BeginWaitCursor();
    void EndWaitCursor();

    LPCSTR GetPathName() const { return m_szPathName; }
    // Keeps the name (cut to MAX_PATH - 1 characters).
    void SetPathName(LPCSTR lpszPathName);
    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // The views of the document. A view adds itself when its window is created
    // and removes itself when its object is deleted; when the last view leaves
    // a document that has m_bAutoDelete, the document is closed and deleted.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }

    BOOL m_bAutoDelete;  // deleted when closed or when its last view leaves

private:
    BOOL m_bModified;
    char m_szPathName[MAX_PATH];
    CSingleDocTemplate* m_pDocTemplate;
    std::vector<CView*> m_views;

    friend class CSingleDocTemplate;
};
