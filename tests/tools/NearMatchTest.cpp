// Tests of the near-miss ranking: the capped edit distance, the phonetic codes, the spelling skeleton and the order of suggestions.
#include "tools/ngdb/lookup/NearMatch.h"
#include "tools/ngdb/lookup/DoubleMetaphone.h"
#include "tools/ngdb/lookup/NameVariants.h"
#include "tools/ngdb/lookup/NearIndex.h"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

// An exchanged pair may not be edited again: ABC to CA counts 3, although exchanging C and A and
// then putting B between them would take 2. SMITH to SIMTHE is one exchange and one added letter,
// so 2. Beyond the limit the result is the limit plus one.
TEST(NearMatch, EditDistanceCountsAnExchangeOfNeighboursAsOneAndCapsAtTheLimit)
{
    struct Case
    {
        const char* m_pszLeft;
        const char* m_pszRight;
        int m_nDistance;  // with the limit 2: 3 means "more than 2"
    };
    const Case aCases[] = {
        {"SMITH", "SMITH", 0},
        {"SMITH", "SMIHT", 1},
        {"SMITH", "SMYTH", 1},
        {"SMITH", "SMITHE", 1},
        {"SMITH", "MITH", 1},
        {"SMITH", "SMI", 2},
        {"SMITH", "SIMTHE", 2},
        {"JONES", "JANSEN", 3},
        {"AB", "BA", 1},
        {"ABC", "CA", 3},
        {"", "AB", 2},
        {"", "ABC", 3},
        {"MACDONALD", "MCDONALD", 1},
        {"O'BRIEN", "OBRIEN", 1},
        {"ABCDEFGHIJKLMNOPQRSTUVW", "ABCDEFGHIJKLMNOPQRSTUWV", 1},
    };
    for (const Case& test : aCases)
    {
        EXPECT_EQ(BoundedEditDistance(test.m_pszLeft, test.m_pszRight, 2), test.m_nDistance)
            << test.m_pszLeft << " / " << test.m_pszRight;
        // Each pair is measured both ways round, as the result must not depend on which name was
        // typed and which is the key.
        EXPECT_EQ(BoundedEditDistance(test.m_pszRight, test.m_pszLeft, 2), test.m_nDistance) << "symmetric";
    }
    // The answer 1 here means "more than 0", the limit plus one.
    EXPECT_EQ(BoundedEditDistance("SMITH", "SMIHT", 0), 1) << "limit 0: only equality";
}

// The cases cover the rules that are easy to break. In ASHCRAFT the H does not part S and C, so
// their code 2 counts once: A, 2, 6, 1. In TYMCZAK the vowel does part Z and K, so 2 comes twice.
// PFISTER drops the F, which has the code of the P before it. A name without a letter gives an
// empty code, not zeros.
TEST(NearMatch, AmericanSoundex)
{
    const std::pair<const char*, const char*> aCases[] = {
        {"ROBERT", "R163"},
        {"RUPERT", "R163"},
        {"RUBIN", "R150"},
        {"ASHCRAFT", "A261"},
        {"ASHCROFT", "A261"},
        {"TYMCZAK", "T522"},
        {"PFISTER", "P236"},
        {"HONEYMAN", "H555"},
        {"LI", "L000"},
        {"O'BRIEN", "O165"},
        {"M\xDCLLER", "M460"},
        {"\xC6THELRED", "A346"},
        {"SCHMIDT", "S530"},
        {"SMITH", "S530"},
        {"'-", ""},
        {"", ""},
    };
    for (const auto& test : aCases)
        EXPECT_EQ(AmericanSoundex(test.first), test.second) << test.first;
}

// Codes have six digits, filled up with zeros, and a group with two readings doubles the list. In
// PETERS, P is 7, T is 3 and RS is either 4 or 94, which gives 734000 and 739400. The lists are
// compared whole, so the order of the codes counts too, and a name without a letter has none.
TEST(NearMatch, DaitchMokotoffCodesIncludeEveryReading)
{
    const std::pair<const char*, std::vector<std::string>> aCases[] = {
        {"MOSKOWITZ", {"645740"}},
        {"MOSKOVITZ", {"645740"}},
        {"PETERS", {"734000", "739400"}},  // RS: two readings
        {"PETERSON", {"734600", "739460"}},
        {"LIPSHITZ", {"874400"}},            // a vowel between two groups of code 4 keeps both
        {"AUERBACH", {"097400", "097500"}},  // CH: two readings
        {"OHRBACH", {"097400", "097500"}},   // H before a consonant codes nothing
        {"SCHWARZ", {"474000", "479400"}},   // RZ: two readings
        {"M\xDCLLER", {"689000"}},           // an accented letter counts as its base letter
        // Z alone: its rules after the first (ZHDZH) were never tried, so it coded nothing.
        {"SCHULZ", {"484000"}},
        {"ZIMMERMANN", {"469660"}},
        {"'", {}},
    };
    for (const auto& test : aCases)
        EXPECT_EQ(DaitchMokotoffCodes(test.first), test.second) << test.first;
}

