// ngdb.exe rebuilding the database folder of a running NamesGlossary.exe under Wine: the viewer
// answers from the new database at its next search, and a file held open stops the rebuild, which
// then leaves the old database whole; ngdb check after every case.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/ViewerDriver.h"
#include "tests/support/FileBytes.h"

namespace
{

const char kNewSource[] = "JONES\ta patronymic from John.\tEnglish\tWales\n"
                          "LONGFELLOW\ta nickname for a tall man.\tMiddle English\tEngland\n";

// Runs ngdb.exe with the arguments (each quoted) and returns its exit status (-1 when it
// could not be run). Its output goes to the test's own console.
int RunNgdbExe(const std::vector<std::string>& vecArgs)
{
    const std::string strExe = WindowsPathOf(NGDB_EXE);
    std::string strCommand = "\"" + strExe + "\"";
    for (const std::string& strArg : vecArgs)
        strCommand += " \"" + strArg + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return -1;
    DWORD nStatus = static_cast<DWORD>(-1);
    if (::WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(pi.hProcess, &nStatus);
    else
        ::TerminateProcess(pi.hProcess, 99);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    return static_cast<int>(nStatus);
}

class LiveUpdateE2e : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strLive =
            Files().strRoot + "live-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_strNew = Files().strRoot + "new-glossary.txt";
        ASSERT_TRUE(testsupport::WriteFile(m_strNew, kNewSource));
        // The first database: the driver's test glossary, built by ngdb.exe.
        ASSERT_EQ(RunNgdbExe({"build", Files().strRoot + "glossary.txt", "--out", m_strLive}), 0);
        // CDPath is the empty disc: a search never finds a marker there.
        WriteSettings(Files().strInstall, Files().strEmptyDisc, m_strLive + "\\");
    }

    void TearDown() override { WriteDefaultSettings(); }

    void Search(const std::string& strName)
    {
        PressKey('C', false, true);  // Alt+C: an empty box and no answer
        ASSERT_TRUE(WaitFor([&] { return TextLengthOf(m_viewer.NameBox()) == 0; }));
        TypeText(strName);
        ASSERT_TRUE(WaitFor([&] { return TextOf(m_viewer.NameBox()) == strName; })) << strName;
        PressKey(VK_RETURN);
    }

    void SearchFound(const std::string& strName)
    {
        Search(strName);
        ASSERT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() > kSomeInk; })) << strName;
    }

    void SearchNotFound(const std::string& strName)
    {
        Search(strName);
        const HWND hBox = m_viewer.WaitForMessageBox(nullptr);
        ASSERT_NE(hBox, nullptr) << strName;
        EXPECT_EQ(MessageTextOf(hBox), "Name not found.");
        ASSERT_TRUE(MakeForeground(hBox));
        PressKey(VK_RETURN);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }));
        m_viewer.Sync();
    }

    std::string m_strLive;
    std::string m_strNew;
    CViewer m_viewer;
};
}  // namespace

TEST_F(LiveUpdateE2e, ARebuildWhileTheViewerRunsGivesTheNewAnswerAtItsNextSearch)
{
    ASSERT_TRUE(m_viewer.Start());
    SearchFound("SMITH");  // the viewer now holds the three files open
    const int nOldInk = m_viewer.AnswerInkPixels();

    EXPECT_EQ(RunNgdbExe({"build", m_strNew, "--out", m_strLive}), 0);
    EXPECT_EQ(RunNgdbExe({"check", m_strLive}), 0);
    // The answer on the screen is repainted from the old files the viewer still holds.
    ::InvalidateRect(m_viewer.View(), nullptr, TRUE);
    m_viewer.Sync();
    EXPECT_TRUE(WaitFor([&] { return m_viewer.AnswerInkPixels() == nOldInk; }));

    SearchNotFound("SMITH");  // gone from the new database
    SearchFound("JONES");     // new in it
    SearchFound("LONGFELLOW");
    EXPECT_LT(m_viewer.AnswerInkPixels(), nOldInk * 3) << "the short new explanation, not the long old one";

    // And once more, with the viewer holding the new files.
    EXPECT_EQ(RunNgdbExe({"build", Files().strRoot + "glossary.txt", "--out", m_strLive}), 0);
    EXPECT_EQ(RunNgdbExe({"check", m_strLive}), 0);
    SearchFound("SMITH");
}

TEST_F(LiveUpdateE2e, AFileHeldOpenStopsTheRebuildAndTheOldDatabaseStaysWhole)
{
    ASSERT_TRUE(m_viewer.Start());
    SearchFound("SMITH");
    // Another program holds the record file open without sharing its deletion.
    std::FILE* pHeld = std::fopen((m_strLive + "\\nmean.cor").c_str(), "rb");
    ASSERT_NE(pHeld, nullptr);
    EXPECT_EQ(RunNgdbExe({"build", m_strNew, "--out", m_strLive}), 2);
    EXPECT_EQ(RunNgdbExe({"check", m_strLive}), 0);
    SearchFound("SMITH");  // the old database, whole and usable
    std::fclose(pHeld);

    EXPECT_EQ(RunNgdbExe({"build", m_strNew, "--out", m_strLive}), 0);
    EXPECT_EQ(RunNgdbExe({"check", m_strLive}), 0);
    SearchFound("JONES");
}
