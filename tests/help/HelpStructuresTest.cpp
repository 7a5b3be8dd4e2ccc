// Tests of the help file's structures one by one: compressed integers, context hashes, B+ trees, the container.
#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "tools/helpc/HelpBTree.h"
#include "tools/helpc/HelpContextFiles.h"
#include "tools/helpc/HelpFileSystem.h"
#include "tools/helpc/HelpKeywordFiles.h"
#include "tools/helpc/HelpSystemFile.h"
#include "tools/helpc/HelpTopicFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{
// Encodes each structure of the help file with the project's own writers, decodes it again and
// compares the two; then it damages single bytes or counts and expects the decoder to refuse. The
// tests go from compressed integers and context hashes through B+ trees to the container and the
// files kept inside it. Damage is patched in at fixed byte offsets, so a change of layout in a
// writer means changing these offsets too. Spans and readers only point into the byte vectors,
// which must outlive them.
TEST(HelpStructuresTest, CompressedIntegersTakeOneOrTwoSizesAndReadBack)
{
    // Value, and the size of its compressed form: the boundaries of the short forms.
    const struct
    {
        int32_t m_nValue;
        // Expected sizes in bytes; 0 means the form is not tried for that value. One byte holds 0
        // to 127 unsigned but -64 to 63 signed, which is why 64 takes one byte as ushort and two
        // as short. The long forms start at two bytes and go to four: ulong from 32768, long from
        // 16384 or below -16384.
        std::size_t m_nUShort, m_nShort, m_nULong, m_nLong;
    } aCases[] = {
        {0, 1, 1, 2, 2},      {63, 1, 1, 2, 2},      {64, 1, 2, 2, 2},    {127, 1, 2, 2, 2},
        {128, 2, 2, 2, 2},    {-64, 0, 1, 0, 2},     {-65, 0, 2, 0, 2},   {16383, 2, 2, 2, 2},
        {-16384, 0, 2, 0, 2}, {16384, 0, 0, 2, 4},   {32767, 0, 0, 2, 4}, {32768, 0, 0, 4, 4},
        {-16385, 0, 0, 0, 4}, {1000000, 0, 0, 4, 4},
    };
    for (const auto& c : aCases)
    {
        // Runs one form both ways; put and get are generic so that all four pairs of functions
        // share the same checks.
        auto Check = [&](std::size_t nSize, auto put, auto get, const char* pszKind)
        {
            if (nSize == 0)
            {
                return;  // out of that form's range
            }
            CByteWriter writer;
            put(writer);
            EXPECT_EQ(writer.Size(), nSize) << pszKind << " " << c.m_nValue;
            CByteReader reader(SpanOf(writer.Bytes()));
            EXPECT_EQ(get(reader), c.m_nValue) << pszKind;
            // The reader must have used exactly the bytes written: Ok fails if it ran past them,
            // AtEnd if it left some over.
            EXPECT_TRUE(reader.Ok() && reader.AtEnd()) << pszKind << " " << c.m_nValue;
        };
        // The cast to unsigned never sees a negative value, as those rows have 0 in both unsigned
        // columns.
        Check(
            c.m_nUShort, [&](CByteWriter& w) { PutCompressedUShort(w, static_cast<unsigned>(c.m_nValue)); },
            [](CByteReader& r) { return static_cast<int32_t>(GetCompressedUShort(r)); }, "ushort");
        Check(
            c.m_nShort, [&](CByteWriter& w) { PutCompressedShort(w, c.m_nValue); },
            [](CByteReader& r) { return static_cast<int32_t>(GetCompressedShort(r)); }, "short");
        Check(
            c.m_nULong, [&](CByteWriter& w) { PutCompressedULong(w, static_cast<uint32_t>(c.m_nValue)); },
            [](CByteReader& r) { return static_cast<int32_t>(GetCompressedULong(r)); }, "ulong");
        Check(
            c.m_nLong, [&](CByteWriter& w) { PutCompressedLong(w, c.m_nValue); },
            [](CByteReader& r) { return GetCompressedLong(r); }, "long");
    }
}

