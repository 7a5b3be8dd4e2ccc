// Near misses: a banded edit distance with a cheap letter filter, American Soundex and Daitch-Mokotoff Soundex.
#include "tools/ngdb/NearMatch.h"

#include <algorithm>
#include <cstring>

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

// The letters of a name, folded, everything else left out.
std::string FoldedLetters(const std::string& strName)
{
    std::string strLetters;
    for (unsigned char c : strName)
    {
        const char cLetter = FoldLetter(c);
        if (cLetter != kNoLetter)
            strLetters += cLetter;
    }
    return strLetters;
}

// One bit per byte value modulo 64: a name within two edits of another holds at
// most two characters that the other lacks, and lacks at most two of its own.
uint64_t CharacterMask(const char* p, std::size_t n)
{
    uint64_t nMask = 0;
    for (std::size_t i = 0; i < n; ++i)
        nMask |= uint64_t{1} << (static_cast<unsigned char>(p[i]) & 63u);
    return nMask;
}

int BitCount(uint64_t n)
{
    return __builtin_popcountll(n);
}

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

// One spelling of a name being coded: its digits and the code of the last group.
struct DmBranch
{
    std::string m_strDigits;
    std::string m_strLast;
};

constexpr std::size_t kDmCodeLength = 6;
constexpr std::size_t kDmMaxBranches = 16;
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

std::string AmericanSoundex(const std::string& strName)
{
    const std::string strLetters = FoldedLetters(strName);
    if (strLetters.empty())
        return std::string();
    std::string strCode(1, strLetters[0]);
    char cLast = SoundexDigit(strLetters[0]);
    for (std::size_t i = 1; i < strLetters.size() && strCode.size() < 4; ++i)
    {
        const char cDigit = SoundexDigit(strLetters[i]);
        if (cDigit == 'H')
            continue;  // H and W: the letters around them count as neighbours
        if (cDigit != '0' && cDigit != cLast)
            strCode += cDigit;
        cLast = cDigit;
    }
    strCode.resize(4, '0');
    return strCode;
}

std::vector<std::string> DaitchMokotoffCodes(const std::string& strName)
{
    const std::string strLetters = FoldedLetters(strName);
    if (strLetters.empty())
        return {};
    std::vector<DmBranch> vecBranches(1);
    std::size_t nAt = 0;
    while (nAt < strLetters.size())
    {
        const DmRule* pRule = nullptr;
        std::size_t nGroup = 1;
        for (const DmRule& rule : g_aDmRules)
        {
            const std::size_t nLength = std::strlen(rule.m_pszGroup);
            if (rule.m_pszGroup[0] == strLetters[nAt] &&
                strLetters.compare(nAt, nLength, rule.m_pszGroup) == 0)
            {
                pRule = &rule;
                nGroup = nLength;
                break;
            }
        }
        if (pRule == nullptr)
        {
            ++nAt;  // every letter has a rule; this keeps the walk safe all the same
            continue;
        }
        const char* pszCodes = pRule->m_pszOther;
        if (nAt == 0)
            pszCodes = pRule->m_pszStart;
        else if (nAt + nGroup < strLetters.size() && IsDmVowel(strLetters[nAt + nGroup]))
            pszCodes = pRule->m_pszBeforeVowel;
        nAt += nGroup;

        std::vector<std::string> vecAlternatives;
        const char* pszBar = std::strchr(pszCodes, '|');
        if (pszBar == nullptr)
            vecAlternatives.emplace_back(pszCodes);
        else
        {
            vecAlternatives.emplace_back(pszCodes, pszBar);
            vecAlternatives.emplace_back(pszBar + 1);
        }
        std::vector<DmBranch> vecNext;
        for (const DmBranch& branch : vecBranches)
        {
            for (const std::string& strCode : vecAlternatives)
            {
                if (vecNext.size() >= kDmMaxBranches)
                    break;
                DmBranch next = branch;
                // The same code twice in a row is written once; a group that codes
                // nothing (a vowel) separates.
                if (!strCode.empty() && strCode != branch.m_strLast)
                    next.m_strDigits += strCode;
                next.m_strLast = strCode;
                vecNext.push_back(next);
            }
        }
        vecBranches.swap(vecNext);
    }
    std::vector<std::string> vecCodes;
    for (DmBranch& branch : vecBranches)
    {
        branch.m_strDigits.resize(kDmCodeLength, '0');
        vecCodes.push_back(branch.m_strDigits);
    }
    std::sort(vecCodes.begin(), vecCodes.end());
    vecCodes.erase(std::unique(vecCodes.begin(), vecCodes.end()), vecCodes.end());
    return vecCodes;
}

