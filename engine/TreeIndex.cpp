// CTreeIndex: opening, searching, walking and closing a ".tre" index with every link checked before use.
#include "engine/TreeIndex.h"

#include "base/ByteOrder.h"
#include "base/Platform.h"

#include <cerrno>
#include <cstring>

// Opens a key index from a file or a memory image and answers exact searches, ordered walks and
// next-smaller lookups. Load checks the end mark, takes the root offset from the header and keeps
// the root node decoded; later nodes come through ReadNode or SoundNodeInPlace, which refuse a
// node that is not whole and sound. The position found in a node serves both as the entry to
// compare and as the child link to follow. Walks keep their path in the caller's CIndexCursor.
// Descents and walks count nodes against the file's capacity, so looping links come to an end.
CTreeIndex::CTreeIndex(const char* pszPath, const CEngineContext& context)
    : CTreeIndex(pszPath, context, nullptr, nullptr)
{
}

CTreeIndex::CTreeIndex(const char* pszPath, const CEngineContext& context, bool (*pfnMayCreate)(void*),
                       void* pGuardUser)
    : m_context(context), m_nRootOffset(kNoOffset), m_nSecondWord(kNoOffset), m_ndRoot(EmptyIndexNode()),
      m_pSource(nullptr), m_pCreatedFile(nullptr), m_nFileLength(0), m_bMissing(false), m_bWrongFormat(false)
{
    if (!m_stream.Open(pszPath, kIndexReadBlockSize))
    {
        // Only a file that is not there is created: one that is there but cannot be
        // opened now (a lock, no handles left, a share reconnecting) would be emptied.
        if (errno != ENOENT)
        {
            m_context.ReportDamage("%s: cannot be opened (%s); left as it is", pszPath, std::strerror(errno));
            return;
        }
        if (pfnMayCreate != nullptr && !pfnMayCreate(pGuardUser))
        {
            m_bMissing = true;
            return;
        }
        // No index there: create an empty one. Read-only media leave no stream.
        m_pCreatedFile = PlatformOpenFile(pszPath, "w+b");
        if (m_pCreatedFile == nullptr)
            return;
        unsigned char abHeader[kIndexHeaderSize];
        EncodeIndexHeader(IndexHeader{m_nRootOffset, m_nSecondWord}, abHeader);
        if (std::fwrite(abHeader, 1, sizeof(abHeader), m_pCreatedFile) == sizeof(abHeader))
            m_nFileLength = static_cast<int64_t>(sizeof(abHeader));
        return;
    }
    m_pSource = &m_stream;
    Load();
}

CTreeIndex::CTreeIndex(const ByteSpan& image, const CEngineContext& context)
    : m_context(context), m_nRootOffset(kNoOffset), m_nSecondWord(kNoOffset), m_ndRoot(EmptyIndexNode()),
      m_pSource(nullptr), m_pCreatedFile(nullptr), m_nFileLength(0), m_bMissing(false), m_bWrongFormat(false)
{
    m_image.Open(image.m_pData, image.m_nSize);
    m_pSource = &m_image;
    Load();
}

CTreeIndex::~CTreeIndex()
{
    // Close sets m_pCreatedFile to null, so an earlier explicit call does not make the destructor
    // write the header again.
    Close();
}

