// CLookupSession: the engine's lookup with the settings, the data disc and the scratch file set up for a tool.
#include "tools/ngdb/DbLookup.h"

#include "engine/ByteOrder.h"
#include "engine/DbTable.h"
#include "engine/EntryLabels.h"
#include "engine/EntryText.h"
#include "engine/IndexFormat.h"
#include "engine/Query.h"
#include "engine/RecordFormat.h"
#include "engine/ResultList.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "engine/TreeIndex.h"
#include "settings/DataDisc.h"
#include "settings/Platform.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/FileIo.h"
#include "tools/ngdb/ViewerLimits.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

// One file as read-only bytes: mapped natively (only the pages a lookup touches are
// ever read), read whole elsewhere.
class CFileImage
{
public:
    CFileImage() : m_pData(nullptr), m_nSize(0), m_bMapped(false) {}
    ~CFileImage()
    {
#if !defined(_WIN32)
        if (m_bMapped)
            munmap(const_cast<unsigned char*>(m_pData), m_nSize);
#endif
    }
    CFileImage(const CFileImage&) = delete;
    CFileImage& operator=(const CFileImage&) = delete;

    // False when the file cannot be opened, sized or mapped.
    bool Open(const std::filesystem::path& path)
    {
#if defined(_WIN32)
        std::string strReason;
        if (!ReadWholeFile(path, m_vecData, 0, strReason))
            return false;
        m_pData = m_vecData.data();
        m_nSize = m_vecData.size();
        return true;
#else
        const int nFile = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (nFile < 0)
            return false;
        struct stat status;
        bool bOpened = fstat(nFile, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
                       static_cast<uintmax_t>(status.st_size) <= SIZE_MAX;
        if (bOpened && status.st_size > 0)
        {
            void* pMap =
                mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, nFile, 0);
            bOpened = pMap != MAP_FAILED;
            if (bOpened)
            {
                m_pData = static_cast<const unsigned char*>(pMap);
                m_nSize = static_cast<std::size_t>(status.st_size);
                m_bMapped = true;
            }
        }
        close(nFile);
        return bOpened;
#endif
    }

    const unsigned char* Data() const
    {
        return m_pData;
    }
    std::size_t Size() const
    {
        return m_nSize;
    }
    int64_t Length() const
    {
        return static_cast<int64_t>(m_nSize);
    }

private:
    const unsigned char* m_pData;
    std::size_t m_nSize;
    bool m_bMapped;
#if defined(_WIN32)
    std::vector<unsigned char> m_vecData;
#endif
};
}  // namespace

// The table's three files held as images, searched and read exactly as CTreeIndex
// and CDbTable read the files: the same decoders, bounds, step cap and limits, so
// a damaged table gives the same answers (or misses) as the viewer's.
class CTableImage
{
public:
    bool Open(const std::filesystem::path& pathFolder, const char* pszBase)
    {
        return m_tre.Open(pathFolder / (std::string(pszBase) + kIndexFileExtension)) &&
               m_cor.Open(pathFolder / (std::string(pszBase) + kRecordFileExtension)) &&
               m_ext.Open(pathFolder / (std::string(pszBase) + kTextFileExtension));
    }

    // The index's last byte (its mark), EOF for an empty index.
    int LastIndexByte() const { return m_tre.Size() > 0 ? m_tre.Data()[m_tre.Size() - 1] : EOF; }
    int64_t RecordFileSize() const { return m_cor.Length(); }

