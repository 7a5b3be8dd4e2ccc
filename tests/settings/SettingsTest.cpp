// Tests of the directory settings and the data-disc check, against a real settings file
// (in the Windows build: "tamber.ini" in the Windows directory of the private Wine
// prefix, read by GetPrivateProfileStringA).
#include "base/Platform.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tests/settings/TestSupport.h"
#include "tests/support/MessageBoxScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testsupport::CMessageBoxScript;
using testsupport::CSettingsFile;
using testsupport::CTempDir;
using testsupport::CTestInstallPaths;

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

TEST(InstallPathsTest, ResolveDirectoryJoinsRelativeFoldersToTheBase)
{
    const struct
    {
        const char* m_pszValue;
        const char* m_pszBase;
        const char* m_pszResolved;
    } aCases[] = {
        {"Database\\", "C:\\NG\\", "C:\\NG\\Database\\"},
        {"Database", "C:\\NG", "C:\\NG\\Database\\"},
        {".\\", "C:\\NG\\", "C:\\NG\\"},
        {".", "C:\\Apps\\NG\\", "C:\\Apps\\NG\\"},
        {"..\\Shared\\.\\DB", "C:\\Apps\\NG\\", "C:\\Apps\\Shared\\DB\\"},
        {"..\\..\\..\\X", "C:\\NG\\", "C:\\X\\"},  // never above the drive's root
        {"db/sub//x", "C:\\NG\\", "C:\\NG\\db\\sub\\x\\"},
        {"..\\..", "\\\\srv\\share\\NG\\", "\\\\srv\\share\\"},  // nor above the share
        {"db", "\\\\srv\\share\\NG", "\\\\srv\\share\\NG\\db\\"},
        {"db", "/opt/ng/", "\\opt\\ng\\db\\"},
        // Values that are not relative stay exactly as written.
        {"", "C:\\NG\\", ""},
        {"D:\\Data", "C:\\NG\\", "D:\\Data"},
        {"d:names", "C:\\NG\\", "d:names"},
        {"\\Data\\", "C:\\NG\\", "\\Data\\"},
        {"\\\\srv\\share\\db", "C:\\NG\\", "\\\\srv\\share\\db"},
    };
    for (const auto& c : aCases)
    {
        char szOut[kInstallPathSize];
        EXPECT_TRUE(ResolveDirectory(c.m_pszValue, c.m_pszBase, szOut, sizeof(szOut))) << c.m_pszValue;
        EXPECT_STREQ(szOut, c.m_pszResolved) << c.m_pszValue << " in " << c.m_pszBase;
    }

    char szSmall[11];  // "C:\\NG\\Data\\" needs 12 bytes, one more than fits
    EXPECT_TRUE(ResolveDirectory("Dat", "C:\\NG\\", szSmall, sizeof(szSmall)));
    EXPECT_STREQ(szSmall, "C:\\NG\\Dat\\");
    EXPECT_FALSE(ResolveDirectory("Data", "C:\\NG\\", szSmall, sizeof(szSmall)));
    EXPECT_STREQ(szSmall, "");
}

namespace
{
// The settings file beside the program: "tamber.ini" in a folder that stands for
// the program's folder.
class CBesideSettings
{
public:
    void Write(const std::string& strContent)
    {
        testsupport::WriteFile(m_folder.File(kSettingsFile), strContent);
#if defined(_WIN32)
        // Wine keeps a profile file cached; this flushes that cache.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_folder.File(kSettingsFile).c_str());
#endif
    }
    // The program's folder as the start-up passes it: without a final backslash.
    std::string Folder() const
    {
        return m_folder.Path().string();
    }
    // A folder below the program's folder, as the settings resolve it.
    std::string Below(const std::string& strRelative) const
    {
        std::string strFolder = m_folder.AsSetting() + strRelative;
        for (char& ch : strFolder)
        {
            if (ch == '/')
                ch = '\\';
        }
        return strFolder;
    }

private:
    CTempDir m_folder;
};

struct ReadPathsBeside
{
    InstallPaths m_paths{};
    explicit ReadPathsBeside(const CBesideSettings& beside)
    {
        ReadInstallPaths(m_paths, beside.Folder().c_str());
    }
    ~ReadPathsBeside() { ReleaseInstallPaths(m_paths); }
};
}  // namespace

