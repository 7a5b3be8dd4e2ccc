// Tests of the platform seam: the message box route, the console box, and the native stand-ins.
#include "settings/Platform.h"
#include "base/Platform.h"
#include "settings/InstallPaths.h"
#include "tests/settings/TestSupport.h"

#if !defined(_WIN32)
#include "base/PlatformScript.h"
#include "settings/DataDisc.h"
#include "settings/PlatformScript.h"
#endif

#include <gtest/gtest.h>

namespace
{
int g_nRouted = 0;
// Answers Yes, which an OK-only box cannot give by itself, so the returned value shows that the
// answer came from this route.
int CountingRoute(const char*, unsigned)
{
    ++g_nRouted;
    return kIdYes;
}
}  // namespace

TEST(PlatformTest, RouteReceivesEveryMessageBox)
{
    g_nRouted = 0;
    SetMessageBoxRoute(&CountingRoute);
    EXPECT_EQ(PlatformMessageBox("x", kMbOk), kIdYes);
    // The route is global; clearing it before the check keeps it from catching boxes of later
    // tests.
    SetMessageBoxRoute(nullptr);
    EXPECT_EQ(g_nRouted, 1);
}

// A command-line tool never waits: OK/Cancel prompts answer Cancel, so a tool that
// asks for the data disc gives up instead of asking for ever.
TEST(PlatformTest, ConsoleMessageBoxAnswersWithoutWaiting)
{
    EXPECT_EQ(ConsoleMessageBox("note", kMbOk | kMbIconExclamation), kIdOk);
    EXPECT_EQ(ConsoleMessageBox("insert disc", kMbOkCancel | kMbIconExclamation), kIdCancel);
    // Yes/No is declined in the same way as OK/Cancel, while a box with only an OK button can
    // answer nothing but OK.
    EXPECT_EQ(ConsoleMessageBox("sure?", kMbYesNo), kIdNo);
}

TEST(PlatformTest, ProfileStringIsCutToTheBuffer)
{
    testsupport::CSettingsFile settings;
    settings.Write("[Lin7m]\r\nLinDir=ABCDEFGH\r\n");
    // Five bytes hold four characters and the terminator: the eight-character value is cut to
    // "ABCD", and the four-character default just fits.
    char szOut[5];
    PlatformGetProfileString("Lin7m", "LinDir", "", szOut, sizeof(szOut), kSettingsFile);
    EXPECT_STREQ(szOut, "ABCD");
    PlatformGetProfileString("Lin7m", "Missing", "dflt", szOut, sizeof(szOut), kSettingsFile);
    EXPECT_STREQ(szOut, "dflt");
}

#if !defined(_WIN32)
TEST(NativePlatformTest, StandInRecordsAndAnswersScriptedMessageBoxes)
{
    // The queued answers, recorded boxes and error mode outlive a test, so the script is reset at
    // both ends.
    ResetPlatformScript();
    QueueMessageBoxAnswer(kIdOk);
    EXPECT_EQ(PlatformMessageBox("first", kMbOkCancel), kIdOk);
    // The single queued answer was used up by the first box.
    EXPECT_EQ(PlatformMessageBox("second", kMbOkCancel), kIdCancel);  // nothing queued: as the console box
    ASSERT_EQ(GetShownMessageBoxes().size(), 2u);
    EXPECT_EQ(GetShownMessageBoxes()[1].m_strText, "second");
    EXPECT_EQ(GetShownMessageBoxes()[1].m_nStyle, kMbOkCancel);
    ResetPlatformScript();
}

TEST(NativePlatformTest, ProbeRunsWithCriticalErrorsFailingQuietly)
{
    ResetPlatformScript();
    testsupport::CTempDir dir;
    const std::string strFolder = dir.AsSetting();
    // A starting mode different from the probe's own lets the two checks below tell the mode in
    // force during the open from the one put back afterwards.
    PlatformSetErrorMode(kSemNoOpenFileErrorBox);
    // The folder holds no marker, so the mode must be restored after a failed probe too.
    FindDataDisc(strFolder.c_str(), strFolder.c_str());
    EXPECT_EQ(GetErrorModeAtLastOpen(), kSemFailCriticalErrors);
    EXPECT_EQ(GetScriptedErrorMode(), kSemNoOpenFileErrorBox);
    ResetPlatformScript();
}

TEST(NativePlatformTest, ProfileReaderIgnoresCaseBlanksAndQuotes)
{
    testsupport::CSettingsFile settings;
    // The section differs from the one asked for in case and inner blanks, the first key is
    // indented and its value quoted, and LinDir appears twice in different case: the first one
    // wins.
    settings.Write("; comment\n[ lin7M ]\n  ngpath =  \"D:\\With Space\"  \nLinDir=first\nLINDIR=second\n");
    char szOut[64];
    PlatformGetProfileString("Lin7m", "NGPath", "", szOut, sizeof(szOut), kSettingsFile);
    EXPECT_STREQ(szOut, "D:\\With Space");
    PlatformGetProfileString("Lin7m", "LinDir", "", szOut, sizeof(szOut), kSettingsFile);
    EXPECT_STREQ(szOut, "first");
}

TEST(NativePlatformTest, OpenFileTurnsBackslashesIntoSlashes)
{
    testsupport::CTempDir dir;
    testsupport::WriteFile(dir.File("marker"), "m");
    // The setting form of the folder ends in a separator, so the name is appended directly.
    std::FILE* pFile = PlatformOpenFile((dir.AsSetting() + "marker").c_str(), "r");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
}
#endif
