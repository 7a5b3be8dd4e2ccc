// CNearIndex: keys filed by spelling skeleton and phonetic code once, candidates read from the files, ranked by a variation cost.
#include "tools/ngdb/lookup/NearIndex.h"

#include "tools/ngdb/lookup/DoubleMetaphone.h"
#include "tools/ngdb/lookup/NameVariants.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace
{
constexpr std::size_t kMaxKey = 23;
constexpr std::size_t kMaxSkeleton = 64;

// What made a key a candidate.
constexpr uint8_t kBySkeleton = 1;   // its skeleton is within one edit of the typed name's
constexpr uint8_t kByDm = 2;         // a Daitch-Mokotoff code in common
constexpr uint8_t kByDmeta = 4;      // a Double Metaphone code in common
constexpr uint8_t kByFolded = 8;     // its folded letters are within one edit of the typed name's
constexpr uint8_t kByBareName = 16;  // its skeleton is the typed name's without its particle (DACOSTA: COSTA)
constexpr uint8_t kByPrefixed = 32;  // its skeleton is the typed name's with a prefix (DONALD: MCDONALD)
constexpr uint8_t kByWord = 64;      // a word of it has the typed name's skeleton (CHURCHILL)

// Phonetic codes as slots of one table: a Daitch-Mokotoff code (six digits) is its
// number; a Double Metaphone code (at most four of 14 sounds) comes after them.
constexpr uint32_t kDmSlots = 1000000;
constexpr uint32_t kCodeSlots = kDmSlots + 65536;

uint32_t DmSlot(const char* pDigits)
{
    uint32_t nSlot = 0;
    for (std::size_t i = 0; i < 6; ++i)
        nSlot = nSlot * 10 + static_cast<uint32_t>(pDigits[i] - '0');
    return nSlot;
}

// 0 for an empty code (a name of silent letters only), which files nothing.
uint32_t DmetaSlot(const std::string& strCode)
{
    static const char s_szSounds[] = "0AFHJKLMNPRSTX";
    uint32_t nPacked = 0;
    for (std::size_t i = 0; i < strCode.size() && i < 4; ++i)
    {
        const char* p = std::strchr(s_szSounds, strCode[i]);
        const uint32_t nSound = p != nullptr && *p != '\0' ? static_cast<uint32_t>(p - s_szSounds) + 1 : 15;
        nPacked = nPacked << 4 | nSound;
    }
    return nPacked == 0 ? 0 : kDmSlots + nPacked;
}

// The sorted slots of a name's codes, each once.
void CodeSlots(const std::string& strName, std::vector<uint32_t>& vecSlots)
{
    vecSlots.clear();
    const std::string strLetters = FoldedLetters(strName, false);
    ForEachDaitchMokotoffCode(strLetters, [&](const char* pDigits) { vecSlots.push_back(DmSlot(pDigits)); });
    const DoubleMetaphoneCode code = DoubleMetaphone(FoldedLetters(strName, true));
    for (const std::string* pCode : {&code.m_strPrimary, &code.m_strAlternate})
    {
        const uint32_t nSlot = DmetaSlot(*pCode);
        if (nSlot != 0)
            vecSlots.push_back(nSlot);
    }
    std::sort(vecSlots.begin(), vecSlots.end());
    vecSlots.erase(std::unique(vecSlots.begin(), vecSlots.end()), vecSlots.end());
}

uint64_t HashOf(const char* p, std::size_t n)
{
    uint64_t nHash = 1469598103934665603ull;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i)
        nHash = (nHash ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
    return nHash ^ (nHash >> 29);
}

bool IsCostVowel(char c)
{
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'Y';
}

// Optimal string alignment distance, capped at nCap (strings of at most kMaxSkeleton).
int PlainDistance(const char* a, std::size_t nA, const char* b, std::size_t nB, int nCap)
{
    const int n = static_cast<int>(std::min(nA, kMaxSkeleton));
    const int m = static_cast<int>(std::min(nB, kMaxSkeleton));
    if (n - m > nCap || m - n > nCap)
        return nCap;
    int anRows[3][kMaxSkeleton + 1];
    int* pTwo = anRows[0];
    int* pOne = anRows[1];
    int* pRow = anRows[2];
    for (int j = 0; j <= m; ++j)
        pOne[j] = j;
    int nLastRowLeast = 0;
    for (int i = 1; i <= n; ++i)
    {
        pRow[0] = i;
        int nRowLeast = i;
        for (int j = 1; j <= m; ++j)
        {
            int nValue =
                std::min({pOne[j] + 1, pRow[j - 1] + 1, pOne[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                nValue = std::min(nValue, pTwo[j - 2] + 1);
            pRow[j] = nValue;
            nRowLeast = std::min(nRowLeast, nValue);
        }
        // A later cell comes from this row, or from the one before by an exchange.
        if (nRowLeast >= nCap && nLastRowLeast >= nCap)
            return nCap;
        nLastRowLeast = nRowLeast;
        int* pOld = pTwo;
        pTwo = pOne;
        pOne = pRow;
        pRow = pOld;
    }
    return std::min(pOne[m], nCap);
}

int PlainDistance(const std::string& a, const std::string& b, int nCap)
{
    return PlainDistance(a.data(), a.size(), b.data(), b.size(), nCap);
}

// The cost of one edit of a skeleton, in tenths: vowels and H weigh less than
// consonants, as spellings of one name differ mostly in them.
int IndelCost(char c)
{
    return c == 'H' ? 5 : IsCostVowel(c) ? 6 : 10;
}

int SubstitutionCost(char a, char b)
{
    if (a == b)
        return 0;
    if (IsCostVowel(a) && IsCostVowel(b))
        return 5;
    // Letters of neighbouring sounds, which spellings of one name exchange: voiced
    // and voiceless (S Z, F V, D T, B P, G K), one sound written two ways (C K, C S),
    // and V for U.
    static const char* const s_apszNeighbours[] = {"SZ", "FV", "DT", "BP", "GK", "CK", "CS", "UV"};
    for (const char* pszPair : s_apszNeighbours)
        if ((a == pszPair[0] && b == pszPair[1]) || (a == pszPair[1] && b == pszPair[0]))
            return 6;
    return 10;
}

// The letters that one name holds beyond the other's, the larger count of the two
// ways: an edit changes it by one at most, so no fewer edits part the names.
int BagGap(const int* anCounts, const char* p, std::size_t n)
{
    int anLetters[26];
    std::memcpy(anLetters, anCounts, sizeof(anLetters));
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            --anLetters[p[i] - 'A'];
    int nMore = 0;
    int nFewer = 0;
    for (int nCount : anLetters)
        (nCount > 0 ? nMore : nFewer) += nCount > 0 ? nCount : -nCount;
    return std::max(nMore, nFewer);
}

// BagGap for many names against one: the letters counted as they come, each
// letter's count put back after, so that a short name costs only its letters.
class CLetterGap
{
public:
    explicit CLetterGap(const std::string& str) : m_nLetters(0)
    {
        std::memset(m_anWanted, 0, sizeof(m_anWanted));
        std::memset(m_anSeen, 0, sizeof(m_anSeen));
        for (char c : str)
            if (c >= 'A' && c <= 'Z')
            {
                ++m_anWanted[c - 'A'];
                ++m_nLetters;
            }
    }

    // The letters of p (A to Z) beyond the name's, or the name's beyond p's: the larger.
    int Of(const char* p, std::size_t n)
    {
        int nMore = 0;
        int nLetters = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] >= 'A' && p[i] <= 'Z')
            {
                ++nLetters;
                if (++m_anSeen[p[i] - 'A'] > m_anWanted[p[i] - 'A'])
                    ++nMore;
            }
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] >= 'A' && p[i] <= 'Z')
                m_anSeen[p[i] - 'A'] = 0;
        return std::max(nMore, m_nLetters - nLetters + nMore);
    }

private:
    int m_anWanted[26];
    int m_anSeen[26];
    int m_nLetters;
};

