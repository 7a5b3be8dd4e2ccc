// Message maps, argument cracking, binding of objects to windows and run-time
// class records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/FrameWnd.h"
#include "framework/MessageMap.h"
#include "framework/View.h"
#include "tests/framework/TestSupport.h"

namespace
{

// Sends messages to real windows and checks which member function answers, with which arguments
// and with what result. The test window classes form a chain, each with a map that leads on to its
// base's map, and their handlers write to g_calls, which the fixture clears before each test.
// Other tests follow the tie between a C++ object and its window: when it is made, when it ends,
// and which side destroys the other. The last test uses the run-time class records without
// creating a window.
constexpr UINT kBaseOnly = WM_USER + 1;
constexpr UINT kBoth = WM_USER + 2;
// No map in these tests has an entry for this message, so it shows what happens when the whole
// chain has been searched in vain.
constexpr UINT kUnmapped = WM_USER + 3;

std::vector<std::string> g_calls;

class CBaseTestWnd : public CWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    LRESULT OnBaseOnly(WPARAM wParam, LPARAM lParam)
    {
        g_calls.push_back("base-only");
        return static_cast<LRESULT>(wParam + lParam);
    }
    LRESULT OnBoth(WPARAM, LPARAM)
    {
        g_calls.push_back("base-both");
        return 1;
    }
    void OnBaseCommand() { g_calls.push_back("base-command"); }
    // The handle and the bound state are worked out during the call because the argument may be a
    // temporary wrapper that does not outlive it. Tests may compare m_pFocusArg afterwards but
    // should not follow it. A null argument gives null, null and false.
    void OnSetFocus(CWnd* pOldWnd)
    {
        m_pFocusArg = pOldWnd;
        m_hFocusArg = pOldWnd ? pOldWnd->m_hWnd : nullptr;
        m_bFocusArgBound = pOldWnd != nullptr && CWnd::FromHandlePermanent(pOldWnd->m_hWnd) == pOldWnd;
    }
    BOOL OnSetCursor(CWnd*, UINT nHitTest, UINT nMessage)
    {
        m_nHitTest = nHitTest;
        m_nMouseMessage = nMessage;
        return TRUE;
    }

    CWnd* m_pFocusArg = nullptr;
    HWND m_hFocusArg = nullptr;
    bool m_bFocusArgBound = false;
    UINT m_nHitTest = 0;
    UINT m_nMouseMessage = 0;
};

class CDerivedTestWnd : public CBaseTestWnd
{
    NG_DECLARE_RUNTIME_CLASS()
    NG_DECLARE_MESSAGE_MAP()

public:
    // This is not a virtual override but a separate function that hides the base's. Which of the
    // two runs is decided by the message map, and the results 2 and 1 tell them apart.
    LRESULT OnBoth(WPARAM, LPARAM)
    {
        g_calls.push_back("derived-both");
        return 2;
    }
    void OnDerivedCommand() { g_calls.push_back("derived-command"); }
};

const CRuntimeClass CBaseTestWnd::s_runtimeClass = {"CBaseTestWnd", &CreateObjectOf<CBaseTestWnd>,
                                                    &CWnd::s_runtimeClass};
const MessageEntry CBaseTestWnd::s_messageEntries[] = {
    MapMessage<kBaseOnly, &CBaseTestWnd::OnBaseOnly>(),
    MapMessage<kBoth, &CBaseTestWnd::OnBoth>(),
    MapMessage<WM_SETFOCUS, &CBaseTestWnd::OnSetFocus>(),
    MapMessage<WM_SETCURSOR, &CBaseTestWnd::OnSetCursor>(),
    MapCommand<200, &CBaseTestWnd::OnBaseCommand>(),
};
const MessageMap CBaseTestWnd::s_messageMap = MakeMessageMap(&CWnd::s_messageMap, s_messageEntries);

const CRuntimeClass CDerivedTestWnd::s_runtimeClass = {"CDerivedTestWnd", &CreateObjectOf<CDerivedTestWnd>,
                                                       &CBaseTestWnd::s_runtimeClass};