namespace
{
// A near index over names given in key order, each its own entry unless a variant
// ("KEY=NAME": a key of NAME's records); filed unless bFile is false.
CNearIndex IndexOf(std::vector<std::string> vecNames, bool bFile = true)
{
    // Keys must reach the index in order. "=" sorts below the letters, so "SMYTH=SMITH" still
    // comes before "SMYTHE", as the key SMYTH should. The list is taken by value, so the caller's
    // stays as it was.
    std::sort(vecNames.begin(), vecNames.end());
    std::vector<std::pair<std::string, std::string>> vecKeys;
    for (const std::string& strName : vecNames)
    {
        const std::size_t nEqual = strName.find('=');
        // Without "=" the first substr runs to the end of the string and the second part stays
        // empty, which marks a name with an entry of its own.
        vecKeys.emplace_back(strName.substr(0, nEqual),
                             nEqual == std::string::npos ? std::string() : strName.substr(nEqual + 1));
    }
    // Entries are numbered in a pass of their own, since a variant may sort before the name it
    // belongs to. SMIT, SMITH, SMYTH=SMITH and SMYTHE give the entries 0, 1 and 2 to SMIT, SMITH
    // and SMYTHE, and SMYTH is then added with 1.
    std::map<std::string, int64_t> mapEntries;
    for (const auto& key : vecKeys)
        if (key.second.empty())
            mapEntries.emplace(key.first, static_cast<int64_t>(mapEntries.size()));
    CNearIndex index;
    // The NAME of a variant must be in the list itself: operator[] would otherwise make a new
    // entry numbered 0 and tie the variant to the first name.
    for (const auto& key : vecKeys)
        index.Add(key.first, key.second.empty() ? mapEntries[key.first] : mapEntries[key.second], key.second);
    // Left out for the tests of FindUnfiled, which walks the keys as they were added.
    if (bFile)
        index.Finish(1);
    return index;
}

// Keeps the order of the suggestions, so comparing two of these lists compares the ranking as
// well.
std::vector<std::string> NamesOf(const std::vector<NearMiss>& vecNear)
{
    std::vector<std::string> vecNames;
    for (const NearMiss& miss : vecNear)
        vecNames.push_back(miss.m_strName);
    return vecNames;
}
}  // namespace

