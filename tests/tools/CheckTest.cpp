// Tests of ngdb check: a sound database, each kind of damage found and named, and damage sweeps without a fault.
#include "tests/support/DamageSweep.h"
#include "tests/tools/NgdbTestSupport.h"

#include "base/ByteOrder.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "tools/ngdb/inspect/DbChecker.h"
#include "tools/ngdb/inspect/DbDumper.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The three files of a database as byte strings: tre, cor, ext.
struct Files
{
    std::string m_strTre;
    std::string m_strCor;
    std::string m_strExt;
};

// Runs the checker on bytes in memory, so a test can damage a copy without touching the disk. The
// spans only point into files, which outlives the call. Each call also checks that the returned
// count agrees with the number of problem lines.
std::vector<std::string> Check(const Files& files)
{
    auto Span = [](const std::string& str) {
        return ByteSpan{reinterpret_cast<const unsigned char*>(str.data()), str.size()};
    };
    std::vector<std::string> vecProblems;
    const std::size_t nCount =
        CheckDatabase(Span(files.m_strTre), Span(files.m_strCor), Span(files.m_strExt), vecProblems);
    EXPECT_EQ(nCount, vecProblems.size());
    return vecProblems;
}

void PutInt(std::string& str, std::size_t nAt, int32_t nValue)
{
    WriteInt32Le(reinterpret_cast<unsigned char*>(&str[nAt]), nValue);
}

int32_t GetInt(const std::string& str, std::size_t nAt)
{
    return ReadInt32Le(reinterpret_cast<const unsigned char*>(str.data() + nAt));
}

// Builds on a small database in m_strDb and holds its three files as bytes. Tests of the checker
// copy m_files, damage the copy and call Check; tests of the command write to m_strDb and run the
// tool on it. The offset helpers turn a node's byte offset into the place of an entry, key or
// child link, for use with PutInt and GetInt.
class CheckTest : public CSmallDatabaseTest
{
protected:
    void SetUp() override
    {
        CSmallDatabaseTest::SetUp();
        const std::vector<std::string> vecFiles = TableBytes(m_strDb);
        m_files = Files{vecFiles[0], vecFiles[1], vecFiles[2]};
        // Nine keys: two leaves of four (nodes 0 and 1) under a root of one key (node 2).
        m_nRoot = static_cast<std::size_t>(GetInt(m_files.m_strTre, 0));
        // Ends the set-up if the tree has another shape, as the tests rely on this one: leaves at
        // 8 and 160, root at 8 + 2 * 152 = 312. Messages expected below carry some of these
        // numbers as plain text.
        ASSERT_EQ(m_nRoot, static_cast<std::size_t>(IndexNodeOffset(2)));
        ASSERT_EQ(GetInt(m_files.m_strTre, m_nRoot), 1);
    }

    // nNode is the node's byte offset in the index, not its number. The entry is not checked
    // against the key count, so that a test can reach unused entries too.
    static std::size_t EntryAt(std::size_t nNode, int nEntry)
    {
        return nNode + kNodeEntriesAt + static_cast<std::size_t>(nEntry) * kIndexEntrySize;
    }
    static std::size_t KeyAt(std::size_t nNode, int nEntry) { return EntryAt(nNode, nEntry) + kEntryKeyAt; }
    // Links are 4 bytes each. A node of n keys uses links 0 to n, so the root with one key uses
    // links 0 and 1.
    static std::size_t ChildAt(std::size_t nNode, int nChild)
    {
        return nNode + kNodeChildrenAt + static_cast<std::size_t>(nChild) * 4;
    }

    Files m_files;
    std::size_t m_nRoot = 0;
};
}  // namespace

TEST_F(CheckTest, ASoundDatabaseHasNoProblems)
{
    EXPECT_TRUE(Check(m_files).empty());
    const NgdbRun run = RunTool({"check", m_strDb});
    EXPECT_EQ(run.m_nStatus, 0);
    EXPECT_EQ(run.m_strOut, m_strDb + ": sound\n");
}