// A letter has the same value in either case, with a at 17 and z at 42; the digit 1 counts as 1
// but 0 as 10. The last check adds up the powers of 43 in 64 bits and cuts the sum to 32 at the
// end, which leaves the same low bits as wrapping at every step.
TEST(HelpStructuresTest, ContextHashFollowsTheFormatsCharacterValues)
{
    // Worked by hand from the rule: hash = hash * 43 + value of each character.
    EXPECT_EQ(HashContextId("a"), 17);
    // 17 * 43 + 1 = 732.
    EXPECT_EQ(HashContextId("A1"), 17 * 43 + 1);
    // Underscore is 13, dot 12 and zero 10: 13 * 43 + 12 = 571, and 571 * 43 + 10 = 24563.
    EXPECT_EQ(HashContextId("_.0"), (13 * 43 + 12) * 43 + 10);
    EXPECT_EQ(HashContextId("Contents"), HashContextId("contents"));  // case does not count
    // Long ids wrap around in 32 bits rather than overflow.
    EXPECT_EQ(HashContextId("zzzzzzzz"),
              static_cast<int32_t>(
                  42u * (1u + 43u + 1849u + 79507u + 3418801u + 147008443u + 6321363049u + 271818611107u)));
}

// Builds entries whose value is their own number, so a reader can tell a lost or misplaced one.
// The zero-padded keys sort as text in the same order as their numbers, up to 99999.
std::vector<BTreeEntry> NumberedEntries(int nCount)
{
    std::vector<BTreeEntry> vecEntries;
    for (int i = 0; i < nCount; ++i)
    {
        char szKey[16];
        std::snprintf(szKey, sizeof szKey, "key%05d", i);
        BTreeEntry entry;
        // The extra 1 takes in the terminating zero, which GetStringZ needs to find the end of the
        // key.
        entry.m_key.assign(szKey, szKey + std::strlen(szKey) + 1);
        CByteWriter value;
        value.PutInt32(i);
        entry.m_value = value.Take();
        vecEntries.push_back(entry);
    }
    return vecEntries;
}

TEST(HelpStructuresTest, BTreeOfOneOrManyLeavesReadsBackInOrder)
{
    // An entry is 13 bytes, 9 of key and 4 of value. One entry fits a single leaf, while 80 make
    // 1040 bytes and already need more than one page of 1024.
    for (int nCount : {0, 1, 80, 81, 500, 2000})
    {
        ByteVector tree;
        std::string strError;
        ASSERT_TRUE(EncodeBTree(NumberedEntries(nCount), 1024, 0, "z4", tree, strError)) << strError;
        // After the header the tree consists of whole pages only.
        EXPECT_EQ((tree.size() - kBTreeHeaderSize) % 1024, 0u);
        BTreeContents contents;
        ASSERT_TRUE(DecodeBTree(SpanOf(tree), contents, strError)) << nCount << ": " << strError;
        EXPECT_EQ(contents.m_nTotalEntries, nCount);
        // Counts on across the leaves, so a leaf out of place, skipped or read twice breaks the
        // sequence.
        int nNext = 0;
        for (const BTreeLeaf& leaf : contents.m_vecLeaves)
        {
            CByteReader reader(leaf.m_entries);
            for (int i = 0; i < leaf.m_nEntries; ++i)
            {
                reader.GetStringZ();
                EXPECT_EQ(reader.GetInt32(), nNext++);
            }
        }
        EXPECT_EQ(nNext, nCount);
    }
    // Beyond one index page the writer says so rather than write a wrong tree.
    ByteVector tree;
    std::string strError;
    // 20000 entries of 13 bytes need at least 254 leaf pages, more than one index page of this
    // size can refer to.
    EXPECT_FALSE(EncodeBTree(NumberedEntries(20000), 1024, 0, "z4", tree, strError));
    EXPECT_EQ(strError, "too many B+ tree entries for one index page");
}

TEST(HelpStructuresTest, DamagedBTreeLinksAreRefused)
{
    ByteVector good;
    std::string strError;
    // 300 entries take 3900 bytes and so several leaves: the first one has a real link to a next
    // page that can be damaged.
    ASSERT_TRUE(EncodeBTree(NumberedEntries(300), 1024, 0, "z4", good, strError));
    // Offsets: root page at 26, page count at 30, levels at 32; the first leaf's
    // next-page field at 38 + 6.
    const struct
    {
        std::size_t m_nAt;
        // A 16-bit value to write over the field. 0xFFFF marks the end of the chain, so the
        // decoder stops after the first leaf and finds fewer entries than the header promises.
        int m_nValue;
        const char* m_pszError;
    } aCases[] = {
        {0, 0x1234, "not a B+ tree"},
        {30, 0x7FFF, "B+ tree pages beyond its file"},
        {32, 9, "B+ tree header out of range"},
        {26, 40, "B+ tree index page number out of range"},
        {38 + 6, 0, "B+ tree leaf chain broken"},     // a leaf that names itself next: a cycle
        {38 + 6, 4000, "B+ tree leaf chain broken"},  // beyond the pages
        {38 + 6, 0xFFFF, "B+ tree entry count does not add up"},
    };
    for (const auto& c : aCases)
    {
        // Each case damages its own copy, so an error can come only from that one field.
        ByteVector bad = good;
        // Low byte first, as the file stores it: 0x1234 is written as 34 12.
        bad[c.m_nAt] = static_cast<unsigned char>(c.m_nValue & 0xFF);
        bad[c.m_nAt + 1] = static_cast<unsigned char>(c.m_nValue >> 8);
        BTreeContents contents;
        EXPECT_FALSE(DecodeBTree(SpanOf(bad), contents, strError)) << c.m_nAt;
        EXPECT_EQ(strError, c.m_pszError) << c.m_nAt;
    }
}

