// Near misses: a banded edit distance with a cheap letter filter, American Soundex and Daitch-Mokotoff Soundex.
#include "tools/ngdb/lookup/NearMatch.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
constexpr int kNoLetter = 0;

// The base letter (A to Z) of a code page 1252 byte, 0 for anything that is no
// letter. Accented letters fold to their base letter, so that MÜLLER and MULLER
// sound alike; 'ß' folds to S.
char FoldLetter(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c);
    // 0xC0 to 0xFF, upper and lower case alike (0xD7 and 0xF7 are signs).
    static const char s_szHigh[] = "AAAAAAACEEEEIIII"    // C0-CF
                                   "DNOOOOO\0OUUUUYTS"   // D0-DF
                                   "AAAAAAACEEEEIIII"    // E0-EF
                                   "DNOOOOO\0OUUUUYTY";  // F0-FF
    if (c >= 0xC0)
        return s_szHigh[c - 0xC0];
    switch (c)
    {
        case 0x8A:  // S caron
        case 0x9A:
            return 'S';
        case 0x8E:  // Z caron
        case 0x9E:
            return 'Z';
        case 0x8C:  // OE
        case 0x9C:
            return 'O';
        case 0x9F:  // Y diaeresis
            return 'Y';
        default:
            return kNoLetter;
    }
}

// The letters of a name, folded, everything else left out: at most nRoom of them
// into pLetters. Returns how many.
std::size_t FoldLetters(const char* pName, std::size_t nLength, char* pLetters, std::size_t nRoom)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < nLength && n < nRoom; ++i)
    {
        const char cLetter = FoldLetter(static_cast<unsigned char>(pName[i]));
        if (cLetter != kNoLetter)
            pLetters[n++] = cLetter;
    }
    return n;
}

constexpr std::size_t kMaxLetters = 32;

// American Soundex of folded letters into szCode (5 bytes); empty for no letters.
void SoundexOf(const char* pLetters, std::size_t n, char* szCode);

