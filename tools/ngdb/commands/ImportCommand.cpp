// ngdb import: another program's dictionary (StarDict, dictd, TSV) written as source text for ngdb build.
#include "tools/ngdb/commands/Command.h"
#include "tools/ngdb/commands/ExitStatus.h"

#include "base/Platform.h"
#include "tools/ngdb/builder/Progress.h"
#include "tools/ngdb/formats/Import.h"

namespace
{
// Turns another program's dictionary into source text by filling an ImportOptions and passing it
// with FILE to ImportGlossary. The option checks refuse unknown names during parsing; Run then
// tests what depends on several options together, such as an encoding given for StarDict.
// ImportedFiles derives from FILE the names of the files that lie beside it, so that the source
// cannot be written over one of them. It needs the format in m_options, which Run stores first.
class CImportCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("a StarDict, dictd or TSV glossary as source\n"
                        "Writes the entries of another program's dictionary as source text for ngdb build:\n"
                        "FILE is the .ifo (StarDict), the .index (dictd) or the TSV file; the .idx and the\n"
                        ".dict.dz or .dict lie beside it. Text is converted to code page 1252 when built;\n"
                        "HTML and other markup is reduced to plain text. A name written in small letters\n"
                        "only is put in capitals over the whole code page, accented letters too. A record\n"
                        "that a source cannot hold (a character outside code page 1252, a name or answer\n"
                        "longer than the viewer holds) is left out and reported with its place. A SOURCE\n"
                        "of \"-\" is standard output.");
        m_pFormat = app.add_option("--format", m_strFormat, "the format of FILE")
                        ->check(CLI::Validator(CheckImportFormat, "", "format"))
                        ->option_text("stardict|dictd|tsv")
                        ->group(g_pszNeededGroup);
        app.add_option("FILE", m_vecInputs, "the dictionary's .ifo, .index or TSV file")->option_text("FILE");
        app.add_option("--out", m_options.m_strOut, "the source file to write")
            ->option_text("SOURCE")
            ->group(g_pszNeededGroup);
        // The pointer is kept because an encoding that was not given must stay distinct from one
        // that was: only the second replaces what ImportOptions starts with.
        m_pEncoding = app.add_option("--encoding", m_strEncoding,
                                     "dictd and TSV: the files' encoding (default: dictd's own\n"
                                     "00-database-utf8 entry tells, UTF-8 or else Latin-1; TSV UTF-8)")
                          ->check(CLI::Validator(CheckEncoding, "", "encoding"))
                          ->option_text("utf-8|latin-1|cp1252");
        app.add_flag("--strict", m_options.m_bStrict,
                     "refuse the import (write nothing) when any record would be left out");
        app.add_flag("--quiet,-q", m_bQuiet, "no progress, only errors");
        app.footer("Exit status: 0 every entry imported; 1 entries left out (reported); 2 a usage\n"
                   "error, damaged or unreadable input, entries left out with --strict, or no entry\n"
                   "to write (none in FILE or every one left out); after these nothing is written.");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        // JSON cannot arrive here although ParseExchangeFormat knows it, because CheckImportFormat
        // has already refused it.
        if (m_pFormat->count() == 0 || !ParseExchangeFormat(m_strFormat, m_options.m_format))
            return UsageError(pErr, "import", "give --format stardict, dictd or tsv");
        if (m_vecInputs.size() != 1)
            return UsageError(pErr, "import", "give one FILE");
        if (m_options.m_strOut.empty())
            return UsageError(pErr, "import", "no --out SOURCE given");
        if (m_pEncoding->count() > 0)
        {
            // Giving the option at all is refused for StarDict, even with the value utf-8.
            if (m_options.m_format == ExchangeFormat::StarDict)
                return UsageError(
                    pErr, "import",
                    "--encoding is for dictd and TSV (StarDict's files are UTF-8 by definition)");
            TextEncoding encoding = TextEncoding::Utf8;
            // CheckEncoding accepted this text during parsing, so the result needs no test.
            ParseTextEncoding(m_strEncoding, encoding);
            m_options.m_encoding = encoding;
        }
        // "-" stands for standard output and not for a file of that name, so the file checks are
        // skipped. Export reaches the same end with an empty list of outputs.
        if (m_options.m_strOut != "-" &&
            !OutputsAreNotInputs("import", {m_options.m_strOut}, ImportedFiles(), pErr))
            return kExitTrouble;
        m_options.m_bProgress = !m_bQuiet && IsTerminal(pErr);
        return ExitStatusOf(ImportGlossary(m_vecInputs[0], m_options, streams.m_pOut, pErr));
    }

