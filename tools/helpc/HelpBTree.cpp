// The help file's B+ tree: writing one of one or two levels, and reading its leaves back.
#include "tools/helpc/HelpBTree.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

namespace
{
// Packs entries into leaf pages of a fixed size, with one index page above them when there are
// several leaves, and finds those leaves again when reading. The encoder first measures which
// entries go into which leaf, because the header comes first and already needs the page counts;
// then it writes header, leaves and index in that order. The decoder checks the header, goes down
// from the root to the first leaf and follows the links between leaves. A page is found by
// multiplying its number by the page size, so pages have to be padded to their full length.
std::size_t SizeOf(const BTreeEntry& entry)
{
    return entry.m_key.size() + entry.m_value.size();
}

// The field widths add up to kBTreeHeaderSize, 38 bytes, and DecodeBTree reads them in the same
// order, so the two have to change together.
void PutTreeHeader(CByteWriter& writer, std::size_t nPageSize, unsigned int nFlags,
                   const std::string& strStructure, int nRoot, int nPages, int nLevels, std::size_t nEntries)
{
    writer.PutUInt16(kBTreeMagic);
    writer.PutUInt16(nFlags | kBTreeFlagAlways);
    writer.PutUInt16(static_cast<unsigned int>(nPageSize));
    writer.PutFixedString(strStructure, kBTreeStructureSize);
    writer.PutInt16(0);
    writer.PutInt16(0);  // page splits
    writer.PutInt16(nRoot);
    writer.PutInt16(-1);
    writer.PutInt16(nPages);
    writer.PutInt16(nLevels);
    writer.PutInt32(static_cast<int32_t>(nEntries));
}
}  // namespace

bool EncodeBTree(const std::vector<BTreeEntry>& vecEntries, std::size_t nPageSize, unsigned int nFlags,
                 const std::string& strStructure, ByteVector& treeOut, std::string& strError,
                 std::vector<std::size_t>* pvecLeafFirsts)
{
    // Fill leaves in order, each as far as it goes.
    struct Range
    {
        // A leaf holds the entries from m_nFirst up to, but not including, m_nFirst + m_nCount;
        // m_nBytes is the sum of their keys and values without the page header.
        std::size_t m_nFirst;
        std::size_t m_nCount;
        std::size_t m_nBytes;
    };
    std::vector<Range> vecLeaves;
    Range current{0, 0, 0};
    for (std::size_t i = 0; i < vecEntries.size(); ++i)
    {
        const std::size_t nSize = SizeOf(vecEntries[i]);
        // Checked before the leaf is closed below, so an entry that gets past this fits into an
        // empty leaf and no empty leaf is pushed ahead of it. The page size has to exceed the leaf
        // header, as the subtraction is unsigned.
        if (nSize > nPageSize - kBTreeLeafHeaderSize)
        {
            strError = "a B+ tree entry does not fit into a page";
            return false;
        }
        // With 2048-byte pages a leaf has room for 2040 bytes, which is 255 entries of 8 bytes;
        // the 256th starts the second leaf.
        if (current.m_nBytes + nSize > nPageSize - kBTreeLeafHeaderSize)
        {
            vecLeaves.push_back(current);
            current = Range{i, 0, 0};
        }
        current.m_nCount += 1;
        current.m_nBytes += nSize;
    }
    vecLeaves.push_back(current);  // an empty tree is one empty leaf

    const int nLeaves = static_cast<int>(vecLeaves.size());
    const bool bIndex = nLeaves > 1;
    std::size_t nIndexBytes = 0;
    // Starts at the second leaf: the first one has no key in the index, since its page number
    // stands in the index page's own header. The 2 is the int16 page number after each key.
    for (int i = 1; i < nLeaves; ++i)
    {
        nIndexBytes += vecEntries[vecLeaves[i].m_nFirst].m_key.size() + 2;
    }
    if (nIndexBytes > nPageSize - kBTreeIndexHeaderSize || nLeaves > 0x7FFF)
    {
        strError = "too many B+ tree entries for one index page";
        return false;
    }

    CByteWriter writer;
    // Leaf k is page k and the index page comes after the last leaf, so its number equals the leaf
    // count. Two leaves give root 2, 3 pages and 2 levels; a single leaf gives root 0, 1 page and
    // 1 level.
    PutTreeHeader(writer, nPageSize, nFlags, strStructure, bIndex ? nLeaves : 0, nLeaves + (bIndex ? 1 : 0),
                  bIndex ? 2 : 1, vecEntries.size());
    for (int i = 0; i < nLeaves; ++i)
    {
        const Range& leaf = vecLeaves[i];
        writer.PutUInt16(static_cast<unsigned int>(nPageSize - kBTreeLeafHeaderSize - leaf.m_nBytes));
        writer.PutInt16(static_cast<int>(leaf.m_nCount));
        writer.PutInt16(i == 0 ? -1 : i - 1);
        writer.PutInt16(i + 1 == nLeaves ? -1 : i + 1);
        for (std::size_t k = leaf.m_nFirst; k < leaf.m_nFirst + leaf.m_nCount; ++k)
        {
            writer.PutBytes(vecEntries[k].m_key);
            writer.PutBytes(vecEntries[k].m_value);
        }
        // Fills up the free bytes counted in the page header, so that the next page starts where
        // its number says.
        writer.PutZeros(nPageSize - kBTreeLeafHeaderSize - leaf.m_nBytes);
    }
    if (bIndex)
    {
        writer.PutUInt16(static_cast<unsigned int>(nPageSize - kBTreeIndexHeaderSize - nIndexBytes));
        writer.PutInt16(nLeaves - 1);
        // Page 0 takes the keys below the first key listed here, which is the first key of leaf 1.
        writer.PutInt16(0);
        for (int i = 1; i < nLeaves; ++i)
        {
            writer.PutBytes(vecEntries[vecLeaves[i].m_nFirst].m_key);
            writer.PutInt16(i);
        }
        writer.PutZeros(nPageSize - kBTreeIndexHeaderSize - nIndexBytes);
    }
    treeOut = writer.Take();
    // An empty tree still reports one leaf, starting at entry 0.
    if (pvecLeafFirsts != nullptr)
    {
        pvecLeafFirsts->clear();
        for (const Range& leaf : vecLeaves)
        {
            pvecLeafFirsts->push_back(leaf.m_nFirst);
        }
    }
    return true;
}