int EditDistance(const char* a, int n, const char* b, int m, int nLimit)
{
    if (n - m > nLimit || m - n > nLimit)
        return nLimit + 1;
    const int kOver = nLimit + 1;
    // Three rows of the table; only cells within nLimit of the diagonal are computed,
    // the others count as over the limit.
    int anRows[3][32];
    int* pTwoBack = anRows[0];
    int* pBack = anRows[1];
    int* pRow = anRows[2];
    for (int j = 0; j <= m + 1 && j < 32; ++j)
    {
        pBack[j] = j <= nLimit ? j : kOver;
        pTwoBack[j] = kOver;
        pRow[j] = kOver;
    }
    for (int i = 1; i <= n; ++i)
    {
        const int nLow = std::max(1, i - nLimit);
        const int nHigh = std::min(m, i + nLimit);
        pRow[nLow - 1] = nLow - 1 == 0 && i <= nLimit ? i : kOver;
        if (nHigh + 1 <= m)
            pRow[nHigh + 1] = kOver;
        int nRowMin = pRow[nLow - 1];
        for (int j = nLow; j <= nHigh; ++j)
        {
            const int nCost = a[i - 1] == b[j - 1] ? 0 : 1;
            int nValue = std::min({pBack[j] + 1, pRow[j - 1] + 1, pBack[j - 1] + nCost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                nValue = std::min(nValue, pTwoBack[j - 2] + 1);
            pRow[j] = std::min(nValue, kOver);
            nRowMin = std::min(nRowMin, pRow[j]);
        }
        if (nRowMin > nLimit)
            return kOver;
        int* pOld = pTwoBack;
        pTwoBack = pBack;
        pBack = pRow;
        pRow = pOld;
    }
    return std::min(pBack[m], kOver);
}

// American Soundex digit of a letter; '0' for vowels and Y, 'H' for H and W.
char SoundexDigit(char c)
{
    static const char s_szDigits[] = "01230120022455012623010202";
    return s_szDigits[c - 'A'] == '0' && (c == 'H' || c == 'W') ? 'H' : s_szDigits[c - 'A'];
}

// Daitch-Mokotoff: a letter group and its code at the start of a name, before a
// vowel, and elsewhere ("" codes nothing; "a|b" is spoken two ways).
struct DmRule
{
    const char* m_pszGroup;
    const char* m_pszStart;
    const char* m_pszBeforeVowel;
    const char* m_pszOther;
};

// Longest groups first within each letter, as the matching takes the first that fits.
const DmRule g_aDmRules[] = {
    {"AI", "0", "1", ""},
    {"AJ", "0", "1", ""},
    {"AY", "0", "1", ""},
    {"AU", "0", "7", ""},
    {"A", "0", "", ""},
    {"B", "7", "7", "7"},
    {"CHS", "5", "54", "54"},
    {"CH", "5|4", "5|4", "5|4"},
    {"CK", "5|45", "5|45", "5|45"},
    {"CSZ", "4", "4", "4"},
    {"CZS", "4", "4", "4"},
    {"CZ", "4", "4", "4"},
    {"CS", "4", "4", "4"},
    {"C", "5|4", "5|4", "5|4"},
    {"DRZ", "4", "4", "4"},
    {"DRS", "4", "4", "4"},
    {"DSH", "4", "4", "4"},
    {"DSZ", "4", "4", "4"},
    {"DZH", "4", "4", "4"},
    {"DZS", "4", "4", "4"},
    {"DS", "4", "4", "4"},
    {"DZ", "4", "4", "4"},
    {"DT", "3", "3", "3"},
    {"D", "3", "3", "3"},
    {"EI", "0", "1", ""},
    {"EJ", "0", "1", ""},
    {"EY", "0", "1", ""},
    {"EU", "1", "1", ""},
    {"E", "0", "", ""},
    {"FB", "7", "7", "7"},
    {"F", "7", "7", "7"},
    {"G", "5", "5", "5"},
    {"H", "5", "5", ""},
    {"IA", "1", "", ""},
    {"IE", "1", "", ""},
    {"IO", "1", "", ""},
    {"IU", "1", "", ""},
    {"I", "0", "", ""},
    {"J", "1|4", "|4", "|4"},
    {"KS", "5", "54", "54"},
    {"KH", "5", "5", "5"},
    {"K", "5", "5", "5"},
    {"L", "8", "8", "8"},
    {"MN", "66", "66", "66"},
    {"M", "6", "6", "6"},
    {"NM", "66", "66", "66"},
    {"N", "6", "6", "6"},
    {"OI", "0", "1", ""},
    {"OJ", "0", "1", ""},
    {"OY", "0", "1", ""},
    {"O", "0", "", ""},
    {"PF", "7", "7", "7"},
    {"PH", "7", "7", "7"},
    {"P", "7", "7", "7"},
    {"Q", "5", "5", "5"},
    {"RZ", "94|4", "94|4", "94|4"},
    {"RS", "94|4", "94|4", "94|4"},
    {"R", "9", "9", "9"},
    {"SCHTSCH", "2", "4", "4"},
    {"SCHTSH", "2", "4", "4"},
    {"SCHTCH", "2", "4", "4"},
    {"SHTCH", "2", "4", "4"},
    {"SHTSH", "2", "4", "4"},
    {"STSCH", "2", "4", "4"},
    {"SCHT", "2", "43", "43"},
    {"SCHD", "2", "43", "43"},
    {"SHCH", "2", "4", "4"},
    {"STCH", "2", "4", "4"},
    {"STRZ", "2", "4", "4"},
    {"STRS", "2", "4", "4"},
    {"STSH", "2", "4", "4"},
    {"SZCZ", "2", "4", "4"},
    {"SZCS", "2", "4", "4"},
    {"SCH", "4", "4", "4"},
    {"SHT", "2", "43", "43"},
    {"SZT", "2", "43", "43"},
    {"SHD", "2", "43", "43"},
    {"SZD", "2", "43", "43"},
    {"SH", "4", "4", "4"},
    {"SC", "2", "4", "4"},
    {"ST", "2", "43", "43"},
    {"SD", "2", "43", "43"},
    {"SZ", "4", "4", "4"},
    {"S", "4", "4", "4"},
    {"TTSCH", "4", "4", "4"},
    {"TSCH", "4", "4", "4"},
    {"TTCH", "4", "4", "4"},
    {"TTSZ", "4", "4", "4"},
    {"TCH", "4", "4", "4"},
    {"TRZ", "4", "4", "4"},
    {"TRS", "4", "4", "4"},
    {"TSH", "4", "4", "4"},
    {"TTS", "4", "4", "4"},
    {"TTZ", "4", "4", "4"},
    {"TZS", "4", "4", "4"},
    {"TSZ", "4", "4", "4"},
    {"TH", "3", "3", "3"},
    {"TS", "4", "4", "4"},
    {"TC", "4", "4", "4"},
    {"TZ", "4", "4", "4"},
    {"T", "3", "3", "3"},
    {"UI", "0", "1", ""},
    {"UJ", "0", "1", ""},
    {"UY", "0", "1", ""},
    {"UE", "0", "", ""},
    {"U", "0", "", ""},
    {"V", "7", "7", "7"},
    {"W", "7", "7", "7"},
    {"X", "5", "54", "54"},
    {"Y", "1", "", ""},
    {"ZHDZH", "2", "4", "4"},
    {"ZDZH", "2", "4", "4"},
    {"ZSCH", "4", "4", "4"},
    {"ZDZ", "2", "4", "4"},
    {"ZHD", "2", "43", "43"},
    {"ZSH", "4", "4", "4"},
    {"ZD", "2", "43", "43"},
    {"ZH", "4", "4", "4"},
    {"ZS", "4", "4", "4"},
    {"Z", "4", "4", "4"},
};

bool IsDmVowel(char c)
{
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'Y';
}

// Rules by first letter: the first rule and one past the last for each of A to Z.
struct DmRuleIndex
{
    std::size_t m_anBegin[26];
    std::size_t m_anEnd[26];
    std::size_t m_anLength[sizeof(g_aDmRules) / sizeof(g_aDmRules[0])];
    DmRuleIndex()
    {
        const std::size_t nRules = sizeof(g_aDmRules) / sizeof(g_aDmRules[0]);
        for (int c = 0; c < 26; ++c)
        {
            m_anBegin[c] = nRules;
            m_anEnd[c] = nRules;
        }
        bool abSeen[26] = {};
        for (std::size_t i = nRules; i-- > 0;)
        {
            const int c = g_aDmRules[i].m_pszGroup[0] - 'A';
            m_anBegin[c] = i;
            // The last rule of a letter is the first met from the end: for Z, the last
            // of all, nRules cannot tell it from "not yet seen".
            if (!abSeen[c])
                m_anEnd[c] = i + 1;
            abSeen[c] = true;
            m_anLength[i] = std::strlen(g_aDmRules[i].m_pszGroup);
        }
    }
};

const DmRuleIndex& RuleIndex()
{
    static const DmRuleIndex s_index;
    return s_index;
}

constexpr std::size_t kDmCodeLength = 6;
constexpr int kDmMaxBranches = 16;

// One spelling of a name being coded: its digits so far and the code of the last group.
struct DmBranch
{
    char m_acDigits[kDmCodeLength];
    std::size_t m_nDigits;
    char m_szLast[3];
};

// Codes the folded letters. fnKeep(digits, count) may drop a branch early (return
// false); fnDone(code) receives each finished six-digit code and may end the
// coding (return true). Returns true when fnDone ended it.
template <typename Keep, typename Done>
bool DmCode(const char* pLetters, std::size_t n, Keep fnKeep, Done fnDone)
{
    if (n == 0)
        return false;
    const DmRuleIndex& index = RuleIndex();
    DmBranch aBranches[kDmMaxBranches];
    DmBranch aNext[kDmMaxBranches];
    int nBranches = 1;
    aBranches[0].m_nDigits = 0;
    aBranches[0].m_szLast[0] = '\0';
    std::size_t nAt = 0;
    while (nAt < n && nBranches > 0)
    {
        const int c = pLetters[nAt] - 'A';
        std::size_t nRule = index.m_anEnd[c];
        for (std::size_t i = index.m_anBegin[c]; i < index.m_anEnd[c]; ++i)
        {
            const std::size_t nLength = index.m_anLength[i];
            // The second letter first: most groups part from the name there.
            if (nLength > 1 && (nAt + 1 >= n || pLetters[nAt + 1] != g_aDmRules[i].m_pszGroup[1]))
                continue;
            if (nAt + nLength <= n && std::memcmp(pLetters + nAt, g_aDmRules[i].m_pszGroup, nLength) == 0)
            {
                nRule = i;
                break;
            }
        }
        if (nRule == index.m_anEnd[c])
        {
            ++nAt;  // every letter has a rule; this keeps the walk safe all the same
            continue;
        }
        const DmRule& rule = g_aDmRules[nRule];
        const std::size_t nGroup = index.m_anLength[nRule];
        const char* pszCodes = rule.m_pszOther;
        if (nAt == 0)
            pszCodes = rule.m_pszStart;
        else if (nAt + nGroup < n && IsDmVowel(pLetters[nAt + nGroup]))
            pszCodes = rule.m_pszBeforeVowel;
        nAt += nGroup;

        // One or two readings: "a" or "a|b".
        char aszAlternatives[2][3] = {};
        int nAlternatives = 1;
        for (std::size_t i = 0, j = 0; pszCodes[i] != '\0'; ++i)
        {
            if (pszCodes[i] == '|')
            {
                nAlternatives = 2;
                j = 0;
            }
            else if (j < 2)
                aszAlternatives[nAlternatives - 1][j++] = pszCodes[i];
        }
        int nNext = 0;
        for (int b = 0; b < nBranches; ++b)
        {
            for (int a = 0; a < nAlternatives && nNext < kDmMaxBranches; ++a)
            {
                DmBranch next = aBranches[b];
                const char* pszCode = aszAlternatives[a];
                // The same code twice in a row is written once; a group that codes
                // nothing (a vowel) separates.
                if (pszCode[0] != '\0' && std::strcmp(pszCode, next.m_szLast) != 0)
                {
                    for (std::size_t k = 0; pszCode[k] != '\0' && next.m_nDigits < kDmCodeLength; ++k)
                        next.m_acDigits[next.m_nDigits++] = pszCode[k];
                }
                std::memcpy(next.m_szLast, pszCode, 3);
                if (!fnKeep(next.m_acDigits, next.m_nDigits))
                    continue;
                if (next.m_nDigits == kDmCodeLength)
                {
                    if (fnDone(next.m_acDigits))
                        return true;
                    continue;  // finished: no further letter changes it
                }
                aNext[nNext++] = next;
            }
        }
        std::copy(aNext, aNext + nNext, aBranches);
        nBranches = nNext;
    }
    for (int b = 0; b < nBranches; ++b)
    {
        DmBranch& branch = aBranches[b];
        while (branch.m_nDigits < kDmCodeLength)
            branch.m_acDigits[branch.m_nDigits++] = '0';
        if (fnDone(branch.m_acDigits))
            return true;
    }
    return false;
}
}  // namespace

std::string ComparableName(const char* pszName, std::size_t nLength)
{
    std::string strName(pszName, nLength);
    for (char& c : strName)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    while (!strName.empty() && strName.back() == ' ')
        strName.pop_back();
    return strName;
}

int BoundedEditDistance(const std::string& strLeft, const std::string& strRight, int nLimit)
{
    nLimit = std::max(0, std::min(nLimit, 2));
    if (strLeft.size() > 29 || strRight.size() > 29)
        return nLimit + 1;
    return EditDistance(strLeft.data(), static_cast<int>(strLeft.size()), strRight.data(),
                        static_cast<int>(strRight.size()), nLimit);
}

namespace
{
void SoundexOf(const char* pLetters, std::size_t n, char* szCode)
{
    szCode[0] = '\0';
    if (n == 0)
        return;
    std::size_t nCode = 0;
    szCode[nCode++] = pLetters[0];
    char cLast = SoundexDigit(pLetters[0]);
    for (std::size_t i = 1; i < n && nCode < 4; ++i)
    {
        const char cDigit = SoundexDigit(pLetters[i]);
        if (cDigit == 'H')
            continue;  // H and W: the letters around them count as neighbours
        if (cDigit != '0' && cDigit != cLast)
            szCode[nCode++] = cDigit;
        cLast = cDigit;
    }
    while (nCode < 4)
        szCode[nCode++] = '0';
    szCode[4] = '\0';
}
}  // namespace

std::string AmericanSoundex(const std::string& strName)
{
    char acLetters[kMaxLetters];
    char szCode[5];
    SoundexOf(acLetters, FoldLetters(strName.data(), strName.size(), acLetters, kMaxLetters), szCode);
    return szCode;
}

char FoldedLetter(unsigned char c)
{
    return FoldLetter(c);
}

std::string FoldedLetters(const std::string& strName, bool bKeepBlanks)
{
    std::string strLetters;
    strLetters.reserve(strName.size());
    for (char c : strName)
    {
        const char cLetter = FoldLetter(static_cast<unsigned char>(c));
        if (cLetter != kNoLetter)
            strLetters += cLetter;
        else if (bKeepBlanks && (c == ' ' || c == '-') && !strLetters.empty() && strLetters.back() != ' ')
            strLetters += ' ';
    }
    while (!strLetters.empty() && strLetters.back() == ' ')
        strLetters.pop_back();
    return strLetters;
}

void ForEachDaitchMokotoffCode(const std::string& strLetters, const std::function<void(const char*)>& fnCode)
{
    const std::size_t n = std::min(strLetters.size(), kMaxLetters);
    DmCode(
        strLetters.data(), n, [](const char*, std::size_t) { return true; },
        [&](const char* pCode)
        {
            fnCode(pCode);
            return false;
        });
}

std::vector<std::string> DaitchMokotoffCodes(const std::string& strName)
{
    char acLetters[kMaxLetters];
    const std::size_t n = FoldLetters(strName.data(), strName.size(), acLetters, kMaxLetters);
    std::vector<std::string> vecCodes;
    DmCode(
        acLetters, n, [](const char*, std::size_t) { return true; },
        [&](const char* pCode)
        {
            vecCodes.emplace_back(pCode, kDmCodeLength);
            return false;
        });
    std::sort(vecCodes.begin(), vecCodes.end());
    vecCodes.erase(std::unique(vecCodes.begin(), vecCodes.end()), vecCodes.end());
    return vecCodes;
}
