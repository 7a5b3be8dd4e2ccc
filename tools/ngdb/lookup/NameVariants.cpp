// The spelling skeleton: a few passes over the folded letters, each taking out one kind of written difference.
#include "tools/ngdb/lookup/NameVariants.h"

#include <cstring>

namespace
{
bool IsSpellingVowel(char c)
{
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'Y';
}

bool SpellingStartsWith(const std::string& str, const char* pszPrefix)
{
    return str.compare(0, std::strlen(pszPrefix), pszPrefix) == 0;
}

// Letters of one sound written one way, and silent letters left out.
std::string OneSoundOneLetter(const std::string& str)
{
    std::string strOut;
    strOut.reserve(str.size() + 2);
    const std::size_t n = str.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const char c = str[i];
        const char cNext = i + 1 < n ? str[i + 1] : '\0';
        switch (c)
        {
            case 'P':
                if (cNext == 'H')
                {
                    strOut += 'F';
                    ++i;
                    continue;
                }
                break;
            case 'C':
                if (cNext == 'K')
                {
                    strOut += 'K';
                    ++i;
                    continue;
                }
                if (cNext == '\0' || std::strchr("AOULR", cNext) != nullptr)
                {
                    strOut += 'K';
                    continue;
                }
                break;
            case 'S':
                if (cNext == 'C' && i + 2 < n && str[i + 2] == 'H')
                {
                    strOut += "SH";
                    i += 2;
                    continue;
                }
                if (cNext == 'Z')
                {
                    strOut += 'S';
                    ++i;
                    continue;
                }
                break;
            case 'T':
                if (cNext == 'Z')
                    continue;  // TZ as Z
                break;
            case 'D':
                if (cNext == 'T')
                    continue;  // DT as T
                break;
            case 'I':
                if (cNext == 'J')
                {
                    strOut += 'I';
                    ++i;
                    continue;
                }
                break;
            case 'H':
                // CH and SH are sounds of their own; otherwise an H is heard only before a
                // vowel, at the start or after another vowel (JOHNSON and JONSON, THOMAS
                // and TOMAS, SHAH and SHA are one name).
                if (!strOut.empty() && (strOut.back() == 'C' || strOut.back() == 'S'))
                    break;
                if (IsSpellingVowel(cNext) && (strOut.empty() || IsSpellingVowel(strOut.back())))
                    break;
                continue;
            case 'W':
                strOut += 'V';
                continue;
            case 'Y':
                strOut += 'I';
                continue;
            case 'Q':
                strOut += 'K';
                continue;
            case 'X':
                strOut += "KS";
                continue;
            default:
                break;
        }
        strOut += c;
    }
    return strOut;
}

// Transliterated vowels, AI as EI, and doubled letters written once.
std::string PlainVowelsSingleLetters(const std::string& str)
{
    std::string strOut;
    strOut.reserve(str.size());
    for (std::size_t i = 0; i < str.size(); ++i)
    {
        char c = str[i];
        if (c == 'E' && !strOut.empty() && i > 0 && std::strchr("AOU", strOut.back()) != nullptr &&
            std::strchr("AOU", str[i - 1]) != nullptr)
            continue;  // AE, OE, UE: the E marks the vowel before it
        if (c == 'A' && i + 1 < str.size() && str[i + 1] == 'I')
            c = 'E';
        if (!strOut.empty() && strOut.back() == c)
            continue;
        strOut += c;
    }
    return strOut;
}

bool SpellingEndsWith(const std::string& str, const char* pszEnding)
{
    const std::size_t n = std::strlen(pszEnding);
    return str.size() >= n && str.compare(str.size() - n, n, pszEnding) == 0;
}
}  // namespace

std::string SpellingSkeleton(const std::string& strLetters)
{
    std::string str = strLetters;
    if (str.size() > 4 && SpellingStartsWith(str, "MAC"))
        str.erase(1, 1);
    if (str.size() > 3 && (SpellingStartsWith(str, "KN") || SpellingStartsWith(str, "GN") || SpellingStartsWith(str, "WR") ||
                           SpellingStartsWith(str, "PS")))
        str.erase(0, 1);
    str = PlainVowelsSingleLetters(OneSoundOneLetter(str));
    if (str.size() > 3 && str.back() == 'E' && !IsSpellingVowel(str[str.size() - 2]))
        str.pop_back();
    if (str.size() > 4 && SpellingEndsWith(str, "SEN"))
        str[str.size() - 2] = 'O';
    if (str.size() > 3 && str.back() == 'F' && (str[str.size() - 2] == 'O' || str[str.size() - 2] == 'E'))
        str.back() = 'V';
    if (str.size() > 2 && str.back() == 'Z')
        str.back() = 'S';
    // The passes may have made a new pair (SCHULTZE: SHULZ); once more, cheaply.
    std::string strOut;
    strOut.reserve(str.size());
    for (char c : str)
        if (strOut.empty() || strOut.back() != c)
            strOut += c;
    return strOut;
}
