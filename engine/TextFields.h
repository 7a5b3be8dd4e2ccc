// Names database engine: one line of the ".ext" text file read within its bound and split into its fields.
#pragma once

#include "engine/ByteSource.h"
#include "engine/TextFormat.h"

#include <cstddef>
#include <cstdint>

// Splits one text line into its fields. The line ends at its line feed, at a NUL (the
// viewer reads a line as a C string) or after nLength bytes, whichever comes first.
// Each field is ended by a separator (0xFF); bytes behind the last separator form one
// more field when there are any. So "A\xFF\xFF\n" holds "A" and "", "A\xFFB" holds "A"
// and "B", and "\n" holds none.
class CFieldSplitter
{
public:
    CFieldSplitter(const char* pLine, std::size_t nLength);

    // The next field, without its separator. False after the last one.
    bool Next(const char*& pField, std::size_t& nFieldLength);

private:
    const char* m_p;
    const char* m_pEnd;
};

enum class TextLineRead
{
    Whole,       // the line and its line feed
    TooLong,     // no line feed within the buffer: the line is longer than the bound
    Unended,     // the file ends before the line's line feed
    Unreadable,  // the offset is not in the file, or the file cannot be read there
};

// Reads the line at nOffset through the source, its line feed included, into pLine
// of nSize bytes (nSize >= 2), at most nSize - 1 bytes and a NUL, as
// CDbTable::ReadLine does; nLength is the bytes read. kLineBufferSize bounds a line as
// the viewer reads it (4,999 bytes with its line feed).
TextLineRead ReadTextLine(CByteSource& text, int64_t nOffset, char* pLine, std::size_t nSize,
                          std::size_t& nLength);
