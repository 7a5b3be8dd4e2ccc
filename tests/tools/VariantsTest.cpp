// Tests of variant lines ("SMYTH, SMYTHE: see SMITH"): the source's faults, and each kind of variant through
// build, check, dump, the viewer's lookup, stats and explain.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Cp1252.h"
#include "base/Files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A variant of each kind: after its name in key order and before it, two on one
// line, of a name with several records, of an accented name, and an accented variant.
const char* const g_pszVariantSource = "SMITH\tan occupational name.\tOld English\n"
                                       "SMYTH, Smythe: see SMITH\n"
                                       "MEYER\ta steward.\n"
                                       "MAIER,MEIER ,  MAYER:see   MEYER\n"
                                       "MOORE\tone who lived by a moor.\n"
                                       "Moore\tan Irish name.\n"
                                       "MOOR: see MOORE\n"
                                       "M\xC3\x9CLLER\tthe miller.\n"
                                       "MUELLER, MULLER: see M\xC3\x9CLLER\n"
                                       "LOPEZ\tson of Lope.\n"
                                       "L\xC3\x93PEZ: see LOPEZ\n";

// What dump gives back: the records in key order, each name's variants behind its
// records in key form and key order, one line a name.
const char* const g_pszVariantDump = "LOPEZ\tson of Lope.\n"
                                     "L\xC3\x93PEZ: see LOPEZ\n"
                                     "MEYER\ta steward.\n"
                                     "MAIER, MAYER, MEIER: see MEYER\n"
                                     "MOORE\tone who lived by a moor.\n"
                                     "Moore\tan Irish name.\n"
                                     "MOOR: see MOORE\n"
                                     "M\xC3\x9CLLER\tthe miller.\n"
                                     "MUELLER, MULLER: see M\xC3\x9CLLER\n"
                                     "SMITH\tan occupational name.\tOld English\n"
                                     "SMYTH, SMYTHE: see SMITH\n";

// Builds the answer the viewer should paint. The fixed text is 51 characters long, two spaces at
// its end included, so an answer measures 51 + name + text; the length limits tested below rest on
// this sum.
std::string Answer(const std::string& strName, const std::string& strText)
{
    return "The name, " + strName + ", is thought to have been derived from:  " + strText;
}
}  // namespace

TEST(Variants, SourceFaultsAreNamedWithTheirLinesAndNothingIsBuilt)
{
    struct Case
    {
        std::string m_strSource;
        std::string m_strError;  // "LINE: reason" as build says it behind the source's path
    };
    const std::string strNames = "SMITH\ta smith.\nMOORE\ta moor.\nLI\t" + std::string(4940, 'a') + "\n";
    // Names are compared by key, not by spelling: "Smith" is refused as a variant of SMITH, and
    // "smyth" counts as a second SMYTH. Where two lines clash, the later one is reported and the
    // message refers to the earlier. Empty variants count in the numbering, so in "SMYTH, :" the
    // empty one is variant 2.
    const Case aCases[] = {
        {strNames + "SMYTHE: see SMIHT\n",
         ":4: the variant 'SMYTHE' is given for 'SMIHT', which no entry of the source names"},
        {strNames + "MOORE: see SMITH\n", ":4: the variant 'MOORE' is a name with entries of its own"},
        {strNames + "Smith: see SMITH\n", ":4: the variant 'Smith' is the name it belongs to (the same key)"},
        {strNames + "SMYTH: see SMITH\nSMYTHE: see SMYTH\n",
         ":5: the variant 'SMYTHE' is given for 'SMYTH', a variant itself (of 'SMITH', line 4): name that "
         "name "
         "instead"},
        {strNames + "SMYTH: see SMITH\nsmyth: see MOORE\n",
         ":5: the variant 'SMYTH' is given already on line 4"},
        {strNames + "SMYTH: SMITH\n", ":4: no TAB after the name, and no 'see NAME' after the colon"},
        {strNames + "SMYTH: see\n", ":4: no TAB after the name, and no 'see NAME' after the colon"},
        {strNames + "SMYTH: see \n", ":4: the name after 'see' is empty"},
        {strNames + "SMYTH, : see SMITH\n", ":4: variant 2 is empty"},
        {strNames + "SMYTH, #SMYTHE: see SMITH\n",
         ":4: variant 2 begins with '#', which marks a comment line"},
        {strNames + "ABCDEFGHIJKLMNOPQRSTUVWX: see SMITH\n",
         ":4: variant 1 is 24 characters long; a key holds at most 23"},
        // The viewer paints a variant's answer with the variant as the name.
        {strNames + "LIIIIIIIIII: see LI\n", ":4: the answer to the variant 'LIIIIIIIIII' would be 5002 "
                                             "characters; the viewer holds at most 4999"},
    };
    for (const Case& test : aCases)
    {
        // A new folder for each case, so that the check for a missing "db" can't be upset by
        // another case.
        CTempDir folder;
        const std::string strSource = folder / "names.txt";
        WriteFile(PathFromUtf8(strSource), test.m_strSource);
        const NgdbRun run = RunTool({"build", strSource, "--out", folder / "db"});
        EXPECT_EQ(run.m_nStatus, 2) << test.m_strError;
        // Looks for the path and the message joined together, which ties the line number to this
        // source file; other text around them is allowed.
        EXPECT_NE(run.m_strErr.find(strSource + test.m_strError), std::string::npos) << run.m_strErr;
        EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder / "db"))) << test.m_strError;
    }
}

