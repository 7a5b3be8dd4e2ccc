// The text of a glossary entry in other programs' formats and the DICT server: its layout both ways, and the UTF-8 helpers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One record of a name, in UTF-8: the name as the record stores it and its fields.
struct EntryRecord
{
    std::string m_strName;
    std::vector<std::string> m_vecFields;  // at least one: the explanation
};

// The definition text of a name with its records (docs/ngdb.md, "The entry text"):
// per record, the explanation on the first line, then "Tradition: " and field 2,
// "Region: " and field 3, "Field N: " and field N for more; a record whose name
// differs from strHeadword (with the same key: Moore beside MOORE) gets
// "Written: NAME" last; records are separated by a blank line, pszSeparator
// (empty, or spaces for a reader that shows an empty line as nothing). No line
// ends with LF: the caller adds what its format needs.
// Fields never hold a line feed (source lines cannot), so the layout reads back.
std::string ComposeDefinition(const std::vector<EntryRecord>& vecRecords, const std::string& strHeadword,
                              const char* pszSeparator = "");

// Reads a definition back into records named strHeadword (or their "Written:"
// name, which must have the headword's key: the same name but for the case of
// A-Z; a text that names another is not in the layout). A text in the layout
// above, with any blank line (empty or spaces) between records, gives the records
// that were written; any other
// text (another program's entries) gives one record whose one field is the text's
// lines, trimmed, without empty ones, joined by single spaces; TAB and other
// blanks become spaces. Returns true when the text was in the layout.
bool ParseDefinition(const std::string& strText, const std::string& strHeadword,
                     std::vector<EntryRecord>& vecRecords);

// A piece of a text, not owned.
struct TextSpan
{
    const char* m_p;
    std::size_t m_n;
};

// One record of a definition read by CDefinitionParser: its name and its fields,
// m_nFieldCount of them from m_nFirstField in the parser's Fields().
struct EntryRecordSpan
{
    TextSpan m_name;
    std::size_t m_nFirstField;
    std::size_t m_nFieldCount;
};

// ParseDefinition without a copy of the text: the records' names and fields are
// spans of the text or of the headword (or, for a text not in the layout, of the
// parser's own joined text), valid until the next Parse. The parser keeps its
// tables from one text to the next, so reading many definitions allocates little.
// The lines that part two records in a text read in the layout: any blank line
// (empty or spaces), or only a line of one or more spaces (an empty line then
// takes the text out of the layout).
enum class SeparatorLines
{
    Blank,
    SpacesOnly,
};

class CDefinitionParser
{
public:
    // Reads the text (UTF-8, nText bytes) of headword; true when it is in the layout.
    bool Parse(const char* pText, std::size_t nText, TextSpan headword,
               SeparatorLines separators = SeparatorLines::Blank);
    // Reads the text as one that is never in the layout: one record, its lines joined.
    void ParsePlain(const char* pText, std::size_t nText, TextSpan headword);

    const std::vector<EntryRecordSpan>& Records() const { return m_vecRecords; }
    const std::vector<TextSpan>& Fields() const { return m_vecFields; }

private:
    bool ParseLayout(const char* pText, std::size_t nText, TextSpan headword, SeparatorLines separators);

    std::vector<TextSpan> m_vecLines;
    std::vector<EntryRecordSpan> m_vecRecords;
    std::vector<TextSpan> m_vecFields;
    std::string m_strPlain;  // the joined text of a text not in the layout
    std::string m_strLabel;  // a label beyond "Region: ", while it is compared
};

// The text with the capital letters of code page 1252 (A-Z, À-Þ except ×, Š, Œ,
// Ž, Ÿ) in small letters; other characters and bytes unchanged.
std::string LowerCaseUtf8(const std::string& strText);
// The same for one code point.
uint32_t LowerCaseCodePoint(uint32_t nCodePoint);
// The other way, for one code point: the small letters of code page 1252 made
// capitals (ß and µ, which have none, stay).
uint32_t UpperCaseCodePoint(uint32_t nCodePoint);

// Appends a name (UTF-8) to strOut, in capitals over the whole code page 1252
// (Cp1252ToUpper: garcía as GARCÍA, œuvre as ŒUVRE; ß and µ have no capital) when
// it is written in small letters only, and returns true; a name with a capital in
// it (Moore, McDonald) or without a letter is appended as it is, and false returned.
bool AppendNameInCapitals(TextSpan name, std::string& strOut);

// The other way: the small letters of code page 1252 made capitals (ß, which has
// none, stays), as a variant's key is written before its dictd word is lowered.
std::string UpperCaseUtf8(const std::string& strText);

// LowerCaseUtf8(left) == LowerCaseUtf8(right), without the copies when both are ASCII.
bool EqualLowerCase(TextSpan left, TextSpan right);

// True when the text is well-formed UTF-8; otherwise nBadAt is the offending byte.
bool IsValidUtf8(const unsigned char* p, std::size_t nSize, std::size_t& nBadAt);
