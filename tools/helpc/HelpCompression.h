// The help format's compressed forms: the integers of a link's LinkData1 and the LZ77 of the topic blocks.
#pragma once

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

#include <cstddef>
#include <cstdint>

// The help format's compressed integers (LinkData1), as writers and readers use them.
void PutCompressedUShort(CByteWriter& writer, unsigned int nValue);
void PutCompressedShort(CByteWriter& writer, int nValue);
void PutCompressedULong(CByteWriter& writer, uint32_t nValue);
void PutCompressedLong(CByteWriter& writer, int32_t nValue);
unsigned int GetCompressedUShort(CByteReader& reader);
int GetCompressedShort(CByteReader& reader);
uint32_t GetCompressedULong(CByteReader& reader);
int32_t GetCompressedLong(CByteReader& reader);

// LZ77 as the topic blocks use it: each flag byte, lowest bit first, says whether
// one literal byte follows (0) or a 16-bit pair (1) of a 12-bit distance d and a
// 4-bit length l: copy l + 3 bytes from d + 1 bytes back. The decoder writes at
// most nLimit bytes and refuses a distance that reaches before the start.
ByteVector CompressLiterals(const unsigned char* p, std::size_t nSize);
bool DecompressLz77(ByteSpan in, std::size_t nLimit, ByteVector& out);
