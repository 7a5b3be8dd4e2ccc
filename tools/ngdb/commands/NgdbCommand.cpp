// RunNgdb: the table of commands, the tool's options and help (CLI11), and the run of the command named.
#include "tools/ngdb/commands/NgdbCommand.h"

#include "tools/ngdb/commands/Command.h"

#include "base/MessageText.h"
#include "tools/ngdb/commands/Notices.h"
#include "tools/ngdb/commands/ProgramEdge.h"

#include <algorithm>
#include <cstring>

#include "NgVersion.h"

// The commands, in the order of the tool's help: the word that names each and
// its factory. A command is one file under commands/ that defines its factory,
// MakeNAMECommand; one line here adds it.
#define NGDB_COMMANDS(COMMAND)                                                                               \
    COMMAND(Lookup, "lookup")                                                                                \
    COMMAND(Explain, "explain")                                                                              \
    COMMAND(Build, "build")                                                                                  \
    COMMAND(Check, "check")                                                                                  \
    COMMAND(Dump, "dump")                                                                                    \
    COMMAND(Stats, "stats")                                                                                  \
    COMMAND(Diff, "diff")                                                                                    \
    COMMAND(Export, "export")                                                                                \
    COMMAND(Import, "import")                                                                                \
    COMMAND(Serve, "serve")

#define NGDB_DECLARE_FACTORY(NAME, WORD) std::unique_ptr<CNgdbCommand> Make##NAME##Command();
NGDB_COMMANDS(NGDB_DECLARE_FACTORY)
#undef NGDB_DECLARE_FACTORY

namespace
{
struct CommandEntry
{
    const char* m_pszWord;
    CommandFactory m_pfnMake;
};

#define NGDB_LIST_COMMAND(NAME, WORD) {WORD, Make##NAME##Command},
const CommandEntry g_aCommands[] = {NGDB_COMMANDS(NGDB_LIST_COMMAND)};
#undef NGDB_LIST_COMMAND

const char* const g_pszToolName = "ngdb " NG_VERSION_STRING;
const char* const g_pszToolUsage =
    "Usage: ngdb COMMAND [OPTIONS] ARGUMENTS\n"
    "       ngdb COMMAND --help | ngdb help COMMAND   help on one command\n"
    "       ngdb --version [--verbose]                the version; with the licenses\n";
const char* const g_pszExitStatus =
    "Exit status: 0 done; 1 a name not found, problems found, records left out, or\n"
    "sides that differ; 2 a usage error, a bad source, or files that cannot be read\n"
    "or written.\n";
constexpr std::size_t kHelpWidth = 80;

// The first line of a command's description (its summary in the tool's help) and the rest.
std::string SummaryOf(const std::string& strDescription)
{
    return strDescription.substr(0, strDescription.find('\n'));
}

std::string LongDescriptionOf(const std::string& strDescription)
{
    const std::size_t nEnd = strDescription.find('\n');
    return nEnd == std::string::npos ? std::string() : strDescription.substr(nEnd + 1);
}

// An option or argument as the usage line and the list show it: "--db DIR", "NAME...".
std::string OptionLabel(const CLI::Option* pOption)
{
    if (pOption->get_positional())
        return pOption->get_option_text();
    std::string strLabel =
        pOption->get_lnames().empty() ? "-" + pOption->get_snames()[0] : "--" + pOption->get_lnames()[0];
    if (!pOption->get_option_text().empty())
        strLabel += " " + pOption->get_option_text();
    return strLabel;
}

// Text flowed into the columns from nIndent to 80, its lines after the first
// indented by nIndent (a line break in strText is a space).
std::string Wrapped(const std::string& strText, std::size_t nIndent)
{
    const std::size_t nWidth = kHelpWidth > nIndent + 30 ? kHelpWidth - nIndent : 30;
    std::string strOut;
    std::size_t nLine = 0;
    std::size_t nAt = 0;
    while (nAt < strText.size())
    {
        const std::size_t nStart = strText.find_first_not_of(" \n", nAt);
        if (nStart == std::string::npos)
            break;
        const std::size_t nEnd = std::min(strText.find_first_of(" \n", nStart), strText.size());
        const std::string strWord = strText.substr(nStart, nEnd - nStart);
        if (nLine > 0 && nLine + 1 + strWord.size() > nWidth)
        {
            strOut += "\n" + std::string(nIndent, ' ');
            nLine = 0;
        }
        else if (nLine > 0)
        {
            strOut += ' ';
            ++nLine;
        }
        strOut += strWord;
        nLine += strWord.size();
        nAt = nEnd;
    }
    return strOut;
}

// The declared arguments and options of a command, in its order, without --help.
std::vector<const CLI::Option*> DeclaredOptions(const CLI::App* pApp)
{
    std::vector<const CLI::Option*> vecOptions;
    for (const CLI::Option* pOption : pApp->get_options())
    {
        if (pOption->get_name() != "--help")
            vecOptions.push_back(pOption);
    }
    return vecOptions;
}

// The help of a command, made from what it declares: the usage line from its
// arguments and options (wrapped within 80 columns), the description, each
// argument and option with its description, the footer.
class CHelpFormatter final : public CLI::Formatter
{
public:
    std::string make_help(const CLI::App* pApp, std::string strName, CLI::AppFormatMode) const override
    {
        std::string strHelp = make_usage(pApp, strName) + "\n";
        const std::string strLong = LongDescriptionOf(pApp->get_description());
        if (!strLong.empty())
            strHelp += strLong + "\n\n";
        const std::vector<const CLI::Option*> vecOptions = DeclaredOptions(pApp);
        std::size_t nColumn = 0;
        for (const CLI::Option* pOption : vecOptions)
            nColumn = std::max(nColumn, OptionLabel(pOption).size());
        nColumn += 4;
        for (const CLI::Option* pOption : vecOptions)
        {
            std::string strLabel = "  " + OptionLabel(pOption);
            strLabel.resize(nColumn, ' ');
            strHelp += strLabel + Wrapped(pOption->get_description(), nColumn) + "\n";
        }
        if (!pApp->get_footer().empty())
            strHelp += "\n" + pApp->get_footer() + "\n";
        return strHelp;
    }

