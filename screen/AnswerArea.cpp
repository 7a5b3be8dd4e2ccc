// CAnswerArea: the answer rectangle's window — its text, its accessible object,
// and the clicks and keys that open the answer's context menu.
#include "screen/AnswerArea.h"

#include <oleacc.h>

#include "base/Cp1252.h"
#include "framework/MessageMap.h"
#include "screen/AnswerAccessible.h"

const CRuntimeClass CAnswerArea::s_runtimeClass = {"CAnswerArea", &CreateObjectOf<CAnswerArea>,
                                                   &CWnd::s_runtimeClass};

const MessageEntry CAnswerArea::s_messageEntries[] = {
    MapMessage<WM_PAINT, &CAnswerArea::OnPaint>(),
    MapMessage<WM_ERASEBKGND, &CAnswerArea::OnEraseBackground>(),
    MapMessage<WM_LBUTTONDOWN, &CAnswerArea::OnButtonDown>(),
    MapMessage<WM_RBUTTONDOWN, &CAnswerArea::OnButtonDown>(),
    MapMessage<WM_KEYDOWN, &CAnswerArea::OnKeyDown>(),
    MapMessage<WM_SYSKEYDOWN, &CAnswerArea::OnKeyDown>(),
    MapMessage<WM_KEYUP, &CAnswerArea::OnKeyUp>(),
    MapMessage<WM_SYSKEYUP, &CAnswerArea::OnKeyUp>(),
    MapMessage<WM_GETOBJECT, &CAnswerArea::OnGetObject>(),
    MapMessage<WM_DESTROY, &CAnswerArea::OnDestroy>(),
};
const MessageMap CAnswerArea::s_messageMap = MakeMessageMap(&CWnd::s_messageMap, s_messageEntries);

CAnswerArea::CAnswerArea() : m_bComStarted(false)
{
    // A wide window keeps its text as UTF-16: the answer's letters reach its
    // readers whatever the system's code page.
    m_bWideWindow = true;
}

CAnswerArea::~CAnswerArea() = default;

BOOL CAnswerArea::Create(const RECT& rect, CWnd* pParentWnd, UINT nId)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nId);
}

const std::string* CAnswerArea::AnswerOf(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr || !pWnd->IsKindOf(&CAnswerArea::s_runtimeClass))
        return nullptr;
    return &static_cast<CAnswerArea*>(pWnd)->m_strAnswer;
}

void CAnswerArea::SetAnswer(const char* pszAnswer, bool bAnnounce)
{
    const bool bChanged = m_strAnswer != pszAnswer;
    if (bChanged)
    {
        m_strAnswer = pszAnswer;
        // The window text is what the system's own accessible objects and other
        // readers of windows (WM_GETTEXT) read. It is never drawn.
        SetWindowText(Cp1252ToWide(m_strAnswer.data(), m_strAnswer.size()).c_str());
    }
    if ((bChanged || bAnnounce) && m_hWnd != nullptr)
    {
        ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
        ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, m_hWnd, OBJID_CLIENT, CHILDID_SELF);
    }
}

void CAnswerArea::OnPaint()
{
    // Nothing of its own to draw: validating is all. What shows through is what
    // the view painted.
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CAnswerArea::OnEraseBackground(WPARAM, LPARAM)
{
    return 1;  // erased as far as this window goes: the view's picture stays
}

LRESULT CAnswerArea::OnButtonDown(WPARAM, LPARAM)
{
    SetFocus();
    return 0;
}

bool CAnswerArea::IsContextMenuKey(WPARAM nKey) const
{
    return nKey == VK_APPS || (nKey == VK_F10 && (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

LRESULT CAnswerArea::OnKeyDown(WPARAM wParam, LPARAM)
{
    if (!IsContextMenuKey(wParam))
        return Default();
    // lParam -1: asked for from the keyboard. The default handling hands the
    // message to the view.
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), -1);
    return 0;
}

LRESULT CAnswerArea::OnKeyUp(WPARAM wParam, LPARAM)
{
    return IsContextMenuKey(wParam) ? 0 : Default();
}

LRESULT CAnswerArea::OnGetObject(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
        return Default();
    // The object goes to its reader through COM, which this thread then needs.
    if (!m_bComStarted)
        m_bComStarted = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    IAccessible* pStandard = nullptr;
    if (FAILED(::CreateStdAccessibleObject(m_hWnd, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&pStandard))))
        pStandard = nullptr;
    IAccessible* pAccessible = NewAnswerAccessible(m_hWnd, pStandard);
    if (pAccessible == nullptr)
        return Default();
    const LRESULT lResult = ::LresultFromObject(__uuidof(IAccessible), wParam, pAccessible);
    pAccessible->Release();
    return lResult;
}

void CAnswerArea::OnDestroy()
{
    Default();
    if (m_bComStarted)
    {
        ::CoUninitialize();
        m_bComStarted = false;
    }
}
