// The main frame: style, off-screen creation, centred first placement, fixed
// size, no menu bar, later activations, palette notices; and the backdrop
// document it shows.
#include <gtest/gtest.h>

#include "framework/DocTemplate.h"
#include "screen/ViewDoc.h"
#include "shell/MainFrame.h"
#include "shell/resources/resource.h"
#include "tests/framework/TestSupport.h"
#include "tests/shell/BackdropView.h"
#include "tests/support/AfxMessageBoxScript.h"

namespace
{

// Checks the main frame and its backdrop document at three levels. Plain tests call the placement
// function and the pre-creation hook with no window made. The fixture then opens the document
// through a template, as start-up does, and tests the live window by sending it real messages and
// reading back its rectangle, style and pixels. A last test drives the document alone, without
// frame or view. The rectangle helpers here serve the placement checks.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT& actual, LONG l, LONG t, LONG r, LONG b)
{
    if (SameRect(actual, RECT{l, t, r, b}))
        return ::testing::AssertionSuccess();
    // The result carries the actual edges, so a failed EXPECT_TRUE prints the rectangle and not
    // just "false".
    return ::testing::AssertionFailure()
           << "rect " << actual.left << ", " << actual.top << ", " << actual.right << ", " << actual.bottom;
}

TEST(MainFrameRectTest, CentredInTheWorkAreaFromTheScreenOrigin)
{
    struct Case
    {
        RECT workArea;
        RECT expected;
    };
    // Each left and top is half of what remains after 640 by 480 is taken from the work area's
    // right and bottom: for 1024 by 738, 384 / 2 = 192 and 258 / 2 = 129. Only the bottom-right
    // corner varies the result, as the last row shows.
    const Case cases[] = {
        {{0, 0, 1024, 738}, {192, 129, 832, 609}},
        {{0, 0, 600, 480}, {-20, 0, 620, 480}},        // narrower than the window: sticks out on both sides
        {{0, 0, 1023, 767}, {191, 143, 831, 623}},     // odd sizes: halves truncated
        {{0, 0, 639, 479}, {0, 0, 640, 480}},          // -1 / 2 truncates toward zero
        {{100, 50, 1024, 768}, {192, 144, 832, 624}},  // left and top edges are not used
    };
    for (const Case& c : cases)
    {
        RECT r = MainFrameNormalRect(&c.workArea);
        EXPECT_TRUE(RectIs(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom))
            << "work area right " << c.workArea.right << ", bottom " << c.workArea.bottom;
    }
    EXPECT_TRUE(RectIs(MainFrameNormalRect(nullptr), 0, 0, 640, 480));  // no work area known
}

TEST(MainFrameStyleTest, ExactlyCaptionSystemMenuAndMinimiseBoxJustOffTheScreen)
{
    CMainFrame* pFrame = new CMainFrame;
    CREATESTRUCTA cs{};
    // Starts from a style with more bits than wanted, so the check below proves that the sizing
    // border, maximise box and WS_VISIBLE are taken away, not merely that the wanted bits are
    // present.
    cs.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
    ASSERT_TRUE(pFrame->PreCreateWindow(cs));
    EXPECT_EQ(static_cast<DWORD>(cs.style), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    // A left edge equal to the screen width puts the whole window just past the right-hand side.
    EXPECT_EQ(cs.x, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(cs.y, ::GetSystemMetrics(SM_CYSCREEN) / 2);
    EXPECT_EQ(cs.cx, static_cast<int>(CW_USEDEFAULT));  // the size stays as proposed
    EXPECT_NE(cs.lpszClass, nullptr);                   // the framework's frame class
    // No window was ever created for this frame, so the test deletes the object itself.
    delete pFrame;
}

// The frame as start-up makes it: through the template, with the backdrop document.
class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The template must be registered before the open below, which uses it to make document,
        // frame and view. The classes named here are also what make the unchecked downcasts that
        // follow valid.
        m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, &CViewDoc::s_runtimeClass,
                                                    &CMainFrame::s_runtimeClass,
                                                    &CBackdropView::s_runtimeClass));
        m_pDoc = static_cast<CViewDoc*>(m_app.OpenDocumentFile("IDB_BACKDROP"));
        ASSERT_NE(m_pDoc, nullptr);
        m_pFrame = static_cast<CMainFrame*>(m_app.m_pMainWnd);
        ASSERT_NE(m_pFrame, nullptr);
        m_pView = static_cast<CBackdropView*>(m_pFrame->GetActiveView());
        ASSERT_NE(m_pView, nullptr);
        // The handle is kept apart from the frame object so that a test can still ask about the
        // window after closing it.
        m_hFrame = m_pFrame->m_hWnd;
    }

    RECT WindowRect() const
    {
        RECT r;
        ::GetWindowRect(m_hFrame, &r);
        return r;
    }

    CTestApp m_app;
    // Constructed before SetUp runs, so boxes raised while the document opens are recorded too;
    // declared after the application, so it is destroyed first.
    testsupport::CAfxMessageBoxScript m_boxes;
    CViewDoc* m_pDoc = nullptr;
    CMainFrame* m_pFrame = nullptr;
    CBackdropView* m_pView = nullptr;
    HWND m_hFrame = nullptr;
};

