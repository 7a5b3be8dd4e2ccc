// ngdb serve's log: a line per connection and per command, each after its UTC time to the millisecond.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

// Writes whole lines from any thread, one at a time, each flushed at once.
class CServerLog
{
public:
    // pLog: not owned; nullptr: nothing is written.
    explicit CServerLog(std::FILE* pLog) : m_pLog(pLog) {}

    // "2027-01-04T10:21:45.123Z LINE".
    void Write(const std::string& strLine);

private:
    std::FILE* m_pLog;
    std::mutex m_mutex;
};
