// base: CLargeBuffer on Windows: the heap.
#include "base/LargeBuffer.h"

#include <cstdlib>

bool CLargeBuffer::Allocate(std::size_t nCapacity)
{
    Release();
    if (nCapacity == 0)
        nCapacity = 1;
    m_pData = static_cast<unsigned char*>(std::malloc(nCapacity));
    if (m_pData == nullptr)
        return false;
    m_nCapacity = nCapacity;
    return true;
}

void CLargeBuffer::Release()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nCapacity = 0;
    m_nMapped = 0;
}
