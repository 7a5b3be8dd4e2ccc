// Little-endian bytes of the help file: an appending writer and a bounded reader with a sticky failure flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using HelpBytes = std::vector<unsigned char>;

// A view of bytes that someone else owns.
struct HelpSpan
{
    const unsigned char* m_pData = nullptr;
    std::size_t m_nSize = 0;
};

inline HelpSpan SpanOf(const HelpBytes& bytes)
{
    return HelpSpan{bytes.data(), bytes.size()};
}

// Overwrites the four bytes at nAt of bytes already written with nValue,
// little-endian (a size or a link known only later). False, nothing written, when
// they are not all there.
bool PatchInt32(HelpBytes& bytes, std::size_t nAt, int32_t nValue);

// Appends integers little-endian, strings with their NUL, and raw bytes.
class CHelpByteWriter
{
public:
    void PutByte(unsigned int nValue) { m_bytes.push_back(static_cast<unsigned char>(nValue & 0xFFu)); }
    void PutUInt16(unsigned int nValue);
    void PutInt16(int nValue) { PutUInt16(static_cast<unsigned int>(nValue) & 0xFFFFu); }
    void PutUInt32(uint32_t nValue);
    void PutInt32(int32_t nValue) { PutUInt32(static_cast<uint32_t>(nValue)); }
    void PutStringZ(const std::string& str);
    // Exactly nSize bytes: str cut or padded with NULs.
    void PutFixedString(const std::string& str, std::size_t nSize);
    void PutBytes(const unsigned char* p, std::size_t nSize) { m_bytes.insert(m_bytes.end(), p, p + nSize); }
    void PutBytes(const HelpBytes& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void PutZeros(std::size_t nCount) { m_bytes.insert(m_bytes.end(), nCount, 0); }

    // Overwrites four bytes already written at nAt (a size or link known only
    // later); false, nothing written, when they have not all been written.
    bool PatchInt32(std::size_t nAt, int32_t nValue) { return ::PatchInt32(m_bytes, nAt, nValue); }

    std::size_t Size() const { return m_bytes.size(); }
    const HelpBytes& Bytes() const { return m_bytes; }
    HelpBytes Take() { return std::move(m_bytes); }

private:
    HelpBytes m_bytes;
};

// Reads from a span, never outside it. A read past the end returns 0 (or an empty
// string) and sets the failure flag, which stays set: callers read a whole
// structure and check Ok() once.
class CHelpByteReader
{
public:
    explicit CHelpByteReader(HelpSpan span) : m_span(span) {}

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

    HelpSpan m_span;
    std::size_t m_nAt = 0;
    bool m_bOk = true;
};
