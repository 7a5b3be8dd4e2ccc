// The entry layout, markup reduction and the dictionary programs' orders.
#include "tools/ngdb/DictText.h"

#include "tools/ngdb/Cp1252.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// This label and those of FieldLabel() are both written by ComposeDefinition() and looked for by
// ParseLayout(). A changed label means that texts composed earlier are no longer read as the
// layout.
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

bool StartsWith(const std::string& strText, const std::string& strPrefix)
{
    return strText.size() >= strPrefix.size() && strText.compare(0, strPrefix.size(), strPrefix) == 0;
}

// Gives at least one line, and a final line feed gives an empty last line: "a\n" becomes "a" and
// "", and an empty text becomes one empty line. ParseLayout() relies on both.
std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> vecLines;
    std::size_t nBegin = 0;
    for (;;)
    {
        const std::size_t nEnd = strText.find('\n', nBegin);
        if (nEnd == std::string::npos)
        {
            vecLines.push_back(strText.substr(nBegin));
            return vecLines;
        }
        vecLines.push_back(strText.substr(nBegin, nEnd - nBegin));
        nBegin = nEnd + 1;
    }
}

// The line feed is left out; JoinPlain() tests for it separately.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The one-field reading of a text that is not in the layout.
std::string JoinPlain(const std::string& strText)
{
    std::string strOut;
    bool bSpace = false;
    for (char c : strText)
    {
        if (IsBlank(c) || c == '\n')
        {
            // A gap is noted here and written before the next visible character. Leading blanks
            // are therefore never noted, trailing ones never written, and a run of them becomes
            // one space: " a \n b " gives "a b".
            bSpace = !strOut.empty();
            continue;
        }
        if (bSpace)
            strOut += ' ';
        bSpace = false;
        strOut += c;
    }
    return strOut;
}

// Reads back what ComposeDefinition() writes. It gives up at the first line that does not fit, and
// vecRecords may then hold records already read, which ParseDefinition() clears. A single line
// without tabs is already a valid layout: one record with one field.
bool ParseLayout(const std::string& strText, const std::string& strHeadword,
                 std::vector<DictRecord>& vecRecords)
{
    // Two scans of one character each: find_first_of looks up the set once per character.
    if (strText.find('\t') != std::string::npos || strText.find('\r') != std::string::npos)
        return false;
    const std::vector<std::string> vecLines = SplitLines(strText);
    std::size_t i = 0;
    while (i < vecLines.size())
    {
        DictRecord record;
        record.m_strName = strHeadword;
        // The first line is taken as field 1 whatever it holds, even when empty, because that
        // field has no label to check.
        record.m_vecFields.push_back(vecLines[i++]);
        while (i < vecLines.size() && !vecLines[i].empty())
        {
            // The label expected follows from the number of fields read, so labels must come in
            // order without gaps. "Region: " directly after field 1 is refused, as "Tradition: "
            // is due there.
            const std::string strLabel = FieldLabel(record.m_vecFields.size() + 1);
            if (StartsWith(vecLines[i], strLabel))
                record.m_vecFields.push_back(vecLines[i].substr(strLabel.size()));
            else if (StartsWith(vecLines[i], kWrittenLabel) &&
                     vecLines[i].size() > std::strlen(kWrittenLabel))
            {
                record.m_strName = vecLines[i].substr(std::strlen(kWrittenLabel));
                if (i + 1 < vecLines.size() && !vecLines[i + 1].empty())
                    return false;  // the name is a record's last line
            }
            else
                return false;
            ++i;
        }
        vecRecords.push_back(record);
        if (i < vecLines.size())
        {
            ++i;  // the empty line between records
            // "a\n" splits into "a" and "", so the index reaches the end here and the text is
            // refused. "a\n\n" has one more line, which is read as a second record with an empty
            // field.
            if (i == vecLines.size())
                return false;  // a separator must be followed by a record
        }
    }
    return true;
}

