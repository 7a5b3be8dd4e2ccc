// Dictzip: gzip files with a table of independently readable chunks, the compressed form of dictionary text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The layout (docs/formats.md, "Dictionary exports"): a gzip member (RFC 1952)
// whose FEXTRA field holds the subfield 'R' 'A': version 1, the chunk length, the
// chunk count and the compressed size of every chunk (16-bit little-endian each).
// Each chunk of kDictzipChunkLength text bytes (the last may be shorter) is raw
// deflate ended by a full flush, so that a reader can start inflating at any chunk;
// an empty final block, the CRC-32 and the text length end the member.
constexpr std::size_t kDictzipChunkLength = 58315;  // a chunk's deflate output always fits 16 bits

// Compresses nSize bytes into a dictzip member in vecOut (replaced). The header
// holds no name and no time, so the same text gives the same bytes. False with a
// reason when the text needs more chunks than the header can list (about 1.9 GB).
bool CompressDictzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                     std::string& strReason);

// Inflates one gzip member (a dictzip file or any gzip file) into vecOut (replaced),
// checking its CRC-32 and length. False with a reason ("truncated after byte N",
// "bad CRC") for anything else; never reads beyond nSize bytes.
bool InflateGzip(const unsigned char* pData, std::size_t nSize, std::vector<unsigned char>& vecOut,
                 std::string& strReason);
