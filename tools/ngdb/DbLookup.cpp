// CLookupSession: the engine's lookup with the settings, the data disc and the scratch file set up for a tool.
#include "DbLookup.h"

#include "Cp1252.h"
#include "DataDisc.h"
#include "DbTable.h"
#include "FileIo.h"
#include "IndexFormat.h"
#include "Platform.h"
#include "Query.h"
#include "RecordFormat.h"
#include "ResultList.h"
#include "TableFiles.h"
#include "TextFormat.h"
#include "ViewerLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace
{
#if defined(_WIN32)
constexpr char kDirectorySeparator = '\\';
#else
constexpr char kDirectorySeparator = '/';
#endif

// The messages the engine showed during the current lookup; a tool never waits
// for an answer: OK, and Cancel to the disc prompt.
std::vector<std::string> g_vecMessages;

int RecordMessage(const char* pszText, unsigned nStyle)
{
    g_vecMessages.emplace_back(pszText);
    return (nStyle & kMbTypeMask) == kMbOkCancel ? kIdCancel : kIdOk;
}

int CurrentProcessId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// The folder for scratch files, as the engine's narrow file opens expect it.
std::string TemporaryFolder()
{
#if defined(_WIN32)
    for (const char* pszName : {"TEMP", "TMP"})
    {
        const char* pszValue = std::getenv(pszName);
        if (pszValue != nullptr && pszValue[0] != '\0')
            return pszValue;
    }
    return ".";
#else
    const char* pszValue = std::getenv("TMPDIR");
    return pszValue != nullptr && pszValue[0] != '\0' ? pszValue : "/tmp";
#endif
}

std::string WithSeparator(std::string strDirectory)
{
    if (strDirectory.empty() || (strDirectory.back() != '/' && strDirectory.back() != '\\'))
        strDirectory += kDirectorySeparator;
    return strDirectory;
}

bool CopyDirectory(char* pszField, const std::string& strValue)
{
    if (strValue.size() + 1 > kInstallPathSize)
        return false;
    std::memcpy(pszField, strValue.c_str(), strValue.size() + 1);
    return true;
}
}  // namespace

CLookupSession::CLookupSession()
    : m_paths{}, m_pTable(nullptr), m_pResultList(nullptr), m_nRecordFileSize(0)
{
}

CLookupSession::~CLookupSession()
{
    Close();
}

void CLookupSession::Close()
{
    // The result list closes its scratch file before the folder goes.
    delete m_pResultList;
    m_pResultList = nullptr;
    delete m_pTable;
    m_pTable = nullptr;
    if (CurrentInstallPaths() == &m_paths)
    {
        SetCurrentInstallPaths(nullptr);
        SetMessageBoxRoute(nullptr);
    }
    ReleaseInstallPaths(m_paths);
    if (!m_pathScratch.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(m_pathScratch, error);
        m_pathScratch.clear();
    }
}

