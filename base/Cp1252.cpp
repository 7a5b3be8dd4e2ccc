// base: code page 1252 and Unicode conversions.
#include "base/Cp1252.h"

#include <cstdio>

namespace
{
// Code points of the bytes 0x80 to 0x9F; the undefined bytes keep their own number.
const uint16_t g_anHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};
}  // namespace

// The code page agrees with Unicode everywhere but in 0x80 to 0x9F, so only those bytes go through
// the table: 0x80 takes entry 0, U+20AC, while 0xE9 simply becomes U+00E9.
uint32_t Cp1252ToUnicode(unsigned char nByte)
{
    if (nByte >= 0x80 && nByte <= 0x9F)
        return g_anHighControls[nByte - 0x80];
    return nByte;
}

bool IsDefinedCp1252Byte(unsigned char nByte)
{
    // An undefined byte maps to the C1 control of its own number, which maps back to nothing.
    return UnicodeToCp1252(Cp1252ToUnicode(nByte)) == nByte;
}

int UnicodeToCp1252(uint32_t nCodePoint)
{
    // In these two ranges the byte and the code point are the same number, which settles most text
    // without a table search.
    if (nCodePoint < 0x80 || (nCodePoint >= 0xA0 && nCodePoint <= 0xFF))
        return static_cast<int>(nCodePoint);
    // Must come before the search: the table holds the undefined bytes under their own numbers, so
    // U+0081 would be found at entry 1 and returned as a valid byte. IsDefinedCp1252Byte depends
    // on this refusal.
    if (nCodePoint < 0xA0)
        return -1;  // C1 controls
    // The entry's index gives the byte: U+0178 is found at 31, so the result is 0x80 + 31 = 0x9F.
    for (int i = 0; i < 32; ++i)
    {
        if (g_anHighControls[i] == nCodePoint)
            return 0x80 + i;
    }
    return -1;
}

// The lead byte fixes the length, the payload bits it contributes and the smallest value that
// length may encode. On a return of 0, nCodePoint is left as the caller set it.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t nSize, uint32_t& nCodePoint)
{
    if (nSize == 0)
        return 0;
    const unsigned char nLead = p[0];
    if (nLead < 0x80)
    {
        nCodePoint = nLead;
        return 1;
    }
    std::size_t nLength = 0;
    uint32_t nValue = 0;
    uint32_t nMinimum = 0;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of values below
    // 0x80.
    if (nLead >= 0xC2 && nLead <= 0xDF)
    {
        nLength = 2;
        nValue = nLead & 0x1Fu;
        nMinimum = 0x80;
    }
    else if (nLead >= 0xE0 && nLead <= 0xEF)
    {
        nLength = 3;
        nValue = nLead & 0x0Fu;
        nMinimum = 0x800;
    }
    else if (nLead >= 0xF0 && nLead <= 0xF4)
    {
        nLength = 4;
        nValue = nLead & 0x07u;
        nMinimum = 0x10000;
    }
    else
        return 0;  // continuation byte, or a lead byte of an overlong or too large form
    // Checked before the loop, so that p[i] stays within the nSize bytes given.
    if (nSize < nLength)
        return 0;
    for (std::size_t i = 1; i < nLength; ++i)
    {
        if ((p[i] & 0xC0u) != 0x80u)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC the value runs 0x2, 0x82, 0x20AC.
        nValue = (nValue << 6) | (p[i] & 0x3Fu);
    }
    // The lead byte alone doesn't rule these out: E0 9F BF gives 0x7FF, below the three-byte
    // minimum; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (nValue < nMinimum || nValue > 0x10FFFF || (nValue >= 0xD800 && nValue <= 0xDFFF))
        return 0;
    nCodePoint = nValue;
    return nLength;
}

void AppendUtf8(std::string& strOut, uint32_t nCodePoint)
{
    // Replaced before the length is chosen, so the replacement is written by the three-byte branch
    // as EF BF BD.
    if (nCodePoint > 0x10FFFF || (nCodePoint >= 0xD800 && nCodePoint <= 0xDFFF))
        nCodePoint = 0xFFFD;
    if (nCodePoint < 0x80)
        strOut += static_cast<char>(nCodePoint);
    else if (nCodePoint < 0x800)
    {
        // U+00E9 splits into 3 and 0x29, giving C3 A9.
        strOut += static_cast<char>(0xC0 | (nCodePoint >> 6));
        strOut += static_cast<char>(0x80 | (nCodePoint & 0x3F));
    }
    else if (nCodePoint < 0x10000)
    {
        strOut += static_cast<char>(0xE0 | (nCodePoint >> 12));
        strOut += static_cast<char>(0x80 | ((nCodePoint >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCodePoint & 0x3F));
    }
    else
    {
        strOut += static_cast<char>(0xF0 | (nCodePoint >> 18));
        strOut += static_cast<char>(0x80 | ((nCodePoint >> 12) & 0x3F));
        strOut += static_cast<char>(0x80 | ((nCodePoint >> 6) & 0x3F));
        strOut += static_cast<char>(0x80 | (nCodePoint & 0x3F));
    }
}

// Converted bytes are appended, so whatever strOut held before the call stays in front of them, on
// failure too.
bool Utf8ToCp1252(const char* pText, std::size_t nSize, std::string& strOut, ConversionProblem* pProblem)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pText);
    std::size_t nAt = 0;
    while (nAt < nSize)
    {
        uint32_t nCodePoint = 0;
        const std::size_t nLength = DecodeUtf8(p + nAt, nSize - nAt, nCodePoint);
        // Malformed input and a character outside the code page both become -1 here; nLength tells
        // them apart when the problem is filled in.
        const int nByte = nLength == 0 ? -1 : UnicodeToCp1252(nCodePoint);
        if (nByte < 0)
        {
            if (pProblem != nullptr)
            {
                pProblem->m_bInvalidUtf8 = nLength == 0;
                pProblem->m_nByteAt = nAt;
                pProblem->m_nCodePoint = nLength == 0 ? 0 : nCodePoint;
            }
            return false;
        }
        strOut += static_cast<char>(nByte);
        nAt += nLength;
    }
    return true;
}

