// Tests of the whole-table reads: the record cursor (file order, by number, key order), the field splitter, the bounded line read.
#include "engine/RecordCursor.h"
#include "engine/TextFields.h"
#include "tests/engine/DatabaseFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
// The pointer reaches into the string's own storage, so the string passed in has to stay alive and
// unchanged for as long as the pointer is used. The tests hand in named strings or a member, not
// temporaries.
const unsigned char* Bytes(const std::string& str)
{
    return reinterpret_cast<const unsigned char*>(str.data());
}

// Each field is copied by pointer and length, because inside the line it ends at a separator byte
// and not at a NUL.
std::vector<std::string> Fields(const std::string& strLine)
{
    std::vector<std::string> vecFields;
    CFieldSplitter splitter(strLine.data(), strLine.size());
    const char* pField = nullptr;
    std::size_t nLength = 0;
    // The bound of 100 ends the loop even if Next went on returning true; the comparison then
    // fails instead of the test hanging.
    for (int i = 0; i < 100 && splitter.Next(pField, nLength); ++i)
        vecFields.emplace_back(pField, nLength);
    return vecFields;
}

TEST(FieldSplitterTest, SplitsALineAsTheViewerReadsIt)
{
    struct Case
    {
        std::string m_strLine;
        std::vector<std::string> m_vecFields;
    };
    // 0xFF closes a field rather than standing between two, so "A\xFF" is one field and
    // "A\xFF\xFF" is two. The literals are broken after \xFF where B follows, since a hex escape
    // takes in every hex digit after it. The NUL case passes its length, 7, because a string built
    // from the bare literal would stop at the NUL.
    const Case aCases[] = {
        {"A\xFF"
         "B\xFF\n",
         {"A", "B"}},
        {"A\xFF\xFF\n", {"A", ""}},  // an empty last field keeps its place
        {"\xFF\n", {""}},            // one empty field
        {"A\xFF"
         "B",
         {"A", "B"}},  // a last field without its separator
        {"\n", {}},    // no field at all
        {"", {}},
        {"A\xFF\nB\xFF\n", {"A"}},  // the line ends at its line feed
        {std::string("A\xFF"
                     "B\0C\xFF\n",
                     7),
         {"A", "B"}},  // ... and at a NUL
    };
    for (const Case& c : aCases)
        EXPECT_EQ(Fields(c.m_strLine), c.m_vecFields) << c.m_strLine;
}

TEST(ReadTextLineTest, ReadsWithinTheBoundAndSaysWhyALineIsNotWhole)
{
    // The lines start at offsets 0, 4 and 12, and the text is 14 bytes long, so 14 is the first
    // offset with nothing to read.
    const std::string strText = "AB\xFF\nCDEFGH\xFF\nIJ";
    struct Case
    {
        int64_t m_nOffset;
        std::size_t m_nSize;
        TextLineRead m_result;
        std::string m_strLine;
    };
    // The size counts the closing NUL: with 5 bytes at offset 4, four characters fit and "CDEF"
    // comes back.
    const Case aCases[] = {
        {0, 16, TextLineRead::Whole, "AB\xFF\n"}, {4, 16, TextLineRead::Whole, "CDEFGH\xFF\n"},
        {4, 5, TextLineRead::TooLong, "CDEF"},   // longer than the buffer
        {12, 16, TextLineRead::Unended, "IJ"},   // the file ends first
        {14, 16, TextLineRead::Unreadable, ""},  // at the end
        {15, 16, TextLineRead::Unreadable, ""},  // behind it
        {-1, 16, TextLineRead::Unreadable, ""},
    };
    for (const Case& c : aCases)
    {
        CImageSource source;
        source.Open(Bytes(strText), strText.size());
        std::vector<char> vecLine(c.m_nSize);
        // The odd start value shows that ReadTextLine sets the length on every result, Unreadable
        // included, where 0 is expected. The checks below index the buffer with it, so a length
        // left at 99 would reach past its end.
        std::size_t nLength = 99;
        EXPECT_EQ(ReadTextLine(source, c.m_nOffset, vecLine.data(), vecLine.size(), nLength), c.m_result)
            << c.m_nOffset;
        EXPECT_EQ(std::string(vecLine.data(), nLength), c.m_strLine) << c.m_nOffset;
        EXPECT_EQ(vecLine[nLength], '\0');
    }
}

