// The Help button end to end under Wine: the real viewer with the real help file in its install folder, Wine's
// own help viewer on topic 21, released when the viewer closes; a missing or damaged help file reported by the
// help viewer while the viewer goes on answering.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/e2e/ViewerDriver.h"
#include "tests/support/FileBytes.h"

namespace
{

// The help file's contents page, as its text pane shows it.
constexpr const char* kContentsTitle = "Names Glossary Help";
constexpr const char* kContentsFirstWords = "Names Glossary tells you where a surname comes from.";

// Sorted names of the files in a folder (a Windows path ending in a backslash).
std::set<std::string> FolderFiles(const std::string& strFolder)
{
    std::set<std::string> setNames;
    WIN32_FIND_DATAA data{};
    HANDLE hFind = ::FindFirstFileA((strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return setNames;
    do
    {
        if (std::strcmp(data.cFileName, ".") != 0 && std::strcmp(data.cFileName, "..") != 0)
            setNames.insert(data.cFileName);
    } while (::FindNextFileA(hFind, &data));
    ::FindClose(hFind);
    return setNames;
}

// Text of a window of another process, with a time limit should it hang.
std::string TextOfOther(HWND hWnd)
{
    DWORD_PTR nLength = 0;
    if (!::SendMessageTimeoutA(hWnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &nLength) ||
        nLength == 0)
        return std::string();
    std::string strText(nLength + 1, '\0');
    DWORD_PTR nCopied = 0;
    ::SendMessageTimeoutA(hWnd, WM_GETTEXT, nLength + 1, reinterpret_cast<LPARAM>(&strText[0]),
                          SMTO_ABORTIFHUNG, 5000, &nCopied);
    strText.resize(nCopied);
    return strText;
}

class HelpTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A failed test may leave the help viewer open: end it, so that the next test starts clean.
        for (HWND hWnd : HelpViewerWindows())
        {
            DWORD nProcess = 0;
            ::GetWindowThreadProcessId(hWnd, &nProcess);
            HANDLE hProcess = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, nProcess);
            if (hProcess != nullptr)
            {
                ::TerminateProcess(hProcess, 1);
                ::WaitForSingleObject(hProcess, kWaitMs);
                ::CloseHandle(hProcess);
            }
        }
    }

    // A folder of its own under the run's root as the install folder (LinDir), with
    // strHelpBytes as its lin7m.hlp (none when null), and the test database.
    std::string PrepareInstallFolder(const std::string& strName, const std::string* pstrHelpBytes,
                                     bool bRealHelpFile)
    {
        const std::string strFolder = Files().strRoot + strName + "\\";
        ::CreateDirectoryA(strFolder.c_str(), nullptr);
        const std::string strHelp = strFolder + "lin7m.hlp";
        if (bRealHelpFile)
        {
            EXPECT_TRUE(::CopyFileA(WindowsPathOf(NG_HELP_FILE).c_str(), strHelp.c_str(), FALSE))
                << NG_HELP_FILE;
        }
        else if (pstrHelpBytes != nullptr)
        {
            EXPECT_TRUE(testsupport::WriteFile(strHelp, *pstrHelpBytes));
        }
        WriteSettings(strFolder, Files().strDatabase, Files().strDatabase);
        return strFolder;
    }

    // The help viewer's window whose text pane holds strText, and that text.
    static HWND HelpWindowShowing(const CViewer& viewer, const std::string& strText, std::string& strPaneOut)
    {
        for (HWND hWnd : HelpViewerWindows(&viewer))
        {
            HWND hPane = TextPaneOf(hWnd);
            if (hPane == nullptr)
                continue;
            strPaneOut = TextOfOther(hPane);
            if (strPaneOut.find(strText) != std::string::npos)
                return hWnd;
        }
        return nullptr;
    }

    // A message box of the help viewer that names the help file.
    static HWND HelpMessageBox(const CViewer& viewer, std::string& strTextOut)
    {
        for (HWND hWnd : HelpViewerWindows(&viewer))
        {
            if (testsupport::ClassNameOf(hWnd) != "#32770")
                continue;
            strTextOut = MessageTextOf(hWnd);
            if (strTextOut.find("lin7m.hlp") != std::string::npos)
                return hWnd;
        }
        return nullptr;
    }

