// Names database engine: the byte sources every read of a table file goes through (a buffered stream or an image).
#pragma once

#include "base/ByteSpan.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The index, the record file and the text file are read through this seam, so that
// one search, one record decode and one line read serve the viewer (buffered
// streams, reopened at every lookup) and the tools, fuzzers and tests (images of
// the files in memory). Every read is bounded: a source never hands out a byte
// that is not in its file, and a read that cannot be served whole says so.
class CByteSource
{
public:
    virtual ~CByteSource() = default;

    virtual bool IsOpen() const = 0;
    // The length of the file and its last nCount bytes (nCount >= 1). False when the
    // file is shorter than nCount bytes or cannot be read; nLength is then 0 unless
    // the length itself was learnt. Leaves the reading position behind the file.
    virtual bool ReadTail(unsigned char* pOut, std::size_t nCount, int64_t& nLength) = 0;
    // Exactly nCount bytes from nOffset into pOut; false (pOut unspecified) when they
    // are not all there.
    virtual bool ReadAt(int64_t nOffset, unsigned char* pOut, std::size_t nCount) = 0;
    // Positions the source for ReadByte; false when nOffset is not in the file or
    // cannot be reached (negative, behind the end).
    virtual bool SeekTo(int64_t nOffset) = 0;
    // The next byte (0 to 255) and the position one on, or EOF at the end of the file
    // or after a failed SeekTo.
    virtual int ReadByte() = 0;
    // Reads on from the position into pOut: up to and with the first byte
    // nDelimiter, or nMax bytes, or to the end of the file, whichever comes first.
    // Returns the bytes read (0 after a failed SeekTo).
    virtual std::size_t ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax) = 0;
    // The nCount bytes at nOffset where they lie, for a source that holds its file in
    // memory, with the position left as ReadAt leaves it; nullptr when the source has
    // no such view or the bytes are not all there (ReadAt then reads or refuses them).
    virtual const unsigned char* ViewAt(int64_t /*nOffset*/, std::size_t /*nCount*/) { return nullptr; }
    // The bytes from the position to the end of the file where they lie (nLeft of
    // them), for a source that holds its file in memory; nullptr (nLeft 0) for any
    // other source and after a failed SeekTo. The position stays: SeekTo moves it on.
    virtual const unsigned char* ViewRest(std::size_t& nLeft)
    {
        nLeft = 0;
        return nullptr;
    }
    // True when the last failure was a read error rather than the end of the file
    // (a folder in the file's place, an input/output error).
    virtual bool HadReadError() const { return false; }
};

// A file read through a buffer of this object's own, over a C stream that this
// object opens, owns and closes, with the position kept here so that no reader can
// forget to advance it.
//
// Every read of the file is one positional read (PlatformReadFileAt) of the
// buffer-sized block that holds the wanted byte, at a multiple of the buffer's size;
// a byte in the block already read costs nothing. A C stream's seek would cost a
// system call of its own before each read, even for a target in its buffer. Without
// a buffer (size 0) every read asks the file for just the bytes wanted.
class CStreamSource final : public CByteSource
{
public:
    static constexpr std::size_t kMaxBufferSize = 8192;

    CStreamSource();
    ~CStreamSource() override;
    CStreamSource(const CStreamSource&) = delete;
    CStreamSource& operator=(const CStreamSource&) = delete;

    // Opens pszPath for binary reading through PlatformOpenFile, with a buffer of
    // nBufferSize bytes (at most kMaxBufferSize; 0 reads unbuffered). False when it
    // cannot be opened; errno then tells why.
    bool Open(const char* pszPath, std::size_t nBufferSize);
    // The same for a stream the caller opened for binary reading (a tool with a path
    // in any character), which this object then owns and closes. False, the stream
    // closed, when pFile is nullptr.
    bool Adopt(std::FILE* pFile, std::size_t nBufferSize);
    void Close();

