// screen/: CLayoutEdit, the name box — an edit control made from a layout record.
#pragma once

#include <cstdint>

#include "framework/Controls.h"

// Where and how an edit control is made: rectangle (x, y) to (x + width,
// y + height) in the parent's client area, control id, and the most characters
// that can be typed.
struct EditLayout
{
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int16_t nControlId;
    int16_t nTextLimit;
};

// The name box of the search screen: 214, 215 to 415, 241, id 108, 50 characters.
extern const EditLayout g_nameBoxLayout;

// An edit control with no data of its own; it reports the run-time class of CEdit.
class CLayoutEdit : public CEdit
{
public:
    ~CLayoutEdit() override;

    // Creates the control as a child of pParentWnd (class "EDIT", no text; styles
    // WS_CHILD, WS_VISIBLE, WS_BORDER, WS_TABSTOP, ES_AUTOHSCROLL) at the layout's
    // rectangle with its id, then limits the text to the layout's limit
    // (EM_LIMITTEXT). Neither result is tested, as nothing could be done about a
    // failure: the screen simply lacks its name box.
    void CreateFromLayout(CWnd* pParentWnd, const EditLayout* pLayout);
};
