// Fuzz target: an index file opened by CTreeIndex and searched; every answer compared with the model search.
//
// Input: one byte K, then K % 8 search keys of 24 raw bytes each, then the index
// file. A file whose last byte is not the mark 4 gets one appended: the engine ends
// the program on a wrong mark, as it must, so such files are not worth a run.
// Searched: the K keys as they are and in key form, and every key that the nodes
// reached from the root hold (so that descents go deep). The file must be left
// byte for byte as it was.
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
void SearchBoth(CTreeIndex& index, const CExactBytes& file, const char* pKey)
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
        CTreeIndex index(strPath.c_str());
        FUZZ_CHECK(index.IsOpen());
        for (const std::string& strKey : vecKeys)
        {
            SearchBoth(index, file, strKey.data());
            // The same bytes in key form, as a lookup would pass them.
            char szName[kIndexKeySize + 1] = {};
            std::memcpy(szName, strKey.data(), kIndexKeySize);
            szName[kMaxKeyLength] = '\0';
            NormalizeKey(szName);
            if (std::strlen(szName) <= kMaxKeyLength)
                SearchBoth(index, file, szName);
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
            SearchBoth(index, file, strKey.data());
        index.Close();
        index.Close();
    }
    FUZZ_CHECK(ReadFuzzFile(strPath) == strFile);
    return 0;
}