CNearFinder::CNearFinder(const std::string& strComparable, std::size_t nLimit)
    : m_strQuery(strComparable), m_nLimit(nLimit),
      m_nQueryMask(CharacterMask(strComparable.data(), strComparable.size())),
      m_strSoundex(AmericanSoundex(strComparable)), m_vecCodes(DaitchMokotoffCodes(strComparable)),
      m_cFirstFolded(m_strSoundex.empty() ? kNoLetter : m_strSoundex[0])
{
}

void CNearFinder::Offer(const char* pszName, std::size_t nLength)
{
    if (m_nLimit == 0 || nLength == 0 || nLength > 29)
        return;
    char szName[32];
    for (std::size_t i = 0; i < nLength; ++i)
    {
        const char c = pszName[i];
        szName[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    std::size_t n = nLength;
    while (n > 0 && szName[n - 1] == ' ')
        --n;

    // Within two edits: the lengths differ by two at most, and so do the characters.
    const std::size_t nQuery = m_strQuery.size();
    if (n + 2 >= nQuery && n <= nQuery + 2 && m_avecByRank[0].size() < m_nLimit)
    {
        const uint64_t nMask = CharacterMask(szName, n);
        if (BitCount(nMask & ~m_nQueryMask) <= 2 && BitCount(m_nQueryMask & ~nMask) <= 2)
        {
            const int nDistance =
                EditDistance(m_strQuery.data(), static_cast<int>(nQuery), szName, static_cast<int>(n), 2);
            if (nDistance == 0)
                return;  // the name itself
            if (nDistance <= 2)
            {
                std::vector<NearMiss>& vecRank = m_avecByRank[nDistance - 1];
                if (vecRank.size() < m_nLimit)
                    vecRank.push_back(NearMiss{std::string(pszName, nLength), nDistance});
                return;
            }
        }
    }

    // Sound-alikes, only while they can still make the list.
    if (m_avecByRank[0].size() + m_avecByRank[1].size() >= m_nLimit || m_avecByRank[2].size() >= m_nLimit ||
        m_cFirstFolded == kNoLetter)
        return;
    const std::string strName(szName, n);
    bool bAlike = false;
    if (FoldLetter(static_cast<unsigned char>(szName[0])) == m_cFirstFolded)
        bAlike = AmericanSoundex(strName) == m_strSoundex;
    if (!bAlike && !m_vecCodes.empty())
    {
        for (const std::string& strCode : DaitchMokotoffCodes(strName))
        {
            if (std::binary_search(m_vecCodes.begin(), m_vecCodes.end(), strCode))
            {
                bAlike = true;
                break;
            }
        }
    }
    if (bAlike)
        m_avecByRank[2].push_back(NearMiss{std::string(pszName, nLength), 3});
}

std::vector<NearMiss> CNearFinder::Result() const
{
    std::vector<NearMiss> vecResult;
    for (const std::vector<NearMiss>& vecRank : m_avecByRank)
    {
        for (const NearMiss& miss : vecRank)
        {
            if (vecResult.size() < m_nLimit)
                vecResult.push_back(miss);
        }
    }
    return vecResult;
}
