// Encoding and decoding of the ".tre" index layout, key order and key form.
#include "engine/IndexFormat.h"

#include "base/ByteOrder.h"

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

namespace
{
// Whether the kIndexKeySize bytes at p hold a NUL: eight bytes at a time.
bool KeyFieldHasNul(const unsigned char* p)
{
    static_assert(kIndexKeySize % 8 == 0, "the key field is whole 8-byte words");
    uint64_t nAny = 0;
    for (std::size_t i = 0; i < kIndexKeySize; i += 8)
    {
        uint64_t nWord;
        std::memcpy(&nWord, p + i, sizeof(nWord));
        // A byte of nWord is zero exactly when its top bit ends up set here.
        nAny |= (nWord - 0x0101010101010101ULL) & ~nWord & 0x8080808080808080ULL;
    }
    return nAny != 0;
}
}  // namespace

IndexNodeFault FindIndexNodeFault(const unsigned char* p)
{
    IndexNodeFault fault = {IndexNodeFaultKind::None, ReadInt32Le(p + kNodeKeyCountAt), -1};
    if (fault.m_nKeyCount < 1 || fault.m_nKeyCount > kMaxNodeKeys)
    {
        fault.m_kind = IndexNodeFaultKind::KeyCount;
        return fault;
    }
    for (int i = 0; i < fault.m_nKeyCount; ++i)
    {
        if (!KeyFieldHasNul(reinterpret_cast<const unsigned char*>(IndexNodeKeyAt(p, i))))
        {
            fault.m_kind = IndexNodeFaultKind::KeyWithoutNul;
            fault.m_nKey = i;
            return fault;
        }
    }
    return fault;
}

int SoundIndexNodeKeyCount(const unsigned char* p)
{
    const IndexNodeFault fault = FindIndexNodeFault(p);
    return fault.m_kind == IndexNodeFaultKind::None ? fault.m_nKeyCount : 0;
}

bool DecodeIndexNode(const unsigned char* p, IndexNode& node)
{
    // The entries and links of a sound node, then the unused slots emptied as
    // EmptyIndexNode leaves them; a node with a fault is left empty.
    const int nKeyCount = SoundIndexNodeKeyCount(p);
    if (nKeyCount == 0)
    {
        node = EmptyIndexNode();
        return false;
    }
    node.m_nKeyCount = nKeyCount;
    for (int i = 0; i < nKeyCount; ++i)
        node.m_aEntries[i] =
            DecodeIndexEntry(p + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize);
    if (nKeyCount < kMaxNodeKeys)
        std::memset(&node.m_aEntries[nKeyCount], 0,
                    static_cast<std::size_t>(kMaxNodeKeys - nKeyCount) * sizeof(IndexEntry));
    for (int i = 0; i <= nKeyCount; ++i)
        node.m_anChildren[i] = ReadInt32Le(p + kNodeChildrenAt + static_cast<std::size_t>(i) * 4);
    for (int i = nKeyCount + 1; i <= kMaxNodeKeys; ++i)
        node.m_anChildren[i] = kNoOffset;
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
