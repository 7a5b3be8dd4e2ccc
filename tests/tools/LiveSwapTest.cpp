// Tests of the swap and its readers: failures at every step and every undo, readers stalled at every point of their opens, random interleavings, a marker only in CDPath.
#include "tests/settings/TestSupport.h"
#include "tests/support/MessageBoxScript.h"
#include "tests/support/ViewerSession.h"
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "engine/SwapGuard.h"
#include "engine/TableFiles.h"
#include "engine/ViewerContext.h"
#include "settings/DataDisc.h"
#include "tools/ngdb/builder/LiveSwap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace
{
const char* const kBusy = "busy";  // the reader's answer after an open that met a swap throughout

// A reader in this process: a lookup of SMITH through the engine, with an observer
// at every point of its open.
struct ReaderHooks
{
    std::function<void(OpenStep)> m_fnStep;
};

void ObserveStep(void* pUser, OpenStep step)
{
    ReaderHooks* pHooks = static_cast<ReaderHooks*>(pUser);
    if (pHooks->m_fnStep)
        pHooks->m_fnStep(step);
}

// The record's text and the answer for SMITH, "Name not found.", another message, or kBusy.
std::string LookUpSmith(const std::string& strSetting, ReaderHooks& hooks, int nAttempts)
{
    CEngineContext context = CEngineContext::ForFolder(strSetting.c_str());
    context.SetOpenObserver(&ObserveStep);
    context.SetOpenRetry(OpenRetryPolicy{nAttempts, 0, 0});
    context.SetUser(&hooks);
    testsupport::CViewerSession session(context);
    const LookupOutcome outcome = session.Lookup("SMITH");
    if (session.List().GetCount() > 0)
        return std::string(session.List().GetEntry(0).m_szRecordText) + session.List().ComposeEntryText(0);
    if (outcome == LookupOutcome::Busy)
        return kBusy;
    const char* pszMessage = LookupOutcomeMessage(outcome);
    return pszMessage != nullptr ? pszMessage : std::string();
}

// Swap file operations that fail the moves and writes of chosen steps and record every step.
class CScriptedFiles : public CSwapFiles
{
public:
    std::set<std::string> m_setFail;
    std::vector<std::string> m_vecSteps;
    std::function<void(const std::string&)> m_fnOnStep;

    void Reached(const std::string& strStep) override
    {
        m_strStep = strStep;
        m_vecSteps.push_back(strStep);
        if (m_fnOnStep)
            m_fnOnStep(strStep);
    }
    bool Move(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
              std::string& strReason) override
    {
        if (m_setFail.count(m_strStep) != 0)
        {
            strReason = "injected failure";
            return false;
        }
        return CSwapFiles::Move(pathFrom, pathTo, strReason);
    }
    bool WriteWhole(const std::filesystem::path& path, const std::string& strBytes,
                    std::string& strReason) override
    {
        if (m_setFail.count(m_strStep) != 0)
        {
            strReason = "injected failure";
            return false;
        }
        return CSwapFiles::WriteWhole(path, strBytes, strReason);
    }

private:
    std::string m_strStep;
};

class LiveSwap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildFromText(m_folder, g_pszNewSource, m_strNewDb);
        m_vecNew = TableBytes(m_strNewDb);
        BuildFromText(m_folder, g_pszOldSource, m_strOldDb);
        m_vecOld = TableBytes(m_strOldDb);
        ReaderHooks hooks;
        m_strOldAnswer = LookUpSmith(WithSeparator(PathFromUtf8(m_strOldDb)), hooks, 1);
        m_strNewAnswer = LookUpSmith(WithSeparator(PathFromUtf8(m_strNewDb)), hooks, 1);
        ASSERT_NE(m_strOldAnswer.find("old explanation"), std::string::npos) << m_strOldAnswer;
        ASSERT_NE(m_strNewAnswer.find("new explanation"), std::string::npos) << m_strNewAnswer;
    }

    // The live folder holds the old database, and a staging folder in it the new one.
    void PrepareLive()
    {
        std::error_code error;
        std::filesystem::remove_all(m_pathLive, error);
        std::filesystem::create_directories(m_pathStaging);
        for (const char* pszName : {"ngdb.id", "nmean.tre", "nmean.cor", "nmean.ext"})
        {
            std::filesystem::copy_file(PathFromUtf8(m_strOldDb) / pszName, m_pathLive / pszName);
            std::filesystem::copy_file(PathFromUtf8(m_strNewDb) / pszName, m_pathStaging / pszName);
        }
    }

    PlaceResult Swap(CSwapFiles* pFiles, std::string& strReason)
    {
        SwapOptions options;
        options.m_pFiles = pFiles;
        options.m_nGatePauseMs = 0;
        return PlaceDatabase(m_pathStaging, m_pathLive, options, strReason);
    }

    // A marker in the live folder means one build's three files, whole.
    void ExpectOneBuildUnderTheMarker(const std::string& strCase)
    {
        if (!IsFile(m_pathLive / kDataDiscMarker))
            return;
        const std::vector<std::string> vecLive = TableBytes(PathToUtf8(m_pathLive));
        EXPECT_TRUE(vecLive == m_vecOld || vecLive == m_vecNew) << strCase << ": a marker over a mixture";
    }

    std::string Setting() const { return WithSeparator(m_pathLive); }

    CTempDir m_folder;
    std::string m_strOldDb = m_folder / "old";
    std::string m_strNewDb = m_folder / "new";
    std::filesystem::path m_pathLive = m_folder.Path() / "live";
    std::filesystem::path m_pathStaging = m_pathLive / (std::string(kStagingFolderPrefix) + "1");
    std::vector<std::string> m_vecOld;
    std::vector<std::string> m_vecNew;
    std::string m_strOldAnswer;
    std::string m_strNewAnswer;
};
}  // namespace