TEST_F(CheckTest, FindsAndNamesEachKindOfDamage)
{
    const std::size_t nLeaf0 = static_cast<std::size_t>(IndexNodeOffset(0));
    const std::size_t nLeaf1 = static_cast<std::size_t>(IndexNodeOffset(1));
    const std::size_t nRoot = m_nRoot;
    const std::string strRoot = std::to_string(nRoot);
    struct Case
    {
        const char* m_pszWhat;
        std::function<void(Files&)> m_fnDamage;
        std::string m_strExpected;  // a problem line that holds this
    };
    // The sound index has 465 bytes: header 0 to 7, nodes at 8, 160 and 312, the mark at 464. So a
    // root at 465 - 152 = 313 would take the mark as its last byte, a link to 8 + 152 * 3 = 464
    // finds one byte of file instead of a node's 152, and a node at 100 would run to 251 and share
    // bytes with the one at 160. A wrong range, such as first record 9 with count 2, is measured
    // against the ten records.
    const std::vector<Case> vecCases = {
        {"mark byte", [](Files& f) { f.m_strTre.back() = 3; },
         "nmean.tre: the last byte is 3, not the mark 4"},
        {"empty index", [](Files& f) { f.m_strTre.clear(); }, "nmean.tre: the file is empty"},
        {"short index", [](Files& f) { f.m_strTre = std::string("\x08\0\0\0\x04", 5); },
         "too short for the header"},
        {"root offset in the header", [](Files& f) { PutInt(f.m_strTre, 0, 4); },
         "header: root offset 4 is not a node"},
        {"root running into the mark",
         [](Files& f) { PutInt(f.m_strTre, 0, static_cast<int32_t>(f.m_strTre.size() - kIndexNodeSize)); },
         "is not a node of the file"},
        {"key count 0", [&](Files& f) { PutInt(f.m_strTre, nRoot, 0); },
         "node at offset " + strRoot + ": key count 0 is not 1 to 4"},
        {"key count 5", [&](Files& f) { PutInt(f.m_strTre, nLeaf1, 5); }, "node at offset 160: key count 5"},
        {"key without NUL",
         [&](Files& f) { f.m_strTre.replace(KeyAt(nLeaf0, 1), kIndexKeySize, kIndexKeySize, 'B'); },
         "node at offset 8: key 1 has no NUL within its 24 bytes"},
        {"key not normalised", [&](Files& f) { f.m_strTre[KeyAt(nLeaf0, 1) + 1] = 'a'; },
         "node at offset 8: key 'BaKER"},
        {"short key unpadded", [&](Files& f) { f.m_strTre[KeyAt(nLeaf0, 1) + 5] = '\0'; },
         "key 'BAKER' is not in normalised form"},
        {"keys out of order in a node",
         [&](Files& f)
         {
             // The first entry is saved before its place is overwritten. Whole entries change
             // places, range included, so each key keeps its own records and only the order of the
             // keys is wrong.
             const std::string strFirst = f.m_strTre.substr(EntryAt(nLeaf0, 0), kIndexEntrySize);
             f.m_strTre.replace(EntryAt(nLeaf0, 0), kIndexEntrySize,
                                f.m_strTre.substr(EntryAt(nLeaf0, 1), kIndexEntrySize));
             f.m_strTre.replace(EntryAt(nLeaf0, 1), kIndexEntrySize, strFirst);
         },
         "node at offset 8: keys out of order"},
        {"keys out of order across levels",
         [&](Files& f) { f.m_strTre.replace(KeyAt(nLeaf0, 3), 18, std::string("ZZZZZZZZZZZZZZZZZ\0", 18)); },
         "node at offset 8: key 'ZZZZZZZZZZZZZZZZZ' is out of order with the keys of the nodes above it"},
        {"cycle", [&](Files& f) { PutInt(f.m_strTre, ChildAt(nRoot, 1), static_cast<int32_t>(nRoot)); },
         "node at offset " + strRoot + ": reached more than once"},
        {"shared node",
         [&](Files& f) { PutInt(f.m_strTre, ChildAt(nRoot, 1), static_cast<int32_t>(nLeaf0)); },
         "node at offset 8: reached more than once"},
        // Nodes may lie anywhere behind the header, but two reachable nodes may not share bytes.
        {"child link into other nodes", [&](Files& f) { PutInt(f.m_strTre, ChildAt(nRoot, 0), 100); },
         "node at offset 160: overlaps the node at offset 100"},
        {"child link beyond the end", [&](Files& f) { PutInt(f.m_strTre, ChildAt(nRoot, 1), 8 + 152 * 3); },
         "child link 1 (464) is not a node of the file"},
        {"empty range", [&](Files& f) { PutInt(f.m_strTre, EntryAt(nLeaf0, 0) + kEntryRecordCountAt, 0); },
         "key 'ABERCROMBYSTONES      ': empty range (first record 0, record count 0)"},
        {"range beyond the records",
         [&](Files& f) { PutInt(f.m_strTre, EntryAt(nLeaf1, 0) + kEntryFirstRecordAt, 9); },
         "records 9 to 10 lie beyond nmean.cor (10 records)"},
        {"record size 0", [](Files& f) { PutInt(f.m_strCor, f.m_strCor.size() - 4, 0); },
         "nmean.cor: record size 0 at its end is not 1 to 256"},
        {"record size 300", [](Files& f) { PutInt(f.m_strCor, f.m_strCor.size() - 4, 300); },
         "record size 300"},
        {"short record file", [](Files& f) { f.m_strCor = "\x18"; }, "nmean.cor: 1 bytes, too short"},
        {"record geometry", [](Files& f) { f.m_strCor.insert(0, 1, 'x'); },
         "nmean.cor: 281 bytes of records are not a whole number of 28-byte records"},
        {"record text without NUL", [](Files& f) { f.m_strCor.replace(4, 24, 24, 'A'); },
         "nmean.cor: record 0: its text has no NUL"},
        {"text offset beyond the text file",
         [](Files& f) { PutInt(f.m_strCor, 28, static_cast<int32_t>(f.m_strExt.size())); },
         "nmean.cor: record 1: text offset"},
        {"negative text offset", [](Files& f) { PutInt(f.m_strCor, 28, -5); },
         "record 1: text offset -5 lies outside nmean.ext"},
        {"line without line feed", [](Files& f) { f.m_strExt.pop_back(); },
         "(record 9): no line feed before the end of the file"},
        {"field without separator", [](Files& f) { f.m_strExt[f.m_strExt.size() - 2] = 'x'; },
         "(record 9): its last field is not ended by the separator 0xFF"},
        {"NUL in a line", [](Files& f) { f.m_strExt[3] = '\0'; },
         "line at offset 0 (record 0): holds a NUL byte"},
        {"line too long",
         [](Files& f)
         {
             // The offset is taken before the append, while the size is still the place where the
             // new line will start. The line of 5000 letters, separator and line feed has 5002
             // bytes, over the limit of 4999.
             PutInt(f.m_strCor, 0, static_cast<int32_t>(f.m_strExt.size()));
             f.m_strExt += std::string(5000, 'a') + "\xFF\n";
         },
         "(record 0): longer than the 4999 bytes the viewer reads"},
        {"answer too long",
         [](Files& f)
         {
             // This line has 4942 bytes and passes the limit on lines; it is the viewer's whole
             // answer, with the name and other words around the text, that grows too long. The
             // offset again has to be taken before the append.
             PutInt(f.m_strCor, 0, static_cast<int32_t>(f.m_strExt.size()));
             f.m_strExt += std::string(4940, 'a') + "\xFF\n";
         },
         "(record 0): the answer would be 5007 characters"},
    };
    for (const Case& test : vecCases)
    {
        Files files = m_files;
        test.m_fnDamage(files);
        const std::vector<std::string> vecProblems = Check(files);
        bool bFound = false;
        for (const std::string& strProblem : vecProblems)
            bFound = bFound || strProblem.find(test.m_strExpected) != std::string::npos;
        // One matching line is enough, as a single change may cause further problems besides the
        // one a case is about. The whole list is printed when none matches.
        EXPECT_TRUE(bFound) << test.m_pszWhat << ": expected '" << test.m_strExpected << "' in\n"
                            << ::testing::PrintToString(vecProblems);
    }
}

