// The entry layout both ways, and the UTF-8 helpers.
#include "tools/ngdb/formats/EntryLayout.h"

#include "base/Cp1252.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr const char* kWrittenLabel = "Written: ";

// The label in front of field nField (1-based) from the second on.
std::string FieldLabel(std::size_t nField)
{
    if (nField == 2)
        return "Tradition: ";
    if (nField == 3)
        return "Region: ";
    return "Field " + std::to_string(nField) + ": ";
}

bool StartsWith(TextSpan text, TextSpan prefix)
{
    return text.m_n >= prefix.m_n && std::memcmp(text.m_p, prefix.m_p, prefix.m_n) == 0;
}

// FieldLabel as a span: the usual labels are constants, others are made in strScratch.
TextSpan FieldLabelSpan(std::size_t nField, std::string& strScratch)
{
    static const char s_szTradition[] = "Tradition: ";
    static const char s_szRegion[] = "Region: ";
    if (nField == 2)
        return TextSpan{s_szTradition, sizeof(s_szTradition) - 1};
    if (nField == 3)
        return TextSpan{s_szRegion, sizeof(s_szRegion) - 1};
    strScratch = FieldLabel(nField);
    return TextSpan{strScratch.data(), strScratch.size()};
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The one-field reading of a text that is not in the layout, into strOut (replaced).
void JoinPlain(const char* pText, std::size_t nText, std::string& strOut)
{
    strOut.clear();
    bool bSpace = false;
    for (std::size_t i = 0; i < nText; ++i)
    {
        const char c = pText[i];
        if (IsBlank(c) || c == '\n')
        {
            bSpace = !strOut.empty();
            continue;
        }
        if (bSpace)
            strOut += ' ';
        bSpace = false;
        strOut += c;
    }
}

// The line between two records: empty, or spaces only (no field line is: every
// line after a record's first begins with its label).
bool IsSeparatorLine(TextSpan line)
{
    for (std::size_t i = 0; i < line.m_n; ++i)
    {
        if (line.m_p[i] != ' ')
            return false;
    }
    return true;
}

bool IsAscii(TextSpan text)
{
    for (std::size_t i = 0; i < text.m_n; ++i)
    {
        if (static_cast<unsigned char>(text.m_p[i]) >= 0x80)
            return false;
    }
    return true;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when two names have one key in the database (MakeNameKey: the letters a-z
// made capitals, every other byte as it is), so that their records are one entry.
bool SameKey(TextSpan left, TextSpan right)
{
    if (left.m_n != right.m_n)
        return false;
    for (std::size_t i = 0; i < left.m_n; ++i)
    {
        if (LowerAscii(left.m_p[i]) != LowerAscii(right.m_p[i]))
            return false;
    }
    return true;
}

}  // namespace

std::string ComposeDefinition(const std::vector<EntryRecord>& vecRecords, const std::string& strHeadword,
                              const char* pszSeparator)
{
    std::string strText;
    for (std::size_t r = 0; r < vecRecords.size(); ++r)
    {
        const EntryRecord& record = vecRecords[r];
        if (r > 0)
        {
            strText += '\n';
            strText += pszSeparator;
            strText += '\n';
        }
        for (std::size_t f = 0; f < record.m_vecFields.size(); ++f)
        {
            if (f > 0)
                strText += "\n" + FieldLabel(f + 1);
            strText += record.m_vecFields[f];
        }
        if (record.m_strName != strHeadword)
            strText += "\n" + std::string(kWrittenLabel) + record.m_strName;
    }
    return strText;
}

bool CDefinitionParser::ParseLayout(const char* pText, std::size_t nText, TextSpan headword,
                                    SeparatorLines separators)
{
    // Two scans of one character each: a scan for a set looks the set up once per character.
    if (nText > 0 &&
        (std::memchr(pText, '\t', nText) != nullptr || std::memchr(pText, '\r', nText) != nullptr))
        return false;
    // The lines: one more than the text has LFs (an empty text is one empty line).
    m_vecLines.clear();
    std::size_t nBegin = 0;
    for (;;)
    {
        const void* pEnd = nBegin < nText ? std::memchr(pText + nBegin, '\n', nText - nBegin) : nullptr;
        if (pEnd == nullptr)
        {
            m_vecLines.push_back(TextSpan{pText + nBegin, nText - nBegin});
            break;
        }
        const std::size_t nEnd = static_cast<std::size_t>(static_cast<const char*>(pEnd) - pText);
        m_vecLines.push_back(TextSpan{pText + nBegin, nEnd - nBegin});
        nBegin = nEnd + 1;
    }
    const TextSpan written{kWrittenLabel, std::strlen(kWrittenLabel)};
    const std::size_t nLines = m_vecLines.size();
    std::size_t i = 0;
    while (i < nLines)
    {
        EntryRecordSpan record{headword, m_vecFields.size(), 1};
        m_vecFields.push_back(m_vecLines[i++]);
        while (i < nLines && !IsSeparatorLine(m_vecLines[i]))
        {
            const TextSpan line = m_vecLines[i];
            const TextSpan label = FieldLabelSpan(record.m_nFieldCount + 1, m_strLabel);
            if (StartsWith(line, label))
            {
                m_vecFields.push_back(TextSpan{line.m_p + label.m_n, line.m_n - label.m_n});
                ++record.m_nFieldCount;
            }
            else if (StartsWith(line, written) && line.m_n > written.m_n)
            {
                record.m_name = TextSpan{line.m_p + written.m_n, line.m_n - written.m_n};
                // Our export writes only the headword's own key here: a text that
                // names another name is someone else's, and would file its record there.
                if (!SameKey(record.m_name, headword))
                    return false;
                if (i + 1 < nLines && !IsSeparatorLine(m_vecLines[i + 1]))
                    return false;  // the name is a record's last line
            }
            else
                return false;
            ++i;
        }
        m_vecRecords.push_back(record);
        if (i < nLines)
        {
            if (separators == SeparatorLines::SpacesOnly && m_vecLines[i].m_n == 0)
                return false;  // another program's paragraph, not a record of ours
            ++i;               // the blank line between records
            if (i == nLines)
                return false;  // a separator must be followed by a record
        }
    }
    return true;
}

bool CDefinitionParser::Parse(const char* pText, std::size_t nText, TextSpan headword,
                              SeparatorLines separators)
{
    m_vecRecords.clear();
    m_vecFields.clear();
    if (ParseLayout(pText, nText, headword, separators))
        return true;
    ParsePlain(pText, nText, headword);
    return false;
}

void CDefinitionParser::ParsePlain(const char* pText, std::size_t nText, TextSpan headword)
{
    m_vecRecords.clear();
    m_vecFields.clear();
    JoinPlain(pText, nText, m_strPlain);
    m_vecFields.push_back(TextSpan{m_strPlain.data(), m_strPlain.size()});
    m_vecRecords.push_back(EntryRecordSpan{headword, 0, 1});
}

bool ParseDefinition(const std::string& strText, const std::string& strHeadword,
                     std::vector<EntryRecord>& vecRecords)
{
    CDefinitionParser parser;
    const bool bLayout =
        parser.Parse(strText.data(), strText.size(), TextSpan{strHeadword.data(), strHeadword.size()});
    vecRecords.clear();
    for (const EntryRecordSpan& span : parser.Records())
    {
        EntryRecord record;
        record.m_strName.assign(span.m_name.m_p, span.m_name.m_n);
        for (std::size_t f = 0; f < span.m_nFieldCount; ++f)
        {
            const TextSpan& field = parser.Fields()[span.m_nFirstField + f];
            record.m_vecFields.emplace_back(field.m_p, field.m_n);
        }
        vecRecords.push_back(std::move(record));
    }
    return bLayout;
}

uint32_t LowerCaseCodePoint(uint32_t nCodePoint)
{
    if ((nCodePoint >= 0xC0 && nCodePoint <= 0xDE && nCodePoint != 0xD7) || nCodePoint == 0x160 ||
        nCodePoint == 0x152 || nCodePoint == 0x17D)
        return nCodePoint + (nCodePoint >= 0x100 ? 1 : 0x20);
    if (nCodePoint == 0x178)
        return 0xFF;
    return nCodePoint;
}

uint32_t UpperCaseCodePoint(uint32_t nCodePoint)
{
    if ((nCodePoint >= 0xE0 && nCodePoint <= 0xFE && nCodePoint != 0xF7) || nCodePoint == 0x161 ||
        nCodePoint == 0x153 || nCodePoint == 0x17E)
        return nCodePoint - (nCodePoint >= 0x100 ? 1 : 0x20);
    if (nCodePoint == 0xFF)
        return 0x178;
    return nCodePoint;
}

namespace
{
// The text with its letters of code page 1252 in capitals (bUpper) or in small
// letters; other characters, and bytes that are not UTF-8, kept as they are.
std::string ChangeCaseUtf8(const std::string& strText, bool bUpper)
{
    const char cFrom = bUpper ? 'a' : 'A';
    const char cTo = bUpper ? 'A' : 'a';
    std::string strOut;
    strOut.reserve(strText.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strText.data());
    std::size_t i = 0;
    while (i < strText.size())
    {
        if (p[i] < 0x80)
        {
            const char c = static_cast<char>(p[i]);
            strOut += c >= cFrom && c <= cFrom + 25 ? static_cast<char>(c - cFrom + cTo) : c;
            ++i;
            continue;
        }
        uint32_t nCodePoint = 0;
        const std::size_t nLength = DecodeUtf8(p + i, strText.size() - i, nCodePoint);
        if (nLength == 0)
        {
            strOut += static_cast<char>(p[i++]);
            continue;
        }
        AppendUtf8(strOut, bUpper ? UpperCaseCodePoint(nCodePoint) : LowerCaseCodePoint(nCodePoint));
        i += nLength;
    }
    return strOut;
}
}  // namespace

std::string UpperCaseUtf8(const std::string& strText)
{
    return ChangeCaseUtf8(strText, true);
}

std::string LowerCaseUtf8(const std::string& strText)
{
    return ChangeCaseUtf8(strText, false);
}

namespace
{
// The capitals of code page 1252: the bytes that Cp1252ToUpper makes of another.
struct CapitalBytes
{
    bool m_abCapital[256];

    CapitalBytes() : m_abCapital()
    {
        for (int n = 0; n < 256; ++n)
        {
            const unsigned char nUpper = Cp1252ToUpper(static_cast<unsigned char>(n));
            if (nUpper != n)
                m_abCapital[nUpper] = true;
        }
    }
};

// The code page byte of the character at p[i] (-1 for one the code page lacks),
// and the length of its UTF-8 sequence in nLength (1 for a malformed byte).
int CodePageByteAt(const unsigned char* p, std::size_t nSize, std::size_t i, std::size_t& nLength)
{
    if (p[i] < 0x80)
    {
        nLength = 1;
        return p[i];
    }
    uint32_t nCodePoint = 0;
    nLength = DecodeUtf8(p + i, nSize - i, nCodePoint);
    if (nLength == 0)
    {
        nLength = 1;
        return -1;
    }
    return UnicodeToCp1252(nCodePoint);
}
}  // namespace

bool AppendNameInCapitals(TextSpan name, std::string& strOut)
{
    static const CapitalBytes s_capitals;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name.m_p);
    bool bSmall = false;
    std::size_t nLength = 0;
    for (std::size_t i = 0; i < name.m_n; i += nLength)
    {
        const int nByte = CodePageByteAt(p, name.m_n, i, nLength);
        if (nByte < 0)
            continue;
        if (s_capitals.m_abCapital[nByte])
        {
            bSmall = false;  // written with capitals: as the file writes it
            break;
        }
        bSmall = bSmall || Cp1252ToUpper(static_cast<unsigned char>(nByte)) != nByte;
    }
    if (!bSmall)
    {
        strOut.append(name.m_p, name.m_n);
        return false;
    }
    for (std::size_t i = 0; i < name.m_n; i += nLength)
    {
        const int nByte = CodePageByteAt(p, name.m_n, i, nLength);
        if (nByte < 0)
            strOut.append(name.m_p + i, nLength);
        else
            AppendUtf8(strOut, Cp1252ToUnicode(Cp1252ToUpper(static_cast<unsigned char>(nByte))));
    }
    return true;
}

bool EqualLowerCase(TextSpan left, TextSpan right)
{
    // While both are ASCII, byte i of each small-letter form is its byte i made small.
    const std::size_t nCommon = std::min(left.m_n, right.m_n);
    for (std::size_t i = 0; i < nCommon; ++i)
    {
        const char a = left.m_p[i];
        const char b = right.m_p[i];
        if (((static_cast<unsigned char>(a) | static_cast<unsigned char>(b)) & 0x80) != 0)
            return LowerCaseUtf8(std::string(left.m_p, left.m_n)) ==
                   LowerCaseUtf8(std::string(right.m_p, right.m_n));
        if (LowerAscii(a) != LowerAscii(b))
            return false;
    }
    if (left.m_n == right.m_n)
        return true;
    const TextSpan longer = left.m_n > right.m_n ? left : right;
    if (!IsAscii(TextSpan{longer.m_p + nCommon, longer.m_n - nCommon}))
        return LowerCaseUtf8(std::string(left.m_p, left.m_n)) ==
               LowerCaseUtf8(std::string(right.m_p, right.m_n));
    return false;  // ASCII of two lengths
}

bool IsValidUtf8(const unsigned char* p, std::size_t nSize, std::size_t& nBadAt)
{
    std::size_t i = 0;
    while (i < nSize)
    {
        // Eight ASCII bytes at a time: nearly all of a glossary's text.
        uint64_t nEight = 0;
        if (nSize - i >= sizeof(nEight))
        {
            std::memcpy(&nEight, p + i, sizeof(nEight));
            if ((nEight & 0x8080808080808080u) == 0)
            {
                i += sizeof(nEight);
                continue;
            }
        }
        if (p[i] < 0x80)
        {
            ++i;
            continue;
        }
        uint32_t nCodePoint = 0;
        const std::size_t nLength = DecodeUtf8(p + i, nSize - i, nCodePoint);
        if (nLength == 0)
        {
            nBadAt = i;
            return false;
        }
        i += nLength;
    }
    return true;
}