TEST(HelpStructuresTest, ContainerReservesExactlyWhatEachFileUsesAndFindsThemAgain)
{
    HelpFiles files;
    // A short file, an empty one and a longer one: even the empty file must have its header and
    // its place in the container.
    files["|SYSTEM"] = {1, 2, 3};
    files["|CONTEXT"] = {};
    files["|TOPIC"] = ByteVector(5000, 7);
    ByteVector bytes;
    std::string strError;
    ASSERT_TRUE(WriteHelpFileSystem(files, bytes, strError)) << strError;
    // The spans point into bytes, which must not change or go away while they are in use.
    std::map<std::string, ByteSpan> found;
    ASSERT_TRUE(ReadHelpFileSystem(SpanOf(bytes), found, strError)) << strError;
    ASSERT_EQ(found.size(), 3u);
    for (const auto& [strName, content] : files)
    {
        const ByteSpan span = found.at(strName);
        ASSERT_EQ(span.m_nSize, content.size()) << strName;
        EXPECT_TRUE(std::equal(content.begin(), content.end(), span.m_pData)) << strName;
        // The header in front of it: reserved = used + 9, flags 4.
        CByteReader header(ByteSpan{span.m_pData - kInternalFileHeaderSize, kInternalFileHeaderSize});
        // The reserved size counts the header as well: 5009 for the 5000 bytes of |TOPIC, 9 for
        // the empty |CONTEXT.
        EXPECT_EQ(header.GetInt32(), static_cast<int32_t>(content.size() + 9)) << strName;
        EXPECT_EQ(header.GetInt32(), static_cast<int32_t>(content.size())) << strName;
        EXPECT_EQ(header.GetByte(), kInternalFileFlags) << strName;
    }
    CByteReader header(SpanOf(bytes));
    EXPECT_EQ(header.GetUInt32(), kHelpFileMagic);
    // After the four bytes of the magic number this skips to offset 12, where the size of the
    // whole file is stored.
    header.Skip(8);
    EXPECT_EQ(header.GetInt32(), static_cast<int32_t>(bytes.size()));
}

TEST(HelpStructuresTest, SystemFileRoundTripAndRefusals)
{
    HelpSystem system;
    system.m_strTitle = "A Title";
    system.m_strCopyright = "(c) us";
    system.m_nContentsOffset = 0x8012;
    const ByteVector bytes = EncodeSystemFile(system);
    HelpSystem back;
    std::string strError;
    ASSERT_TRUE(DecodeSystemFile(SpanOf(bytes), back, strError)) << strError;
    EXPECT_EQ(back.m_strTitle, "A Title");
    EXPECT_EQ(back.m_strCopyright, "(c) us");
    EXPECT_EQ(back.m_nContentsOffset, 0x8012);
    // The test never sets the minor version; 21 is what the written file carries by itself.
    EXPECT_EQ(back.m_nMinorVersion, 21u);

    ByteVector longRecord = bytes;
    // The low byte becomes 255, so the record claims more bytes than this small file has.
    longRecord[14] = 0xFF;  // the title record's size
    EXPECT_FALSE(DecodeSystemFile(SpanOf(longRecord), back, strError));
    ByteVector compressed = bytes;
    compressed[10] = 0;  // uncompressed topic blocks: not what this writer makes
    EXPECT_FALSE(DecodeSystemFile(SpanOf(compressed), back, strError));
}