bool CLookupSession::Open(const std::string& strDirectory, std::string& strReason)
{
    Close();
    const std::string strFolder = WithSeparator(strDirectory);
    const std::filesystem::path pathFolder = PathFromUtf8(strDirectory);
    const char* pszBase = GetTableBaseName(kNamesTable);
    for (const char* pszExtension : {kTextFileExtension, kRecordFileExtension, kIndexFileExtension})
    {
        const std::string strName = std::string(pszBase) + pszExtension;
        if (!IsFile(pathFolder / strName))
        {
            strReason = strFolder + strName + ": no such file";
            return false;
        }
    }
    if (!IsFile(pathFolder / kDataDiscMarker))
    {
        strReason = strFolder + kDataDiscMarker + ": no such file (the marker of a names database)";
        return false;
    }

    // The engine ends the program at an index without its mark byte; say so instead.
    const std::string strIndex = std::string(pszBase) + kIndexFileExtension;
    std::FILE* pIndex = OpenFile(pathFolder / strIndex, "rb");
    int nMark = EOF;
    if (pIndex != nullptr)
    {
        if (std::fseek(pIndex, -1, SEEK_END) == 0)
            nMark = std::fgetc(pIndex);
        std::fclose(pIndex);
    }
    if (nMark != kIndexFormatMark)
    {
        strReason = strFolder + strIndex + ": not an index (wrong file format!)";
        return false;
    }
    std::error_code error;
    const uintmax_t nRecordFileSize = std::filesystem::file_size(pathFolder / (std::string(pszBase) + kRecordFileExtension), error);
    m_nRecordFileSize = error ? 0 : static_cast<int64_t>(nRecordFileSize);

    // The engine opens the table files through narrow paths built from NGPath.
    std::string strEngineFolder = strFolder;
#if defined(_WIN32)
    {
        // Command-line text is UTF-8 here; the narrow file functions take code page 1252.
        std::string strConverted;
        if (!Utf8ToCp1252(strFolder.data(), strFolder.size(), strConverted, nullptr))
        {
            strReason = strFolder + ": the folder's name cannot be written in code page 1252";
            return false;
        }
        strEngineFolder = strConverted;
    }
#endif
    char szProbe[kTablePathSize];
    if (!CopyDirectory(m_paths.NGPath, strEngineFolder) || !CopyDirectory(m_paths.CDPath, strEngineFolder) ||
        !BuildTablePath(szProbe, m_paths.NGPath, pszBase, kIndexFileExtension))
    {
        strReason = strFolder + ": the folder's path is too long for the engine (at most 246 characters)";
        return false;
    }

    // A private scratch folder for "history.buf".
    const std::string strTemporary = WithSeparator(TemporaryFolder());
    std::string strScratch;
    for (int nAttempt = 0; nAttempt < 100 && strScratch.empty(); ++nAttempt)
    {
        const std::string strCandidate =
            strTemporary + "ngdb-lookup-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(nAttempt);
        if (std::filesystem::create_directory(std::filesystem::path(strCandidate), error) && !error)
            strScratch = strCandidate;
    }
    if (strScratch.empty())
    {
        strReason = strTemporary + ": cannot create a scratch folder";
        return false;
    }
    m_pathScratch = std::filesystem::path(strScratch);
    const std::string strLinDir = WithSeparator(strScratch);
    m_paths.LinDir = new char[strLinDir.size() + 1];
    std::memcpy(m_paths.LinDir, strLinDir.c_str(), strLinDir.size() + 1);

    SetCurrentInstallPaths(&m_paths);
    SetMessageBoxRoute(RecordMessage);
    m_pTable = new CDbTable();
    m_pResultList = new CResultList(m_pTable);
    m_pTable->SetResultList(m_pResultList);
    return true;
}

LookupAnswer CLookupSession::Lookup(const std::string& strName, bool bAll)
{
    LookupAnswer answer;
    answer.m_bFound = false;
    g_vecMessages.clear();

    CQuery query;
    query.SetName(strName.c_str());
    query.SetTableIndex(static_cast<int8_t>(kNamesTable));
    m_pTable->Lookup(query);
    if (m_pResultList->GetCount() == 0)
    {
        answer.m_strMessage = g_vecMessages.empty() ? std::string(kNameNotFoundMessage) : g_vecMessages.back();
        return answer;
    }
    answer.m_bFound = true;
    answer.m_strAnswer = kAnswerPrefix;
    answer.m_strAnswer += m_pResultList->GetName();
    answer.m_strAnswer += m_pResultList->ComposeEntryText(0);
    if (!bAll)
        return answer;

    // Every record of the range, loaded one page (one record) at a time as the
    // result list does, but never beyond the records the file holds.
    const int64_t nCapacity = RecordCapacity(m_nRecordFileSize, m_pTable->GetRecordTextSize());
    const int64_t nFirst = m_pResultList->GetFirstRecord();
    const int64_t nEnd = std::max<int64_t>(std::min<int64_t>(nFirst + m_pResultList->GetRecordCount(), nCapacity), nFirst + 1);
    char szLine[kLineBufferSize];
    for (int64_t nRecord = nFirst; nRecord < nEnd; ++nRecord)
    {
        if (nRecord > nFirst && (m_pResultList->LoadPage(), m_pResultList->GetCount() == 0))
            break;
        const ResultEntry& entry = m_pResultList->GetEntry(0);
        LookupRecord record;
        record.m_nRecord = static_cast<int32_t>(nRecord);
        record.m_strRecordText = entry.m_szRecordText;
        m_pTable->ReadLine(entry.m_nTextOffset, szLine, sizeof(szLine));
        std::string strField;
        for (const char* p = szLine; *p != '\0' && *p != static_cast<char>(kLineEnd); ++p)
        {
            if (static_cast<unsigned char>(*p) == kFieldSeparator)
            {
                record.m_vecFields.push_back(strField);
                strField.clear();
            }
            else
                strField += *p;
        }
        if (!strField.empty())
            record.m_vecFields.push_back(strField);  // a last field without its separator
        answer.m_vecRecords.push_back(record);
    }
    return answer;
}
