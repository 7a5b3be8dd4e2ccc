// Tests of ngdb diff's streaming: damage in a database side, bounded source lines, sources sorted in runs.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "engine/RecordFormat.h"
#include "tools/ngdb/inspect/DbDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace
{
class DiffTest : public CSmallDatabaseTest
{
protected:
    // Runs the diff in this process with the options; the output and the result.
    DiffResult Diff(const std::string& strOld, const std::string& strNew, const DiffOptions& options,
                    std::string& strOut, std::string& strReason, bool bJson = false)
    {
        const std::filesystem::path pathOut = m_folder.Path() / "diff-out";
        std::FILE* pOut = OpenFile(pathOut, "wb");
        EXPECT_NE(pOut, nullptr);
        if (pOut == nullptr)
            return DiffResult::Unreadable;
        const DiffResult result = RunDiffOf(strOld, strNew, bJson, options, pOut, strReason);
        std::fclose(pOut);
        strOut = ReadFile(pathOut);
        return result;
    }
};

// A damaged database side is status 2 with the damage named, and nothing on standard
// output. Before diff read through the bounded reads, a .ext without line feeds gave
// pages of "changed" and status 1.
TEST_F(DiffTest, DamageInADatabaseIsStatus2AndNamed)
{
    const std::vector<std::string> vecFiles = TableBytes(m_strDb);
    const std::string strCor = vecFiles[1];
    const std::string strExt = vecFiles[2];
    const int32_t nTextSize = DecodeRecordTrailer(reinterpret_cast<const unsigned char*>(strCor.data()) +
                                                  strCor.size() - kRecordTrailerSize);
    const std::size_t nStride = static_cast<std::size_t>(RecordStride(nTextSize));
    std::string strNoLf = strExt;
    std::replace(strNoLf.begin(), strNoLf.end(), '\n', ' ');
    std::string strSwapped = strCor;  // records 0 and 1 trade places
    std::swap_ranges(strSwapped.begin(), strSwapped.begin() + static_cast<std::ptrdiff_t>(nStride),
                     strSwapped.begin() + static_cast<std::ptrdiff_t>(nStride));
    std::string strNoNul = strCor;
    std::fill(strNoNul.begin() + 4, strNoNul.begin() + 4 + nTextSize, 'X');
    struct Case
    {
        const char* m_pszWhat;
        std::string m_strCor;
        std::string m_strExt;
        std::string m_strPart;
    };
    const Case aCases[] = {
        {"a text file without line feeds", strCor, strNoLf, "has no line feed before the end of the file"},
        {"a line longer than the viewer reads", strCor, strNoLf + std::string(5000, 'x'),
         "has no line feed within the viewer's 4,999 bytes"},
        {"an empty text file", strCor, "", "at offset 0 is not in the file"},
        {"a record size of 0", strCor.substr(0, strCor.size() - 4) + std::string(4, '\0'), strExt,
         "text size 0 in its trailer"},
        {"records out of key order", strSwapped, strExt, "is out of key order"},
        {"a record without its NUL", strNoNul, strExt, "record 0: its text has no NUL"},
    };
    const std::string strDamaged = m_folder / "damaged";
    std::filesystem::create_directory(PathFromUtf8(strDamaged));
    for (const Case& c : aCases)
    {
        WriteFile(PathFromUtf8(strDamaged) / "nmean.cor", c.m_strCor);
        WriteFile(PathFromUtf8(strDamaged) / "nmean.ext", c.m_strExt);
        for (bool bDamagedFirst : {true, false})
        {
            const NgdbRun run =
                RunTool({"diff", bDamagedFirst ? strDamaged : m_strDb, bDamagedFirst ? m_strDb : strDamaged});
            EXPECT_EQ(run.m_nStatus, 2) << c.m_pszWhat;
            EXPECT_EQ(run.m_strOut, "") << c.m_pszWhat;
            EXPECT_NE(run.m_strErr.find(c.m_strPart), std::string::npos)
                << c.m_pszWhat << ": " << run.m_strErr;
            EXPECT_NE(run.m_strErr.find("damaged; see ngdb check"), std::string::npos) << run.m_strErr;
        }
    }
}

// A source of many lines in random order, read in runs much smaller than itself,
// gives the same differences as one sorted whole; its run files are gone afterwards;
// a bad line deep in it is named with its own line number.
TEST_F(DiffTest, ASourceSortedInRunsGivesWhatOneSortGives)
{
    std::vector<std::string> vecLines;
    for (int i = 0; i < 3000; ++i)
    {
        char szLine[96];
        std::snprintf(szLine, sizeof(szLine), "NAME%05d\tthe explanation of name number %d.\tfield\n",
                      i * 7 % 3000, i);
        vecLines.push_back(szLine);
    }
    vecLines.push_back("NAME00010\ta second record of a name, in source order.\n");
    std::mt19937 random(16);
    std::shuffle(vecLines.begin(), vecLines.end() - 1, random);
    std::string strOld;
    for (const std::string& strLine : vecLines)
        strOld += strLine;
    std::string strNew = strOld;
    strNew.replace(strNew.find("NAME01234"), 9, "RENAMED01");
    strNew += "NAME00010\ta third record.\nADDED\tat the end.\n";
    const std::string strOldPath = m_folder / "old.txt";
    const std::string strNewPath = m_folder / "new.txt";
    WriteFile(PathFromUtf8(strOldPath), strOld);
    WriteFile(PathFromUtf8(strNewPath), strNew);
    const std::string strSortedDb = m_folder / "sorted";
    BuildFromText(m_folder, strOld, strSortedDb);

    const std::string strTemp = m_folder / "tmp";
    std::filesystem::create_directory(PathFromUtf8(strTemp));
    DiffOptions whole;
    DiffOptions runs;
    runs.m_nRunBytes = 16384;  // about a tenth of each source: several runs each
    runs.m_tempParent = PathFromUtf8(strTemp);
    ASSERT_GT(strOld.size(), 5 * runs.m_nRunBytes);
    for (bool bJson : {false, true})
    {
        std::string strWhole;
        std::string strRuns;
        std::string strReason;
        EXPECT_EQ(Diff(strOldPath, strNewPath, whole, strWhole, strReason, bJson), DiffResult::Different)
            << strReason;
        EXPECT_EQ(Diff(strOldPath, strNewPath, runs, strRuns, strReason, bJson), DiffResult::Different)
            << strReason;
        EXPECT_EQ(strRuns, strWhole);
        EXPECT_NE(strWhole.find("RENAMED01"), std::string::npos);
        EXPECT_NE(strWhole.find("a third record."), std::string::npos);
        // The database built from the old source, against the old source read in runs.
        EXPECT_EQ(Diff(strSortedDb, strOldPath, runs, strRuns, strReason, bJson), DiffResult::Same)
            << strReason << strRuns;
        EXPECT_EQ(Diff(strOldPath, strSortedDb, runs, strRuns, strReason, bJson), DiffResult::Same)
            << strReason << strRuns;
    }
    EXPECT_TRUE(FolderEntries(PathFromUtf8(strTemp)).empty());

    std::string strBad = strOld;
    std::size_t nAt = 0;
    for (int i = 0; i < 2500; ++i)
        nAt = strBad.find('\n', nAt) + 1;
    strBad.insert(nAt, "NO EXPLANATION\n");  // line 2501
    WriteFile(PathFromUtf8(strNewPath), strBad);
    std::string strOut;
    std::string strReason;
    EXPECT_EQ(Diff(strOldPath, strNewPath, runs, strOut, strReason), DiffResult::Unreadable);
    EXPECT_EQ(strReason,
              strNewPath + ":2501: no TAB after the name (a line is NAME<TAB>EXPLANATION[<TAB>FIELD...], or "
                           "VARIANT[, VARIANT...]: see NAME)");
    EXPECT_EQ(strOut, "");
    EXPECT_TRUE(FolderEntries(PathFromUtf8(strTemp)).empty());
}

TEST_F(DiffTest, ASourceLineBeyondAnyEntryIsRefusedWithItsNumber)
{
    const std::string strPath = m_folder / "long.txt";
    struct Case
    {
        std::size_t m_nRunBytes;
        std::string m_strSource;
        std::string m_strReason;
    };
    const std::string strLong = "LONG\t" + std::string(70000, 'x') + "\n";
    const Case aCases[] = {
        // In a chunk of its own: longer than the chunk's room for a partial line.
        {16384, "SMITH\ta smith.\n" + strLong + "BAKER\ta baker.\n",
         ":2: the line is longer than 16384 bytes, more than any entry can hold"},
        // Within one chunk: the source reader's own bound.
        {DiffOptions::kDefaultRunBytes, "SMITH\ta smith.\n" + strLong,
         ":2: the text line would be 70002 bytes"},
    };
    for (const Case& c : aCases)
    {
        WriteFile(PathFromUtf8(strPath), c.m_strSource);
        DiffOptions options;
        options.m_nRunBytes = c.m_nRunBytes;
        std::string strOut;
        std::string strReason;
        EXPECT_EQ(Diff(m_strDb, strPath, options, strOut, strReason), DiffResult::Unreadable);
        EXPECT_EQ(strReason.compare(0, strPath.size() + c.m_strReason.size(), strPath + c.m_strReason), 0)
            << strReason;
    }
}
}  // namespace