TEST_F(CheckTest, WhatLookupsNeverReadIsNoProblem)
{
    Files files = m_files;
    PutInt(files.m_strTre, 4, 12345);              // the second header word
    files.m_strTre[KeyAt(m_nRoot, 0) + 23] = 'x';  // behind the key's NUL
    // The root has one key, so entry 0 is in use and entry 2 is not; likewise a lookup follows
    // links 0 and 1 at most, and link 4 below may hold anything.
    files.m_strTre.replace(EntryAt(m_nRoot, 2), kIndexEntrySize, kIndexEntrySize, '\x7F');  // an unused entry
    PutInt(files.m_strTre, ChildAt(m_nRoot, 4), 77);                           // an unused child link
    // Put in before the mark, which must stay the last byte. The nodes in front keep their
    // offsets, so the links still hold.
    files.m_strTre.insert(files.m_strTre.size() - 1, kIndexNodeSize, '\x55');  // an unreachable node
    files.m_strExt += "stray bytes no record points at";
    EXPECT_TRUE(Check(files).empty()) << ::testing::PrintToString(Check(files));
}

// An index that reaches none or only part of the records is not sound, however
// well formed: the 9-byte index of no keys beside a full record file (what a
// failed rollback left behind, with every name "Name not found.") was "sound".
TEST_F(CheckTest, AnIndexThatReachesNoneOrPartOfTheRecordsIsAProblem)
{
    // Nine bytes: a root offset of -1, a second word that is not read, and the mark. It is well
    // formed for an index without keys, so the problem lies only in its pairing with a record file
    // that has records.
    const std::string strEmptyIndex = std::string(8, '\xFF') + '\x04';
    Files none = m_files;
    none.m_strTre = strEmptyIndex;
    // The name with two records claims only its first.
    Files part = m_files;
    // 0 stands for not found; the header is at offset 0, so no entry can lie there. The condition
    // nEntry == 0 in both loops ends the search at the first match.
    std::size_t nEntry = 0;
    for (std::size_t nNode = 0; nNode < 3 && nEntry == 0; ++nNode)
    {
        const std::size_t nAt = static_cast<std::size_t>(IndexNodeOffset(static_cast<int64_t>(nNode)));
        for (int e = 0; e < GetInt(part.m_strTre, nAt) && nEntry == 0; ++e)
        {
            if (GetInt(part.m_strTre, EntryAt(nAt, e) + kEntryRecordCountAt) == 2)
                nEntry = EntryAt(nAt, e);
        }
    }
    ASSERT_NE(nEntry, 0u) << "the small source has a name with two records";
    // In the small source this is MOORE, with records 5 and 6. Cut to a count of 1, the index
    // reaches 9 of 10 records, and the first one missed is 5 + 2 - 1 = 6.
    PutInt(part.m_strTre, nEntry + kEntryRecordCountAt, 1);
    const int32_t nFirst = GetInt(part.m_strTre, nEntry + kEntryFirstRecordAt);
    const int32_t nCount = 2;
    const int64_t nRecords = static_cast<int64_t>((m_files.m_strCor.size() - 4) / 28);
    const struct
    {
        const char* m_pszCase;
        Files m_files;
        std::string m_strProblem;
    } aCases[] = {
        {"empty index", none,
         "nmean.tre: reaches none of the " + std::to_string(nRecords) +
             " records of nmean.cor (every lookup misses)"},
        {"one record fewer", part,
         "nmean.tre: reaches " + std::to_string(nRecords - 1) + " of the " + std::to_string(nRecords) +
             " records of nmean.cor (record " + std::to_string(nFirst + nCount - 1) +
             " is the first that no name reaches)"},
    };
    // The whole list is compared here, not a part of it: the gap must be reported once, with
    // nothing else beside it.
    for (const auto& test : aCases)
        EXPECT_EQ(Check(test.m_files), std::vector<std::string>{test.m_strProblem}) << test.m_pszCase;

    WriteFile(PathFromUtf8(m_strDb) / "nmean.tre", strEmptyIndex);
    const NgdbRun run = RunTool({"check", m_strDb});
    EXPECT_EQ(run.m_nStatus, 1);
    EXPECT_NE(run.m_strOut.find("reaches none"), std::string::npos) << run.m_strOut;
    EXPECT_EQ(run.m_strOut.find("sound"), std::string::npos) << run.m_strOut;
    // An empty database (no records) with the empty index is sound.
    Files empty{strEmptyIndex, m_files.m_strCor.substr(m_files.m_strCor.size() - 4), ""};
    EXPECT_TRUE(Check(empty).empty()) << ::testing::PrintToString(Check(empty));
}