// The files the reader tells apart: a mixture gives an answer that is neither
// database's (what a reader that does not compare the marker showed).
TEST_F(LiveSwap, AMixtureOfTheTwoDatabasesGivesAWrongAnswer)
{
    for (const char* pszNew : {"nmean.ext", "nmean.cor", "nmean.tre"})
    {
        PrepareLive();
        WriteFile(m_pathLive / pszNew, ReadFile(m_pathStaging / pszNew));
        ReaderHooks hooks;
        const std::string strAnswer = LookUpSmith(Setting(), hooks, 1);
        EXPECT_NE(strAnswer, m_strOldAnswer) << pszNew;
        EXPECT_NE(strAnswer, m_strNewAnswer) << pszNew;
    }
}

// Every step of the swap failed in turn, and every undo step after it: after each,
// a marker is over one build's files, a failure that could be undone leaves the old
// database with its marker, and one that could not keeps the marker out, says
// where each file is, and is mended by RepairSwap. (Undo put the marker back
// whatever failed before it; a live folder then held the marker over .ext and .cor
// without .tre.)
TEST_F(LiveSwap, AFailureAtEachStepAndEachUndoStepNeverLeavesAMarkerOverAMixture)
{
    PrepareLive();
    CScriptedFiles clean;
    std::string strReason;
    ASSERT_EQ(Swap(&clean, strReason), PlaceResult::Placed) << strReason;
    ExpectOneBuildUnderTheMarker("clean");
    EXPECT_EQ(TableBytes(PathToUtf8(m_pathLive)), m_vecNew);
    EXPECT_FALSE(IsFile(m_pathLive / kSwapJournalName));

    // Each failing step alone, then with each undo step that its undo reaches.
    std::vector<std::set<std::string>> vecCases;
    for (const std::string& strStep : clean.m_vecSteps)
        vecCases.push_back({strStep});
    for (const std::string& strStep : clean.m_vecSteps)
    {
        PrepareLive();
        CScriptedFiles probe;
        probe.m_setFail = {strStep};
        Swap(&probe, strReason);
        for (const std::string& strUndo : probe.m_vecSteps)
        {
            if (strUndo.rfind("undo ", 0) == 0 && strUndo != "undo journal remove")
                vecCases.push_back({strStep, strUndo});
        }
    }
    ASSERT_GT(vecCases.size(), clean.m_vecSteps.size()) << "undo steps were reached";

    for (const std::set<std::string>& setFail : vecCases)
    {
        std::string strCase;
        for (const std::string& strStep : setFail)
            strCase += "[" + strStep + "]";
        PrepareLive();
        CScriptedFiles files;
        files.m_setFail = setFail;
        std::string strWhy;
        const PlaceResult result = Swap(&files, strWhy);
        ExpectOneBuildUnderTheMarker(strCase);
        const bool bUndoFailed = setFail.size() > 1;
        switch (result)
        {
            case PlaceResult::Placed:
                EXPECT_EQ(TableBytes(PathToUtf8(m_pathLive)), m_vecNew) << strCase;
                EXPECT_TRUE(IsFile(m_pathLive / kDataDiscMarker)) << strCase;
                break;
            case PlaceResult::InUse:
            case PlaceResult::Failed:
                EXPECT_FALSE(bUndoFailed) << strCase << ": " << strWhy;
                EXPECT_EQ(TableBytes(PathToUtf8(m_pathLive)), m_vecOld) << strCase;
                EXPECT_TRUE(IsFile(m_pathLive / kDataDiscMarker)) << strCase;
                EXPECT_FALSE(IsFile(m_pathLive / kSwapJournalName)) << strCase;
                break;
            case PlaceResult::Damaged:
            {
                EXPECT_TRUE(bUndoFailed) << strCase << ": " << strWhy;
                EXPECT_FALSE(IsFile(m_pathLive / kDataDiscMarker)) << strCase << ": the marker stays out";
                EXPECT_NE(strWhy.find("nmean.tre: "), std::string::npos) << strCase << ": " << strWhy;
                EXPECT_NE(strWhy.find("ngdb.id: "), std::string::npos) << strCase << ": " << strWhy;
                ReaderHooks hooks;
                EXPECT_EQ(LookUpSmith(Setting(), hooks, 2), kBusy) << strCase;
                std::string strReport;
                const RepairResult repair = RepairSwap(m_pathLive, nullptr, strReport);
                EXPECT_TRUE(repair == RepairResult::Finished || repair == RepairResult::Undone)
                    << strCase << ": " << strReport;
                EXPECT_TRUE(IsFile(m_pathLive / kDataDiscMarker)) << strCase;
                ExpectOneBuildUnderTheMarker(strCase + " repaired");
                const std::string strAnswer = LookUpSmith(Setting(), hooks, 1);
                EXPECT_TRUE(strAnswer == m_strOldAnswer || strAnswer == m_strNewAnswer) << strCase;
                break;
            }
        }
        EXPECT_FALSE(IsFile(m_pathLive / "ngdb.id.tmp")) << strCase;
    }
}