// Each case fixes the first suggestion and its reason, over a list that holds the names likely to
// push it down. Adding a name to the list can therefore change the result of cases that do not
// mention it.
TEST(NearMatch, SpellingsOfOneSurnameRankBeforeOtherNamesOneEditAway)
{
    // Some of the sample glossary's names, MEYER's and MÜLLER's neighbours among them.
    const CNearIndex index = IndexOf({"BAKER",
                                      "BAUER",
                                      "KAISER",
                                      "MAES",
                                      "MAR\x8A",
                                      "MEYER",
                                      "MEIJER",
                                      "DYER",
                                      "IYER",
                                      "THOMPSON",
                                      "THOMAS",
                                      "DUNCAN",
                                      "FULLER",
                                      "M\xDCLLER",
                                      "MUELLER",
                                      "MILLER",
                                      "SMITH",
                                      "SMIT",
                                      "SCHMIDT",
                                      "ANDERSEN",
                                      "ANDERSON",
                                      "ANDERSSON",
                                      "IVANOV",
                                      "MACDONALD",
                                      "O'BRIEN",
                                      "KOWALSKI",
                                      "PHILLIPS",
                                      "FISCHER",
                                      "SILVA",
                                      "SALVI",
                                      "VOS",
                                      "FOX",
                                      "BOS",
                                      "LEE",
                                      "LIU",
                                      "LI",
                                      "LAINE",
                                      "HODGSON",
                                      "HUDSON",
                                      "GRAHAM",
                                      "GRAF",
                                      "GREEN",
                                      "SPENCER-CHURCHILL",
                                      "VAN DER BERG",
                                      "LA ROSA",
                                      "COHEN",
                                      "NAGY",
                                      "KNIGHT"});
    struct Case
    {
        const char* m_pszTyped;
        const char* m_pszFirst;
        NearReason m_reason;
    };
    // Edit distance alone cannot settle these. MAIER is two edits from MEYER, but also two from
    // BAKER, BAUER and KAISER; MYER is one edit from MEYER, DYER and IYER alike. The reason is
    // checked too, so a right name found by the wrong rule fails.
    const Case aCases[] = {
        {"MAIER", "MEYER", NearReason::SpellingVariant},  // found BAKER, BAUER, KAISER first
        {"MYER", "MEYER", NearReason::OneEdit},           // found DYER, IYER first
        {"THOMSON", "THOMPSON", NearReason::OneEdit},
        {"MULLER", "M\xDCLLER", NearReason::SpellingVariant},  // found FULLER before M\xDCLLER
        {"MUELER", "MUELLER", NearReason::SpellingVariant},
        {"ANDERSSEN", "ANDERSEN", NearReason::SpellingVariant},
        {"IVANOFF", "IVANOV", NearReason::SpellingVariant},
        {"MCDONALD", "MACDONALD", NearReason::SpellingVariant},
        {"OBRIEN", "O'BRIEN", NearReason::SpellingVariant},
        {"COWALSKI", "KOWALSKI", NearReason::SpellingVariant},
        {"FILIPS", "PHILLIPS", NearReason::SpellingVariant},
        {"SMYTHE", "SMITH", NearReason::SpellingVariant},
        {"SCHMITT", "SCHMIDT", NearReason::SpellingVariant},
        {"DASILVA", "SILVA", NearReason::WithoutParticle},   // found none: DAS taken, ILVA left
        {"FOS", "VOS", NearReason::OneEdit},                 // found FOX first: V and F began unalike
        {"AYYAR", "IYER", NearReason::SoundsAlikeBoth},      // found none: I and A began unalike
        {"LEIGH", "LEE", NearReason::VariantOneEdit},        // found LAINE first: GH was heard
        {"LIE", "LI", NearReason::SpellingVariant},          // found LIU first: a final E after I was heard
        {"HOJSON", "HODGSON", NearReason::SpellingVariant},  // found HUDSON: DG before S was heard as D and G
        {"GRAEME", "GRAHAM", NearReason::SpellingVariant},   // found GRAF: the H of -HAM was heard
        {"KOHN", "COHEN", NearReason::SpellingVariant},      // found none: an H between vowels was heard
        {"NADJ", "NAGY", NearReason::SpellingVariant},       // found KNIGHT: Hungarian GY was not DJ
        {"CHURCHILL", "SPENCER-CHURCHILL", NearReason::OneWord},  // found none: a name of two words was one
        {"BERG", "VAN DER BERG", NearReason::OneWord},
        {"DONALD", "MACDONALD", NearReason::WithPrefix},  // found none: a prefix could only be dropped
        {"ROSSA", "LA ROSA", NearReason::WithPrefix},
    };
    for (const Case& test : aCases)
    {
        const std::vector<NearMiss> vecNear = index.Find(test.m_pszTyped, 5);
        // An assertion that ends the test, because the lines below read the first element.
        ASSERT_FALSE(vecNear.empty()) << test.m_pszTyped;
        EXPECT_EQ(vecNear[0].m_strName, test.m_pszFirst)
            << test.m_pszTyped << ": " << ::testing::PrintToString(NamesOf(vecNear));
        // The reasons are compared as text, so that a failure shows words and not enum numbers.
        EXPECT_STREQ(NearReasonText(vecNear[0].m_reason), NearReasonText(test.m_reason)) << test.m_pszTyped;
        // All the names, up to five, must agree in order here, not just the first.
        EXPECT_EQ(NamesOf(index.FindByScan(test.m_pszTyped, 5)), NamesOf(vecNear))
            << "the plain model agrees";
    }
}

