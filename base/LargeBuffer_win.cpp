// base: CLargeBuffer on Windows: no mapping; the heap holds every buffer.
#include "base/LargeBuffer.h"

bool CLargeBuffer::MapPages(std::size_t /*nCapacity*/, unsigned char*& /*pData*/, std::size_t& /*nMapped*/)
{
    return false;
}

void CLargeBuffer::UnmapPages(unsigned char* /*pData*/, std::size_t /*nMapped*/) {}

bool CLargeBuffer::RemapPages(std::size_t /*nCapacity*/, unsigned char*& /*pData*/, std::size_t& /*nMapped*/)
{
    return false;
}
