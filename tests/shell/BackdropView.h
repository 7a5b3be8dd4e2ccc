// A placeholder view for the shell's tests and the placeholder program: paints
// the document's backdrop at its top-left corner and notes the palette notices
// (WM_USER) that the main frame sends it.
#pragma once

#include <vector>

#include "framework/View.h"

class CBackdropView : public CView
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    struct Notice
    {
        WPARAM wParam;
        LPARAM lParam;
    };

    void OnDraw(CDC* pDC) override;
    LRESULT OnPaletteNotice(WPARAM wParam, LPARAM lParam);

    std::vector<Notice> m_notices;
};
