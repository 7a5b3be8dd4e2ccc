// Tests of the sample glossary: it builds, checks sound, and answers for the names that exercise the edges.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"

#include <gtest/gtest.h>

#if defined(NG_SAMPLE_SOURCE)

TEST(SampleDatabase, BuildsChecksSoundAndAnswersTheEdgeNames)
{
    CTempDir folder;
    const std::string strDb = folder / "sampledb";
    const NgdbRun build = RunTool({"build", NG_SAMPLE_SOURCE, "--out", strDb});
    ASSERT_EQ(build.m_nStatus, 0) << build.m_strErr;
    const NgdbRun check = RunTool({"check", strDb});
    EXPECT_EQ(check.m_nStatus, 0) << check.m_strOut;

    struct Case
    {
        const char* m_pszName;
        const char* m_pszStart;  // the answer begins so
    };
    const Case aCases[] = {
        {"smith", "The name, SMITH, is thought to have been derived from:  an occupational name"},
        {"O'Brien", "The name, O'BRIEN, is thought to have been derived from:  "},
        {"M\xC3\x9Cller",
         "The name, M\xC3\x9CLLER, is thought to have been derived from:  "},  // accent typed as a capital
        {"featherstonehaugh",
         "The name, FEATHERSTONEHAUGH, is thought to have been derived from:  a place name"},
        {"Moore", "The name, MOORE, is thought to have been derived from:  "},
    };
    for (const Case& test : aCases)
    {
        const NgdbRun run = RunTool({"lookup", "--db", strDb, test.m_pszName});
        EXPECT_EQ(run.m_nStatus, 0) << test.m_pszName << ": " << run.m_strErr;
        EXPECT_EQ(run.m_strOut.rfind(test.m_pszStart, 0), 0u) << run.m_strOut;
    }
    // MOORE has two records; the viewer shows the first, --all both.
    const NgdbRun all = RunTool({"lookup", "--all", "--db", strDb, "MOORE"});
    std::size_t nRecords = 0;
    for (std::size_t nAt = 0; (nAt = all.m_strOut.find("\nrecord ", nAt)) != std::string::npos; ++nAt)
        ++nRecords;
    EXPECT_EQ(nRecords, 2u) << all.m_strOut;

    // The dump builds back to the same bytes.
    const NgdbRun dump = RunTool({"dump", strDb});
    ASSERT_EQ(dump.m_nStatus, 0) << dump.m_strErr;
    BuildFromText(folder, dump.m_strOut, folder / "again");
    EXPECT_EQ(TableBytes(folder / "again"), TableBytes(strDb));
}

#endif
