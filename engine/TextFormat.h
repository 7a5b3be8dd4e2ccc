// The ".ext" text file layout: lines of fields, each field ended by 0xFF, each line by a line feed.
#pragma once

#include <cstddef>

// A line: field 1, 0xFF, field 2, 0xFF, ..., last field, 0xFF, then 0x0A. A field is
// a run of bytes other than 0xFF, NUL and 0x0A and may be empty. A record's line
// begins at the text-file offset the record stores. Read as raw bytes (no
// line-end translation).

constexpr unsigned char kFieldSeparator = 0xFF;
constexpr unsigned char kLineEnd = 0x0A;

constexpr std::size_t kLineBufferSize = 5000;    // a whole line, its line feed and a NUL
constexpr std::size_t kSummaryBufferSize = 35;   // at most 31 bytes, "..." and a NUL
constexpr std::size_t kSummaryOutputLimit = 30;  // the summary is cut once it reaches this
constexpr int kSummaryMaxSeparators = 3;         // ... or holds this many separators

// Label sets: one block per table, one label per field position.
constexpr int kLabelCount = 20;
constexpr std::size_t kLabelSize = 50;  // up to 49 characters and a NUL
