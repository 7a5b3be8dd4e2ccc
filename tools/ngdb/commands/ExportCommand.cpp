// ngdb export: the glossary written for other dictionary programs (StarDict, dictd, TSV, JSON).
#include "tools/ngdb/commands/Command.h"
#include "tools/ngdb/commands/ExitStatus.h"

#include "base/Platform.h"
#include "tools/ngdb/builder/Progress.h"
#include "tools/ngdb/formats/Export.h"

namespace
{
// Writes a glossary in one of four exchange formats by filling an ExportOptions and passing it to
// ExportGlossary. Parsing stores some options straight into m_options; Run adds the format, the
// compression and the progress setting. Run first refuses incomplete or contradictory options,
// then makes sure that no output would replace an input, and only then starts the export.
// OutputFiles works from m_options, so the format and compression must be settled before it is
// called.
class CExportCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("the glossary for StarDict, dictd, TSV, JSON\n"
                        "Writes the glossary of a database folder (or a source file) for other dictionary\n"
                        "programs, every record of every name, in UTF-8; the same glossary always gives\n"
                        "the same bytes.\n"
                        "  stardict  PATH.ifo, PATH.idx and PATH.dict.dz (StarDict 3.0.0: sdcv, GoldenDict)\n"
                        "  dictd     PATH.index and PATH.dict.dz (dictd, GoldenDict)\n"
                        "  tsv       PATH: one line per record, NAME<TAB>FIELD..., as ngdb build reads it\n"
                        "  json      PATH: [{\"name\", \"records\": [{\"name\", \"fields\"}]}]\n"
                        "A PATH of \"-\" writes TSV or JSON on standard output.");
        app.add_option("INPUT", m_vecInputs, "a database folder or a source file")->option_text("DIR|SOURCE");
        // The group only changes where the help shows the option; CLI11 does not demand it. The
        // pointer is kept so that Run can see from the count whether it was given.
        m_pFormat = app.add_option("--format", m_strFormat, "the format to write")
                        ->check(CLI::Validator(CheckExportFormat, "", "format"))
                        ->option_text("stardict|dictd|tsv|json")
                        ->group(g_pszNeededGroup);
        app.add_option("--out", m_options.m_strOut, "the files' path (without extension), or the file")
            ->option_text("PATH")
            ->group(g_pszNeededGroup);
        app.add_option("--name", m_options.m_strName,
                       "the dictionary's name (StarDict's book name, dictd's short name)")
            ->option_text("TEXT");
        app.add_option("--info", m_options.m_strInfo,
                       "its description (StarDict's description, dictd's 00-database-info)")
            ->option_text("TEXT");
        app.add_option("--url", m_options.m_strUrl,
                       "where it comes from (dictd's 00-database-url, StarDict's website)")
            ->option_text("TEXT");
        app.add_flag("--no-compress", m_bNoCompress, "a plain PATH.dict instead of PATH.dict.dz");
        app.add_flag("--quiet,-q", m_bQuiet, "no progress, only errors");
        app.footer("Exit status: 0 written; 2 a usage error, an input that cannot be read, or files\n"
                   "that cannot be written (then nothing is replaced).");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        // The parse is what stores the format in m_options, and the tests below and OutputFiles
        // depend on it.
        if (m_pFormat->count() == 0 || !ParseExchangeFormat(m_strFormat, m_options.m_format))
            return UsageError(pErr, "export", "give --format stardict, dictd, tsv or json");
        if (m_vecInputs.size() != 1)
            return UsageError(pErr, "export", "give one database folder or source file");
        if (m_options.m_strOut.empty())
            return UsageError(pErr, "export", "no --out PATH given");
        // StarDict makes three files and dictd two, which one output stream cannot hold apart.
        if (m_options.m_strOut == "-" &&
            (m_options.m_format == ExchangeFormat::StarDict || m_options.m_format == ExchangeFormat::Dictd))
            return UsageError(pErr, "export", "StarDict and dictd exports are files: give --out PATH");
        // This must come before OutputFiles, which reads m_bCompress to choose between .dict.dz
        // and .dict.
        m_options.m_bCompress = !m_bNoCompress;
        // A folder as input is expanded to its table files and marker, so an output that names one
        // of them is refused before ExportGlossary is called.
        if (!OutputsAreNotInputs("export", OutputFiles(), InputFilesOf(m_vecInputs[0]), pErr))
            return kExitTrouble;
        // Progress is shown only on a terminal, so a log file that takes pErr stays free of it
        // even without --quiet.
        m_options.m_bProgress = !m_bQuiet && IsTerminal(pErr);
        return ExitStatusOf(ExportGlossary(m_vecInputs[0], m_options, streams.m_pOut, pErr));
    }

private:
    // The files the export writes (none on standard output).
    std::vector<std::string> OutputFiles() const
    {
        const std::string& strOut = m_options.m_strOut;
        // With --out gloss, StarDict gives gloss.ifo, gloss.idx and gloss.dict.dz, and dictd gives
        // gloss.index and gloss.dict.dz. With --no-compress the last one is gloss.dict in both.
        const std::string strDict = strOut + (m_options.m_bCompress ? ".dict.dz" : ".dict");
        switch (m_options.m_format)
        {
            case ExchangeFormat::StarDict:
                return {strOut + ".ifo", strOut + ".idx", strDict};
            case ExchangeFormat::Dictd:
                return {strOut + ".index", strDict};
            case ExchangeFormat::Tsv:
            case ExchangeFormat::Json:
                break;
        }
        // TSV and JSON use PATH as it stands, with no extension added. For "-" the list is empty,
        // so OutputsAreNotInputs has nothing to test and passes.
        return strOut == "-" ? std::vector<std::string>() : std::vector<std::string>{strOut};
    }

    // Only judges the value while CLI11 parses. The format found here is dropped, and Run parses
    // the same text again to store it.
    static std::string CheckExportFormat(std::string& strValue)
    {
        ExchangeFormat format = ExchangeFormat::StarDict;
        if (ParseExchangeFormat(strValue, format))
            return std::string();
        return "unknown format '" + strValue + "' (use stardict, dictd, tsv or json)";
    }

    std::vector<std::string> m_vecInputs;
    std::string m_strFormat;
    bool m_bNoCompress = false;
    bool m_bQuiet = false;
    ExportOptions m_options;
    CLI::Option* m_pFormat = nullptr;
};
}  // namespace

// An export has no findings: a refused input and files that could not be written both end as
// kExitTrouble.
int ExitStatusOf(ExportResult result)
{
    switch (result)
    {
        case ExportResult::Exported:
            return kExitSuccess;
        case ExportResult::InputRefused:
        case ExportResult::NotWritten:
            break;
    }
    return kExitTrouble;
}

std::unique_ptr<CNgdbCommand> MakeExportCommand()
{
    return std::make_unique<CExportCommand>();
}
