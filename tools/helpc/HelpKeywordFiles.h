// The keyword index: "|KWBTREE", "|KWDATA" and "|KWMAP", which the help viewer's index lists.
#pragma once

#include "base/ByteSpan.h"

#include <map>
#include <string>
#include <vector>

// |KWBTREE: a B+ tree (HelpBTree.h, structure "F24", 2048-byte pages) of entries
//   (keyword and NUL, int16 number of topics, int32 byte offset of its topic
//   offsets in |KWDATA), in keyword order ignoring the case of A to Z.
// |KWDATA: the int32 topic offsets of every keyword, one keyword after the other.
// |KWMAP: for each leaf of |KWBTREE, int32 number of its first keyword, uint16 its page.

// Keyword (code page 1252) to the topic offsets that it leads to.
using HelpKeywords = std::map<std::string, std::vector<int32_t>>;

// Keywords that differ only in the case of A to Z are one keyword (the first
// spelling is kept). False with strError when the tree cannot hold them.
bool EncodeKeywordFiles(const HelpKeywords& keywords, ByteVector& treeOut, ByteVector& dataOut,
                        ByteVector& mapOut, std::string& strError);

// Reads the tree and its data back; every offset and count is checked against |KWDATA.
bool DecodeKeywordFiles(ByteSpan tree, ByteSpan data, HelpKeywords& keywordsOut, std::string& strError);
