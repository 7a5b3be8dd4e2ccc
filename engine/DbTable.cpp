// CDbTable: opening a table's files, the lookup, and bounded reads of records, summaries and lines.
#include "engine/DbTable.h"

#include "base/Platform.h"
#include "engine/IndexFormat.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/SwapGuard.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "engine/TreeIndex.h"
#include "settings/Platform.h"

#include <cstring>

CDbTable::CDbTable(const CEngineContext& context)
    : m_context(context), m_pIndex(nullptr), m_pImageIndex(nullptr), m_pImageIndexData(nullptr),
      m_pText(nullptr), m_pRecord(nullptr), m_pResultList(nullptr),
      m_nCurrentTextOffset(-1), m_szCurrentText{}, m_nRecordStride(0), m_nRecordTextSize(0), m_nTable(-1),
      m_nRecordFileLength(0), m_bGeometryRead(false), m_bBusy(false), m_openFailure(LookupOutcome::NoTable)
{
}

CDbTable::~CDbTable()
{
    Close();
    delete m_pImageIndex;
    m_pImageIndex = nullptr;
}

void CDbTable::SetResultList(CResultList* pResultList)
{
    m_pResultList = pResultList;
}

int CDbTable::Open(int32_t nTable)
{
    return OpenTable(nTable, nullptr);
}

int CDbTable::OpenTable(int32_t nTable, const FolderReading* pFirstReading)
{
    Close();
    m_bBusy = false;
    m_openFailure = LookupOutcome::NoTable;
    const char* pszBaseName = GetTableBaseName(nTable);
    if (pszBaseName == nullptr)
        return 0;
    m_nTable = nTable;

    // The record geometry is read when it is first needed (LoadGeometry).
    m_nRecordStride = 0;
    m_nRecordTextSize = 0;
    m_nRecordFileLength = 0;
    m_bGeometryRead = false;

    if (m_context.HasFixedSources())
    {
        // Images: nothing to bracket, nothing missing, and the index kept from the last
        // open of the same image (its root need not be read again for every lookup).
        m_context.OpenSource(TableFileKind::Text, pszBaseName, m_textSource);
        m_pText = m_textSource.Get();
        m_context.OpenSource(TableFileKind::Record, pszBaseName, m_recordSource);
        m_pRecord = m_recordSource.Get();
        const unsigned char* pIndexData = m_context.Images()->m_index.m_pData;
        if (m_pImageIndex == nullptr || m_pImageIndexData != pIndexData)
        {
            delete m_pImageIndex;
            m_pImageIndex = m_context.OpenIndex(pszBaseName, nullptr, nullptr);
            m_pImageIndexData = pIndexData;
        }
        if (m_pImageIndex != nullptr && m_pImageIndex->IsWrongFormat())
        {
            m_openFailure = LookupOutcome::WrongFormat;
            return 0;
        }
        m_pIndex = m_pImageIndex;
        m_openFailure = LookupOutcome::Found;
        return 1;
    }

    switch (OpenOneBuild(m_context.DatabaseFolder(), m_context.Tries(), *this, pFirstReading))
    {
        case BuildOpen::Opened:
            m_openFailure = LookupOutcome::Found;
            return 1;
        case BuildOpen::Failed:
            return 0;  // m_openFailure says which file
        case BuildOpen::Busy:
            break;
    }
    m_bBusy = true;
    m_openFailure = LookupOutcome::Busy;
    return 0;
}

namespace
{
// What the index's creation guard compares with.
struct CreationGuard
{
    const char* m_pszDirectory;
    const FolderReading* m_pBefore;
};

// A missing index is created only in a folder that reads as it did before the
// opens and that no swap is working on.
bool MayCreateIndex(void* pUser)
{
    const CreationGuard* pGuard = static_cast<const CreationGuard*>(pUser);
    FolderReading now;
    return ReadFolder(pGuard->m_pszDirectory, now) && IsSameBuild(*pGuard->m_pBefore, now) &&
           !HasSwapJournal(pGuard->m_pszDirectory);
}
}  // namespace

OpenAttempt CDbTable::OpenFiles(const FolderReading& before)
{
    const char* pszBaseName = GetTableBaseName(m_nTable);
    if (m_context.OpenSource(TableFileKind::Text, pszBaseName, m_textSource))
        m_pText = m_textSource.Get();
    if (m_pText == nullptr)
    {
        m_openFailure = LookupOutcome::TextFileMissing;
        return OpenAttempt::Failed;
    }
    m_context.NoteOpenStep(OpenStep::TextOpened);
    if (m_context.OpenSource(TableFileKind::Record, pszBaseName, m_recordSource))
        m_pRecord = m_recordSource.Get();
    if (m_pRecord == nullptr)
    {
        m_openFailure = LookupOutcome::RecordFileMissing;
        return OpenAttempt::Failed;
    }
    m_context.NoteOpenStep(OpenStep::RecordOpened);
    CreationGuard guard = {m_context.DatabaseFolder(), &before};
    m_pIndex = m_context.OpenIndex(pszBaseName, &MayCreateIndex, &guard);
    if (m_pIndex != nullptr && m_pIndex->WasMissing())
        return OpenAttempt::Changed;
    if (m_pIndex != nullptr && m_pIndex->IsWrongFormat())
    {
        // Not an index: no table to search (the caller decides what the user hears;
        // the viewer ends). Failed, so that a swap at work is told apart from it.
        m_pIndex->Close();
        delete m_pIndex;
        m_pIndex = nullptr;
        m_openFailure = LookupOutcome::WrongFormat;
        return OpenAttempt::Failed;
    }
    m_context.NoteOpenStep(OpenStep::IndexOpened);
    return OpenAttempt::Opened;
}