// Nodes need not follow one another on the grid 8 + 152 k: another builder may leave
// gaps. Five bytes behind the header and three between the first two nodes, every
// link moved to match: the index is sound.
TEST_F(CheckTest, NodesOffTheGridAreSound)
{
    const std::size_t nNodes = (m_files.m_strTre.size() - kIndexHeaderSize - kIndexMarkSize) / kIndexNodeSize;
    // Gives an offset's place once both gaps are in: node 0 moves by the 5 bytes behind the
    // header, later nodes by 5 + 3 = 8, so 160 becomes 168 and the root goes from 312 to 320. The
    // value for no link is not an offset and stays as it is.
    auto Moved = [](int32_t nOffset)
    {
        if (nOffset == kNoOffset)
            return nOffset;
        return nOffset + (nOffset >= IndexNodeOffset(1) ? 8 : 5);
    };
    Files files = m_files;
    std::string& strTre = files.m_strTre;
    PutInt(strTre, 0, Moved(GetInt(strTre, 0)));
    // The links are rewritten while the nodes still lie on the grid, as ChildAt gets its node from
    // IndexNodeOffset. After the inserts those places would be wrong.
    for (std::size_t k = 0; k < nNodes; ++k)
    {
        for (int c = 0; c <= kMaxNodeKeys; ++c)
            PutInt(
                strTre, ChildAt(static_cast<std::size_t>(IndexNodeOffset(static_cast<int64_t>(k))), c),
                Moved(GetInt(
                    strTre, ChildAt(static_cast<std::size_t>(IndexNodeOffset(static_cast<int64_t>(k))), c))));
    }
    // The rear gap goes in first. If the one behind the header came first, node 1 would have moved
    // to 165 and these 3 bytes would land inside node 0.
    strTre.insert(static_cast<std::size_t>(IndexNodeOffset(1)), 3, '\x55');
    strTre.insert(kIndexHeaderSize, 5, '\x55');
    EXPECT_TRUE(Check(files).empty()) << ::testing::PrintToString(Check(files));
}

