// CViewView: the controls, the engine objects, the commands and the keyboard,
// focus and cursor handling of the search view.
#include "screen/ViewView.h"

#include <cstring>
#include <string>

#include "base/Cp1252.h"
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "framework/Controls.h"
#include "framework/FrameWnd.h"
#include "framework/MessageBox.h"
#include "framework/MessageMap.h"
#include "framework/WinApp.h"
#include "screen/AnswerArea.h"
#include "screen/ControlIds.h"
#include "screen/ScreenText.h"
#include "screen/ViewDoc.h"
#include "screen/ViewerHost.h"

namespace
{

const LPCSTR kArrowCursor = MAKEINTRESOURCEA(32512);  // IDC_ARROW
const LPCSTR kWaitCursor = MAKEINTRESOURCEA(32514);   // IDC_WAIT

constexpr DWORD kDefaultButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

CButton* MakeButton(CWnd* pParent, LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, UINT nId)
{
    auto* pButton = new CButton;
    pButton->Create(lpszCaption, dwStyle, rect, pParent, nId);
    return pButton;
}

// Deletes a control object (which destroys its window) after clearing the
// owner's pointer, so that messages sent during the destruction never reach a
// half-deleted control through it.
template <class T>
void DeleteControl(T*& pControl)
{
    T* p = pControl;
    pControl = nullptr;
    delete p;
}

// A movable global block holding nBytes of pData, for the clipboard; null on failure.
HGLOBAL NewGlobalCopy(const void* pData, std::size_t nBytes)
{
    HGLOBAL hMem = ::GlobalAlloc(GMEM_MOVEABLE, nBytes);
    if (hMem == nullptr)
        return nullptr;
    void* pMem = ::GlobalLock(hMem);
    if (pMem == nullptr)
    {
        ::GlobalFree(hMem);
        return nullptr;
    }
    std::memcpy(pMem, pData, nBytes);
    ::GlobalUnlock(hMem);
    return hMem;
}

// Opens the clipboard, which another program may hold open for a moment (a
// clipboard viewer reading it): a few tries, a fifth of a second in all.
bool OpenClipboardSoon(HWND hOwner)
{
    constexpr int kTries = 10;
    constexpr DWORD kPauseMs = 20;
    for (int nTry = 0; nTry < kTries; ++nTry)
    {
        if (::OpenClipboard(hOwner))
            return true;
        ::Sleep(kPauseMs);
    }
    return false;
}

// The text in the system's ANSI code page, as the system converts it: a character
// that the code page lacks becomes the code page's look-alike or its default
// character ('?'). On a code page 1252 system these are the very bytes.
std::string InSystemCodePage(const std::wstring& strWide)
{
    const int nBytes = ::WideCharToMultiByte(CP_ACP, 0, strWide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::string strText(static_cast<std::size_t>(nBytes), '\0');  // NUL included
    ::WideCharToMultiByte(CP_ACP, 0, strWide.c_str(), -1, &strText[0], nBytes, nullptr, nullptr);
    return strText;
}

// Replaces the clipboard's content with pszText (code page 1252) as CF_UNICODETEXT,
// converted from code page 1252, and as CF_TEXT in the system's ANSI code page, as
// Windows expects it. Nothing changes when the blocks cannot be made or the
// clipboard cannot be opened. The clipboard owns a block once it is set.
bool PutTextOnClipboard(HWND hOwner, const char* pszText)
{
    const std::wstring strWide = Cp1252ToWide(pszText, std::strlen(pszText) + 1);  // NUL included
    const std::string strText = InSystemCodePage(strWide);
    if (strText.empty())
        return false;
    HGLOBAL hText = NewGlobalCopy(strText.data(), strText.size());
    HGLOBAL hUnicode = NewGlobalCopy(strWide.data(), strWide.size() * sizeof(wchar_t));
    if (hText == nullptr || hUnicode == nullptr || !OpenClipboardSoon(hOwner))
    {
        if (hText != nullptr)
            ::GlobalFree(hText);
        if (hUnicode != nullptr)
            ::GlobalFree(hUnicode);
        return false;
    }
    ::EmptyClipboard();
    bool bDone = true;
    if (::SetClipboardData(CF_UNICODETEXT, hUnicode) == nullptr)
    {
        ::GlobalFree(hUnicode);
        bDone = false;
    }
    if (::SetClipboardData(CF_TEXT, hText) == nullptr)
    {
        ::GlobalFree(hText);
        bDone = false;
    }
    ::CloseClipboard();
    return bDone;
}

bool IsKeyDown(int nVirtualKey)
{
    return (::GetKeyState(nVirtualKey) & 0x8000) != 0;
}

}  // namespace

const CRuntimeClass CViewView::s_runtimeClass = {"CViewView", &CreateObjectOf<CViewView>,
                                                 &CView::s_runtimeClass};

const MessageEntry CViewView::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CViewView::OnCreate>(),
    MapMessage<WM_DESTROY, &CViewView::OnDestroy>(),
    MapCommand<IDC_SEARCH_BUTTON, &CViewView::OnSearch>(),
    MapCommand<IDC_CLEAR_BUTTON, &CViewView::OnClear>(),
    MapCommand<IDC_HELP_BUTTON, &CViewView::OnHelp>(),
    MapCommand<IDC_QUIT_BUTTON, &CViewView::OnQuit>(),
    MapMessage<WM_USER, &CViewView::OnPaletteNotice>(),
    MapMessage<WM_SETCURSOR, &CViewView::OnSetCursor>(),
    MapMessage<WM_SETFOCUS, &CViewView::OnSetFocus>(),
    MapMessage<WM_CONTEXTMENU, &CViewView::OnContextMenu>(),
};
const MessageMap CViewView::s_messageMap = MakeMessageMap(&CView::s_messageMap, s_messageEntries);