void CTreeIndex::Load()
{
    // The header first: a stream just opened is at offset 0, so it needs no seek.
    // Then the mark, from the end (which also gives the length).
    unsigned char abHeader[kIndexHeaderSize];
    const bool bHeader = m_pSource->ReadAt(0, abHeader, sizeof(abHeader));
    unsigned char abMark[kIndexMarkSize] = {0};
    const bool bMark = m_pSource->ReadTail(abMark, sizeof(abMark), m_nFileLength);
    if (m_pSource->HadReadError())
    {
        // There, but not readable as a file (a folder of that name, an input/output
        // error): nothing to search, and nothing to end the program for.
        m_context.ReportDamage("index: cannot be read");
        m_nFileLength = 0;
        m_stream.Close();
        m_pSource = nullptr;
        return;
    }
    if (!bMark || abMark[0] != kIndexFormatMark)
    {
        m_bWrongFormat = true;
        if (bMark)
            m_context.ReportDamage("index: last byte %d, not the mark 4 (not an index)", abMark[0]);
        else
            m_context.ReportDamage("index: empty (not an index)");
        m_nFileLength = 0;
        return;
    }

    // A file too short for header and mark keeps the root "none": every search misses.
    if (m_nFileLength >= static_cast<int64_t>(kIndexHeaderSize + kIndexMarkSize) && bHeader)
    {
        const IndexHeader header = DecodeIndexHeader(abHeader);
        m_nRootOffset = header.m_nRootOffset;
        m_nSecondWord = header.m_nSecondWord;
    }
    else
    {
        m_context.ReportDamage("index: %lld bytes, too short for its header and mark",
                               static_cast<long long>(m_nFileLength));
    }
    if (m_nRootOffset != kNoOffset && !ReadNode(m_nRootOffset, m_ndRoot))
        m_ndRoot = EmptyIndexNode();
}

bool CTreeIndex::ReadNode(int32_t nOffset, IndexNode& node)
{
    if (nOffset == m_nRootOffset && m_ndRoot.m_nKeyCount > 0)
    {
        node = m_ndRoot;
        return true;
    }
    if (m_pSource == nullptr)
        return false;
    if (!IsValidNodeOffset(nOffset, m_nFileLength))
    {
        m_context.ReportDamage("index node at offset %ld: not a whole node inside the file (%lld bytes)",
                               static_cast<long>(nOffset), static_cast<long long>(m_nFileLength));
        return false;
    }
    // A file in memory is decoded where it lies; any other is read into abNode first.
    unsigned char abNode[kIndexNodeSize];
    const unsigned char* pNode = m_pSource->ViewAt(nOffset, sizeof(abNode));
    if (pNode == nullptr)
    {
        if (!m_pSource->ReadAt(nOffset, abNode, sizeof(abNode)))
        {
            m_context.ReportDamage("index node at offset %ld: cannot be read whole",
                                   static_cast<long>(nOffset));
            return false;
        }
        pNode = abNode;
    }
    if (DecodeIndexNode(pNode, node))
        return true;
    if (m_context.WantsDamage())
    {
        const IndexNodeFault fault = FindIndexNodeFault(pNode);
        if (fault.m_kind == IndexNodeFaultKind::KeyCount)
            m_context.ReportDamage("index node at offset %ld: key count %ld", static_cast<long>(nOffset),
                                   static_cast<long>(fault.m_nKeyCount));
        else if (fault.m_kind == IndexNodeFaultKind::KeyWithoutNul)
            m_context.ReportDamage("index node at offset %ld: key %d has no NUL in its %d bytes",
                                   static_cast<long>(nOffset), fault.m_nKey, static_cast<int>(kIndexKeySize));
    }
    return false;
}

int CTreeIndex::FindPosition(const IndexEntry& key, const IndexEntry* pEntries, int nCount)
{
    int nCompared = 0;
    return FindPosition(key.m_szKey, pEntries, nCount, nullptr, nCompared);
}

