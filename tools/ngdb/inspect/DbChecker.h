// Verifying a names table: every byte that a lookup reads, checked on in-memory copies of the three files.
#pragma once

#include "base/ByteSpan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// composed answer within what the viewer holds (a variant's answer too: painted
// with the variant as the name); every variant (a key whose first record is
// another name's) reaching exactly the records of its name's key; every record
// reached by the range
// of some key (an index that reaches none or only part of the records is a
// problem: "nmean.tre: reaches none of the 633 records of nmean.cor").
// Not checked, because lookups never read them: bytes behind a key's NUL, entry and
// child slots above a node's key count, the second header word, unreachable bytes,
// and the order of records and lines.
//
// Reads nothing outside the three spans, whatever they hold; every node is visited
// at most once, so the work is linear in the sizes of the files.
std::size_t CheckDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, std::vector<std::string>& vecProblems);

// Upper bounds of the answer-length classes that DatabaseStats counts (the last class
// holds everything above the viewer's limit).
constexpr std::size_t kAnswerLengthClasses[] = {99, 199, 499, 999, 1999, 4999};
constexpr std::size_t kAnswerLengthClassCount =
    sizeof(kAnswerLengthClasses) / sizeof(kAnswerLengthClasses[0]) + 1;

// What the checker's walk learns about a database on the way.
struct DatabaseStats
{
    int64_t m_nNames = 0;     // keys in the index that are names (their records' own)
    int64_t m_nVariants = 0;  // keys that are variants: their records are another name's
    int64_t m_nRecords = 0;   // whole records in the record file
    int64_t m_nNamesWithSeveralRecords = 0;
    int64_t m_nNodes = 0;                // index nodes reached
    int m_nHeight = 0;                   // levels of the tree
    std::string m_strLongestKey;         // code page 1252, without its padding
    std::string m_strLongestAnswerName;  // the name whose answer is longest (its first record's text)
    int64_t m_nLongestAnswer = 0;        // characters of the answer the viewer paints
    int64_t m_nAnswersOverLimit = 0;     // answers longer than the viewer's 4,999 characters
    int64_t m_anAnswerLengths[kAnswerLengthClassCount] = {};  // names per answer-length class
};

// CheckDatabase that also fills *pStats (the answers counted are those of each
// name's first record, the one the viewer shows).
std::size_t CheckDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, std::vector<std::string>& vecProblems,
                          DatabaseStats* pStats);

// A key or record text for a message: quoted, converted to UTF-8, control bytes as \xNN.
std::string QuoteText(const char* pText, std::size_t nLength);
