// CDialog: the modal run, the dialog procedure and OK/Cancel.
#include "framework/Dialog.h"

#include "framework/MessageMap.h"
#include "framework/WinApp.h"

// Runs a modal box from a template. DoModal passes the object to the system as the creation
// parameter, DialogProc binds it to the window on WM_INITDIALOG, and later messages find it by
// handle and go to OnWndMsg. The OK and Cancel commands end the box, which lets DoModal return.
const CRuntimeClass CDialog::s_runtimeClass = {"CDialog", nullptr, &CWnd::s_runtimeClass};

const MessageEntry CDialog::s_messageEntries[] = {
    MapCommand<IDOK, &CDialog::OnOK>(),
    MapCommand<IDCANCEL, &CDialog::OnCancel>(),
};
const MessageMap CDialog::s_messageMap = MakeMessageMap(&CWnd::s_messageMap, s_messageEntries);

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal()
{
    // One object stands for one window, so a run is refused while it still has a handle.
    if (m_hWnd != nullptr)
        return -1;
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    return ::DialogBoxParamA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                             pOwner != nullptr ? pOwner->m_hWnd : nullptr, &CDialog::DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx{bSaveAndValidate, this};
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM)
{
    return 0;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == WM_INITDIALOG)
    {
        auto* pDialog = reinterpret_cast<CDialog*>(lParam);
        // Must precede OnInitDialog, whose data exchange may need the window handle to reach the
        // controls.
        pDialog->Bind(hWnd);
        return pDialog->OnInitDialog();
    }
    // Only CDialog binds through this procedure.
    auto* pDialog = static_cast<CDialog*>(FromHandlePermanent(hWnd));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when no object is bound yet;
    // FALSE leaves them to the dialog manager.
    if (pDialog == nullptr)
        return FALSE;
    if (nMessage == WM_NCDESTROY)
    {
        // This is the last message a window gets, so the tie between handle and object ends here.
        pDialog->Unbind();
        return FALSE;
    }
    LRESULT lResult = 0;
    if (!pDialog->OnWndMsg(nMessage, wParam, lParam, &lResult))
        return FALSE;
    ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}
