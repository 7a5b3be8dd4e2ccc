// ng_near_eval: how often the near-miss ranking puts a real variant spelling's entry first, and in the first five, beside baselines.
//
// Usage: ng_near_eval GLOSSARY VARIANTS [--misses METHOD]
//        ng_near_eval --index NAMES.tsv QUERIES
//   the second form files the first field of every line of NAMES.tsv (a benchmark
//   glossary) and says how many keys, how many bytes the index holds, how long its
//   filing took and how long a search of each line of QUERIES took on average; and
//   how long a search of the keys not yet filed took (the first 20 queries), how many
//   of those it answered and how many gave what the index gives.
//   GLOSSARY  a glossary source (data/glossary.txt): its names are the keys
//   VARIANTS  SPELLING <TAB> ENTRY <TAB> SOURCE lines (bench/near-eval/variants.tsv)
// Prints one line per method: "METHOD top1 N/M (P%) top5 N/M (P%)". The methods:
//   ours              CNearIndex::Find, as ngdb lookup --near ranks
//   american-soundex  the keys of the same American Soundex code
//   daitch-mokotoff   the keys that share a Daitch-Mokotoff code
//   double-metaphone  the keys that share a Double Metaphone code
//   edit-distance     every key, by edit distance over accent-folded letters
// each baseline ordered by that edit distance, then key order. With --misses, the
// pairs that METHOD does not put first, with what it put there.
#include "base/Cp1252.h"
#include "tools/ngdb/lookup/DoubleMetaphone.h"
#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
struct Pair
{
    std::string m_strSpelling;  // code page 1252
    std::string m_strEntry;
};

bool ReadLines(const char* pszPath, std::vector<std::vector<std::string>>& vecRows)
{
    std::ifstream in(pszPath, std::ios::binary);
    if (!in)
        return false;
    std::string strLine;
    while (std::getline(in, strLine))
    {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine.empty() || strLine[0] == '#')
            continue;
        std::vector<std::string> vecFields;
        std::size_t nAt = 0;
        for (std::size_t nTab; (nTab = strLine.find('\t', nAt)) != std::string::npos; nAt = nTab + 1)
            vecFields.push_back(strLine.substr(nAt, nTab - nAt));
        vecFields.push_back(strLine.substr(nAt));
        std::string strCp1252;
        if (!Utf8ToCp1252(vecFields[0].data(), vecFields[0].size(), strCp1252, nullptr))
            continue;
        vecFields[0] = strCp1252;
        strCp1252.clear();
        if (vecFields.size() > 1 &&
            Utf8ToCp1252(vecFields[1].data(), vecFields[1].size(), strCp1252, nullptr))
            vecFields[1] = strCp1252;
        vecRows.push_back(vecFields);
    }
    return true;
}

using Ranking = std::function<std::vector<std::string>(const std::string& strQuery)>;

// The keys that fnAlike accepts, by edit distance over folded letters, then key order.
std::vector<std::string> RankAlike(const std::vector<std::string>& vecKeys, const std::string& strQuery,
                                   const std::function<bool(std::size_t)>& fnAlike)
{
    const std::string strFolded = FoldedLetters(strQuery, false);
    std::vector<std::pair<int, std::size_t>> vecRanked;
    for (std::size_t k = 0; k < vecKeys.size(); ++k)
    {
        if (vecKeys[k] == strQuery || !fnAlike(k))
            continue;
        int nDistance = BoundedEditDistance(strFolded, FoldedLetters(vecKeys[k], false), 2);
        if (nDistance > 2)
            nDistance = 3 + std::abs(static_cast<int>(vecKeys[k].size()) - static_cast<int>(strQuery.size()));
        vecRanked.emplace_back(nDistance, k);
    }
    std::sort(vecRanked.begin(), vecRanked.end());
    std::vector<std::string> vecOut;
    for (std::size_t i = 0; i < vecRanked.size() && i < 5; ++i)
        vecOut.push_back(vecKeys[vecRanked[i].second]);
    return vecOut;
}
}  // namespace

