// Reading the directory settings from the suite's INI file, and their process-wide registration.
#include "settings/InstallPaths.h"

#include "settings/Platform.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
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

// An empty string of its own: a LinDir that is read but unusable.
char* NewEmptyString()
{
    char* pszString = new (std::nothrow) char[1];
    if (pszString != nullptr)
        pszString[0] = '\0';
    return pszString;
}

bool IsSeparator(char ch)
{
    return ch == '\\' || ch == '/';
}

// "C:..." names a drive; a leading separator the current drive's root or a share.
bool IsRelativeDirectory(const char* pszValue)
{
    if (pszValue[0] == '\0' || IsSeparator(pszValue[0]))
        return false;
    return !(std::isalpha(static_cast<unsigned char>(pszValue[0])) && pszValue[1] == ':');
}

// The length of the part of a full path that ".." never leaves: "C:\",
// "\\server\share\" or "\".
std::size_t RootLength(const std::string& strPath)
{
    if (strPath.size() >= 2 && strPath[1] == ':')
        return strPath.size() > 2 && IsSeparator(strPath[2]) ? 3 : 2;
    if (strPath.size() >= 2 && IsSeparator(strPath[0]) && IsSeparator(strPath[1]))
    {
        std::size_t nPos = 2;
        for (int nPart = 0; nPart < 2 && nPos < strPath.size(); ++nPart)
        {
            while (nPos < strPath.size() && !IsSeparator(strPath[nPos]))
                ++nPos;
            if (nPos < strPath.size())
                ++nPos;  // the separator behind the server, then the share
        }
        return nPos;
    }
    return !strPath.empty() && IsSeparator(strPath[0]) ? 1 : 0;
}

// Adds the parts of pszText (split at separators) to the folder's parts: "." and
// empty parts are dropped, ".." drops the part before it, if any.
void AddParts(const char* pszText, std::vector<std::string>& vecParts)
{
    std::string strPart;
    for (const char* p = pszText;; ++p)
    {
        if (*p != '\0' && !IsSeparator(*p))
        {
            strPart += *p;
            continue;
        }
        if (strPart == "..")
        {
            if (!vecParts.empty())
                vecParts.pop_back();
        }
        else if (!strPart.empty() && strPart != ".")
            vecParts.push_back(strPart);
        strPart.clear();
        if (*p == '\0')
            break;
    }
}

// Reads one key from pszFile; beside the program a relative folder is resolved
// against pszBase. False when the value cannot be used (resolved, it is too long).
bool ReadValue(const char* pszKey, const char* pszFile, const char* pszBase, char* pszValue,
               std::size_t nSize)
{
    PlatformGetProfileString(kSettingsSection, pszKey, "", pszValue, static_cast<unsigned>(nSize), pszFile);
    if (pszBase == nullptr)
        return true;
    char szResolved[kInstallPathSize];
    if (!ResolveDirectory(pszValue, pszBase, szResolved, sizeof(szResolved)))
    {
        pszValue[0] = '\0';
        return false;
    }
    std::memcpy(pszValue, szResolved, std::strlen(szResolved) + 1);
    return true;
}
}  // namespace

bool ResolveDirectory(const char* pszValue, const char* pszBase, char* pszOut, std::size_t nSize)
{
    if (nSize == 0)
        return false;
    pszOut[0] = '\0';
    std::string strResult;
    if (!IsRelativeDirectory(pszValue))
        strResult = pszValue;
    else
    {
        const std::string strBase = pszBase != nullptr ? pszBase : "";
        const std::size_t nRoot = RootLength(strBase);
        strResult = strBase.substr(0, nRoot);
        for (char& ch : strResult)
        {
            if (ch == '/')
                ch = '\\';
        }
        if (strResult.size() == 2 && strResult[1] == ':')
            strResult += '\\';
        std::vector<std::string> vecParts;
        AddParts(strBase.c_str() + nRoot, vecParts);
        AddParts(pszValue, vecParts);
        for (const std::string& strPart : vecParts)
            strResult += strPart + "\\";
    }
    if (strResult.size() + 1 > nSize)
        return false;
    std::memcpy(pszOut, strResult.c_str(), strResult.size() + 1);
    return true;
}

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
    ReadInstallPaths(paths, nullptr);
}

void ReadInstallPaths(InstallPaths& paths, const char* pszProgramFolder)
{
    ReleaseInstallPaths(paths);

    // The Windows directory's file unless it lacks the section and the program's
    // folder has a file with it; only there are folders relative to the program.
    const char* pszFile = kSettingsFile;
    const char* pszBase = nullptr;
    char szBase[kInstallPathSize + 1];
    char szBesideFile[kInstallPathSize];
    if (pszProgramFolder != nullptr && pszProgramFolder[0] != '\0' &&
        !PlatformHasProfileSection(kSettingsSection, kSettingsFile) &&
        NormalizeDirectory(pszProgramFolder, szBase, sizeof(szBase)) &&
        BuildDirectoryPath(szBesideFile, sizeof(szBesideFile), szBase, kSettingsFile) &&
        PlatformHasProfileSection(kSettingsSection, szBesideFile))
    {
        pszFile = szBesideFile;
        pszBase = szBase;
    }

    char szValue[kInstallPathSize];  // at most 259 characters and the NUL
    // A value that cannot be used leaves its directory empty (unusable), never
    // the root that an empty value stands for.
    paths.LinDir = ReadValue("LinDir", pszFile, pszBase, szValue, sizeof(szValue))
                       ? NewDirectoryString(szValue)
                       : NewEmptyString();
    if (ReadValue("CDPath", pszFile, pszBase, szValue, sizeof(szValue)))
        NormalizeDirectory(szValue, paths.CDPath, sizeof(paths.CDPath));
    else
        paths.CDPath[0] = '\0';
    if (ReadValue("CD2Path", pszFile, pszBase, szValue, sizeof(szValue)))
        NormalizeDirectory(szValue, paths.CD2Path, sizeof(paths.CD2Path));
    else
        paths.CD2Path[0] = '\0';
    if (ReadValue("NGPath", pszFile, pszBase, szValue, sizeof(szValue)))
        NormalizeDirectory(szValue, paths.NGPath, sizeof(paths.NGPath));
    else
        paths.NGPath[0] = '\0';
}

void ReleaseInstallPaths(InstallPaths& paths)
{
    delete[] paths.LinDir;
    paths.LinDir = nullptr;
}

bool BuildDirectoryPath(char* pszOut, std::size_t nSize, const char* pszDirectory, const char* pszName,
                        const char* pszExtension)
{
    if (nSize == 0)
        return false;
    pszOut[0] = '\0';
    if (pszDirectory == nullptr || pszDirectory[0] == '\0')
        return false;
    // Joined by hand: every search builds several of these paths.
    const std::size_t nDirectory = std::strlen(pszDirectory);
    const std::size_t nName = std::strlen(pszName);
    const std::size_t nExtension = std::strlen(pszExtension);
    if (nDirectory >= nSize || nName >= nSize - nDirectory || nExtension >= nSize - nDirectory - nName)
        return false;
    std::memcpy(pszOut, pszDirectory, nDirectory);
    std::memcpy(pszOut + nDirectory, pszName, nName);
    std::memcpy(pszOut + nDirectory + nName, pszExtension, nExtension);
    pszOut[nDirectory + nName + nExtension] = '\0';
    return true;
}