// A reader stalled at each point of its open while a whole swap runs reads the new
// database (it had opened the old .ext, then the new .cor and .tre: a wrong
// answer); while a swap that cannot be undone holds the marker out, it reads
// nothing and creates no index (it created an empty nmean.tre that the new one
// then could not replace on Windows).
TEST_F(LiveSwap, AReaderStalledAtEachPointOfItsOpenNeverReadsAMixture)
{
    const OpenStep aSteps[] = {OpenStep::Begin, OpenStep::FolderRead, OpenStep::TextOpened,
                               OpenStep::RecordOpened, OpenStep::IndexOpened};
    for (const OpenStep stallAt : aSteps)
    {
        for (const bool bWholeSwap : {true, false})
        {
            const std::string strCase =
                std::to_string(static_cast<int>(stallAt)) + (bWholeSwap ? " whole swap" : " stuck swap");
            PrepareLive();
            ReaderHooks hooks;
            bool bDone = false;
            hooks.m_fnStep = [&](OpenStep step)
            {
                if (step != stallAt || bDone)
                    return;
                bDone = true;
                CScriptedFiles files;
                if (!bWholeSwap)
                    files.m_setFail = {"place nmean.tre", "undo nmean.tre"};
                std::string strReason;
                const PlaceResult result = Swap(&files, strReason);
                EXPECT_EQ(result, bWholeSwap ? PlaceResult::Placed : PlaceResult::Damaged) << strReason;
            };
            const std::string strAnswer = LookUpSmith(Setting(), hooks, 3);
            EXPECT_TRUE(bDone) << strCase;
            EXPECT_EQ(strAnswer, bWholeSwap ? m_strNewAnswer : std::string(kBusy)) << strCase;
            if (!bWholeSwap)
            {
                EXPECT_FALSE(IsFile(m_pathLive / "nmean.tre")) << strCase << ": no index created";
            }
        }
    }
}

