// CDialog: a modal dialog box from a dialog template; OK and Cancel end it.
#pragma once

#include "framework/Wnd.h"

class CDialog;

// The direction of a data exchange: from the controls (TRUE) or to them.
struct CDataExchange
{
    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

class CDialog : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    // pParentWnd null: the main window, if there is one, owns the box.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Runs the box modally; returns the code it was ended with (IDOK, IDCANCEL),
    // or -1 when it could not be shown.
    virtual INT_PTR DoModal();
    // WM_INITDIALOG: exchanges data into the controls; TRUE lets the system set
    // the focus.
    virtual BOOL OnInitDialog();
    // Command IDOK (the OK button, Enter): exchanges data out, ends with IDOK.
    virtual void OnOK();
    // Command IDCANCEL (Esc, the close box): ends with IDCANCEL.
    virtual void OnCancel();
    void EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }
    // Runs DoDataExchange in one direction.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The dialog manager does a dialog's default handling when the dialog
    // procedure returns FALSE, so there is nothing to call here: 0.
    LRESULT DefWindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
};
