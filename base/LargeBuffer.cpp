// base: CLargeBuffer's portable half: the heap, for every buffer that the platform does not map.
#include "base/LargeBuffer.h"

#include <cstdlib>

bool CLargeBuffer::Allocate(std::size_t nCapacity)
{
    Release();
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
