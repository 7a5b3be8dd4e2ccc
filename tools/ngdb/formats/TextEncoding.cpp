// The encodings' names and the decoder.
#include "tools/ngdb/formats/TextEncoding.h"

#include "base/Cp1252.h"

bool ParseTextEncoding(const std::string& strName, TextEncoding& encoding)
{
    // Only ASCII letters are folded, whatever the locale: 'U' (85) becomes 85 - 65 + 97 = 117,
    // 'u'. An unknown name leaves encoding untouched.
    std::string strLower;
    for (char c : strName)
        strLower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (strLower == "utf-8" || strLower == "utf8")
        encoding = TextEncoding::Utf8;
    else if (strLower == "latin-1" || strLower == "latin1" || strLower == "iso-8859-1")
        encoding = TextEncoding::Latin1;
    else if (strLower == "cp1252" || strLower == "windows-1252")
        encoding = TextEncoding::Cp1252;
    else
        return false;
    return true;
}

// Tries UTF-8 first where the encoding allows it, then takes the bytes as 8-bit text. All bytes
// are tested before any is converted, so a failure leaves text unset. With 0x93 at index 2,
// Latin-1 fails with nBadAt 2, while code page 1252 accepts it.
const char* CTextDecoder::DecodeBytes(const unsigned char* p, std::size_t n, TextSpan& text,
                                      std::size_t& nBadAt)
{
    if (m_encoding == TextEncoding::Utf8 || m_encoding == TextEncoding::Utf8ElseLatin1)
    {
        if (IsValidUtf8(p, n, nBadAt))
        {
            text = TextSpan{reinterpret_cast<const char*>(p), n};
            return nullptr;
        }
        // Utf8ElseLatin1 goes on to the 8-bit reading instead, where nBadAt is set anew if a byte
        // fails.
        if (m_encoding == TextEncoding::Utf8)
            return "";
    }
    // Both 8-bit encodings give the code point of the byte's own number from 0xA0 on,
    // as code page 1252 does; they differ only from 0x80 to 0x9F.
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned char nByte = p[i];
        if (nByte < 0x80 || nByte >= 0xA0)
            continue;
        nBadAt = i;
        if (m_encoding != TextEncoding::Cp1252)
            return " is a control code in Latin-1, not a character (perhaps the text is code page 1252: "
                   "--encoding cp1252)";
        if (!IsDefinedCp1252Byte(nByte))
            return " is not a character in code page 1252";
    }
    // Latin-1 can share this conversion because the bytes 0x80 to 0x9F were refused above.
    m_strBuffer.clear();
    AppendCp1252AsUtf8(m_strBuffer, reinterpret_cast<const char*>(p), n);
    text = TextSpan{m_strBuffer.data(), m_strBuffer.size()};
    return nullptr;
}