    // "Usage: ngdb COMMAND" and the command's arguments and options, those it
    // needs bare and the others in brackets, continued under the first.
    std::string make_usage(const CLI::App* pApp, std::string strName) const override
    {
        const std::string strLead = "Usage: " + strName;
        std::string strUsage = strLead;
        std::size_t nColumn = strUsage.size();
        for (const CLI::Option* pOption : DeclaredOptions(pApp))
        {
            std::string strItem = OptionLabel(pOption);
            if (!pOption->get_positional() && pOption->get_group() != g_pszNeededGroup)
                strItem = "[" + strItem + "]";
            if (nColumn + 1 + strItem.size() > kHelpWidth && nColumn > strLead.size())
            {
                strUsage += "\n" + std::string(strLead.size(), ' ');
                nColumn = strLead.size();
            }
            strUsage += " " + strItem;
            nColumn += 1 + strItem.size();
        }
        return strUsage + "\n";
    }
};

// An option that answers --help: CLI11's own would stop the parse at the first
// error before it; this one is looked at whatever else went wrong.
CLI::Option* AddHelpFlag(CLI::App& app)
{
    app.set_help_flag();
    return app.add_flag("-h,--help", "print this help");
}

// A command of the table, declared on options of its own (those of "ngdb WORD").
class CDeclaredCommand
{
public:
    explicit CDeclaredCommand(const CommandEntry& entry)
        : m_pCommand(entry.m_pfnMake()), m_app("", entry.m_pszWord)
    {
        m_app.formatter(std::make_shared<CHelpFormatter>());
        m_app.allow_windows_style_options(false);
        m_pHelp = AddHelpFlag(m_app);
        m_pCommand->Declare(m_app);
    }

    std::string Help() const
    {
        return m_app.get_formatter()->make_help(&m_app, "ngdb " + m_app.get_name(),
                                                CLI::AppFormatMode::Normal);
    }

    std::string Summary() const { return SummaryOf(m_app.get_description()); }