TEST_F(CheckTest, ExitStatusForProblemsAndUnreadableFiles)
{
    const std::filesystem::path pathDb = PathFromUtf8(m_strDb);
    std::string strCor = ReadFile(pathDb / "nmean.cor");
    strCor.replace(4, 24, 24, 'A');
    WriteFile(pathDb / "nmean.cor", strCor);
    // A missing ngdb.id counts as a problem of the database, with status 1; a missing table file,
    // further down, means the check could not be done, and gives status 2.
    std::filesystem::remove(pathDb / "ngdb.id");
    const NgdbRun damaged = RunTool({"check", m_strDb});
    EXPECT_EQ(damaged.m_nStatus, 1);
    EXPECT_EQ(damaged.m_strOut, "nmean.cor: record 0: its text has no NUL within its first 24 bytes\n"
                                "ngdb.id: missing (the viewer would ask for the data disc)\n" +
                                    m_strDb + ": 2 problems\n");

    std::filesystem::remove(pathDb / "nmean.ext");
    const NgdbRun missing = RunTool({"check", m_strDb});
    EXPECT_EQ(missing.m_nStatus, 2);
    EXPECT_NE(missing.m_strErr.find("nmean.ext: cannot read: no such file"), std::string::npos)
        << missing.m_strErr;
    EXPECT_EQ(RunTool({"check"}).m_nStatus, 2);
}

