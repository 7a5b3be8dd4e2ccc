// A placeholder program until the search screen exists: the backdrop document in
// the main frame with a view that only paints the picture, started as the viewer
// will be. For checking and screenshots under Wine; not the product.
#include "framework/DocTemplate.h"
#include "framework/WinApp.h"
#include "screen/ViewDoc.h"
#include "shell/MainFrame.h"
#include "shell/resources/resource.h"
#include "tests/shell/BackdropView.h"

namespace
{

class CPlaceholderApp : public CWinApp
{
public:
    BOOL InitInstance() override
    {
        SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CViewDoc::s_runtimeClass,
                                              &CMainFrame::s_runtimeClass, &CBackdropView::s_runtimeClass));
        OpenDocumentFile("IDB_BACKDROP");
        if (m_pMainWnd == nullptr)
            return FALSE;
        static_cast<CMainFrame*>(m_pMainWnd)->ActivateFrame(SW_SHOWNORMAL);
        m_pMainWnd->SetWindowText("Names Glossary");
        return TRUE;
    }
    int ExitInstance() override { return 0; }
};

CPlaceholderApp g_app;

}  // namespace
