// base: CByteWriter, bytes written to a file through a large buffer, or built in memory (little-endian
// integers, strings with their NUL, raw bytes, and later patches of bytes already written).
#pragma once

#include "base/ByteSpan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CByteWriter
{
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    // Writes into memory (Bytes(), Take()).
    CByteWriter();
    // Writes to pFile (not owned), through a buffer of kBufferSize bytes.
    explicit CByteWriter(std::FILE* pFile);
    ~CByteWriter();

    CByteWriter(const CByteWriter&) = delete;
    CByteWriter& operator=(const CByteWriter&) = delete;

    void Write(const void* pData, std::size_t nSize);
    void WriteByte(unsigned char nByte);

    // The low byte of nValue.
    void PutByte(unsigned int nValue) { WriteByte(static_cast<unsigned char>(nValue & 0xFFu)); }
    void PutUInt16(unsigned int nValue);
    void PutInt16(int nValue) { PutUInt16(static_cast<unsigned int>(nValue) & 0xFFFFu); }
    void PutUInt32(uint32_t nValue);
    void PutInt32(int32_t nValue) { PutUInt32(static_cast<uint32_t>(nValue)); }
    void PutStringZ(const std::string& str);
    // Exactly nSize bytes: str cut or padded with NULs.
    void PutFixedString(const std::string& str, std::size_t nSize);
    void PutBytes(const unsigned char* p, std::size_t nSize) { Write(p, nSize); }
    void PutBytes(const ByteVector& vecBytes) { Write(vecBytes.data(), vecBytes.size()); }
    void PutZeros(std::size_t nCount);

    // Overwrites four bytes already written at nAt in memory (a size or link known
    // only later); false, nothing written, when they have not all been written or
    // the writer writes to a file.
    bool PatchInt32(std::size_t nAt, int32_t nValue);

    // Everything buffered goes to the file. False when a write failed, now or
    // earlier (the failure sticks).
    bool Flush();
    bool Failed() const { return m_bFailed; }
    // Bytes written so far (buffered ones included).
    int64_t Position() const { return m_nPosition; }
    // The memory writer's bytes.
    std::size_t Size() const { return m_vecBuffer.size(); }
    const ByteVector& Bytes() const { return m_vecBuffer; }
    ByteVector Take();
    // Room for nSize bytes in the memory writer, so that it grows without copies.
    void Reserve(std::size_t nSize) { m_vecBuffer.reserve(nSize); }

private:
    std::FILE* m_pFile;
    ByteVector m_vecBuffer;
    int64_t m_nPosition;
    bool m_bFailed;
};
