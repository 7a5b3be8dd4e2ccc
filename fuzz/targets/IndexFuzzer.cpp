// Fuzz target: an index opened by CTreeIndex from its file and from its image, searched and walked; answers checked against the model.
//
// Input: one byte K, then K % 8 search keys of 24 raw bytes each, then the index
// file. A file whose last byte is not the mark 4 gets one appended: the engine ends
// the program on a wrong mark, as it must, so such files are not worth a run.
// Searched: the K keys as they are and in key form, and every key that the nodes
// reached from the root hold (so that descents go deep). The file must be left
// byte for byte as it was. The same bytes held as an image (in a buffer of exactly
// their size) give the same answers. Walks from each key and from the start hand
// out strictly ascending keys, a bounded number of them, and agree between the two.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/IndexModel.h"

#include "engine/IndexFormat.h"
#include "engine/TreeIndex.h"

#include <cstring>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace
{
void SearchBoth(CTreeIndex& index, CTreeIndex& image, const CExactBytes& file, const char* pKey)
{
    IndexEntry key;
    std::memset(&key, 0, sizeof(key));
    std::memcpy(key.m_szKey, pKey, kIndexKeySize);
    int32_t nFirst = 12345;
    int32_t nCount = 12345;
    index.Search(key, nFirst, nCount);
    const ModelHit model = ModelSearch(file.Data(), file.Size(), key.m_szKey);
    FUZZ_CHECK(nFirst == model.m_nFirst);
    FUZZ_CHECK(nCount == model.m_nCount);

    // The image, with an observer: the path ends where the search ended.
    struct Path
    {
        int64_t m_nSteps = 0;
        bool m_bMatched = false;
        bool m_bEndedAtDamage = false;
    } path;
    image.Search(
        key, nFirst, nCount,
        [](void* pUser, const SearchStep& step)
        {
            Path& seen = *static_cast<Path*>(pUser);
            ++seen.m_nSteps;
            seen.m_bMatched = step.m_bMatch;
            seen.m_bEndedAtDamage = step.m_pNode == nullptr;
            FUZZ_CHECK(step.m_pNode == nullptr ||
                       (step.m_nCompared >= 1 && step.m_nCompared <= kMaxNodeKeys));
        },
        &path);
    FUZZ_CHECK(nFirst == model.m_nFirst);
    FUZZ_CHECK(nCount == model.m_nCount);
    FUZZ_CHECK(path.m_nSteps <= IndexNodeCapacity(static_cast<int64_t>(file.Size())) + 1);
    FUZZ_CHECK(!path.m_bMatched || !path.m_bEndedAtDamage);
    if (path.m_bMatched)
        FUZZ_CHECK(nFirst == model.m_nFirst);
}

// The keys a walk from pszFrom hands out, checked ascending and bounded.
std::vector<std::string> Walk(CTreeIndex& index, const char* pszFrom, int64_t nCapacity)
{
    std::vector<std::string> vecKeys;
    CIndexCursor cursor;
    for (bool bAt = index.SeekAtLeast(pszFrom, cursor); bAt; bAt = index.Next(cursor))
    {
        FUZZ_CHECK(CompareKeys(cursor.Entry().m_szKey, pszFrom) >= 0);
        if (!vecKeys.empty())
            FUZZ_CHECK(CompareKeys(vecKeys.back().c_str(), cursor.Entry().m_szKey) < 0);
        vecKeys.emplace_back(cursor.Entry().m_szKey);
        FUZZ_CHECK(static_cast<int64_t>(vecKeys.size()) <= nCapacity * kMaxNodeKeys);
    }
    return vecKeys;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize)
{
    if (nSize == 0)
        return 0;
    const std::size_t nKeys = pData[0] % 8;
    std::size_t nAt = 1;
    std::vector<std::string> vecKeys;
    for (std::size_t k = 0; k < nKeys && nAt + kIndexKeySize <= nSize; ++k, nAt += kIndexKeySize)
        vecKeys.emplace_back(reinterpret_cast<const char*>(pData + nAt), kIndexKeySize);

    std::string strFile(reinterpret_cast<const char*>(pData + nAt), nSize - nAt);
    if (strFile.empty() || static_cast<unsigned char>(strFile.back()) != kIndexFormatMark)
        strFile += static_cast<char>(kIndexFormatMark);
    const CExactBytes file(reinterpret_cast<const unsigned char*>(strFile.data()), strFile.size());
    const std::string strPath = FuzzPath("nmean.tre");
    WriteFuzzFile(strPath, strFile);

    {
        const CEngineContext context = CEngineContext::ForFolder("");
        CTreeIndex index(strPath.c_str(), context);
        FUZZ_CHECK(index.IsOpen());
        CTreeIndex image(ByteSpan{file.Data(), file.Size()}, context);
        for (const std::string& strKey : vecKeys)
        {
            SearchBoth(index, image, file, strKey.data());
            // The same bytes in key form, as a lookup would pass them.
            char szName[kIndexKeySize + 1] = {};
            std::memcpy(szName, strKey.data(), kIndexKeySize);
            szName[kMaxKeyLength] = '\0';
            NormalizeKey(szName);
            if (std::strlen(szName) <= kMaxKeyLength)
                SearchBoth(index, image, file, szName);
        }
        // Every key the tree holds, up to a bound on the work of one run.
        std::vector<std::string> vecHeld;
        ForEachEntry(file.Data(), file.Size(),
                     [&](const char* pKey, int32_t, int32_t)
                     {
                         if (vecHeld.size() < 64)
                             vecHeld.emplace_back(pKey, kIndexKeySize);
                     });
        for (const std::string& strKey : vecHeld)
            SearchBoth(index, image, file, strKey.data());

        const int64_t nCapacity = IndexNodeCapacity(static_cast<int64_t>(file.Size()));
        FUZZ_CHECK(Walk(index, "", nCapacity) == Walk(image, "", nCapacity));
        for (std::size_t k = 0; k < vecHeld.size() && k < 8; ++k)
        {
            char szKey[kIndexKeySize];
            std::memcpy(szKey, vecHeld[k].data(), kIndexKeySize);
            if (std::memchr(szKey, '\0', kIndexKeySize) == nullptr)
                continue;
            const std::vector<std::string> vecFrom = Walk(image, szKey, nCapacity);
            FUZZ_CHECK(vecFrom == Walk(index, szKey, nCapacity));
            IndexEntry before;
            if (image.FindBefore(szKey, before))
                FUZZ_CHECK(CompareKeys(before.m_szKey, szKey) < 0);
        }
        image.Close();
        index.Close();
        index.Close();
    }
    FUZZ_CHECK(ReadFuzzFile(strPath) == strFile);
    return 0;
}
