// base: code page 1252 and Unicode: the 8-bit text of the database files, the UTF-8 of sources and terminals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The byte order mark that may open a UTF-8 text (U+FEFF).
constexpr unsigned char kUtf8ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// Unicode code point of a code page 1252 byte. The five bytes that the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same
// number, as Windows maps them, so that every byte can be shown.
uint32_t Cp1252ToUnicode(unsigned char nByte);

// False for the five bytes the code page leaves undefined.
bool IsDefinedCp1252Byte(unsigned char nByte);

// Code page 1252 byte of a code point, or -1 when the code page cannot hold it. The
// C1 controls U+0080 to U+009F are refused: the code page uses those bytes for
// other characters, and the five undefined bytes are no characters at all.
int UnicodeToCp1252(uint32_t nCodePoint);

// Decodes one UTF-8 sequence from p[0..nSize). Returns its length (1 to 4) and sets
// nCodePoint, or returns 0 for anything that is not well-formed UTF-8: a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, or a code
// point above U+10FFFF. Reads nothing at or beyond p + nSize.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t nSize, uint32_t& nCodePoint);

// Appends the UTF-8 form of a code point (U+FFFD for a surrogate or beyond U+10FFFF).
void AppendUtf8(std::string& strOut, uint32_t nCodePoint);

// Why a conversion to code page 1252 failed, and where.
struct ConversionProblem
{
    bool m_bInvalidUtf8;    // true: malformed UTF-8; false: a character outside the code page
    std::size_t m_nByteAt;  // offset of the offending sequence in the input
    uint32_t m_nCodePoint;  // the character, when m_bInvalidUtf8 is false
};

// Converts UTF-8 text to code page 1252. Returns false at the first sequence that is
// malformed or not in the code page, fills *pProblem (when given) and leaves strOut
// holding what was converted before it.
bool Utf8ToCp1252(const char* pText, std::size_t nSize, std::string& strOut, ConversionProblem* pProblem);

// The upper-case byte of a code page 1252 letter, over the whole code page: a-z,
// \xE0-\xFE but the division sign \xF7 (to \xC0-\xDE but the multiplication sign
// \xD7), \x9A s caron, \x9C oe and \x9E z caron (to \x8A, \x8C, \x8E) and \xFF
// y diaeresis (to \x9F). Every other byte is returned as it is: sharp s \xDF and
// micro sign \xB5 have no upper case in the code page. This is not the viewer's
// rule, which folds a-z alone; callers that must match the viewer keep that rule.
unsigned char Cp1252ToUpper(unsigned char nByte);
// The same over a text, in place.
void Cp1252ToUpperInPlace(std::string& strText);

// Converts code page 1252 text to UTF-8 (every byte converts).
std::string Cp1252ToUtf8(const char* pText, std::size_t nSize);
// The same, appended to strOut.
void AppendCp1252AsUtf8(std::string& strOut, const char* pText, std::size_t nSize);

// Code page 1252 text as UTF-16, the text of the wide Windows calls: one unit per
// byte, as every character of the code page lies in the Basic Multilingual Plane
// (the undefined bytes become the C1 control of the same number, as Cp1252ToUnicode).
// wchar_t is 16 bits on Windows; elsewhere it holds the same units.
std::wstring Cp1252ToWide(const char* pText, std::size_t nSize);

// Converts UTF-16 text to code page 1252, one byte per unit: a unit that the code
// page does not hold (a surrogate among them) becomes cReplacement, never a
// look-alike letter. Returns the count of units so replaced.
std::size_t WideToCp1252(const wchar_t* pText, std::size_t nUnits, std::string& strOut, char cReplacement);

// Converts UTF-16 text (the wide command line of the Windows build) to UTF-8; an
// unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const wchar_t* pszText);

// A readable name for a code point in messages: "U+0142 'ł'" (the character left
// out for controls).
std::string DescribeCodePoint(uint32_t nCodePoint);
