// Verifying a names table: every byte that a lookup reads, checked on in-memory copies of the three files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A read-only view of one file's bytes.
struct ByteSpan
{
    const unsigned char* m_pData;
    std::size_t m_nSize;
};

// Checks the index, record and text files of table 1 and appends one line per
// problem to vecProblems, in the style "nmean.tre: node at offset 1234: keys out of
// order". Returns the number of problems (0: sound).
//
// Checked: the index's mark byte and header; every node reached from the root
// exactly once (no cycles, no shared nodes), each a whole node of the file at any
// offset behind the header, and no two reachable nodes overlapping; key
// counts 1 to 4; keys NUL-terminated within their 24 bytes and in the engine's
// normalised form; keys ascending within each node and within the bounds that the
// ancestors set; every range non-empty and inside the record file; the record size
// and geometry; every record's text NUL-terminated and its text offset inside the
// text file; every line that a record points at ending in LF within what the
// viewer reads, free of NUL bytes, and each of its fields ended by 0xFF; the
// composed answer within what the viewer holds.
// Not checked, because lookups never read them: bytes behind a key's NUL, entry and
// child slots above a node's key count, the second header word, unreachable bytes,
// and the order of records and lines.
//
// Reads nothing outside the three spans, whatever they hold; every node is visited
// at most once, so the work is linear in the sizes of the files.
std::size_t CheckDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, std::vector<std::string>& vecProblems);

// A key or record text for a message: quoted, converted to UTF-8, control bytes as \xNN.
std::string QuoteText(const char* pText, std::size_t nLength);
