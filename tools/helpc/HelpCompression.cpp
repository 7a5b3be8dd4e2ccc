// The help format's compressed forms, both directions side by side: the compressed integers of a
// link's LinkData1 and the LZ77 of the topic blocks.
#include "tools/helpc/HelpCompression.h"

#include <algorithm>

// ---- compressed integers

void PutCompressedUShort(CByteWriter& writer, unsigned int nValue)
{
    // The lowest bit of the first byte tells the reader the width: 0 for one byte, 1 for two. 200
    // becomes 401, bytes 0x91 0x01, which read back as 72 + 128 * 1. Two bytes leave 15 bits for
    // the value, so it must not exceed 0x7FFF.
    if (nValue < 0x80)
    {
        writer.PutByte(nValue * 2);
    }
    else
    {
        writer.PutUInt16(nValue * 2 + 1);
    }
}

void PutCompressedShort(CByteWriter& writer, int nValue)
{
    // A bias makes the value non-negative before the shift: -1 is stored as 63 * 2 = 126. The long
    // form holds -0x4000 to 0x3FFF.
    if (nValue >= -0x40 && nValue < 0x40)
    {
        writer.PutByte(static_cast<unsigned int>(nValue + 0x40) * 2);
    }
    else
    {
        writer.PutUInt16(static_cast<unsigned int>(nValue + 0x4000) * 2 + 1);
    }
}

void PutCompressedULong(CByteWriter& writer, uint32_t nValue)
{
    // The short form is already two bytes here, so the flag is the lowest bit of the first 16-bit
    // word.
    if (nValue < 0x8000)
    {
        writer.PutUInt16(nValue * 2);
    }
    else
    {
        writer.PutUInt32(nValue * 2 + 1);
    }
}

void PutCompressedLong(CByteWriter& writer, int32_t nValue)
{
    if (nValue >= -0x4000 && nValue < 0x4000)
    {
        writer.PutUInt16(static_cast<unsigned int>(nValue + 0x4000) * 2);
    }
    else
    {
        writer.PutUInt32(static_cast<uint32_t>(nValue + 0x4000000) * 2 + 1);
    }
}

unsigned int GetCompressedUShort(CByteReader& reader)
{
    const unsigned int nFirst = reader.GetByte();
    if ((nFirst & 1) == 0)
    {
        return nFirst / 2;
    }
    return nFirst / 2 + 128 * reader.GetByte();
}

int GetCompressedShort(CByteReader& reader)
{
    const unsigned int nFirst = reader.GetByte();
    if ((nFirst & 1) == 0)
    {
        return static_cast<int>(nFirst / 2) - 0x40;
    }
    return static_cast<int>(nFirst / 2 + 128 * reader.GetByte()) - 0x4000;
}

uint32_t GetCompressedULong(CByteReader& reader)
{
    const uint32_t nFirst = reader.GetUInt16();
    if ((nFirst & 1) == 0)
    {
        return nFirst / 2;
    }
    // The first word gives the low 15 bits and the second those above: 0x8000 is written as
    // 0x00010001 and read as 0 + 0x8000 * 1.
    return nFirst / 2 + 0x8000u * reader.GetUInt16();
}

int32_t GetCompressedLong(CByteReader& reader)
{
    const uint32_t nFirst = reader.GetUInt16();
    if ((nFirst & 1) == 0)
    {
        return static_cast<int32_t>(nFirst / 2) - 0x4000;
    }
    return static_cast<int32_t>(nFirst / 2 + 0x8000u * reader.GetUInt16()) - 0x4000000;
}

// ---- LZ77 of the topic blocks

ByteVector CompressLiterals(const unsigned char* p, std::size_t nSize)
{
    CByteWriter writer;
    // Nothing is matched, so the result grows by one byte per started group of eight: 20 bytes
    // become 23, and empty input stays empty.
    for (std::size_t i = 0; i < nSize; i += 8)
    {
        writer.PutByte(0);  // eight literals follow (or fewer at the end)
        writer.PutBytes(p + i, std::min<std::size_t>(8, nSize - i));
    }
    return writer.Take();
}

bool DecompressLz77(ByteSpan in, std::size_t nLimit, ByteVector& out)
{
    out.clear();
    CByteReader reader(in);
    while (!reader.AtEnd())
    {
        const unsigned int nFlags = reader.GetByte();
        // The last group may hold fewer than eight items; its leftover flag bits are ignored.
        for (int nBit = 0; nBit < 8 && !reader.AtEnd(); ++nBit)
        {
            if ((nFlags & (1u << nBit)) == 0)
            {
                if (out.size() >= nLimit)
                {
                    return false;
                }
                out.push_back(static_cast<unsigned char>(reader.GetByte()));
                continue;
            }
            const unsigned int nPair = reader.GetUInt16();
            // The pair 0x2003 means 5 bytes from 4 back.
            const std::size_t nDistance = (nPair & 0x0FFFu) + 1;
            const std::size_t nLength = (nPair >> 12) + 3;
            // The subtraction cannot wrap, because out never grows beyond nLimit.
            if (!reader.Ok() || nDistance > out.size() || nLength > nLimit - out.size())
            {
                return false;
            }
            // Copying must go byte by byte, as a copy may overlap its own output: after "ab",
            // distance 2 and length 5 give "abababa".
            for (std::size_t i = 0; i < nLength; ++i)
            {
                out.push_back(out[out.size() - nDistance]);
            }
        }
    }
    return reader.Ok();
}