TEST_F(CheckTest, AFileTooLargeForThisProgramIsUnreadableNotSound)
{
    // With a 4-byte size_t, 4 GiB more would wrap to the file's own size: the check
    // would read the small file's bytes and call the database sound.
    if (sizeof(std::size_t) > 4)
        GTEST_SKIP() << "a 64-bit build holds the file; only the 32-bit build's bound is checked here";
    const std::filesystem::path pathCor = PathFromUtf8(m_strDb) / "nmean.cor";
    // uintmax_t makes the shift 64 bits wide; a 4-byte type could not hold 1 << 32. Cut to 4
    // bytes, the new size of 4 GiB + 284 would read as 284 again.
    std::filesystem::resize_file(pathCor, std::filesystem::file_size(pathCor) + (std::uintmax_t{1} << 32));
    const NgdbRun run = RunTool({"check", m_strDb});
    EXPECT_EQ(run.m_nStatus, 2);
    EXPECT_NE(run.m_strErr.find("nmean.cor: cannot read: too large for this program"), std::string::npos)
        << run.m_strErr;
}

// The dump leaves out each record that no source line can express, names it and
// why, and writes every other record; its reasons are the source's rules.
TEST_F(CheckTest, DumpLeavesOutAndNamesEachRecordNoSourceLineCanExpress)
{
    // Counted from 0, this is LI. Its record starts at 4 * 28 = 112 and its name at 116, and its
    // line runs from the offset stored at 112 to the next line feed.
    constexpr int32_t nRecord = 4;
    const std::size_t nAt = static_cast<std::size_t>(RecordPosition(nRecord, 24));
    const std::size_t nText = nAt + kRecordOffsetFieldSize;
    const std::size_t nLine = static_cast<std::size_t>(GetInt(m_files.m_strCor, nAt));
    const std::size_t nLineEnd = m_files.m_strExt.find('\n', nLine);
    struct Case
    {
        const char* m_pszWhy;
        std::function<void(Files&)> m_fnDamage;
    };
    // Two causes share a message where the rule is the same. In the last case the offset points at
    // the line feed that ends LI's line, so the line read there holds no field ended by 0xFF.
    const Case aCases[] = {
        {"its text has no NUL", [&](Files& f) { f.m_strCor.replace(nText, 24, 24, 'A'); }},
        {"its text is empty", [&](Files& f) { f.m_strCor[nText] = '\0'; }},
        {"its text begins or ends with a space", [&](Files& f) { f.m_strCor[nText] = ' '; }},
        {"its text begins with '#', which marks a comment line", [&](Files& f) { f.m_strCor[nText] = '#'; }},
        {"its text holds a control or undefined byte", [&](Files& f) { f.m_strCor[nText + 1] = '\x01'; }},
        {"its text holds a control or undefined byte", [&](Files& f) { f.m_strCor[nText + 1] = '\x9D'; }},
        {"its text offset lies outside nmean.ext",
         [&](Files& f) { PutInt(f.m_strCor, nAt, static_cast<int32_t>(f.m_strExt.size())); }},
        {"its line holds a byte that a source line cannot carry (TAB, CR, other controls, undefined)",
         [&](Files& f) { f.m_strExt[nLine + 1] = '\t'; }},
        // A NUL ends the line as the viewer reads it: the fields behind it are not lost silently.
        {"its line holds a byte that a source line cannot carry (TAB, CR, other controls, undefined)",
         [&](Files& f) { f.m_strExt[nLine + 1] = '\0'; }},
        {"its line is not fields ended by 0xFF and a line feed within 4999 bytes",
         [&](Files& f) { f.m_strExt[nLineEnd - 1] = 'x'; }},
        {"its line is not fields ended by 0xFF and a line feed within 4999 bytes",
         [&](Files& f) { PutInt(f.m_strCor, nAt, static_cast<int32_t>(nLineEnd)); }},
    };
    auto Dump = [](const Files& files, std::vector<std::string>& vecProblems)
    {
        CByteWriter writer;
        DumpDatabase(
            ByteSpan{reinterpret_cast<const unsigned char*>(files.m_strCor.data()), files.m_strCor.size()},
            ByteSpan{reinterpret_cast<const unsigned char*>(files.m_strExt.data()), files.m_strExt.size()},
            writer, vecProblems);
        return std::string(writer.Bytes().begin(), writer.Bytes().end());
    };
    std::vector<std::string> vecNone;
    const std::string strWhole = Dump(m_files, vecNone);
    ASSERT_TRUE(vecNone.empty());
    // Steps over four line feeds to the start of LI's line. This counts lines as records, which
    // holds because a dump at the default record size has no comment line in front.
    const std::size_t nRecordLine = [&]()
    {
        std::size_t nAtLine = 0;
        for (int i = 0; i < nRecord; ++i)
            nAtLine = strWhole.find('\n', nAtLine) + 1;
        return nAtLine;
    }();
    const std::string strWithout =
        strWhole.substr(0, nRecordLine) + strWhole.substr(strWhole.find('\n', nRecordLine) + 1);
    for (const Case& c : aCases)
    {
        Files files = m_files;
        c.m_fnDamage(files);
        std::vector<std::string> vecProblems;
        EXPECT_EQ(Dump(files, vecProblems), strWithout) << c.m_pszWhy;
        EXPECT_EQ(vecProblems,
                  std::vector<std::string>{std::string("nmean.cor: record 4 left out: ") + c.m_pszWhy});
    }
}

