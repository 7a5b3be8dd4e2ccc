// The program's resources as compiled: menu 2, accelerator table 2, icon 2,
// About box 100, the strings, the version record and the manifest; and that ids
// are unique.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "screen/ControlIds.h"
#include "shell/resources/resource.h"

namespace
{

// Loads the resources from the running test program itself, through the module handle, and
// compares them with literal tables, so a changed text, id, flag or order fails a test. Menu and
// dialog are first flattened into vectors of plain records, one by recursion and the other by a
// child window callback, and their sizes are asserted before anything is indexed. A missing string
// reads as empty, which serves both to prove absence and to find accelerator commands without a
// prompt. Command and control ids are compared among themselves, and the manifest is searched as
// text.
HINSTANCE Module()
{
    return ::GetModuleHandleA(nullptr);
}

std::string LoadResString(UINT nId)
{
    char sz[512] = "";
    // LoadStringA returns the number of characters copied, without the terminator, and 0 when
    // there is no such string. Text beyond 511 characters would be cut.
    int n = ::LoadStringA(Module(), nId, sz, sizeof sz);
    return std::string(sz, n > 0 ? static_cast<size_t>(n) : 0);
}

// One item of the flattened menu. Depth 0 is the menu bar, and the depth keeps the nesting
// checkable once the tree has become a list.
struct MenuLine
{
    int nDepth;
    std::string strText;
    UINT nId;  // 0 for a popup
};

// Records an item before descending into its submenu, so the lines come in reading order: File at
// depth 0, Exit at 1, then Edit at 0. The result goes through a parameter because ASSERT_TRUE
// needs a void function; a failure leaves only the current level.
void ReadMenu(HMENU hMenu, int nDepth, std::vector<MenuLine>& lines)
{
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        char sz[128] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = sz;
        // GetMenuItemInfoA overwrites cch with the length of the text, so the structure is set up
        // afresh for every item.
        info.cch = sizeof sz;
        ASSERT_TRUE(::GetMenuItemInfoA(hMenu, static_cast<UINT>(i), TRUE, &info));
        lines.push_back(MenuLine{nDepth, sz, info.hSubMenu ? 0u : info.wID});
        if (info.hSubMenu != nullptr)
            ReadMenu(info.hSubMenu, nDepth + 1, lines);
    }
}

