// The keyword index files, written and read.
#include "tools/helpc/HelpKeywordFiles.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

#include "tools/helpc/HelpBTree.h"

#include <algorithm>

namespace
{
// Converts between a map of keywords to topic offsets and the index files. EncodeKeywordFiles
// merges spellings, sorts them, and builds the tree entries and the data side by side, so that
// each entry can record where its offsets begin; the leaf map comes last, since it depends on how
// the tree was split into pages. DecodeKeywordFiles walks the leaves in order and refuses whatever
// breaks the order or the layout that the encoder produces. Both directions compare keywords with
// LessIgnoringCase, so a change to its folding changes what is written and what is accepted.
char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Bytes are compared as unsigned, so the code page 1252 letters from 0x80 up sort after ASCII.
// They are not folded: only a to z are.
bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y)
        { return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y)); });
}
}  // namespace

bool EncodeKeywordFiles(const HelpKeywords& keywords, ByteVector& treeOut, ByteVector& dataOut,
                        ByteVector& mapOut, std::string& strError)
{
    // Merge spellings that differ only in case, in the viewer's order.
    std::vector<std::pair<std::string, std::vector<int32_t>>> vecSorted;
    for (const auto& keyword : keywords)
    {
        // Not a structured binding: a lambda may not capture one in C++17.
        const std::string& strKeyword = keyword.first;
        // Two keywords are equal when neither is less than the other. The input map runs in byte
        // order, so of "Open" and "open" the capitalised spelling comes first and is the one kept.
        auto it = std::find_if(vecSorted.begin(), vecSorted.end(),
                               [&strKeyword](const auto& entry) {
                                   return !LessIgnoringCase(entry.first, strKeyword) &&
                                          !LessIgnoringCase(strKeyword, entry.first);
                               });
        if (it == vecSorted.end())
        {
            vecSorted.emplace_back(strKeyword, keyword.second);
        }
        else
        {
            it->second.insert(it->second.end(), keyword.second.begin(), keyword.second.end());
        }
    }
    std::stable_sort(vecSorted.begin(), vecSorted.end(),
                     [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });

    CByteWriter data;
    std::vector<BTreeEntry> vecTree;
    for (auto& [strKeyword, vecOffsets] : vecSorted)
    {
        // Merged spellings may lead to the same topic. Sorting brings equal offsets together,
        // which std::unique needs, so that each topic is listed once.
        std::sort(vecOffsets.begin(), vecOffsets.end());
        vecOffsets.erase(std::unique(vecOffsets.begin(), vecOffsets.end()), vecOffsets.end());
        // The count is stored as an int16, whose largest value is 0x7FFF. It is tested after the
        // duplicates are gone.
        if (vecOffsets.size() > 0x7FFF)
        {
            strError = "a keyword with too many topics";
            return false;
        }
        BTreeEntry entry;
        entry.m_key.assign(strKeyword.begin(), strKeyword.end());
        entry.m_key.push_back(0);
        CByteWriter value;
        value.PutInt16(static_cast<int>(vecOffsets.size()));
        // Taken before this keyword's offsets are appended, so it is where they will start: after
        // a first keyword with two topics, the second one gets 8.
        value.PutInt32(static_cast<int32_t>(data.Size()));
        entry.m_value = value.Take();
        vecTree.push_back(std::move(entry));
        for (int32_t nOffset : vecOffsets)
        {
            data.PutInt32(nOffset);
        }
    }
    std::vector<std::size_t> vecLeafFirsts;
    if (!EncodeBTree(vecTree, kOtherPageSize, 0, "F24", treeOut, strError, &vecLeafFirsts))
    {
        return false;
    }
    CByteWriter map;
    // The position in vecLeafFirsts serves as the page number, so the map needs the leaves listed
    // in page order.
    for (std::size_t i = 0; i < vecLeafFirsts.size(); ++i)
    {
        map.PutInt32(static_cast<int32_t>(vecLeafFirsts[i]));
        map.PutUInt16(static_cast<unsigned int>(i));
    }
    // Assigned only after the tree has been encoded; on an earlier failure dataOut and mapOut keep
    // what the caller had in them.
    dataOut = data.Take();
    mapOut = map.Take();
    return true;
}

bool DecodeKeywordFiles(ByteSpan tree, ByteSpan data, HelpKeywords& keywordsOut, std::string& strError)
{
    keywordsOut.clear();
    BTreeContents contents;
    if (!DecodeBTree(tree, contents, strError))
    {
        strError = "|KWBTREE: " + strError;
        return false;
    }
    // The keywords come in the writer's order, each once, and their topic lists follow
    // one another in |KWDATA without overlapping: so the offsets read are at most the
    // data's size / 4 in all, however many entries claim them.
    std::string strPrevious;
    bool bFirst = true;
    std::size_t nNextAt = 0;
    for (const BTreeLeaf& leaf : contents.m_vecLeaves)
    {
        // One reader for each leaf, so an entry cannot run on into the next page.
        CByteReader reader(leaf.m_entries);
        for (int i = 0; i < leaf.m_nEntries; ++i)
        {
            const std::string strKeyword = reader.GetStringZ();
            const int nCount = reader.GetInt16();
            const int32_t nAt = reader.GetInt32();
            // The start is compared with the data's size before it is subtracted, as the unsigned
            // difference would wrap otherwise. Dividing the rest by 4 avoids multiplying an
            // unchecked count: with 12 bytes of data, a start of 8 leaves room for one offset, so
            // a count of 2 is refused.
            if (!reader.Ok() || nCount < 0 || nAt < 0 || nAt % 4 != 0 ||
                static_cast<std::size_t>(nAt) > data.m_nSize ||
                static_cast<std::size_t>(nCount) > (data.m_nSize - static_cast<std::size_t>(nAt)) / 4)
            {
                strError = "|KWBTREE: an entry outside its page or its topics outside |KWDATA";
                keywordsOut.clear();
                return false;
            }
            // The comparison is strict, so a keyword that repeats the one before it, even in
            // another case, is refused too. The first keyword has nothing to be compared with.
            if (!bFirst && !LessIgnoringCase(strPrevious, strKeyword))
            {
                strError =
                    "|KWBTREE: keyword \"" + strKeyword + "\" out of order (after \"" + strPrevious + "\")";
                keywordsOut.clear();
                return false;
            }
            // Gaps between the lists are accepted; only a start before the end of the previous
            // list is not.
            if (static_cast<std::size_t>(nAt) < nNextAt)
            {
                strError = "|KWBTREE: the topics of keyword \"" + strKeyword +
                           "\" overlap those of the keyword before it in |KWDATA";
                keywordsOut.clear();
                return false;
            }
            bFirst = false;
            strPrevious = strKeyword;
            nNextAt = static_cast<std::size_t>(nAt) + static_cast<std::size_t>(nCount) * 4;
            CByteReader offsets(ByteSpan{data.m_pData + nAt, static_cast<std::size_t>(nCount) * 4});
            std::vector<int32_t>& vecOffsets = keywordsOut[strKeyword];
            // The range was checked above, so these reads need no check of their own. A keyword
            // with a count of zero still gets its entry, with an empty list.
            for (int k = 0; k < nCount; ++k)
            {
                vecOffsets.push_back(offsets.GetInt32());
            }
        }
    }
    return true;
}
