// The "|CONTEXT" and "|CTXOMAP" internal files, written and read.
#include "tools/helpc/HelpContextFiles.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

#include "tools/helpc/HelpBTree.h"

#include <algorithm>

namespace
{
// Hashes context ids and converts two lookup tables, one keyed by hash and one by number, to and
// from bytes. Both writers sort their own copy of the entries by signed key, leaving the caller's
// order alone. The hash table then goes through the B+ tree code, while the number table is a
// plain counted list. Both readers return the entries in stored order and do not check that they
// are sorted.
uint32_t HashValueOf(char c)
{
    if (c >= '1' && c <= '9')
    {
        return static_cast<uint32_t>(c - '0');
    }
    if (c == '0')
    {
        // Ten rather than zero, so a leading '0' counts: "01" gives 10 * 43 + 1 = 431, while "1"
        // gives 1.
        return 10;
    }
    if (c == '.')
    {
        return 12;
    }
    if (c == '_')
    {
        return 13;
    }
    if (c >= 'a' && c <= 'z')
    {
        return static_cast<uint32_t>(c - 'a') + 17;
    }
    if (c >= 'A' && c <= 'Z')
    {
        return static_cast<uint32_t>(c - 'A') + 17;
    }
    return 0;
}

void SortByKey(std::vector<HelpContextEntry>& vecEntries)
{
    std::sort(vecEntries.begin(), vecEntries.end(),
              [](const HelpContextEntry& a, const HelpContextEntry& b) { return a.m_nKey < b.m_nKey; });
}
}  // namespace

int32_t HashContextId(const std::string& strId)
{
    uint32_t nHash = 0;
    for (char c : strId)
    {
        // Unsigned, so that overflow wraps as the hash requires. "b1" gives 18 for the 'b', then
        // 18 * 43 + 1 = 775.
        nHash = nHash * 43u + HashValueOf(c);
    }
    // Hashes from 0x80000000 up turn negative here and therefore sort before the others.
    return static_cast<int32_t>(nHash);
}

bool EncodeContextFile(std::vector<HelpContextEntry> vecEntries, ByteVector& fileOut, std::string& strError)
{
    SortByKey(vecEntries);
    std::vector<BTreeEntry> vecTree;
    for (std::size_t i = 0; i < vecEntries.size(); ++i)
    {
        // Equal hashes are neighbours after the sort, so comparing with the previous entry finds
        // them all. The same id used twice ends up here too.
        if (i > 0 && vecEntries[i].m_nKey == vecEntries[i - 1].m_nKey)
        {
            strError = "two context ids have the same hash";
            return false;
        }
        CByteWriter key;
        key.PutInt32(vecEntries[i].m_nKey);
        CByteWriter value;
        value.PutInt32(vecEntries[i].m_nOffset);
        vecTree.push_back(BTreeEntry{key.Take(), value.Take()});
    }
    // Key and value take 4 bytes each, matching "L4"; DecodeContextFile reads them back as two
    // int32 values.
    return EncodeBTree(vecTree, kOtherPageSize, 0, "L4", fileOut, strError);
}

bool DecodeContextFile(ByteSpan file, std::vector<HelpContextEntry>& vecOut, std::string& strError)
{
    vecOut.clear();
    BTreeContents tree;
    if (!DecodeBTree(file, tree, strError))
    {
        strError = "|CONTEXT: " + strError;
        return false;
    }
    for (const BTreeLeaf& leaf : tree.m_vecLeaves)
    {
        CByteReader reader(leaf.m_entries);
        for (int i = 0; i < leaf.m_nEntries; ++i)
        {
            HelpContextEntry entry;
            entry.m_nKey = reader.GetInt32();
            entry.m_nOffset = reader.GetInt32();
            // Checked after each entry, because DecodeBTree does not compare a leaf's count with
            // the bytes it has. On failure vecOut keeps the entries read so far.
            if (!reader.Ok())
            {
                strError = "|CONTEXT: more entries than its page holds";
                return false;
            }
            vecOut.push_back(entry);
        }
    }
    return true;
}

ByteVector EncodeContextMapFile(std::vector<HelpContextEntry> vecEntries)
{
    SortByKey(vecEntries);
    CByteWriter writer;
    writer.PutUInt16(static_cast<unsigned int>(vecEntries.size()));
    for (const HelpContextEntry& entry : vecEntries)
    {
        writer.PutInt32(entry.m_nKey);
        writer.PutInt32(entry.m_nOffset);
    }
    return writer.Take();
}

bool DecodeContextMapFile(ByteSpan file, std::vector<HelpContextEntry>& vecOut, std::string& strError)
{
    vecOut.clear();
    CByteReader reader(file);
    const unsigned int nCount = reader.GetUInt16();
    // Stops at the first failed read, so a false count cannot add thousands of blank entries. The
    // incomplete entry that was still added goes when vecOut is cleared below.
    for (unsigned int i = 0; i < nCount && reader.Ok(); ++i)
    {
        HelpContextEntry entry;
        entry.m_nKey = reader.GetInt32();
        entry.m_nOffset = reader.GetInt32();
        vecOut.push_back(entry);
    }
    if (!reader.Ok())
    {
        strError = "|CTXOMAP: more entries counted than the file holds";
        vecOut.clear();
        return false;
    }
    return true;
}
