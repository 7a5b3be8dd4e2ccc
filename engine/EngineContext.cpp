// CEngineContext: the viewer's context from the registered settings, and contexts a tool or test fills itself.
#include "engine/EngineContext.h"

#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"

#include <cstdarg>
#include <cstdio>

namespace
{
bool RegisteredDiscCheck(void*)
{
    return EnsureDataDisc();
}
}  // namespace

CEngineContext::CEngineContext()
    : m_bRegistered(false), m_pszDatabaseFolder(nullptr), m_pszScratchFolder(nullptr), m_pImages(nullptr),
      m_pfnDiscCheck(nullptr), m_pfnMessage(nullptr), m_pfnDamage(nullptr), m_pfnOpenObserver(nullptr),
      m_openRetry(kDefaultOpenRetry), m_pUser(nullptr)
{
}

CEngineContext CEngineContext::Registered()
{
    CEngineContext context;
    context.m_bRegistered = true;
    context.m_pfnDiscCheck = &RegisteredDiscCheck;
    return context;
}

CEngineContext CEngineContext::ForFolder(const char* pszDatabaseFolder)
{
    CEngineContext context;
    context.m_pszDatabaseFolder = pszDatabaseFolder;
    return context;
}

CEngineContext CEngineContext::ForImages(const TableImages* pImages)
{
    CEngineContext context;
    context.m_pImages = pImages;
    return context;
}

void CEngineContext::SetScratchFolder(const char* pszFolder)
{
    m_pszScratchFolder = pszFolder;
}

void CEngineContext::SetDiscCheck(EngineDiscCheck pfnCheck)
{
    m_pfnDiscCheck = pfnCheck;
}

void CEngineContext::SetMessageSink(EngineMessageSink pfnSink)
{
    m_pfnMessage = pfnSink;
}

void CEngineContext::SetDamageSink(EngineDamageSink pfnSink)
{
    m_pfnDamage = pfnSink;
}

void CEngineContext::SetUser(void* pUser)
{
    m_pUser = pUser;
}

const char* CEngineContext::DatabaseFolder() const
{
    if (m_bRegistered)
        return CurrentNGPath();
    return m_pszDatabaseFolder != nullptr ? m_pszDatabaseFolder : "";
}

const char* CEngineContext::ScratchFolder() const
{
    if (m_bRegistered)
        return CurrentLinDir();
    return m_pszScratchFolder;
}

void CEngineContext::SetOpenObserver(EngineOpenObserver pfnObserver)
{
    m_pfnOpenObserver = pfnObserver;
}

void CEngineContext::SetOpenRetry(const OpenRetryPolicy& policy)
{
    m_openRetry = policy;
}

bool CEngineContext::AskAfterBusyOpen() const
{
    if (m_bRegistered)
        return ShowMessage(kInsertDiscPrompt, kMbOkCancel | kMbIconExclamation) == kIdOk;
    ShowMessage(kDatabaseBusyMessage, kMbOk | kMbIconExclamation);
    return false;
}

bool CEngineContext::CheckDisc() const
{
    return m_pfnDiscCheck == nullptr || m_pfnDiscCheck(m_pUser);
}

int CEngineContext::ShowMessage(const char* pszText, unsigned nStyle) const
{
    if (m_pfnMessage != nullptr)
        return m_pfnMessage(m_pUser, pszText, nStyle);
    return PlatformMessageBox(pszText, nStyle);
}

void CEngineContext::ReportDamage(const char* pszFormat, ...) const
{
    if (m_pfnDamage == nullptr)
        return;
    char szReason[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szReason, sizeof(szReason), pszFormat, args);
    va_end(args);
    m_pfnDamage(m_pUser, szReason);
}