// SMYTHH is one edit from the variant key SMYTH and one from SMYTHE, while SMITH itself is two
// away. SMITH still comes first, through its variant, and is shown under the entry's name and not
// under the key that matched.
TEST(NearMatch, KeysOfOneEntryAreOneSuggestionAndAKeepersVariantRanksFirst)
{
    // SMYTH is a key of SMITH's records; SMYTHE is a name of its own.
    const CNearIndex index = IndexOf({"SMITH", "SMYTH=SMITH", "SMYTHE", "SMIT"});
    const std::vector<NearMiss> vecNear = index.Find("SMYTHH", 5);
    ASSERT_EQ(NamesOf(vecNear), (std::vector<std::string>{"SMITH", "SMYTHE", "SMIT"}));
    EXPECT_EQ(vecNear[0].m_reason, NearReason::KeeperVariant);
    // SMITH and SMYTH are two keys of one entry, so together they use up one place.
    EXPECT_EQ(NamesOf(index.Find("SMYTHH", 1)), std::vector<std::string>{"SMITH"})
        << "the limit counts entries";
    // Of the three entries, the typed name's own is left out whole, which leaves SMYTHE and SMIT.
    // Without the check by entry, SMYTH would bring SMITH back as a suggestion for itself.
    EXPECT_TRUE(index.Find("SMITH", 5).size() == 2u)
        << "never the typed name itself, nor its entry through a variant key";
    // A name far from every key gets an empty list, not the least bad matches; an empty name and
    // an index without keys give the same.
    EXPECT_TRUE(index.Find("QQQQQQQ", 5).empty());
    EXPECT_TRUE(index.Find("", 5).empty());
    EXPECT_TRUE(IndexOf({}).Find("SMITH", 5).empty());
}

// Both searches must agree in names, order and reasons, since a caller may use either. A change to
// the ranking in one of them needs the same change in the other.
TEST(NearMatch, AWalkOfTheKeysNotFiledGivesWhatTheIndexGives)
{
    const std::vector<std::string> vecNames = {"BAKER",
                                               "BAUER",
                                               "KAISER",
                                               "MAES",
                                               "MEYER",
                                               "MEIJER",
                                               "DYER",
                                               "IYER",
                                               "THOMPSON",
                                               "THOMAS",
                                               "FULLER",
                                               "M\xDCLLER",
                                               "MUELLER",
                                               "MILLER",
                                               "SMITH",
                                               "SMYTH=SMITH",
                                               "SMYTHE",
                                               "SMIT",
                                               "SCHMIDT",
                                               "ANDERSEN",
                                               "ANDERSON",
                                               "IVANOV",
                                               "MACDONALD",
                                               "O'BRIEN",
                                               "COSTA",
                                               "KOWALSKI",
                                               "PHILLIPS",
                                               "FISCHER",
                                               "SPENCER-CHURCHILL",
                                               "LA ROSA"};
    const CNearIndex filed = IndexOf(vecNames);
    // The same keys and entry numbers, added but not filed.
    const CNearIndex unfiled = IndexOf(vecNames, false);
    // Near names, a keeper's variant, a particle, names far from every key (the last
    // round, where skeletons bound the cost), one without a letter, a key itself.
    const char* const apszTyped[] = {"MAIER",   "MYER",      "SMYTHH", "DACOSTA", "ZYXWVUTS",
                                     "QQQQQQQ", "KOWALCZYK", "'",      "SMITH",   "ANDERSSEN",
                                     "MUELER",  "CHURCHILL", "ROSSA",  "DONALD",  "BRIEN"};
    for (const char* pszTyped : apszTyped)
    {
        // With 1 the cut falls right after the best suggestion, where a wrong order shows at once.
        // With 30 nothing is cut, as the 30 keys make 29 entries.
        for (std::size_t nLimit : {1u, 5u, 30u})
        {
            std::vector<NearMiss> vecUnfiled;
            // A false result ends the test here, so an unfilled list is not compared with the
            // filed answer.
            ASSERT_TRUE(unfiled.FindUnfiled(pszTyped, nLimit, vecUnfiled)) << pszTyped;
            const std::vector<NearMiss> vecFiled = filed.Find(pszTyped, nLimit);
            EXPECT_EQ(NamesOf(vecUnfiled), NamesOf(vecFiled)) << pszTyped << " " << nLimit;
            // Bounded by both sizes, because the comparison of the names above does not stop the
            // test when the lengths differ.
            for (std::size_t i = 0; i < vecUnfiled.size() && i < vecFiled.size(); ++i)
                EXPECT_EQ(vecUnfiled[i].m_reason, vecFiled[i].m_reason) << pszTyped << " " << i;
        }
    }
    // FindUnfiled may also be called after Finish, and must then give what Find gives.
    std::vector<NearMiss> vecFromFiled;
    EXPECT_TRUE(filed.FindUnfiled("MAIER", 5, vecFromFiled));
    EXPECT_EQ(NamesOf(vecFromFiled), NamesOf(filed.Find("MAIER", 5))) << "a filed index is searched as filed";
}

