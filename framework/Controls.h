// The control classes the program uses: CEdit and CButton, windows of the
// system's EDIT and BUTTON classes, subclassed and bound to their objects.
#pragma once

#include "framework/Wnd.h"

// A wide window (CWnd's m_bWideWindow): it holds what is typed as UTF-16, so that
// a letter of any language reaches the program as typed, whatever the system's
// code page.
class CEdit : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()

public:
    CEdit();

    // Creates the edit control as a child of pParentWnd; FALSE on failure.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nId);
    // At most nChars characters can be typed (EM_LIMITTEXT).
    void LimitText(int nChars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    // Copies line nIndex into lpszBuffer (at most nMax UTF-16 units, nMax >= 1, no
    // terminator added; EM_GETLINE); returns the count copied.
    int GetLine(int nIndex, LPWSTR lpszBuffer, int nMax) const;
};

class CButton : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()

public:
    // Creates the button as a child of pParentWnd; FALSE on failure.
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nId);
};