private:
    // FILE and the files read beside it: a StarDict's .idx and text, a dictd's text.
    std::vector<std::string> ImportedFiles() const
    {
        const std::string& strFile = m_vecInputs[0];
        auto Base = [&](const std::string& strSuffix)
        {
            // The size is compared first because the subtraction in the next line is unsigned and
            // would wrap round for a name shorter than the suffix. A name that is nothing but the
            // suffix is kept whole, so the base is never empty on that account.
            const bool bSuffixed =
                strFile.size() > strSuffix.size() &&
                strFile.compare(strFile.size() - strSuffix.size(), strSuffix.size(), strSuffix) == 0;
            // For "words.ifo" the suffix takes 4 of 9 characters and "words" remains, which leads
            // to words.idx. A name without the suffix is kept whole, so "words.txt" leads to
            // words.txt.idx.
            return bSuffixed ? strFile.substr(0, strFile.size() - strSuffix.size()) : strFile;
        };
        if (m_options.m_format == ExchangeFormat::StarDict)
        {
            const std::string strBase = Base(".ifo");
            // The text may be compressed or plain, so both names are listed. One that does not
            // exist matches no output and does no harm in the check.
            return {strFile, strBase + ".idx", strBase + ".dict.dz", strBase + ".dict"};
        }
        if (m_options.m_format == ExchangeFormat::Dictd)
        {
            const std::string strBase = Base(".index");
            return {strFile, strBase + ".dict.dz", strBase + ".dict"};
        }
        // A TSV glossary is a single file with nothing beside it.
        return {strFile};
    }

    static std::string CheckImportFormat(std::string& strValue)
    {
        ExchangeFormat format = ExchangeFormat::StarDict;
        // JSON can be exported but not imported, so a name that parses is still refused here, with
        // the message "unknown format 'json' (use stardict, dictd or tsv)".
        if (ParseExchangeFormat(strValue, format) && format != ExchangeFormat::Json)
            return std::string();
        return "unknown format '" + strValue + "' (use stardict, dictd or tsv)";
    }

    // Only judges the text; Run parses it again when the option was given.
    static std::string CheckEncoding(std::string& strValue)
    {
        TextEncoding encoding = TextEncoding::Utf8;
        if (ParseTextEncoding(strValue, encoding))
            return std::string();
        return "unknown encoding '" + strValue + "' (use utf-8, latin-1 or cp1252)";
    }

    std::vector<std::string> m_vecInputs;
    std::string m_strFormat;
    std::string m_strEncoding;
    CLI::Option* m_pEncoding = nullptr;
    bool m_bQuiet = false;
    ImportOptions m_options;
    CLI::Option* m_pFormat = nullptr;
};
}  // namespace

// Entries left out are a finding when the source was written without them; under
// --strict nothing is written, and that is trouble.
int ExitStatusOf(ImportResult result)
{
    // NothingKept is trouble and not a finding, although its entries may only have been left out,
    // because no source comes of it. EntriesLeftOut is the one outcome that gives status 1.
    switch (result)
    {
        case ImportResult::Imported:
            return kExitSuccess;
        case ImportResult::EntriesLeftOut:
            return kExitFindings;
        case ImportResult::BadInput:
        case ImportResult::RefusedStrict:
        case ImportResult::NothingKept:
        case ImportResult::OutputFailed:
            break;
    }
    return kExitTrouble;
}

std::unique_ptr<CNgdbCommand> MakeImportCommand()
{
    return std::make_unique<CImportCommand>();
}