// True when two names hold the same letters, each as often (an exchange of letters).
bool SameLetters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    int anCount[26] = {};
    for (char c : a)
        if (c >= 'A' && c <= 'Z')
            ++anCount[c - 'A'];
    for (char c : b)
        if (c >= 'A' && c <= 'Z' && --anCount[c - 'A'] < 0)
            return false;
    return true;
}

// The ranking's weights, in tenths of a consonant edit of the skeleton: an edit of
// the folded letters, a phonetic code in common (each kind), another first sound,
// letters exchanged rather than changed.
constexpr int kFoldedEditCost = 10;
constexpr int kCodeInCommonGain = 4;
constexpr int kOtherFirstLetterCost = 10;
constexpr int kSameLettersGain = 3;

// The weighted distance; once every cell of a row is above nCap, some value above
// nCap (the caller needs no more than that).
int WeightedDistance(const char* a, std::size_t nA, const char* b, std::size_t nB, int nCap = INT_MAX)
{
    const int n = static_cast<int>(std::min(nA, kMaxSkeleton));
    const int m = static_cast<int>(std::min(nB, kMaxSkeleton));
    int anRows[3][kMaxSkeleton + 1];
    int* pTwo = anRows[0];
    int* pOne = anRows[1];
    int* pRow = anRows[2];
    pOne[0] = 0;
    for (int j = 1; j <= m; ++j)
        pOne[j] = pOne[j - 1] + IndelCost(b[j - 1]);
    int nLastRowLeast = 0;
    for (int i = 1; i <= n; ++i)
    {
        pRow[0] = pOne[0] + IndelCost(a[i - 1]);
        int nRowLeast = pRow[0];
        for (int j = 1; j <= m; ++j)
        {
            int nValue = std::min({pOne[j] + IndelCost(a[i - 1]), pRow[j - 1] + IndelCost(b[j - 1]),
                                   pOne[j - 1] + SubstitutionCost(a[i - 1], b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1] && a[i - 1] != a[i - 2])
                nValue = std::min(nValue, pTwo[j - 2] + 7);
            pRow[j] = nValue;
            nRowLeast = std::min(nRowLeast, nValue);
        }
        // A later cell comes from this row, or from the one before by an exchange.
        if (nRowLeast > nCap && nLastRowLeast + 7 > nCap)
            return nCap + 1;
        nLastRowLeast = nRowLeast;
        int* pOld = pTwo;
        pTwo = pOne;
        pOne = pRow;
        pRow = pOld;
    }
    return pOne[m];
}

// Calls fnVariant with every string within one edit of str (str itself too), over
// the letters A to Z: what a skeleton one edit away can be.
template <typename Function>
void ForEachOneEdit(const std::string& str, Function fnVariant)
{
    const std::size_t n = str.size();
    char acBuffer[kMaxSkeleton + 2];
    if (n > kMaxSkeleton)
        return;
    fnVariant(str.data(), n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // Without letter i.
        std::memcpy(acBuffer, str.data(), i);
        std::memcpy(acBuffer + i, str.data() + i + 1, n - i - 1);
        fnVariant(acBuffer, n - 1);
        // Letter i changed.
        std::memcpy(acBuffer, str.data(), n);
        for (char c = 'A'; c <= 'Z'; ++c)
        {
            if (c == str[i])
                continue;
            acBuffer[i] = c;
            fnVariant(acBuffer, n);
        }
        // Letters i and i + 1 exchanged.
        if (i + 1 < n && str[i] != str[i + 1])
        {
            std::memcpy(acBuffer, str.data(), n);
            std::swap(acBuffer[i], acBuffer[i + 1]);
            fnVariant(acBuffer, n);
        }
    }
    // A letter added at i.
    for (std::size_t i = 0; i <= n; ++i)
    {
        std::memcpy(acBuffer, str.data(), i);
        std::memcpy(acBuffer + i + 1, str.data() + i, n - i);
        for (char c = 'A'; c <= 'Z'; ++c)
        {
            acBuffer[i] = c;
            fnVariant(acBuffer, n + 1);
        }
    }
}

// The first sound of a skeleton, 0 to 25 (26 for an empty one): its first letter,
// but letters that spellings of one name begin with in turn count as one: any
// vowel (AYYAR and IYER), F and V (VOS and FOS), S and Z.
int FirstSoundOf(const char* pSkeleton, std::size_t nSkeleton)
{
    if (nSkeleton == 0 || pSkeleton[0] < 'A' || pSkeleton[0] > 'Z')
        return 26;
    switch (pSkeleton[0])
    {
        case 'E':
        case 'I':
        case 'O':
        case 'U':
        case 'Y':
            return 'A' - 'A';
        case 'V':
            return 'F' - 'A';
        case 'Z':
            return 'S' - 'A';
        default:
            return pSkeleton[0] - 'A';
    }
}

int FirstSoundOf(const std::string& strSkeleton)
{
    return FirstSoundOf(strSkeleton.data(), strSkeleton.size());
}

// The skeletons of the words of a key that a record may give alone (SeparateWords).
std::vector<std::string> WordSkeletons(const std::string& strKey)
{
    std::vector<std::string> vecSkeletons;
    if (strKey.find_first_of(" -") == std::string::npos)
        return vecSkeletons;
    for (const std::string& strWord : SeparateWords(strKey))
    {
        std::string strSkeleton = SpellingSkeleton(strWord);
        strSkeleton.resize(std::min(strSkeleton.size(), kMaxSkeleton));
        vecSkeletons.push_back(std::move(strSkeleton));
    }
    return vecSkeletons;
}

uint64_t BucketsFor(std::size_t nKeys)
{
    uint64_t nBuckets = 1024;
    while (nBuckets < nKeys)
        nBuckets *= 2;
    return nBuckets;
}
}  // namespace

