// Tests of the exit statuses that ngdb's commands make of the outcomes the parts below them report.
#include "tools/ngdb/commands/ExitStatus.h"
#include "tools/ngdb/commands/NgdbCommand.h"

#include <gtest/gtest.h>

namespace
{
// The outcomes that no run of the tool in the tests reaches: a folder or lock that
// cannot be made, an old database held open (Windows), a swap that cannot be mended
// or undone, an import's output that cannot be written, and what ends a server
// before or while it serves. The statuses are those that docs/ngdb.md and each
// command's help give.
TEST(ExitStatus, OutcomesThatNoRunReachesGiveTheirDocumentedStatus)
{
    const struct
    {
        const char* m_pszWhat;
        int m_nStatus;
        int m_nExpected;
    } aCases[] = {
        {"build: unwritable", ExitStatusOf(BuildResult::Unwritable), kExitTrouble},
        {"build: old database held open", ExitStatusOf(BuildResult::Unreplaced), kExitTrouble},
        {"build: swap damaged", ExitStatusOf(BuildResult::Damaged), kExitTrouble},
        {"import: output failed", ExitStatusOf(ImportResult::OutputFailed), kExitTrouble},
        {"serve: folder unopened", ExitStatusOf(ServeResult::FolderUnopened), kExitTrouble},
        {"serve: address unbound", ExitStatusOf(ServeResult::AddressUnbound), kExitTrouble},
        {"serve: event loop failed", ExitStatusOf(ServeResult::LoopFailed), kExitTrouble},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.m_nStatus, c.m_nExpected) << c.m_pszWhat;
}
}  // namespace
