// Positioning a buffered read stream with as few system calls as the C library allows.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Every fseek costs at least one system call (the library re-synchronises the
// descriptor even when the target lies in its buffer), and an fseek on a stream
// whose buffer is empty reads the bytes up to the target separately before it
// reads a buffer at the target. A read stream that tracks its own position can do
// better: a target a little ahead is reached by reading forward (out of the buffer,
// or with one sequential read), and any other target by seeking to the start of the
// buffer-sized block that holds it, then reading forward within that block.
//
// CStreamPosition keeps the position of one stream that is only read (fread, fgetc)
// and positioned through it. nBlockSize is the size of the stream's buffer (setvbuf).
class CStreamPosition
{
public:
    CStreamPosition() : m_nPosition(-1), m_nBlockSize(1) {}

    // A stream just opened for reading: at offset 0.
    void Reset(std::size_t nBlockSize)
    {
        m_nPosition = 0;
        m_nBlockSize = nBlockSize > 0 ? static_cast<int64_t>(nBlockSize) : 1;
    }
    // The position is not known (after an fseek relative to the end, say).
    void Forget() { m_nPosition = -1; }
    void Set(int64_t nPosition) { m_nPosition = nPosition; }

    // After reading nCount bytes (what fread returned; 1 for a byte fgetc gave).
    void Advance(std::size_t nCount)
    {
        if (m_nPosition >= 0)
            m_nPosition += static_cast<int64_t>(nCount);
    }

    // Positions pFile at nTarget (>= 0). False when the stream cannot get there: the
    // seek failed, or the file ends before nTarget; the stream then reads nothing
    // more until it is positioned again, and the position is forgotten.
    bool SeekTo(std::FILE* pFile, int64_t nTarget)
    {
        if (nTarget < 0)
            return false;
        if (m_nPosition < 0 || nTarget < m_nPosition || nTarget - m_nPosition > m_nBlockSize)
        {
            const int64_t nBlock = nTarget - nTarget % m_nBlockSize;
            if (nBlock > static_cast<int64_t>(LONG_MAX) ||
                std::fseek(pFile, static_cast<long>(nBlock), SEEK_SET) != 0)
            {
                m_nPosition = -1;
                return false;
            }
            m_nPosition = nBlock;
        }
        // Read forward to the target: from the buffer, or with sequential reads.
        unsigned char abSkip[4096];
        while (m_nPosition < nTarget)
        {
            const int64_t nLeft = nTarget - m_nPosition;
            const std::size_t nWant = nLeft < static_cast<int64_t>(sizeof(abSkip))
                                          ? static_cast<std::size_t>(nLeft)
                                          : sizeof(abSkip);
            const std::size_t nGot = std::fread(abSkip, 1, nWant, pFile);
            m_nPosition += static_cast<int64_t>(nGot);
            if (nGot < nWant)
            {
                m_nPosition = -1;
                return false;
            }
        }
        return true;
    }

private:
    int64_t m_nPosition;  // -1 when not known
    int64_t m_nBlockSize;
};
