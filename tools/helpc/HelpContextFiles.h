// The "|CONTEXT" and "|CTXOMAP" internal files: topics found by context id (through its hash) and by number.
#pragma once

#include "base/ByteSpan.h"

#include <string>
#include <vector>

// |CONTEXT: a B+ tree (HelpBTree.h, structure "L4", 2048-byte pages) of entries
//   (int32 hash of a context id, int32 topic offset), in ascending signed order of hash.
// |CTXOMAP: uint16 count, then count entries (int32 context number, int32 topic
//   offset). WinHelp's HELP_CONTEXT request looks its number up here; a number that
//   is missing makes the help viewer give up without opening a window.

struct HelpContextEntry
{
    int32_t m_nKey;     // hash (|CONTEXT) or context number (|CTXOMAP)
    int32_t m_nOffset;  // topic offset
};

// The hash of a context id: for each character, hash = hash * 43 + its value, in
// 32-bit arithmetic that wraps. Values: '1' to '9' are 1 to 9, '0' is 10, '.' 12,
// '_' 13, letters 17 to 42 whatever their case. Only ids that IsValidContextId
// accepts are hashed.
int32_t HashContextId(const std::string& strId);

// Entries in any order; the writer sorts them. False with strError when two share a hash.
bool EncodeContextFile(std::vector<HelpContextEntry> vecEntries, ByteVector& fileOut, std::string& strError);
bool DecodeContextFile(ByteSpan file, std::vector<HelpContextEntry>& vecOut, std::string& strError);

ByteVector EncodeContextMapFile(std::vector<HelpContextEntry> vecEntries);
bool DecodeContextMapFile(ByteSpan file, std::vector<HelpContextEntry>& vecOut, std::string& strError);
