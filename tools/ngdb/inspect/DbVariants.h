// The variants of a database: keys of the index whose records are another name's.
#pragma once

#include "base/ByteSpan.h"
#include "engine/ByteSource.h"

#include <cstdint>
#include <string>
#include <vector>

// A key whose first record holds a name of another key: a spelling that finds that
// name's records (a variant line of the source, "SMYTHE: see SMITH"). No file
// marks a variant: a name's key is its records' own, so a key that its first
// record's name does not give is a variant, and the viewer needs to know nothing.
struct DbVariant
{
    std::string m_strKey;  // the key without its padding, code page 1252
    int32_t m_nFirstRecord;
    int32_t m_nRecordCount;
    std::string m_strName;  // the text of its first record: the name it belongs to (code page 1252)
};

// Walks the index (tre) in key order through the engine and gives its variants in
// key order; the records are read from cor (both images). A key whose first record
// cannot be read or lies outside cor is left to check. Damage that ends the walk
// early is said in strDamage ("" when the walk reached the last key).
void ReadVariants(ByteSpan tre, ByteSpan cor, std::vector<DbVariant>& vecVariants, std::string& strDamage);
// The same with the records read through a byte source (a stream of the record file).
void ReadVariants(ByteSpan tre, CByteSource& cor, std::vector<DbVariant>& vecVariants,
                  std::string& strDamage);

// The variant lines of a dump, each "VARIANT[, VARIANT...]: see NAME" with its
// line feed (UTF-8), for the variants of one name: vecKeys (code page 1252) of the
// name strName (its first record's text). Keys that a variant line cannot hold
// (a comma, a colon: IsWritableVariant) are left out and named in vecLeftOut.
std::string VariantLine(const std::vector<std::string>& vecKeys, const std::string& strName,
                        std::vector<std::string>& vecLeftOut);
