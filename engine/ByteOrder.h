// Little-endian 32-bit integers as the database files store them, read and written byte by byte.
#pragma once

#include <cstdint>

// Reads the int32 stored little-endian at p[0..3].
inline int32_t ReadInt32Le(const unsigned char* p)
{
    const uint32_t nValue = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                            (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(nValue);
}

// Stores nValue little-endian at p[0..3].
inline void WriteInt32Le(unsigned char* p, int32_t nValue)
{
    const uint32_t nBits = static_cast<uint32_t>(nValue);
    p[0] = static_cast<unsigned char>(nBits & 0xFFu);
    p[1] = static_cast<unsigned char>((nBits >> 8) & 0xFFu);
    p[2] = static_cast<unsigned char>((nBits >> 16) & 0xFFu);
    p[3] = static_cast<unsigned char>((nBits >> 24) & 0xFFu);
}