TEST(Variants, EachKindBuildsChecksDumpsBackAndAnswersAsItsName)
{
    CTempDir folder;
    const std::string strDb = folder / "db";
    BuildFromText(folder, g_pszVariantSource, strDb);

    const NgdbRun check = RunTool({"check", strDb});
    EXPECT_EQ(check.m_nStatus, 0) << check.m_strOut;

    const NgdbRun dump = RunTool({"dump", strDb});
    EXPECT_EQ(dump.m_nStatus, 0) << dump.m_strErr;
    EXPECT_EQ(dump.m_strOut, g_pszVariantDump);
    // Building from the dump must give the same tables byte for byte. The dump lists names in key
    // order, while the source begins with SMITH, so this also shows that the order of the names in
    // the source doesn't matter.
    BuildFromText(folder, dump.m_strOut, folder / "again");
    EXPECT_EQ(TableBytes(folder / "again"), TableBytes(strDb));

    // The viewer's own lookup path: the variant as typed, upper-cased, the name's first record.
    struct Case
    {
        const char* m_pszTyped;
        std::string m_strAnswer;  // code page 1252
    };
    // The typed names are code page 1252 bytes, unlike the UTF-8 of the source: \xD3 is the
    // capital accented O and \xF3 the small one. A \x escape takes in every hex digit that
    // follows, so a letter from A to F right behind one would change the byte. MOOR expects only
    // the first of MOORE's two records, and SMITH, which has a second field, an answer that ends
    // in two line breaks.
    const Case aCases[] = {
        {"smythe", Answer("SMYTHE", "an occupational name.\r\n\r\n")},
        {"Smyth", Answer("SMYTH", "an occupational name.\r\n\r\n")},
        {"maier", Answer("MAIER", "a steward.")},
        {"MAYER", Answer("MAYER", "a steward.")},
        {"moor", Answer("MOOR", "one who lived by a moor.")},
        {"mueller", Answer("MUELLER", "the miller.")},
        {"L\xD3PEZ", Answer("L\xD3PEZ", "son of Lope.")},
        {"l\xF3pez", ""},  // the viewer upper-cases a to z only, as for names
        {"smith", Answer("SMITH", "an occupational name.\r\n\r\n")},
    };
    std::vector<std::string> vecTyped;
    for (const Case& test : aCases)
        vecTyped.push_back(test.m_pszTyped);
    const std::vector<std::string> vecAnswers = ViewerAnswers(strDb, vecTyped);
    // Stops on a wrong number of answers, since the loop below pairs answers and cases by index.
    ASSERT_EQ(vecAnswers.size(), vecTyped.size());
    for (std::size_t i = 0; i < vecTyped.size(); ++i)
        EXPECT_EQ(vecAnswers[i], aCases[i].m_strAnswer) << vecTyped[i];

    // With --all a variant gives the later records of its name too. Records are numbered from 0 in
    // key order: LOPEZ 0, MEYER 1, MOORE 2 and 3, so "Moore" is record 3.
    const NgdbRun all = RunTool({"lookup", "--db", strDb, "--all", "moor"});
    EXPECT_EQ(all.m_nStatus, 0);
    EXPECT_NE(all.m_strOut.find("record 3: Moore\n  field 1: an Irish name."), std::string::npos)
        << all.m_strOut;
}

