// CDbTable: opening a table's files, the lookup, and bounded reads of records, summaries and lines.
#include "engine/DbTable.h"

#include "engine/IndexFormat.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "engine/TreeIndex.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"

#include <cstring>
#include <new>

CDbTable::CDbTable()
    : m_pIndex(nullptr), m_pTextFile(nullptr), m_pRecordFile(nullptr), m_pResultList(nullptr),
      m_nCurrentTextOffset(-1), m_szCurrentText{}, m_nRecordStride(0), m_nRecordTextSize(0), m_nTable(-1),
      m_nRecordFileLength(0), m_bGeometryRead(false)
{
}

CDbTable::~CDbTable()
{
    Close();
}

void CDbTable::SetResultList(CResultList* pResultList)
{
    m_pResultList = pResultList;
}

int CDbTable::Open(int32_t nTable)
{
    Close();
    const char* pszBaseName = GetTableBaseName(nTable);
    if (pszBaseName == nullptr)
        return 0;
    m_nTable = nTable;

    const char* pszDirectory = CurrentNGPath();
    char szPath[kTablePathSize];
    if (BuildTablePath(szPath, pszDirectory, pszBaseName, kTextFileExtension))
        m_pTextFile = PlatformOpenFile(szPath, "rb");
    if (m_pTextFile == nullptr)
    {
        PlatformMessageBox(kTextFileMessage, kMbOk | kMbIconExclamation);
        return 0;
    }
    std::setvbuf(m_pTextFile, reinterpret_cast<char*>(m_abTextBuffer), _IOFBF, sizeof(m_abTextBuffer));
    m_textPosition.Reset(sizeof(m_abTextBuffer));
    if (BuildTablePath(szPath, pszDirectory, pszBaseName, kRecordFileExtension))
        m_pRecordFile = PlatformOpenFile(szPath, "rb");
    if (m_pRecordFile == nullptr)
    {
        PlatformMessageBox(kRecordFileMessage, kMbOk | kMbIconExclamation);
        return 0;
    }
    std::setvbuf(m_pRecordFile, nullptr, _IONBF, 0);
    // Same length as the ".ext" path, so it fits.
    BuildTablePath(szPath, pszDirectory, pszBaseName, kIndexFileExtension);
    m_pIndex = new (std::nothrow) CTreeIndex(szPath);

    // The record geometry is read when it is first needed (LoadGeometry).
    m_nRecordStride = 0;
    m_nRecordTextSize = 0;
    m_nRecordFileLength = 0;
    m_bGeometryRead = false;
    return 1;
}

void CDbTable::LoadGeometry() const
{
    if (m_bGeometryRead || m_pRecordFile == nullptr)
        return;
    m_bGeometryRead = true;
    // Record geometry from the trailer; unknown (0) when the file cannot hold it. One
    // seek to the trailer gives the length too (a file shorter than the trailer
    // cannot be positioned there, and holds no record).
    unsigned char abTrailer[kRecordTrailerSize];
    if (std::fseek(m_pRecordFile, -static_cast<long>(kRecordTrailerSize), SEEK_END) != 0)
        return;
    const long nTrailerAt = std::ftell(m_pRecordFile);
    if (nTrailerAt < 0)
        return;
    m_nRecordFileLength = static_cast<int64_t>(nTrailerAt) + static_cast<int64_t>(kRecordTrailerSize);
    if (std::fread(abTrailer, 1, sizeof(abTrailer), m_pRecordFile) == sizeof(abTrailer))
    {
        const int32_t nTextSize = DecodeRecordTrailer(abTrailer);
        if (IsValidRecordTextSize(nTextSize))
        {
            m_nRecordTextSize = nTextSize;
            m_nRecordStride = static_cast<int32_t>(RecordStride(nTextSize));
        }
    }
}

void CDbTable::Close()
{
    if (m_pIndex != nullptr)
    {
        m_pIndex->Close();
        delete m_pIndex;
        m_pIndex = nullptr;
    }
    if (m_pTextFile != nullptr)
    {
        std::fclose(m_pTextFile);
        m_pTextFile = nullptr;
    }
    if (m_pRecordFile != nullptr)
    {
        std::fclose(m_pRecordFile);
        m_pRecordFile = nullptr;
    }
    m_bGeometryRead = false;
}

void CDbTable::NormalizeKey(char* pszName)
{
    ::NormalizeKey(pszName);
}

void CDbTable::Lookup(CQuery& query)
{
    if (m_pResultList == nullptr)
        return;
    m_pResultList->Reset();
    if (!EnsureDataDisc())
        return;
    if (Open(query.GetTableIndex()) == 0)
        return;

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
    {
        PlatformMessageBox(kNameNotFoundMessage, kMbOk | kMbIconExclamation);
        return;
    }
    m_pResultList->SetRange(nFirstRecord, nRecordCount);
    m_pResultList->StoreName(query.GetName());
    m_pResultList->LoadPage();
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
    if (m_pRecordFile == nullptr || !IsValidRecordTextSize(m_nRecordTextSize) || nRecord < 0 ||
        nRecord >= RecordCapacity(m_nRecordFileLength, m_nRecordTextSize))
        return;
    unsigned char abRecord[kRecordOffsetFieldSize + kRecordTextBufferSize];
    const std::size_t nRecordSize = static_cast<std::size_t>(m_nRecordStride);
    const int64_t nPosition = RecordPosition(nRecord, m_nRecordTextSize);
    if (std::fseek(m_pRecordFile, static_cast<long>(nPosition), SEEK_SET) != 0 ||
        std::fread(abRecord, 1, nRecordSize, m_pRecordFile) != nRecordSize)
        return;
    DecodeRecord(abRecord, m_nRecordTextSize, m_nCurrentTextOffset, m_szCurrentText);
}

bool CDbTable::SeekText(int32_t nOffset)
{
    return m_pTextFile != nullptr && nOffset >= 0 && m_textPosition.SeekTo(m_pTextFile, nOffset);
}

void CDbTable::ReadSummary(int32_t nOffset, char* pszSummary)
{
    std::size_t i = 0;
    int nSeparators = 0;
    if (SeekText(nOffset))
    {
        for (;;)
        {
            const int nByte = std::fgetc(m_pTextFile);
            if (nByte == EOF)
                break;
            m_textPosition.Advance(1);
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
                pszSummary[i] = '\0';
                return;
            }
            if (nSeparators >= kSummaryMaxSeparators || i >= kSummaryOutputLimit)
                break;
        }
    }
    std::memcpy(pszSummary + i, "...", 4);
}

void CDbTable::ReadLine(int32_t nOffset, char* pszLine, std::size_t nSize)
{
    std::size_t i = 0;
    if (SeekText(nOffset))
    {
        while (i + 1 < nSize)
        {
            const int nByte = std::fgetc(m_pTextFile);
            if (nByte == EOF)
                break;
            m_textPosition.Advance(1);
            pszLine[i++] = static_cast<char>(nByte);
            if (nByte == kLineEnd)
                break;
        }
    }
    pszLine[i] = '\0';
}
