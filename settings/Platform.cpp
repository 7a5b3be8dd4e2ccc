// The portable half of the platform seam: the message box route and the console message box.
#include "settings/Platform.h"

#include <cstdio>
#include <cstring>

namespace
{
MessageBoxRoute g_pfnMessageBoxRoute = nullptr;
}

void SetMessageBoxRoute(MessageBoxRoute pfnRoute)
{
    g_pfnMessageBoxRoute = pfnRoute;
}

// Defined by the Windows or the native half: the message box used without a route.
int DefaultMessageBox(const char* pszText, unsigned nStyle);

int PlatformMessageBox(const char* pszText, unsigned nStyle)
{
    if (g_pfnMessageBoxRoute != nullptr)
        return g_pfnMessageBoxRoute(pszText, nStyle);
    return DefaultMessageBox(pszText, nStyle);
}

int ConsoleMessageBox(const char* pszText, unsigned nStyle)
{
    const std::size_t nLength = std::strlen(pszText);
    std::fputs(pszText, stderr);
    if (nLength == 0 || pszText[nLength - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
    switch (nStyle & kMbTypeMask)
    {
        case kMbOkCancel:
        case kMbYesNoCancel:
            return kIdCancel;
        case kMbYesNo:
            return kIdNo;
        default:
            return kIdOk;
    }
}
