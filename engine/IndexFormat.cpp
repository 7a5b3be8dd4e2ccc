// Encoding and decoding of the ".tre" index layout, key order and key form.
#include "engine/IndexFormat.h"

#include "engine/ByteOrder.h"

#include <cstring>

IndexHeader DecodeIndexHeader(const unsigned char* p)
{
    IndexHeader header;
    header.m_nRootOffset = ReadInt32Le(p);
    header.m_nSecondWord = ReadInt32Le(p + 4);
    return header;
}

void EncodeIndexHeader(const IndexHeader& header, unsigned char* p)
{
    WriteInt32Le(p, header.m_nRootOffset);
    WriteInt32Le(p + 4, header.m_nSecondWord);
}

IndexEntry DecodeIndexEntry(const unsigned char* p)
{
    IndexEntry entry;
    entry.m_nFirstRecord = ReadInt32Le(p + kEntryFirstRecordAt);
    entry.m_nRecordCount = ReadInt32Le(p + kEntryRecordCountAt);
    std::memcpy(entry.m_szKey, p + kEntryKeyAt, kIndexKeySize);
    return entry;
}

void EncodeIndexEntry(const IndexEntry& entry, unsigned char* p)
{
    WriteInt32Le(p + kEntryFirstRecordAt, entry.m_nFirstRecord);
    WriteInt32Le(p + kEntryRecordCountAt, entry.m_nRecordCount);
    std::memcpy(p + kEntryKeyAt, entry.m_szKey, kIndexKeySize);
}

IndexNode EmptyIndexNode()
{
    IndexNode node;
    std::memset(&node, 0, sizeof(node));
    for (int32_t& nChild : node.m_anChildren)
        nChild = kNoOffset;
    return node;
}

bool DecodeIndexNode(const unsigned char* p, IndexNode& node)
{
    std::memset(&node, 0, sizeof(node));
    for (int32_t& nChild : node.m_anChildren)
        nChild = kNoOffset;

    const int32_t nKeyCount = ReadInt32Le(p + kNodeKeyCountAt);
    if (nKeyCount < 1 || nKeyCount > kMaxNodeKeys)
        return false;
    node.m_nKeyCount = nKeyCount;
    for (int i = 0; i < nKeyCount; ++i)
    {
        node.m_aEntries[i] =
            DecodeIndexEntry(p + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize);
        if (std::memchr(node.m_aEntries[i].m_szKey, '\0', kIndexKeySize) == nullptr)
        {
            node.m_nKeyCount = 0;  // a key that runs off its field makes the node unusable
            return false;
        }
    }
    for (int i = 0; i <= nKeyCount; ++i)
        node.m_anChildren[i] = ReadInt32Le(p + kNodeChildrenAt + static_cast<std::size_t>(i) * 4);
    return true;
}

void EncodeIndexNode(const IndexNode& node, unsigned char* p)
{
    WriteInt32Le(p + kNodeKeyCountAt, node.m_nKeyCount);
    for (int i = 0; i < kMaxNodeKeys; ++i)
        EncodeIndexEntry(node.m_aEntries[i],
                         p + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize);
    for (int i = 0; i <= kMaxNodeKeys; ++i)
        WriteInt32Le(p + kNodeChildrenAt + static_cast<std::size_t>(i) * 4, node.m_anChildren[i]);
}

int64_t IndexNodeCapacity(int64_t nFileLength)
{
    const int64_t nFixed = static_cast<int64_t>(kIndexHeaderSize + kIndexMarkSize);
    if (nFileLength <= nFixed)
        return 0;
    return (nFileLength - nFixed) / static_cast<int64_t>(kIndexNodeSize);
}

bool IsValidNodeOffset(int64_t nOffset, int64_t nFileLength)
{
    if (nOffset < static_cast<int64_t>(kIndexHeaderSize))
        return false;
    // The node must end before the mark byte; written so that nothing can overflow.
    const int64_t nLimit = nFileLength - static_cast<int64_t>(kIndexMarkSize);
    return nLimit >= static_cast<int64_t>(kIndexNodeSize) &&
           nOffset <= nLimit - static_cast<int64_t>(kIndexNodeSize);
}

int CompareKeys(const char* pszLeft, const char* pszRight)
{
    // strcmp compares the characters as unsigned char, which is the key order; the
    // library's version compares many bytes at a time.
    return std::strcmp(pszLeft, pszRight);
}

void UpperCaseAscii(char* pszText)
{
    for (char* p = pszText; *p != '\0'; ++p)
    {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
}

void NormalizeKey(char* pszName)
{
    std::size_t nLength = std::strlen(pszName);
    if (nLength <= kMaxPaddedNameLength)
    {
        while (nLength < kPaddedKeyLength)
            pszName[nLength++] = ' ';
        pszName[nLength] = '\0';
    }
    UpperCaseAscii(pszName);
}
