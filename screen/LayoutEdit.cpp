// CLayoutEdit: making the name box from its layout record.
#include "screen/LayoutEdit.h"

#include "screen/ControlIds.h"

const EditLayout g_nameBoxLayout = {214, 215, 201, 26, IDC_NAME_BOX, 50};

CLayoutEdit::~CLayoutEdit() = default;

void CLayoutEdit::CreateFromLayout(CWnd* pParentWnd, const EditLayout* pLayout)
{
    const RECT rect = {pLayout->x, pLayout->y, pLayout->x + pLayout->width, pLayout->y + pLayout->height};
    // Going through uint16_t keeps a negative id from sign-extending: -1 becomes 65535, not
    // 4294967295.
    Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, rect, pParentWnd,
           static_cast<UINT>(static_cast<uint16_t>(pLayout->nControlId)));
    // Must follow Create, since the limit is sent to the control's window; it restrains typing,
    // not text set by code.
    LimitText(pLayout->nTextLimit);
}