// The cursor over a file through the stream and over the same bytes in memory.
class CCursorFile
{
public:
    CCursorFile(bool bStream, const std::string& strBytes) : m_strBytes(strBytes)
    {
        if (bStream)
        {
            WriteFile(m_dir.File("nmean.cor"), strBytes);
            // EXPECT, not ASSERT: a fatal assertion returns from the function, which a constructor
            // does not allow.
            EXPECT_TRUE(m_stream.Open(m_dir.File("nmean.cor").c_str(), 4096));
            m_pSource = &m_stream;
        }
        else
        {
            // The image is opened on the member copy, not on the parameter, so its bytes live as
            // long as this object.
            m_image.Open(Bytes(m_strBytes), m_strBytes.size());
            m_pSource = &m_image;
        }
    }
    CByteSource& Source() { return *m_pSource; }

private:
    // Members are destroyed in reverse order, so the stream goes before the folder that holds its
    // file.
    CTempDir m_dir;
    std::string m_strBytes;
    CStreamSource m_stream;
    CImageSource m_image;
    // Points at m_stream or m_image of this same object, so it is valid only while the object
    // lives.
    CByteSource* m_pSource;
};

TEST(RecordCursorTest, ReadsEveryRecordInFileOrderAndByNumber)
{
    const std::string strFile = BuildRecordFile(8, {{0, "ADAMS"}, {10, "BAKER"}, {25, "COLE"}});
    for (bool bStream : {false, true})
    {
        CCursorFile file(bStream, strFile);
        CRecordCursor cursor;
        ASSERT_TRUE(cursor.Open(file.Source()));
        EXPECT_EQ(cursor.Count(), 3);
        EXPECT_EQ(cursor.TextSize(), 8);
        std::vector<std::string> vecSeen;
        for (int i = 0; i < 10 && cursor.Next(); ++i)
        {
            vecSeen.push_back(std::to_string(cursor.Record()) + ":" + std::to_string(cursor.TextOffset()) +
                              ":" + cursor.Text());
            EXPECT_EQ(cursor.TextLength(), std::strlen(cursor.Text()));
        }
        EXPECT_EQ(vecSeen, (std::vector<std::string>{"0:0:ADAMS", "1:10:BAKER", "2:25:COLE"}));
        EXPECT_STREQ(cursor.Reason(), "");  // the end, not damage
        // Reading by number works after the end was reached and also moves the position: the Next
        // that follows gives record 2.
        ASSERT_TRUE(cursor.Read(1));
        EXPECT_STREQ(cursor.Text(), "BAKER");
        ASSERT_TRUE(cursor.Next());
        EXPECT_STREQ(cursor.Text(), "COLE");
        EXPECT_FALSE(cursor.Read(3));
        EXPECT_STREQ(cursor.Reason(), "record 3: not in the record file (it holds 3)");
        EXPECT_FALSE(cursor.Read(-1));
        EXPECT_STREQ(cursor.Text(), "COLE");  // a failed read leaves the last record
    }
}

