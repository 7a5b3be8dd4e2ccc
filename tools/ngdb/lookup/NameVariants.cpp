// The spelling skeleton: a few passes over the folded letters, each taking out one kind of written difference.
#include "tools/ngdb/lookup/NameVariants.h"

#include "tools/ngdb/lookup/NearMatch.h"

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
                if (cNext == 'X')
                {
                    strOut += "CH";  // Basque TX: GOIKOETXEA and GOIKOECHEA
                    ++i;
                    continue;
                }
                break;
            case 'D':
                if (cNext == 'T')
                    continue;  // DT as T
                // English DG before E, I, Y, a consonant or at the end is J (HODGSON and
                // HOJSON, BRIDGES and BRIJES); before A, O, U the G is hard (EDGAR).
                if (cNext == 'G' && (i + 2 == n || std::strchr("AOU", str[i + 2]) == nullptr))
                {
                    strOut += 'J';
                    ++i;
                    continue;
                }
                break;
            case 'U':
                if (cNext == 'W' && i > 0 && str[i - 1] == 'O')
                    continue;  // Dutch OUW as OW (BROUWER and BROWER)
                break;
            case 'G':
                // English IGH: the GH is silent at the end or before T (LEIGH and LEE,
                // WRIGHT and WRITE).
                if (cNext == 'H' && i > 0 && str[i - 1] == 'I' && (i + 2 == n || str[i + 2] == 'T'))
                {
                    ++i;
                    continue;
                }
                break;
            case 'Z':
                // Between vowels S is spoken Z in many languages, and written so
                // (SOUZA and SOUSA, MENEZES and MENESES).
                if (i > 0 && IsSpellingVowel(str[i - 1]) && IsSpellingVowel(cNext))
                {
                    strOut += 'S';
                    continue;
                }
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
                // CH and SH are sounds of their own; otherwise an H is heard only at the
                // start before a vowel (JOHNSON and JONSON, THOMAS and TOMAS, SHAH and SHA,
                // COHEN and KOHN, GRAHAM and GRAEME are one name).
                if (!strOut.empty() && (strOut.back() == 'C' || strOut.back() == 'S'))
                    break;
                if (IsSpellingVowel(cNext) && strOut.empty())
                    break;
                continue;
            case 'W':
                // After a vowel and before a consonant a W is a vowel (BROWN and BROUN,
                // NEWMAN and NEUMANN); elsewhere it is V.
                strOut += !strOut.empty() && IsSpellingVowel(strOut.back()) && cNext != '\0' &&
                                  !IsSpellingVowel(cNext)
                              ? 'U'
                              : 'V';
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

std::vector<std::string> WithoutParticles(const std::string& strLetters)
{
    static const char* const s_apszParticles[] = {"DELLA", "DELLO", "DOS", "DAS", "DEL",
                                                  "DA",    "DE",    "DI",  "DO",  "DU"};
    std::vector<std::string> vecBare;
    for (const char* pszParticle : s_apszParticles)
    {
        const std::size_t n = std::strlen(pszParticle);
        if (strLetters.size() >= n + 4 && strLetters.compare(0, n, pszParticle) == 0)
            vecBare.push_back(strLetters.substr(n));
    }
    return vecBare;
}

namespace
{
const char* const s_apszPrefixes[] = {"O",  "D",  "MC",  "MAC", "DA", "DAS", "DE",  "DEL", "DELLA", "DELLO",
                                      "DI", "DO", "DOS", "DU",  "LA", "LE",  "VAN", "VON", "AP",    "ST"};

bool IsPrefix(const std::string& strLetters)
{
    for (const char* pszPrefix : s_apszPrefixes)
        if (strLetters == pszPrefix)
            return true;
    return false;
}
}  // namespace

std::vector<std::string> WithPrefixes(const std::string& strLetters)
{
    std::vector<std::string> vecPrefixed;
    if (strLetters.size() < 4)
        return vecPrefixed;
    for (const char* pszPrefix : s_apszPrefixes)
        vecPrefixed.push_back(pszPrefix + strLetters);
    return vecPrefixed;
}

std::vector<std::string> SeparateWords(const std::string& strName)
{
    std::vector<std::string> vecWords;
    std::size_t nWords = 0;
    bool bFirstIsPrefix = false;
    std::size_t nAt = 0;
    while (nAt <= strName.size())
    {
        std::size_t nEnd = strName.find_first_of(" -", nAt);
        if (nEnd == std::string::npos)
            nEnd = strName.size();
        const std::string strLetters = TransliteratedLetters(strName.substr(nAt, nEnd - nAt));
        nAt = nEnd + 1;
        if (strLetters.empty())
            continue;
        const bool bPrefix = IsPrefix(strLetters);
        if (nWords++ == 0)
            bFirstIsPrefix = bPrefix;
        if (!bPrefix && strLetters.size() >= 4)
            vecWords.push_back(strLetters);
    }
    if (nWords < 2 || (nWords == 2 && bFirstIsPrefix))
        vecWords.clear();
    return vecWords;
}

std::string TransliteratedLetters(const std::string& strName)
{
    std::string strLetters;
    strLetters.reserve(strName.size() + 4);
    for (char c : strName)
    {
        const unsigned char n = static_cast<unsigned char>(c);
        const char* pszWritten = nullptr;
        switch (n)
        {
            case 0xC4:
            case 0xE4:
            case 0xC6:
            case 0xE6:
                pszWritten = "AE";
                break;
            case 0xD6:
            case 0xF6:
            case 0xD8:
            case 0xF8:
            case 0x8C:
            case 0x9C:
                pszWritten = "OE";
                break;
            case 0xDC:
            case 0xFC:
                pszWritten = "UE";
                break;
            case 0xDF:
                pszWritten = "SS";
                break;
            case 0x8A:
            case 0x9A:
                pszWritten = "SH";
                break;
            case 0x8E:
            case 0x9E:
                pszWritten = "ZH";
                break;
            case 0xDE:
            case 0xFE:
                pszWritten = "TH";
                break;
            default:
                break;
        }
        if (pszWritten != nullptr)
            strLetters += pszWritten;
        else if (const char cLetter = FoldedLetter(n))
            strLetters += cLetter;
    }
    return strLetters;
}

std::string SpellingSkeleton(const std::string& strLetters)
{
    std::string str = strLetters;
    if (str.size() > 4 && SpellingStartsWith(str, "MAC"))
        str.erase(1, 1);
    if (str.size() > 3 &&
        (SpellingStartsWith(str, "KN") || SpellingStartsWith(str, "GN") || SpellingStartsWith(str, "WR") ||
         SpellingStartsWith(str, "PS") || SpellingStartsWith(str, "PF")))
        str.erase(0, 1);
    // Hungarian GY at the end is the sound written DJ elsewhere (NAGY and NADJ).
    if (str.size() > 3 && SpellingEndsWith(str, "GY"))
        str.replace(str.size() - 2, 2, "DJ");
    // Italian GI before a vowel at the start is J (GIORDANO and JORDANO).
    if (str.size() > 3 && SpellingStartsWith(str, "GI") && IsSpellingVowel(str[2]))
        str.replace(0, 2, "J");
    str = PlainVowelsSingleLetters(OneSoundOneLetter(str));
    // A final E after a consonant is silent, and after I (MACKENZIE and MACKENZY).
    if (str.size() > 2 && str.back() == 'E' &&
        (str[str.size() - 2] == 'I' || (str.size() > 3 && !IsSpellingVowel(str[str.size() - 2]))))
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
