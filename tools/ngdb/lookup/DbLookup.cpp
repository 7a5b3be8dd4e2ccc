// CLookupSession: the viewer's engine over a database folder, with a context of its own (images, no scratch file, sinks).
#include "tools/ngdb/lookup/DbLookup.h"

#include "base/Files.h"
#include "base/Platform.h"
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/RecordFormat.h"
#include "engine/ResultList.h"
#include "engine/SwapGuard.h"
#include "engine/TableFiles.h"
#include "engine/TextFields.h"
#include "engine/TextFormat.h"
#include "engine/TreeIndex.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tools/ngdb/builder/LiveFolder.h"
#include "tools/ngdb/builder/ViewerLimits.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

CLookupSession::CLookupSession() : m_images{}, m_reading{}, m_pTable(nullptr), m_pResultList(nullptr) {}

CLookupSession::~CLookupSession()
{
    Close();
}

void CLookupSession::Close()
{
    delete m_pResultList;
    m_pResultList = nullptr;
    delete m_pTable;
    m_pTable = nullptr;
    m_pFiles.reset();
    m_images = TableImages{};
    m_strEngineFolder.clear();
    m_reading = FolderReading{};
    m_vecDamage.clear();
}

void CLookupSession::OnDamage(void* pUser, const char* pszReason)
{
    std::vector<std::string>& vecDamage = static_cast<CLookupSession*>(pUser)->m_vecDamage;
    if (std::find(vecDamage.begin(), vecDamage.end(), pszReason) == vecDamage.end())
        vecDamage.emplace_back(pszReason);
}

// The session's open of the files, for OpenOneBuild.
class CLookupSession::COpener final : public CBuildOpener
{
public:
    COpener(CLookupSession& session, const std::string& strDirectory, SessionReads reads,
            const EngineFolder& folder, std::string& strReason)
        : m_session(session), m_strDirectory(strDirectory), m_reads(reads), m_folder(folder),
          m_strReason(strReason)
    {
    }
    OpenAttempt OpenFiles(const FolderReading&) override
    {
        return m_session.OpenOnce(m_strDirectory, m_reads, m_folder, m_strReason);
    }
    void CloseFiles() override { m_session.Close(); }

private:
    CLookupSession& m_session;
    const std::string& m_strDirectory;
    SessionReads m_reads;
    const EngineFolder& m_folder;
    std::string& m_strReason;
};

bool CLookupSession::Open(const std::string& strDirectory, std::string& strReason, SessionReads reads)
{
    Close();
    // The engine opens the table files through narrow paths, and the folder is read
    // through them; a folder that they cannot name is not read (OpenOnce says why it
    // cannot be opened, after any file that is missing).
    EngineFolder folder;
    folder.m_bNarrow = NarrowPathFromUtf8(WithFinalSeparator(strDirectory), folder.m_strPath);
    char szProbe[kTablePathSize];
    folder.m_bFits =
        folder.m_bNarrow && folder.m_strPath.size() + 1 <= kInstallPathSize &&
        BuildTablePath(szProbe, folder.m_strPath.c_str(), GetTableBaseName(kNamesTable), kIndexFileExtension);
    const std::string strReadings = folder.m_bFits ? folder.m_strPath : std::string();

    // A swap that no build is finishing is not waited for: its repair is named at once.
    if (IsSwapCutShort(strDirectory))
    {
        strReason = CutShortSwapReason(strDirectory);
        return false;
    }
    // The files are mapped between two readings of the folder's marker and swap
    // journal, as the engine opens them, and mapped again while a swap changes them.
    COpener opener(*this, strDirectory, reads, folder, strReason);
    switch (OpenOneBuild(strReadings.c_str(), m_tries, opener, nullptr, &m_reading))
    {
        case BuildOpen::Opened:
            return true;
        case BuildOpen::Failed:
            Close();
            return false;
        case BuildOpen::Busy:
            break;
    }
    strReason =
        IsSwapCutShort(strDirectory)
            ? CutShortSwapReason(strDirectory)
            : WithFinalSeparator(strDirectory) +
                  ": the database is being replaced (its files changed while they were opened); try again";
    return false;
}