unsigned char Cp1252ToUpper(unsigned char nByte)
{
    // Upper case lies 0x20 below in both ranges: 0xE9 becomes 0xC9. 0xFF is kept out because the
    // same step would turn it into 0xDF, sharp s.
    if ((nByte >= 'a' && nByte <= 'z') || (nByte >= 0xE0 && nByte <= 0xFE && nByte != 0xF7))
        return static_cast<unsigned char>(nByte - 0x20);
    switch (nByte)
    {
        case 0x9A:  // s caron
        case 0x9C:  // oe
        case 0x9E:  // z caron
            return static_cast<unsigned char>(nByte - 0x10);
        case 0xFF:  // y diaeresis
            return 0x9F;
        default:
            return nByte;
    }
}

void Cp1252ToUpperInPlace(std::string& strText)
{
    // One byte replaces one byte, so the length of the text never changes.
    for (char& c : strText)
        c = static_cast<char>(Cp1252ToUpper(static_cast<unsigned char>(c)));
}

std::string Cp1252ToUtf8(const char* pText, std::size_t nSize)
{
    std::string strOut;
    // Only an estimate: a byte from 0x80 up takes two or three bytes in UTF-8, and the string
    // grows further if the text has many of them.
    strOut.reserve(nSize + nSize / 8);
    AppendCp1252AsUtf8(strOut, pText, nSize);
    return strOut;
}

void AppendCp1252AsUtf8(std::string& strOut, const char* pText, std::size_t nSize)
{
    std::size_t nRun = 0;  // ASCII bytes are the same in UTF-8: appended a run at a time
    for (std::size_t i = 0; i < nSize; ++i)
    {
        const unsigned char nByte = static_cast<unsigned char>(pText[i]);
        if (nByte < 0x80)
            continue;
        // Appends the ASCII run before this byte, which is empty when two high bytes are adjacent.
        // For the bytes 61 E9 62, "a" goes out here, then C3 A9, and nRun moves to 2.
        strOut.append(pText + nRun, i - nRun);
        AppendUtf8(strOut, Cp1252ToUnicode(nByte));
        nRun = i + 1;
    }
    // The run after the last high byte is still pending; without this, pure ASCII text would come
    // out empty.
    strOut.append(pText + nRun, nSize - nRun);
}

std::wstring Cp1252ToWide(const char* pText, std::size_t nSize)
{
    std::wstring strOut(nSize, L'\0');
    for (std::size_t i = 0; i < nSize; ++i)
        strOut[i] = static_cast<wchar_t>(Cp1252ToUnicode(static_cast<unsigned char>(pText[i])));
    return strOut;
}

std::size_t WideToCp1252(const wchar_t* pText, std::size_t nUnits, std::string& strOut, char cReplacement)
{
    std::size_t nReplaced = 0;
    strOut.reserve(strOut.size() + nUnits);
    for (std::size_t i = 0; i < nUnits; ++i)
    {
        // A surrogate maps to no byte: what a pair makes lies beyond the code page.
        const int nByte = UnicodeToCp1252(static_cast<uint32_t>(pText[i]));
        if (nByte < 0)
        {
            strOut += cReplacement;
            ++nReplaced;
        }
        else
            strOut += static_cast<char>(nByte);
    }
    return nReplaced;
}

std::string Utf16ToUtf8(const wchar_t* pszText)
{
    std::string strOut;
    for (const wchar_t* p = pszText; *p != 0; ++p)
    {
        uint32_t nUnit = static_cast<uint32_t>(*p);
        // Pairs are joined only where wchar_t is 16 bits wide.
        if (sizeof(wchar_t) == 2 && nUnit >= 0xD800 && nUnit <= 0xDBFF)
        {
            // Reading p[1] stays within the text, because *p is not the terminator; at worst p[1]
            // is, and that is no low surrogate.
            const uint32_t nNext = static_cast<uint32_t>(p[1]);
            if (nNext >= 0xDC00 && nNext <= 0xDFFF)
            {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                // The extra step of p then keeps the low half from being read again as a lone
                // surrogate.
                nUnit = 0x10000 + ((nUnit - 0xD800) << 10) + (nNext - 0xDC00);
                ++p;
            }
        }
        AppendUtf8(strOut, nUnit);  // a lone surrogate becomes U+FFFD there
    }
    return strOut;
}

std::string DescribeCodePoint(uint32_t nCodePoint)
{
    // Enough for any 32-bit value: "U+", at most eight hex digits and the NUL make 11 characters.
    char szNumber[16];
    std::snprintf(szNumber, sizeof(szNumber), "U+%04X", static_cast<unsigned>(nCodePoint));
    std::string strOut = szNumber;
    const bool bControl = nCodePoint < 0x20 || (nCodePoint >= 0x7F && nCodePoint < 0xA0);
    // Surrogates and values beyond U+10FFFF show their number alone, since AppendUtf8 would print
    // U+FFFD as if that were the character.
    if (!bControl && nCodePoint <= 0x10FFFF && !(nCodePoint >= 0xD800 && nCodePoint <= 0xDFFF))
    {
        strOut += " '";
        AppendUtf8(strOut, nCodePoint);
        strOut += "'";
    }
    return strOut;
}
