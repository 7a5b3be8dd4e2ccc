// Fuzz target: the near-miss index against its plain model over the same keys.
//
// Input: lines of code page 1252 bytes. The first is the typed name; each other line
// is a key (at most 23 bytes, no NUL), and a line that begins with '=' is a variant:
// a key of the entry of the key before it. The index is built from the keys (sorted,
// each once) on one thread and on two; for the typed name and for each key as a
// typed name, CNearIndex::Find must give exactly what FindByScan gives (the index
// finds every candidate the scan of every key finds, and ranks them the same), never
// the typed name, never two suggestions of one entry, never more than asked.
#include "fuzz/support/FuzzSupport.h"

#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> LinesOf(const uint8_t* pData, std::size_t nSize)
{
    std::vector<std::string> vecLines;
    std::string strLine;
    for (std::size_t i = 0; i < nSize && vecLines.size() < 200; ++i)
    {
        const char c = static_cast<char>(pData[i]);
        if (c == '\n')
        {
            vecLines.push_back(strLine);
            strLine.clear();
        }
        else if (c != '\0' && strLine.size() < 30)
        {
            strLine += c;
        }
    }
    vecLines.push_back(strLine);
    return vecLines;
}

// The unfiled walk (on a copy of the keys not yet filed) must agree too, when it answers.
void CheckSame(const CNearIndex& index, const CNearIndex& unfiled, const std::string& strTyped,
               std::size_t nLimit)
{
    const std::vector<NearMiss> vecIndexed = index.Find(strTyped, nLimit);
    const std::vector<NearMiss> vecScanned = index.FindByScan(strTyped, nLimit);
    std::vector<NearMiss> vecUnfiled;
    if (unfiled.FindUnfiled(strTyped, nLimit, vecUnfiled))
    {
        FUZZ_CHECK(vecUnfiled.size() == vecScanned.size());
        for (std::size_t i = 0; i < vecUnfiled.size() && i < vecScanned.size(); ++i)
        {
            FUZZ_CHECK(vecUnfiled[i].m_strName == vecScanned[i].m_strName);
            FUZZ_CHECK(vecUnfiled[i].m_reason == vecScanned[i].m_reason);
        }
    }
    else
    {
        FUZZ_CHECK(vecUnfiled.empty());
    }
    FUZZ_CHECK(vecIndexed.size() == vecScanned.size());
    FUZZ_CHECK(vecIndexed.size() <= nLimit);
    for (std::size_t i = 0; i < vecIndexed.size(); ++i)
    {
        FUZZ_CHECK(vecIndexed[i].m_strName == vecScanned[i].m_strName);
        FUZZ_CHECK(vecIndexed[i].m_reason == vecScanned[i].m_reason);
        FUZZ_CHECK(vecIndexed[i].m_strName != strTyped.substr(0, 23));
        for (std::size_t j = 0; j < i; ++j)
            FUZZ_CHECK(vecIndexed[j].m_strName != vecIndexed[i].m_strName);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    const std::vector<std::string> vecLines = LinesOf(pData, nSize);
    // Keys as the index holds them (comparable, at most 23 bytes), each with its entry.
    std::map<std::string, std::string> mapVariantOf;  // variant key -> its entry's name
    std::vector<std::string> vecNames;
    std::string strLastName;
    for (std::size_t i = 1; i < vecLines.size(); ++i)
    {
        const bool bVariant = !vecLines[i].empty() && vecLines[i][0] == '=';
        std::string strKey =
            ComparableName(vecLines[i].data() + (bVariant ? 1 : 0), vecLines[i].size() - (bVariant ? 1 : 0));
        strKey = strKey.substr(0, 23);
        if (strKey.empty())
            continue;
        if (bVariant && !strLastName.empty() && strKey != strLastName)
            mapVariantOf.emplace(strKey, strLastName);
        else if (!bVariant)
        {
            vecNames.push_back(strKey);
            strLastName = strKey;
        }
    }
    std::sort(vecNames.begin(), vecNames.end());
    vecNames.erase(std::unique(vecNames.begin(), vecNames.end()), vecNames.end());
    std::vector<std::string> vecKeys = vecNames;
    for (const auto& variant : mapVariantOf)
        if (!std::binary_search(vecNames.begin(), vecNames.end(), variant.first))
            vecKeys.push_back(variant.first);
    std::sort(vecKeys.begin(), vecKeys.end());

    for (unsigned nThreads : {1u, 2u})
    {
        CNearIndex index;
        for (const std::string& strKey : vecKeys)
        {
            const auto it = mapVariantOf.find(strKey);
            const bool bVariant =
                it != mapVariantOf.end() && !std::binary_search(vecNames.begin(), vecNames.end(), strKey);
            const std::string& strName = bVariant ? it->second : strKey;
            const int64_t nEntry =
                std::lower_bound(vecNames.begin(), vecNames.end(), strName) - vecNames.begin();
            index.Add(strKey, nEntry, bVariant ? strName : std::string());
        }
        const CNearIndex unfiled = index;
        index.Finish(nThreads);
        FUZZ_CHECK(index.KeyCount() == vecKeys.size());
        const std::string strTyped = ComparableName(vecLines[0].data(), vecLines[0].size());
        CheckSame(index, unfiled, strTyped, 5);
        CheckSame(index, unfiled, strTyped, 1);
        for (std::size_t k = 0; k < vecKeys.size() && k < 20; ++k)
            CheckSame(index, unfiled, vecKeys[k], 3);
    }
    return 0;
}
