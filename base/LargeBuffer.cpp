// base: CLargeBuffer's portable half: the heap, for every buffer that the platform does not map.
#include "base/LargeBuffer.h"

#include <cstdlib>
#include <cstring>

// Memory comes from the platform's mapping where MapPages takes the request, and from malloc
// otherwise. A nonzero m_nMapped marks a mapping, and Release chooses between UnmapPages and free
// by it, so the three members must change together.
bool CLargeBuffer::Allocate(std::size_t nCapacity)
{
    Release();
    // malloc(0) may return null, which would read as no memory.
    if (nCapacity == 0)
        nCapacity = 1;
    unsigned char* pData = nullptr;
    std::size_t nMapped = 0;
    if (!MapPages(nCapacity, pData, nMapped))
    {
        pData = static_cast<unsigned char*>(std::malloc(nCapacity));
        nMapped = 0;
    }
    if (pData == nullptr)
        return false;
    m_pData = pData;
    m_nCapacity = nCapacity;
    m_nMapped = nMapped;
    return true;
}

bool CLargeBuffer::Grow(std::size_t nCapacity, std::size_t nKeep)
{
    if (m_nMapped > 0 && RemapPages(nCapacity, m_pData, m_nMapped))
    {
        m_nCapacity = nCapacity;
        return true;
    }
    CLargeBuffer larger;
    if (!larger.Allocate(nCapacity))
        return false;
    if (nKeep > 0)
        std::memcpy(larger.m_pData, m_pData, nKeep);
    // The old memory is now in larger, whose destructor releases it.
    Swap(larger);
    return true;
}

void CLargeBuffer::Release()
{
    if (m_nMapped > 0)
        UnmapPages(m_pData, m_nMapped);
    else
        std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nMapped = 0;
}