CViewView::CViewView()
    : m_pEdit(nullptr), m_pSearchButton(nullptr), m_pClearButton(nullptr),
      m_bBusy(false), m_szLines{},  // empty lines: nothing stale is ever read
      m_pHelpButton(nullptr), m_pQuitButton(nullptr), m_pAnswerArea(nullptr), m_pHost(nullptr),
      m_bNewAnswer(false)
{
}

CViewView::~CViewView() = default;

int CViewView::OnCreate(LPCREATESTRUCTA lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;

    // The host comes with the creation context of the view's template. A view in
    // an application that hands it nothing (a test's) searches an unusable folder:
    // every search says "ext".
    const auto* pContext = static_cast<const CCreateContext*>(lpCreateStruct->lpCreateParams);
    m_pHost = pContext != nullptr ? static_cast<const CViewerHost*>(pContext->m_pViewHost) : nullptr;
    m_pEngine = CViewEngine::Create(m_pHost != nullptr ? m_pHost->GetEngineContext()
                                                       : CEngineContext::ForFolder(nullptr));

    // Creation order is tab order: Search, Clear, Help, Quit, then the name box
    // (CHistView). The results are not tested: a missing button is simply absent.
    m_pSearchButton = MakeButton(this, "&Search", kDefaultButtonStyle, kSearchButtonRect, IDC_SEARCH_BUTTON);
    m_pClearButton = MakeButton(this, "&Clear", kButtonStyle, kClearButtonRect, IDC_CLEAR_BUTTON);
    m_pHelpButton = MakeButton(this, "Help", kButtonStyle, kHelpButtonRect, IDC_HELP_BUTTON);
    m_pQuitButton = MakeButton(this, "&Quit", kButtonStyle, kQuitButtonRect, IDC_QUIT_BUTTON);
    // Not a tab stop: the order above stays the keyboard's order.
    m_pAnswerArea = new CAnswerArea;
    m_pAnswerArea->Create(kAnswerRect, this, IDC_ANSWER_AREA);
    return 0;
}

void CViewView::OnDestroy()
{
    CallHelp(HELP_QUIT, 0);
    CView::OnDestroy();

    DeleteControl(m_pEdit);
    DeleteControl(m_pSearchButton);
    DeleteControl(m_pClearButton);
    DeleteControl(m_pHelpButton);
    DeleteControl(m_pQuitButton);
    DeleteControl(m_pAnswerArea);

    // A search that is inside a modal message box of its lookup sees this when the
    // box returns, and keeps the engine objects alive until then.
    if (m_pEngine != nullptr)
        m_pEngine->MarkViewGone();
    m_pEngine.reset();
}

BOOL CViewView::PreTranslateMessage(MSG* pMsg)
{
    // Before the dialog manager and before the name box, whose Ctrl+C (with or
    // without Shift) would copy its own selection.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'C' && IsKeyDown(VK_CONTROL) && IsKeyDown(VK_SHIFT) &&
        !IsKeyDown(VK_MENU))
    {
        CopyAnswer();
        return TRUE;
    }
    // The message loop takes messages in their wide form (CWinApp::Run).
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

bool CViewView::CopyAnswer()
{
    char szAnswer[kAnswerTextSize];
    if (!GetShownAnswer(szAnswer, sizeof szAnswer))
        return false;
    return PutTextOnClipboard(m_hWnd, szAnswer);
}

