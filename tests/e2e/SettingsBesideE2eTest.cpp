// The settings beside the program, end to end under Wine: with no section
// "Lin7m" in the Windows folder's tamber.ini, the viewer reads tamber.ini beside
// NamesGlossary.exe, whose folders are relative to the program's folder; with
// the section there, the Windows folder's settings win.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/e2e/ViewerDriver.h"
#include "tests/support/FileBytes.h"

namespace
{

class SettingsBesideTest : public ::testing::Test
{
protected:
    // A portable folder as the zip unpacks it: the viewer, the zip's own
    // tamber.ini, and the test database in Database\.
    void SetUp() override
    {
        m_strFolder = Files().strRoot + "portable\\";
        const std::string strDatabase = m_strFolder + "Database\\";
        ::CreateDirectoryA(m_strFolder.c_str(), nullptr);
        ::CreateDirectoryA(strDatabase.c_str(), nullptr);
        ASSERT_TRUE(::CopyFileA(Files().strExe.c_str(), (m_strFolder + "NamesGlossary.exe").c_str(), FALSE));
        ASSERT_TRUE(::CopyFileA(WindowsPathOf(NG_PORTABLE_SETTINGS).c_str(), BesidePath().c_str(), FALSE))
            << NG_PORTABLE_SETTINGS;
        for (const char* pszFile : {"nmean.tre", "nmean.cor", "nmean.ext", "ngdb.id"})
        {
            ASSERT_TRUE(
                ::CopyFileA((Files().strDatabase + pszFile).c_str(), (strDatabase + pszFile).c_str(), FALSE))
                << pszFile;
        }
        m_viewer.UseProgram(m_strFolder + "NamesGlossary.exe");
    }

    std::string BesidePath() const { return m_strFolder + "tamber.ini"; }

    // Searches SMITH: its answer, and no message on the way.
    void SearchSmith()
    {
        TypeText("SMITH");
        ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == "SMITH"; }));
        PressKey(VK_RETURN);
        EXPECT_TRUE(WaitFor(
            [&] { return m_viewer.AnswerInkPixels() > kSomeInk || m_viewer.MessageBoxWindow() != nullptr; }));
        EXPECT_EQ(m_viewer.MessageBoxWindow(), nullptr) << MessageTextOf(m_viewer.MessageBoxWindow());
        EXPECT_GT(m_viewer.AnswerInkPixels(), kSomeInk);
    }

    std::string m_strFolder;
    CViewer m_viewer;
};

// The Windows folder's tamber.ini without the section (other sections only), and
// with no such file at all: the portable folder's own file is read.
TEST_F(SettingsBesideTest, ThePortableFolderRunsWithoutTheWindowsSection)
{
    for (const bool bWindowsFile : {true, false})
    {
        SCOPED_TRACE(bWindowsFile ? "other sections only" : "no file");
        if (bWindowsFile)
            ASSERT_TRUE(testsupport::WriteFile(SettingsPath(), "[Other]\r\nNGPath=C:\\nowhere\\\r\n"));
        else
            ::DeleteFileA(SettingsPath().c_str());

        CHelpStandIn help;
        CViewer viewer;
        viewer.UseProgram(m_strFolder + "NamesGlossary.exe");
        ASSERT_TRUE(viewer.Start());
        TypeText("SMITH");
        ASSERT_TRUE(WaitFor([&] { return TextOf(viewer.NameBox()) == "SMITH"; }));
        PressKey(VK_RETURN);
        EXPECT_TRUE(
            WaitFor([&] { return viewer.AnswerInkPixels() > kSomeInk || viewer.MessageBoxWindow(); }));
        EXPECT_EQ(viewer.MessageBoxWindow(), nullptr) << MessageTextOf(viewer.MessageBoxWindow());
        EXPECT_GT(viewer.AnswerInkPixels(), kSomeInk);

        // Help asks for the help file in the portable folder, by its full path.
        for (int i = 0; i < 3; ++i)
            PressKey(VK_TAB);
        ASSERT_TRUE(WaitFor([&] { return viewer.Focus() == viewer.Control(kHelpId); }));
        PressKey(VK_SPACE);
        ASSERT_TRUE(WaitFor([&] { return !help.Requests().empty(); }));
        EXPECT_EQ(help.Requests().front().strFile, m_strFolder + "lin7m.hlp");
        EXPECT_EQ(help.Requests().front().nData, 21);
        PressKey('Q', false, true);
        EXPECT_EQ(viewer.WaitForExit(), 0u);
    }
}

// Beside the program, settings whose database folder is empty and would ask for
// the disc; the Windows folder names the test database: it wins, nothing is asked.
TEST_F(SettingsBesideTest, TheWindowsFoldersSectionWins)
{
    WriteDefaultSettings();
    ASSERT_TRUE(testsupport::WriteFile(
        BesidePath(), "[Lin7m]\r\nLinDir=.\\\r\nNGPath=..\\disc\\\r\nCDPath=..\\disc\\\r\n"));
    ASSERT_TRUE(m_viewer.Start());
    ASSERT_NO_FATAL_FAILURE(SearchSmith());
}

}  // namespace
