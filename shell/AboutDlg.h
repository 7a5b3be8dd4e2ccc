// shell/: CAboutDlg, the About box (dialog 100): icon, version line, copyright, OK.
#pragma once

#include "framework/Dialog.h"

class CAboutDlg : public CDialog
{
    NG_DECLARE_MESSAGE_MAP()

public:
    // Dialog template 100, no parent window (the main window owns it).
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    // Exchanges nothing: nothing is read from the box.
    void DoDataExchange(CDataExchange* pDX) override;
};
