// screen/: the search screen. CViewView holds the four buttons, the engine objects,
// the commands and the message handling of the search view; CHistView
// (screen/HistView.h) adds the name box and the search itself. The painting of
// the backdrop and the answer is in screen/ViewPaint.cpp.
#pragma once

#include <cstddef>
#include <memory>

#include "framework/View.h"
#include "screen/LayoutEdit.h"
#include "screen/ViewEngine.h"

class CViewerHost;
class CAnswerArea;
class CButton;
class CDbTable;
class CQuery;
class CResultList;

// Controls of the search screen, in pixels of the view's client area, in their
// creation (and tab) order; the name box (g_nameBoxLayout) comes last.
constexpr RECT kSearchButtonRect = {211, 250, 307, 270};
constexpr RECT kClearButtonRect = {321, 250, 417, 270};
constexpr RECT kHelpButtonRect = {219, 426, 315, 446};
constexpr RECT kQuitButtonRect = {320, 426, 416, 446};
// Help and Quit when the system font is large: moved up to top 423.
constexpr RECT kLargeFontHelpButtonRect = {219, 423, 315, 443};
constexpr RECT kLargeFontQuitButtonRect = {320, 423, 416, 443};
constexpr int kLargeSystemFontHeight = 20;  // a system font this high or higher is large

// The answer: its rectangle, font and colour. It is drawn without a background
// of its own (transparent), word-broken and not clipped, so that a long answer
// runs on below the rectangle.
constexpr RECT kAnswerRect = {85, 313, 553, 399};
constexpr int kAnswerFontHeight = -15;  // a character height of 15 pixels
constexpr int kAnswerFontWeight = 700;  // bold
constexpr const char* kAnswerFontFace = "MS Sans Serif";
constexpr COLORREF kAnswerColour = RGB(15, 25, 8);
constexpr UINT kAnswerDrawFlags = DT_WORDBREAK | DT_NOCLIP;  // 0x110

// The answer's context menu (right click on the answer, or the context-menu key
// or Shift+F10 while the answer has the focus); Ctrl+Shift+C does the same from
// anywhere in the view.
constexpr const char* kCopyAnswerItem = "&Copy answer\tCtrl+Shift+C";

constexpr const char* kEnterNameMessage = "Please enter a name.";
constexpr int kNameReadLimit = 19;  // characters read from the name box per search
constexpr int kHelpTopic = 21;      // context number in "lin7m.hlp"
constexpr int kResultLineCount = 15;
constexpr int kResultLineSize = 500;

// 1 until the first paint of a view in the process; that paint places Help and
// Quit for a large system font and clears it.
extern int g_bFirstDraw;

// Copies the part of hBitmap that starts at the top-left corner of source, as
// large as dest, onto hTarget at dest's top-left corner (SRCCOPY). The bitmap
// stays with its owner. Returns TRUE.
BOOL BlitBitmap(HDC hTarget, const RECT* pDest, HBITMAP hBitmap, const RECT* pSource);