const char* NearReasonText(NearReason reason)
{
    switch (reason)
    {
        case NearReason::KeeperVariant:
            return "keeper's variant";
        case NearReason::SpellingVariant:
            return "spelling variant";
        case NearReason::OneEdit:
            return "one edit";
        case NearReason::VariantOneEdit:
            return "one edit from a spelling variant";
        case NearReason::WithoutParticle:
            return "the name without its particle";
        case NearReason::WithPrefix:
            return "the name with a prefix";
        case NearReason::OneWord:
            return "one word of the name";
        case NearReason::SoundsAlikeBoth:
            return "sounds alike (Daitch-Mokotoff and Double Metaphone)";
        case NearReason::SoundsAlikeDm:
            return "sounds alike (Daitch-Mokotoff)";
        case NearReason::SoundsAlikeDmeta:
            return "sounds alike (Double Metaphone)";
    }
    return "near";
}

// The typed name as the ranking compares it.
struct CNearIndex::Query
{
    std::string m_strComparable;
    std::string m_strFolded;
    std::string m_strSkeleton;
    std::vector<std::string> m_vecBareSkeletons;      // without each particle it may begin with
    std::vector<std::string> m_vecPrefixedSkeletons;  // with each prefix it may be written with
    std::vector<uint32_t> m_vecSlots;

    explicit Query(const std::string& strComparable)
        : m_strComparable(strComparable.substr(0, kMaxKey)),
          m_strFolded(FoldedLetters(m_strComparable, false)),
          m_strSkeleton(SpellingSkeleton(TransliteratedLetters(m_strComparable)))
    {
        for (const std::string& strBare : WithoutParticles(TransliteratedLetters(m_strComparable)))
            m_vecBareSkeletons.push_back(SpellingSkeleton(strBare));
        for (const std::string& strPrefixed : WithPrefixes(TransliteratedLetters(m_strComparable)))
            m_vecPrefixedSkeletons.push_back(SpellingSkeleton(strPrefixed));
        std::sort(m_vecPrefixedSkeletons.begin(), m_vecPrefixedSkeletons.end());
        m_vecPrefixedSkeletons.erase(
            std::unique(m_vecPrefixedSkeletons.begin(), m_vecPrefixedSkeletons.end()),
            m_vecPrefixedSkeletons.end());
        CodeSlots(m_strComparable, m_vecSlots);
    }
};

CNearIndex::CNearIndex() : m_nBucketMask(0), m_bFinished(false)
{
    m_vecKeyAt.push_back(0);
}

void CNearIndex::Add(const std::string& strKey, int64_t nEntry, const std::string& strEntryName)
{
    if (m_bFinished || m_vecEntry.size() >= UINT32_MAX - 1)
        return;
    const std::size_t nKey = std::min(strKey.size(), kMaxKey);
    if (!strEntryName.empty())
        m_vecVariants.emplace_back(static_cast<uint32_t>(m_vecEntry.size()), strEntryName);
    m_vecKeyText.insert(m_vecKeyText.end(), strKey.data(), strKey.data() + nKey);
    m_vecKeyAt.push_back(static_cast<uint32_t>(m_vecKeyText.size()));
    m_vecEntry.push_back(
        static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(nEntry, INT32_MAX))));
}

void CNearIndex::Reserve(std::size_t nKeys)
{
    nKeys = std::min<std::size_t>(nKeys, 4u << 20);  // a hint from a file's size: bounded
    m_vecKeyAt.reserve(nKeys + 1);
    m_vecEntry.reserve(nKeys);
    m_vecKeyText.reserve(nKeys * 12);  // the usual name's length
}

std::string CNearIndex::KeyText(uint32_t nKey) const
{
    return std::string(m_vecKeyText.data() + m_vecKeyAt[nKey], m_vecKeyAt[nKey + 1] - m_vecKeyAt[nKey]);
}

int CNearIndex::FirstLetterOf(std::size_t nKey) const
{
    const uint32_t nAt = m_vecSkeletonAt[nKey];
    return FirstSoundOf(m_vecSkeletonText.data() + nAt, m_vecSkeletonAt[nKey + 1] - nAt);
}

std::string CNearIndex::SkeletonText(uint32_t nKey) const
{
    return std::string(m_vecSkeletonText.data() + m_vecSkeletonAt[nKey],
                       m_vecSkeletonAt[nKey + 1] - m_vecSkeletonAt[nKey]);
}