TEST(ResourcesTest, MenuTwoHasExactlyTheItemsOfTheFrame)
{
    HMENU hMenu = ::LoadMenuA(Module(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMenu, nullptr);
    std::vector<MenuLine> lines;
    ReadMenu(hMenu, 0, lines);
    ::DestroyMenu(hMenu);
    // Texts are compared as ANSI bytes: \xAE is the registered sign in code page 1252, and \t
    // separates the label from the key shown beside it.
    const std::vector<MenuLine> expected = {
        {0, "&File", 0},
        {1, "E&xit", 57665},
        {0, "&Edit", 0},
        {1, "Cu&t\tCtrl+X", 57635},
        {1, "&Copy\tCtrl+C", 57634},
        {1, "&Paste\tCtrl+V", 57637},
        {0, "&Help", 0},
        {1, "&About Lineor\xAE", 57664},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(lines[i].nDepth, expected[i].nDepth) << i;
        EXPECT_EQ(lines[i].strText, expected[i].strText) << i;
        EXPECT_EQ(lines[i].nId, expected[i].nId) << i;
    }
}

TEST(ResourcesTest, AcceleratorTableTwoHasExactlyTheStandardKeys)
{
    HACCEL hAccel = ::LoadAcceleratorsA(Module(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hAccel, nullptr);
    ACCEL entries[32];
    // The buffer has room for more than the 13 expected entries, so a surplus entry shows up in
    // the count instead of being cut off.
    const int nCount = ::CopyAcceleratorTableA(hAccel, entries, 32);
    // With FVIRTKEY the key field holds a virtual key code, not a character; for letters that code
    // equals the capital letter.
    const BYTE kVirt = FVIRTKEY | FNOINVERT;
    // Compared index by index, so the order counts too. Copy, cut, paste and undo have two keys
    // apiece, for example Ctrl+C and Ctrl+Insert for 57634.
    const ACCEL expected[] = {
        {kVirt | FCONTROL, 'C', 57634},     {kVirt | FCONTROL, 'N', 57600},
        {kVirt | FCONTROL, 'O', 57601},     {kVirt | FCONTROL, 'S', 57603},
        {kVirt | FCONTROL, 'V', 57637},     {kVirt | FALT, VK_BACK, 57643},
        {kVirt | FSHIFT, VK_DELETE, 57635}, {kVirt, VK_F6, 57680},
        {kVirt | FSHIFT, VK_F6, 57681},     {kVirt | FCONTROL, VK_INSERT, 57634},
        {kVirt | FSHIFT, VK_INSERT, 57637}, {kVirt | FCONTROL, 'X', 57635},
        {kVirt | FCONTROL, 'Z', 57643},
    };
    ASSERT_EQ(nCount, static_cast<int>(std::size(expected)));
    // Holds modifiers together with key code, so F6 and Shift+F6 count as different. FNOINVERT is
    // masked out because it does not affect which key press matches.
    std::set<std::pair<int, int>> keys;
    for (int i = 0; i < nCount; ++i)
    {
        EXPECT_EQ(entries[i].fVirt, expected[i].fVirt) << i;
        EXPECT_EQ(entries[i].key, expected[i].key) << i;
        EXPECT_EQ(entries[i].cmd, expected[i].cmd) << i;
        // Every command has its prompt string.
        EXPECT_FALSE(LoadResString(entries[i].cmd).empty()) << entries[i].cmd;
        // No key is given twice.
        EXPECT_TRUE(keys.insert({entries[i].fVirt & ~FNOINVERT, entries[i].key}).second) << i;
    }
}

TEST(ResourcesTest, StringsIconAndVersionRecord)
{
    EXPECT_EQ(LoadResString(IDS_APP_TITLE), "Name Glossary");
    EXPECT_EQ(LoadResString(ID_EDIT_COPY), "Copy the selection and put it on the Clipboard");
    EXPECT_EQ(LoadResString(ID_PREV_PANE), "Switch back to the previous window pane");
    EXPECT_EQ(LoadResString(IDR_MAINFRAME), "");  // no title string for the template

    // Loaded without LR_SHARED, so the icon belongs to the test and has to be destroyed.
    HICON hIcon =
        static_cast<HICON>(::LoadImageA(Module(), MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(hIcon, nullptr);
    ::DestroyIcon(hIcon);

    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    DWORD nHandle = 0;
    // A size of 0 means that the program has no version record, so it is asserted before the
    // buffer is made.
    const DWORD nSize = ::GetFileVersionInfoSizeA(szPath, &nHandle);
    ASSERT_GT(nSize, 0u);
    std::vector<char> info(nSize);
    ASSERT_TRUE(::GetFileVersionInfoA(szPath, 0, nSize, info.data()));
    // VerQueryValueA hands out pointers into the info buffer: nothing is freed, and they are valid
    // only as long as the vector is.
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nLen = 0;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&pFixed), &nLen));
    // The high word is the major and the low word the minor number, so 0x00060000 is 6.0.
    EXPECT_EQ(pFixed->dwFileVersionMS, 0x00060000u);
    EXPECT_EQ(pFixed->dwFileVersionLS, 0u);
    EXPECT_EQ(pFixed->dwProductVersionMS, 0x00060000u);
    WORD* pTranslation = nullptr;
    ASSERT_TRUE(::VerQueryValueA(info.data(), "\\VarFileInfo\\Translation",
                                 reinterpret_cast<void**>(&pTranslation), &nLen));
    EXPECT_EQ(pTranslation[0], 0x0409);
    EXPECT_EQ(pTranslation[1], 1252);
    for (auto [key, value] :
         {std::pair<const char*, const char*>{"FileDescription", "Names Glossary Database Viewer"},
          {"FileVersion", "6.0.000"},
          {"ProductVersion", "6.0.000"}})
    {
        char* pszValue = nullptr;
        // The block name is the translation pair checked above in hexadecimal: language 0409, then
        // code page 1252, which is 04E4.
        std::string strKey = std::string("\\StringFileInfo\\040904E4\\") + key;
        ASSERT_TRUE(::VerQueryValueA(info.data(), strKey.c_str(), reinterpret_cast<void**>(&pszValue), &nLen))
            << key;
        EXPECT_STREQ(pszValue, value);
    }
}

// Answering FALSE leaves every message to the default dialog handling, so the box appears just as
// its template describes it.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// A copy of what the checks need from one control, taken while the window exists, because the
// dialog is destroyed before they run.
struct DialogControl
{
    std::string strClass;
    int nId;
    std::string strText;
    LONG nStyle;
    bool bTextFits;
};

// Whether the control's text, in the dialog's font, fits on its one line.
bool TextFits(HWND hWnd, const char* pszText)
{
    RECT client;
    ::GetClientRect(hWnd, &client);
    HDC hDC = ::GetDC(hWnd);
    // A DC from GetDC starts with the system font, so the control's own font is selected first;
    // otherwise the measured width would belong to another typeface.
    HGDIOBJ hOld = ::SelectObject(hDC, reinterpret_cast<HGDIOBJ>(::SendMessageA(hWnd, WM_GETFONT, 0, 0)));
    SIZE extent{};
    ::GetTextExtentPoint32A(hDC, pszText, static_cast<int>(std::string(pszText).size()), &extent);
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(hWnd, hDC);
    // The client area starts at 0, so right is its width. Only the width is compared, and text
    // that fills it exactly still fits.
    return extent.cx <= client.right;
}

BOOL CALLBACK CollectControl(HWND hWnd, LPARAM lParam)
{
    char szClass[32] = "", szText[128] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    ::GetWindowTextA(hWnd, szText, sizeof szText);
    // The id is narrowed to 16 bits and widened with its sign, so a control whose id reads as
    // 65535 is recorded as -1, the value the test expects for the icon.
    reinterpret_cast<std::vector<DialogControl>*>(lParam)->push_back(
        DialogControl{szClass, static_cast<int>(static_cast<short>(::GetDlgCtrlID(hWnd))), szText,
                      ::GetWindowLongA(hWnd, GWL_STYLE), TextFits(hWnd, szText)});
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

TEST(ResourcesTest, AboutBoxHasItsFourControlsInOrder)
{
    HWND hDlg = ::CreateDialogParamA(Module(), MAKEINTRESOURCEA(IDD_ABOUTBOX), nullptr, &QuietDialogProc, 0);
    ASSERT_NE(hDlg, nullptr);
    char szCaption[64] = "";
    ::GetWindowTextA(hDlg, szCaption, sizeof szCaption);
    EXPECT_STREQ(szCaption, "About View");
    const LONG nDlgStyle = ::GetWindowLongA(hDlg, GWL_STYLE);
    EXPECT_EQ(nDlgStyle & (WS_POPUP | WS_CAPTION | WS_SYSMENU),
              static_cast<LONG>(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    // Child windows are enumerated in Z order, which for a new dialog is the order of the controls
    // in its template; the indexes below rely on that.
    std::vector<DialogControl> controls;
    ::EnumChildWindows(hDlg, &CollectControl, reinterpret_cast<LPARAM>(&controls));
    ::DestroyWindow(hDlg);

    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].nId, -1);
    EXPECT_EQ(controls[0].nStyle & SS_TYPEMASK, SS_ICON);
    EXPECT_EQ(controls[1].strText, "View Application Version 1.0");
    // SS_LEFT is 0 and cannot be tested as a bit, so the type bits are masked out and compared as
    // a whole.
    EXPECT_EQ(controls[1].nStyle & (SS_TYPEMASK | WS_GROUP), SS_LEFT | WS_GROUP);
    // With start position 0 rfind can match only at the very front, so this tests a prefix and
    // leaves the rest of the line free.
    EXPECT_EQ(controls[2].strText.rfind("Copyright", 0), 0u);
    EXPECT_TRUE(controls[1].bTextFits);
    EXPECT_TRUE(controls[2].bTextFits) << "the copyright line is cut off";
    EXPECT_EQ(controls[3].nId, IDOK);
    EXPECT_EQ(controls[3].strText, "OK");
    EXPECT_EQ(controls[3].nStyle & (BS_TYPEMASK | WS_GROUP | WS_TABSTOP),
              BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP);
}

TEST(ResourcesTest, ControlIdsAndCommandIdsAreUnique)
{
    // The search screen's controls share the WM_COMMAND space of the view with the
    // commands routed to it from the frame's accelerators and menu.
    const std::vector<UINT> controls = {IDC_SEARCH_BUTTON, IDC_CLEAR_BUTTON, IDC_HELP_BUTTON, IDC_QUIT_BUTTON,
                                        IDC_NAME_BOX};
    const std::vector<UINT> commands = {ID_FILE_NEW, ID_FILE_OPEN,  ID_FILE_SAVE, ID_EDIT_COPY,
                                        ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_APP_ABOUT,
                                        ID_APP_EXIT, ID_NEXT_PANE,  ID_PREV_PANE};
    // One set serves both lists, so it catches a control id that equals a command id as well as a
    // repeat within a list.
    std::set<UINT> seen;
    for (UINT nId : controls)
        EXPECT_TRUE(seen.insert(nId).second) << "control id " << nId << " used twice";
    for (UINT nId : commands)
        EXPECT_TRUE(seen.insert(nId).second) << "command id " << nId << " used twice";
    EXPECT_EQ(IDC_SEARCH_BUTTON, IDOK);  // Enter in the name box is the Search command
    // Both numbers are looked up as string ids, and the string test expects a title under one and
    // nothing under the other.
    EXPECT_NE(IDS_APP_TITLE, IDR_MAINFRAME);
}

}  // namespace

// The manifest that Windows reads when it starts the program (resource 1 of type
// 24): the viewer runs as the invoking user, names the Windows versions it
// supports, and asks neither for DPI awareness nor for the styled controls.
TEST(ResourcesTest, ManifestRunsAsInvokerWithClassicControlsAndNoDpiAwareness)
{
    HRSRC hInfo = ::FindResourceA(Module(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(hInfo, nullptr);
    // LockResource gives a pointer into the loaded module, so there is nothing to release.
    const char* pData = static_cast<const char*>(::LockResource(::LoadResource(Module(), hInfo)));
    ASSERT_NE(pData, nullptr);
    // Resource data need not end in a zero byte, so the length is taken from SizeofResource.
    const std::string strManifest(pData, ::SizeofResource(Module(), hInfo));

    struct Expectation
    {
        const char* pszText;
        bool bPresent;
    };
    // Plain, case-sensitive substrings, so spacing and attribute order matter. ">true" stands for
    // any element whose content begins with true, and "dpiAwareness" does not match the permitted
    // dpiAware element.
    const Expectation expected[] = {
        {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>", true},
        {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", true},  // Windows 7
        {"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", true},  // Windows 8
        {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", true},  // Windows 8.1
        {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", true},  // Windows 10 and 11
        {">false</dpiAware>", true},
        {"requireAdministrator", false},
        {"highestAvailable", false},
        {"Microsoft.Windows.Common-Controls", false},  // version 6: visual styles
        {"dpiAwareness", false},
        {">true", false},
        {"PerMonitor", false},
    };
    for (const Expectation& e : expected)
        EXPECT_EQ(strManifest.find(e.pszText) != std::string::npos, e.bPresent) << e.pszText;
}
