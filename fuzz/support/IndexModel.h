// A model of the index search written from the file layout alone, over the file's bytes in memory, to compare the engine with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace fuzzsupport
{
struct ModelHit
{
    int32_t m_nFirst;  // -1 on a miss
    int32_t m_nCount;  // 0 on a miss
};

// Searches the index file pIndex[0..nSize) (its last byte is the mark 4) for the key
// in pKey's 24 bytes, with the engine's rules for damage: a key without a NUL, a node
// that does not lie wholly between header and mark, a key count outside 1 to 4, a key
// without a NUL, or more steps than (nSize - 9) / 152: a miss.
ModelHit ModelSearch(const unsigned char* pIndex, std::size_t nSize, const char* pKey);

// Calls fnVisit(key, first, count) for every entry with a NUL-terminated key of the
// nodes reached from the root, passing over damaged nodes and visiting at most
// (nSize - 9) / 152 nodes (so a cycle ends too). Returns the entries visited.
std::size_t
ForEachEntry(const unsigned char* pIndex, std::size_t nSize,
             const std::function<void(const char* pKey, int32_t nFirst, int32_t nCount)>& fnVisit);
}  // namespace fuzzsupport
