// Tests' temporary folders: a fresh folder for a test, removed with it.
#pragma once

#include "base/Files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport
{
// A fresh folder under the system's temporary folder, removed again at the end.
class CTempDir
{
public:
    CTempDir()
    {
        static std::atomic<unsigned> s_nCounter{0};
        const auto nTicks = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::string strName = "ng-test-" + std::to_string(static_cast<unsigned long long>(nTicks)) +
                                    "-" + std::to_string(s_nCounter++);
        m_path = std::filesystem::temp_directory_path() / strName;
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& strName) const { return (m_path / strName).string(); }
    // The folder as the settings hold it: ending in a backslash.
    std::string AsSetting() const { return WithFinalSeparator(m_path.string(), '\\'); }

private:
    std::filesystem::path m_path;
};
}  // namespace testsupport