// Without the section in the Windows directory, the file beside the program is
// read, and its relative folders are the program's.
TEST(InstallPathsTest, WithoutTheSectionInTheWindowsDirectoryTheProgramsFileIsRead)
{
    CSettingsFile settings;
    CBesideSettings beside;
    beside.Write("[Lin7m]\r\nLinDir=.\\\r\nCDPath=D:\\\r\nCD2Path=\r\nNGPath=Database\r\n");
    for (const char* pszWindowsFile : {"", "[Other]\r\nLinDir=C:\\WRONG\\\r\n"})
    {
        if (pszWindowsFile[0] == '\0')
            settings.Remove();
        else
            settings.Write(pszWindowsFile);
        ReadPathsBeside read(beside);
        ASSERT_NE(read.m_paths.LinDir, nullptr);
        EXPECT_EQ(std::string(read.m_paths.LinDir), beside.Below("")) << pszWindowsFile;
        EXPECT_STREQ(read.m_paths.CDPath, "D:\\");
        EXPECT_STREQ(read.m_paths.CD2Path, "\\");  // empty: the root, as ever
        EXPECT_EQ(std::string(read.m_paths.NGPath), beside.Below("Database\\"));
    }
}

// The Windows directory's section wins, even an empty one, and is read exactly as
// without a second place; so is everything when the program's file lacks the section.
TEST(InstallPathsTest, TheWindowsDirectorysSectionWins)
{
    CSettingsFile settings;
    CBesideSettings beside;
    const struct
    {
        const char* m_pszWindowsFile;
        const char* m_pszBesideFile;
        const char* m_pszNGPath;
    } aCases[] = {
        {"[Lin7m]\r\nNGPath=Mine\r\n", "[Lin7m]\r\nNGPath=Database\\\r\n", "Mine\\"},
        {"[lin7m]\r\n", "[Lin7m]\r\nNGPath=Database\\\r\n", "\\"},
        {"[Other]\r\n", "[Other]\r\nNGPath=Database\\\r\n", "\\"},
        {"", "", "\\"},
    };
    for (const auto& c : aCases)
    {
        settings.Write(c.m_pszWindowsFile);
        beside.Write(c.m_pszBesideFile);
        ReadPathsBeside read(beside);
        EXPECT_STREQ(read.m_paths.NGPath, c.m_pszNGPath) << c.m_pszWindowsFile << " / " << c.m_pszBesideFile;
        EXPECT_STREQ(read.m_paths.LinDir, "\\");
    }
}

// A relative folder that, resolved, no longer fits its field is unusable (empty),
// not the root that an empty value names.
TEST(InstallPathsTest, ResolvedFolderTooLongIsUnusable)
{
    CSettingsFile settings;
    settings.Remove();
    CBesideSettings beside;
    const std::string strLong(255, 'L');
    beside.Write("[Lin7m]\r\nLinDir=" + strLong + "\r\nNGPath=" + strLong + "\r\nCDPath=Disc\r\n");
    ReadPathsBeside read(beside);
    ASSERT_NE(read.m_paths.LinDir, nullptr);
    EXPECT_STREQ(read.m_paths.LinDir, "");
    EXPECT_STREQ(read.m_paths.NGPath, "");
    EXPECT_EQ(std::string(read.m_paths.CDPath), beside.Below("Disc\\"));
}

// BuildDirectoryPath joins its three parts by hand: a path of exactly nSize - 1
// characters fits, one more fails and leaves the output empty, at every part.
TEST(InstallPathsTest, DirectoryPathFitsExactlyItsBufferOrIsEmpty)
{
    struct Case
    {
        const char* m_pszDirectory;
        const char* m_pszName;
        const char* m_pszExtension;
        std::size_t m_nSize;
        const char* m_pszExpected;  // nullptr: refused
    };
    const Case aCases[] = {
        {"C:\\NG\\", "nmean", ".tre", 16, "C:\\NG\\nmean.tre"},
        {"C:\\NG\\", "nmean", ".tre", 15, nullptr},  // one short, in the extension
        {"C:\\NG\\", "nmean", "", 12, "C:\\NG\\nmean"},
        {"C:\\NG\\", "nmean", "", 11, nullptr},  // one short, in the name
        {"C:\\NG\\", "", "", 7, "C:\\NG\\"},
        {"C:\\NG\\", "nmean", ".tre", 6, nullptr},  // one short, in the directory
        {"C:\\NG\\", "nmean", ".tre", 1, nullptr},
        {"", "nmean", ".tre", 64, nullptr},  // an empty directory is unusable
        {nullptr, "nmean", ".tre", 64, nullptr},
    };
    for (const Case& test : aCases)
    {
        SCOPED_TRACE(std::string(test.m_pszDirectory ? test.m_pszDirectory : "(null)") + test.m_pszName +
                     test.m_pszExtension + " in " + std::to_string(test.m_nSize));
        std::vector<char> vecOut(test.m_nSize + 1, 'x');  // one guard byte behind the buffer
        EXPECT_EQ(BuildDirectoryPath(vecOut.data(), test.m_nSize, test.m_pszDirectory, test.m_pszName,
                                     test.m_pszExtension),
                  test.m_pszExpected != nullptr);
        EXPECT_STREQ(vecOut.data(), test.m_pszExpected != nullptr ? test.m_pszExpected : "");
        EXPECT_EQ(vecOut[test.m_nSize], 'x');
    }
    char cUntouched = 'x';
    EXPECT_FALSE(BuildDirectoryPath(&cUntouched, 0, "C:\\", "nmean"));
    EXPECT_EQ(cUntouched, 'x');
}