    bool IsOpen() const override { return m_pFile != nullptr; }
    bool ReadTail(unsigned char* pOut, std::size_t nCount, int64_t& nLength) override;
    bool ReadAt(int64_t nOffset, unsigned char* pOut, std::size_t nCount) override;
    bool SeekTo(int64_t nOffset) override;
    int ReadByte() override
    {
        if (m_pFile == nullptr || m_nPosition < 0)
            return EOF;
        if (!HoldsByteAt(m_nPosition) && !FillBlockOf(m_nPosition))
            return EOF;
        return m_abBuffer[m_nPosition++ - m_nBufferAt];
    }
    std::size_t ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax) override;
    bool HadReadError() const override { return m_bReadError; }

private:
    bool HoldsByteAt(int64_t nOffset) const
    {
        return nOffset >= m_nBufferAt && nOffset - m_nBufferAt < static_cast<int64_t>(m_nBuffered);
    }
    // Reads the block that holds nOffset into the buffer (unbuffered: the one byte
    // there). True when the byte at nOffset is then in the buffer; false at the end of
    // the file, and after a read error, which forgets the position.
    bool FillBlockOf(int64_t nOffset);
    // Reads nCount bytes at nOffset straight into pOut; false when they are not all there.
    bool ReadDirect(int64_t nOffset, unsigned char* pOut, std::size_t nCount);
    void NoteReadError();

    std::FILE* m_pFile;
    int64_t m_nPosition;       // -1 when not known
    std::size_t m_nBlockSize;  // the buffer's size, 0 when unbuffered
    int64_t m_nBufferAt;       // the file offset of m_abBuffer[0]
    std::size_t m_nBuffered;   // the bytes of the file in the buffer from there
    bool m_bReadError;
    unsigned char m_abBuffer[kMaxBufferSize];
};

// The bytes of a file already in memory (a mapped file, a byte span), not owned:
// they must stay valid and unchanged while the source is open.
class CImageSource final : public CByteSource
{
public:
    CImageSource() : m_pData(nullptr), m_nSize(0), m_nPosition(-1), m_bOpen(false) {}

    // pData may be nullptr when nSize is 0 (an empty file).
    void Open(const unsigned char* pData, std::size_t nSize)
    {
        m_pData = pData;
        m_nSize = pData != nullptr ? nSize : 0;
        m_nPosition = 0;
        m_bOpen = true;
    }
    void Close()
    {
        m_pData = nullptr;
        m_nSize = 0;
        m_nPosition = -1;
        m_bOpen = false;
    }

    bool IsOpen() const override { return m_bOpen; }
    bool ReadTail(unsigned char* pOut, std::size_t nCount, int64_t& nLength) override;
    bool ReadAt(int64_t nOffset, unsigned char* pOut, std::size_t nCount) override;
    bool SeekTo(int64_t nOffset) override;
    int ReadByte() override
    {
        if (m_nPosition < 0 || static_cast<uint64_t>(m_nPosition) >= m_nSize)
            return EOF;
        return m_pData[m_nPosition++];
    }
    std::size_t ReadThrough(unsigned char nDelimiter, unsigned char* pOut, std::size_t nMax) override;
    const unsigned char* ViewAt(int64_t nOffset, std::size_t nCount) override
    {
        // Overflow-safe: nOffset + nCount <= size, written without the sum.
        if (!m_bOpen || nCount == 0 || nOffset < 0 || nCount > m_nSize ||
            static_cast<uint64_t>(nOffset) > m_nSize - nCount)
            return nullptr;
        m_nPosition = nOffset + static_cast<int64_t>(nCount);
        return m_pData + nOffset;
    }
    const unsigned char* ViewRest(std::size_t& nLeft) override
    {
        if (m_nPosition < 0 || static_cast<uint64_t>(m_nPosition) >= m_nSize)
        {
            nLeft = 0;
            return nullptr;
        }
        nLeft = m_nSize - static_cast<std::size_t>(m_nPosition);
        return m_pData + m_nPosition;
    }

private:
    const unsigned char* m_pData;
    std::size_t m_nSize;
    int64_t m_nPosition;  // -1 after a failed SeekTo
    bool m_bOpen;
};