OpenAttempt CLookupSession::OpenOnce(const std::string& strDirectory, SessionReads reads,
                                     const EngineFolder& folder, std::string& strReason)
{
    Close();
    // The marker before the journal: a swap writes the journal before it moves the
    // marker out, and removes it after the new marker is in.
    if (!IsFile(PathFromUtf8(strDirectory) / kDataDiscMarker) &&
        IsFile(PathFromUtf8(strDirectory) / kSwapJournalName))
        return OpenAttempt::Changed;  // a swap has the marker out
    const std::string strFolder = WithFinalSeparator(strDirectory);
    const std::filesystem::path pathFolder = PathFromUtf8(strDirectory);
    const char* pszBase = GetTableBaseName(kNamesTable);
    const char* const apszExtensions[] = {kTextFileExtension, kRecordFileExtension, kIndexFileExtension};
    for (const char* pszExtension : apszExtensions)
    {
        const std::string strName = std::string(pszBase) + pszExtension;
        if (!IsFile(pathFolder / strName))
        {
            strReason = strFolder + strName + ": no such file";
            return OpenAttempt::Failed;
        }
    }
    if (!IsFile(pathFolder / kDataDiscMarker))
    {
        strReason = strFolder + kDataDiscMarker + ": no such file (the marker of a names database)";
        return OpenAttempt::Failed;
    }
    if (!folder.m_bNarrow)
    {
        strReason = strFolder + ": the folder's name cannot be written in code page 1252";
        return OpenAttempt::Failed;
    }
    if (!folder.m_bFits)
    {
        strReason = strFolder + ": the folder's path is too long for the engine (at most 246 characters)";
        return OpenAttempt::Failed;
    }
    m_strEngineFolder = folder.m_strPath;

    // The files' images, when asked for and they can be had; the files through streams otherwise.
    bool bImages = reads == SessionReads::Images;
    if (bImages)
        m_pFiles.reset(new CMappedFile[3]);
    for (int f = 0; f < 3 && bImages; ++f)
        bImages = m_pFiles[f].Open(pathFolder / (std::string(pszBase) + apszExtensions[f]));
    if (bImages)
    {
        m_images.m_text = m_pFiles[0].Span();
        m_images.m_record = m_pFiles[1].Span();
        m_images.m_index = m_pFiles[2].Span();
    }
    else
    {
        m_pFiles.reset();
    }
    // The engine over them, inside the readings: an index that is not one may be a
    // swap's doing, and is then opened again.
    return StartEngine(strDirectory, strReason) ? OpenAttempt::Opened : OpenAttempt::Failed;
}

bool CLookupSession::StartEngine(const std::string& strDirectory, std::string& strReason)
{
    CEngineContext context = m_pFiles ? CEngineContext::ForImages(&m_images)
                                      : CEngineContext::ForFolder(m_strEngineFolder.c_str());
    context.SetDamageSink(&CLookupSession::OnDamage);
    context.SetUser(this);
    m_pTable = new CDbTable(context);
    m_pResultList = new CResultList(m_pTable, context);
    m_pTable->SetResultList(m_pResultList);
    if (m_pTable->Open(kNamesTable) == 0 && m_pTable->OpenFailure() == LookupOutcome::WrongFormat)
    {
        strReason = WithFinalSeparator(strDirectory) + GetTableBaseName(kNamesTable) + kIndexFileExtension +
                    ": not an index (" + kWrongFormatMessage + ")";
        Close();
        return false;
    }
    return true;
}

bool CLookupSession::FilesChanged() const
{
    if (!m_pFiles)
        return false;
    for (int f = 0; f < 3; ++f)
        if (m_pFiles[f].Changed())
            return true;
    return false;
}

