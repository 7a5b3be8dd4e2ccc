// Tests of the open of one build's files between two readings of the folder: swaps landing at each of its steps, failures, attempts used up.
#include "engine/SwapGuard.h"
#include "settings/DataDisc.h"
#include "tests/settings/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace testsupport;

namespace
{
// What happens to the folder at a step of the open.
enum class FolderChange
{
    SwapDone,    // a whole swap: the marker holds a new build's line
    MarkerOut,   // a swap begins: the journal written, the marker moved out
    MarkerBack,  // that swap ends: a new build's marker in, the journal removed
};

struct Change
{
    OpenStep m_step;
    FolderChange m_change;
    bool m_bEvery;  // at every time the step is reached, not only the first
};

// A folder whose marker a test rewrites, an opener that does as its script says,
// and the trace of both: B(egin), R(ead), o(pen), A(fter: reread), c(lose), W(ait).
class COpenWorld final : public CBuildOpener
{
public:
    COpenWorld(const std::string& strOpens, const std::vector<Change>& vecChanges)
        : m_strOpens(strOpens), m_vecChanges(vecChanges), m_vecDone(vecChanges.size(), false)
    {
        Mark();
    }

    std::string Folder() const { return m_dir.AsSetting(); }
    OpenTries Tries()
    {
        OpenTries tries;
        tries.m_policy = OpenRetryPolicy{3, 0, 0};
        tries.m_pfnObserver = &COpenWorld::Observe;
        tries.m_pUser = this;
        return tries;
    }
    static std::string Marker(const FolderReading& reading)
    {
        return std::string(reinterpret_cast<const char*>(reading.m_abMarker), reading.m_nMarkerLength);
    }

    OpenAttempt OpenFiles(const FolderReading&) override
    {
        const char cOpen = m_nOpens < m_strOpens.size() ? m_strOpens[m_nOpens] : 'O';
        ++m_nOpens;
        m_strTrace += 'o';
        return cOpen == 'F' ? OpenAttempt::Failed : cOpen == 'C' ? OpenAttempt::Changed : OpenAttempt::Opened;
    }
    void CloseFiles() override { m_strTrace += 'c'; }

    std::string m_strTrace;

private:
    static void Observe(void* pUser, OpenStep step)
    {
        COpenWorld* pWorld = static_cast<COpenWorld*>(pUser);
        const char* const pszLetters = "BRoooAW";  // in the order of OpenStep
        if (step == OpenStep::Begin || step == OpenStep::FolderRead || step == OpenStep::FolderReread ||
            step == OpenStep::Waiting)
            pWorld->m_strTrace += pszLetters[static_cast<int>(step)];
        for (std::size_t i = 0; i < pWorld->m_vecChanges.size(); ++i)
        {
            const Change& change = pWorld->m_vecChanges[i];
            if (change.m_step != step || (pWorld->m_vecDone[i] && !change.m_bEvery))
                continue;
            pWorld->m_vecDone[i] = true;
            pWorld->Apply(change.m_change);
        }
    }

    void Mark() { WriteFile(m_dir.File(kDataDiscMarker), "build " + std::to_string(++m_nBuild) + "\n"); }
    void Apply(FolderChange change)
    {
        std::error_code error;
        switch (change)
        {
            case FolderChange::SwapDone:
                Mark();
                break;
            case FolderChange::MarkerOut:
                WriteFile(m_dir.File(kSwapJournalName), "swap\n");
                std::filesystem::remove(m_dir.Path() / kDataDiscMarker, error);
                break;
            case FolderChange::MarkerBack:
                Mark();
                std::filesystem::remove(m_dir.Path() / kSwapJournalName, error);
                break;
        }
    }

    CTempDir m_dir;
    std::string m_strOpens;  // each attempt's result: O(pened), F(ailed), C(hanged); then O
    std::size_t m_nOpens = 0;
    std::vector<Change> m_vecChanges;
    std::vector<bool> m_vecDone;
    int m_nBuild = 0;
};
}  // namespace

