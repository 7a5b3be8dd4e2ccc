// CByteWriter: large buffered writes to a file, or into memory for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class CByteWriter
{
public:
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    // Writes into memory (Bytes()).
    CByteWriter();
    // Writes to pFile (not owned), through a buffer of kBufferSize bytes.
    explicit CByteWriter(std::FILE* pFile);
    ~CByteWriter();

    CByteWriter(const CByteWriter&) = delete;
    CByteWriter& operator=(const CByteWriter&) = delete;

    void Write(const void* pData, std::size_t nSize);
    void WriteByte(unsigned char nByte);
    // Everything buffered goes to the file. False when a write failed, now or
    // earlier (the failure sticks).
    bool Flush();
    bool Failed() const { return m_bFailed; }
    // Bytes written so far (buffered ones included).
    int64_t Position() const { return m_nPosition; }
    // The memory writer's bytes.
    const std::vector<unsigned char>& Bytes() const { return m_vecBuffer; }
    // Room for nSize bytes in the memory writer, so that it grows without copies.
    void Reserve(std::size_t nSize) { m_vecBuffer.reserve(nSize); }

private:
    std::FILE* m_pFile;
    std::vector<unsigned char> m_vecBuffer;
    int64_t m_nPosition;
    bool m_bFailed;
};
