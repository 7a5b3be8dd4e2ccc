// The steps of a long command on standard error, for a keeper watching a terminal.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

// Shows one line that each step overwrites ("ngdb build: sorting 1000000 entries
// (2.1 s)"); shows nothing when disabled.
class CProgress
{
public:
    CProgress(std::FILE* pErr, bool bEnabled);
    ~CProgress();
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;

    void Step(const std::string& strWhat);
    // Removes the line, before a message or at the end.
    void Clear();

private:
    std::FILE* m_pErr;
    bool m_bEnabled;
    std::size_t m_nShown;  // characters on the line now
    std::chrono::steady_clock::time_point m_start;
};