TEST(Variants, StatsCountsVariantsApartFromNamesAndExplainNamesTheName)
{
    CTempDir folder;
    const std::string strDb = folder / "db";
    BuildFromText(folder, g_pszVariantSource, strDb);
    const NgdbRun stats = RunTool({"stats", strDb});
    EXPECT_EQ(stats.m_nStatus, 0);
    // The names are SMITH, MEYER, MOORE, MÜLLER and LOPEZ. MOORE has two records, which makes six
    // records for five names; the nine variants add none.
    EXPECT_NE(stats.m_strOut.find("names:                      5\n"
                                  "variants:                   9\n"
                                  "records:                    6\n"),
              std::string::npos)
        << stats.m_strOut;
    // A variant takes a key slot of its own in the index: 5 names + 9 variants = 14.
    EXPECT_NE(stats.m_strOut.find("key slots used:             14 of "), std::string::npos) << stats.m_strOut;

    const NgdbRun explain = RunTool({"explain", "--db", strDb, "mayer"});
    EXPECT_EQ(explain.m_nStatus, 0);
    EXPECT_NE(explain.m_strOut.find("variant:   of MEYER, whose records it finds\n"), std::string::npos)
        << explain.m_strOut;
    // The counterpart: a key that is a name itself must get no variant line.
    const NgdbRun name = RunTool({"explain", "--db", strDb, "meyer"});
    EXPECT_EQ(name.m_strOut.find("variant:"), std::string::npos) << name.m_strOut;
}

TEST(Variants, CheckNamesAVariantWhoseNameTheIndexLacksOrWhoseRecordsDiffer)
{
    CTempDir folder;
    const std::string strDb = folder / "db";
    // MOORE sorts first and owns records 0 and 1, SMITH record 2. MOOR's key holds the same range
    // as MOORE's, and the two faults below break that agreement from either side.
    BuildFromText(folder, "MOORE\ta moor.\nMOORE\tan Irish name.\nMOOR: see MOORE\nSMITH\ta smith.\n", strDb);
    const std::string strTre = strDb + "/nmean.tre";
    const std::string strCor = strDb + "/nmean.cor";
    const std::string strTreBytes = ReadFile(PathFromUtf8(strTre));
    const std::string strCorBytes = ReadFile(PathFromUtf8(strCor));

    // MOOR's range cut to the first of MOORE's two records.
    std::string strShort = strTreBytes;
    // A stored key is padded with spaces to 22 characters and ends in a zero byte: "MOOR" and 18
    // spaces here. The space straight after MOOR keeps the search from stopping at MOORE.
    const std::size_t nMoor = strShort.find(std::string("MOOR ") + std::string(17, ' ') + '\0');
    ASSERT_NE(nMoor, std::string::npos);
    // The record count is the 32-bit little-endian number just before the key. Its low byte goes
    // from 2 to 1, while the first record stays 0.
    strShort[nMoor - 4] = 1;
    WriteFile(PathFromUtf8(strTre), strShort);
    // A fault found in the database gives status 1, unlike the 2 of a source that can't be built.
    NgdbRun run = RunTool({"check", strDb});
    EXPECT_EQ(run.m_nStatus, 1);
    EXPECT_NE(run.m_strOut.find("key 'MOOR                  ', a variant of 'MOORE                 ' (its "
                                "record 0): reaches records 0 to 0, its name records 0 to 1"),
              std::string::npos)
        << run.m_strOut;

    // The record text MOORE made MOORX: MOOR and MOORE both answer for a name the index lacks.
    WriteFile(PathFromUtf8(strTre), strTreBytes);
    // The intact index is back in place by now, so what check reports next comes from the changed
    // records alone.
    std::string strRenamed = strCorBytes;
    // The first record's name starts at byte 4, and its fifth letter, the E of MOORE, is 4 further
    // on. One byte replaces one byte, so nothing behind it moves.
    strRenamed[4 + 4] = 'X';
    WriteFile(PathFromUtf8(strCor), strRenamed);
    run = RunTool({"check", strDb});
    EXPECT_EQ(run.m_nStatus, 1);
    EXPECT_NE(run.m_strOut.find("key 'MOOR                  ', a variant of 'MOORX                 ' (its "
                                "record 0): the index has no such name"),
              std::string::npos)
        << run.m_strOut;
    // MOORE's own key no longer matches the name in its record, so check takes it for a variant as
    // well, of the same unknown MOORX.
    EXPECT_NE(run.m_strOut.find("key 'MOORE                 ', a variant of 'MOORX"), std::string::npos)
        << run.m_strOut;
}

