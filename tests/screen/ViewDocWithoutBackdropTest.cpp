// The backdrop document in a program without the bitmap resource: the system
// message box "Couldn't load background" (no owner, default caption, information
// icon), and the open fails with no picture held.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "framework/WinApp.h"
#include "screen/ViewDoc.h"

namespace
{

// Filled by the timer callback while the document's open call is still inside the message box, and
// read by the test once that call returns. A null hOwner is also the starting value, so it proves
// something only together with bFound.
struct Seen
{
    bool bFound = false;
    std::string strCaption;
    std::string strText;
    HWND hOwner = nullptr;
} g_seen;

BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    // "#32770" is the system's window class for dialogs, message boxes included.
    if (std::string(szClass) == "#32770" && ::IsWindowVisible(hWnd))
    {
        *reinterpret_cast<HWND*>(lParam) = hWnd;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK ReadText(HWND hWnd, LPARAM)
{
    char szClass[16] = "", szText[128] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    ::GetWindowTextA(hWnd, szText, sizeof szText);
    // The box's icon is a Static control too but has no text; skipping empty texts keeps it from
    // replacing the message.
    if (_stricmp(szClass, "Static") == 0 && szText[0] != '\0')
        g_seen.strText = szText;
    return TRUE;
}

void CALLBACK CloseBox(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    HWND hBox = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindBox, reinterpret_cast<LPARAM>(&hBox));
    // The box is not up yet: the timer stays alive and looks again at its next tick, 20 ms later.
    if (hBox == nullptr)
        return;
    ::KillTimer(nullptr, nTimer);
    g_seen.bFound = true;
    char szCaption[64] = "";
    ::GetWindowTextA(hBox, szCaption, sizeof szCaption);
    g_seen.strCaption = szCaption;
    g_seen.hOwner = ::GetWindow(hBox, GW_OWNER);
    ::EnumChildWindows(hBox, &ReadText, 0);
    ::PostMessageA(hBox, WM_COMMAND, IDOK, 0);
}

TEST(ViewDocWithoutBackdropTest, SaysSoInASystemMessageBoxAndFails)
{
    CWinApp app;
    AfxWinInit(::GetModuleHandleA(nullptr), const_cast<LPSTR>(""), SW_SHOWNORMAL);
    CViewDoc doc;
    // The document lives on the stack, so it must not delete itself.
    doc.m_bAutoDelete = FALSE;
    ::SetTimer(nullptr, 0, 20, &CloseBox);
    EXPECT_FALSE(doc.OnOpenDocument("IDB_BACKDROP"));
    EXPECT_EQ(doc.m_hBackdrop, nullptr);
    ASSERT_TRUE(g_seen.bFound);
    EXPECT_EQ(g_seen.strText, "Couldn't load background");
    EXPECT_EQ(g_seen.strCaption, "Error");  // the system's default caption
    EXPECT_EQ(g_seen.hOwner, nullptr);
}

}  // namespace
