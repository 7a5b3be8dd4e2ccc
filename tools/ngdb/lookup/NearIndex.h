// Near misses for a name that is not found: the names that spell the same surname otherwise, best first, through an index built once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Why a suggestion was made, the strongest reason first.
enum class NearReason
{
    KeeperVariant,     // a spelling the keepers declared for the entry (a key of its records)
    SpellingVariant,   // the same spelling skeleton (NameVariants.h): MULLER for MÜLLER
    OneEdit,           // one letter added, dropped, changed or two exchanged
    VariantOneEdit,    // one edit from a spelling variant
    WithoutParticle,   // the typed name without the particle it begins with (DACOSTA: COSTA)
    WithPrefix,        // the typed name with a prefix or particle (DONALD: MCDONALD)
    OneWord,           // one word of a name of several (CHURCHILL: SPENCER-CHURCHILL)
    SoundsAlikeBoth,   // a Daitch-Mokotoff code and a Double Metaphone code in common
    SoundsAlikeDm,     // a Daitch-Mokotoff code in common
    SoundsAlikeDmeta,  // a Double Metaphone code in common
};

// "keeper's variant", "spelling variant", "one edit", ... as --format json writes it.
const char* NearReasonText(NearReason reason);

// One suggestion.
struct NearMiss
{
    std::string m_strName;  // the entry's name (code page 1252)
    NearReason m_reason;
};

// The names of one database build, ready for near-miss searches: every key with
// its spelling skeleton, filed by the skeleton (a hash table) and by its phonetic
// codes (Daitch-Mokotoff and Double Metaphone), so that a search reads the few
// keys that can be suggested instead of every key. Built once per build (Add each
// key, then Finish), then only read: any number of threads may search it at once.
//
// A key is a candidate for a typed name when its skeleton or its folded letters are
// within one edit of the typed name's, it is the typed name without or with a
// particle or prefix (WithoutParticles, WithPrefixes), one of its words has the
// typed name's skeleton (SeparateWords), or its skeleton begins with the same sound
// and it shares a Daitch-Mokotoff or a Double Metaphone code with it;
// keys of one entry (the same first record: a name and the variants its keepers
// declared) are one suggestion. Candidates are ranked by a cost: the weighted edit
// distance of the skeletons (a vowel for a vowel, an H, costs less than a consonant),
// the plain edit distance of the folded letters, less for each phonetic code in common,
// more for another first sound; a keeper's variant within one edit of the skeleton
// ranks first. Ties go in key order.
class CNearIndex
{
public:
    CNearIndex();

    // Adds a key (code page 1252, in capitals as the index holds it, without its
    // padding; at most 23 characters, longer ones are cut), in key order. nEntry is
    // the entry's first record; strEntryName its name, when the key is a variant (a
    // key that is not the name its records hold); empty otherwise.
    void Add(const std::string& strKey, int64_t nEntry, const std::string& strEntryName);
    // Room for about nKeys keys, so that adding them moves nothing (a hint: more may be added).
    void Reserve(std::size_t nKeys);
    // Files the keys added; Find works from then on. nThreads: how many threads may
    // share the work (1 to 8; 0: as many as the machine has cores, at most 4).
    void Finish(unsigned nThreads = 0);

    // The suggestions for a typed name in its comparable form (ComparableName), best
    // first, at most nLimit; never the typed name itself; none for a name without a letter.
    std::vector<NearMiss> Find(const std::string& strComparable, std::size_t nLimit) const;
    // The same suggestions, found by offering every key to the test of a candidate
    // and measuring each whole: the plain model that the index and its bounds must
    // agree with (for tests and the fuzz target).
    std::vector<NearMiss> FindByScan(const std::string& strComparable, std::size_t nLimit) const;
    // Before Finish (after it, Find): the same suggestions, found by a walk of the keys
    // added that measures only those whose letters are near enough the typed name's to
    // make the list, in rounds of letters further apart, until no key left can make
    // it. Costs a walk of every key's letters, a small share of the filing: for a
    // process that asks for few suggestions. False, with no suggestions, when the
    // suggestions are so far from the typed name that most keys would be measured
    // (the caller files the keys and asks Find then).
    bool FindUnfiled(const std::string& strComparable, std::size_t nLimit,
                     std::vector<NearMiss>& vecMisses) const;

    std::size_t KeyCount() const { return m_vecEntry.size(); }
    // The bytes the index holds (its vectors' capacities).
    std::size_t MemoryBytes() const;

private:
    struct Query;
    struct Candidate
    {
        uint32_t m_nKey;
        uint8_t m_nFlags;
    };

    std::string KeyText(uint32_t nKey) const;
    std::string SkeletonText(uint32_t nKey) const;
    // The first sound of key nKey's skeleton (its first letter, any vowel as A, V as
    // F, Z as S), 0 to 25; 26 for an empty skeleton.
    int FirstLetterOf(std::size_t nKey) const;
    // The best nLimit entries of the candidates. With bBound, a candidate whose cost
    // cannot be below the worst kept is passed over before it is measured whole.
    // When pWorst is given and nLimit entries are kept: the group and cost of the last.
    struct Worst
    {
        bool m_bFull = false;
        int m_nGroup = 0;
        int m_nCost = 0;
    };
    std::vector<NearMiss> Rank(const Query& query, std::vector<Candidate>& vecCandidates, std::size_t nLimit,
                               bool bBound, Worst* pWorst = nullptr) const;
    // Every key measured whole (after Finish or FileSkeletons).
    std::vector<NearMiss> ScanAll(const Query& query, std::size_t nLimit, Worst* pWorst) const;
    // Every key's skeleton, and nothing else filed: all that ScanAll reads.
    void FileSkeletons();
    uint8_t CandidateFlags(const Query& query, uint32_t nKey) const;

    // Every key's text, one after the other: key k is [m_vecKeyAt[k], m_vecKeyAt[k + 1]).
    std::vector<char> m_vecKeyText;
    std::vector<uint32_t> m_vecKeyAt;
    // Every key's skeleton, the same way.
    std::vector<char> m_vecSkeletonText;
    std::vector<uint32_t> m_vecSkeletonAt;
    std::vector<int32_t> m_vecEntry;  // first record (clamped to 32 bits)
    // The variant keys (sorted by key number) and their entries' names.
    std::vector<std::pair<uint32_t, std::string>> m_vecVariants;
    // Keys by skeleton: bucket b holds m_vecSkeletonKeys[m_vecSkeletonStart[b] .. [b + 1]).
    std::vector<uint32_t> m_vecSkeletonStart;
    std::vector<uint32_t> m_vecSkeletonKeys;
    uint64_t m_nBucketMask;
    // Keys by their folded letters: the same buckets.
    std::vector<uint32_t> m_vecFoldedStart;
    std::vector<uint32_t> m_vecFoldedKeys;
    // Keys by phonetic code (PhoneticSlot): the same layout, one slot per code.
    std::vector<uint32_t> m_vecCodeStart;
    std::vector<uint32_t> m_vecCodeKeys;
    // The keys of several words by the skeletons of their words (WordSkeletons):
    // (the skeleton's hash, key), sorted.
    std::vector<std::pair<uint32_t, uint32_t>> m_vecWordKeys;
    bool m_bFinished;
};
