// CTreeIndex: opening, searching and closing a ".tre" index with every link checked before use.
#include "engine/TreeIndex.h"

#include "settings/Platform.h"

#include <cstdlib>
#include <cstring>

CTreeIndex::CTreeIndex(const char* pszPath)
    : m_nRootOffset(kNoOffset), m_nSecondWord(kNoOffset), m_ndRoot(EmptyIndexNode()), m_pFile(nullptr),
      m_bCreated(false), m_nFileLength(0)
{
    // Opening for reading is the test of existence: a file that cannot be opened is
    // treated as missing, as a separate probe with mode "r" would find it.
    m_pFile = PlatformOpenFile(pszPath, "rb");
    if (m_pFile == nullptr)
    {
        // No index there: create an empty one. Read-only media leave no stream.
        m_pFile = PlatformOpenFile(pszPath, "w+b");
        if (m_pFile == nullptr)
            return;
        m_bCreated = true;
        unsigned char abHeader[kIndexHeaderSize];
        EncodeIndexHeader(IndexHeader{m_nRootOffset, m_nSecondWord}, abHeader);
        if (std::fwrite(abHeader, 1, sizeof(abHeader), m_pFile) == sizeof(abHeader))
            m_nFileLength = static_cast<int64_t>(sizeof(abHeader));
        return;
    }
    std::setvbuf(m_pFile, reinterpret_cast<char*>(m_abBuffer), _IOFBF, sizeof(m_abBuffer));

    // The header first: a stream just opened is at offset 0, so it needs no seek.
    // Then the mark, from the end (which also gives the length).
    unsigned char abHeader[kIndexHeaderSize];
    const bool bHeader = std::fread(abHeader, 1, sizeof(abHeader), m_pFile) == sizeof(abHeader);
    int nMark = EOF;
    m_nFileLength = 0;
    if (std::fseek(m_pFile, -1, SEEK_END) == 0)
    {
        const long nLast = std::ftell(m_pFile);
        if (nLast >= 0)
        {
            m_nFileLength = static_cast<int64_t>(nLast) + 1;
            nMark = std::fgetc(m_pFile);
            m_position.Reset(sizeof(m_abBuffer));
            m_position.Set(m_nFileLength);
        }
    }
    if (nMark != kIndexFormatMark)
    {
        PlatformMessageBox(kWrongFormatMessage, kMbOk | kMbIconExclamation);
        std::exit(1);
    }

    // A file too short for header and mark keeps the root "none": every search misses.
    if (m_nFileLength >= static_cast<int64_t>(kIndexHeaderSize + kIndexMarkSize) && bHeader)
    {
        const IndexHeader header = DecodeIndexHeader(abHeader);
        m_nRootOffset = header.m_nRootOffset;
        m_nSecondWord = header.m_nSecondWord;
    }
    if (m_nRootOffset != kNoOffset && !ReadNode(m_nRootOffset, m_ndRoot))
        m_ndRoot = EmptyIndexNode();
}

CTreeIndex::~CTreeIndex()
{
    Close();
}

bool CTreeIndex::ReadNode(int32_t nOffset, IndexNode& node)
{
    if (nOffset == m_nRootOffset && m_ndRoot.m_nKeyCount > 0)
    {
        node = m_ndRoot;
        return true;
    }
    if (m_pFile == nullptr || !IsValidNodeOffset(nOffset, m_nFileLength))
        return false;
    unsigned char abNode[kIndexNodeSize];
    if (!m_position.SeekTo(m_pFile, nOffset))
        return false;
    const std::size_t nRead = std::fread(abNode, 1, sizeof(abNode), m_pFile);
    m_position.Advance(nRead);
    if (nRead != sizeof(abNode))
        return false;
    return DecodeIndexNode(abNode, node);
}

int CTreeIndex::FindPosition(const IndexEntry& key, const IndexEntry* pEntries, int nCount)
{
    if (CompareKeys(key.m_szKey, pEntries[0].m_szKey) <= 0)
        return 0;
    if (CompareKeys(key.m_szKey, pEntries[nCount - 1].m_szKey) > 0)
        return nCount;
    int nLow = 0;
    int nHigh = nCount - 1;
    while (nHigh - nLow > 1)
    {
        const int nMid = (nLow + nHigh) / 2;
        if (CompareKeys(key.m_szKey, pEntries[nMid].m_szKey) > 0)
            nLow = nMid;
        else
            nHigh = nMid;
    }
    return nHigh;
}

void CTreeIndex::Search(IndexEntry key, int32_t& nFirstRecord, int32_t& nRecordCount)
{
    nFirstRecord = kNoOffset;
    nRecordCount = 0;
    if (std::memchr(key.m_szKey, '\0', sizeof(key.m_szKey)) == nullptr)
        return;

    // A sound descent visits each node at most once, so more steps than the file
    // has nodes means the links form a cycle.
    const int64_t nMaxSteps = IndexNodeCapacity(m_nFileLength);
    int64_t nSteps = 0;
    IndexNode node;
    int32_t nOffset = m_nRootOffset;
    while (nOffset != kNoOffset)
    {
        if (++nSteps > nMaxSteps || !ReadNode(nOffset, node))
            return;
        const int nCount = node.m_nKeyCount;
        const int nPosition = FindPosition(key, node.m_aEntries, nCount);
        if (nPosition < nCount && CompareKeys(key.m_szKey, node.m_aEntries[nPosition].m_szKey) == 0)
        {
            nFirstRecord = node.m_aEntries[nPosition].m_nFirstRecord;
            nRecordCount = node.m_aEntries[nPosition].m_nRecordCount;
            return;
        }
        nOffset = node.m_anChildren[nPosition];
    }
}

void CTreeIndex::Close()
{
    if (m_pFile == nullptr)
        return;
    if (m_bCreated)
    {
        unsigned char abHeader[kIndexHeaderSize];
        EncodeIndexHeader(IndexHeader{m_nRootOffset, m_nSecondWord}, abHeader);
        if (std::fseek(m_pFile, 0, SEEK_SET) == 0)
            std::fwrite(abHeader, 1, sizeof(abHeader), m_pFile);
        int nLast = EOF;
        if (std::fseek(m_pFile, -1, SEEK_END) == 0)
            nLast = std::fgetc(m_pFile);
        if (nLast != kIndexFormatMark && std::fseek(m_pFile, 0, SEEK_END) == 0)
            std::fputc(kIndexFormatMark, m_pFile);
    }
    std::fclose(m_pFile);
    m_pFile = nullptr;
}
