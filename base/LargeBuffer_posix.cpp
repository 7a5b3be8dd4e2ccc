// base: CLargeBuffer on POSIX: huge-page mappings for large buffers (the heap holds the small ones).
#include "base/LargeBuffer.h"

#include <sys/mman.h>

namespace
{
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;  // smaller buffers come from the heap
}  // namespace

bool CLargeBuffer::MapPages(std::size_t nCapacity, unsigned char*& pData, std::size_t& nMapped)
{
    if (nCapacity < kMapThreshold)
        return false;
    pData = nullptr;
    nMapped = (nCapacity + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    void* pMapping = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pMapping == MAP_FAILED)
        return true;
#if defined(MADV_HUGEPAGE)
    madvise(pMapping, nMapped, MADV_HUGEPAGE);  // a hint; without it the buffer still works
#endif
    pData = static_cast<unsigned char*>(pMapping);
    return true;
}

void CLargeBuffer::UnmapPages(unsigned char* pData, std::size_t nMapped)
{
    munmap(pData, nMapped);
}

bool CLargeBuffer::RemapPages(std::size_t nCapacity, unsigned char*& pData, std::size_t& nMapped)
{
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
    const std::size_t nLength = (nCapacity + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    void* pMapping = mremap(pData, nMapped, nLength, MREMAP_MAYMOVE);
    if (pMapping == MAP_FAILED)
        return false;
#if defined(MADV_HUGEPAGE)
    madvise(pMapping, nLength, MADV_HUGEPAGE);  // a hint, as for a new mapping
#endif
    pData = static_cast<unsigned char*>(pMapping);
    nMapped = nLength;
    return true;
#else
    (void)nCapacity;
    (void)pData;
    (void)nMapped;
    return false;
#endif
}