// Only what the derived class adds or replaces is listed. kBaseOnly and command 200 are absent
// here and are found by going on to the base class's map.
const MessageEntry CDerivedTestWnd::s_messageEntries[] = {
    MapMessage<kBoth, &CDerivedTestWnd::OnBoth>(),
    MapCommand<201, &CDerivedTestWnd::OnDerivedCommand>(),
};
const MessageMap CDerivedTestWnd::s_messageMap =
    MakeMessageMap(&CBaseTestWnd::s_messageMap, s_messageEntries);

// A window that deletes itself after its window is gone, and counts its objects.
int g_nLiveSelfDeleting = 0;
// Objects that are to get a window must come from new, because the framework deletes them once
// that window is destroyed.
class CSelfDeletingWnd : public CWnd
{
    NG_DECLARE_MESSAGE_MAP()

public:
    CSelfDeletingWnd()
    {
        m_bAutoDelete = true;
        ++g_nLiveSelfDeleting;
    }
    ~CSelfDeletingWnd() override { --g_nLiveSelfDeleting; }
    // A result of -1 from WM_CREATE makes the system abandon the window, so m_bFailCreate has to
    // be set before CreateEx is called.
    int OnCreate(LPCREATESTRUCTA) { return m_bFailCreate ? -1 : 0; }

    bool m_bFailCreate = false;
};
const MessageEntry CSelfDeletingWnd::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CSelfDeletingWnd::OnCreate>(),
};
const MessageMap CSelfDeletingWnd::s_messageMap = MakeMessageMap(&CWnd::s_messageMap, s_messageEntries);

// A wide window of the framework's own class, as the answer area is, that records
// the form of its creation record's title.
class CWideTestWnd : public CBaseTestWnd
{
    NG_DECLARE_MESSAGE_MAP()

public:
    // Set in the constructor because it has to be in place before CreateEx makes the window.
    CWideTestWnd() { m_bWideWindow = true; }
    int OnCreate(LPCREATESTRUCTA lpCreateStruct)
    {
        // The name is read as single-byte text. If a UTF-16 "test" arrived here, the zero second
        // byte of its first letter would end the string and "t" would be stored, so the full word
        // proves the ANSI form. The null check is needed because std::string cannot be built from
        // a null pointer.
        m_strCreateName = lpCreateStruct->lpszName != nullptr ? lpCreateStruct->lpszName : "(null)";
        return 0;
    }

    std::string m_strCreateName;
};
const MessageEntry CWideTestWnd::s_messageEntries[] = {
    MapMessage<WM_CREATE, &CWideTestWnd::OnCreate>(),
};
const MessageMap CWideTestWnd::s_messageMap = MakeMessageMap(&CBaseTestWnd::s_messageMap, s_messageEntries);

// Uses EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value. A
// failed creation is therefore reported, but the test goes on with whatever handle the object
// holds.
HWND CreatePopup(CWnd& wnd)
{
    EXPECT_TRUE(wnd.CreateEx(0, nullptr, "test", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    return wnd.m_hWnd;
}

class MessageMapTest : public ::testing::Test
{
protected:
    void SetUp() override { g_calls.clear(); }
    CTestApp m_app;
};

TEST_F(MessageMapTest, MostDerivedEntryWinsAndBaseEntriesAreReachedThroughTheChain)
{
    CDerivedTestWnd wnd;
    HWND hWnd = CreatePopup(wnd);
    EXPECT_EQ(::SendMessageA(hWnd, kBoth, 0, 0), 2);
    EXPECT_EQ(::SendMessageA(hWnd, kBaseOnly, 40, 2), 42);  // raw wParam and lParam, result passed back
    EXPECT_EQ(::SendMessageA(hWnd, kUnmapped, 0, 0), 0);    // DefWindowProcA
    EXPECT_EQ(g_calls, (std::vector<std::string>{"derived-both", "base-only"}));

    // The same message sent to a plain base object reaches the base handler, so the derived entry
    // takes precedence only for derived objects.
    CBaseTestWnd base;
    CreatePopup(base);
    g_calls.clear();
    base.SendMessage(kBoth);
    EXPECT_EQ(g_calls, std::vector<std::string>{"base-both"});
}

TEST_F(MessageMapTest, CommandsMatchTheirIdAndOnlyClicksMenusAndAccelerators)
{
    CDerivedTestWnd wnd;
    HWND hWnd = CreatePopup(wnd);
    ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(201, 0), 0);          // menu item / button click
    ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(200, 1), 0);          // accelerator
    ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(202, 0), 0);          // no handler
    ::SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(200, EN_CHANGE), 0);  // a notification, not a command
    // Command 200 was sent twice but counted once: code 1 ran the handler and EN_CHANGE did not,
    // so a matching id alone is not enough.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"derived-command", "base-command"}));
}

