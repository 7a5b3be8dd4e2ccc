// The text of a glossary entry in other dictionary programs: its layout both ways, markup reduced, their orders.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One record of a name, in UTF-8: the name as the record stores it and its fields.
struct DictRecord
{
    std::string m_strName;
    std::vector<std::string> m_vecFields;  // at least one: the explanation
};

// The definition text of a name with its records (docs/ngdb.md, "The entry text"):
// per record, the explanation on the first line, then "Tradition: " and field 2,
// "Region: " and field 3, "Field N: " and field N for more; a record whose name
// differs from strHeadword gets "Written: NAME" last; records are separated by an
// empty line. No line ends with LF: the caller adds what its format needs.
// Fields never hold a line feed (source lines cannot), so the layout reads back.
std::string ComposeDefinition(const std::vector<DictRecord>& vecRecords, const std::string& strHeadword);

// Reads a definition back into records named strHeadword (or their "Written:"
// name). A text in the layout above gives the records that were written; any other
// text (another program's entries) gives one record whose one field is the text's
// lines, trimmed, without empty ones, joined by single spaces; TAB and other
// blanks become spaces. Returns true when the text was in the layout.
bool ParseDefinition(const std::string& strText, const std::string& strHeadword,
                     std::vector<DictRecord>& vecRecords);

// Plain text of StarDict's marked-up entries (HTML 'h', Pango markup 'g', XDXF
// 'x'): tags removed, <br>, </p>, </div> and </li> (and XDXF's line-ending
// tags) made line feeds, the five named entities, &nbsp; and numeric character
// references decoded; an unknown or unterminated entity is kept as it stands.
std::string ReduceMarkup(const std::string& strMarkup);

// The text with the capital letters of code page 1252 (A-Z, À-Þ except ×, Š, Œ,
// Ž, Ÿ) in small letters; other characters and bytes unchanged.
std::string LowerCaseUtf8(const std::string& strText);

// The order in which StarDict readers binary-search an .idx: ASCII letters
// compared without case (g_ascii_strcasecmp), ties broken by bytes (strcmp).
int CompareStarDictWords(const std::string& strLeft, const std::string& strRight);

// True when the text is well-formed UTF-8; otherwise nBadAt is the offending byte.
bool IsValidUtf8(const unsigned char* p, std::size_t nSize, std::size_t& nBadAt);
