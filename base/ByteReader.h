// base: a reader of little-endian bytes that never reads outside its span, with a sticky failure flag.
#pragma once

#include "base/ByteSpan.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A read past the end returns 0 (or an empty string) and sets the failure flag,
// which stays set: callers read a whole structure and check Ok() once.
class CByteReader
{
public:
    explicit CByteReader(ByteSpan span) : m_span(span) {}

    unsigned int GetByte();
    unsigned int GetUInt16();
    int GetInt16();
    uint32_t GetUInt32();
    int32_t GetInt32() { return static_cast<int32_t>(GetUInt32()); }
    // A NUL-terminated string; fails when no NUL comes before the end.
    std::string GetStringZ();
    // nSize bytes holding a string that ends at its first NUL or fills them all.
    std::string GetFixedString(std::size_t nSize);
    void Skip(std::size_t nCount);
    // Moves to nAt (0 to Size()); fails beyond the end.
    void Seek(std::size_t nAt);

    bool Ok() const { return m_bOk; }
    bool AtEnd() const { return m_nAt >= m_span.m_nSize; }
    std::size_t Position() const { return m_nAt; }
    std::size_t Remaining() const { return m_span.m_nSize - m_nAt; }
    std::size_t Size() const { return m_span.m_nSize; }
    const unsigned char* Here() const { return m_span.m_pData + m_nAt; }
    void Fail() { m_bOk = false; }

private:
    // True when nCount more bytes are there; otherwise fails and moves to the end.
    bool Have(std::size_t nCount);

    ByteSpan m_span;
    std::size_t m_nAt = 0;
    bool m_bOk = true;
};