// Appends the character that the text between '&' and ';' names. Names are case-sensitive, and
// whatever is not recognised goes back out unchanged with its '&' and ';', so no text is lost.
void AppendEntity(const std::string& strEntity, std::string& strOut)
{
    static const struct
    {
        const char* m_pszName;
        uint32_t m_nCodePoint;
    } s_aNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0}};
    for (const auto& named : s_aNamed)
    {
        if (strEntity == named.m_pszName)
        {
            AppendUtf8(strOut, named.m_nCodePoint);
            return;
        }
    }
    if (strEntity.size() >= 2 && strEntity[0] == '#')
    {
        const bool bHex = strEntity[1] == 'x' || strEntity[1] == 'X';
        const std::string strDigits = strEntity.substr(bHex ? 2 : 1);
        // Eight digits at most keep the value within 32 bits, even as FFFFFFFF. Each digit is
        // checked because strtoul alone would also accept a sign or leading blanks.
        bool bDigits = !strDigits.empty() && strDigits.size() <= 8;
        for (char c : strDigits)
            bDigits = bDigits &&
                      (bHex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9'));
        if (bDigits)
        {
            const unsigned long nValue = std::strtoul(strDigits.c_str(), nullptr, bHex ? 16 : 10);
            // Zero, the surrogates D800 to DFFF and values past 10FFFF are not characters that
            // UTF-8 text may carry here. "#65" gives "A", while "#xD800" is written back as it
            // stood.
            if (nValue > 0 && nValue <= 0x10FFFF && (nValue < 0xD800 || nValue > 0xDFFF))
            {
                AppendUtf8(strOut, static_cast<uint32_t>(nValue));
                return;
            }
        }
    }
    strOut += '&';
    strOut += strEntity;
    strOut += ';';
}

// True for a tag after which the text goes on on a new line.
bool IsLineTag(const std::string& strTag)
{
    std::string strName;
    for (char c : strTag)
    {
        if (c == ' ' || c == '\t' || c == '\n' || c == '>')
            break;
        strName += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Drops the slash of a self-closing tag, so "BR/" is compared as "br". The slash in front of a
    // closing tag stays, as it tells "/p", which ends a line, from "p", which does not.
    while (!strName.empty() && strName.back() == '/')
        strName.pop_back();
    static const char* const s_apszLineTags[] = {"br",  "/p",  "/div",        "/li",  "/tr", "/h1",
                                                 "/h2", "/h3", "/blockquote", "/def", "/ex", "/dtrn"};
    for (const char* pszTag : s_apszLineTags)
    {
        if (strName == pszTag)
            return true;
    }
    return false;
}
}  // namespace