TEST(HelpStructuresTest, ContextMapAndKeywordsRefuseCountsBeyondTheirData)
{
    const ByteVector map = EncodeContextMapFile({{21, 0}, {7, 0x8000}});
    std::vector<HelpContextEntry> vecMap;
    std::string strError;
    ASSERT_TRUE(DecodeContextMapFile(SpanOf(map), vecMap, strError));
    ASSERT_EQ(vecMap.size(), 2u);
    // Number 21 was given first, but the map is written sorted by number.
    EXPECT_EQ(vecMap[0].m_nKey, 7);  // in order of number
    ByteVector tooMany = map;
    // The count now says three entries while the data still holds two.
    tooMany[0] = 3;
    EXPECT_FALSE(DecodeContextMapFile(SpanOf(tooMany), vecMap, strError));
    // A refused map leaves the caller an empty list, not the entries read before the error.
    EXPECT_TRUE(vecMap.empty());

    // Unsorted topics and two spellings of one word, to show that the writer merges and sorts
    // them.
    HelpKeywords keywords{{"index", {5, 0}}, {"Index", {9}}, {"other", {0}}};
    ByteVector tree, data, kwmap;
    ASSERT_TRUE(EncodeKeywordFiles(keywords, tree, data, kwmap, strError)) << strError;
    HelpKeywords back;
    ASSERT_TRUE(DecodeKeywordFiles(SpanOf(tree), SpanOf(data), back, strError)) << strError;
    // Spellings that differ in case are one keyword; its topics sorted, once each.
    EXPECT_EQ(back, (HelpKeywords{{"Index", {0, 5, 9}}, {"other", {0}}}));
    // The four topic offsets take 16 bytes. Cutting the last 4 leaves the list of "other" pointing
    // past the end.
    ByteVector shortData(data.begin(), data.end() - 4);
    EXPECT_FALSE(DecodeKeywordFiles(SpanOf(tree), SpanOf(shortData), back, strError));
}

// Keyword entries whose topic lists overlap or repeat one range, or come out of order.
// Before this was refused, each of many entries could claim the whole of |KWDATA (a
// 165 KB file held 260 MB of offsets).
TEST(HelpStructuresTest, KeywordsComeInOrderWithTopicsThatDoNotOverlap)
{
    struct Entry
    {
        std::string m_strKeyword;
        // The number of topics in the list, each a 4-byte offset.
        int m_nCount;
        // Where the list starts in the data, in bytes: two topics at 0 take bytes 0 to 7, so the
        // next list may start at 8.
        int32_t m_nAt;
    };
    struct Case
    {
        const char* m_pszWhat;
        std::vector<Entry> m_vecEntries;
        const char* m_pszError;  // nullptr: decodes
    };
    // Order ignores case: "Beta" may follow "alpha", though its capital would sort first by byte
    // value, and "ALPHA" after "alpha" is a repeat. A gap between lists is allowed.
    const Case aCases[] = {
        {"one after the other", {{"alpha", 2, 0}, {"Beta", 1, 8}, {"gamma", 1, 12}}, nullptr},
        {"a gap between lists", {{"alpha", 1, 0}, {"beta", 1, 8}}, nullptr},
        {"one range claimed twice", {{"alpha", 4, 0}, {"beta", 4, 0}}, "overlap"},
        {"a range inside the one before", {{"alpha", 4, 0}, {"beta", 1, 4}}, "overlap"},
        {"out of order", {{"beta", 1, 0}, {"alpha", 1, 4}}, "out of order"},
        {"the same keyword twice", {{"alpha", 1, 0}, {"ALPHA", 1, 4}}, "out of order"},
    };
    // Room for four topics. No list in the table reaches beyond these 16 bytes, so a refusal comes
    // from overlap or order and not from missing data.
    ByteVector data(16, 0);
    for (const Case& c : aCases)
    {
        std::vector<BTreeEntry> vecTree;
        for (const Entry& entry : c.m_vecEntries)
        {
            BTreeEntry tree;
            tree.m_key.assign(entry.m_strKeyword.begin(), entry.m_strKeyword.end());
            tree.m_key.push_back(0);
            CByteWriter value;
            // The value is a 16-bit count followed by a 32-bit position, 6 bytes in all.
            value.PutInt16(entry.m_nCount);
            value.PutInt32(entry.m_nAt);
            tree.m_value = value.Take();
            vecTree.push_back(tree);
        }
        ByteVector treeBytes;
        std::string strError;
        // The tree is built directly because EncodeKeywordFiles would sort and merge the keywords.
        // Called this way the writer accepts keys out of order, so the bad cases get as far as the
        // decoder.
        ASSERT_TRUE(EncodeBTree(vecTree, kOtherPageSize, 0, "F24", treeBytes, strError, nullptr)) << strError;
        HelpKeywords back;
        const bool bDecoded = DecodeKeywordFiles(SpanOf(treeBytes), SpanOf(data), back, strError);
        EXPECT_EQ(bDecoded, c.m_pszError == nullptr) << c.m_pszWhat;
        if (c.m_pszError != nullptr)
        {
            EXPECT_NE(strError.find(c.m_pszError), std::string::npos) << c.m_pszWhat << ": " << strError;
            // Keywords read before the bad entry must not be left in the result.
            EXPECT_TRUE(back.empty()) << c.m_pszWhat;
        }
    }
}
}  // namespace