namespace
{
// FindPosition over keys given by position (decoded entries, or a node where it lies).
template <typename KeyOf>
int FindPositionOf(const char* pszKey, int nCount, KeyOf keyOf, int* pnCompared, int& nCompared)
{
    // The result is the first position whose key is not below pszKey, or nCount when pszKey is
    // above them all. Needs nCount of at least 1, since entry 0 is compared unconditionally, and
    // keys in ascending order.
    nCompared = 0;
    auto Compare = [&](int nEntry)
    {
        // Only the store is bounded; nCompared goes on counting. A node with one entry can take
        // two comparisons, as its first entry is also its last.
        if (pnCompared != nullptr && nCompared < kMaxNodeKeys)
            pnCompared[nCompared] = nEntry;
        ++nCompared;
        return CompareKeys(pszKey, keyOf(nEntry));
    };
    if (Compare(0) <= 0)
        return 0;
    if (Compare(nCount - 1) > 0)
        return nCount;
    int nLow = 0;
    int nHigh = nCount - 1;
    // Throughout, pszKey is above entry nLow and not above entry nHigh. For E among B, D, F, H the
    // bounds start at 0 and 3; D at 1 moves nLow to 1, F at 2 moves nHigh to 2, and 2 is returned,
    // the link between D and F.
    while (nHigh - nLow > 1)
    {
        const int nMid = (nLow + nHigh) / 2;
        if (Compare(nMid) > 0)
            nLow = nMid;
        else
            nHigh = nMid;
    }
    return nHigh;
}
}  // namespace

int CTreeIndex::FindPosition(const char* pszKey, const IndexEntry* pEntries, int nCount, int* pnCompared,
                             int& nCompared)
{
    return FindPositionOf(
        pszKey, nCount, [pEntries](int nEntry) { return pEntries[nEntry].m_szKey; }, pnCompared, nCompared);
}

const unsigned char* CTreeIndex::SoundNodeInPlace(int32_t nOffset)
{
    // Null is no error here and nothing is reported: the caller falls back to ReadNode, which
    // serves the cached root, reads from a file, or reports the damage.
    if (m_pSource == nullptr || (nOffset == m_nRootOffset && m_ndRoot.m_nKeyCount > 0) ||
        !IsValidNodeOffset(nOffset, m_nFileLength))
        return nullptr;
    const unsigned char* pNode = m_pSource->ViewAt(nOffset, kIndexNodeSize);
    return pNode != nullptr && SoundIndexNodeKeyCount(pNode) > 0 ? pNode : nullptr;
}

void CTreeIndex::Search(IndexEntry key, int32_t& nFirstRecord, int32_t& nRecordCount)
{
    Search(key, nFirstRecord, nRecordCount, nullptr, nullptr);
}

