// Tests' screen capture: the pixels that a user sees in a part of a window, read back from the screen.
#pragma once

#include <windows.h>

#include <vector>

namespace testsupport
{
// The pixels on the screen inside a rectangle of hWnd's client area, row by row:
// what the screen shows there, whichever window painted it (a window covering
// hWnd shows, too). Empty when the screen cannot be read.
inline std::vector<COLORREF> ScreenPixels(HWND hWnd, const RECT& rect)
{
    POINT ptOrigin = {rect.left, rect.top};
    ::ClientToScreen(hWnd, &ptOrigin);
    const int nWidth = rect.right - rect.left;
    const int nHeight = rect.bottom - rect.top;

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = nWidth;
    bmi.bmiHeader.biHeight = -nHeight;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    HBITMAP hDib = ::CreateDIBSection(hScreen, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hMem, hDib);
    ::BitBlt(hMem, 0, 0, nWidth, nHeight, hScreen, ptOrigin.x, ptOrigin.y, SRCCOPY);
    ::GdiFlush();  // the blit may still be queued; the bits are read directly below

    std::vector<COLORREF> vecPixels;
    const auto* pPixels = static_cast<const unsigned char*>(pBits);
    for (int i = 0; pPixels != nullptr && i < nWidth * nHeight; ++i)
    {
        const unsigned char* p = pPixels + 4 * i;  // blue, green, red, unused
        vecPixels.push_back(RGB(p[2], p[1], p[0]));
    }
    ::SelectObject(hMem, hOld);
    ::DeleteObject(hDib);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return vecPixels;
}

// Pixels of colour exactly clr on the screen inside a rectangle of hWnd's client area.
inline int CountScreenPixels(HWND hWnd, const RECT& rect, COLORREF clr)
{
    int nCount = 0;
    for (COLORREF clrPixel : ScreenPixels(hWnd, rect))
    {
        if (clrPixel == clr)
            ++nCount;
    }
    return nCount;
}
}  // namespace testsupport