TEST_F(MainFrameTest, FirstShownCentredInTheWorkAreaAt640By480WithoutMenuBar)
{
    RECT workArea;
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0));
    // The expected place comes from the function whose arithmetic is tested above; this test
    // checks that the real window uses it.
    RECT expected = MainFrameNormalRect(&workArea);
    EXPECT_TRUE(::IsWindowVisible(m_hFrame));
    EXPECT_TRUE(RectIs(WindowRect(), expected.left, expected.top, expected.right, expected.bottom));
    EXPECT_EQ(::GetMenu(m_hFrame), nullptr);
    const LONG nStyle = ::GetWindowLongA(m_hFrame, GWL_STYLE);
    EXPECT_EQ(nStyle & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_EQ(nStyle & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    // The "?" shows that the call really wrote an empty title.
    char szTitle[64] = "?";
    ::GetWindowTextA(m_hFrame, szTitle, sizeof szTitle);
    EXPECT_STREQ(szTitle, "");  // no string 2: the title is start-up's to set
    EXPECT_NE(::SendMessageA(m_hFrame, WM_GETICON, ICON_BIG, 0), 0);

    // The view fills the client area.
    RECT client, view;
    ::GetClientRect(m_hFrame, &client);
    ::GetWindowRect(m_pView->m_hWnd, &view);
    // A client rectangle starts at 0, 0, so its right and bottom are its size; the view's
    // rectangle is in screen coordinates and needs the subtraction.
    EXPECT_EQ(view.right - view.left, client.right);
    EXPECT_EQ(view.bottom - view.top, client.bottom);

    // The second activation of start-up, then later ones, never move it.
    m_pFrame->ActivateFrame(SW_SHOWNORMAL);
    EXPECT_TRUE(RectIs(WindowRect(), expected.left, expected.top, expected.right, expected.bottom));
    ::SetWindowPos(m_hFrame, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_pFrame->ActivateFrame(-1);
    m_pFrame->ActivateFrame(SW_SHOWNORMAL);
    // Moved to 10, 20 with its size kept: 10 + 640 = 650 and 20 + 480 = 500.
    EXPECT_TRUE(RectIs(WindowRect(), 10, 20, 650, 500));
}

TEST_F(MainFrameTest, SizeStaysFixed)
{
    MINMAXINFO info{};
    // Recognisable values in a field the frame should leave alone, so that any overwriting shows.
    info.ptMaxSize = POINT{1111, 2222};
    ::SendMessageA(m_hFrame, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 640);
    EXPECT_EQ(info.ptMinTrackSize.y, 480);
    EXPECT_EQ(info.ptMaxTrackSize.x, 640);
    EXPECT_EQ(info.ptMaxTrackSize.y, 480);
    EXPECT_EQ(info.ptMaxSize.x, 1111);  // the rest as the system filled it
    EXPECT_EQ(info.ptMaxSize.y, 2222);

    ::SetWindowPos(m_hFrame, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER);
    // The system applies the tracking limits to sizes set by a program too, so both a larger and a
    // smaller request end at 640 by 480.
    RECT r = WindowRect();
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    ::SetWindowPos(m_hFrame, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    r = WindowRect();
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
}

TEST_F(MainFrameTest, PaletteMessagesAreSentOnToTheActiveView)
{
    // Drops notices that arrived while the window was being shown, so the count below covers only
    // the two messages sent here.
    m_pView->m_notices.clear();
    EXPECT_EQ(::SendMessageA(m_hFrame, WM_QUERYNEWPALETTE, 0, 0), TRUE);
    ::SendMessageA(m_hFrame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(m_hFrame), 0);
    ASSERT_EQ(m_pView->m_notices.size(), 2u);  // sent, so already there
    for (const CBackdropView::Notice& notice : m_pView->m_notices)
    {
        // Both notices carry the view's own handle, even though the palette change was sent with
        // the frame's.
        EXPECT_EQ(notice.wParam, reinterpret_cast<WPARAM>(m_pView->m_hWnd));
        EXPECT_EQ(notice.lParam, 0);
    }

    m_pFrame->SetActiveView(nullptr, FALSE);
    m_pView->m_notices.clear();
    // With no active view there is nobody to pass the message to, and the answer turns to FALSE.
    EXPECT_EQ(::SendMessageA(m_hFrame, WM_QUERYNEWPALETTE, 0, 0), FALSE);
    ::SendMessageA(m_hFrame, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(m_hFrame), 0);
    EXPECT_TRUE(m_pView->m_notices.empty());
    m_pFrame->SetActiveView(m_pView, FALSE);
}

TEST_F(MainFrameTest, TheDocumentHoldsTheBackdropUnmodifiedAndClosingAsksNothing)
{
    BITMAP bm{};
    ASSERT_EQ(::GetObjectA(m_pDoc->m_hBackdrop, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 632);
    EXPECT_EQ(bm.bmHeight, 453);
    EXPECT_FALSE(m_pDoc->IsModified());

    // What the window shows at a point of the picture is the picture's pixel there.
    ::UpdateWindow(m_pView->m_hWnd);
    HDC hViewDC = ::GetDC(m_pView->m_hWnd);
    HDC hMemDC = ::CreateCompatibleDC(hViewDC);
    // A bitmap can be selected into only one device context at a time, so the view has to finish
    // painting before the picture is selected here.
    HGDIOBJ hOld = ::SelectObject(hMemDC, m_pDoc->m_hBackdrop);
    for (POINT pt : {POINT{5, 5}, POINT{300, 200}, POINT{620, 440}})
        EXPECT_EQ(::GetPixel(hViewDC, pt.x, pt.y), ::GetPixel(hMemDC, pt.x, pt.y)) << pt.x << ", " << pt.y;
    ::SelectObject(hMemDC, hOld);
    ::DeleteDC(hMemDC);
    ::ReleaseDC(m_pView->m_hWnd, hViewDC);

    ::SendMessageA(m_hFrame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(m_hFrame));
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    // A save question would have been recorded here and answered by the script instead of blocking
    // the test.
    EXPECT_TRUE(m_boxes.All().empty());
}

TEST(ViewDocTest, AnyNameLoadsTheSamePictureAndAReopenReplacesIt)
{
    CTestApp app;
    CViewDoc doc;
    // The document is a local variable, so it must not delete itself.
    doc.m_bAutoDelete = FALSE;
    for (LPCSTR lpszName : {"IDB_BACKDROP", "Z:\\no\\such\\file.bmp", ""})
    {
        HBITMAP hBefore = doc.m_hBackdrop;
        ASSERT_TRUE(doc.OnOpenDocument(lpszName)) << lpszName;
        ASSERT_NE(doc.m_hBackdrop, nullptr);
        BITMAP bm{};
        ::GetObjectA(doc.m_hBackdrop, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, 632);
        EXPECT_EQ(bm.bmHeight, 453);
        EXPECT_FALSE(doc.IsModified());
        if (hBefore != nullptr)
        {  // the picture held before was deleted, not leaked
            // GetObjectType gives 0 for a handle that no longer names a GDI object.
            EXPECT_EQ(::GetObjectType(hBefore), 0u);
        }
    }
    // Set first so that the reset by OnNewDocument can be seen.
    doc.SetModifiedFlag(TRUE);
    EXPECT_TRUE(doc.IsModified());
    HBITMAP hPicture = doc.m_hBackdrop;
    EXPECT_TRUE(doc.OnNewDocument());  // New keeps the picture
    EXPECT_EQ(doc.m_hBackdrop, hPicture);
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