void CTreeIndex::Search(IndexEntry key, int32_t& nFirstRecord, int32_t& nRecordCount,
                        SearchObserver pfnObserver, void* pUser)
{
    // Set first, so that each early return below, whether for a bad key, a damaged node or a loop,
    // reads as a plain miss.
    nFirstRecord = kNoOffset;
    nRecordCount = 0;
    // The comparisons treat the key as a C string, so one without a NUL inside its field is turned
    // away.
    if (std::memchr(key.m_szKey, '\0', sizeof(key.m_szKey)) == nullptr)
        return;

    // A sound descent visits each node at most once, so more steps than the file
    // has nodes means the links form a cycle.
    const int64_t nMaxSteps = IndexNodeCapacity(m_nFileLength);
    int64_t nSteps = 0;
    auto LinksLoop = [&](int32_t nAt)
    {
        m_context.ReportDamage("index: a descent reaches more nodes than the file holds (%lld) at offset "
                               "%ld: the links loop",
                               static_cast<long long>(nMaxSteps), static_cast<long>(nAt));
    };
    IndexNode node;
    int32_t nOffset = m_nRootOffset;
    while (nOffset != kNoOffset)
    {
        // Unobserved, a sound node of a file in memory is searched where it lies: the
        // same keys and links as its decoded form, without decoding the whole node.
        const unsigned char* pInPlace = pfnObserver == nullptr ? SoundNodeInPlace(nOffset) : nullptr;
        if (pInPlace != nullptr)
        {
            // With room for 3 nodes in the file, the fourth step is the one reported as a loop.
            if (++nSteps > nMaxSteps)
            {
                LinksLoop(nOffset);
                return;
            }
            const int nCount = ReadInt32Le(pInPlace + kNodeKeyCountAt);
            int nCompared = 0;
            const int nPosition = FindPositionOf(
                key.m_szKey, nCount, [pInPlace](int nEntry) { return IndexNodeKeyAt(pInPlace, nEntry); },
                nullptr, nCompared);
            // A position equal to nCount has no entry, so the bound is tested before the key is
            // compared. The same order is kept in the decoded branch below.
            if (nPosition < nCount && CompareKeys(key.m_szKey, IndexNodeKeyAt(pInPlace, nPosition)) == 0)
            {
                const unsigned char* pEntry =
                    pInPlace + kNodeEntriesAt + static_cast<std::size_t>(nPosition) * kIndexEntrySize;
                nFirstRecord = ReadInt32Le(pEntry + kEntryFirstRecordAt);
                nRecordCount = ReadInt32Le(pEntry + kEntryRecordCountAt);
                return;
            }
            // A node with nCount entries has nCount + 1 links of 4 bytes each, so nCount is a
            // valid link number and leads to the keys above the last entry.
            nOffset = ReadInt32Le(pInPlace + kNodeChildrenAt + static_cast<std::size_t>(nPosition) * 4);
            continue;
        }

        SearchStep step{};
        step.m_nOffset = nOffset;
        step.m_nNext = kNoOffset;
        // The link is checked (and the node read) first, so that a link out of the
        // file is reported as that; a sound link beyond the step cap is a loop.
        bool bUsable = ReadNode(nOffset, node);
        if (bUsable && ++nSteps > nMaxSteps)
        {
            LinksLoop(nOffset);
            bUsable = false;
        }
        if (!bUsable)
        {
            // The observer also hears of the node that could not be used, with the offset that led
            // there and no next link, before the search ends as a miss.
            if (pfnObserver != nullptr)
                pfnObserver(pUser, step);
            return;
        }
        const int nCount = node.m_nKeyCount;
        const int nPosition =
            FindPosition(key.m_szKey, node.m_aEntries, nCount, step.m_anCompared, step.m_nCompared);
        const bool bMatch =
            nPosition < nCount && CompareKeys(key.m_szKey, node.m_aEntries[nPosition].m_szKey) == 0;
        if (pfnObserver != nullptr)
        {
            // Points at the local node, which the next step overwrites, so an observer must copy
            // what it wants to keep beyond the call.
            step.m_pNode = &node;
            step.m_nPosition = nPosition;
            step.m_bMatch = bMatch;
            step.m_nNext = bMatch ? kNoOffset : node.m_anChildren[nPosition];
            pfnObserver(pUser, step);
        }
        if (bMatch)
        {
            nFirstRecord = node.m_aEntries[nPosition].m_nFirstRecord;
            nRecordCount = node.m_aEntries[nPosition].m_nRecordCount;
            return;
        }
        nOffset = node.m_anChildren[nPosition];
    }
}

bool CTreeIndex::PushNode(CIndexCursor& cursor, int32_t nOffset)
{
    // Depth is raised only at the end, so a failed push adds no level. It may still have
    // overwritten the free frame, and callers end the walk on false.
    if (cursor.m_nDepth >= CIndexCursor::kMaxDepth)
    {
        m_context.ReportDamage("index node at offset %ld: deeper than %d levels", static_cast<long>(nOffset),
                               CIndexCursor::kMaxDepth);
        return false;
    }
    CIndexCursor::Frame& frame = cursor.m_aFrames[cursor.m_nDepth];
    if (!ReadNode(nOffset, frame.m_node))
        return false;
    // Counts nodes over the whole walk since SeekAtLeast, not just the current path. A sound walk
    // enters a node once, so this also catches links that lead repeatedly into the same subtree
    // without ever getting deep.
    if (++cursor.m_nReads > IndexNodeCapacity(m_nFileLength))
    {
        m_context.ReportDamage("index: a walk reaches more nodes than the file holds (%lld) at offset %ld: "
                               "the links loop",
                               static_cast<long long>(IndexNodeCapacity(m_nFileLength)),
                               static_cast<long>(nOffset));
        return false;
    }
    frame.m_nOffset = nOffset;
    frame.m_nPosition = 0;
    ++cursor.m_nDepth;
    return true;
}

