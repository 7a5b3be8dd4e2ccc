// The data-disc check: probing for the marker file, and asking for the disc through the caller's prompt.
#include "settings/DataDisc.h"

#include "base/Platform.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"

bool FileOpensIn(const char* pszDirectory, const char* pszName)
{
    char szPath[kProbePathSize];
    if (!BuildDirectoryPath(szPath, sizeof(szPath), pszDirectory, pszName))
        return false;
    std::FILE* pFile = PlatformOpenFile(szPath, "rb");
    if (pFile == nullptr)
        return false;
    std::fclose(pFile);
    return true;
}

bool FindDataDisc(const char* pszNGPath, const char* pszCDPath)
{
    // A drive without a medium must fail the open quietly, not raise the system's box.
    const unsigned nPreviousMode = PlatformSetErrorMode(kSemFailCriticalErrors);
    bool bFound = FileOpensIn(pszNGPath, kDataDiscMarker);
    if (!bFound)
        bFound = FileOpensIn(pszCDPath, kDataDiscMarker);
    PlatformSetErrorMode(nPreviousMode);
    return bFound;
}

int DiscPrompt::Ask() const
{
    return m_pfnAsk != nullptr ? m_pfnAsk(m_pUser) : kIdCancel;
}

bool EnsureDataDisc(const char* pszNGPath, const char* pszCDPath, const DiscPrompt& prompt)
{
    if (FindDataDisc(pszNGPath, pszCDPath))
        return true;
    // Only Cancel gives up. Another answer than OK (0 from a message box that could
    // not be shown) leaves the loop and the lookup goes on, to meet the files as
    // they are, rather than abandoning a search the user never declined.
    for (;;)
    {
        const int nAnswer = prompt.Ask();
        if (nAnswer != kIdOk)
            return nAnswer != kIdCancel;
        if (FindDataDisc(pszNGPath, pszCDPath))
            return true;
    }
}
