// CResultList: the range of a lookup, loading its first record, summaries and display lines.
#include "engine/ResultList.h"

#include "engine/DbTable.h"
#include "engine/IndexFormat.h"
#include "settings/InstallPaths.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

// Holds the outcome of one lookup as a record range with a cursor, and turns it into display text
// one record at a time. SetRange places the cursor. LoadPage then copies the record under it into
// entry 0 and moves on, BuildSummaries fills in that entry's short form, and FormatLine joins
// stored name, record text and summary. The table is borrowed, so it must outlive any call that
// loads; the scratch file object is owned and may be absent.
CResultList::CResultList(CDbTable* pTable, const CEngineContext& context)
    : m_nFirstRecord(0), m_nCursor(0), m_nRecordCount(0), m_nEnd(0), m_nLoadedCount(0), m_pHistory(nullptr),
      m_pTable(pTable), m_aEntries{}, m_szName{}, m_szComposedText{}
{
    SetRange(0, 0);
    const char* pszScratchFolder = context.ScratchFolder();
    if (pszScratchFolder == nullptr)
        return;
    char szPath[kHistoryPathSize];
    BuildDirectoryPath(szPath, sizeof(szPath), pszScratchFolder, kHistoryFileName);
    m_pHistory = new (std::nothrow) CHistoryFile(szPath);
}

CResultList::~CResultList()
{
    if (m_pHistory != nullptr)
    {
        m_pHistory->Close();
        delete m_pHistory;
        m_pHistory = nullptr;
    }
}

void CResultList::Reset()
{
    // With cursor and end both -1, LoadPage finds -1 < -1 false and loads nothing until SetRange
    // gives a new range.
    m_nLoadedCount = 0;
    m_nFirstRecord = -1;
    m_nCursor = -1;
    m_nRecordCount = -1;
    m_nEnd = -1;
    if (m_pHistory != nullptr)
        m_pHistory->Truncate();
}

void CResultList::SetRange(int32_t nFirst, int32_t nCount)
{
    m_nLoadedCount = 0;
    m_nFirstRecord = nFirst;
    m_nCursor = nFirst;
    m_nRecordCount = nCount;
    // Added in 64 bits because the 32-bit sum could overflow: 2147483000 + 1000 gives 2147484000,
    // which is held at 2147483647.
    const int64_t nEnd = static_cast<int64_t>(nFirst) + static_cast<int64_t>(nCount);
    m_nEnd = nEnd > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nEnd < INT32_MIN ? INT32_MIN : nEnd);
}

void CResultList::StoreName(char* pszName)
{
    UpperCaseAscii(pszName);
    const std::size_t nLength = std::strlen(pszName);
    const std::size_t nKeep = nLength < kStoredNameSize ? nLength : kStoredNameSize - 1;
    std::memcpy(m_szName, pszName, nKeep);
    m_szName[nKeep] = '\0';
}

int CResultList::LoadPage()
{
    m_nLoadedCount = 0;
    // For the range (5, 2) the first call loads record 5 and returns 1, the second loads record 6
    // and returns 0, and a third loads nothing and leaves the count at 0.
    if (m_pTable != nullptr && m_nCursor < m_nEnd)
    {
        m_pTable->FetchRecord(m_nCursor);
        ResultEntry& entry = m_aEntries[0];
        entry.m_nTextOffset = m_pTable->GetCurrentTextOffset();
        // The table keeps a record text's NUL within its first 255 bytes.
        const char* pszText = m_pTable->GetCurrentRecordText();
        const std::size_t nLength = strnlen(pszText, kRecordTextFieldSize - 1);
        std::memcpy(entry.m_szRecordText, pszText, nLength);
        entry.m_szRecordText[nLength] = '\0';
        ++m_nCursor;
        ++m_nLoadedCount;
    }
    BuildSummaries();
    return m_nCursor < m_nEnd ? 1 : 0;
}

void CResultList::BuildSummaries()
{
    // The table needs no null test here: the count is above 0 only after LoadPage has found a
    // table.
    for (int e = 0; e < m_nLoadedCount; ++e)
    {
        char szSummary[40];
        m_pTable->ReadSummary(m_aEntries[e].m_nTextOffset, szSummary);
        const std::size_t nLength = std::strlen(szSummary);
        for (std::size_t i = 0; i < nLength; ++i)
        {
            // Compared as unsigned char, since 0xFF in a signed char is -1 and would never equal
            // 255.
            if (static_cast<unsigned char>(szSummary[i]) == kFieldSeparator)
            {
                szSummary[i] = ',';
                ++i;  // the byte behind a separator is passed over unseen
            }
            else if (szSummary[i] == static_cast<char>(kLineEnd))
            {
                szSummary[i] = ' ';
            }
        }
        std::memcpy(m_aEntries[e].m_szSummary, szSummary, nLength + 1);
    }
}

int CResultList::FormatLine(int i, char* pszOut) const
{
    if (i < 0 || i >= m_nLoadedCount)
    {
        pszOut[0] = '\0';
        return 0;
    }
    // Name, tab, record text, tab, summary, cut at kFormatLineSize - 1 characters.
    std::size_t nLength = 0;
    auto Put = [&](const char* pText, std::size_t nText)
    {
        // Cannot wrap below zero, as nCopy never exceeds the room left. The longest parts, 29 + 1
        // + 254 + 1 + 34, make 319 and just fit.
        const std::size_t nRoom = kFormatLineSize - 1 - nLength;
        const std::size_t nCopy = nText < nRoom ? nText : nRoom;
        std::memcpy(pszOut + nLength, pText, nCopy);
        nLength += nCopy;
    };
    Put(m_szName, std::strlen(m_szName));
    Put("\t", 1);
    Put(m_aEntries[i].m_szRecordText, std::strlen(m_aEntries[i].m_szRecordText));
    Put("\t", 1);
    Put(m_aEntries[i].m_szSummary, std::strlen(m_aEntries[i].m_szSummary));
    pszOut[nLength] = '\0';
    return static_cast<int>(nLength);
}