LRESULT CViewView::OnContextMenu(WPARAM wParam, LPARAM lParam)
{
    if (m_pAnswerArea == nullptr || reinterpret_cast<HWND>(wParam) != m_pAnswerArea->m_hWnd)
        return Default();
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (lParam == -1)
    {
        pt = POINT{kAnswerRect.left, kAnswerRect.top};
        ::ClientToScreen(m_hWnd, &pt);
    }
    HMENU hMenu = ::CreatePopupMenu();
    if (hMenu == nullptr)
        return 0;
    const UINT nState = GetShownAnswer(nullptr, 0) ? MF_ENABLED : MF_GRAYED;
    ::AppendMenuA(hMenu, MF_STRING | nState, IDM_COPY_ANSWER, kCopyAnswerItem);
    const UINT nCommand = static_cast<UINT>(
        ::TrackPopupMenu(hMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                         pt.x, pt.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(hMenu);
    if (nCommand == IDM_COPY_ANSWER)
        CopyAnswer();
    return 0;
}

void CViewView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (m_pEdit != nullptr)
        m_pEdit->SetFocus();
}

void CViewView::OnActivateView(BOOL bActivate, CView*, CView*)
{
    if (bActivate)
        OnPaletteNotice(reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CViewView::DoSearch(const char*) {}

void CViewView::DoClear() {}

void CViewView::OnSearch()
{
    // Held through the modal boxes below: it says afterwards whether this view lives.
    const std::shared_ptr<CViewEngine> pEngine = m_pEngine;
    m_bBusy = true;
    ::SetCursor(::LoadCursorA(nullptr, kWaitCursor));

    // At most 19 characters, although the box takes 50: the first unit of the
    // buffer tells EM_GETLINE its size. The box holds UTF-16; the glossary's
    // names are code page 1252, and a character that it lacks is searched as a
    // byte that no name holds: not found.
    wchar_t szTyped[kNameReadLimit + 1] = {};
    int nRead = m_pEdit != nullptr ? m_pEdit->GetLine(0, szTyped, kNameReadLimit) : 0;
    if (nRead < 0)
        nRead = 0;
    if (nRead > kNameReadLimit)
        nRead = kNameReadLimit;
    char szName[kNameReadLimit + 1] = {};
    NameFromNameBox(szTyped, static_cast<std::size_t>(nRead), szName, sizeof szName);

    // Both branches can run a modal message loop in which this view may be
    // destroyed (and deleted): afterwards touch it only when it still exists.
    if (nRead == 0)
        AfxMessageBox(kEnterNameMessage, MB_OK | MB_ICONEXCLAMATION);
    else
        DoSearch(szName);  // exactly as typed: not trimmed

    if (pEngine != nullptr && !pEngine->IsViewGone())
        m_bBusy = false;
    ::SetCursor(::LoadCursorA(nullptr, kArrowCursor));
}

void CViewView::OnClear()
{
    DoClear();
    if (CResultList* pResults = GetResults())
        pResults->Reset();
    RedrawAnswer();
    if (m_pEdit != nullptr)
    {
        m_pEdit->SetWindowText("");
        m_pEdit->SetFocus();
    }
}

void CViewView::CallHelp(UINT nCommand, ULONG_PTR nData)
{
    char szHelpPath[kHelpPathSize];
    if (m_pHost == nullptr || !BuildHelpPath(m_pHost->GetInstallFolder(), szHelpPath, sizeof szHelpPath))
        return;
    ::WinHelpA(m_hWnd, szHelpPath, nCommand, nData);
}

void CViewView::OnHelp()
{
    CallHelp(HELP_CONTEXT, kHelpTopic);
}

void CViewView::OnQuit()
{
    CWnd* pMain = AfxGetMainWnd();
    if (pMain != nullptr)
        pMain->PostMessage(WM_CLOSE, 0, 0);
}

HBITMAP CViewView::GetBackdrop() const
{
    CDocument* pDoc = GetDocument();
    if (pDoc == nullptr || !pDoc->IsKindOf(&CViewDoc::s_runtimeClass))
        return nullptr;
    return static_cast<CViewDoc*>(pDoc)->m_hBackdrop;
}

LRESULT CViewView::OnPaletteNotice(WPARAM wParam, LPARAM)
{
    // The backdrop is a device-dependent bitmap: there is no palette of ours to
    // realise. The context is taken and given back, nothing more.
    if (wParam != 0 && GetBackdrop() != nullptr)
    {
        CWnd* pMain = AfxGetMainWnd();
        if (pMain != nullptr)
        {
            CClientDC dc(pMain);
        }
    }
    return 0;
}

BOOL CViewView::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorA(nullptr, m_bBusy ? kWaitCursor : kArrowCursor));
    return TRUE;
}

void CViewView::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr)
        m_pEdit->SetFocus();
}