TEST_F(MessageMapTest, WindowArgumentsAreTheBoundObjectATemporaryWrapperOrNull)
{
    CBaseTestWnd wnd;
    CBaseTestWnd other;
    HWND hWnd = CreatePopup(wnd);
    HWND hOther = CreatePopup(other);

    ::SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hOther), 0);
    EXPECT_EQ(wnd.m_pFocusArg, &other);

    // Created directly through the system, this window has no C++ object bound to it, so the
    // handler can only be given a temporary wrapper.
    HWND hForeign =
        ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ::SendMessageA(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(hForeign), 0);
    EXPECT_EQ(wnd.m_hFocusArg, hForeign);
    EXPECT_FALSE(wnd.m_bFocusArgBound);
    EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), nullptr);
    EXPECT_TRUE(::IsWindow(hForeign));  // the temporary wrapper did not destroy it
    ::DestroyWindow(hForeign);

    ::SendMessageA(hWnd, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(wnd.m_pFocusArg, nullptr);

    // The low word of lParam carries the hit-test code and the high word the mouse message; the
    // handler must receive them as two separate arguments, and its TRUE must come back as the
    // result.
    EXPECT_EQ(::SendMessageA(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(wnd.m_nHitTest, static_cast<UINT>(HTCLIENT));
    EXPECT_EQ(wnd.m_nMouseMessage, static_cast<UINT>(WM_MOUSEMOVE));
}

TEST_F(MessageMapTest, ASelfDeletingObjectIsGoneWithItsWindowAndNoLongerBound)
{
    auto* pWnd = new CSelfDeletingWnd;
    HWND hWnd = CreatePopup(*pWnd);
    ASSERT_EQ(CWnd::FromHandlePermanent(hWnd), pWnd);
    ::DestroyWindow(hWnd);
    // The object is already deleted here, so pWnd must not be followed any more; only the counter
    // and the old handle value are used.
    EXPECT_EQ(g_nLiveSelfDeleting, 0);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

// A wide window keeps a letter that the system's ANSI code page lacks (U+0416 on
// code page 1252) in its text, while its map still gets every message: the
// creation's in their ANSI form (the class is ANSI), the rest in their wide form.
TEST_F(MessageMapTest, AWideWindowKeepsItsTextWholeAndItsMessageMap)
{
    CWideTestWnd wnd;
    HWND hWnd = CreatePopup(wnd);
    ASSERT_NE(hWnd, nullptr);
    EXPECT_EQ(wnd.m_strCreateName, "test");
    EXPECT_TRUE(::IsWindowUnicode(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), &wnd);
    wnd.SetWindowText(L"\u0416\u00DC&");
    wchar_t szText[8] = L"";
    // The result counts characters without the terminating null: the two letters and the ampersand
    // make 3.
    EXPECT_EQ(::SendMessageW(hWnd, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(szText)), 3);
    EXPECT_EQ(std::wstring(szText), L"\u0416\u00DC&");
    // CWideTestWnd maps only WM_CREATE, so this and the next message are answered by the base
    // class's entries, whether sent through the wide or the ANSI call.
    EXPECT_EQ(::SendMessageW(hWnd, kBaseOnly, 40, 2), 42);
    EXPECT_EQ(::SendMessageA(hWnd, kBoth, 0, 0), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base-only", "base-both"}));
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);

    // An ANSI window of the same class stays ANSI.
    CBaseTestWnd ansi;
    EXPECT_FALSE(::IsWindowUnicode(CreatePopup(ansi)));
}

TEST_F(MessageMapTest, AFailedCreationLeavesTheObjectToItsCreator)
{
    auto* pWnd = new CSelfDeletingWnd;
    pWnd->m_bFailCreate = true;
    EXPECT_FALSE(pWnd->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // This has to be an ASSERT: had the object deleted itself, the lines below would read and
    // delete freed memory. The automatic deletion therefore must not apply when creation fails,
    // even though m_bAutoDelete is set.
    ASSERT_EQ(g_nLiveSelfDeleting, 1);  // not deleted under the caller
    EXPECT_EQ(pWnd->m_hWnd, nullptr);
    delete pWnd;
    EXPECT_EQ(g_nLiveSelfDeleting, 0);
}

TEST_F(MessageMapTest, ControlObjectsForgetTheirWindowsAndDestroyThemWhenDeleted)
{
    CWnd parent;
    CreatePopup(parent);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 108));
    HWND hEdit = edit.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(hEdit), &edit);
    edit.LimitText(5);
    ::SetWindowTextA(hEdit, "abc");
    wchar_t szLine[8] = L"";
    EXPECT_EQ(edit.GetLine(0, szLine, 8), 3);  // the class's own procedure answers
    // The string is built with an explicit length because the system's EM_GETLINE does not add a
    // terminating null.
    EXPECT_EQ(std::wstring(szLine, 3), L"abc");
    // A wide window, subclassed as one: a letter that the system's ANSI code page
    // lacks (U+0416 on code page 1252) is kept, not turned into '?'.
    EXPECT_TRUE(::IsWindowUnicode(hEdit));
    ::SetWindowTextW(hEdit, L"\u0416\u00DCx");
    EXPECT_EQ(edit.GetLine(0, szLine, 8), 3);
    EXPECT_EQ(std::wstring(szLine, 3), L"\u0416\u00DCx");

    parent.DestroyWindow();
    EXPECT_EQ(edit.m_hWnd, nullptr);  // the child went with its parent; no dangling handle
    EXPECT_FALSE(::IsWindow(hEdit));

    // The same parent object can be given a second window because destroying the first one
    // released it.
    CreatePopup(parent);
    // The button is allocated with new so that it can be deleted while its parent still lives.
    // This is the opposite direction from the edit box above: here the object goes first and must
    // take its window with it.
    auto* pButton = new CButton;
    ASSERT_TRUE(pButton->Create("&Quit", WS_CHILD | BS_PUSHBUTTON, RECT{0, 0, 96, 20}, &parent, 103));
    HWND hButton = pButton->m_hWnd;
    delete pButton;
    EXPECT_FALSE(::IsWindow(hButton));
}

TEST_F(MessageMapTest, RunTimeRecordsCreateTheirClassAndNameIt)
{
    const CRuntimeClass* pRecord = &CDerivedTestWnd::s_runtimeClass;
    // Creates just the object, not a window. The caller owns it and deletes it through the CObject
    // pointer.
    CObject* pObject = pRecord->CreateObject();
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetRuntimeClass(), pRecord);
    EXPECT_STREQ(pObject->GetRuntimeClass()->m_lpszClassName, "CDerivedTestWnd");
    // The answer follows the base links in the records, from CDerivedTestWnd to CBaseTestWnd to
    // CWnd. CView is not on that path, so the last check is false although it is a window class
    // too.
    EXPECT_TRUE(pObject->IsKindOf(&CBaseTestWnd::s_runtimeClass));
    EXPECT_TRUE(pObject->IsKindOf(&CWnd::s_runtimeClass));
    EXPECT_FALSE(pObject->IsKindOf(&CView::s_runtimeClass));
    delete pObject;

    EXPECT_EQ(CView::s_runtimeClass.CreateObject(), nullptr);  // abstract: no creation function
    CObject* pFrame = CFrameWnd::s_runtimeClass.CreateObject();
    EXPECT_STREQ(pFrame->GetRuntimeClass()->m_lpszClassName, "CFrameWnd");
    delete pFrame;
}

}  // namespace