// Every single-byte change, every truncation and a few extensions of each file:
// the checker reads nothing outside the files (the sanitizer build watches) and
// never stops early; a cut index or record file is never sound.
TEST_F(CheckTest, DamageSweepNeverFaults)
{
    testsupport::DamagePlan plan;
    plan.m_vecExtensions = {std::string(1, '\0'), std::string(4, '\xFF'), std::string(37, 'x')};
    for (int nFile = 0; nFile < 3; ++nFile)
    {
        // A pointer to a member lets one loop sweep each file in turn: damage goes into that
        // member of a fresh copy, and the other two files stay sound.
        std::string Files::*pMember = nFile == 0   ? &Files::m_strTre
                                      : nFile == 1 ? &Files::m_strCor
                                                   : &Files::m_strExt;
        testsupport::SweepDamage(m_files.*pMember, plan,
                                 [&](const testsupport::Damage& damage)
                                 {
                                     Files files = m_files;
                                     files.*pMember = damage.m_strBytes;
                                     const std::vector<std::string> vecProblems = Check(files);
                                     // Only cuts of the index and the record file must give a
                                     // problem. A changed byte may lie where no lookup reads, as
                                     // in the second header word, and then the database is still
                                     // sound; for those the run itself, with Check's count, is the
                                     // test.
                                     if (nFile < 2 && damage.m_kind == testsupport::Damage::Kind::Cut)
                                     {
                                         EXPECT_FALSE(vecProblems.empty())
                                             << "file " << nFile << " " << damage.m_strWhat;
                                     }
                                 });
    }
}