// The viewer's reader takes the marker from NGPath, the folder it opens, whatever
// CDPath holds: with NGPath swapping and a marker in CDPath (the install's
// Database folder) every search passed the probe and read whatever lay in NGPath.
TEST_F(LiveSwap, AMarkerOnlyInCDPathLetsNoSearchIntoASwappingFolder)
{
    PrepareLive();
    CScriptedFiles files;
    files.m_setFail = {"place nmean.tre", "undo nmean.tre"};
    std::string strReason;
    ASSERT_EQ(Swap(&files, strReason), PlaceResult::Damaged) << strReason;
    const std::filesystem::path pathDisc = m_folder.Path() / "disc";
    std::filesystem::create_directories(pathDisc);
    WriteFile(pathDisc / kDataDiscMarker, "");
    testsupport::CTestInstallPaths paths(WithSeparator(m_folder.Path()), Setting(), WithSeparator(pathDisc));
    testsupport::CMessageBoxScript boxes;  // answers Cancel to the disc prompt
    CEngineContext context = MakeViewerContext(paths.Paths(), boxes.AsDiscPrompt());
    context.SetOpenRetry(OpenRetryPolicy{3, 0, 0});
    testsupport::CViewerSession session(context);
    EXPECT_EQ(session.Lookup("SMITH"), LookupOutcome::DiscDeclined);
    EXPECT_EQ(session.List().GetCount(), 0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kInsertDiscPrompt}) << "as a missing database";
    EXPECT_FALSE(IsFile(m_pathLive / "nmean.tre"));
}

namespace
{
// Two threads of which only one runs at a time; at each point either may go on,
// as a seeded generator decides. Waits are bounded: a stuck hand-over fails.
class CBaton
{
public:
    explicit CBaton(unsigned nSeed) : m_random(nSeed) {}

    void Wait(int nSelf)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bStuck |= !m_condition.wait_for(lock, std::chrono::seconds(20), [&] { return m_nTurn == nSelf; });
    }
    void Pass(int nSelf)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_abDone[1 - nSelf] || m_random() % 2 == 0)
            return;
        m_nTurn = 1 - nSelf;
        m_condition.notify_all();
        m_bStuck |= !m_condition.wait_for(lock, std::chrono::seconds(20), [&] { return m_nTurn == nSelf; });
    }
    void Finish(int nSelf)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_abDone[nSelf] = true;
        m_nTurn = 1 - nSelf;
        m_condition.notify_all();
    }
    bool IsDone(int nWho)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_abDone[nWho];
    }
    bool WasStuck() const { return m_bStuck; }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::mt19937 m_random;
    int m_nTurn = 0;
    bool m_abDone[2] = {false, false};
    bool m_bStuck = false;
};
}  // namespace

// Reader and writer steps interleaved at random (fixed seeds): every search gives
// the old answer, the new one, or none (the swap outlasted its attempts).
TEST_F(LiveSwap, RandomInterleavingsOfReaderAndWriterNeverGiveAMixture)
{
    constexpr int kReader = 0;
    constexpr int kWriter = 1;
    for (unsigned nSeed = 1; nSeed <= 40; ++nSeed)
    {
        PrepareLive();
        CBaton baton(nSeed);
        std::vector<std::string> vecAnswers;
        std::thread writer(
            [&]
            {
                baton.Wait(kWriter);
                CScriptedFiles files;
                // Some runs fail a step, so that undos interleave too.
                if (nSeed % 4 == 0)
                    files.m_setFail = {"place nmean.cor"};
                files.m_fnOnStep = [&](const std::string&) { baton.Pass(kWriter); };
                std::string strReason;
                Swap(&files, strReason);
                baton.Finish(kWriter);
            });
        ReaderHooks hooks;
        hooks.m_fnStep = [&](OpenStep) { baton.Pass(kReader); };
        for (int nSearch = 0; nSearch < 50 && !baton.IsDone(kWriter); ++nSearch)
            vecAnswers.push_back(LookUpSmith(Setting(), hooks, 4));
        baton.Finish(kReader);
        writer.join();
        ASSERT_FALSE(baton.WasStuck()) << "seed " << nSeed;
        vecAnswers.push_back(LookUpSmith(Setting(), hooks, 1));
        for (const std::string& strAnswer : vecAnswers)
            EXPECT_TRUE(strAnswer == m_strOldAnswer || strAnswer == m_strNewAnswer || strAnswer == kBusy)
                << "seed " << nSeed << ": " << strAnswer;
        EXPECT_EQ(vecAnswers.back(), nSeed % 4 == 0 ? m_strOldAnswer : m_strNewAnswer) << "seed " << nSeed;
    }
}