void CNearIndex::Finish(unsigned nThreads)
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    const std::size_t nKeys = m_vecEntry.size();
    if (nThreads == 0)
        nThreads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    nThreads = std::min(nThreads, 8u);
    if (nKeys < 20000)
        nThreads = 1;  // not worth a thread

    // Each share of the keys: their skeletons and code slots, worked out apart.
    struct Share
    {
        std::size_t m_nBegin = 0;
        std::size_t m_nEnd = 0;
        std::vector<char> m_vecSkeletons;
        std::vector<uint8_t> m_vecSkeletonLength;
        std::vector<uint32_t> m_vecSlots;
        std::vector<uint8_t> m_vecSlotCount;
        std::vector<uint32_t> m_vecFoldedHash;
        std::vector<std::pair<uint32_t, uint32_t>> m_vecWords;  // (a word skeleton's hash, key)
    };
    std::vector<Share> vecShares(nThreads);
    for (unsigned t = 0; t < nThreads; ++t)
    {
        vecShares[t].m_nBegin = nKeys * t / nThreads;
        vecShares[t].m_nEnd = nKeys * (t + 1) / nThreads;
    }
    auto Work = [this](Share& share)
    {
        const std::size_t nCount = share.m_nEnd - share.m_nBegin;
        share.m_vecSkeletons.reserve(nCount * 9);
        share.m_vecSkeletonLength.reserve(nCount);
        share.m_vecSlots.reserve(nCount * 3);
        share.m_vecSlotCount.reserve(nCount);
        std::vector<uint32_t> vecSlots;
        for (std::size_t k = share.m_nBegin; k < share.m_nEnd; ++k)
        {
            const std::string strKey = KeyText(static_cast<uint32_t>(k));
            std::string strSkeleton = SpellingSkeleton(TransliteratedLetters(strKey));
            const std::string strFolded = FoldedLetters(strKey, false);
            share.m_vecFoldedHash.push_back(
                static_cast<uint32_t>(HashOf(strFolded.data(), strFolded.size())));
            strSkeleton.resize(std::min(strSkeleton.size(), kMaxSkeleton));
            share.m_vecSkeletons.insert(share.m_vecSkeletons.end(), strSkeleton.begin(), strSkeleton.end());
            share.m_vecSkeletonLength.push_back(static_cast<uint8_t>(strSkeleton.size()));
            for (const std::string& strWord : WordSkeletons(strKey))
                share.m_vecWords.emplace_back(static_cast<uint32_t>(HashOf(strWord.data(), strWord.size())),
                                              static_cast<uint32_t>(k));
            CodeSlots(strKey, vecSlots);
            share.m_vecSlots.insert(share.m_vecSlots.end(), vecSlots.begin(), vecSlots.end());
            share.m_vecSlotCount.push_back(static_cast<uint8_t>(vecSlots.size()));
        }
    };
    if (nThreads == 1)
    {
        Work(vecShares[0]);
    }
    else
    {
        std::vector<std::thread> vecThreads;
        for (unsigned t = 1; t < nThreads; ++t)
            vecThreads.emplace_back(Work, std::ref(vecShares[t]));
        Work(vecShares[0]);
        for (std::thread& thread : vecThreads)
            thread.join();
    }

    // The skeletons in one run, and the keys by skeleton: counted into buckets, then placed.
    std::size_t nSkeletonBytes = 0;
    for (const Share& share : vecShares)
        nSkeletonBytes += share.m_vecSkeletons.size();
    m_vecSkeletonText.reserve(nSkeletonBytes);
    m_vecSkeletonAt.reserve(nKeys + 1);
    m_vecSkeletonAt.push_back(0);
    for (Share& share : vecShares)
    {
        m_vecSkeletonText.insert(m_vecSkeletonText.end(), share.m_vecSkeletons.begin(),
                                 share.m_vecSkeletons.end());
        std::vector<char>().swap(share.m_vecSkeletons);
        for (uint8_t nLength : share.m_vecSkeletonLength)
            m_vecSkeletonAt.push_back(m_vecSkeletonAt.back() + nLength);
        std::vector<uint8_t>().swap(share.m_vecSkeletonLength);
    }
    const uint64_t nBuckets = BucketsFor(nKeys);
    m_nBucketMask = nBuckets - 1;
    m_vecSkeletonStart.assign(nBuckets + 1, 0);
    std::vector<uint32_t> vecBucketOf(nKeys);
    for (std::size_t k = 0; k < nKeys; ++k)
    {
        const uint32_t nBucket = static_cast<uint32_t>(HashOf(m_vecSkeletonText.data() + m_vecSkeletonAt[k],
                                                              m_vecSkeletonAt[k + 1] - m_vecSkeletonAt[k]) &
                                                       m_nBucketMask);
        vecBucketOf[k] = nBucket;
        ++m_vecSkeletonStart[nBucket + 1];
    }
    for (uint64_t b = 0; b < nBuckets; ++b)
        m_vecSkeletonStart[b + 1] += m_vecSkeletonStart[b];
    m_vecSkeletonKeys.resize(nKeys);
    {
        std::vector<uint32_t> vecNext(m_vecSkeletonStart.begin(), m_vecSkeletonStart.end() - 1);
        for (std::size_t k = 0; k < nKeys; ++k)
            m_vecSkeletonKeys[vecNext[vecBucketOf[k]]++] = static_cast<uint32_t>(k);
    }
    std::vector<uint32_t>().swap(vecBucketOf);

    // The keys by their folded letters, the same way (the hashes worked out above).
    m_vecFoldedStart.assign(nBuckets + 1, 0);
    for (const Share& share : vecShares)
        for (uint32_t nHash : share.m_vecFoldedHash)
            ++m_vecFoldedStart[(nHash & m_nBucketMask) + 1];
    for (uint64_t b = 0; b < nBuckets; ++b)
        m_vecFoldedStart[b + 1] += m_vecFoldedStart[b];
    m_vecFoldedKeys.resize(nKeys);
    {
        std::vector<uint32_t> vecNext(m_vecFoldedStart.begin(), m_vecFoldedStart.end() - 1);
        for (Share& share : vecShares)
        {
            for (std::size_t k = share.m_nBegin; k < share.m_nEnd; ++k)
                m_vecFoldedKeys[vecNext[share.m_vecFoldedHash[k - share.m_nBegin] & m_nBucketMask]++] =
                    static_cast<uint32_t>(k);
            std::vector<uint32_t>().swap(share.m_vecFoldedHash);
        }
    }

    // The keys by code slot, the same way (each list in key order).
    m_vecCodeStart.assign(kCodeSlots + 1, 0);
    std::size_t nPostings = 0;
    for (const Share& share : vecShares)
    {
        for (uint32_t nSlot : share.m_vecSlots)
            ++m_vecCodeStart[nSlot + 1];
        nPostings += share.m_vecSlots.size();
    }
    for (uint32_t s = 0; s < kCodeSlots; ++s)
        m_vecCodeStart[s + 1] += m_vecCodeStart[s];
    m_vecCodeKeys.resize(nPostings);
    {
        // Each code's keys by the first sound of their skeleton, then in key order: a
        // search reads only those that begin as the typed name's skeleton does. The
        // keys in that order by counting, and where each key's slots begin.
        std::vector<uint32_t> vecLetterStart(28, 0);
        for (std::size_t k = 0; k < nKeys; ++k)
            ++vecLetterStart[FirstLetterOf(k) + 1];
        for (std::size_t c = 0; c < 27; ++c)
            vecLetterStart[c + 1] += vecLetterStart[c];
        std::vector<uint32_t> vecByLetter(nKeys);
        for (std::size_t k = 0; k < nKeys; ++k)
            vecByLetter[vecLetterStart[FirstLetterOf(k)]++] = static_cast<uint32_t>(k);
        std::vector<uint32_t> vecSlotAt(nKeys + 1, 0);
        std::vector<const uint32_t*> vecShareSlots(nKeys);
        for (const Share& share : vecShares)
        {
            std::size_t nAt = 0;
            for (std::size_t k = share.m_nBegin; k < share.m_nEnd; ++k)
            {
                vecShareSlots[k] = share.m_vecSlots.data() + nAt;
                vecSlotAt[k] = share.m_vecSlotCount[k - share.m_nBegin];
                nAt += vecSlotAt[k];
            }
        }
        std::vector<uint32_t> vecNext(m_vecCodeStart.begin(), m_vecCodeStart.end() - 1);
        for (uint32_t nKey : vecByLetter)
            for (uint32_t i = 0; i < vecSlotAt[nKey]; ++i)
                m_vecCodeKeys[vecNext[vecShareSlots[nKey][i]]++] = nKey;
        for (Share& share : vecShares)
        {
            std::vector<uint32_t>().swap(share.m_vecSlots);
            std::vector<uint8_t>().swap(share.m_vecSlotCount);
        }
    }
    // The keys by the skeletons of their words, sorted by hash (few keys have several words).
    for (Share& share : vecShares)
    {
        m_vecWordKeys.insert(m_vecWordKeys.end(), share.m_vecWords.begin(), share.m_vecWords.end());
        std::vector<std::pair<uint32_t, uint32_t>>().swap(share.m_vecWords);
    }
    std::sort(m_vecWordKeys.begin(), m_vecWordKeys.end());
    m_vecWordKeys.erase(std::unique(m_vecWordKeys.begin(), m_vecWordKeys.end()), m_vecWordKeys.end());
    m_vecWordKeys.shrink_to_fit();
    m_vecKeyText.shrink_to_fit();
    m_vecKeyAt.shrink_to_fit();
    m_vecEntry.shrink_to_fit();
}