// Records are separated by an empty line, fields by a line feed and label. For fields "Son of" and
// "Norse" and a name Y that differs from the headword, the text is "Son of", "Tradition: Norse"
// and "Written: Y" on three lines. Fields must hold no line feed if ParseLayout() is to read them
// back.
std::string ComposeDefinition(const std::vector<DictRecord>& vecRecords, const std::string& strHeadword)
{
    std::string strText;
    for (std::size_t r = 0; r < vecRecords.size(); ++r)
    {
        const DictRecord& record = vecRecords[r];
        if (r > 0)
            strText += "\n\n";
        // Empty fields are written with their label too, because ParseLayout() accepts no gap in
        // the sequence.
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

// Yields at least one record either way. False means that the text was not in the layout and was
// taken as a single field under the headword; it does not report a failure.
bool ParseDefinition(const std::string& strText, const std::string& strHeadword,
                     std::vector<DictRecord>& vecRecords)
{
    vecRecords.clear();
    if (ParseLayout(strText, strHeadword, vecRecords))
        return true;
    vecRecords.clear();
    vecRecords.push_back(DictRecord{strHeadword, {JoinPlain(strText)}});
    return false;
}

// One pass from left to right whose output is not scanned again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string ReduceMarkup(const std::string& strMarkup)
{
    std::string strOut;
    std::size_t i = 0;
    while (i < strMarkup.size())
    {
        const char c = strMarkup[i];
        if (c == '<')
        {
            const std::size_t nEnd = strMarkup.find('>', i + 1);
            if (nEnd == std::string::npos)
                break;  // an unterminated tag: the rest is markup
            // The piece handed over includes the '>', which IsLineTag() takes as the end of the
            // name.
            if (IsLineTag(strMarkup.substr(i + 1, nEnd - i)))
                strOut += '\n';
            i = nEnd + 1;
        }
        else if (c == '&')
        {
            const std::size_t nEnd = strMarkup.find(';', i + 1);
            // With no ';' within 12 bytes the '&' is ordinary text. It alone is copied, and the
            // scan goes on right behind it, so that a tag that follows is still seen.
            if (nEnd == std::string::npos || nEnd - i > 12)
            {
                strOut += c;
                ++i;
                continue;
            }
            AppendEntity(strMarkup.substr(i + 1, nEnd - i - 1), strOut);
            i = nEnd + 1;
        }
        else
        {
            strOut += c;
            ++i;
        }
    }
    return strOut;
}

// Lowers ASCII and the accented capitals of code page 1252, independently of the locale; other
// characters pass through unchanged.
std::string LowerCaseUtf8(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(strText.data());
    std::size_t i = 0;
    while (i < strText.size())
    {
        if (p[i] < 0x80)
        {
            strOut += static_cast<char>(p[i] >= 'A' && p[i] <= 'Z' ? p[i] - 'A' + 'a' : p[i]);
            ++i;
            continue;
        }
        uint32_t nCodePoint = 0;
        const std::size_t nLength = DecodeUtf8(p + i, strText.size() - i, nCodePoint);
        // A byte that does not begin a valid sequence is copied as it is, and decoding resumes at
        // the next one, so the loop always advances.
        if (nLength == 0)
        {
            strOut += static_cast<char>(p[i++]);
            continue;
        }
        // Capitals from C0 to DE lie 0x20 below their small letters, except D7, the multiplication
        // sign. The three beyond FF have theirs one higher (160 to 161), and 178 alone maps back
        // down to FF.
        if ((nCodePoint >= 0xC0 && nCodePoint <= 0xDE && nCodePoint != 0xD7) || nCodePoint == 0x160 ||
            nCodePoint == 0x152 || nCodePoint == 0x17D)
            nCodePoint += nCodePoint >= 0x100 ? 1 : 0x20;
        else if (nCodePoint == 0x178)
            nCodePoint = 0xFF;
        AppendUtf8(strOut, nCodePoint);
        i += nLength;
    }
    return strOut;
}

// Orders by bytes with ASCII case folded, then by length, then by the raw bytes. "smith" comes
// before "Smithson" as the shorter one, and "Smith" before "smith" by the last step. Zero is
// returned for identical strings only.
int CompareStarDictWords(const std::string& strLeft, const std::string& strRight)
{
    const std::size_t nCommon = std::min(strLeft.size(), strRight.size());
    for (std::size_t i = 0; i < nCommon; ++i)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // sort before the ASCII letters.
        int a = static_cast<unsigned char>(strLeft[i]);
        int b = static_cast<unsigned char>(strRight[i]);
        a = a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a;
        b = b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b;
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (strLeft.size() != strRight.size())
        return strLeft.size() < strRight.size() ? -1 : 1;
    const int nBytes = strLeft.compare(strRight);
    return nBytes < 0 ? -1 : (nBytes > 0 ? 1 : 0);
}

// nBadAt is set only when the result is false, to the offset where the first bad sequence begins.
// Empty input is valid.
bool IsValidUtf8(const unsigned char* p, std::size_t nSize, std::size_t& nBadAt)
{
    std::size_t i = 0;
    while (i < nSize)
    {
        if (p[i] < 0x80)
        {
            ++i;
            continue;
        }
        uint32_t nCodePoint = 0;
        // The number of bytes left goes along, so that a sequence cut off at the end is not read
        // past the buffer.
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
