// screen/: CAnswerArea, the answer rectangle as a window of its own, for everything
// that reads the answer rather than looks at it: screen readers (its window text
// and its accessible object carry the answer) and the context menu of the answer.
// It paints nothing: the view paints the backdrop and the answer under it exactly
// as before (the view does not clip its children), so the screen is unchanged.
#pragma once

#include <string>

#include "framework/Wnd.h"

struct IAccessible;

class CAnswerArea : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CAnswerArea();
    ~CAnswerArea() override;

    // Creates the area as a visible child of pParentWnd over rect, with no tab
    // stop (the keyboard order of the screen stays as it is); FALSE on failure.
    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nId);

    // Holds pszAnswer (code page 1252; empty: no answer shown) as the area's text
    // and, converted to UTF-16, as its window text (the area is a wide window, so
    // the text is whole on every system). With bAnnounce, or when the text changes,
    // screen readers are told (name and value change events), so that they speak a
    // new answer.
    void SetAnswer(const char* pszAnswer, bool bAnnounce);
    const std::string& GetAnswer() const { return m_strAnswer; }

    // The answer held by the area whose window is hWnd; null when hWnd is not a
    // live answer area of this thread.
    static const std::string* AnswerOf(HWND hWnd);

protected:
    void OnPaint();
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    // A click, left or right, gives the area the focus; the right button's release
    // then asks for the context menu as usual (the view answers it).
    LRESULT OnButtonDown(WPARAM wParam, LPARAM lParam);
    // The context-menu key and Shift+F10 ask the view for the menu at once, the
    // same way on every system; their releases are swallowed.
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyUp(WPARAM wParam, LPARAM lParam);
    // The accessible object of the area's client (OBJID_CLIENT): our own, whose
    // name and value are the answer; anything else is the system's.
    LRESULT OnGetObject(WPARAM wParam, LPARAM lParam);
    void OnDestroy();

private:
    bool IsContextMenuKey(WPARAM nKey) const;

    std::string m_strAnswer;
    bool m_bComStarted;  // this thread's COM started for the accessible object
};
