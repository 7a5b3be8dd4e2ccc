// The near-miss ranking on the table of real variant spellings (bench/near-eval/variants.tsv) over the sample glossary's names.
#include "base/Cp1252.h"
#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The first two fields of each line that is not a comment, in code page 1252.
std::vector<std::pair<std::string, std::string>> ReadPairs(const char* pszPath)
{
    std::vector<std::pair<std::string, std::string>> vecPairs;
    std::ifstream in(pszPath, std::ios::binary);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        const std::size_t nTab = strLine.find('\t');
        // Comments, and a glossary's variant lines (no TAB): the ranking is measured
        // over the names alone, as the keeper's variants are found exactly.
        if (strLine.empty() || strLine[0] == '#' || nTab == std::string::npos)
            continue;
        const std::size_t nEnd = strLine.find('\t', nTab + 1);
        std::string strFirst;
        std::string strSecond;
        const std::string strSecondUtf8 =
            nTab == std::string::npos ? std::string() : strLine.substr(nTab + 1, nEnd - nTab - 1);
        if (!Utf8ToCp1252(strSecondUtf8.data(), strSecondUtf8.size(), strSecond, nullptr))
            strSecond.clear();
        if (Utf8ToCp1252(strLine.data(), std::min(nTab, strLine.size()), strFirst, nullptr))
            vecPairs.emplace_back(ComparableName(strFirst.data(), strFirst.size()),
                                  ComparableName(strSecond.data(), strSecond.size()));
    }
    return vecPairs;
}
}  // namespace

// The figures that docs/benchmarks.md gives are 96.3% first and 98.6% in the first
// five (1488 and 1523 of 1545); these floors sit two pairs below them, so that a change of the rules that loses real
// variants fails here.
TEST(NearEval, RealVariantSpellingsFindTheirEntry)
{
    std::vector<std::string> vecKeys;
    for (const auto& entry : ReadPairs(NG_SAMPLE_SOURCE))
        vecKeys.push_back(entry.first);
    std::sort(vecKeys.begin(), vecKeys.end());
    vecKeys.erase(std::unique(vecKeys.begin(), vecKeys.end()), vecKeys.end());
    ASSERT_GT(vecKeys.size(), 500u);
    CNearIndex index;
    for (std::size_t k = 0; k < vecKeys.size(); ++k)
        index.Add(vecKeys[k], static_cast<int64_t>(k), std::string());
    const CNearIndex unfiled = index;
    index.Finish();

    std::size_t nPairs = 0;
    std::size_t nFirst = 0;
    std::size_t nFive = 0;
    for (const auto& pair : ReadPairs(NG_NEAR_VARIANTS))
    {
        if (std::binary_search(vecKeys.begin(), vecKeys.end(), pair.first))
            continue;  // found exactly
        ++nPairs;
        std::vector<std::string> vecNames;
        const std::vector<NearMiss> vecNear = index.Find(pair.first, 5);
        for (const NearMiss& miss : vecNear)
            vecNames.push_back(miss.m_strName);
        nFirst += !vecNames.empty() && vecNames[0] == pair.second ? 1 : 0;
        nFive += std::find(vecNames.begin(), vecNames.end(), pair.second) != vecNames.end() ? 1 : 0;
        // A process that asks for few suggestions walks the keys unfiled: the same (a
        // share of the pairs, as each walk measures the sample's keys a few times).
        if (nPairs % 6 != 0)
            continue;
        std::vector<NearMiss> vecUnfiled;
        ASSERT_TRUE(unfiled.FindUnfiled(pair.first, 5, vecUnfiled)) << pair.first;
        ASSERT_EQ(vecUnfiled.size(), vecNear.size()) << pair.first;
        for (std::size_t i = 0; i < vecNear.size(); ++i)
            EXPECT_EQ(vecUnfiled[i].m_strName + " " + NearReasonText(vecUnfiled[i].m_reason),
                      vecNear[i].m_strName + " " + NearReasonText(vecNear[i].m_reason))
                << pair.first;
    }
    ASSERT_GE(nPairs, 300u);
    EXPECT_GE(nFirst * 10000, nPairs * 9618) << nFirst << " of " << nPairs << " first";
    EXPECT_GE(nFive * 10000, nPairs * 9844) << nFive << " of " << nPairs << " in the first five";
}
