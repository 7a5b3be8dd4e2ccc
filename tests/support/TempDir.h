// Tests' temporary folders: a fresh folder for a test, removed with it.
#pragma once

#include "base/Files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

namespace testsupport
{
// A fresh folder under the system's temporary folder (one that did not exist
// before, even with other test programs running), removed again at the end.
class CTempDir
{
public:
    CTempDir()
    {
        static std::atomic<unsigned> s_nCounter{0};
        std::error_code error;
        const std::filesystem::path pathBase = std::filesystem::temp_directory_path(error);
        const auto nTicks = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int nAttempt = 0; nAttempt < 1000; ++nAttempt)
        {
            const std::string strName =
                "ng-test-" + std::to_string(nTicks % 1000000007) + "-" + std::to_string(s_nCounter++);
            m_path = pathBase / strName;
            if (std::filesystem::create_directory(m_path, error) && !error)
                return;
        }
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    ~CTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // A path inside the folder in the system's narrow code page, as the settings
    // and the engine open files.
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }
    // A path inside the folder as UTF-8 text, as ngdb's command line takes it.
    std::string operator/(const std::string& strName) const
    {
        return PathToUtf8(m_path / PathFromUtf8(strName));
    }
    // The folder as the settings hold it: ending in a backslash.
    std::string AsSetting() const { return WithFinalSeparator(m_path.string(), '\\'); }

private:
    std::filesystem::path m_path;
};
}  // namespace testsupport