CTreeIndex* CLookupSession::Index()
{
    return m_pTable != nullptr ? m_pTable->GetIndex() : nullptr;
}

std::vector<std::string> CLookupSession::TakeDamage()
{
    std::vector<std::string> vecDamage;
    vecDamage.swap(m_vecDamage);
    return vecDamage;
}

LookupAnswer CLookupSession::Lookup(const std::string& strName, bool bAll)
{
    LookupAnswer answer;
    answer.m_bFound = false;
    if (m_pTable == nullptr)
    {
        answer.m_strMessage = "no database open";
        return answer;
    }
    m_vecDamage.clear();

    CQuery query;
    query.SetName(strName.c_str());
    query.SetTableIndex(static_cast<int8_t>(kNamesTable));
    TakeAnswer(m_pTable->Lookup(query), answer, bAll);
    answer.m_vecDamage = TakeDamage();
    return answer;
}

void CLookupSession::TakeAnswer(LookupOutcome outcome, LookupAnswer& answer, bool bAll)
{
    if (m_pResultList->GetCount() == 0)
    {
        // The viewer shows nothing for a name whose range holds no record: a miss all
        // the same, and the damage says why.
        const char* pszMessage = LookupOutcomeMessage(outcome);
        if (pszMessage == nullptr)
        {
            answer.m_strMessage = kNameNotFoundMessage;
            OnDamage(this, ("the index gives the name no records (first record " +
                            std::to_string(m_pResultList->GetFirstRecord()) + ", count " +
                            std::to_string(m_pResultList->GetRecordCount()) + ")")
                               .c_str());
        }
        else
        {
            answer.m_strMessage = pszMessage;
        }
        return;
    }
    answer.m_bFound = true;
    // One allocation for the whole answer.
    const char* pszName = m_pResultList->GetName();
    const char* pszText = m_pResultList->ComposeEntryText(0);
    const std::size_t nLead = std::strlen(kAnswerLead);
    const std::size_t nName = std::strlen(pszName);
    const std::size_t nText = std::strlen(pszText);
    answer.m_strAnswer.reserve(nLead + nName + nText);
    answer.m_strAnswer.assign(kAnswerLead, nLead);
    answer.m_strAnswer.append(pszName, nName);
    answer.m_strAnswer.append(pszText, nText);
    if (!bAll)
        return;

    // Every record of the range, loaded one page (one record) at a time as the
    // result list does, but never beyond the records the file holds: after the
    // first (the one the viewer shows), only records 0 to capacity - 1. A range
    // that begins below record 0 lies outside the file (a damaged index; a range
    // from -2^31 would otherwise be walked for 2^31 records).
    const int64_t nCapacity = RecordCapacity(m_pTable->GetRecordFileLength(), m_pTable->GetRecordTextSize());
    const int64_t nFirst = m_pResultList->GetFirstRecord();
    const int64_t nEnd =
        nFirst < 0 ? nFirst + 1
                   : std::max<int64_t>(std::min<int64_t>(nFirst + m_pResultList->GetRecordCount(), nCapacity),
                                       nFirst + 1);
    char szLine[kLineBufferSize];
    for (int64_t nRecord = nFirst; nRecord < nEnd; ++nRecord)
    {
        if (nRecord > nFirst && (m_pResultList->LoadPage(), m_pResultList->GetCount() == 0))
            break;
        const ResultEntry& entry = m_pResultList->GetEntry(0);
        LookupRecord record;
        record.m_nRecord = static_cast<int32_t>(nRecord);
        record.m_strRecordText = entry.m_szRecordText;
        const std::size_t nLine = m_pTable->ReadLine(entry.m_nTextOffset, szLine, sizeof(szLine));
        CFieldSplitter splitter(szLine, nLine);
        const char* pField = nullptr;
        std::size_t nField = 0;
        while (splitter.Next(pField, nField))
            record.m_vecFields.emplace_back(pField, nField);
        answer.m_vecRecords.push_back(record);
    }
}
