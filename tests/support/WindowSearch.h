// Tests' window search: the windows that meet a condition, on the desktop, in this thread or inside one window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
// A condition on a window, asked of each window in turn.
using WindowTest = std::function<bool(HWND)>;

namespace windowsearch
{
struct Search
{
    const WindowTest* pMatches;
    bool bAll;  // false: the first match ends the search
    std::vector<HWND> vecFound;
};

inline BOOL CALLBACK Visit(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = reinterpret_cast<Search*>(lParam);
    if (!(*pSearch->pMatches)(hWnd))
        return TRUE;
    pSearch->vecFound.push_back(hWnd);
    return pSearch->bAll ? TRUE : FALSE;
}

inline HWND First(const Search& search)
{
    return search.vecFound.empty() ? nullptr : search.vecFound.front();
}
}  // namespace windowsearch

// Every top-level window on the desktop, of any process, that bMatches accepts.
inline std::vector<HWND> TopLevelWindows(const WindowTest& bMatches)
{
    windowsearch::Search search{&bMatches, true, {}};
    ::EnumWindows(&windowsearch::Visit, reinterpret_cast<LPARAM>(&search));
    return search.vecFound;
}

// The first top-level window on the desktop that bMatches accepts, or null.
inline HWND FindTopLevelWindow(const WindowTest& bMatches)
{
    windowsearch::Search search{&bMatches, false, {}};
    ::EnumWindows(&windowsearch::Visit, reinterpret_cast<LPARAM>(&search));
    return windowsearch::First(search);
}

// The first top-level window of this thread that bMatches accepts, or null.
inline HWND FindThreadWindow(const WindowTest& bMatches)
{
    windowsearch::Search search{&bMatches, false, {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), &windowsearch::Visit, reinterpret_cast<LPARAM>(&search));
    return windowsearch::First(search);
}

// The first window inside hParent, at any depth, that bMatches accepts, or null.
inline HWND FindChildWindow(HWND hParent, const WindowTest& bMatches)
{
    windowsearch::Search search{&bMatches, false, {}};
    ::EnumChildWindows(hParent, &windowsearch::Visit, reinterpret_cast<LPARAM>(&search));
    return windowsearch::First(search);
}

// The name of a window's class ("#32770" for a dialog or message box).
inline std::string ClassNameOf(HWND hWnd)
{
    char szClass[64] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    return szClass;
}

// A window's title as the system keeps it: no message is sent to a window of
// another process, so that a busy program cannot stall the search.
inline std::string TitleOf(HWND hWnd)
{
    char szTitle[512] = "";
    ::GetWindowTextA(hWnd, szTitle, sizeof szTitle);
    return szTitle;
}

// A dialog or message box that is shown.
inline bool IsVisibleDialog(HWND hWnd)
{
    return ClassNameOf(hWnd) == "#32770" && ::IsWindowVisible(hWnd);
}

// The text of the first static control inside hParent that holds text, as
// readText reads it: a message box's message. "" when there is none.
inline std::string FirstStaticText(HWND hParent, const std::function<std::string(HWND)>& readText)
{
    std::string strText;
    FindChildWindow(hParent,
                    [&](HWND hWnd)
                    {
                        if (_stricmp(ClassNameOf(hWnd).c_str(), "Static") != 0)
                            return false;
                        strText = readText(hWnd);
                        return !strText.empty();
                    });
    return strText;
}
}  // namespace testsupport
