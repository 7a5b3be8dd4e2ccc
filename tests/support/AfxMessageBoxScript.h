// Tests' message boxes in the Windows builds: the one script answering the application's message box.
#pragma once

#include "framework/MessageBox.h"
#include "tests/support/MessageBoxScript.h"

namespace testsupport
{
// While alive, every AfxMessageBox is recorded (text, style as shown, caption,
// owner) and answered by this script; the handler before it is put back at the end.
// One at a time.
class CAfxMessageBoxScript : public CMessageBoxScript
{
public:
    CAfxMessageBoxScript() { Install(); }
    explicit CAfxMessageBoxScript(int nAnswer) : CMessageBoxScript(nAnswer) { Install(); }
    ~CAfxMessageBoxScript()
    {
        AfxSetMessageBoxHandler(m_pfnPrevious);
        Current() = nullptr;
    }

private:
    void Install()
    {
        Current() = this;
        m_pfnPrevious = AfxSetMessageBoxHandler(&CAfxMessageBoxScript::Handler);
    }
    static CAfxMessageBoxScript*& Current()
    {
        static CAfxMessageBoxScript* s_pCurrent = nullptr;
        return s_pCurrent;
    }
    static int Handler(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType, HWND hWndOwner)
    {
        // A box after the script has gone: answered Cancel, never shown.
        if (Current() == nullptr)
            return IDCANCEL;
        return Current()->Show(lpszText, nType, lpszCaption, hWndOwner);
    }

    AfxMessageBoxHandler m_pfnPrevious = nullptr;
};
}  // namespace testsupport
