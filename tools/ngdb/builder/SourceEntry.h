// The rules of a source entry: what its name and its text line may hold so that the database and the viewer hold it whole.
#pragma once

#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "engine/TextFormat.h"
#include "tools/ngdb/builder/ViewerLimits.h"

#include <cstddef>
#include <cstdint>

// A source line is UTF-8 NAME<TAB>FIELD1[<TAB>FIELD2...]; its name and fields are
// stored in code page 1252. The build's source reader checks every line against
// these rules, and what the dump, diff and exports read back from a database is
// checked against the same rules, so that every line they write builds again. Each
// reader words its own message for a fault (a line number and a character for a
// source, a record number for a database).

// A line that begins with this is a comment, so no name can begin with it.
constexpr char kCommentMark = '#';

// A variant line, "SMYTH, SMYTHE: see SMITH", names spellings of a name that find
// its records under keys of their own. It has no TAB, which every entry line has, so
// no entry line reads as one. A variant holds neither of the two marks below.
constexpr char kVariantListEnd = ':';    // ends the variants; " see NAME" follows
constexpr char kVariantSeparator = ',';  // between two variants (", " as dump writes it)
constexpr const char* kVariantWord = "see";

// True when a variant of nLength code page 1252 bytes can be written in a variant
// line: a name's form (CheckEntryName, any record size) without either mark.
bool IsWritableVariant(const unsigned char* pVariant, std::size_t nLength);

// A source line longer than this is no entry: the longest sound one, 23 + 1 + 4,999
// characters of at most 3 UTF-8 bytes each and a CR, is shorter.
constexpr std::size_t kMaxSourceLineBytes = 16384;

// The longest text line (fields, separators and line feed) the viewer reads whole.
constexpr std::size_t kMaxTextLineLength = kLineBufferSize - 1;

enum class EntryFault
{
    None,
    EmptyName,
    NameTooLong,      // longer than a key holds (kMaxKeyLength)
    NameEdgeSpace,    // begins or ends with a space
    NameCommentMark,  // begins with '#', which marks a comment line
    NameByte,         // holds a byte that a source line cannot carry (see IsSourceByte)
    NameOverRecord,   // with its NUL, longer than the record's text field
    TextLineTooLong,  // longer than kMaxTextLineLength
    AnswerTooLong,    // the viewer's answer would be longer than kMaxAnswerLength
};

// True for a code page 1252 byte that a name or a field can carry: no control byte
// (TAB separates fields, CR and LF end lines, the rest are refused), not DEL and not
// one of the five bytes the code page leaves undefined. A field cannot carry 0xFF
// either: it is the text file's field separator.
inline bool IsSourceByte(unsigned char nByte)
{
    if (nByte < 0x20 || nByte == 0x7F)
        return false;
    return nByte < 0x80 || nByte > 0x9F || IsDefinedCp1252Byte(nByte);
}

// The fault of a name of nLength code page 1252 bytes, for a record text size of
// nRecordSize (the name needs its length + 1 bytes), checked in this order: empty,
// longer than a key, a space at either end, '#' first, a byte a source cannot carry
// (IsSourceByte), too long for the record.
EntryFault CheckEntryName(const unsigned char* pName, std::size_t nLength, int32_t nRecordSize);

// The same for a name whose bytes are known to be source bytes (the source reader
// checks each character as it converts it): all but the byte check.
inline EntryFault CheckEntryNameForm(const unsigned char* pName, std::size_t nLength, int32_t nRecordSize)
{
    if (nLength == 0)
        return EntryFault::EmptyName;
    if (nLength > kMaxKeyLength)
        return EntryFault::NameTooLong;
    if (pName[0] == ' ' || pName[nLength - 1] == ' ')
        return EntryFault::NameEdgeSpace;
    if (pName[0] == kCommentMark)
        return EntryFault::NameCommentMark;
    if (static_cast<int64_t>(nLength) + 1 > nRecordSize)
        return EntryFault::NameOverRecord;
    return EntryFault::None;
}

// The length of the answer the viewer paints for an entry whose name has
// nNameLength characters and whose line has nFieldCount fields, the first of
// nFirstFieldLength: kAnswerLead, the name, then the composed text.
std::size_t EntryAnswerLength(std::size_t nNameLength, std::size_t nFirstFieldLength,
                              std::size_t nFieldCount);

// The fault of an entry's text: its text line of nTextLineLength bytes (fields,
// separators and line feed), then its answer of nAnswerLength characters.
EntryFault CheckEntryText(std::size_t nTextLineLength, std::size_t nAnswerLength);
