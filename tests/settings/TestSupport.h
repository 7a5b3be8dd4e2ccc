// Test support for settings and engine tests: the settings file (the temporary folder, file writer and message-box script are in tests/support).
#pragma once

#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace testsupport
{

// Writes "tamber.ini" where PlatformGetProfileString reads it: in the Windows build
// the real Windows directory (of the private Wine prefix), read by the real
// GetPrivateProfileStringA; natively a temporary folder named by NG_WINDOWS_DIR.
// A file that was there before is put back at the end.
class CSettingsFile
{
public:
    CSettingsFile()
    {
#if defined(_WIN32)
        char szWindows[MAX_PATH];
        const UINT nLength = GetWindowsDirectoryA(szWindows, MAX_PATH);
        m_strPath = std::string(szWindows, nLength) + "\\" + kSettingsFile;
        m_bHadFile = std::filesystem::exists(m_strPath);
        if (m_bHadFile)
            m_strPrevious = ReadFile(m_strPath);
#else
        m_strPath = m_dir.File(kSettingsFile);
        setenv("NG_WINDOWS_DIR", m_dir.Path().string().c_str(), 1);
#endif
    }
    ~CSettingsFile()
    {
        if (m_bHadFile)
            Write(m_strPrevious);
        else
            Remove();
#if !defined(_WIN32)
        unsetenv("NG_WINDOWS_DIR");
#endif
    }
    CSettingsFile(const CSettingsFile&) = delete;
    CSettingsFile& operator=(const CSettingsFile&) = delete;

    void Write(const std::string& strContent)
    {
        WriteFile(m_strPath, strContent);
#if defined(_WIN32)
        // Wine keeps a profile file cached; this flushes that cache.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, kSettingsFile);
#endif
    }
    void Remove()
    {
        std::remove(m_strPath.c_str());
#if defined(_WIN32)
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, kSettingsFile);
#endif
    }
    const std::string& Path() const
    {
        return m_strPath;
    }

private:
#if !defined(_WIN32)
    CTempDir m_dir;
#endif
    std::string m_strPath;
    bool m_bHadFile = false;
    std::string m_strPrevious;
};

// An InstallPaths record naming the given directories (each as given, normally
// ending in a backslash), as the viewer's settings would; an empty LinDir is unread.
class CTestInstallPaths
{
public:
    CTestInstallPaths(const std::string& strLinDir, const std::string& strNGPath,
                      const std::string& strCDPath = "")
        : m_paths{}
    {
        m_strLinDir = strLinDir;
        m_paths.LinDir = m_strLinDir.empty() ? nullptr : &m_strLinDir[0];
        Copy(m_paths.NGPath, strNGPath);
        Copy(m_paths.CDPath, strCDPath);
    }
    CTestInstallPaths(const CTestInstallPaths&) = delete;
    CTestInstallPaths& operator=(const CTestInstallPaths&) = delete;

    InstallPaths& Paths() { return m_paths; }
    const InstallPaths& Paths() const { return m_paths; }

private:
    static void Copy(char* pszField, const std::string& strValue)
    {
        const std::size_t nLength =
            strValue.size() < kInstallPathSize - 1 ? strValue.size() : kInstallPathSize - 1;
        strValue.copy(pszField, nLength);
        pszField[nLength] = '\0';
    }
    std::string m_strLinDir;
    InstallPaths m_paths;
};
}  // namespace testsupport
