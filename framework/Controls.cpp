// The control classes CEdit and CButton.
#include "framework/Controls.h"

#include <cstring>

// Gives both controls their runtime class records and creates each through CWnd::Create under a
// system window class name, while edit text is read by sending the control a message directly.
const CRuntimeClass CEdit::s_runtimeClass = {"CEdit", &CreateObjectOf<CEdit>, &CWnd::s_runtimeClass};
const CRuntimeClass CButton::s_runtimeClass = {"CButton", &CreateObjectOf<CButton>, &CWnd::s_runtimeClass};

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nId)
{
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nId);
}

int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMax) const
{
    // EM_GETLINE reads the buffer size from the buffer's first word.
    if (nMax < static_cast<int>(sizeof(WORD)))
        return 0;
    // Capped because the cast to WORD would wrap: 65536 would become 0 and 70000 would become
    // 4464.
    const WORD nSize = static_cast<WORD>(nMax > 0xFFFF ? 0xFFFF : nMax);
    // Copied bytewise, as a char buffer need not be aligned for a WORD.
    std::memcpy(lpszBuffer, &nSize, sizeof nSize);
    return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINE, static_cast<WPARAM>(nIndex),
                                           reinterpret_cast<LPARAM>(lpszBuffer)));
}

BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nId)
{
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nId);
}