bool CTreeIndex::EndWalk(CIndexCursor& cursor)
{
    // Depth 0 is the state without a current entry. Returning false lets callers end the walk and
    // report it in one statement.
    cursor.m_nDepth = 0;
    return false;
}

// Brings the top frame onto a real entry after a seek or a step. If a leaf of 3 entries stands at
// position 3, it is dropped, and a parent at position 1 continues with its entry 1.
bool CTreeIndex::Settle(CIndexCursor& cursor)
{
    // A frame whose position has passed its last entry is done: its parent's entry
    // at the link it went down comes next.
    while (cursor.m_nDepth > 0 && cursor.m_aFrames[cursor.m_nDepth - 1].m_nPosition >=
                                      cursor.m_aFrames[cursor.m_nDepth - 1].m_node.m_nKeyCount)
        --cursor.m_nDepth;
    // All frames were used up: the walk has passed the last key, or the index is empty. This is a
    // normal end and is not reported.
    if (cursor.m_nDepth == 0)
        return false;
    const char* pszKey = cursor.Entry().m_szKey;
    // Keys must rise strictly, so an equal key ends the walk too. The first key after a seek has
    // nothing to be compared with.
    if (cursor.m_bHasLast && CompareKeys(pszKey, cursor.m_szLast) <= 0)
    {
        const CIndexCursor::Frame& frame = cursor.m_aFrames[cursor.m_nDepth - 1];
        m_context.ReportDamage("index node at offset %ld: entry %d is out of key order",
                               static_cast<long>(frame.m_nOffset), frame.m_nPosition);
        return EndWalk(cursor);
    }
    // Copied rather than pointed to, because later pushes reuse the frame that holds this key.
    std::memcpy(cursor.m_szLast, pszKey, kIndexKeySize);
    cursor.m_bHasLast = true;
    return true;
}

bool CTreeIndex::SeekAtLeast(const char* pszKey, CIndexCursor& cursor)
{
    // The cursor is cleared before the key is checked, so one that held an earlier walk does not
    // keep its old entry when the key is refused.
    cursor.m_nDepth = 0;
    cursor.m_nReads = 0;
    cursor.m_bHasLast = false;
    if (pszKey == nullptr || std::memchr(pszKey, '\0', kIndexKeySize) == nullptr)
        return false;
    int32_t nOffset = m_nRootOffset;
    while (nOffset != kNoOffset)
    {
        if (!PushNode(cursor, nOffset))
            return EndWalk(cursor);
        CIndexCursor::Frame& frame = cursor.m_aFrames[cursor.m_nDepth - 1];
        int nCompared = 0;
        const int nCount = frame.m_node.m_nKeyCount;
        const int nPosition = FindPosition(pszKey, frame.m_node.m_aEntries, nCount, nullptr, nCompared);
        // Kept in each frame on the way down: the link taken has the same number as the entry that
        // follows its subtree, so Settle can resume there once the child is used up.
        frame.m_nPosition = nPosition;
        // An exact match is itself the first key not below pszKey, so the subtree to its left,
        // which holds smaller keys, is not entered.
        if (nPosition < nCount && CompareKeys(pszKey, frame.m_node.m_aEntries[nPosition].m_szKey) == 0)
            break;
        nOffset = frame.m_node.m_anChildren[nPosition];
    }
    return Settle(cursor);
}

bool CTreeIndex::Next(CIndexCursor& cursor)
{
    if (!cursor.IsValid())
        return false;
    CIndexCursor::Frame& frame = cursor.m_aFrames[cursor.m_nDepth - 1];
    // Stays within the links, since a valid cursor stood below the key count. After entry 2 the
    // step goes to link 3, whose subtree lies between entries 2 and 3.
    ++frame.m_nPosition;
    // The next key is the leftmost of the subtree behind the current entry, if any.
    int32_t nOffset = frame.m_node.m_anChildren[frame.m_nPosition];
    while (nOffset != kNoOffset)
    {
        if (!PushNode(cursor, nOffset))
            return EndWalk(cursor);
        // PushNode starts the new frame at position 0, so following link 0 keeps position and link
        // in step down to the leftmost leaf.
        nOffset = cursor.m_aFrames[cursor.m_nDepth - 1].m_node.m_anChildren[0];
    }
    return Settle(cursor);
}

