// CProgress: one overwritten line on a terminal.
#include "tools/ngdb/builder/Progress.h"

// Keeps one status line on a stream by returning to its start and writing over it. Step and Clear
// share m_nShown, the length now on screen, and times count from construction.
CProgress::CProgress(std::FILE* pErr, bool bEnabled)
    : m_pErr(pErr), m_bEnabled(bEnabled), m_nShown(0), m_start(std::chrono::steady_clock::now())
{
}

CProgress::~CProgress()
{
    Clear();
}

void CProgress::Step(const std::string& strWhat)
{
    if (!m_bEnabled)
        return;
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    char szTime[32];
    std::snprintf(szTime, sizeof(szTime), " (%.1f s)", dSeconds);
    const std::string strLine = "ngdb: " + strWhat + szTime;
    std::string strOut = "\r" + strLine;
    // A shorter line is padded with spaces: after 40 characters, a line of 30 gets 10, or the old
    // ending would stay visible.
    if (strLine.size() < m_nShown)
        strOut += std::string(m_nShown - strLine.size(), ' ');
    m_nShown = strLine.size();
    std::fputs(strOut.c_str(), m_pErr);
    std::fflush(m_pErr);
}

void CProgress::Clear()
{
    if (!m_bEnabled || m_nShown == 0)
        return;
    std::fputs(("\r" + std::string(m_nShown, ' ') + "\r").c_str(), m_pErr);
    std::fflush(m_pErr);
    m_nShown = 0;
}
