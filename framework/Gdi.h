// Device contexts and fonts: CDC, the client-area context CClientDC, the paint
// context CPaintDC of WM_PAINT, and CFont.
#pragma once

#include <windows.h>

class CWnd;

// A font object; the font is deleted with the object.
class CFont
{
public:
    CFont() : m_hObject(nullptr) {}
    ~CFont() { DeleteObject(); }
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Creates the font from its description; FALSE when the system refuses.
    BOOL CreateFontIndirect(const LOGFONTA* pLogFont);
    BOOL DeleteObject();
    HFONT GetSafeHandle() const { return m_hObject; }

    HFONT m_hObject;
};

// A device context handle with the drawing calls the program makes. A plain
// CDC does not own its handle; the derived contexts release theirs.
class CDC
{
public:
    CDC() : m_hDC(nullptr) {}
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }

    // Selects the object and returns the one it replaces, to be selected back.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    HGDIOBJ SelectObject(CFont* pFont) { return ::SelectObject(m_hDC, pFont->GetSafeHandle()); }
    int SetBkMode(int nMode) { return ::SetBkMode(m_hDC, nMode); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    // The wide form draws UTF-16 text whatever the system's code page.
    int DrawText(LPCWSTR lpszText, int nCount, RECT* pRect, UINT nFormat)
    {
        return ::DrawTextW(m_hDC, lpszText, nCount, pRect, nFormat);
    }
    BOOL GetTextMetrics(TEXTMETRICA* pMetrics) const { return ::GetTextMetricsA(m_hDC, pMetrics); }
    // Converts a rectangle from device to logical units.
    void DPtoLP(RECT* pRect) const { ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(pRect), 2); }

    HDC m_hDC;
};

// The context of a window's client area, released with the object.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// The context of WM_PAINT (BeginPaint), ended with the object.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};