    static void ClickHelp(const CViewer& viewer) { ClickAt(CentreOf(viewer.Control(kHelpId))); }
};

TEST_F(HelpTest, HelpOpensTheContentsPageAndIsReleasedWhenTheViewerCloses)
{
    const std::string strFolder = PrepareInstallFolder("help-install", nullptr, true);
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    ClickHelp(viewer);

    // Topic 21 is the contents page: its title heads the text pane.
    HWND hHelp = nullptr;
    std::string strPane;
    ASSERT_TRUE(
        WaitFor([&] { return (hHelp = HelpWindowShowing(viewer, kContentsFirstWords, strPane)) != nullptr; }))
        << "no help window showing the contents page";
    EXPECT_EQ(strPane.compare(0, std::strlen(kContentsTitle), kContentsTitle), 0) << strPane;
    EXPECT_NE(strPane.find("Searching for a name"), std::string::npos) << strPane;

    // Closing the viewer tells the help viewer that it is done: its window goes away.
    EXPECT_EQ(viewer.QuitWithKey(), 0u);
    EXPECT_TRUE(WaitFor([&] { return !::IsWindow(hHelp); })) << "the help window outlived the viewer";
    EXPECT_EQ(FolderFiles(strFolder), (std::set<std::string>{"history.buf", "lin7m.hlp"}));
}

TEST_F(HelpTest, AMissingOrDamagedHelpFileIsReportedAndTheViewerGoesOn)
{
    const std::string strDamaged = "this is not a help file";
    const struct
    {
        const char* m_pszFolder;
        const std::string* m_pstrHelpBytes;  // null: no help file at all
        WORD m_nAnswerKey;                   // the key that closes the help viewer's message
        std::set<std::string> m_setFilesAfter;
    } aCases[] = {
        {"help-missing", nullptr, 'N', {"history.buf"}},  // "Do you want to find this file yourself?" No
        {"help-damaged", &strDamaged, VK_RETURN, {"history.buf", "lin7m.hlp"}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.m_pszFolder);
        const std::string strFolder = PrepareInstallFolder(c.m_pszFolder, c.m_pstrHelpBytes, false);
        CViewer viewer;
        ASSERT_TRUE(viewer.Start());
        ClickHelp(viewer);

        HWND hBox = nullptr;
        std::string strMessage;
        ASSERT_TRUE(WaitFor([&] { return (hBox = HelpMessageBox(viewer, strMessage)) != nullptr; }))
            << "the help viewer reported nothing";
        EXPECT_NE(strMessage.find(strFolder + "lin7m.hlp"), std::string::npos) << strMessage;
        ASSERT_TRUE(MakeForeground(hBox));
        PressKey(c.m_nAnswerKey);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }));

        // The viewer still answers. Click into its name box, as a user would (the click
        // on Help left the focus on that button). The help viewer, which stays open
        // after a damaged file, may take the activation back a moment after its
        // message closes, so the click is repeated until the viewer keeps it.
        RECT box{};
        ::GetWindowRect(viewer.NameBox(), &box);
        ASSERT_TRUE(WaitFor(
            [&]
            {
                ClickAt(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
                WaitFor([] { return false; }, 300);
                return ::GetForegroundWindow() == viewer.Main() && viewer.Focus() == viewer.NameBox();
            }));
        TypeText("SMITH");
        ASSERT_TRUE(WaitFor([&] { return TextOf(viewer.NameBox()) == "SMITH"; })) << TextOf(viewer.NameBox());
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitFor([&] { return viewer.AnswerInkPixels() > 40; }))
            << "no answer after the help failed";

        EXPECT_EQ(viewer.QuitWithKey(), 0u);
        EXPECT_TRUE(WaitFor([&] { return HelpViewerWindows().empty(); }))
            << "the help viewer outlived the viewer";
        EXPECT_EQ(FolderFiles(strFolder), c.m_setFilesAfter);
    }
}

}  // namespace