TEST(RecordCursorTest, SaysWhyAFileOrARecordCannotBeRead)
{
    std::string strNoNul = BuildRecordFile(4, {{0, "ABC"}, {4, "DEF"}});
    // A record here is a 4-byte offset and 4 bytes of text. Record 1 starts at 8, its text at 12,
    // and index 15 is the NUL behind "DEF".
    strNoNul[8 + 4 + 3] = 'X';  // record 1's text fills its field
    struct Case
    {
        const char* m_pszWhat;
        std::string m_strFile;
        bool m_bOpens;
        std::string m_strReason;  // of Open, or of the first failing Next
        RecordFileFault m_fault;
        int32_t m_nTextSize;  // as the trailer states it
    };
    // The trailer is a little-endian number: 01 01 00 00 is 1 + 256 = 257, one above the limit.
    // Strings holding NUL bytes that matter are built with explicit lengths.
    const Case aCases[] = {
        {"too short", "\x04\x00", false, "record file: too short for its 4-byte trailer",
         RecordFileFault::TooShort, 0},
        {"size 0", BuildRecordFile(4, {}).replace(0, 1, "\x00", 1), false,
         "record file: text size 0 in its trailer, not 1 to 256", RecordFileFault::BadTextSize, 0},
        {"size 257", std::string("\x01\x01\x00\x00", 4), false,
         "record file: text size 257 in its trailer, not 1 to 256", RecordFileFault::BadTextSize, 257},
        {"no NUL", strNoNul, true, "record 1: its text has no NUL within its first 4 bytes",
         RecordFileFault::None, 4},
    };
    for (const Case& c : aCases)
    {
        for (bool bStream : {false, true})
        {
            CCursorFile file(bStream, c.m_strFile);
            CRecordCursor cursor;
            ASSERT_EQ(cursor.Open(file.Source()), c.m_bOpens) << c.m_pszWhat;
            if (c.m_bOpens)
            {
                int nRead = 0;
                // Record 0 is good, so the first Next succeeds and the second stops at record 1,
                // leaving its reason behind. Fault stays None, since the file itself opened.
                while (nRead < 10 && cursor.Next())
                    ++nRead;
            }
            EXPECT_EQ(cursor.Reason(), c.m_strReason) << c.m_pszWhat;
            EXPECT_EQ(cursor.Fault(), c.m_fault) << c.m_pszWhat;
            // The stated size is kept even when Open refuses it, as with 257.
            EXPECT_EQ(cursor.TextSize(), c.m_nTextSize) << c.m_pszWhat;
            if (c.m_bOpens)
            {
                EXPECT_EQ(cursor.FileLength(), static_cast<int64_t>(c.m_strFile.size())) << c.m_pszWhat;
            }
        }
    }
}

TEST(KeyOrderCursorTest, ReadsTheRecordsOfEachKeyInKeyOrder)
{
    // Records in file order C, A, A, B; the index orders them A A B C.
    const std::string strRecords = BuildRecordFile(8, {{0, "CARR"}, {5, "ABEL"}, {9, "ABEL"}, {14, "BELL"}});
    // The numbers are the first record and the count: ABEL covers records 1 and 2. The entries are
    // listed in file order, and the walk still has to come out by key.
    const std::string strIndex =
        BuildTreeIndex({MakeEntry("CARR", 0, 1), MakeEntry("ABEL", 1, 2), MakeEntry("BELL", 3, 1)});
    CImageSource records;
    records.Open(Bytes(strRecords), strRecords.size());
    CRecordCursor cursor;
    ASSERT_TRUE(cursor.Open(records));
    CTreeIndex index(ByteSpan{Bytes(strIndex), strIndex.size()}, CEngineContext::ForFolder(""));
    // The walk moves the cursor it is given, so the record and text are read from cursor after
    // each walk.Next().
    CKeyOrderCursor walk(index, cursor);
    std::vector<std::string> vecSeen;
    for (int i = 0; i < 10 && walk.Next(); ++i)
        vecSeen.push_back(std::to_string(cursor.Record()) + ":" + cursor.Text());
    EXPECT_EQ(vecSeen, (std::vector<std::string>{"1:ABEL", "2:ABEL", "3:BELL", "0:CARR"}));
    EXPECT_STREQ(walk.Reason(), "");
}

TEST(KeyOrderCursorTest, EndsWithAReasonAtARangeOutsideTheRecordFile)
{
    const std::string strRecords = BuildRecordFile(8, {{0, "ABEL"}, {5, "BELL"}});
    // BELL claims five records from record 1, that is 1 to 5, while the file holds only 0 and 1.
    const std::string strIndex = BuildTreeIndex({MakeEntry("ABEL", 0, 1), MakeEntry("BELL", 1, 5)});
    CImageSource records;
    records.Open(Bytes(strRecords), strRecords.size());
    CRecordCursor cursor;
    ASSERT_TRUE(cursor.Open(records));
    CTreeIndex index(ByteSpan{Bytes(strIndex), strIndex.size()}, CEngineContext::ForFolder(""));
    CKeyOrderCursor walk(index, cursor);
    EXPECT_TRUE(walk.Next());
    // Record 1 exists, yet it is not handed out: a range that does not fit as a whole is refused
    // before its first record.
    EXPECT_FALSE(walk.Next());
    EXPECT_NE(std::string(walk.Reason()).find("records 1 to 5 are not in the record file (it holds 2)"),
              std::string::npos)
        << walk.Reason();
    // After the failure the walk stays ended and does not resume on a further call.
    EXPECT_FALSE(walk.Next());
}
}  // namespace