void CDbTable::CloseFiles()
{
    Close();
}

void CDbTable::LoadGeometry() const
{
    if (m_bGeometryRead || m_pRecord == nullptr)
        return;
    m_bGeometryRead = true;
    // Record geometry from the trailer; unknown (0) when the file cannot hold it. One
    // read of the trailer gives the length too (a file shorter than the trailer
    // cannot be positioned there, and holds no record).
    unsigned char abTrailer[kRecordTrailerSize];
    if (!m_pRecord->ReadTail(abTrailer, sizeof(abTrailer), m_nRecordFileLength))
    {
        m_context.ReportDamage("record file: too short for its %d-byte trailer",
                               static_cast<int>(kRecordTrailerSize));
        return;
    }
    const int32_t nTextSize = DecodeRecordTrailer(abTrailer);
    if (!IsValidRecordTextSize(nTextSize))
    {
        m_context.ReportDamage("record file: text size %ld in its trailer, not 1 to %ld",
                               static_cast<long>(nTextSize), static_cast<long>(kMaxRecordTextSize));
        return;
    }
    m_nRecordTextSize = nTextSize;
    m_nRecordStride = static_cast<int32_t>(RecordStride(nTextSize));
}

void CDbTable::Close()
{
    if (m_pIndex == m_pImageIndex)
    {
        m_pIndex = nullptr;  // kept for the next open of the same images
    }
    else if (m_pIndex != nullptr)
    {
        m_pIndex->Close();
        delete m_pIndex;
        m_pIndex = nullptr;
    }
    m_textSource.Close();
    m_pText = nullptr;
    m_recordSource.Close();
    m_pRecord = nullptr;
    m_bGeometryRead = false;
}

void CDbTable::NormalizeKey(char* pszName)
{
    ::NormalizeKey(pszName);
}

bool CDbTable::ReadFolderBeforeDiscCheck(int32_t nTable, FolderReading& reading)
{
    // The opens begin with this reading of the marker anyway; taken before the disc
    // check, a marker found in the database folder is the disc check's answer too,
    // and the check's own probe of the same file is saved. Without a marker there
    // the check runs as always (the other folder, the prompt) and the open reads
    // the folder again afterwards.
    if (m_context.HasFixedSources() || GetTableBaseName(nTable) == nullptr)
        return false;
    m_context.NoteOpenStep(OpenStep::Begin);
    const unsigned nPreviousMode = PlatformSetErrorMode(kSemFailCriticalErrors);
    const bool bRead = ReadFolder(m_context.DatabaseFolder(), reading);
    PlatformSetErrorMode(nPreviousMode);
    return bRead && reading.m_bMarker;
}

LookupOutcome CDbTable::Lookup(CQuery& query)
{
    if (m_pResultList == nullptr)
        return LookupOutcome::NoTable;
    m_pResultList->Reset();
    // A swap that outlasts every attempt of an open counts as a missing database:
    // the viewer asks for the disc, and OK tries again.
    for (;;)
    {
        FolderReading first;
        const bool bMarkerRead = ReadFolderBeforeDiscCheck(query.GetTableIndex(), first);
        if (!bMarkerRead && !m_context.CheckDisc())
            return LookupOutcome::DiscDeclined;
        if (OpenTable(query.GetTableIndex(), bMarkerRead ? &first : nullptr) != 0)
            break;
        if (!m_bBusy)
            return m_openFailure;
        if (!m_context.CanAskForDisc())
            return LookupOutcome::Busy;
        if (m_context.AskForDisc() != kIdOk)
            return LookupOutcome::DiscDeclined;
    }

    char szKey[kQueryNameSize];
    std::memcpy(szKey, query.GetName(), sizeof(szKey));
    szKey[sizeof(szKey) - 1] = '\0';
    NormalizeKey(szKey);

    int32_t nFirstRecord = kNoOffset;
    int32_t nRecordCount = 0;
    // A key longer than the key field cannot be in any index: a miss.
    if (m_pIndex != nullptr && std::strlen(szKey) <= kMaxKeyLength)
    {
        IndexEntry key;
        std::memset(&key, 0, sizeof(key));
        std::memcpy(key.m_szKey, szKey, std::strlen(szKey) + 1);
        m_pIndex->Search(key, nFirstRecord, nRecordCount);
    }
    if (nFirstRecord == kNoOffset)
        return LookupOutcome::NotFound;
    m_pResultList->SetRange(nFirstRecord, nRecordCount);
    m_pResultList->StoreName(query.GetName());
    m_pResultList->LoadPage();
    return LookupOutcome::Found;
}

