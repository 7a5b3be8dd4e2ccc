// base: CLargeBuffer and CLargeArray, big buffers in memory that is cheap to touch for the first time.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// On POSIX an anonymous mapping that asks for huge pages: filling a hundred
// megabytes page by page can cost more than the whole build's work on them.
// Elsewhere the heap. The contents start undefined.
class CLargeBuffer
{
public:
    CLargeBuffer() : m_pData(nullptr), m_nCapacity(0), m_nMapped(0) {}
    ~CLargeBuffer() { Release(); }
    CLargeBuffer(const CLargeBuffer&) = delete;
    CLargeBuffer& operator=(const CLargeBuffer&) = delete;

    // Replaces the buffer by one of nCapacity bytes; false when there is no memory.
    bool Allocate(std::size_t nCapacity);
    // Makes the buffer nCapacity bytes (more than it has), keeping its first nKeep;
    // false when there is no memory, the buffer then as it was. A mapping is grown
    // by the system where it can (Linux: mremap), without a copy, so that the old
    // and the new buffer are never both touched; otherwise a new one and a copy.
    bool Grow(std::size_t nCapacity, std::size_t nKeep);
    void Release();

    // Exchanges the memory of the two buffers.
    void Swap(CLargeBuffer& other)
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nCapacity, other.m_nCapacity);
        std::swap(m_nMapped, other.m_nMapped);
    }

    unsigned char* Data() { return m_pData; }
    const unsigned char* Data() const { return m_pData; }
    std::size_t Capacity() const { return m_nCapacity; }

private:
    // The platform's half (LargeBuffer_posix.cpp, LargeBuffer_win.cpp); the heap is
    // the portable half's. True when the platform maps a buffer of nCapacity bytes:
    // then pData is the mapping, or nullptr when there is no memory for it, and
    // nMapped its length. False when the heap is to hold the buffer.
    static bool MapPages(std::size_t nCapacity, unsigned char*& pData, std::size_t& nMapped);
    // Gives back a mapping of MapPages.
    static void UnmapPages(unsigned char* pData, std::size_t nMapped);
    // Grows a mapping of MapPages to nCapacity bytes, its contents kept (pData may
    // move, nMapped its new length); false, the mapping as it was, when the platform
    // cannot.
    static bool RemapPages(std::size_t nCapacity, unsigned char*& pData, std::size_t& nMapped);

    unsigned char* m_pData;
    std::size_t m_nCapacity;
    std::size_t m_nMapped;  // bytes mapped; 0 for heap memory
};

// A fixed-capacity array of trivially copyable values in a CLargeBuffer.
template <typename T>
class CLargeArray
{
    static_assert(std::is_trivially_copyable<T>::value, "values are moved as bytes");

public:
    CLargeArray() : m_nSize(0), m_nCapacity(0) {}

    // Room for nCapacity values, none held; false when there is no memory.
    bool Reserve(std::size_t nCapacity)
    {
        m_nSize = 0;
        m_nCapacity = 0;
        if (!m_buffer.Allocate(nCapacity * sizeof(T)))
            return false;
        m_nCapacity = nCapacity;
        return true;
    }
    // Requires size() < capacity().
    void push_back(const T& value) { new (Values() + m_nSize++) T(value); }
    void clear() { m_nSize = 0; }
    // Takes the first nSize values, written by the caller through begin(), as the
    // array's values. Requires nSize <= capacity().
    void SetSize(std::size_t nSize) { m_nSize = nSize; }
    // Gives the memory back; the array then holds no room.
    void Release()
    {
        m_buffer.Release();
        m_nSize = 0;
        m_nCapacity = 0;
    }

    std::size_t size() const { return m_nSize; }
    std::size_t capacity() const { return m_nCapacity; }
    bool empty() const { return m_nSize == 0; }
    T* begin() { return Values(); }
    T* end() { return Values() + m_nSize; }
    const T* begin() const { return Values(); }
    const T* end() const { return Values() + m_nSize; }
    T& operator[](std::size_t i) { return Values()[i]; }
    const T& operator[](std::size_t i) const { return Values()[i]; }
    const T& back() const { return Values()[m_nSize - 1]; }

private:
    T* Values() { return reinterpret_cast<T*>(m_buffer.Data()); }
    const T* Values() const { return reinterpret_cast<const T*>(m_buffer.Data()); }

    CLargeBuffer m_buffer;
    std::size_t m_nSize;
    std::size_t m_nCapacity;
};