// Each name has two codes, and the alternate repeats the primary where there is no second reading,
// as for THOMAS. The digit 0 stands for the sound of TH and X for that of SH, so SMITH is SM0 or
// XMT. Codes stop at four characters: THOMPSON gives TMPS and its N is lost.
TEST(NearMatch, DoubleMetaphoneGivesThePublishedCodes)
{
    struct Case
    {
        const char* m_pszName;
        const char* m_pszPrimary;
        const char* m_pszAlternate;
    };
    const Case aCases[] = {
        {"SMITH", "SM0", "XMT"},
        {"SCHMIDT", "XMT", "SMT"},
        {"THOMAS", "TMS", "TMS"},
        {"THOMPSON", "TMPS", "TMPS"},
        {"JOHNSON", "JNSN", "ANSN"},
        {"WILLIAMS", "ALMS", "FLMS"},
        {"PHILLIPS", "FLPS", "FLPS"},
        {"SCHNEIDER", "XNTR", "SNTR"},
        {"CZERNY", "SRN", "XRN"},
        {"DUMB", "TM", "TM"},
        {"EDGE", "AJ", "AJ"},
        {"KNIGHT", "NT", "NT"},
        {"XAVIER", "SF", "SFR"},
        {"CAESAR", "SSR", "SSR"},
        {"ARNOW", "ARN", "ARNF"},
        {"GOUGH", "KF", "KF"},
        {"", "", ""},
    };
    for (const Case& test : aCases)
    {
        const DoubleMetaphoneCode code = DoubleMetaphone(test.m_pszName);
        EXPECT_EQ(code.m_strPrimary, test.m_pszPrimary) << test.m_pszName;
        EXPECT_EQ(code.m_strAlternate, test.m_pszAlternate) << test.m_pszName;
    }
}

// Only equality within a group is tested, never the text of a skeleton, so the form of the
// skeleton may change as long as the groups hold together.
TEST(NearMatch, SpellingSkeletonTakesOutTheUsualDifferences)
{
    // Groups of spellings of one surname: each group shares one skeleton.
    const std::vector<std::vector<const char*>> aGroups = {
        {"MEYER", "MAIER", "MEIER", "MAYER", "MEIJER"},
        {"MULLER", "MUELLER", "MUELER"},
        {"ANDERSEN", "ANDERSON", "ANDERSSON"},
        {"IVANOV", "IVANOFF", "IWANOW"},
        {"MACDONALD", "MCDONALD"},
        {"PHILLIPS", "FILLIPS", "PHILIPS"},
        {"SCHWARTZ", "SCHWARZ", "SHWARZ"},
        {"DIJKSTRA", "DYKSTRA", "DIKSTRA"},
        {"GONZALEZ", "GONZALES"},
        {"JOHNSON", "JONSON"},
        {"CLARKE", "CLARK"},
        {"KNIGHT", "NIGHT"},
        {"WRIGHT", "WRITE", "RIGHT"},
        {"PFEIFFER", "FEIFER"},
        {"SOUZA", "SOUSA"},
        {"MENEZES", "MENESES"},
        {"BROUWER", "BROWER"},
        {"MACKENZIE", "MACKENZY"},
        {"GIORDANO", "JORDANO"},
    };
    // The first spelling stands for its group. As equality carries over, matching it means that
    // the spellings also match each other.
    for (const std::vector<const char*>& group : aGroups)
        for (const char* pszName : group)
            EXPECT_EQ(SpellingSkeleton(pszName), SpellingSkeleton(group[0])) << pszName << " / " << group[0];
    // Guards against rules that take out too much: a skeleton that was the same for every name
    // would pass all the groups above.
    EXPECT_NE(SpellingSkeleton("MEYER"), SpellingSkeleton("MILLER"));
    EXPECT_EQ(SpellingSkeleton(""), "");
}

// The length is passed separately, so the padding counts as part of the input and must be cut off.
// The result has to equal the form in which keys are compared, or a typed name would not be
// recognised as a key.
TEST(NearMatch, ComparableNameIsTheKeyWithoutItsPadding)
{
    EXPECT_EQ(ComparableName("smith ", 6), "SMITH");
    // The byte FC stays as it is and does not become DC, so this name and the key M\xDCLLER remain
    // different.
    EXPECT_EQ(ComparableName("m\xFCller", 6), "M\xFCLLER") << "only a to z change, as in a key";
    // The full width of a padded key: 5 letters and 17 spaces.
    EXPECT_EQ(ComparableName("SMITH                 ", 22), "SMITH");
}
