// Tests of the directory settings and the data-disc check, against a real settings file
// (in the Windows build: "tamber.ini" in the Windows directory of the private Wine
// prefix, read by GetPrivateProfileStringA).
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tests/settings/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testsupport::CMessageBoxes;
using testsupport::CRegisteredPaths;
using testsupport::CSettingsFile;
using testsupport::CTempDir;

namespace
{
struct ReadPaths
{
    InstallPaths m_paths{};
    ReadPaths() { ReadInstallPaths(m_paths); }
    ~ReadPaths() { ReleaseInstallPaths(m_paths); }
};
}  // namespace

TEST(InstallPathsTest, ValuesAreNormalisedToEndInOneBackslash)
{
    CSettingsFile settings;
    settings.Write("[Other]\r\nNGPath=C:\\WRONG\r\n"
                   "[Lin7m]\r\n"
                   "LinDir=C:\\NAMES\r\n"
                   "CDPath=D:\\\r\n"
                   "CD2Path=\r\n"
                   "NGPath=E:\\DATA\\NG\r\n");
    ReadPaths read;
    ASSERT_NE(read.m_paths.LinDir, nullptr);
    EXPECT_STREQ(read.m_paths.LinDir, "C:\\NAMES\\");
    EXPECT_STREQ(read.m_paths.CDPath, "D:\\");
    EXPECT_STREQ(read.m_paths.CD2Path, "\\");
    EXPECT_STREQ(read.m_paths.NGPath, "E:\\DATA\\NG\\");
}

TEST(InstallPathsTest, MissingFileOrKeysReadAsTheRootDirectory)
{
    CSettingsFile settings;
    settings.Remove();
    {
        ReadPaths read;
        EXPECT_STREQ(read.m_paths.LinDir, "\\");
        EXPECT_STREQ(read.m_paths.CDPath, "\\");
        EXPECT_STREQ(read.m_paths.CD2Path, "\\");
        EXPECT_STREQ(read.m_paths.NGPath, "\\");
    }
    settings.Write("[Lin7m]\r\nCDPath=F:\\\r\n");
    ReadPaths read;
    EXPECT_STREQ(read.m_paths.LinDir, "\\");
    EXPECT_STREQ(read.m_paths.CDPath, "F:\\");
    EXPECT_STREQ(read.m_paths.NGPath, "\\");
}

TEST(InstallPathsTest, LinDirOccupiesExactlyItsCharactersAndTerminator)
{
    CSettingsFile settings;
    settings.Write("[Lin7m]\r\nLinDir=C:\\LINEAGE\r\n");  // 10 characters, no backslash
    ReadPaths read;
    EXPECT_EQ(std::strlen(read.m_paths.LinDir) + 1, 12u);

    // Reading again releases the first string (the sanitizer build checks for leaks).
    ReadInstallPaths(read.m_paths);
    EXPECT_STREQ(read.m_paths.LinDir, "C:\\LINEAGE\\");
}

// The longest value the 260-byte read buffer gives is 259 characters. An array field
// cannot hold it with an added backslash: it is left empty (unusable) rather than
// overrun or cut to a different directory. LinDir is sized to fit and keeps it.
TEST(InstallPathsTest, ValueTooLongForItsFieldLeavesTheFieldEmpty)
{
    const std::string strLong = "C:\\" + std::string(256, 'A');  // 259 characters
    const std::string strLongWithBackslash = "C:\\" + std::string(255, 'B') + "\\";
    CSettingsFile settings;
    settings.Write("[Lin7m]\r\nLinDir=" + strLong + "\r\nCDPath=" + strLong +
                   "\r\nCD2Path=" + strLongWithBackslash + "\r\nNGPath=" + strLong + "toolong\r\n");
    ReadPaths read;
    EXPECT_EQ(std::string(read.m_paths.LinDir), strLong + "\\");
    EXPECT_STREQ(read.m_paths.CDPath, "");
    EXPECT_EQ(std::string(read.m_paths.CD2Path), strLongWithBackslash);
    EXPECT_STREQ(read.m_paths.NGPath, "");  // read cut to 259 characters, then too long
}

TEST(InstallPathsTest, NormalizeDirectoryNeverOverrunsItsBuffer)
{
    char szOut[7];
    EXPECT_TRUE(NormalizeDirectory("C:\\AB", szOut, sizeof(szOut)));
    EXPECT_STREQ(szOut, "C:\\AB\\");
    EXPECT_FALSE(NormalizeDirectory("C:\\ABC", szOut, sizeof(szOut)));
    EXPECT_STREQ(szOut, "");
    EXPECT_TRUE(NormalizeDirectory("C:\\AB\\", szOut, sizeof(szOut)));
    EXPECT_STREQ(szOut, "C:\\AB\\");
}