bool DecodeBTree(ByteSpan tree, BTreeContents& contentsOut, std::string& strError)
{
    CByteReader reader(tree);
    const unsigned int nMagic = reader.GetUInt16();
    contentsOut.m_nFlags = reader.GetUInt16();
    contentsOut.m_nPageSize = reader.GetUInt16();
    contentsOut.m_strStructure = reader.GetFixedString(kBTreeStructureSize);
    reader.Skip(4);  // zero, page splits
    const int nRoot = reader.GetInt16();
    reader.Skip(2);
    const int nPages = reader.GetInt16();
    const int nLevels = reader.GetInt16();
    contentsOut.m_nTotalEntries = reader.GetInt32();
    if (!reader.Ok() || nMagic != kBTreeMagic)
    {
        strError = "not a B+ tree";
        return false;
    }
    const std::size_t nPageSize = contentsOut.m_nPageSize;
    // The minimum page size also keeps the division below from dividing by zero and the page
    // header subtractions from wrapping.
    if (nPageSize < 64 || nPages <= 0 || nLevels < 1 || nLevels > kMaxBTreeLevels)
    {
        strError = "B+ tree header out of range";
        return false;
    }
    // Compared by division so that a huge page count cannot overflow.
    if (static_cast<std::size_t>(nPages) > (tree.m_nSize - kBTreeHeaderSize) / nPageSize)
    {
        strError = "B+ tree pages beyond its file";
        return false;
    }
    // Does no range check of its own, so a page number has to be tested against nPages before it
    // is passed in.
    auto Page = [&](int nPage)
    { return tree.m_pData + kBTreeHeaderSize + static_cast<std::size_t>(nPage) * nPageSize; };

    int nPage = nRoot;
    // Runs once per index level, so not at all when the root is a leaf. The page number it ends
    // with is checked by the leaf loop.
    for (int nLevel = 1; nLevel < nLevels; ++nLevel)
    {
        if (nPage < 0 || nPage >= nPages)
        {
            strError = "B+ tree index page number out of range";
            return false;
        }
        CByteReader index(ByteSpan{Page(nPage), nPageSize});
        // Passes over the free bytes and the entry count to reach the page number of the leftmost
        // child.
        index.Skip(4);
        nPage = index.GetInt16();
    }

    // Marks the visited leaves: a link back to an earlier leaf ends in an error, so the walk takes
    // at most nPages steps.
    std::vector<bool> vecSeen(static_cast<std::size_t>(nPages), false);
    int64_t nCount = 0;
    contentsOut.m_vecLeaves.clear();
    while (nPage != -1)
    {
        if (nPage < 0 || nPage >= nPages || vecSeen[static_cast<std::size_t>(nPage)])
        {
            strError = "B+ tree leaf chain broken";
            return false;
        }
        vecSeen[static_cast<std::size_t>(nPage)] = true;
        CByteReader leaf(ByteSpan{Page(nPage), nPageSize});
        leaf.Skip(2);
        const int nEntries = leaf.GetInt16();
        leaf.Skip(2);
        const int nNext = leaf.GetInt16();
        if (nEntries < 0)
        {
            strError = "B+ tree leaf with a negative entry count";
            return false;
        }
        // The span points into the caller's bytes, which must outlive contentsOut. The entry count
        // is not compared with the page's size here, because the length of an entry depends on the
        // structure; whoever reads the entries has to check that.
        contentsOut.m_vecLeaves.push_back(BTreeLeaf{
            ByteSpan{Page(nPage) + kBTreeLeafHeaderSize, nPageSize - kBTreeLeafHeaderSize}, nEntries});
        nCount += nEntries;
        nPage = nNext;
    }
    if (nCount != contentsOut.m_nTotalEntries)
    {
        strError = "B+ tree entry count does not add up";
        return false;
    }
    return true;
}
