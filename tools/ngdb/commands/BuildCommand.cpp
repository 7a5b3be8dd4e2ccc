// ngdb build: a database built from a source text, safely for a folder a viewer reads.
#include "tools/ngdb/commands/Command.h"
#include "tools/ngdb/commands/ExitStatus.h"

#include "base/Platform.h"
#include "engine/RecordFormat.h"
#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/builder/Progress.h"

namespace
{
// Turns the command line of a build into one BuildDatabase call and its result into an exit
// status. Declare must run before Run: it binds the options to the command's fields, which parsing
// then fills and Run reads. The record size is checked as text during parsing, while a missing
// source or folder is left for Run to report.
const char* const g_pszRecordSizeRange = "the record size must be a number from 1 to 256";

// The record size: a whole number in the range a record's text can have, written
// back in plain decimal (CLI11 would read a leading 0 as octal).
std::string CheckRecordSize(std::string& strValue)
{
    int nSize = 0;
    for (const char c : strValue)
    {
        // The size test comes before the next digit is added, which keeps nSize far from
        // overflowing: with a limit of 256, "99999" is refused at its fourth digit, when nSize is
        // 999. Signs and spaces are refused as non-digits.
        if (c < '0' || c > '9' || nSize > kMaxRecordTextSize)
            return g_pszRecordSizeRange;
        nSize = nSize * 10 + (c - '0');
    }
    // The loop never tests the value after the last digit, so "2569" passes through it and is
    // refused here. An empty text skips the loop altogether and needs its own test.
    if (strValue.empty() || !IsValidRecordTextSize(nSize))
        return g_pszRecordSizeRange;
    // Changes the caller's text: "0024" becomes "24".
    strValue = std::to_string(nSize);
    // CLI11 takes an empty string from a validator as success and other text as the error message.
    return std::string();
}

class CBuildCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("build a database (safe for a live folder)\n"
                        "Builds nmean.tre, nmean.cor, nmean.ext and the marker ngdb.id in DIR from SOURCE,\n"
                        "a UTF-8 text with one entry per line: NAME<TAB>EXPLANATION[<TAB>FIELD...].\n"
                        "Blank lines and lines beginning with '#' are skipped. Lines with the same name\n"
                        "(after normalisation) become consecutive records of one name, in source order.\n"
                        "A line VARIANT[, VARIANT...]: see NAME (no TAB) gives other spellings of NAME\n"
                        "keys of their own that find NAME's records.\n"
                        "DIR may be the folder a running viewer reads: the files are written beside it\n"
                        "and swapped in so that the viewer never sees a mixture of old and new files.\n"
                        "One build at a time works in DIR; a swap that a crash cut short is mended first.");
        // Bound to a list, so that a missing or second source reaches Run, which words the error
        // itself.
        app.add_option("SOURCE", m_vecSources, "the source text")->option_text("SOURCE");
        m_pOut = app.add_option("--out", m_strOut, "the database folder (created when missing)")
                     ->option_text("DIR")
                     ->group(g_pszNeededGroup);
        // transform, unlike check, passes on the text as CheckRecordSize rewrote it, and does so
        // before the conversion to a number.
        app.add_option("--record-size", m_options.m_nRecordSize,
                       "the record text size, 1 to 256 (default 24: every name fits)")
            ->transform(CLI::Validator(CheckRecordSize, "", "record size"))
            ->option_text("S");
        app.add_flag("--quiet,-q", m_options.m_bQuiet, "no progress, only errors");
        app.add_flag("--wait", m_options.m_bWait,
                     "wait for another build in DIR to finish (otherwise exit 2)");
        app.add_flag("--allow-empty", m_options.m_bAllowEmpty,
                     "let a SOURCE of no names replace a database that has names (otherwise exit 2)");
        app.footer("A bad line is reported as \"SOURCE:LINE: reason\" and nothing is written.\n"
                   "Exit status: 0 built; 2 a usage error, a bad source, files that cannot be read or\n"
                   "written, an old database held open (it then stays as it was), another build\n"
                   "working in DIR (the message names it), or a SOURCE of no names over a database\n"
                   "with names without --allow-empty (nothing written).");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        if (m_vecSources.size() != 1)
            return UsageError(pErr, "build", m_vecSources.empty() ? "no SOURCE given" : "give one SOURCE");
        // The count catches a missing --out, the second test one given with an empty value. m_pOut
        // is null until Declare has run.
        if (m_pOut->count() == 0 || m_strOut.empty())
            return UsageError(pErr, "build", "no --out DIR given");
        m_options.m_bProgress = IsTerminal(pErr);
        return ExitStatusOf(BuildDatabase(m_vecSources[0], m_strOut, m_options, pErr));
    }

private:
    // CLI11 keeps references to the bound fields and writes to them while parsing, so this object
    // must stay alive and in place until then. The option behind m_pOut belongs to the CLI::App,
    // which must still exist when Run uses it.
    std::vector<std::string> m_vecSources;
    std::string m_strOut;
    BuildOptions m_options;
    CLI::Option* m_pOut = nullptr;
};
}  // namespace

// Every build that did not end with the new database in place is trouble.
int ExitStatusOf(BuildResult result)
{
    // There is no default case, so a compiler that checks enum switches can point out a
    // BuildResult value without a case. At run time such a value would end as kExitTrouble.
    switch (result)
    {
        case BuildResult::Built:
            return kExitSuccess;
        case BuildResult::Refused:
        case BuildResult::Unreadable:
        case BuildResult::Busy:
        case BuildResult::Unwritable:
        case BuildResult::Unreplaced:
        case BuildResult::Damaged:
            break;
    }
    return kExitTrouble;
}

std::unique_ptr<CNgdbCommand> MakeBuildCommand()
{
    return std::make_unique<CBuildCommand>();
}
