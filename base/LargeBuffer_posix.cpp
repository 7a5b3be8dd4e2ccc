// base: CLargeBuffer on POSIX: huge-page mappings for large buffers, the heap for small ones.
#include "base/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace
{
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;  // smaller buffers come from the heap
}  // namespace

bool CLargeBuffer::Allocate(std::size_t nCapacity)
{
    Release();
    if (nCapacity == 0)
        nCapacity = 1;
    if (nCapacity >= kMapThreshold)
    {
        const std::size_t nMapped = (nCapacity + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
        void* pMapping = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pMapping == MAP_FAILED)
            return false;
#if defined(MADV_HUGEPAGE)
        madvise(pMapping, nMapped, MADV_HUGEPAGE);  // a hint; without it the buffer still works
#endif
        m_pData = static_cast<unsigned char*>(pMapping);
        m_nMapped = nMapped;
        m_nCapacity = nCapacity;
        return true;
    }
    m_pData = static_cast<unsigned char*>(std::malloc(nCapacity));
    if (m_pData == nullptr)
        return false;
    m_nCapacity = nCapacity;
    return true;
}

void CLargeBuffer::Release()
{
    if (m_nMapped > 0)
        munmap(m_pData, m_nMapped);
    else
        std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nMapped = 0;
}
