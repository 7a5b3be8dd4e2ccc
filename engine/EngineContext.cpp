// CEngineContext: the inputs of a table and a result list, filled by their caller.
#include "engine/EngineContext.h"

#include "engine/TableFiles.h"
#include "engine/TreeIndex.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace
{
// The ".ext" stream's buffer: a summary and a whole line are read from it byte by byte.
constexpr std::size_t kTextBufferSize = 4096;
}  // namespace

// Closes both members without asking which one was opened, then clears m_pOpen so that Get no
// longer hands out a pointer to a closed source.
void CTableSource::Close()
{
    m_stream.Close();
    m_image.Close();
    m_pOpen = nullptr;
}

// Both factories start here and fill in one pointer. A null pointer means the feature is absent;
// only the retry policy starts with a working value.
CEngineContext::CEngineContext()
    : m_pszDatabaseFolder(nullptr), m_pszScratchFolder(nullptr), m_pImages(nullptr),
      m_pfnDiscCheck(nullptr), m_discPrompt{nullptr, nullptr}, m_pfnDamage(nullptr),
      m_pfnOpenObserver(nullptr), m_openRetry(kDefaultOpenRetry), m_pUser(nullptr)
{
}

CEngineContext CEngineContext::ForFolder(const char* pszDatabaseFolder)
{
    CEngineContext context;
    context.m_pszDatabaseFolder = pszDatabaseFolder;
    return context;
}

// The folder stays null, so DatabaseFolder gives "", and OpenSource and OpenIndex branch on
// m_pImages before they build a path.
CEngineContext CEngineContext::ForImages(const TableImages* pImages)
{
    CEngineContext context;
    context.m_pImages = pImages;
    return context;
}

// Like the other setters, this changes only this object: a CDbTable holds its own context by
// value, so set everything before constructing the table.
void CEngineContext::SetScratchFolder(const char* pszFolder)
{
    m_pszScratchFolder = pszFolder;
}

void CEngineContext::SetDiscCheck(EngineDiscCheck pfnCheck)
{
    m_pfnDiscCheck = pfnCheck;
}

void CEngineContext::SetDiscPrompt(const DiscPrompt& prompt)
{
    m_discPrompt = prompt;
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
    return m_pszDatabaseFolder != nullptr ? m_pszDatabaseFolder : "";
}

const char* CEngineContext::ScratchFolder() const
{
    return m_pszScratchFolder;
}

void CEngineContext::SetOpenObserver(EngineOpenObserver pfnObserver)
{
    m_pfnOpenObserver = pfnObserver;
}

// With the default {13, 10, 320}, WaitBeforeAttempt gives 10, 20, 40, 80, 160, then 320 ms each
// time; the 12 pauses between 13 attempts add up to 2550 ms.
void CEngineContext::SetOpenRetry(const OpenRetryPolicy& policy)
{
    m_openRetry = policy;
}

bool CEngineContext::CheckDisc() const
{
    return m_pfnDiscCheck == nullptr || m_pfnDiscCheck(m_pUser, m_discPrompt);
}

void CEngineContext::ReportDamage(const char* pszFormat, ...) const
{
    // Leaving before va_start spares the formatting when nobody listens.
    if (m_pfnDamage == nullptr)
        return;
    char szReason[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szReason, sizeof(szReason), pszFormat, args);
    va_end(args);
    // szReason lives on this stack frame, so a sink that keeps the reason must copy the text.
    m_pfnDamage(m_pUser, szReason);
}

bool CEngineContext::OpenSource(TableFileKind file, const char* pszBaseName, CTableSource& source) const
{
    // Closing first means a failed open leaves Get at nullptr, not at the previous file.
    source.Close();
    if (m_pImages != nullptr)
    {
        const ByteSpan& image = file == TableFileKind::Text ? m_pImages->m_text : m_pImages->m_record;
        source.m_image.Open(image.m_pData, image.m_nSize);
        // m_pOpen points into source itself, so a copied CTableSource would point into the
        // original; its copying is deleted.
        source.m_pOpen = &source.m_image;
        return true;
    }
    char szPath[kTablePathSize];
    const bool bText = file == TableFileKind::Text;
    // The || stops at a path that could not be built, so the stream is never opened with it.
    if (!BuildTablePath(szPath, DatabaseFolder(), pszBaseName,
                        bText ? kTextFileExtension : kRecordFileExtension) ||
        !source.m_stream.Open(szPath, bText ? kTextBufferSize : 0))
        return false;
    source.m_pOpen = &source.m_stream;
    return true;
}

CTreeIndex* CEngineContext::OpenIndex(const char* pszBaseName, bool (*pfnMayCreate)(void*),
                                      void* pGuardUser) const
{
    // Images ignore pfnMayCreate. The nothrow form turns lack of memory into nullptr, which the
    // caller must test.
    if (m_pImages != nullptr)
        return new (std::nothrow) CTreeIndex(m_pImages->m_index, *this);
    // As long as the text file's path: it fits where ".ext" opened (otherwise empty).
    char szPath[kTablePathSize];
    BuildTablePath(szPath, DatabaseFolder(), pszBaseName, kIndexFileExtension);
    return new (std::nothrow) CTreeIndex(szPath, *this, pfnMayCreate, pGuardUser);
}