void CDbTable::SetEmptyRecord()
{
    m_nCurrentTextOffset = -1;
    m_szCurrentText[0] = '\0';
}

void CDbTable::FetchRecord(int32_t nRecord)
{
    SetEmptyRecord();
    LoadGeometry();
    if (m_pRecord == nullptr || !IsValidRecordTextSize(m_nRecordTextSize))
        return;  // the geometry's damage was said when it was read
    const int64_t nCapacity = RecordCapacity(m_nRecordFileLength, m_nRecordTextSize);
    if (nRecord < 0 || nRecord >= nCapacity)
    {
        m_context.ReportDamage("record %ld: not in the record file (it holds %lld)",
                               static_cast<long>(nRecord), static_cast<long long>(nCapacity));
        return;
    }
    unsigned char abRecord[kRecordOffsetFieldSize + kRecordTextBufferSize];
    const std::size_t nRecordSize = static_cast<std::size_t>(m_nRecordStride);
    if (!m_pRecord->ReadAt(RecordPosition(nRecord, m_nRecordTextSize), abRecord, nRecordSize))
    {
        m_context.ReportDamage("record %ld: cannot be read whole", static_cast<long>(nRecord));
        return;
    }
    if (!DecodeRecord(abRecord, m_nRecordTextSize, m_nCurrentTextOffset, m_szCurrentText))
        m_context.ReportDamage("record %ld: its text has no NUL within its first %d bytes",
                               static_cast<long>(nRecord),
                               m_nRecordTextSize < 255 ? static_cast<int>(m_nRecordTextSize) : 255);
}

bool CDbTable::SeekText(int32_t nOffset)
{
    if (m_pText != nullptr && nOffset >= 0 && m_pText->SeekTo(nOffset))
        return true;
    // -1 is the offset of an empty record, whose damage was said when it was read.
    if (m_pText != nullptr && nOffset != -1)
        m_context.ReportDamage("text offset %ld: not in the text file", static_cast<long>(nOffset));
    return false;
}

namespace
{
// The summary of a text line: its bytes as nNext() gives them (EOF at the end of
// the file) until the line ends, kSummaryMaxSeparators fields have been passed or
// kSummaryOutputLimit characters are written. Returns the length written; bEnded
// says whether the line's end was reached (no "..." then).
template <typename NextByte>
std::size_t SummarizeLine(NextByte nNext, char* pszSummary, bool& bEnded)
{
    std::size_t i = 0;
    int nSeparators = 0;
    bEnded = false;
    for (;;)
    {
        const int nByte = nNext();
        if (nByte == EOF)
            break;
        pszSummary[i++] = static_cast<char>(nByte);
        if (nByte == kFieldSeparator)
        {
            // A field ending in a space loses it and its separator; otherwise the
            // separator gets a space behind it, which also serves as the space
            // before a directly following separator.
            if (i >= 2 && pszSummary[i - 2] == ' ')
            {
                i -= 2;
            }
            else
            {
                pszSummary[i++] = ' ';
                ++nSeparators;
            }
        }
        if (nByte == kLineEnd)
        {
            bEnded = true;
            return i;
        }
        if (nSeparators >= kSummaryMaxSeparators || i >= kSummaryOutputLimit)
            break;
    }
    return i;
}
}  // namespace

void CDbTable::ReadSummary(int32_t nOffset, char* pszSummary)
{
    std::size_t i = 0;
    bool bEnded = false;
    if (SeekText(nOffset))
    {
        std::size_t nLeft = 0;
        const unsigned char* pRest = m_pText->ViewRest(nLeft);
        if (pRest != nullptr)
        {
            // A file in memory: its bytes where they lie, and the position moved on
            // over the bytes taken, as reading them one by one would leave it.
            std::size_t nTaken = 0;
            i = SummarizeLine([&]() { return nTaken < nLeft ? static_cast<int>(pRest[nTaken++]) : EOF; },
                              pszSummary, bEnded);
            m_pText->SeekTo(static_cast<int64_t>(nOffset) + static_cast<int64_t>(nTaken));
        }
        else
        {
            i = SummarizeLine([this]() { return m_pText->ReadByte(); }, pszSummary, bEnded);
        }
    }
    if (bEnded)
        pszSummary[i] = '\0';
    else
        std::memcpy(pszSummary + i, "...", 4);
}

std::size_t CDbTable::ReadLine(int32_t nOffset, char* pszLine, std::size_t nSize)
{
    std::size_t i = 0;
    if (SeekText(nOffset))
        i = m_pText->ReadThrough(kLineEnd, reinterpret_cast<unsigned char*>(pszLine), nSize - 1);
    pszLine[i] = '\0';
    return i;
}
