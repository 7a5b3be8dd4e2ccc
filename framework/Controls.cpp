// The control classes CEdit and CButton.
#include "framework/Controls.h"

#include <cstring>

// Gives both controls their runtime class records and creates each through CWnd::Create under a
// system window class name, while edit text is read by sending the control a message directly.
const CRuntimeClass CEdit::s_runtimeClass = {"CEdit", &CreateObjectOf<CEdit>, &CWnd::s_runtimeClass};
const CRuntimeClass CButton::s_runtimeClass = {"CButton", &CreateObjectOf<CButton>, &CWnd::s_runtimeClass};

CEdit::CEdit()
{
    // Created wide, the control keeps its text as UTF-16; an ANSI one would hold
    // only what the system's code page can.
    m_bWideWindow = true;
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nId)
{
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nId);
}

int CEdit::GetLine(int nIndex, LPWSTR lpszBuffer, int nMax) const
{
    // EM_GETLINE reads the buffer size, in units, from the buffer's first unit.
    if (nMax < 1)
        return 0;
    const WORD nSize = static_cast<WORD>(nMax > 0xFFFF ? 0xFFFF : nMax);
    std::memcpy(lpszBuffer, &nSize, sizeof nSize);
    return static_cast<int>(::SendMessageW(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex),
                                           reinterpret_cast<LPARAM>(lpszBuffer)));
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nId)
{
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nId);
}
