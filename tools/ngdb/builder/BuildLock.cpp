// CBuildLock: the lock file's CFileLock and the holder's line in it.
#include "tools/ngdb/builder/BuildLock.h"

#include "base/Files.h"
#include "base/Platform.h"

#include <chrono>
#include <ctime>

namespace
{
std::string HolderLine(const std::string& strCommand)
{
    const std::time_t nNow = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char szTime[32] = {};
    const std::tm utc = UtcTime(nNow);
    std::strftime(szTime, sizeof(szTime), "%Y-%m-%dT%H:%M:%SZ", &utc);
    const unsigned long nPid = CurrentProcessId();
    std::string strCommandLine = strCommand;
    for (char& c : strCommandLine)
    {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return "pid " + std::to_string(nPid) + " on " + HostName() + ", started " + szTime + ": " +
           strCommandLine + "\n";
}

// The holder's line as the lock file holds it (its first line, at most 1000
// bytes). A holder writes its line right after it has the lock: an empty file is
// read again a few times.
std::string ReadHolder(const std::filesystem::path& path)
{
    std::string strLine;
    for (int nAttempt = 0; nAttempt < 10 && strLine.empty(); ++nAttempt)
    {
        if (nAttempt > 0)
            PlatformSleep(20);
        std::FILE* pFile = OpenFile(path, "rb");
        if (pFile == nullptr)
            continue;
        int nChar = 0;
        while (strLine.size() < 1000 && (nChar = std::fgetc(pFile)) != EOF && nChar != '\n')
            strLine += static_cast<char>(nChar);
        std::fclose(pFile);
    }
    return strLine.empty() ? std::string("unknown") : strLine;
}
}  // namespace

CBuildLock::Result CBuildLock::Acquire(const std::filesystem::path& pathFolder, bool bWait,
                                       const std::string& strCommand, std::string& strHolder,
                                       void (*pfnWaiting)(void* pUser, const std::string& strHolder),
                                       void* pUser)
{
    Release();
    const std::filesystem::path pathLock = pathFolder / kLockFileName;
    const std::string strLine = HolderLine(strCommand);
    std::string strReason;
    const CFileLock::Result result = m_lock.TryLock(pathLock, strReason);
    if (result == CFileLock::Result::Failed)
    {
        strHolder = PathToUtf8(pathLock) + ": " + strReason;
        return Result::Failed;
    }
    if (result == CFileLock::Result::Held)
    {
        strHolder = ReadHolder(pathLock);
        if (!bWait)
        {
            m_lock.Release();
            return Result::Held;
        }
        if (pfnWaiting != nullptr)
            pfnWaiting(pUser, strHolder);
        if (!m_lock.WaitLock(strReason))
        {
            strHolder = PathToUtf8(pathLock) + ": " + strReason;
            return Result::Failed;
        }
    }
    // The line is for people; the lock is what counts.
    m_lock.Rewrite(strLine);
    strHolder.clear();
    return Result::Acquired;
}