    // Parses the arguments after the command's word and runs it: its help when
    // --help stands among them (whatever else is wrong), a usage error when they
    // do not parse.
    int Run(const std::vector<std::string>& vecArgs, const CommandStreams& streams)
    {
        std::string strError;
        try
        {
            // CLI11 takes the arguments last first.
            m_app.parse(std::vector<std::string>(vecArgs.rbegin(), vecArgs.rend() - 1));
        }
        catch (const CLI::ParseError& error)
        {
            strError = error.what();
        }
        if (m_pHelp->count() > 0)
        {
            Write(streams.m_pOut, Help());
            return kExitSuccess;
        }
        if (!strError.empty())
            return UsageError(streams.m_pErr, m_app.get_name().c_str(), strError);
        return m_pCommand->Run(streams);
    }

private:
    std::unique_ptr<CNgdbCommand> m_pCommand;
    CLI::App m_app;
    CLI::Option* m_pHelp = nullptr;
};

const CommandEntry* FindCommand(const std::string& strWord)
{
    for (const CommandEntry& entry : g_aCommands)
    {
        if (strWord == entry.m_pszWord)
            return &entry;
    }
    return nullptr;
}

// The tool's help: its usage and each command of the table with its summary.
std::string ToolHelp()
{
    std::string strHelp = std::string(g_pszToolName) +
                          ": the glossary keeper's tool for the Names Glossary database\n\n" +
                          g_pszToolUsage + "\nCommands:\n";
    std::size_t nColumn = 0;
    for (const CommandEntry& entry : g_aCommands)
        nColumn = std::max(nColumn, std::strlen(entry.m_pszWord));
    nColumn += 4;
    for (const CommandEntry& entry : g_aCommands)
    {
        std::string strName = std::string("  ") + entry.m_pszWord;
        strName.resize(nColumn, ' ');
        strHelp += strName + CDeclaredCommand(entry).Summary() + "\n";
    }
    return strHelp + "\n" + g_pszExitStatus;
}

int UnknownCommand(std::FILE* pErr, const std::string& strWord)
{
    std::fprintf(pErr, "ngdb: unknown command '%s'\nTry 'ngdb --help'.\n", EscapeForMessage(strWord).c_str());
    return kExitTrouble;
}

// The run of the command line, before the check of what it wrote.
int RunCommandLine(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr)
{
    if (vecArgs.empty())
    {
        Write(pErr, ToolHelp());
        return kExitTrouble;
    }
    const CommandStreams streams{pIn, pOut, pErr};
    if (const CommandEntry* pEntry = FindCommand(vecArgs[0]))
        return CDeclaredCommand(*pEntry).Run(vecArgs, streams);

    // The tool's own options: --version [--verbose], and help as --help or "help",
    // with a command's word for that command's help.
    CLI::App tool("", "ngdb");
    tool.allow_windows_style_options(false);
    CLI::Option* pHelp = AddHelpFlag(tool);
    CLI::Option* pVersion = tool.add_flag("--version", "print the version");
    CLI::Option* pVerbose =
        tool.add_flag("--verbose", "with --version: our license and the components' notices");
    std::vector<std::string> vecWords;
    tool.add_option("WORD", vecWords);
    std::string strError;
    std::string strUnknown = vecArgs[0];
    try
    {
        tool.parse(std::vector<std::string>(vecArgs.rbegin(), vecArgs.rend()));
    }
    catch (const CLI::ParseError& error)
    {
        strError = error.what();
        const std::vector<std::string> vecRemaining = tool.remaining();
        if (!vecRemaining.empty())
            strUnknown = vecRemaining.front();
    }
    if (pVersion->count() > 0)
    {
        // "--version" or "--version --verbose", and nothing else.
        if (!strError.empty() || pVersion->count() != 1 || pVerbose->count() > 1 ||
            vecArgs.size() != 1 + pVerbose->count())
        {
            Write(pErr, "ngdb --version: the only option is --verbose\nTry 'ngdb --help'.\n");
            return kExitTrouble;
        }
        Write(pOut,
              pVerbose->count() > 0 ? VerboseVersionText(g_pszToolName) : std::string(g_pszToolName) + "\n");
        return kExitSuccess;
    }
    const bool bHelpWord = !vecWords.empty() && vecWords[0] == "help";
    if ((pHelp->count() > 0 || bHelpWord) && strError.empty())
    {
        const std::size_t nTopic = bHelpWord ? 1 : 0;
        if (vecWords.size() <= nTopic)
        {
            Write(pOut, ToolHelp());
            return kExitSuccess;
        }
        const CommandEntry* pEntry = FindCommand(vecWords[nTopic]);
        if (pEntry == nullptr)
            return UnknownCommand(pErr, vecWords[nTopic]);
        Write(pOut, CDeclaredCommand(*pEntry).Help());
        return kExitSuccess;
    }
    return UnknownCommand(pErr, strUnknown);
}
}  // namespace

int RunNgdb(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr)
{
    return StatusAfterOutput(RunCommandLine(vecArgs, pIn, pOut, pErr), pOut, pErr);
}
