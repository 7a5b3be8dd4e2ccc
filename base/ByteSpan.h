// base: a read-only view of bytes that someone else owns (a file image, a mapped file, a buffer).
#pragma once

#include <cstddef>
#include <vector>

// Bytes that a writer or a reader of whole files fills.
using ByteVector = std::vector<unsigned char>;

struct ByteSpan
{
    const unsigned char* m_pData = nullptr;  // may be nullptr when m_nSize is 0
    std::size_t m_nSize = 0;
};

inline ByteSpan SpanOf(const ByteVector& vecBytes)
{
    return ByteSpan{vecBytes.data(), vecBytes.size()};
}
