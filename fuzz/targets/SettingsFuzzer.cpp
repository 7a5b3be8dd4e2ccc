// Fuzz target: the settings file read into InstallPaths (from the Windows directory and from beside the program), the normalisation and resolution of directory values, and the paths built from them.
//
// Input: the contents of "tamber.ini". The first 2 bytes also choose the sizes of
// the output buffers given to NormalizeDirectory and BuildDirectoryPath, which are
// heap buffers of exactly that size. After ReadInstallPaths every value ends in a
// backslash or is empty (unusable), and LinDir occupies exactly its bytes; the
// data-disc probe only opens files for reading, and a prompt answered Cancel ends.
#include "fuzz/support/FuzzSupport.h"

#include "base/Platform.h"
#include "screen/ScreenText.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

using namespace fuzzsupport;

namespace
{
void CheckDirectory(const char* pszValue, std::size_t nField)
{
    const std::size_t nLength = strnlen(pszValue, nField);
    FUZZ_CHECK(nLength < nField);
    FUZZ_CHECK(nLength == 0 || pszValue[nLength - 1] == '\\');
}

void Normalize(const std::string& strValue, std::size_t nSize)
{
    std::unique_ptr<char[]> pOut(new char[nSize]);
    const bool bDone = NormalizeDirectory(strValue.c_str(), pOut.get(), nSize);
    if (nSize == 0)
    {
        FUZZ_CHECK(!bDone);
        return;
    }
    const std::size_t nLength = strnlen(pOut.get(), nSize);
    FUZZ_CHECK(nLength < nSize);
    if (!bDone)
    {
        FUZZ_CHECK(nLength == 0);
        return;
    }
    FUZZ_CHECK(nLength >= 1 && pOut[nLength - 1] == '\\');
    FUZZ_CHECK(std::strncmp(pOut.get(), strValue.c_str(), strValue.size()) == 0);
    FUZZ_CHECK(nLength == strValue.size() || nLength == strValue.size() + 1);
}

void BuildPath(const char* pszDirectory, const std::string& strName, std::size_t nSize)
{
    std::unique_ptr<char[]> pOut(new char[nSize]);
    const bool bDone = BuildDirectoryPath(pOut.get(), nSize, pszDirectory, strName.c_str());
    if (nSize == 0)
        return;
    const std::size_t nLength = strnlen(pOut.get(), nSize);
    FUZZ_CHECK(nLength < nSize);
    FUZZ_CHECK(bDone ? nLength == std::strlen(pszDirectory) + strName.size() : nLength == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    static const bool s_bWindowsDir = [] { return setenv("NG_WINDOWS_DIR", FuzzFolder().c_str(), 1) == 0; }();
    FUZZ_CHECK(s_bWindowsDir);
    WriteFuzzFile(FuzzPath("tamber.ini"), pData, nSize);

    InstallPaths paths{};
    ReadInstallPaths(paths);
    ReadInstallPaths(paths);  // a second read releases the first LinDir
    FUZZ_CHECK(paths.LinDir != nullptr);
    CheckDirectory(paths.LinDir, kInstallPathSize + 1);
    CheckDirectory(paths.CDPath, sizeof(paths.CDPath));
    CheckDirectory(paths.CD2Path, sizeof(paths.CD2Path));
    CheckDirectory(paths.NGPath, sizeof(paths.NGPath));

    // The values straight from the file, through the buffer sizes the input chooses.
    const std::size_t nSizeA = nSize > 0 ? pData[0] + 4u * (nSize > 1 ? pData[1] % 4u : 0u) : 260;
    for (const char* pszKey : {"LinDir", "CDPath", "CD2Path", "NGPath"})
    {
        char szValue[kInstallPathSize];
        PlatformGetProfileString(kSettingsSection, pszKey, "", szValue, sizeof(szValue), kSettingsFile);
        FUZZ_CHECK(strnlen(szValue, sizeof(szValue)) < sizeof(szValue));
        Normalize(szValue, nSizeA);
        Normalize(szValue, kInstallPathSize);
        Normalize(szValue, std::strlen(szValue) + 1);
        Normalize(szValue, std::strlen(szValue) + 2);
    }
    BuildPath(paths.LinDir, "history.buf", 256);
    BuildPath(paths.NGPath, "ngdb.id", 260);
    BuildPath(paths.NGPath, "nmean.ext", nSizeA);
    BuildPath(paths.CDPath, "", nSizeA);
    {
        std::unique_ptr<char[]> pHelp(new char[kHelpPathSize]);
        if (BuildHelpPath(paths.LinDir, pHelp.get(), kHelpPathSize))
            FUZZ_CHECK(std::strlen(pHelp.get()) == std::strlen(paths.LinDir) + std::strlen(kHelpFileName));
        else
            FUZZ_CHECK(pHelp[0] == '\0');
    }

    // The same text as the settings file beside the program, with no settings file
    // in the Windows directory: relative folders are resolved against the
    // program's folder, and every value still ends in a backslash or is empty.
    {
        static const std::string s_strProgram = FuzzPath("program");
        static const std::string s_strNoWindows = FuzzPath("no-windows");
        static const bool s_bFolders = []
        {
            std::error_code error;
            std::filesystem::create_directories(s_strProgram, error);
            std::filesystem::create_directories(s_strNoWindows, error);
            return !error;
        }();
        FUZZ_CHECK(s_bFolders);
        WriteFuzzFile(s_strProgram + "/tamber.ini", pData, nSize);
        FUZZ_CHECK(setenv("NG_WINDOWS_DIR", s_strNoWindows.c_str(), 1) == 0);
        InstallPaths beside{};
        ReadInstallPaths(beside, s_strProgram.c_str());
        FUZZ_CHECK(setenv("NG_WINDOWS_DIR", FuzzFolder().c_str(), 1) == 0);
        FUZZ_CHECK(beside.LinDir != nullptr);
        CheckDirectory(beside.LinDir, kInstallPathSize + 1);
        CheckDirectory(beside.CDPath, sizeof(beside.CDPath));
        CheckDirectory(beside.CD2Path, sizeof(beside.CD2Path));
        CheckDirectory(beside.NGPath, sizeof(beside.NGPath));
        ReleaseInstallPaths(beside);

        char szValue[kInstallPathSize];
        PlatformGetProfileString(kSettingsSection, "NGPath", "", szValue, sizeof(szValue), kSettingsFile);
        std::unique_ptr<char[]> pOut(new char[nSizeA + 1]);
        const bool bResolved = ResolveDirectory(szValue, "C:\\Base\\", pOut.get(), nSizeA + 1);
        FUZZ_CHECK(strnlen(pOut.get(), nSizeA + 1) < nSizeA + 1);
        FUZZ_CHECK(bResolved || pOut[0] == '\0');
    }

    // The probe opens "ngdb.id" for reading only, wherever the values point.
    const unsigned nMode = PlatformSetErrorMode(0x8001u);
    const bool bFound = FindDataDisc(paths.NGPath, paths.CDPath);
    FUZZ_CHECK(PlatformSetErrorMode(nMode) == 0x8001u);
    if (!bFound)
        FUZZ_CHECK(
            !EnsureDataDisc(paths.NGPath, paths.CDPath, DiscPrompt{nullptr, nullptr}));  // nobody to ask
    ReleaseInstallPaths(paths);
    FUZZ_CHECK(paths.LinDir == nullptr);
    return 0;
}