    // The answer the viewer paints for a code page 1252 name of 1 to 23 characters
    // without NUL: "The name, ", the stored name and the composed entry text. False
    // when the viewer would load no entry (the name not found, or an empty range).
    bool Answer(const std::string& strName, std::string& strAnswer) const
    {
        // The query's name, as CQuery::SetName keeps it, and the key of CDbTable::Lookup.
        char szName[kQueryNameSize] = {};
        if (strName.empty() || strName.size() > kMaxKeyLength)
            return false;
        std::memcpy(szName, strName.data(), strName.size());
        char szKey[kQueryNameSize];
        std::memcpy(szKey, szName, sizeof(szKey));
        NormalizeKey(szKey);
        int32_t nFirst = kNoOffset;
        int32_t nCount = 0;
        if (std::strlen(szKey) <= kMaxKeyLength)
        {
            IndexEntry key;
            std::memset(&key, 0, sizeof(key));
            std::memcpy(key.m_szKey, szKey, std::strlen(szKey) + 1);
            Search(key, nFirst, nCount);
        }
        if (nFirst == kNoOffset)
            return false;

        // CResultList::SetRange, then LoadPage: the first record, if the range has one.
        const int64_t nEnd = static_cast<int64_t>(nFirst) + static_cast<int64_t>(nCount);
        if (static_cast<int64_t>(nFirst) >= std::min<int64_t>(nEnd, INT32_MAX))
            return false;
        const int32_t nTextOffset = FetchTextOffset(nFirst);

        // CResultList::StoreName: the query's name in capitals, at most 29 characters.
        UpperCaseAscii(szName);
        szName[kStoredNameSize - 1] = '\0';

        // CResultList::ComposeEntryText over CDbTable::ReadLine.
        char szLine[kLineBufferSize];
        ReadLine(nTextOffset, szLine);
        char szText[kComposedTextSize];
        ComposeLineText(szLine, GetLabelSet(kNamesTable), szText, sizeof(szText));
        strAnswer = kAnswerPrefix;
        strAnswer += szName;
        strAnswer += szText;
        return true;
    }

private:
    // CTreeIndex: its open (header, root) and Search, on the image.
    void Search(const IndexEntry& key, int32_t& nFirstRecord, int32_t& nRecordCount) const
    {
        nFirstRecord = kNoOffset;
        nRecordCount = 0;
        const int64_t nLength = m_tre.Length();
        if (std::memchr(key.m_szKey, '\0', sizeof(key.m_szKey)) == nullptr ||
            nLength < static_cast<int64_t>(kIndexHeaderSize + kIndexMarkSize))
            return;
        const int64_t nMaxSteps = IndexNodeCapacity(nLength);
        int64_t nSteps = 0;
        int32_t nOffset = DecodeIndexHeader(m_tre.Data()).m_nRootOffset;
        while (nOffset != kNoOffset)
        {
            IndexNode node;
            if (++nSteps > nMaxSteps || !IsValidNodeOffset(nOffset, nLength) ||
                !DecodeIndexNode(m_tre.Data() + nOffset, node))
                return;
            const int nCount = node.m_nKeyCount;
            const int nPosition = CTreeIndex::FindPosition(key, node.m_aEntries, nCount);
            if (nPosition < nCount && CompareKeys(key.m_szKey, node.m_aEntries[nPosition].m_szKey) == 0)
            {
                nFirstRecord = node.m_aEntries[nPosition].m_nFirstRecord;
                nRecordCount = node.m_aEntries[nPosition].m_nRecordCount;
                return;
            }
            nOffset = node.m_anChildren[nPosition];
        }
    }

    // CDbTable::FetchRecord: the record's text-file offset, -1 for an empty record.
    int32_t FetchTextOffset(int32_t nRecord) const
    {
        const int64_t nLength = m_cor.Length();
        if (nLength < static_cast<int64_t>(kRecordTrailerSize))
            return -1;
        const int32_t nTextSize = DecodeRecordTrailer(m_cor.Data() + nLength - kRecordTrailerSize);
        if (!IsValidRecordTextSize(nTextSize) || nRecord < 0 || nRecord >= RecordCapacity(nLength, nTextSize))
            return -1;
        int32_t nTextOffset = -1;
        char szText[kRecordTextBufferSize];
        DecodeRecord(m_cor.Data() + RecordPosition(nRecord, nTextSize), nTextSize, nTextOffset, szText);
        return nTextOffset;
    }

    // CDbTable::ReadLine into kLineBufferSize bytes: up to and with the line feed, cut
    // at kLineBufferSize - 1 bytes; empty at an offset outside the file.
    void ReadLine(int32_t nOffset, char* pszLine) const
    {
        std::size_t nLength = 0;
        if (nOffset >= 0 && static_cast<std::size_t>(nOffset) < m_ext.Size())
        {
            const unsigned char* p = m_ext.Data() + nOffset;
            const std::size_t nAvailable =
                std::min(m_ext.Size() - static_cast<std::size_t>(nOffset), kLineBufferSize - 1);
            const void* pLineEnd = std::memchr(p, kLineEnd, nAvailable);
            nLength = pLineEnd != nullptr
                          ? static_cast<std::size_t>(static_cast<const unsigned char*>(pLineEnd) - p) + 1
                          : nAvailable;
            std::memcpy(pszLine, p, nLength);
        }
        pszLine[nLength] = '\0';
    }

    CFileImage m_tre;
    CFileImage m_cor;
    CFileImage m_ext;
};

CLookupSession::CLookupSession()
    : m_pImage(nullptr), m_paths{}, m_pTable(nullptr), m_pResultList(nullptr), m_nRecordFileSize(0)
{
}

CLookupSession::~CLookupSession()
{
    Close();
}

