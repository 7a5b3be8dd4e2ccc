// CAboutDlg: the About box.
#include "shell/AboutDlg.h"

#include "shell/resources/resource.h"

// No entries of its own, so each message goes on to the map of CDialog.
const MessageMap CAboutDlg::s_messageMap = {&CDialog::s_messageMap, nullptr, 0};

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange*) {}
