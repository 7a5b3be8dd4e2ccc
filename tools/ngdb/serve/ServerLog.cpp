// CServerLog: the time of each line, and the lock that keeps lines whole.
#include "tools/ngdb/serve/ServerLog.h"

#include "base/Platform.h"

#include <chrono>
#include <ctime>

namespace
{
std::string NowText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t nSeconds = std::chrono::system_clock::to_time_t(now);
    // Both parts come from the one reading in now; the remainder drops whole seconds, so 1500123
    // ms leaves 123.
    const long long nMillis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm tmNow = UtcTime(nSeconds);
    char szTime[64];
    // tm_year counts from 1900 and tm_mon from 0: 127 and 0 print as 2027-01.
    std::snprintf(szTime, sizeof(szTime), "%04d-%02d-%02dT%02d:%02d:%02d.%03lldZ", tmNow.tm_year + 1900,
                  tmNow.tm_mon + 1, tmNow.tm_mday, tmNow.tm_hour, tmNow.tm_min, tmNow.tm_sec, nMillis);
    return szTime;
}
}  // namespace

void CServerLog::Write(const std::string& strLine)
{
    if (m_pLog == nullptr)
        return;
    // Held before NowText runs, so lines are stamped in the order they are written.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fprintf(m_pLog, "%s %s\n", NowText().c_str(), strLine.c_str());
    std::fflush(m_pLog);
}
