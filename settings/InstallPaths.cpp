// Reading the directory settings from the suite's INI file, and their process-wide registration.
#include "settings/InstallPaths.h"

#include "settings/Platform.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
InstallPaths* g_pCurrentInstallPaths = nullptr;

// LinDir: a heap string of exactly the normalised length plus the terminator.
char* NewDirectoryString(const char* pszValue)
{
    char szNormalized[kInstallPathSize + 1];
    if (!NormalizeDirectory(pszValue, szNormalized, sizeof(szNormalized)))
        return nullptr;
    const std::size_t nSize = std::strlen(szNormalized) + 1;
    char* pszString = new (std::nothrow) char[nSize];
    if (pszString != nullptr)
        std::memcpy(pszString, szNormalized, nSize);
    return pszString;
}
}  // namespace

bool NormalizeDirectory(const char* pszValue, char* pszOut, std::size_t nSize)
{
    if (nSize == 0)
        return false;
    std::size_t nLength = std::strlen(pszValue);
    const bool bHasBackslash = nLength > 0 && pszValue[nLength - 1] == '\\';
    const std::size_t nNeeded = nLength + (bHasBackslash ? 0 : 1) + 1;
    if (nNeeded > nSize)
    {
        pszOut[0] = '\0';
        return false;
    }
    std::memcpy(pszOut, pszValue, nLength);
    if (!bHasBackslash)
        pszOut[nLength++] = '\\';
    pszOut[nLength] = '\0';
    return true;
}

void ReadInstallPaths(InstallPaths& paths)
{
    ReleaseInstallPaths(paths);

    char szValue[kInstallPathSize];  // at most 259 characters and the NUL
    PlatformGetProfileString(kSettingsSection, "LinDir", "", szValue, sizeof(szValue), kSettingsFile);
    paths.LinDir = NewDirectoryString(szValue);

    PlatformGetProfileString(kSettingsSection, "CDPath", "", szValue, sizeof(szValue), kSettingsFile);
    NormalizeDirectory(szValue, paths.CDPath, sizeof(paths.CDPath));

    PlatformGetProfileString(kSettingsSection, "CD2Path", "", szValue, sizeof(szValue), kSettingsFile);
    NormalizeDirectory(szValue, paths.CD2Path, sizeof(paths.CD2Path));

    PlatformGetProfileString(kSettingsSection, "NGPath", "", szValue, sizeof(szValue), kSettingsFile);
    NormalizeDirectory(szValue, paths.NGPath, sizeof(paths.NGPath));
}

void ReleaseInstallPaths(InstallPaths& paths)
{
    delete[] paths.LinDir;
    paths.LinDir = nullptr;
}

void SetCurrentInstallPaths(InstallPaths* pPaths)
{
    g_pCurrentInstallPaths = pPaths;
}

InstallPaths* CurrentInstallPaths()
{
    return g_pCurrentInstallPaths;
}

const char* CurrentLinDir()
{
    if (g_pCurrentInstallPaths == nullptr || g_pCurrentInstallPaths->LinDir == nullptr)
        return "";
    return g_pCurrentInstallPaths->LinDir;
}

const char* CurrentCDPath()
{
    return g_pCurrentInstallPaths != nullptr ? g_pCurrentInstallPaths->CDPath : "";
}

const char* CurrentNGPath()
{
    return g_pCurrentInstallPaths != nullptr ? g_pCurrentInstallPaths->NGPath : "";
}

bool BuildDirectoryPath(char* pszOut, std::size_t nSize, const char* pszDirectory, const char* pszName,
                        const char* pszExtension)
{
    if (nSize == 0)
        return false;
    pszOut[0] = '\0';
    if (pszDirectory == nullptr || pszDirectory[0] == '\0')
        return false;
    const int nWritten = std::snprintf(pszOut, nSize, "%s%s%s", pszDirectory, pszName, pszExtension);
    if (nWritten < 0 || static_cast<std::size_t>(nWritten) >= nSize)
    {
        pszOut[0] = '\0';
        return false;
    }
    return true;
}
