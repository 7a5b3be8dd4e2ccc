// The painting of the search screen: the backdrop across the view and the answer
// over its lower part, at once after a search or Clear and on every repaint.
#include "screen/ViewView.h"

#include <cstring>
#include <string>

#include "base/Cp1252.h"
#include "engine/ResultList.h"
#include "framework/Controls.h"
#include "screen/AnswerArea.h"
#include "screen/ScreenText.h"

int g_bFirstDraw = 1;

BOOL BlitBitmap(HDC hTarget, const RECT* pDest, HBITMAP hBitmap, const RECT* pSource)
{
    HDC hMemDC = ::CreateCompatibleDC(hTarget);
    if (hMemDC == nullptr)
        return TRUE;
    HGDIOBJ hOld = ::SelectObject(hMemDC, hBitmap);
    ::BitBlt(hTarget, pDest->left, pDest->top, pDest->right - pDest->left, pDest->bottom - pDest->top, hMemDC,
             pSource->left, pSource->top, SRCCOPY);
    // The bitmap stays with the document: take it out of the context before
    // the context goes.
    ::SelectObject(hMemDC, hOld);
    ::DeleteDC(hMemDC);
    return TRUE;
}

void CViewView::OnDraw(CDC* pDC)
{
    HBITMAP hBackdrop = GetBackdrop();
    if (hBackdrop != nullptr)
    {
        BITMAP bm{};
        ::GetObjectA(hBackdrop, sizeof bm, &bm);
        RECT dest = {0, 0, bm.bmWidth, bm.bmHeight};
        RECT source = dest;
        pDC->DPtoLP(&dest);
        pDC->DPtoLP(&source);
        BlitBitmap(pDC->GetSafeHdc(), &dest, hBackdrop, &source);
        DrawAnswer(pDC, ResultCount());
    }

    if (g_bFirstDraw)
    {
        // DrawAnswer has selected the context's own font back: the system font.
        TEXTMETRICA tm{};
        pDC->GetTextMetrics(&tm);
        ApplyLargeFontLayout(tm.tmHeight);
        g_bFirstDraw = 0;
    }

    // Every paint ends with the focus in the name box.
    if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr)
        m_pEdit->SetFocus();
}

void CViewView::ApplyLargeFontLayout(int nSystemFontHeight)
{
    if (nSystemFontHeight < kLargeSystemFontHeight)
        return;
    if (m_pHelpButton != nullptr)
        m_pHelpButton->MoveWindow(kLargeFontHelpButtonRect, TRUE);
    if (m_pQuitButton != nullptr)
        m_pQuitButton->MoveWindow(kLargeFontQuitButtonRect, TRUE);
}

int CViewView::ResultCount() const
{
    CResultList* pResults = GetResults();
    return pResults != nullptr ? pResults->GetCount() : 0;
}

void CViewView::ShowResults()
{
    CResultList* pResults = GetResults();
    const int nCount = ResultCount();
    for (int i = 0; i < nCount && i < kResultLineCount; ++i)
    {
        // A formatted line is at most 319 characters: it fits a 500-byte buffer.
        static_assert(kFormatLineSize <= kResultLineSize, "a formatted line fits a line buffer");
        pResults->FormatLine(i, m_szLines[i]);
    }
    m_bNewAnswer = true;
    RedrawAnswer();
}

void CViewView::RedrawAnswer()
{
    CClientDC dc(this);
    HBITMAP hBackdrop = GetBackdrop();
    if (hBackdrop != nullptr)
    {
        RECT dest = kAnswerRect;
        RECT source = kAnswerRect;
        dc.DPtoLP(&dest);
        dc.DPtoLP(&source);
        // The piece of the picture under the rectangle wipes out the old answer.
        BlitBitmap(dc.GetSafeHdc(), &dest, hBackdrop, &source);
        DrawAnswer(&dc, ResultCount());
    }
    UpdateAnswerArea(m_bNewAnswer);
    m_bNewAnswer = false;
}

bool CViewView::GetShownAnswer(char* pszOut, std::size_t nSize)
{
    if (nSize > 0)
        pszOut[0] = '\0';
    if (GetBackdrop() == nullptr || ResultCount() <= 0 || GetResults() == nullptr)
        return false;
    if (nSize > 0)
        BuildAnswer(pszOut, nSize);
    return true;
}

void CViewView::UpdateAnswerArea(bool bAnnounce)
{
    if (m_pAnswerArea == nullptr || m_pAnswerArea->m_hWnd == nullptr)
        return;
    char szAnswer[kAnswerTextSize];
    GetShownAnswer(szAnswer, sizeof szAnswer);
    m_pAnswerArea->SetAnswer(szAnswer, bAnnounce);
}

void CViewView::BuildAnswer(char* pszOut, std::size_t nSize)
{
    if (nSize == 0)
        return;
    pszOut[0] = '\0';
    if (ResultCount() <= 0)
        return;
    // The entry text is composed anew, from the text file, for every answer.
    ComposeAnswerText(m_szLines[0], GetResults()->ComposeEntryText(0), pszOut, nSize);
}

void CViewView::DrawAnswer(CDC* pDC, int nCount)
{
    LOGFONTA logFont{};
    logFont.lfHeight = kAnswerFontHeight;
    logFont.lfWeight = kAnswerFontWeight;
    std::strncpy(logFont.lfFaceName, kAnswerFontFace, sizeof logFont.lfFaceName - 1);
    CFont font;
    font.CreateFontIndirect(&logFont);
    HGDIOBJ hOldFont = font.GetSafeHandle() != nullptr ? pDC->SelectObject(&font) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(kAnswerColour);

    if (nCount > 0 && GetResults() != nullptr)
    {
        char szAnswer[kAnswerTextSize];
        BuildAnswer(szAnswer, sizeof szAnswer);
        // Drawn wide from code page 1252, the glossary's text: the ANSI call would
        // read the bytes in the system's code page. Same length, so the same
        // breaks, mnemonics and lines as ever.
        const std::wstring strAnswer = Cp1252ToWide(szAnswer, std::strlen(szAnswer));
        RECT rect = kAnswerRect;
        pDC->DrawText(strAnswer.c_str(), -1, &rect, kAnswerDrawFlags);
    }

    if (hOldFont != nullptr)
        pDC->SelectObject(hOldFont);
    // The answer font is deleted with `font`, after the context's own is back.
}
