// ngdb diff: the names added, removed and changed between two glossaries, in text or JSON.
#include "tools/ngdb/commands/Command.h"
#include "tools/ngdb/commands/ExitStatus.h"

#include "tools/ngdb/inspect/DbDiff.h"

namespace
{
// Compares two glossaries by passing both paths, the chosen format and the output stream to
// RunDiffOf. Declare binds m_vecSides and m_strFormat to the options, and parsing fills them, so
// both must happen before Run. The DiffResult that comes back decides whether a reason is printed
// on pErr, and ExitStatusOf turns it into the exit status.
class CDiffCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("names added, removed and changed\n"
                        "Compares two glossaries, each a source file or a database folder: the names\n"
                        "added, removed and changed, in key order, with their old and new records as\n"
                        "source lines, in the style of a unified diff.");
        app.add_option("SIDE", m_vecSides, "OLD and NEW, each a source file or a database folder")
            ->option_text("OLD NEW");
        AddFormatOption(app, m_strFormat, false, "text (default) or json");
        app.footer("Exit status: 0 the same; 1 different; 2 a side that cannot be read.");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        // The positional option is a vector and sets no limit of its own, so none, one or three
        // sides are refused here.
        if (m_vecSides.size() != 2)
            return UsageError(pErr, "diff", "give two sides, OLD and NEW");
        std::string strReason;
        const DiffResult result =
            RunDiffOf(m_vecSides[0], m_vecSides[1], FormatNamed(m_strFormat) == OutputFormat::Json,
                      DiffOptions(), streams.m_pOut, strReason);
        if (result == DiffResult::Unreadable)
            std::fprintf(pErr, "ngdb diff: %s\n", strReason.c_str());
        return ExitStatusOf(result);
    }

private:
    std::vector<std::string> m_vecSides;
    std::string m_strFormat;
};
}  // namespace

// A difference is a finding and not trouble, so a script can tell 1, the sides differ, from 2, a
// side could not be read. Unreadable leaves the switch and shares the final return.
int ExitStatusOf(DiffResult result)
{
    switch (result)
    {
        case DiffResult::Same:
            return kExitSuccess;
        case DiffResult::Different:
            return kExitFindings;
        case DiffResult::Unreadable:
            break;
    }
    return kExitTrouble;
}

std::unique_ptr<CNgdbCommand> MakeDiffCommand()
{
    return std::make_unique<CDiffCommand>();
}