class DataDiscTest : public ::testing::Test
{
protected:
    // The two folders the check is given, as the viewer's settings hold them.
    void Register(const std::string& strNGPath, const std::string& strCDPath)
    {
        m_pRegistered.reset();
        m_pRegistered = std::make_unique<CTestInstallPaths>("", strNGPath, strCDPath);
    }
    bool Find() { return FindDataDisc(m_pRegistered->Paths().NGPath, m_pRegistered->Paths().CDPath); }
    // Asked through the test's script, as the viewer asks through its message box.
    bool Ensure()
    {
        return EnsureDataDisc(m_pRegistered->Paths().NGPath, m_pRegistered->Paths().CDPath,
                              m_boxes.AsDiscPrompt());
    }
    void PlaceMarker(const CTempDir& dir) { testsupport::WriteFile(dir.File(kDataDiscMarker), "id"); }

    CTempDir m_ngDir;
    CTempDir m_cdDir;
    CMessageBoxScript m_boxes;
    std::unique_ptr<CTestInstallPaths> m_pRegistered;
};

TEST_F(DataDiscTest, MarkerInEitherDirectoryNeedsNoPrompt)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    PlaceMarker(m_ngDir);
    EXPECT_TRUE(Find());
    EXPECT_TRUE(Ensure());

    std::remove(m_ngDir.File(kDataDiscMarker).c_str());
    PlaceMarker(m_cdDir);
    EXPECT_TRUE(Find());
    EXPECT_TRUE(Ensure());
    EXPECT_TRUE(m_boxes.All().empty());
}

// Nobody to ask (a tool's check): a missing disc gives up at once.
TEST_F(DataDiscTest, WithoutAPromptAMissingDiscGivesUp)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    const InstallPaths& paths = m_pRegistered->Paths();
    const DiscPrompt nobody{nullptr, nullptr};
    EXPECT_FALSE(EnsureDataDisc(paths.NGPath, paths.CDPath, nobody));
    PlaceMarker(m_cdDir);
    EXPECT_TRUE(EnsureDataDisc(paths.NGPath, paths.CDPath, nobody));
}

TEST_F(DataDiscTest, MissingMarkerPromptsUntilFoundOrCancelled)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    EXPECT_FALSE(Find());

    // OK with the disc still missing asks again; Cancel gives up.
    m_boxes.QueueAnswer(kIdOk);
    m_boxes.QueueAnswer(kIdCancel);
    EXPECT_FALSE(Ensure());
    EXPECT_EQ(m_boxes.All().size(), 2u);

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
    EXPECT_TRUE(Ensure());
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
        EXPECT_EQ(Ensure(), c.m_bResult) << c.m_vecAnswers.back();
        EXPECT_EQ(m_boxes.All().size(), c.m_vecAnswers.size()) << c.m_vecAnswers.back();
    }
}

// Directories that cannot name the marker (none, empty, too long for the
// 260-byte probe path) count as not holding it.
TEST_F(DataDiscTest, UnusableDirectoriesCountAsNotFound)
{
    EXPECT_FALSE(FindDataDisc(nullptr, nullptr));  // no folders at all
    Register("", "");
    EXPECT_FALSE(Find());
    Register("C:\\" + std::string(249, 'X') + "\\", "");  // 253 characters
    EXPECT_FALSE(Find());
}

TEST_F(DataDiscTest, ProbeRestoresTheErrorMode)
{
    Register(m_ngDir.AsSetting(), m_cdDir.AsSetting());
    const unsigned nStartMode = kSemFailCriticalErrors | kSemNoOpenFileErrorBox;
    const unsigned nOriginal = PlatformSetErrorMode(nStartMode);
    EXPECT_FALSE(Find());
    PlaceMarker(m_ngDir);
    EXPECT_TRUE(Find());
    EXPECT_EQ(PlatformSetErrorMode(nOriginal), nStartMode);
}
