// CLargeBuffer: huge-page mappings on Linux, the heap elsewhere.
#include "tools/ngdb/LargeBuffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace
{
#if defined(__linux__)
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;  // smaller buffers come from the heap
#endif
}  // namespace

bool CLargeBuffer::Allocate(std::size_t nCapacity)
{
    // The old buffer goes first, so its bytes are not carried over and a failed call leaves the
    // object empty.
    Release();
    // malloc(0) may return null, which would read as a failure below, so an empty request asks for
    // one byte.
    if (nCapacity == 0)
        nCapacity = 1;
#if defined(__linux__)
    if (nCapacity >= kMapThreshold)
    {
        // Rounded up to whole huge pages: 5 MB gives 3 pages, so 6 MB are mapped while m_nCapacity
        // stays 5 MB.
        const std::size_t nMapped = (nCapacity + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
        void* pMapping = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pMapping == MAP_FAILED)
            return false;
        madvise(pMapping, nMapped, MADV_HUGEPAGE);  // a hint; without it the buffer still works
        m_pData = static_cast<unsigned char*>(pMapping);
        m_nMapped = nMapped;
        m_nCapacity = nCapacity;
        return true;
    }
#endif
    m_pData = static_cast<unsigned char*>(std::malloc(nCapacity));
    if (m_pData == nullptr)
        return false;
    m_nCapacity = nCapacity;
    return true;
}

void CLargeBuffer::Release()
{
#if defined(__linux__)
    // A nonzero m_nMapped marks a mapping. An empty object reaches free(nullptr), which does
    // nothing.
    if (m_nMapped > 0)
        munmap(m_pData, m_nMapped);
    else
#endif
        std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nMapped = 0;
}