void CNearIndex::FileSkeletons()
{
    m_vecSkeletonText.clear();
    m_vecSkeletonAt.assign(1, 0);
    for (uint32_t k = 0; k < m_vecEntry.size(); ++k)
    {
        std::string strSkeleton = SpellingSkeleton(TransliteratedLetters(KeyText(k)));
        strSkeleton.resize(std::min(strSkeleton.size(), kMaxSkeleton));
        m_vecSkeletonText.insert(m_vecSkeletonText.end(), strSkeleton.begin(), strSkeleton.end());
        m_vecSkeletonAt.push_back(static_cast<uint32_t>(m_vecSkeletonText.size()));
    }
}

std::size_t CNearIndex::MemoryBytes() const
{
    std::size_t nBytes =
        m_vecKeyText.capacity() + m_vecSkeletonText.capacity() +
        4 * (m_vecKeyAt.capacity() + m_vecSkeletonAt.capacity() + m_vecEntry.capacity() +
             m_vecSkeletonStart.capacity() + m_vecSkeletonKeys.capacity() + m_vecCodeStart.capacity() +
             m_vecCodeKeys.capacity() + m_vecFoldedStart.capacity() + m_vecFoldedKeys.capacity());
    nBytes += sizeof(std::pair<uint32_t, uint32_t>) * m_vecWordKeys.capacity();
    for (const auto& variant : m_vecVariants)
        nBytes += sizeof(variant) + variant.second.capacity();
    return nBytes;
}

uint8_t CNearIndex::CandidateFlags(const Query& query, uint32_t nKey) const
{
    uint8_t nFlags = 0;
    if (PlainDistance(query.m_strSkeleton, SkeletonText(nKey), 2) <= 1)
        nFlags |= kBySkeleton;
    if (PlainDistance(query.m_strFolded, FoldedLetters(KeyText(nKey), false), 2) <= 1)
        nFlags |= kByFolded;
    if (std::find(query.m_vecBareSkeletons.begin(), query.m_vecBareSkeletons.end(), SkeletonText(nKey)) !=
        query.m_vecBareSkeletons.end())
        nFlags |= kByBareName;
    if (std::binary_search(query.m_vecPrefixedSkeletons.begin(), query.m_vecPrefixedSkeletons.end(),
                           SkeletonText(nKey)))
        nFlags |= kByPrefixed;
    for (const std::string& strWord : WordSkeletons(KeyText(nKey)))
        if (strWord == query.m_strSkeleton)
            nFlags |= kByWord;
    std::vector<uint32_t> vecSlots;
    CodeSlots(KeyText(nKey), vecSlots);
    const std::string strSkeleton = SkeletonText(nKey);
    if (FirstSoundOf(query.m_strSkeleton) == 26 ||
        FirstSoundOf(strSkeleton) != FirstSoundOf(query.m_strSkeleton))
        vecSlots.clear();  // a code in common counts only between names that begin alike
    for (uint32_t nSlot : vecSlots)
    {
        if (std::binary_search(query.m_vecSlots.begin(), query.m_vecSlots.end(), nSlot))
            nFlags |= nSlot < kDmSlots ? kByDm : kByDmeta;
    }
    return nFlags;
}

