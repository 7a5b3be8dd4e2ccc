// Writing a names table back as source text, so that building it again gives the same files.
#pragma once

#include "base/ByteWriter.h"
#include "engine/ByteSource.h"
#include "tools/ngdb/DbChecker.h"

#include <cstddef>
#include <string>
#include <vector>

// Writes one source line per record of the record file, in file order (the key
// order of every database ngdb builds): the record's text as NAME, then the fields
// of its text line, joined by TAB, in UTF-8. When the record size is not the
// build's default, a first comment line names the --record-size to build with.
// A record that no source line can express (a text or line that is damaged or
// holds bytes the source format cannot hold, such as TAB, CR or 'ÿ' in a field, or
// a name beginning with '#') is left out and reported in vecProblems; the index is
// not read. Returns the number of problems (0: the dump is complete).
std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, CByteWriter& out, std::vector<std::string>& vecProblems);

// The same over the files' byte sources (buffered streams: a record and its line at
// a time, so that the files are never held whole), each piece of text (the comment
// line, then one source line per record, each with its LF) handed to
// fnText(pUser, pText, nSize) instead of written.
std::size_t DumpDatabase(CByteSource& cor, CByteSource& ext,
                         void (*fnText)(void* pUser, const char* pText, std::size_t nSize), void* pUser,
                         std::vector<std::string>& vecProblems);
