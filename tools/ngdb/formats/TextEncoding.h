// The character encodings an import reads: UTF-8, and the 8-bit ones of older dictd databases and of TSV files written elsewhere.
#pragma once

#include "tools/ngdb/formats/EntryLayout.h"

#include <cstddef>
#include <cstdio>
#include <string>

enum class TextEncoding
{
    Utf8,
    Latin1,  // ISO 8859-1: a byte is the code point of its number; 0x80 to 0x9F are control codes
    Cp1252,  // Windows code page 1252; its five undefined bytes are no characters
    // A dictd database without its 00-database-utf8 entry: 8-bit (Latin-1) as older
    // ones are, but a line or text that is well-formed UTF-8 is read as UTF-8, as
    // programs that write UTF-8 without the entry make them (an accented Latin-1
    // text is almost never well-formed UTF-8). Not a name the option takes.
    Utf8ElseLatin1,
};

// "utf-8", "latin-1" or "cp1252" (and "utf8", "latin1", "iso-8859-1",
// "windows-1252", in any case); false for anything else.
bool ParseTextEncoding(const std::string& strName, TextEncoding& encoding);

// Reads bytes in one encoding as UTF-8: UTF-8 is checked and used where it lies,
// an 8-bit text is converted into the decoder's own buffer.
class CTextDecoder
{
public:
    explicit CTextDecoder(TextEncoding encoding) : m_encoding(encoding) {}

    // Points text at the n bytes at p as UTF-8 (valid until the next call, and while
    // the bytes live). False for a byte that cannot be read in the encoding, with the
    // reason "PLACE: invalid UTF-8 at byte N (0xNN)" or "PLACE: byte N (0xNN) is ...",
    // PLACE from fnPlace().
    template <typename PlaceFunction>
    bool Decode(const unsigned char* p, std::size_t n, PlaceFunction fnPlace, TextSpan& text,
                std::string& strReason)
    {
        std::size_t nBadAt = 0;
        const char* pszWhy = DecodeBytes(p, n, text, nBadAt);
        if (pszWhy == nullptr)
            return true;
        char szByte[8];
        std::snprintf(szByte, sizeof(szByte), "0x%02X", static_cast<unsigned>(p[nBadAt]));
        strReason = fnPlace() + (*pszWhy == '\0' ? ": invalid UTF-8 at byte " : ": byte ") +
                    std::to_string(nBadAt) + " (" + szByte + ")" + pszWhy;
        return false;
    }

private:
    // nullptr when the bytes were read; otherwise the end of the reason, nBadAt the byte.
    const char* DecodeBytes(const unsigned char* p, std::size_t n, TextSpan& text, std::size_t& nBadAt);

    TextEncoding m_encoding;
    std::string m_strBuffer;
};