std::vector<NearMiss> CNearIndex::Find(const std::string& strComparable, std::size_t nLimit) const
{
    if (!m_bFinished || nLimit == 0 || m_vecEntry.empty())
        return {};
    const Query query(strComparable);
    if (query.m_strFolded.empty())
        return {};  // a name without a letter is like none
    std::vector<Candidate> vecCandidates;
    vecCandidates.reserve(1024);
    // The strings within one edit of the typed name's skeleton and of its folded
    // letters, each looked up in its hash table: first every bucket worked out and
    // fetched ahead, as they lie all over the tables, then the buckets read.
    struct Probe
    {
        uint32_t m_nBucket;
        uint32_t m_nAt;  // in strVariants
        uint8_t m_nLength;
        bool m_bFolded;
    };
    std::vector<Probe> vecProbes;
    std::string strVariants;
    vecProbes.reserve(64 * (query.m_strSkeleton.size() + query.m_strFolded.size() + 2));
    strVariants.reserve(vecProbes.capacity() * (query.m_strFolded.size() + 2));
    for (const bool bFolded : {false, true})
    {
        const std::vector<uint32_t>& vecStart = bFolded ? m_vecFoldedStart : m_vecSkeletonStart;
        ForEachOneEdit(bFolded ? query.m_strFolded : query.m_strSkeleton,
                       [&](const char* p, std::size_t n)
                       {
                           const uint32_t nBucket = static_cast<uint32_t>(HashOf(p, n)) & m_nBucketMask;
                           __builtin_prefetch(vecStart.data() + nBucket);
                           vecProbes.push_back(Probe{nBucket, static_cast<uint32_t>(strVariants.size()),
                                                     static_cast<uint8_t>(n), bFolded});
                           strVariants.append(p, n);
                       });
    }
    for (const Probe& probe : vecProbes)
    {
        const std::vector<uint32_t>& vecStart = probe.m_bFolded ? m_vecFoldedStart : m_vecSkeletonStart;
        const std::vector<uint32_t>& vecKeys = probe.m_bFolded ? m_vecFoldedKeys : m_vecSkeletonKeys;
        const char* p = strVariants.data() + probe.m_nAt;
        const std::size_t n = probe.m_nLength;
        for (uint32_t i = vecStart[probe.m_nBucket]; i < vecStart[probe.m_nBucket + 1]; ++i)
        {
            const uint32_t nKey = vecKeys[i];
            if (probe.m_bFolded)
            {
                // The key's folded letters, compared as they are made.
                const char* pKey = m_vecKeyText.data() + m_vecKeyAt[nKey];
                const std::size_t nKeyLength = m_vecKeyAt[nKey + 1] - m_vecKeyAt[nKey];
                std::size_t nMatched = 0;
                bool bSame = true;
                for (std::size_t j = 0; j < nKeyLength && bSame; ++j)
                    if (const char c = FoldedLetter(static_cast<unsigned char>(pKey[j])))
                        bSame = nMatched < n && p[nMatched++] == c;
                if (bSame && nMatched == n)
                    vecCandidates.push_back(Candidate{nKey, kByFolded});
            }
            else
            {
                const uint32_t nAt = m_vecSkeletonAt[nKey];
                // An empty skeleton may lie in no text at all (every key's empty).
                if (m_vecSkeletonAt[nKey + 1] - nAt == n &&
                    (n == 0 || std::memcmp(m_vecSkeletonText.data() + nAt, p, n) == 0))
                    vecCandidates.push_back(Candidate{nKey, kBySkeleton});
            }
        }
    }
    // The keys whose skeleton is the typed name's without a particle.
    for (const std::string& strBare : query.m_vecBareSkeletons)
    {
        const uint64_t nBucket = HashOf(strBare.data(), strBare.size()) & m_nBucketMask;
        for (uint32_t i = m_vecSkeletonStart[nBucket]; i < m_vecSkeletonStart[nBucket + 1]; ++i)
            if (SkeletonText(m_vecSkeletonKeys[i]) == strBare)
                vecCandidates.push_back(Candidate{m_vecSkeletonKeys[i], kByBareName});
    }
    // The keys whose skeleton is the typed name's with a prefix.
    for (const std::string& strPrefixed : query.m_vecPrefixedSkeletons)
    {
        const uint64_t nBucket = HashOf(strPrefixed.data(), strPrefixed.size()) & m_nBucketMask;
        for (uint32_t i = m_vecSkeletonStart[nBucket]; i < m_vecSkeletonStart[nBucket + 1]; ++i)
        {
            const uint32_t nKey = m_vecSkeletonKeys[i];
            const uint32_t nAt = m_vecSkeletonAt[nKey];
            if (m_vecSkeletonAt[nKey + 1] - nAt == strPrefixed.size() &&
                std::memcmp(m_vecSkeletonText.data() + nAt, strPrefixed.data(), strPrefixed.size()) == 0)
                vecCandidates.push_back(Candidate{nKey, kByPrefixed});
        }
    }
    // The keys of several words one of which has the typed name's skeleton.
    {
        const std::pair<uint32_t, uint32_t> first(
            static_cast<uint32_t>(HashOf(query.m_strSkeleton.data(), query.m_strSkeleton.size())), 0);
        for (auto it = std::lower_bound(m_vecWordKeys.begin(), m_vecWordKeys.end(), first);
             it != m_vecWordKeys.end() && it->first == first.first; ++it)
            for (const std::string& strWord : WordSkeletons(KeyText(it->second)))
                if (strWord == query.m_strSkeleton)
                {
                    vecCandidates.push_back(Candidate{it->second, kByWord});
                    break;
                }
    }
    // The keys that share a phonetic code with it and whose skeleton begins with the
    // same sound: each code's keys by that sound, found by halving.
    const int nFirst = FirstSoundOf(query.m_strSkeleton);
    for (uint32_t nSlot : query.m_vecSlots)
    {
        if (nFirst == 26)
            break;
        const uint8_t nFlag = nSlot < kDmSlots ? kByDm : kByDmeta;
        const uint32_t* pBegin = m_vecCodeKeys.data() + m_vecCodeStart[nSlot];
        const uint32_t* pEnd = m_vecCodeKeys.data() + m_vecCodeStart[nSlot + 1];
        const uint32_t* pFrom =
            std::lower_bound(pBegin, pEnd, nFirst,
                             [this](uint32_t nKey, int nLetter) { return FirstLetterOf(nKey) < nLetter; });
        for (const uint32_t* p = pFrom; p != pEnd && FirstLetterOf(*p) == nFirst; ++p)
            vecCandidates.push_back(Candidate{*p, nFlag});
    }
    // Each key once, with every reason it came by.
    std::sort(vecCandidates.begin(), vecCandidates.end(),
              [](const Candidate& left, const Candidate& right) { return left.m_nKey < right.m_nKey; });
    std::size_t nOut = 0;
    for (std::size_t i = 0; i < vecCandidates.size(); ++i)
    {
        if (nOut > 0 && vecCandidates[nOut - 1].m_nKey == vecCandidates[i].m_nKey)
            vecCandidates[nOut - 1].m_nFlags |= vecCandidates[i].m_nFlags;
        else
            vecCandidates[nOut++] = vecCandidates[i];
    }
    vecCandidates.resize(nOut);
    return Rank(query, vecCandidates, nLimit, true);
}

std::vector<NearMiss> CNearIndex::FindByScan(const std::string& strComparable, std::size_t nLimit) const
{
    if (!m_bFinished || nLimit == 0 || m_vecEntry.empty())
        return {};
    const Query query(strComparable);
    if (query.m_strFolded.empty())
        return {};  // a name without a letter is like none
    return ScanAll(query, nLimit, nullptr);
}

std::vector<NearMiss> CNearIndex::ScanAll(const Query& query, std::size_t nLimit, Worst* pWorst) const
{
    std::vector<Candidate> vecCandidates;
    for (uint32_t nKey = 0; nKey < m_vecEntry.size(); ++nKey)
    {
        const uint8_t nFlags = CandidateFlags(query, nKey);
        if (nFlags != 0)
            vecCandidates.push_back(Candidate{nKey, nFlags});
    }
    return Rank(query, vecCandidates, nLimit, false, pWorst);  // every candidate measured whole
}

