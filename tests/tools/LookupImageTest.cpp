// Tests of ngdb lookup's reading of the table, from file images and through streams: on damaged tables too, the viewer's answers exactly.
#include "tests/support/DamageSweep.h"
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "engine/DbTable.h"
#include "engine/Query.h"
#include "engine/ResultList.h"
#include "engine/ViewerContext.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tools/ngdb/DbLookup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The answers of the viewer's engine for the names, each "" on a miss: one table and
// result list for all, driven as the search view drives them.
std::vector<std::string> ViewerAnswers(const std::string& strFolder, const std::vector<std::string>& vecNames)
{
    CTempFolder scratch;
    InstallPaths paths{};
    const std::string strDatabase = WithSeparator(PathFromUtf8(strFolder));
    const std::string strScratch = WithSeparator(scratch.Path());
    std::strcpy(paths.NGPath, strDatabase.c_str());
    std::strcpy(paths.CDPath, strDatabase.c_str());
    paths.LinDir = new char[strScratch.size() + 1];
    std::strcpy(paths.LinDir, strScratch.c_str());
    const CEngineContext context =
        MakeViewerContext(paths, DiscPrompt{nullptr, nullptr});  // the disc is there
    std::vector<std::string> vecAnswers;
    {
        CDbTable table(context);
        CResultList list(&table, context);
        table.SetResultList(&list);
        CQuery query;
        for (const std::string& strName : vecNames)
        {
            list.Reset();
            query.SetName(strName.c_str());
            query.SetTableIndex(1);
            table.Lookup(query);
            vecAnswers.push_back(list.GetCount() > 0
                                     ? std::string("The name, ") + list.GetName() + list.ComposeEntryText(0)
                                     : std::string());
        }
        table.Close();
    }
    ReleaseInstallPaths(paths);
    return vecAnswers;
}

std::vector<std::string> ToolAnswers(const std::string& strFolder, const std::vector<std::string>& vecNames,
                                     SessionReads reads)
{
    std::vector<std::string> vecAnswers;
    CLookupSession session;
    std::string strReason;
    if (!session.Open(strFolder, strReason, reads))
    {
        ADD_FAILURE() << strReason;
        return vecAnswers;
    }
    for (const std::string& strName : vecNames)
    {
        const LookupAnswer answer = session.Lookup(strName, false);
        vecAnswers.push_back(answer.m_bFound ? answer.m_strAnswer : std::string());
        if (!answer.m_bFound)
        {
            EXPECT_EQ(answer.m_strMessage, "Name not found.");
        }
    }
    return vecAnswers;
}
}  // namespace

// Every byte of each file changed in turn (the index's mark byte excepted: the
// session refuses such an index), and each file cut at every length: the session
// reads the images with the engine's own decoders and bounds, or the files through
// the engine's streams, so whatever the damage, it answers each name exactly as the
// viewer does, or misses as it does, either way.
TEST(LookupImage, DamagedTablesGiveTheViewersAnswersByteForByte)
{
    CTempFolder folder;
    const std::string strGood = folder / "good";
    BuildFromText(folder, g_pszSmallSource, strGood);
    const std::vector<std::string> vecTable = TableBytes(strGood);
    const char* const apszFiles[] = {"nmean.tre", "nmean.cor", "nmean.ext"};
    const std::vector<std::string> vecNames = {
        "SMITH", "moore", "O'BRIEN", "M\xDCLLER",         "ABERCROMBYSTONES",
        "LI",    "BAKER", "ZZZ",     "FEATHERSTONEHAUGH", "AAA"};
    const std::string strDamaged = folder / "damaged";
    std::filesystem::create_directories(PathFromUtf8(strDamaged));
    WriteBytes(PathFromUtf8(strDamaged) / "ngdb.id", "marker\n");

    // File f written as strBytes, the other two sound.
    auto Compare = [&](int f, const std::string& strBytes, const std::string& strWhat)
    {
        WriteBytes(PathFromUtf8(strDamaged) / apszFiles[f], strBytes);
        const std::vector<std::string> vecViewer = ViewerAnswers(strDamaged, vecNames);
        EXPECT_EQ(ToolAnswers(strDamaged, vecNames, SessionReads::Images), vecViewer)
            << strWhat << ", images";
        EXPECT_EQ(ToolAnswers(strDamaged, vecNames, SessionReads::Streams), vecViewer)
            << strWhat << ", streams";
    };
    for (int f = 0; f < 3; ++f)
        WriteBytes(PathFromUtf8(strDamaged) / apszFiles[f], vecTable[f]);
    Compare(0, vecTable[0], "sound table");
    for (int f = 0; f < 3; ++f)
    {
        testsupport::DamagePlan plan;
        plan.m_vecMasks = {0x5A, 0xFF};
        plan.m_bOneMaskPerByte = true;
        plan.m_nKeepLast = f == 0 ? 1 : 0;  // the index's mark byte
        plan.m_nCutStep = f == 0 ? 0 : 3;   // a cut index loses its mark byte
        testsupport::SweepDamage(
            vecTable[f], plan,
            [&](const testsupport::Damage& damage)
            { Compare(f, damage.m_strBytes, std::string(apszFiles[f]) + " " + damage.m_strWhat); });
        WriteBytes(PathFromUtf8(strDamaged) / apszFiles[f], vecTable[f]);
    }
}