bool CTreeIndex::ReadEntry(int32_t nNodeOffset, int nSlot, IndexEntry& entry)
{
    IndexNode node;
    // The slot is checked only after the node is read, as its upper bound is that node's own key
    // count. On false, entry is left unchanged.
    if (!ReadNode(nNodeOffset, node) || nSlot < 0 || nSlot >= node.m_nKeyCount)
        return false;
    entry = node.m_aEntries[nSlot];
    return true;
}

// Finds the greatest key strictly below pszKey. The descent does not stop at a match, because that
// key may lie in the subtree to its left. For M in a root of D, M the candidate is D; link 1 leads
// to F, K, where the position is 2 and K replaces D.
bool CTreeIndex::FindBefore(const char* pszKey, IndexEntry& entry)
{
    if (pszKey == nullptr || std::memchr(pszKey, '\0', kIndexKeySize) == nullptr)
        return false;
    // Each node narrows the interval the key falls in; the entry just left of the
    // key's position in the deepest node that has one is the greatest smaller key.
    const int64_t nMaxSteps = IndexNodeCapacity(m_nFileLength);
    int64_t nSteps = 0;
    bool bFound = false;
    IndexNode node;
    int32_t nOffset = m_nRootOffset;
    while (nOffset != kNoOffset)
    {
        // A candidate may already have been written to entry when damage ends the descent, so
        // entry counts only when the result is true.
        if (!ReadNode(nOffset, node))
            return false;
        if (++nSteps > nMaxSteps)
        {
            m_context.ReportDamage("index: a descent reaches more nodes than the file holds (%lld) at offset "
                                   "%ld: the links loop",
                                   static_cast<long long>(nMaxSteps), static_cast<long>(nOffset));
            return false;
        }
        int nCompared = 0;
        const int nPosition = FindPosition(pszKey, node.m_aEntries, node.m_nKeyCount, nullptr, nCompared);
        // At position 0 this node has no smaller key, and the candidate from a node above stands.
        if (nPosition > 0)
        {
            entry = node.m_aEntries[nPosition - 1];
            bFound = true;
        }
        nOffset = node.m_anChildren[nPosition];
    }
    return bFound;
}

void CTreeIndex::Close()
{
    // Only an index created by this object is written to; one that was opened is left as it was.
    if (m_pCreatedFile != nullptr)
    {
        unsigned char abHeader[kIndexHeaderSize];
        EncodeIndexHeader(IndexHeader{m_nRootOffset, m_nSecondWord}, abHeader);
        if (std::fseek(m_pCreatedFile, 0, SEEK_SET) == 0)
            std::fwrite(abHeader, 1, sizeof(abHeader), m_pCreatedFile);
        // Stays EOF when the last byte cannot be reached, which also leads to an attempt to append
        // the mark. A mark already in last place is not written twice.
        int nLast = EOF;
        if (std::fseek(m_pCreatedFile, -1, SEEK_END) == 0)
            nLast = std::fgetc(m_pCreatedFile);
        // The seek is needed even after reading the last byte: C requires a positioning call
        // between reading and writing on an update stream.
        if (nLast != kIndexFormatMark && std::fseek(m_pCreatedFile, 0, SEEK_END) == 0)
            std::fputc(kIndexFormatMark, m_pCreatedFile);
        std::fclose(m_pCreatedFile);
        m_pCreatedFile = nullptr;
    }
    m_stream.Close();
    m_image.Close();
    // m_pSource points at m_stream or m_image, both closed now, so clearing it makes ReadNode
    // refuse further reads from the source.
    m_pSource = nullptr;
}
