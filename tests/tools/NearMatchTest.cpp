// Tests of the near-miss ranking: the capped edit distance, both phonetic codes and the order of suggestions.
#include "tools/ngdb/lookup/NearMatch.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(BoundedEditDistance(test.m_pszRight, test.m_pszLeft, 2), test.m_nDistance) << "symmetric";
    }
    EXPECT_EQ(BoundedEditDistance("SMITH", "SMIHT", 0), 1) << "limit 0: only equality";
}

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
        {"'", {}},
    };
    for (const auto& test : aCases)
        EXPECT_EQ(DaitchMokotoffCodes(test.first), test.second) << test.first;
}

TEST(NearMatch, SuggestionsAreRankedByEditsThenSoundInKeyOrderUpToTheLimit)
{
    const char* const apszNames[] = {"SCHMIDT", "SMIT", "SMITH", "SMYTHE", "ZZZ", "SMIHT"};
    struct Case
    {
        const char* m_pszQuery;
        std::size_t m_nLimit;
        std::vector<std::string> m_vecExpected;
    };
    const Case aCases[] = {
        {"SMIHTS", 5, {"SMIHT", "SMIT", "SMITH"}},  // 1 edit, then 2 edits in key order
        {"SMIHTS", 2, {"SMIHT", "SMIT"}},
        {"SMIHT", 5, {"SMIT", "SMITH", "SCHMIDT", "SMYTHE"}},  // the name itself is no suggestion
        {"QQQQQQQ", 5, {}},
    };
    for (const Case& test : aCases)
    {
        CNearFinder finder(test.m_pszQuery, test.m_nLimit);
        for (const char* pszName : apszNames)
            finder.Offer(pszName, std::string(pszName).size());
        std::vector<std::string> vecGot;
        for (const NearMiss& miss : finder.Result())
            vecGot.push_back(miss.m_strName);
        EXPECT_EQ(vecGot, test.m_vecExpected) << test.m_pszQuery;
    }
}

TEST(NearMatch, ComparableNameIsTheKeyWithoutItsPadding)
{
    EXPECT_EQ(ComparableName("smith ", 6), "SMITH");
    EXPECT_EQ(ComparableName("m\xFCller", 6), "M\xFCLLER") << "only a to z change, as in a key";
    EXPECT_EQ(ComparableName("SMITH                 ", 22), "SMITH");
}
