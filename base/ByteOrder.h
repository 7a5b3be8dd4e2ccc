// base: little-endian 16- and 32-bit integers, as the database and help files store them, byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads the uint16 stored little-endian at p[0..1].
inline unsigned int ReadUInt16Le(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8);
}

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

// Overwrites the four bytes at nAt of bytes already written (a size or a link
// known only later). False, nothing written, when they are not all there.
inline bool PatchInt32Le(std::vector<unsigned char>& vecBytes, std::size_t nAt, int32_t nValue)
{
    if (nAt > vecBytes.size() || vecBytes.size() - nAt < 4)
        return false;
    WriteInt32Le(vecBytes.data() + nAt, nValue);
    return true;
}
