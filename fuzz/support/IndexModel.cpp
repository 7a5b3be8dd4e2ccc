// The model index search: the documented descent, with every offset and key checked against the bytes in memory.
#include "fuzz/support/IndexModel.h"

#include "base/ByteOrder.h"
#include "engine/IndexFormat.h"

#include <cstring>
#include <vector>

namespace fuzzsupport
{
namespace
{
// Key order: unsigned bytes up to the NUL; both keys have a NUL.
int Compare(const char* pszLeft, const char* pszRight)
{
    std::size_t i = 0;
    while (pszLeft[i] != '\0' && pszLeft[i] == pszRight[i])
        ++i;
    // Comparing as unsigned puts bytes from 0x80 up after ASCII: 'z' against 0xE9 gives 122 - 233
    // = -111.
    return static_cast<int>(static_cast<unsigned char>(pszLeft[i])) -
           static_cast<int>(static_cast<unsigned char>(pszRight[i]));
}

const char* KeyOf(const unsigned char* pNode, int i)
{
    return reinterpret_cast<const char*>(pNode + kNodeEntriesAt +
                                         static_cast<std::size_t>(i) * kIndexEntrySize + kEntryKeyAt);
}

// Takes a 64-bit offset so that adding the node size to a large int32 cannot overflow, and keeps
// the final mark byte out of the node. With nSize 313 the last offset that fits is 160, since 160
// + 152 = 312.
bool ModelNodeAt(std::size_t nSize, int64_t nOffset)
{
    return nOffset >= static_cast<int64_t>(kIndexHeaderSize) &&
           nOffset + static_cast<int64_t>(kIndexNodeSize) <= static_cast<int64_t>(nSize) - 1;
}
}  // namespace

ModelHit ModelSearch(const unsigned char* pIndex, std::size_t nSize, const char* pKey)
{
    const ModelHit miss{-1, 0};
    if (std::memchr(pKey, 0, kIndexKeySize) == nullptr || nSize < kIndexHeaderSize + kIndexMarkSize)
        return miss;
    // The size check above keeps this subtraction from wrapping. More steps than nodes that fit
    // mean a cycle: 313 bytes give (313 - 9) / 152 = 2 steps.
    const std::size_t nMaxSteps = (nSize - kIndexHeaderSize - kIndexMarkSize) / kIndexNodeSize;
    std::size_t nSteps = 0;
    int32_t nOffset = ReadInt32Le(pIndex);
    while (nOffset != kNoOffset)
    {
        if (++nSteps > nMaxSteps || !ModelNodeAt(nSize, nOffset))
            return miss;
        const unsigned char* pNode = pIndex + nOffset;
        const int32_t n = ReadInt32Le(pNode);
        if (n < 1 || n > kMaxNodeKeys)
            return miss;
        // Checks every key of the node, also those the halving would skip, because Compare has no
        // length limit and one bad key makes the whole search a miss.
        for (int i = 0; i < n; ++i)
        {
            if (std::memchr(KeyOf(pNode, i), 0, kIndexKeySize) == nullptr)
                return miss;
        }
        // The first position p with key <= entry p, found by halving as documented.
        int p = 0;
        if (Compare(pKey, KeyOf(pNode, 0)) <= 0)
            p = 0;
        else if (Compare(pKey, KeyOf(pNode, n - 1)) > 0)
            p = n;
        else
        {
            // Keeps entry nLow < key <= entry nHigh, which the two end tests established. With
            // entries B, D, F, H and key E the pair goes from 0,3 to 1,3 to 1,2, so p is 2.
            int nLow = 0;
            int nHigh = n - 1;
            while (nHigh - nLow > 1)
            {
                const int nMid = (nLow + nHigh) / 2;
                if (Compare(pKey, KeyOf(pNode, nMid)) > 0)
                    nLow = nMid;
                else
                    nHigh = nMid;
            }
            p = nHigh;
        }
        if (p < n && Compare(pKey, KeyOf(pNode, p)) == 0)
        {
            const unsigned char* pEntry =
                pNode + kNodeEntriesAt + static_cast<std::size_t>(p) * kIndexEntrySize;
            return ModelHit{ReadInt32Le(pEntry + kEntryFirstRecordAt),
                            ReadInt32Le(pEntry + kEntryRecordCountAt)};
        }
        // A node has one more child than keys: child p leads to keys below entry p, and p == n to
        // those above the last entry.
        nOffset = ReadInt32Le(pNode + kNodeChildrenAt + static_cast<std::size_t>(p) * 4);
    }
    return miss;
}

// Walks depth first from a stack, so entries do not come in key order: a node's own entries come
// first, then the subtree of its last child. A node reached by two links is visited twice while
// the budget lasts.
std::size_t ForEachEntry(const unsigned char* pIndex, std::size_t nSize,
                         const std::function<void(const char* pKey, int32_t nFirst, int32_t nCount)>& fnVisit)
{
    if (nSize < kIndexHeaderSize + kIndexMarkSize)
        return 0;
    std::size_t nBudget = (nSize - kIndexHeaderSize - kIndexMarkSize) / kIndexNodeSize;
    std::size_t nVisited = 0;
    std::vector<int32_t> vecPending{ReadInt32Le(pIndex)};
    while (!vecPending.empty() && nBudget > 0)
    {
        const int32_t nOffset = vecPending.back();
        vecPending.pop_back();
        if (nOffset == kNoOffset || !ModelNodeAt(nSize, nOffset))
            continue;
        // Absent or misplaced children cost nothing, but a node with a bad key count still uses up
        // a step.
        --nBudget;
        const unsigned char* pNode = pIndex + nOffset;
        const int32_t n = ReadInt32Le(pNode);
        if (n < 1 || n > kMaxNodeKeys)
            continue;
        for (int i = 0; i < n; ++i)
        {
            const unsigned char* pEntry =
                pNode + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize;
            // Skips just this entry, where ModelSearch would end in a miss.
            if (std::memchr(KeyOf(pNode, i), 0, kIndexKeySize) == nullptr)
                continue;
            fnVisit(KeyOf(pNode, i), ReadInt32Le(pEntry + kEntryFirstRecordAt),
                    ReadInt32Le(pEntry + kEntryRecordCountAt));
            ++nVisited;
        }
        for (int i = 0; i <= n; ++i)
            vecPending.push_back(ReadInt32Le(pNode + kNodeChildrenAt + static_cast<std::size_t>(i) * 4));
    }
    return nVisited;
}
}  // namespace fuzzsupport
