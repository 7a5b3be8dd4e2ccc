// Tests of the platform seam: the private profile and the native stand-ins.
#include "settings/Platform.h"
#include "base/Platform.h"
#include "settings/InstallPaths.h"
#include "tests/settings/TestSupport.h"

#if !defined(_WIN32)
#include "base/PlatformScript.h"
#include "settings/DataDisc.h"
#endif

#include <gtest/gtest.h>

TEST(PlatformTest, ProfileStringIsCutToTheBuffer)
{
    testsupport::CSettingsFile settings;
    settings.Write("[Lin7m]\r\nLinDir=ABCDEFGH\r\n");
    char szOut[5];
    // The five-byte buffer leaves room for four characters and the terminator, so ABCDEFGH comes
    // back as ABCD.
    PlatformGetProfileString("Lin7m", "LinDir", "", szOut, sizeof(szOut), kSettingsFile);
    EXPECT_STREQ(szOut, "ABCD");
    PlatformGetProfileString("Lin7m", "Missing", "dflt", szOut, sizeof(szOut), kSettingsFile);
    EXPECT_STREQ(szOut, "dflt");
}

#if !defined(_WIN32)
TEST(NativePlatformTest, ProbeRunsWithCriticalErrorsFailingQuietly)
{
    ResetScriptedErrorMode();
    testsupport::CTempDir dir;
    const std::string strFolder = dir.AsSetting();
    // A mode other than the one the probe sets, so the checks below can tell the mode during the
    // open from the one restored afterwards.
    PlatformSetErrorMode(kSemNoOpenFileErrorBox);
    FindDataDisc(strFolder.c_str(), strFolder.c_str());
    EXPECT_EQ(GetErrorModeAtLastOpen(), kSemFailCriticalErrors);
    EXPECT_EQ(GetScriptedErrorMode(), kSemNoOpenFileErrorBox);
    // The scripted mode outlives the test, so it is reset here as well as at the start.
    ResetScriptedErrorMode();
}

TEST(NativePlatformTest, ProfileReaderIgnoresCaseBlanksAndQuotes)
{
    testsupport::CSettingsFile settings;
    // Section and key differ in case and blanks from the names asked for, and LinDir occurs twice:
    // the first value must win.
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
    // Outside Windows a backslash is an ordinary file name character, so the marker is found only
    // if the separators are converted before opening.
    std::FILE* pFile = PlatformOpenFile((dir.AsSetting() + "marker").c_str(), "r");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
}
#endif
