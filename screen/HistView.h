// screen/: CHistView, the search view that the document template creates: the
// view of CViewView with the name box, and the search itself.
#pragma once

#include "screen/ViewView.h"

class CHistView : public CViewView
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CHistView();
    ~CHistView() override;

    void OnInitialUpdate() override;
    void OnDraw(CDC* pDC) override;

    // Looks pszName up in table 1, says the lookup's outcome (ShowLookupOutcome:
    // "Name not found.", a missing file, or "wrong file format!" and the end) and
    // shows the answer. If the view is destroyed while a message box is open, the
    // search returns without touching the view (the engine objects stay alive
    // until the search is done, see screen/ViewEngine.h).
    void DoSearch(const char* pszName) override;

protected:
    // The view's creation, then the name box from g_nameBoxLayout.
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    void OnDestroy();
};