bool CNearIndex::FindUnfiled(const std::string& strComparable, std::size_t nLimit,
                             std::vector<NearMiss>& vecMisses) const
{
    vecMisses.clear();
    if (m_bFinished)
    {
        vecMisses = Find(strComparable, nLimit);
        return true;
    }
    if (nLimit == 0 || m_vecEntry.empty())
        return true;
    const Query query(strComparable);
    if (query.m_strFolded.empty())
        return true;  // a name without a letter is like none
    // Each key's letters beyond the typed name's (BagGap): no fewer edits part their
    // folded letters, so that a key's cost is at least kFoldedEditCost for each, less
    // the most that codes in common and exchanged letters take off. Capped at kLevels:
    // the folded distance is measured up to 4.
    constexpr uint8_t kLevels = 4;
    // The folded letter of every byte (0 for none) and the typed name's letters counted,
    // so that the walk calls nothing for each byte.
    uint8_t anLetterOf[256];
    for (int c = 0; c < 256; ++c)
    {
        const char cLetter = FoldedLetter(static_cast<unsigned char>(c));
        anLetterOf[c] = cLetter != '\0' ? static_cast<uint8_t>(cLetter - 'A' + 1) : 0;
    }
    uint8_t anWanted[27] = {};
    int nQueryLetters = 0;
    for (char c : query.m_strFolded)
    {
        ++anWanted[c - 'A' + 1];
        ++nQueryLetters;
    }
    const std::size_t nKeys = m_vecEntry.size();
    std::vector<uint8_t> vecGap(nKeys);
    for (std::size_t k = 0; k < nKeys; ++k)
    {
        const unsigned char* pKey =
            reinterpret_cast<const unsigned char*>(m_vecKeyText.data()) + m_vecKeyAt[k];
        const std::size_t nKeyLength = m_vecKeyAt[k + 1] - m_vecKeyAt[k];
        uint8_t anSeen[27] = {};
        int nMore = 0;
        int nLetters = 0;
        for (std::size_t i = 0; i < nKeyLength; ++i)
        {
            const uint8_t nLetter = anLetterOf[pKey[i]];
            if (nLetter == 0)
                continue;
            ++nLetters;
            nMore += ++anSeen[nLetter] > anWanted[nLetter] ? 1 : 0;
        }
        // The key's letters beyond the typed name's, or the typed name's beyond the key's.
        const int nGap = std::max(nMore, nQueryLetters - nLetters + nMore);
        vecGap[k] = static_cast<uint8_t>(std::min<int>(kLevels, nGap));
    }
    // A keeper's variant within one edit of the skeleton ranks first at any cost:
    // every variant is measured in the first round.
    for (const auto& variant : m_vecVariants)
        vecGap[variant.first] = 0;
    // The keys of each round and those before, as a small index of their own in key
    // order (the same entries, variants and ties), measured whole.
    const auto RankPart = [&](const std::vector<uint32_t>& vecKeys, Worst& worst)
    {
        CNearIndex part;
        const std::string strNone;
        for (uint32_t k : vecKeys)
        {
            const auto itVariant = std::lower_bound(m_vecVariants.begin(), m_vecVariants.end(), k,
                                                    [](const std::pair<uint32_t, std::string>& variant,
                                                       uint32_t n) { return variant.first < n; });
            const bool bVariant = itVariant != m_vecVariants.end() && itVariant->first == k;
            part.Add(KeyText(k), m_vecEntry[k], bVariant ? itVariant->second : strNone);
        }
        part.FileSkeletons();
        worst = Worst();
        return part.ScanAll(query, nLimit, &worst);
    };
    // The keys of each round, in key order.
    std::vector<uint32_t> avecLevel[kLevels];
    for (uint32_t k = 0; k < nKeys; ++k)
        if (vecGap[k] < kLevels)
            avecLevel[vecGap[k]].push_back(k);
    std::vector<uint32_t> vecIn;
    Worst worst;
    for (uint8_t nLevel = 0; nLevel < kLevels; ++nLevel)
    {
        const std::size_t nBefore = vecIn.size();
        vecIn.insert(vecIn.end(), avecLevel[nLevel].begin(), avecLevel[nLevel].end());
        std::inplace_merge(vecIn.begin(), vecIn.begin() + static_cast<std::ptrdiff_t>(nBefore), vecIn.end());
        if (nLevel == 0 || vecIn.size() > nBefore)  // else the keys of the round before, ranked as they were
            vecMisses = RankPart(vecIn, worst);
        // The keys of the rounds after this cost at least this much (letters apart,
        // so not the same letters exchanged).
        const int nLeast = kFoldedEditCost * (nLevel + 1) - 2 * kCodeInCommonGain;
        if (worst.m_bFull && (worst.m_nGroup == 0 || nLeast > worst.m_nCost))
            return true;
    }
    // The last round: the keys whose folded letters are furthest apart cost at least
    // the folded distance's cap and, as each edit of a skeleton costs at least 5, 5 for
    // each letter their skeletons hold beyond the other's.
    const CLetterGap querySkeleton(query.m_strSkeleton);
    const int nLeastFar = kFoldedEditCost * kLevels - 2 * kCodeInCommonGain;
    // Each share of the keys on a thread of its own, as the filing does: the skeletons
    // are most of the walk's work. Each share's keys to measure, in key order.
    auto Share = [&](std::size_t nBegin, std::size_t nEnd, std::vector<uint32_t>& vecFar)
    {
        CLetterGap gap = querySkeleton;
        for (std::size_t k = nBegin; k < nEnd; ++k)
        {
            if (vecGap[k] < kLevels)
                continue;
            if (worst.m_bFull)
            {
                const std::string strSkeleton =
                    SpellingSkeleton(TransliteratedLetters(KeyText(static_cast<uint32_t>(k))));
                const int nLeast = nLeastFar + 5 * gap.Of(strSkeleton.data(), strSkeleton.size());
                if (nLeast > worst.m_nCost)
                    continue;
            }
            vecFar.push_back(static_cast<uint32_t>(k));
        }
    };
    const unsigned nThreads =
        nKeys < 20000 ? 1u : std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::vector<uint32_t>> vecFar(nThreads);
    {
        std::vector<std::thread> vecThreads;
        for (unsigned t = 1; t < nThreads; ++t)
            vecThreads.emplace_back(Share, nKeys * t / nThreads, nKeys * (t + 1) / nThreads,
                                    std::ref(vecFar[t]));
        Share(0, nKeys / nThreads, vecFar[0]);
        for (std::thread& thread : vecThreads)
            thread.join();
    }
    std::size_t nMeasured = 0;
    for (const std::vector<uint32_t>& vecShare : vecFar)
        nMeasured += vecShare.size();
    // So many keys that filing them costs less than measuring them one by one.
    if (nMeasured <= std::max<std::size_t>(100000, nKeys / 10))
    {
        const std::size_t nNear = vecIn.size();
        for (const std::vector<uint32_t>& vecShare : vecFar)
            vecIn.insert(vecIn.end(), vecShare.begin(), vecShare.end());
        std::inplace_merge(vecIn.begin(), vecIn.begin() + static_cast<std::ptrdiff_t>(nNear), vecIn.end());
        vecMisses = RankPart(vecIn, worst);
        return true;
    }
    vecMisses.clear();
    return false;
}

