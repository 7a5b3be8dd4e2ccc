// Runs the placeholder program as a user would start it and looks at its window
// from outside: title, size, centring, no menu bar, and exit code 0 after closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "shell/MainFrame.h"

namespace
{

TEST(PlaceholderRunTest, ShowsTheFixedCentredWindowAndEndsWithZero)
{
    char szPath[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    std::string strExe(szPath);
    strExe = strExe.substr(0, strExe.find_last_of('\\') + 1) + "ng_shell_placeholder.exe";

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string strCmd = "\"" + strExe + "\" some-file.txt";
    // Under Wine on a busy machine a start can fail once for want of the Wine
    // server's time; a program that cannot start fails every attempt.
    BOOL bStarted = FALSE;
    DWORD nError = 0;
    for (int nAttempt = 0; nAttempt < 3 && !bStarted; ++nAttempt)
    {
        if (nAttempt > 0)
            ::Sleep(1000);
        bStarted = ::CreateProcessA(strExe.c_str(), &strCmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &si, &pi);
        nError = bStarted ? 0 : ::GetLastError();
    }
    ASSERT_TRUE(bStarted) << strExe << ": error " << nError;
    HWND hWnd = nullptr;
    for (int i = 0; i < 200 && hWnd == nullptr; ++i)
    {
        ::Sleep(50);
        hWnd = ::FindWindowA(nullptr, "Names Glossary");
    }
    ASSERT_NE(hWnd, nullptr);

    RECT workArea, rect;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
    RECT expected = MainFrameNormalRect(&workArea);
    ::GetWindowRect(hWnd, &rect);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right - rect.left, 640);
    EXPECT_EQ(rect.bottom - rect.top, 480);
    EXPECT_EQ(::GetMenu(hWnd), nullptr);
    EXPECT_TRUE(::IsWindowVisible(hWnd));

    ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
    ASSERT_EQ(::WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD nExitCode = 1234;
    ::GetExitCodeProcess(pi.hProcess, &nExitCode);
    EXPECT_EQ(nExitCode, 0u);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

}  // namespace