class DataDiscTest : public ::testing::Test
{
protected:
    void Register(const std::string& strNGPath, const std::string& strCDPath)
    {
        m_pRegistered.reset();
        m_pRegistered = std::make_unique<CRegisteredPaths>("", strNGPath, strCDPath);
    }
    void PlaceMarker(const CTempDir& dir) { testsupport::WriteFile(dir.File(kDataDiscMarker), "id"); }

    CTempDir m_ngDir;
    CTempDir m_cdDir;
    CMessageBoxes m_boxes;
    std::unique_ptr<CRegisteredPaths> m_pRegistered;
};

TEST_F(DataDiscTest, MarkerInEitherDirectoryNeedsNoPrompt)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    PlaceMarker(m_ngDir);
    EXPECT_TRUE(FindDataDisc());
    EXPECT_TRUE(EnsureDataDisc());

    std::remove(m_ngDir.File(kDataDiscMarker).c_str());
    PlaceMarker(m_cdDir);
    EXPECT_TRUE(FindDataDisc());
    EXPECT_TRUE(EnsureDataDisc());
    EXPECT_TRUE(m_boxes.All().empty());
}

TEST_F(DataDiscTest, MissingMarkerPromptsUntilFoundOrCancelled)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    EXPECT_FALSE(FindDataDisc());

    // OK with the disc still missing asks again; Cancel gives up.
    m_boxes.QueueAnswer(kIdOk);
    m_boxes.QueueAnswer(kIdCancel);
    EXPECT_FALSE(EnsureDataDisc());
    ASSERT_EQ(m_boxes.All().size(), 2u);
    for (const auto& shown : m_boxes.All())
    {
        EXPECT_EQ(shown.first, "Please insert Lineor Disk 1\n\nClick OK when done.");
        EXPECT_EQ(shown.second, kMbOkCancel | kMbIconExclamation);
    }

    // A Cancel is not remembered: the next check prompts again, and OK after the
    // disc has been inserted succeeds.
    m_boxes.Clear();
    m_boxes.SetOnShow(
        [this](std::size_t nShown)
        {
            if (nShown == 2)
                PlaceMarker(m_cdDir);
        });
    m_boxes.QueueAnswer(kIdOk);
    m_boxes.QueueAnswer(kIdOk);
    EXPECT_TRUE(EnsureDataDisc());
    EXPECT_EQ(m_boxes.All().size(), 2u);
}

// Only Cancel gives up. A message box that could not be shown answers 0: the check
// ends there and the lookup goes on to meet the files as they are (it used to be
// abandoned as if the user had cancelled).
TEST_F(DataDiscTest, OnlyCancelGivesUp)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    const struct
    {
        std::vector<int> m_vecAnswers;
        bool m_bResult;
    } aCases[] = {
        {{kIdCancel}, false}, {{kIdOk, kIdCancel}, false}, {{0}, true}, {{kIdOk, 0}, true}, {{kIdNo}, true},
    };
    for (const auto& c : aCases)
    {
        m_boxes.Clear();
        for (int nAnswer : c.m_vecAnswers)
            m_boxes.QueueAnswer(nAnswer);
        EXPECT_EQ(EnsureDataDisc(), c.m_bResult) << c.m_vecAnswers.back();
        EXPECT_EQ(m_boxes.All().size(), c.m_vecAnswers.size()) << c.m_vecAnswers.back();
    }
}

// Directories that cannot name the marker (unregistered, empty, too long for the
// 260-byte probe path) count as not holding it.
TEST_F(DataDiscTest, UnusableDirectoriesCountAsNotFound)
{
    EXPECT_FALSE(FindDataDisc());  // nothing registered
    Register("", "");
    EXPECT_FALSE(FindDataDisc());
    Register("C:\\" + std::string(249, 'X') + "\\", "");  // 253 characters
    EXPECT_FALSE(FindDataDisc());
}

TEST_F(DataDiscTest, ProbeRestoresTheErrorMode)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    const unsigned nStartMode = kSemFailCriticalErrors | kSemNoOpenFileErrorBox;
    const unsigned nOriginal = PlatformSetErrorMode(nStartMode);
    EXPECT_FALSE(FindDataDisc());
    PlaceMarker(m_ngDir);
    EXPECT_TRUE(FindDataDisc());
    EXPECT_EQ(PlatformSetErrorMode(nOriginal), nStartMode);
}