// Every point of an open where a swap may land, and how the open comes out: an
// attempt counts only when its two readings name one build, a file that fails to
// open is reported only from a folder that read the same, and the opener is never
// asked to open while a swap has the marker out.
TEST(OpenOneBuild, ASwapAtEachStepIsNeverOpenedAsOneBuild)
{
    const struct
    {
        const char* m_pszWhat;
        const char* m_pszOpens;
        std::vector<Change> m_vecChanges;
        const char* m_pszTrace;
        BuildOpen m_result;
        const char* m_pszBuild;  // the marker of the reading accepted
    } aCases[] = {
        {"a quiet folder", "", {}, "BRoA", BuildOpen::Opened, "build 1\n"},
        {"a swap done before the first reading",
         "",
         {{OpenStep::Begin, FolderChange::SwapDone, false}},
         "BRoA",
         BuildOpen::Opened,
         "build 2\n"},
        {"a swap done while the files open",
         "",
         {{OpenStep::FolderRead, FolderChange::SwapDone, false}},
         "BRoAcWBRoA",
         BuildOpen::Opened,
         "build 2\n"},
        // The second reading is taken before FolderReread is told: the files opened
        // are the first build's, and the next open sees the new one.
        {"a swap done after the second reading",
         "",
         {{OpenStep::FolderReread, FolderChange::SwapDone, false}},
         "BRoA",
         BuildOpen::Opened,
         "build 1\n"},
        {"a swap that has the marker out at the first reading",
         "",
         {{OpenStep::Begin, FolderChange::MarkerOut, false},
          {OpenStep::Waiting, FolderChange::MarkerBack, false}},
         "BcWBRoA",
         BuildOpen::Opened,
         "build 2\n"},
        {"a swap at every attempt",
         "",
         {{OpenStep::FolderRead, FolderChange::SwapDone, true}},
         "BRoAcWBRoAcWBRoAc",
         BuildOpen::Busy,
         ""},
        {"a file missing in a quiet folder", "F", {}, "BRo", BuildOpen::Failed, "build 1\n"},
        {"a file that a swap moved away meanwhile",
         "F",
         {{OpenStep::FolderRead, FolderChange::SwapDone, false}},
         "BRocWBRoA",
         BuildOpen::Opened,
         "build 2\n"},
        {"a file missing at every attempt of a swap",
         "FFF",
         {{OpenStep::FolderRead, FolderChange::SwapDone, true}},
         "BRocWBRocWBRoc",
         BuildOpen::Busy,
         ""},
        {"a swap that the opener met itself", "C", {}, "BRocWBRoA", BuildOpen::Opened, "build 1\n"},
    };
    for (const auto& test : aCases)
    {
        SCOPED_TRACE(test.m_pszWhat);
        COpenWorld world(test.m_pszOpens, test.m_vecChanges);
        FolderReading accepted{};
        EXPECT_EQ(OpenOneBuild(world.Folder().c_str(), world.Tries(), world, nullptr, &accepted),
                  test.m_result);
        EXPECT_EQ(world.m_strTrace, test.m_pszTrace);
        if (test.m_result != BuildOpen::Busy)
        {
            EXPECT_EQ(COpenWorld::Marker(accepted), test.m_pszBuild);
        }
    }
}

// The caller's own first reading stands for the first attempt's (the viewer takes it
// before its disc check), and is compared like any other; a folder whose paths do
// not fit is not read, and its files are opened once as they are.
TEST(OpenOneBuild, TakesTheCallersFirstReadingAndOpensAnUnreadableFolderAsItIs)
{
    {
        COpenWorld world("", {});
        FolderReading first{};
        ASSERT_TRUE(ReadFolder(world.Folder().c_str(), first));
        EXPECT_EQ(OpenOneBuild(world.Folder().c_str(), world.Tries(), world, &first), BuildOpen::Opened);
        EXPECT_EQ(world.m_strTrace, "RoA");
    }
    {
        COpenWorld world("", {{OpenStep::FolderRead, FolderChange::SwapDone, false}});
        FolderReading first{};
        ASSERT_TRUE(ReadFolder(world.Folder().c_str(), first));
        EXPECT_EQ(OpenOneBuild(world.Folder().c_str(), world.Tries(), world, &first), BuildOpen::Opened);
        EXPECT_EQ(world.m_strTrace, "RoAcWBRoA");
    }
    for (const char* pszOpens : {"", "F"})
    {
        for (const bool bEmpty : {true, false})
        {
            // The marker changes all the time, unseen.
            COpenWorld world(pszOpens, {{OpenStep::FolderRead, FolderChange::SwapDone, true}});
            const std::string strFolder =
                bEmpty ? std::string() : world.Folder() + std::string(kProbePathSize, 'x') + "\\";
            EXPECT_EQ(OpenOneBuild(strFolder.c_str(), world.Tries(), world),
                      *pszOpens == 'F' ? BuildOpen::Failed : BuildOpen::Opened);
            EXPECT_EQ(world.m_strTrace, *pszOpens == 'F' ? "BRo" : "BRoA") << strFolder;
        }
    }
}