std::vector<NearMiss> CNearIndex::Rank(const Query& query, std::vector<Candidate>& vecCandidates,
                                       std::size_t nLimit, bool bBound, Worst* pWorst) const
{
    // The best candidates so far, one an entry, best first: at most nLimit.
    struct Ranked
    {
        int m_nGroup;  // 0: a keeper's variant within one edit of the skeleton
        int m_nCost;
        uint32_t m_nKey;
        int32_t m_nEntry;
        uint8_t m_nFlags;
        bool m_bVariant;
    };
    const auto Before = [](const Ranked& left, const Ranked& right)
    {
        if (left.m_nGroup != right.m_nGroup)
            return left.m_nGroup < right.m_nGroup;
        if (left.m_nCost != right.m_nCost)
            return left.m_nCost < right.m_nCost;
        return left.m_nKey < right.m_nKey;
    };
    std::vector<Ranked> vecBest;
    const std::string& strQuerySkeleton = query.m_strSkeleton;
    char acFolded[kMaxKey + 1];
    int anQueryLetters[26] = {};
    for (char c : query.m_strFolded)
        ++anQueryLetters[c - 'A'];
    int anQuerySkeleton[26] = {};
    for (char c : strQuerySkeleton)
        if (c >= 'A' && c <= 'Z')
            ++anQuerySkeleton[c - 'A'];
    // The candidates one edit away first: they are mostly the best, so that the
    // bound passes over more of the many that share only a code.
    std::stable_partition(vecCandidates.begin(), vecCandidates.end(),
                          [](const Candidate& candidate)
                          { return (candidate.m_nFlags & ~(kByDm | kByDmeta)) != 0; });
    for (const Candidate& candidate : vecCandidates)
    {
        const uint32_t nKey = candidate.m_nKey;
        const char* pKey = m_vecKeyText.data() + m_vecKeyAt[nKey];
        const std::size_t nKeyLength = m_vecKeyAt[nKey + 1] - m_vecKeyAt[nKey];
        if (nKeyLength == query.m_strComparable.size() &&
            std::memcmp(pKey, query.m_strComparable.data(), nKeyLength) == 0)
            continue;  // the typed name itself
        const auto itVariant = std::lower_bound(
            m_vecVariants.begin(), m_vecVariants.end(), nKey,
            [](const std::pair<uint32_t, std::string>& variant, uint32_t n) { return variant.first < n; });
        const bool bVariant = itVariant != m_vecVariants.end() && itVariant->first == nKey;
        if (bVariant && itVariant->second == query.m_strComparable)
            continue;  // the typed name's own entry, through one of its variants
        const bool bSkeleton = (candidate.m_nFlags & kBySkeleton) != 0;
        const int nGroup = bVariant && bSkeleton ? 0 : 1;
        const char* pSkeleton = m_vecSkeletonText.data() + m_vecSkeletonAt[nKey];
        const std::size_t nSkeleton = m_vecSkeletonAt[nKey + 1] - m_vecSkeletonAt[nKey];
        std::size_t nFolded = 0;
        for (std::size_t i = 0; i < nKeyLength; ++i)
            if (const char c = FoldedLetter(static_cast<unsigned char>(pKey[i])))
                acFolded[nFolded++] = c;
        const int nCodes =
            ((candidate.m_nFlags & kByDm) != 0 ? 1 : 0) + ((candidate.m_nFlags & kByDmeta) != 0 ? 1 : 0);
        const bool bOtherFirst = nSkeleton == 0 || strQuerySkeleton.empty() ||
                                 FirstSoundOf(pSkeleton, nSkeleton) != FirstSoundOf(strQuerySkeleton);
        const int nFixed = (bOtherFirst ? kOtherFirstLetterCost : 0) - kCodeInCommonGain * nCodes;
        // Most candidates of a common code cannot make the list: the lengths alone
        // bound their cost from below (an edit of a skeleton costs at least 5).
        const bool bFull = bBound && vecBest.size() >= nLimit;
        int nSkeletonGap = 0;
        if (bFull)
        {
            const Ranked& worst = vecBest.back();
            nSkeletonGap = BagGap(anQuerySkeleton, pSkeleton, nSkeleton);
            const int nFoldedGap = std::min(4, BagGap(anQueryLetters, acFolded, nFolded));
            const int nLeast = 5 * nSkeletonGap + kFoldedEditCost * nFoldedGap + nFixed - kSameLettersGain;
            if (nGroup > worst.m_nGroup || (nGroup == worst.m_nGroup && nLeast > worst.m_nCost))
                continue;
        }
        const int nPlain =
            PlainDistance(query.m_strFolded.data(), query.m_strFolded.size(), acFolded, nFolded, 4);
        // Everything but the skeletons' distance.
        int nRest = kFoldedEditCost * nPlain + nFixed;
        if (nPlain > 0 && SameLetters(std::string(acFolded, nFolded), query.m_strFolded))
            nRest -= kSameLettersGain;
        int nSkeletonCap = INT_MAX;
        if (bFull && nGroup == vecBest.back().m_nGroup)
        {
            // The folded letters' distance known, the bound again, and a skeleton
            // distance above the cap makes the cost worse than the worst kept.
            if (5 * nSkeletonGap + nRest > vecBest.back().m_nCost)
                continue;
            nSkeletonCap = vecBest.back().m_nCost - nRest;
        }
        const int nCost = WeightedDistance(strQuerySkeleton.data(), strQuerySkeleton.size(), pSkeleton,
                                           nSkeleton, nSkeletonCap) +
                          nRest;
        const Ranked ranked{nGroup, nCost, nKey, m_vecEntry[nKey], candidate.m_nFlags, bVariant};
        // One an entry: its best key.
        const auto itSame =
            std::find_if(vecBest.begin(), vecBest.end(),
                         [&](const Ranked& best) { return best.m_nEntry == ranked.m_nEntry; });
        if (itSame != vecBest.end())
        {
            if (!Before(ranked, *itSame))
                continue;
            vecBest.erase(itSame);
        }
        else if (vecBest.size() >= nLimit)
        {
            if (!Before(ranked, vecBest.back()))
                continue;
            vecBest.pop_back();
        }
        vecBest.insert(std::upper_bound(vecBest.begin(), vecBest.end(), ranked, Before), ranked);
    }

    if (pWorst != nullptr && vecBest.size() >= nLimit && !vecBest.empty())
    {
        pWorst->m_bFull = true;
        pWorst->m_nGroup = vecBest.back().m_nGroup;
        pWorst->m_nCost = vecBest.back().m_nCost;
    }
    std::vector<NearMiss> vecResult;
    for (const Ranked& ranked : vecBest)
    {
        const std::string strKey = KeyText(ranked.m_nKey);
        const std::string strSkeleton = SkeletonText(ranked.m_nKey);
        const bool bSkeleton = (ranked.m_nFlags & kBySkeleton) != 0;
        const bool bDm = (ranked.m_nFlags & kByDm) != 0;
        const bool bDmeta = (ranked.m_nFlags & kByDmeta) != 0;
        NearReason reason;
        if (ranked.m_nGroup == 0)
            reason = NearReason::KeeperVariant;
        else if (strSkeleton == query.m_strSkeleton)
            reason = NearReason::SpellingVariant;
        else if (PlainDistance(query.m_strComparable, strKey, 2) == 1)
            reason = NearReason::OneEdit;
        else if (bSkeleton || (ranked.m_nFlags & kByFolded) != 0)
            reason = NearReason::VariantOneEdit;
        else if ((ranked.m_nFlags & kByBareName) != 0)
            reason = NearReason::WithoutParticle;
        else if ((ranked.m_nFlags & kByPrefixed) != 0)
            reason = NearReason::WithPrefix;
        else if ((ranked.m_nFlags & kByWord) != 0)
            reason = NearReason::OneWord;
        else if (bDm && bDmeta)
            reason = NearReason::SoundsAlikeBoth;
        else if (bDm)
            reason = NearReason::SoundsAlikeDm;
        else
            reason = NearReason::SoundsAlikeDmeta;
        std::string strName = strKey;
        if (ranked.m_bVariant)
        {
            const auto it = std::lower_bound(m_vecVariants.begin(), m_vecVariants.end(), ranked.m_nKey,
                                             [](const std::pair<uint32_t, std::string>& variant, uint32_t n)
                                             { return variant.first < n; });
            strName = it->second;
        }
        vecResult.push_back(NearMiss{std::move(strName), reason});
    }
    return vecResult;
}