namespace
{
int IndexFigures(const char* pszNames, const char* pszQueries)
{
    std::ifstream names(pszNames, std::ios::binary);
    std::ifstream queries(pszQueries, std::ios::binary);
    if (!names || !queries)
    {
        std::fprintf(stderr, "ng_near_eval: cannot read %s or %s\n", pszNames, pszQueries);
        return 2;
    }
    std::vector<std::string> vecKeys;
    std::string strLine;
    while (std::getline(names, strLine))
    {
        const std::string strName = strLine.substr(0, strLine.find('\t'));
        vecKeys.push_back(ComparableName(strName.data(), std::min<std::size_t>(strName.size(), 23)));
    }
    std::sort(vecKeys.begin(), vecKeys.end());
    vecKeys.erase(std::unique(vecKeys.begin(), vecKeys.end()), vecKeys.end());
    CNearIndex index;
    for (std::size_t k = 0; k < vecKeys.size(); ++k)
        index.Add(vecKeys[k], static_cast<int64_t>(k), std::string());
    std::vector<std::string> vecQueries;
    while (std::getline(queries, strLine))
        vecQueries.push_back(ComparableName(strLine.data(), std::min<std::size_t>(strLine.size(), 23)));
    // The first queries searched before the filing, as a process that asks for few does.
    const std::size_t nUnfiled = std::min<std::size_t>(vecQueries.size(), 20);
    std::vector<std::vector<NearMiss>> vecUnfiled(nUnfiled);
    std::size_t nUnfiledAnswered = 0;
    const auto unfiledStart = std::chrono::steady_clock::now();
    for (std::size_t q = 0; q < nUnfiled; ++q)
        nUnfiledAnswered += index.FindUnfiled(vecQueries[q], 5, vecUnfiled[q]) ? 1 : 0;
    const auto start = std::chrono::steady_clock::now();
    index.Finish();
    const auto filed = std::chrono::steady_clock::now();
    std::size_t nSuggestions = 0;
    for (const std::string& strQuery : vecQueries)
        nSuggestions += index.Find(strQuery, 5).size();
    const auto searched = std::chrono::steady_clock::now();
    std::size_t nUnfiledSame = 0;
    for (std::size_t q = 0; q < nUnfiled; ++q)
    {
        const std::vector<NearMiss> vecFound = index.Find(vecQueries[q], 5);
        bool bSame = vecFound.size() == vecUnfiled[q].size();
        for (std::size_t i = 0; bSame && i < vecFound.size(); ++i)
            bSame = vecFound[i].m_strName == vecUnfiled[q][i].m_strName &&
                    vecFound[i].m_reason == vecUnfiled[q][i].m_reason;
        nUnfiledSame += bSame ? 1 : 0;
    }
    const double dUnfiled = std::chrono::duration<double>(start - unfiledStart).count();
    const double dFiling = std::chrono::duration<double>(filed - start).count();
    const double dSearch = std::chrono::duration<double>(searched - filed).count();
    std::printf("keys %zu index_mib %.1f filing_s %.3f search_ms %.3f suggestions %zu\n", index.KeyCount(),
                static_cast<double>(index.MemoryBytes()) / 1048576.0, dFiling,
                vecQueries.empty() ? 0.0 : 1000.0 * dSearch / static_cast<double>(vecQueries.size()),
                nSuggestions);
    // A walk that answered gives what the index gives (FindUnfiled): same counts them.
    std::printf("unfiled_ms %.1f unfiled_answered %zu/%zu unfiled_same %zu/%zu\n",
                nUnfiled == 0 ? 0.0 : 1000.0 * dUnfiled / static_cast<double>(nUnfiled), nUnfiledAnswered,
                nUnfiled, nUnfiledSame, nUnfiled);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--index")
        return IndexFigures(argv[2], argv[3]);
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: ng_near_eval GLOSSARY VARIANTS [--misses METHOD]\n");
        return 2;
    }
    const std::string strMisses = argc >= 5 && std::string(argv[3]) == "--misses" ? argv[4] : "";
    std::vector<std::vector<std::string>> vecGlossary;
    std::vector<std::vector<std::string>> vecVariants;
    if (!ReadLines(argv[1], vecGlossary) || !ReadLines(argv[2], vecVariants))
    {
        std::fprintf(stderr, "ng_near_eval: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    // The keys in key order, each once (a name of two records is one key).
    std::vector<std::string> vecKeys;
    for (const std::vector<std::string>& row : vecGlossary)
    {
        // A variant line (no TAB) is left out: the ranking is measured over the names
        // alone, as ngdb finds the keeper's variants exactly.
        if (row.size() > 1)
            vecKeys.push_back(ComparableName(row[0].data(), row[0].size()));
    }
    std::sort(vecKeys.begin(), vecKeys.end());
    vecKeys.erase(std::unique(vecKeys.begin(), vecKeys.end()), vecKeys.end());
    CNearIndex index;
    for (std::size_t k = 0; k < vecKeys.size(); ++k)
        index.Add(vecKeys[k], static_cast<int64_t>(k), std::string());
    index.Finish();

    std::vector<Pair> vecPairs;
    for (const std::vector<std::string>& row : vecVariants)
    {
        if (row.size() < 2)
            continue;
        const std::string strSpelling = ComparableName(row[0].data(), row[0].size());
        if (std::binary_search(vecKeys.begin(), vecKeys.end(), strSpelling))
            continue;  // found exactly: no near miss to rank
        vecPairs.push_back(Pair{strSpelling, ComparableName(row[1].data(), row[1].size())});
    }

    std::vector<std::string> vecSoundex;
    std::vector<std::vector<std::string>> vecDm;
    std::vector<DoubleMetaphoneCode> vecMeta;
    for (const std::string& strKey : vecKeys)
    {
        vecSoundex.push_back(AmericanSoundex(strKey));
        vecDm.push_back(DaitchMokotoffCodes(strKey));
        vecMeta.push_back(DoubleMetaphone(FoldedLetters(strKey, true)));
    }
    const std::vector<std::pair<const char*, Ranking>> vecMethods = {
        {"ours",
         [&](const std::string& strQuery)
         {
             std::vector<std::string> vecOut;
             for (const NearMiss& miss : index.Find(strQuery, 5))
                 vecOut.push_back(miss.m_strName);
             return vecOut;
         }},
        {"american-soundex",
         [&](const std::string& strQuery)
         {
             const std::string strCode = AmericanSoundex(strQuery);
             return RankAlike(vecKeys, strQuery,
                              [&](std::size_t k) { return !strCode.empty() && vecSoundex[k] == strCode; });
         }},
        {"daitch-mokotoff",
         [&](const std::string& strQuery)
         {
             const std::vector<std::string> vecCodes = DaitchMokotoffCodes(strQuery);
             return RankAlike(vecKeys, strQuery,
                              [&](std::size_t k)
                              {
                                  for (const std::string& strCode : vecDm[k])
                                      if (std::binary_search(vecCodes.begin(), vecCodes.end(), strCode))
                                          return true;
                                  return false;
                              });
         }},
        {"double-metaphone",
         [&](const std::string& strQuery)
         {
             const DoubleMetaphoneCode code = DoubleMetaphone(FoldedLetters(strQuery, true));
             return RankAlike(
                 vecKeys, strQuery,
                 [&](std::size_t k)
                 {
                     const DoubleMetaphoneCode& key = vecMeta[k];
                     for (const std::string* pLeft : {&code.m_strPrimary, &code.m_strAlternate})
                         for (const std::string* pRight : {&key.m_strPrimary, &key.m_strAlternate})
                             if (!pLeft->empty() && *pLeft == *pRight)
                                 return true;
                     return false;
                 });
         }},
        {"edit-distance", [&](const std::string& strQuery)
         { return RankAlike(vecKeys, strQuery, [](std::size_t) { return true; }); }},
    };
    for (const auto& method : vecMethods)
    {
        std::size_t nFirst = 0;
        std::size_t nFive = 0;
        for (const Pair& pair : vecPairs)
        {
            const std::vector<std::string> vecNear = method.second(pair.m_strSpelling);
            const auto it = std::find(vecNear.begin(), vecNear.end(), pair.m_strEntry);
            nFirst += it == vecNear.begin() && it != vecNear.end() ? 1 : 0;
            nFive += it != vecNear.end() ? 1 : 0;
            if (strMisses == method.first && (it == vecNear.end() || it != vecNear.begin()))
            {
                std::string strGot;
                for (const std::string& strName : vecNear)
                    strGot += (strGot.empty() ? "" : ", ") + Cp1252ToUtf8(strName.data(), strName.size());
                std::printf("miss\t%s\t%s\t%s\n",
                            Cp1252ToUtf8(pair.m_strSpelling.data(), pair.m_strSpelling.size()).c_str(),
                            Cp1252ToUtf8(pair.m_strEntry.data(), pair.m_strEntry.size()).c_str(),
                            strGot.c_str());
            }
        }
        const double dCount = vecPairs.empty() ? 1.0 : static_cast<double>(vecPairs.size());
        std::printf("%s top1 %zu/%zu (%.1f%%) top5 %zu/%zu (%.1f%%)\n", method.first, nFirst, vecPairs.size(),
                    100.0 * static_cast<double>(nFirst) / dCount, nFive, vecPairs.size(),
                    100.0 * static_cast<double>(nFive) / dCount);
    }
    return 0;
}