TEST(Variants, DiffShowsVariantsAsVariantLines)
{
    CTempDir folder;
    const std::string strDb = folder / "db";
    BuildFromText(folder, g_pszVariantSource, strDb);
    struct Case
    {
        const char* m_pszWhat;
        std::string m_strFrom;  // replaced in the source ...
        std::string m_strTo;    // ... by this
        std::string m_strDiff;  // the output behind the two file lines; "" when the same
    };
    // A variant line is compared by keys, so "see Moore" for "see MOORE" is no difference. A key
    // that turns from variant to name is one change that shows both forms, not a removal and an
    // addition.
    const Case aCases[] = {
        {"the name written otherwise", "MOOR: see MOORE\n", "MOOR: see Moore\n", ""},
        {"a variant added", "MOOR: see MOORE\n", "MOOR, MOHR: see MOORE\n",
         "@@ MOHR: added @@\n+MOHR: see MOORE\n"},
        {"a variant removed", "MOOR: see MOORE\n", "", "@@ MOOR: removed @@\n-MOOR: see MOORE\n"},
        {"a variant moved to another name", "MOOR: see MOORE\n", "MOOR: see MEYER\n",
         "@@ MOOR: changed @@\n-MOOR: see MOORE\n+MOOR: see MEYER\n"},
        // A variant record handed back to a side was read again as a variant: MÜLLER,
        // the record behind MOHR, came out as "MÜLLER: see ".
        {"a name behind an added variant", "MOOR: see MOORE\n", "MOOR: see MOORE\nMOHR: see MOORE\n",
         "@@ MOHR: added @@\n+MOHR: see MOORE\n"},
        {"a variant made a name", "MOOR: see MOORE\n", "MOOR\ta moor.\n",
         "@@ MOOR: changed @@\n-MOOR: see MOORE\n+MOOR\ta moor.\n"},
    };
    for (const Case& test : aCases)
    {
        std::string strSource = g_pszVariantSource;
        const std::size_t nAt = strSource.find(test.m_strFrom);
        // Guards the replace: if g_pszVariantSource is edited and the text is gone, the case stops
        // here instead of comparing an unchanged source.
        ASSERT_NE(nAt, std::string::npos) << test.m_pszWhat;
        strSource.replace(nAt, test.m_strFrom.size(), test.m_strTo);
        const std::string strPath = folder / "new.txt";
        WriteFile(PathFromUtf8(strPath), strSource);
        // diff takes a database on one side and a source text on the other. Status 0 means no
        // difference and 1 a difference, so an empty m_strDiff decides both the status and the
        // output expected.
        const NgdbRun run = RunTool({"diff", strDb, strPath});
        EXPECT_EQ(run.m_nStatus, test.m_strDiff.empty() ? 0 : 1) << test.m_pszWhat << "\n" << run.m_strErr;
        // The two file lines are printed only when something differs; equal sides print nothing at
        // all.
        const std::string strExpected = test.m_strDiff.empty()
                                            ? std::string()
                                            : "--- " + strDb + "\n+++ " + strPath + "\n" + test.m_strDiff;
        EXPECT_EQ(run.m_strOut, strExpected) << test.m_pszWhat;
        // The other way round, database against database.
        BuildFromText(folder, strSource, folder / "newdb");
        // Only the status is compared here, which shows that both sides find the same difference,
        // or none, once the new source is built too.
        const NgdbRun both = RunTool({"diff", strDb, folder / "newdb"});
        EXPECT_EQ(both.m_nStatus, test.m_strDiff.empty() ? 0 : 1) << test.m_pszWhat << "\n" << both.m_strErr;
    }
}

TEST(Variants, CheckMeasuresAVariantsAnswerWithTheVariantAsTheName)
{
    CTempDir folder;
    const std::string strDb = folder / "db";
    // LI's answer has 4,993 characters; the variant LJ's as many.
    BuildFromText(folder, "LI\t" + std::string(4940, 'a') + "\nLJ: see LI\n", strDb);
    // Both answers are under the limit of 4999: 51 + 2 + 4940 = 4993. This shows that the failure
    // further down comes from the longer key alone.
    EXPECT_EQ(RunTool({"check", strDb}).m_nStatus, 0);
    // The key made LJJJJJJJJJJJ (still after LI, still padded): its answer, 5,003 characters.
    std::string strTre = ReadFile(PathFromUtf8(strDb + "/nmean.tre"));
    // The padding is part of the search text, so that it finds the whole 22-character key and not
    // just two letters somewhere in the file.
    const std::size_t nAt = strTre.find("LJ" + std::string(20, ' '));
    ASSERT_NE(nAt, std::string::npos);
    // 12 letters and 10 spaces fill the same 22 characters, so no later byte of the index moves.
    // The answer is now 51 + 12 + 4940 = 5003 characters, although the record and its name LI are
    // unchanged.
    strTre.replace(nAt, 22, "LJJJJJJJJJJJ" + std::string(10, ' '));
    WriteFile(PathFromUtf8(strDb + "/nmean.tre"), strTre);
    const NgdbRun run = RunTool({"check", strDb});
    EXPECT_EQ(run.m_nStatus, 1);
    EXPECT_NE(
        run.m_strOut.find("(record 0): the answer would be 5003 characters; the viewer holds at most 4999"),
        std::string::npos)
        << run.m_strOut;
}