void CLookupSession::Close()
{
    delete m_pImage;
    m_pImage = nullptr;
    m_strEngineFolder.clear();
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

    // The files' images, when they can be had; the engine's own reads otherwise.
    m_pImage = new CTableImage();
    if (!m_pImage->Open(pathFolder, pszBase))
    {
        delete m_pImage;
        m_pImage = nullptr;
    }

    // The engine ends the program at an index without its mark byte; say so instead.
    const std::string strIndex = std::string(pszBase) + kIndexFileExtension;
    int nMark = EOF;
    if (m_pImage != nullptr)
    {
        nMark = m_pImage->LastIndexByte();
        m_nRecordFileSize = m_pImage->RecordFileSize();
    }
    else
    {
        std::FILE* pIndex = OpenFile(pathFolder / strIndex, "rb");
        if (pIndex != nullptr)
        {
            if (std::fseek(pIndex, -1, SEEK_END) == 0)
                nMark = std::fgetc(pIndex);
            std::fclose(pIndex);
        }
        std::error_code error;
        const uintmax_t nRecordFileSize =
            std::filesystem::file_size(pathFolder / (std::string(pszBase) + kRecordFileExtension), error);
        m_nRecordFileSize = error ? 0 : static_cast<int64_t>(nRecordFileSize);
    }
    if (nMark != kIndexFormatMark)
    {
        strReason = strFolder + strIndex + ": not an index (wrong file format!)";
        Close();
        return false;
    }

    // The engine opens the table files through narrow paths built from NGPath.
    std::string strEngineFolder = strFolder;
#if defined(_WIN32)
    {
        // Command-line text is UTF-8 here; the narrow file functions take code page 1252.
        std::string strConverted;
        if (!Utf8ToCp1252(strFolder.data(), strFolder.size(), strConverted, nullptr))
        {
            strReason = strFolder + ": the folder's name cannot be written in code page 1252";
            Close();
            return false;
        }
        strEngineFolder = strConverted;
    }
#endif
    char szProbe[kTablePathSize];
    if (strEngineFolder.size() + 1 > kInstallPathSize ||
        !BuildTablePath(szProbe, strEngineFolder.c_str(), pszBase, kIndexFileExtension))
    {
        strReason = strFolder + ": the folder's path is too long for the engine (at most 246 characters)";
        Close();
        return false;
    }
    m_strEngineFolder = strEngineFolder;
    if (m_pImage != nullptr)
        return true;
    return OpenEngine(strReason);
}

bool CLookupSession::OpenEngine(std::string& strReason)
{
    if (m_pTable != nullptr)
        return true;
    if (!CopyDirectory(m_paths.NGPath, m_strEngineFolder) ||
        !CopyDirectory(m_paths.CDPath, m_strEngineFolder))
    {
        strReason = m_strEngineFolder + ": the folder's path is too long for the engine";
        return false;
    }

    // A private scratch folder for "history.buf".
    std::error_code error;
    const std::string strTemporary = WithSeparator(TemporaryFolder());
    std::string strScratch;
    for (int nAttempt = 0; nAttempt < 100 && strScratch.empty(); ++nAttempt)
    {
        const std::string strCandidate = strTemporary + "ngdb-lookup-" + std::to_string(CurrentProcessId()) +
                                         "-" + std::to_string(nAttempt);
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
    if (!bAll && m_pImage != nullptr && !strName.empty() && strName.size() <= kMaxKeyLength &&
        strName.find('\0') == std::string::npos)
    {
        LookupAnswer answer;
        answer.m_bFound = m_pImage->Answer(strName, answer.m_strAnswer);
        if (!answer.m_bFound)
            answer.m_strMessage = kNameNotFoundMessage;
        return answer;
    }
    return LookupThroughEngine(strName, bAll);
}

LookupAnswer CLookupSession::LookupThroughEngine(const std::string& strName, bool bAll)
{
    LookupAnswer answer;
    answer.m_bFound = false;
    std::string strReason;
    if (!OpenEngine(strReason))
    {
        answer.m_strMessage = strReason;
        return answer;
    }
    g_vecMessages.clear();

    CQuery query;
    query.SetName(strName.c_str());
    query.SetTableIndex(static_cast<int8_t>(kNamesTable));
    m_pTable->Lookup(query);
    TakeAnswer(answer, bAll);
    return answer;
}

void CLookupSession::TakeAnswer(LookupAnswer& answer, bool bAll)
{
    if (m_pResultList->GetCount() == 0)
    {
        // The viewer shows nothing for a name whose range holds no record.
        answer.m_strMessage =
            g_vecMessages.empty() ? std::string("the index gives the name no records") : g_vecMessages.back();
        return;
    }
    answer.m_bFound = true;
    answer.m_strAnswer = kAnswerPrefix;
    answer.m_strAnswer += m_pResultList->GetName();
    answer.m_strAnswer += m_pResultList->ComposeEntryText(0);
    if (!bAll)
        return;

    // Every record of the range, loaded one page (one record) at a time as the
    // result list does, but never beyond the records the file holds: after the
    // first (the one the viewer shows), only records 0 to capacity - 1. A range
    // that begins below record 0 lies outside the file (a damaged index; a range
    // from -2^31 would otherwise be walked for 2^31 records).
    const int64_t nCapacity = RecordCapacity(m_nRecordFileSize, m_pTable->GetRecordTextSize());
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
}
