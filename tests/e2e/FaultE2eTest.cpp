// NamesGlossary.exe under Wine with damaged surroundings: a database folder that goes away between two
// searches, an index that cannot be created, settings that are too long or missing, an install folder
// where the scratch file cannot be made, a text line longer than every buffer, index links in a cycle.
// Each gives its message or a harmless result, and the program keeps working and ends with 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ByteOrder.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "tests/e2e/ViewerDriver.h"
#include "tests/support/FileBytes.h"
#include "tools/ngdb/builder/DbBuilder.h"

namespace
{

constexpr const char* kDiscPrompt = "Please insert Lineor Disk 1\n\nClick OK when done.";

// Twelve names, so that the index has a root with children.
const char kFaultSource[] = "ADAMS\tthe son of Adam.\tEnglish\n"
                            "BAKER\tone who baked bread.\tEnglish\n"
                            "CLARK\ta clerk, one who could write.\tEnglish\n"
                            "DAVIES\tthe son of David.\tWelsh\n"
                            "EVANS\tthe son of Evan.\tWelsh\n"
                            "FISHER\ta fisherman.\tEnglish\n"
                            "GREEN\tone who lived by the village green.\tEnglish\n"
                            "HILL\tone who lived on a hill.\tEnglish\n"
                            "LONGLINE\ta line that the test makes longer than every buffer.\tTest\n"
                            "MOORE\tone who lived by a moor.\tEnglish\n"
                            "SMITH\tan occupational name for a worker in metal.\tOld English\n"
                            "TAYLOR\ta tailor.\tEnglish\n";

bool IsDirectory(const std::string& strPath)
{
    const DWORD nAttributes = ::GetFileAttributesA(strPath.c_str());
    return nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A database of kFaultSource in a folder under the run's root; ends in a backslash.
std::string FaultDatabase(const std::string& strName)
{
    const std::string strFolder = Files().strRoot + strName + "\\";
    const std::string strSource = Files().strRoot + "fault-glossary.txt";
    EXPECT_TRUE(testsupport::WriteFile(strSource, kFaultSource));
    EXPECT_EQ(BuildDatabase(strSource, strFolder, kDefaultRecordSize, stderr), BuildResult::Built)
        << strFolder;
    return strFolder;
}

// Clears the name box, types a name and presses Enter.
void Search(CViewer& viewer, const std::string& strName)
{
    ASSERT_TRUE(MakeForeground(viewer.Main()));
    PressKey('C', false, true);  // &Clear: an empty box, the focus in it
    ASSERT_TRUE(
        WaitFor([&] { return TextLengthOf(viewer.NameBox()) == 0 && viewer.Focus() == viewer.NameBox(); }));
    TypeText(strName);
    ASSERT_TRUE(WaitFor([&] { return TextOf(viewer.NameBox()) == strName; })) << strName;
    PressKey(VK_RETURN);
}

void ExpectAnswer(CViewer& viewer, const std::string& strName)
{
    Search(viewer, strName);
    EXPECT_TRUE(WaitFor([&] { return viewer.AnswerInkPixels() > kSomeInk; })) << strName;
    viewer.Sync();
    EXPECT_EQ(viewer.MessageBoxWindow(), nullptr) << strName;
}

// Waits for the message box with pszText, answers it with nKey, and checks that no
// answer is shown afterwards.
void ExpectMessage(CViewer& viewer, const char* pszText, WORD nKey = VK_RETURN)
{
    HWND hBox = viewer.WaitForMessageBox();
    ASSERT_NE(hBox, nullptr) << "no message box: " << pszText;
    EXPECT_EQ(MessageTextOf(hBox), pszText);
    ASSERT_TRUE(MakeForeground(hBox));
    PressKey(nKey);
    ASSERT_TRUE(WaitFor([&] { return !::IsWindow(hBox); }));
    viewer.Sync();
    EXPECT_TRUE(WaitFor([&] { return viewer.AnswerInkPixels() == 0; })) << pszText;
    EXPECT_EQ(viewer.MessageBoxWindow(), nullptr) << pszText;
}

void QuitWithZero(CViewer& viewer)
{
    ::PostMessageA(viewer.Main(), WM_CLOSE, 0, 0);
    EXPECT_EQ(viewer.WaitForExit(), 0u);
}

class FaultTest : public ::testing::Test
{
protected:
    // Whatever a case did to the settings, the next test starts from the usual ones.
    void TearDown() override { WriteDefaultSettings(); }
};

}  // namespace

// The database folder is taken away after a search (its files still open from
// that search): the next search finds the marker on the disc (CDPath) but no tables
// in NGPath and shows "ext"; once the folder is back, searching works again. With
// the marker on no disc at all: the disc prompt, and Cancel ends the search quietly.
TEST_F(FaultTest, DatabaseFolderThatGoesAwayBetweenTwoSearches)
{
    const std::string strFolder = FaultDatabase("db-goes-away");
    const std::string strFolderPath = strFolder.substr(0, strFolder.size() - 1);
    const std::string strAway = Files().strRoot + "db-went-away";
    {
        WriteSettings(Files().strInstall, Files().strDatabase, strFolder);
        CViewer viewer;
        ASSERT_TRUE(viewer.Start());
        ExpectAnswer(viewer, "SMITH");
        ASSERT_TRUE(::MoveFileA(strFolderPath.c_str(), strAway.c_str()))
            << "cannot move it: " << ::GetLastError();
        Search(viewer, "SMITH");
        ExpectMessage(viewer, "ext");
        ASSERT_TRUE(::MoveFileA(strAway.c_str(), strFolderPath.c_str())) << ::GetLastError();
        ExpectAnswer(viewer, "HILL");
        QuitWithZero(viewer);
    }
    {
        WriteSettings(Files().strInstall, strFolder, strFolder);
        CViewer viewer;
        ASSERT_TRUE(viewer.Start());
        ExpectAnswer(viewer, "SMITH");
        ASSERT_TRUE(::MoveFileA(strFolderPath.c_str(), strAway.c_str())) << ::GetLastError();
        Search(viewer, "SMITH");
        ExpectMessage(viewer, kDiscPrompt, VK_ESCAPE);
        ASSERT_TRUE(::MoveFileA(strAway.c_str(), strFolderPath.c_str())) << ::GetLastError();
        ExpectAnswer(viewer, "SMITH");
        QuitWithZero(viewer);
    }
}

// A read-only database folder without an index: the index can be neither opened nor
// created (here a folder stands where the file would be made), so every search
// misses with "Name not found.", and nothing is written.
TEST_F(FaultTest, IndexThatCanBeNeitherOpenedNorCreated)
{
    const std::string strFolder = FaultDatabase("db-no-index");
    const std::string strIndex = strFolder + "nmean.tre";
    ASSERT_TRUE(::DeleteFileA(strIndex.c_str()));
    ASSERT_TRUE(::CreateDirectoryA(strIndex.c_str(), nullptr));
    ::SetFileAttributesA(strFolder.c_str(), FILE_ATTRIBUTE_READONLY);
    WriteSettings(Files().strInstall, strFolder, strFolder);
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    for (const char* pszName : {"SMITH", "HILL"})
    {
        Search(viewer, pszName);
        ExpectMessage(viewer, "Name not found.");
    }
    QuitWithZero(viewer);
    EXPECT_TRUE(IsDirectory(strIndex));
    ::SetFileAttributesA(strFolder.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Values of 259 characters and more: the install folder grows to 260 characters with
// its backslash, too long for the scratch file's and the help file's paths (neither
// is made or asked for); NGPath does not fit its field and is unusable, so the
// tables cannot be opened although the disc (CDPath) is there: "ext".
TEST_F(FaultTest, SettingsOf259CharactersAndMore)
{
    const std::string strLong = "C:\\" + std::string(256, 'L');
    ASSERT_EQ(strLong.size(), 259u);
    WriteSettings(strLong, Files().strDatabase, strLong);
    CHelpStandIn help;
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    Search(viewer, "SMITH");
    ExpectMessage(viewer, "ext");
    RECT helpRect{};
    ::GetWindowRect(viewer.Control(kHelpId), &helpRect);
    ClickAt(POINT{(helpRect.left + helpRect.right) / 2, (helpRect.top + helpRect.bottom) / 2});
    viewer.Sync();
    EXPECT_TRUE(help.Requests().empty());
    QuitWithZero(viewer);

    // Values longer than the 259 characters the settings file gives: cut, then as above.
    WriteSettings(std::string(400, 'x'), Files().strDatabase + std::string(300, 'y'),
                  std::string(5000, '\\'));
    CViewer again;
    ASSERT_TRUE(again.Start());
    Search(again, "SMITH");
    ExpectMessage(again, kDiscPrompt, VK_ESCAPE);
    QuitWithZero(again);
}

// No settings file at all: every directory is "\", the root of the current drive;
// without a marker there, a search asks for the disc, every time.
TEST_F(FaultTest, SettingsFileMissing)
{
    ::DeleteFileA(SettingsPath().c_str());
    const bool bMarkerInRoot = ::GetFileAttributesA("C:\\ngdb.id") != INVALID_FILE_ATTRIBUTES;
    const bool bScratchInRoot = ::GetFileAttributesA("C:\\history.buf") != INVALID_FILE_ATTRIBUTES;
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    if (!bMarkerInRoot)
    {
        for (int i = 0; i < 2; ++i)
        {
            Search(viewer, "SMITH");
            ExpectMessage(viewer, kDiscPrompt, VK_ESCAPE);
        }
    }
    QuitWithZero(viewer);
    if (!bScratchInRoot)
        ::DeleteFileA("C:\\history.buf");
}

// The scratch file cannot be made in the install folder (a folder of that name is
// there): the list works without it, and searching goes on as usual.
TEST_F(FaultTest, InstallFolderWhereTheScratchFileCannotBeMade)
{
    const std::string strInstall = Files().strRoot + "install-no-scratch\\";
    ASSERT_TRUE(::CreateDirectoryA(strInstall.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA((strInstall + "history.buf").c_str(), nullptr));
    WriteSettings(strInstall, Files().strDatabase, Files().strDatabase);
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    ExpectAnswer(viewer, "SMITH");
    Search(viewer, "NOBODY");
    ExpectMessage(viewer, "Name not found.");
    ExpectAnswer(viewer, "SMITH");
    QuitWithZero(viewer);
    EXPECT_TRUE(IsDirectory(strInstall + "history.buf"));
}

// A name whose text line is 7000 bytes, longer than the 5000-byte line and answer
// buffers: the answer is cut, painted, and the next search works as usual.
TEST_F(FaultTest, TextLineLongerThanTheBuffers)
{
    const std::string strFolder = FaultDatabase("db-long-line");
    std::string strExt;
    std::string strCor;
    ASSERT_TRUE(testsupport::ReadFile(strFolder + "nmean.ext", strExt));
    ASSERT_TRUE(testsupport::ReadFile(strFolder + "nmean.cor", strCor));
    const int32_t nLongAt = static_cast<int32_t>(strExt.size());
    strExt += "of " + std::string(7000, 'w') +
              "\xFF"
              "Test\xFF\n";
    const std::size_t nStride = static_cast<std::size_t>(RecordStride(kDefaultRecordSize));
    bool bPatched = false;
    for (std::size_t nAt = 0; nAt + nStride <= strCor.size() - kRecordTrailerSize; nAt += nStride)
    {
        if (std::strcmp(strCor.c_str() + nAt + kRecordOffsetFieldSize, "LONGLINE") == 0)
        {
            WriteInt32Le(reinterpret_cast<unsigned char*>(&strCor[nAt]), nLongAt);
            bPatched = true;
        }
    }
    ASSERT_TRUE(bPatched);
    ASSERT_TRUE(testsupport::WriteFile(strFolder + "nmean.ext", strExt));
    ASSERT_TRUE(testsupport::WriteFile(strFolder + "nmean.cor", strCor));

    WriteSettings(Files().strInstall, strFolder, strFolder);
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    ExpectAnswer(viewer, "LONGLINE");
    ExpectAnswer(viewer, "SMITH");
    ExpectAnswer(viewer, "LONGLINE");
    QuitWithZero(viewer);
}

// Every child link of the root leads back to the root: a search for a key of the
// root still finds it; a search that would descend stops and misses.
TEST_F(FaultTest, IndexLinksThatFormACycle)
{
    const std::string strFolder = FaultDatabase("db-cycle");
    std::string strTre;
    ASSERT_TRUE(testsupport::ReadFile(strFolder + "nmean.tre", strTre));
    unsigned char* p = reinterpret_cast<unsigned char*>(&strTre[0]);
    const int32_t nRoot = ReadInt32Le(p);
    ASSERT_GE(nRoot, static_cast<int32_t>(kIndexHeaderSize));
    const int32_t nKeys = ReadInt32Le(p + nRoot);
    ASSERT_GE(nKeys, 1);
    ASSERT_NE(ReadInt32Le(p + nRoot + kNodeChildrenAt), kNoOffset) << "the root should have children";
    for (int32_t i = 0; i <= nKeys; ++i)
        WriteInt32Le(p + nRoot + kNodeChildrenAt + 4 * i, nRoot);
    ASSERT_TRUE(testsupport::WriteFile(strFolder + "nmean.tre", strTre));
    std::string strRootName(reinterpret_cast<const char*>(p + nRoot + kNodeEntriesAt + kEntryKeyAt));
    strRootName.erase(strRootName.find_last_not_of(' ') + 1);

    WriteSettings(Files().strInstall, strFolder, strFolder);
    CViewer viewer;
    ASSERT_TRUE(viewer.Start());
    ExpectAnswer(viewer, strRootName);
    for (const char* pszName : {"ADAMS", "TAYLOR", "NOBODY"})
    {
        Search(viewer, pszName);
        ExpectMessage(viewer, "Name not found.");
    }
    ExpectAnswer(viewer, strRootName);
    QuitWithZero(viewer);
}