class CViewView : public CView
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    CViewView();
    ~CViewView() override;

    // Ctrl+Shift+C copies the answer (CopyAnswer). Every other keyboard message for
    // the view or its controls goes to the dialog manager (IsDialogMessageW): Tab
    // and Shift+Tab through the controls, Enter as command 1, Alt+S, Alt+C and
    // Alt+Q. The main window's accelerators never see them.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The whole view invalidated, then the focus in the name box.
    void OnInitialUpdate() override;
    // On activation, the palette notice with the view's own window; the focus is
    // left to OnSetFocus.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // The backdrop at the top-left corner and the answer over it; once per
    // process the large-font placement of Help and Quit; then the focus back in
    // the name box.
    void OnDraw(CDC* pDC) override;

    // Runs the search for pszName (at most 19 characters). Empty here.
    virtual void DoSearch(const char* pszName);
    // Further clearing for a derived view. Empty here and in CHistView.
    virtual void DoClear();

    // Formats every loaded result line into m_szLines, then RedrawAnswer.
    void ShowResults();
    // Repaints the answer rectangle at once through a client context of the view:
    // the backdrop under it copied back, then the answer drawn. Without a backdrop
    // nothing is drawn.
    void RedrawAnswer();
    // Draws the answer (nCount > 0: "The name, ", the stored name and the entry
    // text of entry 0) into the answer rectangle of pDC in the answer font and
    // colour; the context's font is selected back afterwards.
    void DrawAnswer(CDC* pDC, int nCount);
    // Writes the answer for the loaded entry 0 into pszOut of nSize bytes: "The
    // name, ", the stored name (first field of line 0) and the composed entry text,
    // cut to fit (ComposeAnswerText). An empty text when nothing is loaded.
    void BuildAnswer(char* pszOut, std::size_t nSize);
    // The answer as the screen shows it, into pszOut of nSize bytes: false, and an
    // empty text, when none is shown (nothing loaded, or no backdrop to show it on).
    bool GetShownAnswer(char* pszOut, std::size_t nSize);
    // Puts the answer that is shown on the clipboard as it was composed (an "&"
    // stays an "&"), as CF_UNICODETEXT converted from code page 1252 and as CF_TEXT
    // in the system's code page. With no answer shown the clipboard is not touched: false.
    bool CopyAnswer();
    // Moves Help and Quit up to top 423 when nSystemFontHeight is 20 or more;
    // otherwise leaves them. OnDraw calls it once with the system font's height.
    void ApplyLargeFontLayout(int nSystemFontHeight);

    CLayoutEdit* m_pEdit;
    CButton* m_pSearchButton;
    CButton* m_pClearButton;
    bool m_bBusy;
    // The engine objects of m_pEngine, which the view shares with a running
    // lookup: null before the view's creation and after its destroy handler.
    CDbTable* GetTable() const { return m_pEngine != nullptr ? m_pEngine->GetTable() : nullptr; }
    CQuery* GetQuery() const { return m_pEngine != nullptr ? m_pEngine->GetQuery() : nullptr; }
    CResultList* GetResults() const { return m_pEngine != nullptr ? m_pEngine->GetResults() : nullptr; }
    char m_szLines[kResultLineCount][kResultLineSize];
    CButton* m_pHelpButton;
    CButton* m_pQuitButton;
    // The answer rectangle's window, which carries the answer for screen readers
    // and the context menu; it draws nothing.
    CAnswerArea* m_pAnswerArea;

protected:
    // Creates the engine objects and the four buttons; -1 when the view's own
    // creation fails.
    int OnCreate(LPCREATESTRUCTA lpCreateStruct);
    // Quits help for this window, deletes the controls and lets go of the engine
    // objects (deleted now, or when a running lookup returns).
    void OnDestroy();
    // Command 1: reads at most 19 characters from the name box and searches, or
    // asks for a name. Shows the wait cursor meanwhile.
    void OnSearch();
    // Command 101: the result list emptied, the answer rectangle repainted, the
    // name box emptied and given the focus.
    void OnClear();
    // Command 102: topic 21 of "lin7m.hlp" in the install directory.
    void OnHelp();
    // Command 103: WM_CLOSE posted to the main window.
    void OnQuit();
    // WM_USER from the main frame on palette messages, with the view's window as
    // wParam. Answers 0 always: the message shares its number with the dialog
    // manager's DM_GETDEFID (which arrives with wParam 0), and 0 lets Enter fall
    // back to command 1.
    LRESULT OnPaletteNotice(WPARAM wParam, LPARAM lParam);
    // The wait cursor while busy, else the arrow, over the whole view including
    // its controls (they ask their parent first); TRUE.
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT nMessage);
    // The default handling, then the focus on to the name box.
    void OnSetFocus(CWnd* pOldWnd);
    // WM_CONTEXTMENU: from the answer area, its menu (at the mouse, or at the
    // answer's top-left corner when asked for from the keyboard); "Copy answer"
    // is greyed while no answer is shown. Anything else: the default handling.
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);

    // The owner of the engine objects (see screen/ViewEngine.h), which also says
    // whether this view is gone.
    std::shared_ptr<CViewEngine> m_pEngine;
    // The application's inputs, from the creation context; nullptr when it gives none.
    const CViewerHost* m_pHost;

private:
    // Gives the answer area the answer now shown; bAnnounce: tell screen readers
    // even when the text is the same (a new search for the same name).
    void UpdateAnswerArea(bool bAnnounce);
    // The number of loaded results; 0 without engine objects.
    int ResultCount() const;
    // The backdrop of the view's document, or null.
    HBITMAP GetBackdrop() const;
    // Calls WinHelpA for this window with the help file in the install directory;
    // nothing when that path does not fit its 256-byte buffer.
    void CallHelp(UINT nCommand, ULONG_PTR nData);

    bool m_bNewAnswer;  // set by ShowResults for its RedrawAnswer: a search's answer
};
