// RunNgdb: the subcommands, their options (CLI11) and their output, over the builder, checker, dumper and lookup.
#include "tools/ngdb/NgdbCommand.h"

#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "settings/DataDisc.h"
#include "tools/ngdb/ByteWriter.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbBuilder.h"
#include "tools/ngdb/DbChecker.h"
#include "tools/ngdb/DbDiff.h"
#include "tools/ngdb/DbDumper.h"
#include "tools/ngdb/DbLookup.h"
#include "tools/ngdb/DictExport.h"
#include "tools/ngdb/DictGlossary.h"
#include "tools/ngdb/DictImport.h"
#include "tools/ngdb/DictServer.h"
#include "tools/ngdb/FileIo.h"
#include "tools/ngdb/KeeperQueries.h"
#include "tools/ngdb/LiveFolder.h"
#include "tools/ngdb/LookupOutput.h"
#include "tools/ngdb/NameInput.h"
#include "tools/ngdb/NearMatch.h"
#include "tools/ngdb/Notices.h"
#include "tools/ngdb/Progress.h"
#include "tools/ngdb/TableImage.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NgVersion.h"

// Turns an argument list into one run of a subcommand and gives back its exit status. RunNgdb
// picks a Run function by the first word; that function binds local variables to a CCommandLine,
// parses, answers help, checks the values that need a clearer message than the library's, and
// calls the module that does the work. Results go to pOut and messages to pErr, both passed in by
// the caller. Help has to be asked straight after a successful Parse and before a value is used,
// because Parse also succeeds when help was asked beside a wrong option.
#define NGDB_VERSION NG_VERSION_STRING

namespace
{
// NGDB_VERSION is joined to its neighbours as an adjacent string literal, so NG_VERSION_STRING has
// to be a quoted literal; a variable or a function call would not compile here. The exit statuses
// named at the end are the contract that the Run functions keep with kExitSuccess, kExitFindings
// and kExitTrouble.
const char* const g_pszToolHelp =
    "ngdb " NGDB_VERSION ": the glossary keeper's tool for the Names Glossary database\n"
    "\n"
    "Usage:\n"
    "  ngdb lookup [--db DIR] [OPTIONS] NAME...       look names up as the viewer does\n"
    "  ngdb lookup [--db DIR] --prefix PREFIX         list the names that begin with PREFIX\n"
    "  ngdb explain [--db DIR] NAME                   why a name is or is not found\n"
    "  ngdb build SOURCE --out DIR [--record-size S]  build a database (safe for a live folder)\n"
    "  ngdb check DIR                                 verify a database completely\n"
    "  ngdb dump DIR                                  write a database back as source text\n"
    "  ngdb stats DIR [--format json]                 figures about a database\n"
    "  ngdb diff OLD NEW [--format json]              names added, removed and changed\n"
    "  ngdb export DIR --format F --out PATH          the glossary for StarDict, dictd, TSV, JSON\n"
    "  ngdb import --format F FILE --out SOURCE       a StarDict, dictd or TSV glossary as source\n"
    "  ngdb serve DIR... [--listen ADDRESS:PORT]      serve databases over DICT (RFC 2229)\n"
    "  ngdb COMMAND --help                            help on one command\n"
    "  ngdb --version [--verbose]                     the version; with the licenses\n"
    "\n"
    "Exit status: 0 done; 1 a name not found, problems found, or sides that differ;\n"
    "2 a usage error, a bad source, or files that cannot be read or written.\n";

// The figures in this text are written by hand. The default of 5 suggestions stands in
// LookupOptions::m_nNearCount and the meaning of a missing --limit in RunLookup, so a change there
// needs a change here.
const char* const g_pszLookupHelp =
    "Usage: ngdb lookup [--db DIR] [--format text|tsv|json] [--all] [--raw] [--near]\n"
    "                   [--near-count N] [--from FILE] NAME...\n"
    "       ngdb lookup [--db DIR] [--format text|tsv|json] --prefix PREFIX [--limit N]\n"
    "\n"
    "Looks each NAME up exactly as the viewer does and prints the answer it paints,\n"
    "\"The name, \", the name in capitals and the entry text, on one line.\n"
    "A NAME of \"-\" reads names from standard input, one per line.\n"
    "\n"
    "  --db DIR          the database folder (default: the environment variable NGDB_DIR)\n"
    "  --format F        text (default), tsv (NAME, found|missing, ANSWER[, NEAR]) or\n"
    "                    json (one object per line)\n"
    "  --from FILE       read names from FILE, one per line, after the NAME arguments\n"
    "  --all             also every record of the name's range with its fields\n"
    "  --raw             take NAME's bytes as they are (code page 1252) and print the\n"
    "                    stored bytes unchanged in text; otherwise UTF-8 in and out\n"
    "  --near            for a name not found, suggest names within two edits, then\n"
    "                    names that sound alike (American and Daitch-Mokotoff Soundex)\n"
    "  --near-count N    at most N suggestions (default 5)\n"
    "  --prefix PREFIX   list the names that begin with PREFIX, in key order\n"
    "  --limit N         list at most N names with --prefix (default: all)\n"
    "\n"
    "A name that is not found prints \"NAME: Name not found.\" on standard error\n"
    "(and its suggestions after it, in text).\n"
    "Exit status: 0 every name found (--prefix: a name listed); 1 a name not found,\n"
    "empty, longer than 23 characters or not in code page 1252; 2 a usage error or a\n"
    "database that cannot be opened.\n";

const char* const g_pszExplainHelp =
    "Usage: ngdb explain [--db DIR] [--format text|json] NAME\n"
    "\n"
    "Shows why NAME is or is not found: the name as typed, its key (with its bytes),\n"
    "whether the viewer's box and a key can hold it, the path of the search through\n"
    "the index (node offsets, keys compared, branch taken), the range found, the\n"
    "record and text-line offsets, and the keys just before and after it.\n"
    "Exit status: 0 found; 1 not found; 2 a usage error or a database that cannot be\n"
    "opened.\n";

// The range 1 to 256 is also spelled out in two messages of RunBuild, and the test itself is
// IsValidRecordTextSize; the three texts and the test have to change together.
const char* const g_pszBuildHelp =
    "Usage: ngdb build SOURCE --out DIR [--record-size S] [--quiet] [--wait]\n"
    "\n"
    "Builds nmean.tre, nmean.cor, nmean.ext and the marker ngdb.id in DIR from SOURCE,\n"
    "a UTF-8 text with one entry per line: NAME<TAB>EXPLANATION[<TAB>FIELD...].\n"
    "Blank lines and lines beginning with '#' are skipped. Lines with the same name\n"
    "(after normalisation) become consecutive records of one name, in source order.\n"
    "DIR may be the folder a running viewer reads: the files are written beside it\n"
    "and swapped in so that the viewer never sees a mixture of old and new files.\n"
    "One build at a time works in DIR; a swap that a crash cut short is mended first.\n"
    "\n"
    "  --out DIR          the database folder (created when missing)\n"
    "  --record-size S    the record text size, 1 to 256 (default 24: every name fits)\n"
    "  --quiet            no progress, only errors\n"
    "  --wait             wait for another build in DIR to finish (otherwise exit 2)\n"
    "\n"
    "A bad line is reported as \"SOURCE:LINE: reason\" and nothing is written.\n"
    "Exit status: 0 built; 2 a usage error, a bad source, files that cannot be read or\n"
    "written, an old database held open (it then stays as it was), or another build\n"
    "working in DIR (the message names it).\n";

const char* const g_pszCheckHelp =
    "Usage: ngdb check DIR\n"
    "\n"
    "Verifies the database in DIR completely: the index (mark byte, header, every node\n"
    "reached once, key counts, keys NUL-terminated, normalised and in order, ranges\n"
    "inside the record file), the record file (record size, geometry, texts, text\n"
    "offsets), the lines the records point at, records that no name reaches, and the\n"
    "marker ngdb.id. First mends a swap that a crash cut short, and names folders that\n"
    "builds left behind. Prints one line per problem, then a summary line.\n"
    "Exit status: 0 sound; 1 problems found; 2 files that cannot be read.\n";

const char* const g_pszDumpHelp =
    "Usage: ngdb dump DIR\n"
    "\n"
    "Writes the database in DIR back as source text (UTF-8) on standard output, one\n"
    "line per record in record order, so that building it again gives the same files\n"
    "byte for byte (with the --record-size that a first comment line names, when the\n"
    "record size is not the default). Records that no source line can express are\n"
    "left out and reported on standard error.\n"
    "Exit status: 0 complete; 1 records left out; 2 files that cannot be read.\n";

// The limit of 4,999 characters is plain text here and again in the label "answers over 4999" in
// RunStats; neither follows the value that the checker counts with.
const char* const g_pszStatsHelp =
    "Usage: ngdb stats DIR [--format text|json]\n"
    "\n"
    "Figures about the database in DIR: names, records, names with several records,\n"
    "the tree's height, nodes and key slots used, file sizes and bytes per name, the\n"
    "longest key and answer, answers over the viewer's 4,999 characters, and how\n"
    "many answers fall into each length class.\n"
    "Exit status: 0 done; 1 the database has problems (see ngdb check); 2 files that\n"
    "cannot be read.\n";

const char* const g_pszDiffHelp =
    "Usage: ngdb diff OLD NEW [--format text|json]\n"
    "\n"
    "Compares two glossaries, each a source file or a database folder: the names\n"
    "added, removed and changed, in key order, with their old and new records as\n"
    "source lines, in the style of a unified diff.\n"
    "Exit status: 0 the same; 1 different; 2 a side that cannot be read.\n";

const char* const g_pszExportHelp =
    "Usage: ngdb export DIR|SOURCE --format stardict|dictd|tsv|json --out PATH\n"
    "                   [--name TEXT] [--info TEXT] [--url TEXT] [--no-compress] [--quiet]\n"
    "\n"
    "Writes the glossary of a database folder (or a source file) for other dictionary\n"
    "programs, every record of every name, in UTF-8; the same glossary always gives\n"
    "the same bytes.\n"
    "  stardict  PATH.ifo, PATH.idx and PATH.dict.dz (StarDict 3.0.0: sdcv, GoldenDict)\n"
    "  dictd     PATH.index and PATH.dict.dz (dictd, GoldenDict)\n"
    "  tsv       PATH: one line per record, NAME<TAB>FIELD..., as ngdb build reads it\n"
    "  json      PATH: [{\"name\", \"records\": [{\"name\", \"fields\"}]}]\n"
    "A PATH of \"-\" writes TSV or JSON on standard output.\n"
    "\n"
    "  --name TEXT     the dictionary's name (StarDict's book name, dictd's short name)\n"
    "  --info TEXT     its description (dictd's 00-database-info)\n"
    "  --url TEXT      where it comes from (dictd's 00-database-url, StarDict's website)\n"
    "  --no-compress   a plain PATH.dict instead of PATH.dict.dz\n"
    "  --quiet         no progress, only errors\n"
    "\n"
    "Exit status: 0 written; 2 a usage error, an input that cannot be read, or files\n"
    "that cannot be written (then nothing is replaced).\n";

const char* const g_pszImportHelp =
    "Usage: ngdb import --format stardict|dictd|tsv FILE --out SOURCE [--strict] [--quiet]\n"
    "\n"
    "Writes the entries of another program's dictionary as source text for ngdb build:\n"
    "FILE is the .ifo (StarDict), the .index (dictd) or the TSV file; the .idx and the\n"
    ".dict.dz or .dict lie beside it. Text is converted to code page 1252 when built;\n"
    "HTML and other markup is reduced to plain text. A record that a source cannot hold\n"
    "(a character outside code page 1252, a name or answer longer than the viewer\n"
    "holds) is left out and reported with its place. A SOURCE of \"-\" is standard output.\n"
    "\n"
    "  --strict   refuse the import (write nothing) when any record would be left out\n"
    "  --quiet    no progress, only errors\n"
    "\n"
    "Exit status: 0 every entry imported; 1 entries left out (reported); 2 a usage\n"
    "error, damaged or unreadable input, or entries left out with --strict (nothing\n"
    "is written).\n";

// The default of 300 seconds comes from nIdleSeconds in RunServe; the other defaults come from
// DictServerOptions. RunServe also sets ranges that this text leaves out: 1 to 100000 clients, 1
// to 86400 seconds, 1 to 64 threads.
const char* const g_pszServeHelp =
    "Usage: ngdb serve DIR... [--listen ADDRESS:PORT]... [--name NAME]... [--info TEXT]...\n"
    "                  [--max-clients N] [--idle-timeout SECONDS] [--threads N] [--quiet]\n"
    "\n"
    "Serves each database folder over the DICT protocol (RFC 2229) to dictionary\n"
    "clients (dict, GoldenDict), until SIGINT or SIGTERM. A database rebuilt in its\n"
    "folder is served from the next command on. One line per connection and per\n"
    "command goes to standard error.\n"
    "\n"
    "  --listen ADDRESS:PORT  listen there (repeatable; IPv6 as [::1]:2628; port 0: a\n"
    "                         free one); default 127.0.0.1:2628, this machine only\n"
    "  --name NAME            the short name of each DIR in turn (default: the\n"
    "                         folder's name)\n"
    "  --info TEXT            the description of each DIR in turn\n"
    "  --max-clients N        connections at once; more get 420 (default 500)\n"
    "  --idle-timeout SECONDS close a client silent this long (default 300)\n"
    "  --threads N            threads that run the event loop (default 2)\n"
    "  --quiet                no log lines\n"
    "\n"
    "Exit status: 0 stopped by a signal; 2 a usage error, a folder that cannot be\n"
    "opened or an address that cannot be bound.\n";

// Writes by length and not up to a NUL, so stored bytes go out unchanged whatever they are. The
// text stays in the stream's buffer until the caller flushes it.
void Write(std::FILE* pFile, const std::string& strText)
{
    std::fwrite(strText.data(), 1, strText.size(), pFile);
}

// Returns kExitTrouble so that a Run function can report and leave in one statement. The helpers
// that answer with a bool ignore the value, and their callers return the status themselves.
int UsageError(std::FILE* pErr, const char* pszCommand, const std::string& strError)
{
    std::fprintf(pErr, "ngdb %s: %s\nTry 'ngdb %s --help'.\n", pszCommand, strError.c_str(), pszCommand);
    return kExitTrouble;
}

// A subcommand's options: CLI11 parses, our own short help answers --help.
class CCommandLine
{
public:
    // Prepares the parser with the help flag alone; the command adds its own options through App()
    // before it calls Parse. The name "ngdb COMMAND" is what the library knows the program by.
    explicit CCommandLine(const char* pszCommand)
        : m_app("", std::string("ngdb ") + pszCommand), m_bHelp(false)
    {
        // Called without arguments, this takes away the help flag that CLI11 adds by itself. With
        // it still there, adding "-h,--help" below would clash with an existing option, and the
        // library would print its own help text instead of ours.
        m_app.set_help_flag();
        m_app.add_flag("-h,--help", m_bHelp);
        // On Windows CLI11 would otherwise read an argument such as /names as an option; with this
        // off, a word that begins with a slash is an ordinary argument on every platform.
        m_app.allow_windows_style_options(false);
    }

    // Handed out by reference so that a command can bind its local variables to options. Parse
    // writes into those variables, so they have to live at least until it returns.
    CLI::App& App() { return m_app; }

    // Parses vecArgs behind the command name. False with a message on pErr: the
    // library's exceptions end here.
    bool Parse(const std::vector<std::string>& vecArgs, const char* pszCommand, std::FILE* pErr)
    {
        // This overload of CLI11's parse takes the arguments last first, as it consumes them from
        // the back. Stopping one before rend() leaves out the command name: {"lookup", "--all",
        // "ANNA"} becomes {"ANNA", "--all"}. The list must hold at least the command name, which
        // RunNgdb ensures.
        std::vector<std::string> vecReversed(vecArgs.rbegin(), vecArgs.rend() - 1);
        try
        {
            m_app.parse(vecReversed);
        }
        catch (const CLI::ParseError& error)
        {
            // A true result here does not vouch for the other options: the exception may have come
            // before their values were stored. That is harmless as long as the caller tests Help()
            // next and leaves.
            if (m_bHelp)
                return true;  // --help wins over what else is wrong
            UsageError(pErr, pszCommand, error.what());
            return false;
        }
        return true;
    }

    // Meaningful after Parse. When it is true the command prints its help and returns kExitSuccess
    // without looking at the values it bound.
    bool Help() const { return m_bHelp; }

private:
    // The help option writes through a reference to m_bHelp, so the object has to stay where it
    // was constructed until Parse is done.
    CLI::App m_app;
    bool m_bHelp;
};

// The format option of a command, checked by hand for a clear message.
bool TakeFormat(const std::string& strFormat, bool bTsvAllowed, OutputFormat& format, const char* pszCommand,
                std::FILE* pErr)
{
    // The second half refuses a format that is known but of no use to the command: "--format tsv"
    // for stats ends in "unknown format 'tsv' (use text or json)". In that case format has already
    // been set to Tsv, so a caller must not use it after false.
    if (ParseOutputFormat(strFormat, format) && (bTsvAllowed || format != OutputFormat::Tsv))
        return true;
    UsageError(pErr, pszCommand,
               "unknown format '" + strFormat + "' (use text" + (bTsvAllowed ? ", tsv" : "") + " or json)");
    return false;
}

// The database folder: --db, or NGDB_DIR.
bool TakeDatabase(const std::string& strOption, bool bGiven, std::string& strDb, const char* pszCommand,
                  std::FILE* pErr)
{
    // An explicit --db wins over the environment, even with an empty value, which is why bGiven is
    // passed beside the text: an empty strOption alone could not tell "not given" from "given
    // empty".
    strDb = strOption;
    if (bGiven)
        return true;
    const char* pszEnvironment = std::getenv("NGDB_DIR");
    // A variable that is set but empty counts as not set, so the user gets the advice below and
    // not a failure to open a folder without a name.
    if (pszEnvironment == nullptr || pszEnvironment[0] == '\0')
    {
        UsageError(pErr, pszCommand, "no database folder: give --db DIR or set NGDB_DIR");
        return false;
    }
    strDb = pszEnvironment;
    return true;
}

// A typed name as the viewer receives it (code page 1252); false with the reason.
bool TypedName(const std::string& strArg, bool bRaw, std::string& strName, std::string& strProblem)
{
    // Raw bytes skip the conversion but not the tests further down, so a raw name also has to be
    // non-empty, free of NUL bytes and short enough for a key.
    if (bRaw)
        strName = strArg;
    else
    {
        ConversionProblem problem{};
        if (!Utf8ToCp1252(strArg.data(), strArg.size(), strName, &problem))
        {
            // The two ways a conversion fails get different texts: broken UTF-8 has no character
            // to name, while a sound character outside the code page is described so that the user
            // can find it in the name.
            strProblem = problem.m_bInvalidUtf8 ? "not valid UTF-8"
                                                : DescribeCodePoint(problem.m_nCodePoint) +
                                                      " cannot be written in code page 1252";
            return false;
        }
    }
    // The tests run on the converted name, where one byte is one character: MÜLLER takes 7 bytes
    // in UTF-8 but counts as 6 here. A NUL is refused because keys are NUL-terminated and such a
    // name could not be held whole. The first test that applies gives the message, and strName
    // stays filled even when the result is false.
    if (strName.empty())
        strProblem = "empty name";
    else if (strName.find('\0') != std::string::npos)
        strProblem = "the name holds a NUL byte";
    else if (strName.size() > kMaxKeyLength)
        strProblem = "the name is " + std::to_string(strName.size()) +
                     " characters long; a key holds at most " + std::to_string(kMaxKeyLength);
    else
        return true;
    return false;
}

// The stored names of a database, for --near: read once, offered to each finder.
class CNameList
{
public:
    bool Load(const std::string& strDb, std::string& strReason)
    {
        // The file is read for the first name that is missing with --near and then kept for the
        // rest of the run. The flag is set after a successful read, so a failed one is tried again
        // at the next missing name.
        if (m_bLoaded)
            return true;
        if (!ReadTableFile(strDb, kRecordFileExtension, m_cor, strReason))
            return false;
        m_bLoaded = true;
        return true;
    }

    // Offers every name once, in record order (key order for databases ngdb builds).
    void OfferAll(CNearFinder& finder) const
    {
        // The record size is read from a trailer at the end of the file; a shorter file has none,
        // and the subtraction below would point before the buffer. Nothing is offered then.
        if (m_cor.m_nSize < kRecordTrailerSize)
            return;
        const unsigned char* pData = m_cor.m_buffer.Data();
        // The trailer gives the text size that the whole file is laid out with, so it has to be
        // decoded before the record count and the start of a record can be worked out.
        const int32_t nTextSize = DecodeRecordTrailer(pData + m_cor.m_nSize - kRecordTrailerSize);
        const int64_t nRecords = RecordCapacity(static_cast<int64_t>(m_cor.m_nSize), nTextSize);
        // Clamps the stretch searched for a NUL to 0 to 255 bytes: a size of 24 searches 24, a
        // size of 256 searches 255. A negative size from a damaged trailer becomes 0, where the
        // bare cast to std::size_t would give an enormous length.
        const std::size_t nSearch =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(nTextSize, 0)), 255);
        // Points into m_cor's buffer at the last name offered, so no name is copied to compare it
        // with the next; the buffer does not change while the loop runs.
        const char* pLast = nullptr;
        std::size_t nLastLength = 0;
        for (int64_t r = 0; r < nRecords; ++r)
        {
            // The record's text as CDbTable::FetchRecord takes it: NUL-terminated
            // within its field, or no text at all.
            const char* pText = reinterpret_cast<const char*>(pData + r * RecordStride(nTextSize) + 4);
            const void* pNul = std::memchr(pText, 0, nSearch);
            if (pNul == nullptr)
                continue;
            const std::size_t nLength = static_cast<std::size_t>(static_cast<const char*>(pNul) - pText);
            // Comparing with the previous name is enough because a build puts the records of one
            // name next to each other. Without this test a name with three records could fill
            // three of the suggestion places.
            if (pLast != nullptr && nLength == nLastLength && std::memcmp(pText, pLast, nLength) == 0)
                continue;  // another record of the same name
            pLast = pText;
            nLastLength = nLength;
            // The finder copies a name that it keeps. It caps each of its ranks at the number
            // asked for and takes names as they come, so among equally near names those earlier in
            // the file win.
            finder.Offer(pText, nLength);
        }
    }

private:
    // The whole record file in memory. OfferAll works on pointers into it, and one copy serves all
    // the missing names of a run.
    TableFile m_cor;
    bool m_bLoaded = false;
};

// What applies to all the names of one lookup run. RunLookup binds the parser to these members and
// LookupOne reads them, so the values set here are the defaults when an option is left out.
struct LookupOptions
{
    OutputFormat m_format = OutputFormat::Text;
    bool m_bAll = false;
    bool m_bRaw = false;
    bool m_bNear = false;
    // RunLookup admits 1 to 1000. CNearFinder ignores every offer at a limit of 0, so 0 would mean
    // a full pass over the names without a result.
    std::size_t m_nNearCount = 5;
};

// Looks one name up; writes its result. True when found.
bool LookupOne(CLookupSession& session, CNameList& names, const std::string& strDb, const std::string& strArg,
               const LookupOptions& options, std::string& strOut, std::string& strErr)
{
    // Gathers everything in one LookupResult and formats it at the end, so a name that was found,
    // one that is missing and one that cannot be a key all leave by the same way in each output
    // format.
    LookupResult result;
    result.m_strTyped = strArg;
    result.m_bNearAsked = options.m_bNear;
    std::string strName;
    // A name that cannot be a key is not searched for and gets no suggestions; m_strProblem then
    // holds the reason instead of the session's message.
    if (TypedName(strArg, options.m_bRaw, strName, result.m_strProblem))
    {
        result.m_answer = session.Lookup(strName, options.m_bAll);
        result.m_bFound = result.m_answer.m_bFound;
        if (result.m_bFound)
        {
            // The name the viewer stores: the typed one in capitals, at most 29 characters.
            result.m_strStored = strName.substr(0, 29);
            // Capitals are made for a to z alone, and an accented small letter keeps its byte:
            // "müller" becomes "MüLLER", with the ü as typed.
            for (char& c : result.m_strStored)
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        else
        {
            result.m_strProblem = result.m_answer.m_strMessage;
            // When the record file cannot be loaded, the name is still reported as missing, just
            // without suggestions; this reason is not passed on.
            std::string strReason;
            if (options.m_bNear && names.Load(strDb, strReason))
            {
                // The finder compares byte by byte and itself turns stored names into capitals
                // without trailing blanks, so the typed name needs the same form: "anna " goes in
                // as "ANNA". Left as typed, the small letters would count as edits. A finder
                // serves one name; the list of stored names is shared.
                CNearFinder finder(ComparableName(strName.data(), strName.size()), options.m_nNearCount);
                names.OfferAll(finder);
                result.m_vecNear = finder.Result();
            }
        }
    }
    // The two strings collect the results of several names until RunLookup's Flush empties them,
    // so the formatter has to append and not replace.
    FormatResult(result, options.m_format, options.m_bRaw, options.m_bAll, strOut, strErr);
    return result.m_bFound;
}

// Calls fnLine for each name line of a stream (see CNameLineReader). False, with a
// strProblem, when the stream holds a line beyond the bound or cannot be read.
template <typename Function>
bool ForEachLine(std::FILE* pIn, const std::string& strInput, Function fnLine, std::string& strProblem)
{
    // Runs fnLine on a line as soon as it is read, without collecting the input first. If a later
    // line cannot be read, the names before it have already been looked up and their output
    // stands.
    CNameLineReader reader(pIn);
    std::string strLine;
    NameLineResult result;
    // The value that ends the loop says why it ended, so the result is kept outside the loop: End
    // is the normal way out, and everything else becomes a message with the line number.
    while ((result = reader.Next(strLine)) == NameLineResult::Line)
        fnLine(strLine);
    if (result == NameLineResult::End)
        return true;
    // errno is read here, directly after the reader stopped, because later calls such as the
    // fclose in RunLookup may change it.
    strProblem = NameInputProblem(strInput, result, reader.LineNumber(), std::strerror(errno));
    return false;
}

// Declared ahead because RunLookup branches into it for --prefix, while its body stands after
// RunLookup.
int RunPrefix(const std::string& strDb, const std::string& strPrefix, std::size_t nLimit, OutputFormat format,
              bool bRaw, std::FILE* pOut, std::FILE* pErr);

// Looks up the NAME arguments in the order given, with "-" replaced in place by the lines of pIn,
// and then the lines of --from. Both inputs, the names file and the database, are opened before
// the first lookup, so a wrong path fails without partial output.
int RunLookup(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("lookup");
    CLI::App& app = line.App();
    std::string strDbOption;
    std::string strFormat = "text";
    std::string strFrom;
    std::string strPrefix;
    std::size_t nLimit = 0;
    LookupOptions options;
    std::vector<std::string> vecNames;
    CLI::Option* pDb = app.add_option("--db", strDbOption);
    app.add_option("--format", strFormat);
    CLI::Option* pFrom = app.add_option("--from", strFrom);
    CLI::Option* pPrefix = app.add_option("--prefix", strPrefix);
    // Refusing an explicit 0 keeps that value free for its meaning inside the program: nLimit
    // stays 0 when --limit was not given, and RunPrefix then gets no limit.
    CLI::Option* pLimit = app.add_option("--limit", nLimit)->check(CLI::Range(std::size_t{1}, SIZE_MAX));
    app.add_flag("--all", options.m_bAll);
    app.add_flag("--raw", options.m_bRaw);
    app.add_flag("--near", options.m_bNear);
    CLI::Option* pNearCount = app.add_option("--near-count", options.m_nNearCount)
                                  ->check(CLI::Range(std::size_t{1}, std::size_t{1000}));
    app.add_option("NAME", vecNames);
    if (!line.Parse(vecArgs, "lookup", pErr))
        return kExitTrouble;
    if (line.Help())
    {
        Write(pOut, g_pszLookupHelp);
        return kExitSuccess;
    }
    std::string strDb;
    // The tests are chained so that the first failure prints its message and the second is not
    // tried; the user sees one error at a time.
    if (!TakeFormat(strFormat, true, options.m_format, "lookup", pErr) ||
        !TakeDatabase(strDbOption, pDb->count() > 0, strDb, "lookup", pErr))
        return kExitTrouble;
    // Asking for a number of suggestions asks for suggestions. This has to stand before the
    // --prefix test below, so that "--prefix A --near-count 3" is refused just as "--prefix A
    // --near" is.
    if (pNearCount->count() > 0)
        options.m_bNear = true;
    if (pPrefix->count() > 0)
    {
        // A prefix listing takes a different path that knows nothing of names, suggestions or
        // record fields; refusing them here is clearer than dropping them silently. --raw and
        // --format do apply to it and pass.
        if (!vecNames.empty() || pFrom->count() > 0 || options.m_bNear || options.m_bAll)
            return UsageError(pErr, "lookup",
                              "--prefix lists names: give no NAME, --from, --near or --all with it");
        return RunPrefix(strDb, strPrefix, nLimit, options.m_format, options.m_bRaw, pOut, pErr);
    }
    if (pLimit->count() > 0)
        return UsageError(pErr, "lookup", "--limit goes with --prefix");
    // An empty list of names is fine when --from is given, even if that file turns out to hold no
    // line: then no name is missing and the status is 0.
    if (vecNames.empty() && pFrom->count() == 0)
        return UsageError(pErr, "lookup", "no NAME given");

    std::FILE* pFromFile = nullptr;
    if (pFrom->count() > 0)
    {
        // On Linux fopen succeeds on a folder and the failure comes with the first read, so a
        // folder is caught before opening. The error code keeps the test from throwing; a path
        // that does not exist gives false here and is reported by OpenFile below.
        std::error_code error;
        if (std::filesystem::is_directory(PathFromUtf8(strFrom), error))
        {
            std::fprintf(pErr, "ngdb lookup: %s: a folder, not a file of names\n", strFrom.c_str());
            return kExitTrouble;
        }
        pFromFile = OpenFile(PathFromUtf8(strFrom), "rb");
        if (pFromFile == nullptr)
        {
            std::fprintf(pErr, "ngdb lookup: %s: cannot read: %s\n", strFrom.c_str(), std::strerror(errno));
            return kExitTrouble;
        }
    }
    // One session serves all names, so the database is opened once. From here on the names file
    // may be open, and a way out has to close it.
    CLookupSession session;
    std::string strReason;
    if (!session.Open(strDb, strReason))
    {
        if (pFromFile != nullptr)
            std::fclose(pFromFile);
        std::fprintf(pErr, "ngdb lookup: cannot open the database: %s\n", strReason.c_str());
        return kExitTrouble;
    }
    CNameList names;
    bool bAllFound = true;
    std::string strOut;
    std::string strErr;
    // Sends what has gathered and empties both strings, so a second call without new results
    // writes nothing. It is used during the run by LookupLine and once more at the end for the
    // remainder.
    auto Flush = [&]()
    {
        // Messages of a name before the output of the next, each stream in order.
        Write(pErr, strErr);
        Write(pOut, strOut);
        strOut.clear();
        strErr.clear();
    };
    auto LookupLine = [&](const std::string& strName)
    {
        // LookupOne stands on the left so that it runs even after a miss. With the operands the
        // other way round, the first name not found would stop all later lookups, as && would skip
        // them.
        bAllFound = LookupOne(session, names, strDb, strName, options, strOut, strErr) && bAllFound;
        // Output is gathered to about 60000 bytes to save writes on long lists, but a message goes
        // out at once together with the results before it, which keeps the two streams in step on
        // a terminal.
        if (!strErr.empty() || strOut.size() >= 60000)
            Flush();
    };
    bool bRead = true;
    std::string strProblem;
    // bRead turns false when standard input fails at a "-", and the names after it are then
    // skipped; the run ends with status 2 in any case.
    for (std::size_t i = 0; i < vecNames.size() && bRead; ++i)
    {
        if (vecNames[i] == "-")
            bRead = ForEachLine(pIn, "standard input", LookupLine, strProblem);
        else
            LookupLine(vecNames[i]);
    }
    // The file is closed here whether or not it was read; after a failure on standard input its
    // lines are left alone.
    if (pFromFile != nullptr)
    {
        if (bRead)
            bRead = ForEachLine(pFromFile, strFrom, LookupLine, strProblem);
        std::fclose(pFromFile);
    }
    // The remaining results have to go out before the message about a failed read, so that the
    // user sees how far the run came.
    Flush();
    std::fflush(pOut);
    // A read failure outweighs missing names: the status is 2 even when bAllFound is already
    // false.
    if (!bRead)
    {
        std::fprintf(pErr, "ngdb lookup: %s\n", strProblem.c_str());
        return kExitTrouble;
    }
    return bAllFound ? kExitSuccess : kExitFindings;
}

int RunPrefix(const std::string& strDb, const std::string& strPrefix, std::size_t nLimit, OutputFormat format,
              bool bRaw, std::FILE* pOut, std::FILE* pErr)
{
    // An empty prefix lists every name; a longer one than a key lists none.
    std::string strPrefixCp1252 = bRaw ? strPrefix : std::string();
    std::string strProblem;
    ConversionProblem problem{};
    // In raw mode the conversion is skipped and the test for a NUL byte still applies; otherwise
    // it runs on the converted text. The length is not tested as TypedName does it, since a prefix
    // may be empty and an overlong one just matches nothing.
    if (!bRaw && !Utf8ToCp1252(strPrefix.data(), strPrefix.size(), strPrefixCp1252, &problem))
        strProblem = problem.m_bInvalidUtf8
                         ? "not valid UTF-8"
                         : DescribeCodePoint(problem.m_nCodePoint) + " cannot be written in code page 1252";
    else if (strPrefixCp1252.find('\0') != std::string::npos)
        strProblem = "the prefix holds a NUL byte";
    if (!strProblem.empty())
    {
        std::fprintf(pErr, "ngdb lookup: --prefix %s: %s\n", strPrefix.c_str(), strProblem.c_str());
        return kExitTrouble;
    }
    std::vector<PrefixName> vecNames;
    std::string strReason;
    // The reason can be filled although the call succeeds. The names that were listed are printed
    // first then, the reason follows on pErr at the end, and the exit status goes by the names
    // alone.
    if (!ListPrefix(strDb, strPrefixCp1252, nLimit, vecNames, strReason))
    {
        std::fprintf(pErr, "ngdb lookup: %s\n", strReason.c_str());
        return kExitTrouble;
    }
    std::string strOut;
    for (const PrefixName& name : vecNames)
    {
        // Raw bytes go out unchanged in text format alone. JSON has to be UTF-8, and TSV is kept
        // the same, so --raw changes how the prefix is read there but not how names are written.
        const std::string strName = bRaw && format == OutputFormat::Text
                                        ? name.m_strName
                                        : Cp1252ToUtf8(name.m_strName.data(), name.m_strName.size());
        switch (format)
        {
            case OutputFormat::Text:
                strOut += strName + "\n";
                break;
            case OutputFormat::Tsv:
                strOut += EscapeTsv(strName) + "\t" + std::to_string(name.m_nFirstRecord) + "\t" +
                          std::to_string(name.m_nRecordCount) + "\n";
                break;
            case OutputFormat::Json:
                // An indent of -1 puts the object on one line, as the format promises one object
                // per line, and ordered_json keeps the keys in the order written here. The replace
                // handler puts a substitute for invalid UTF-8, where the default would throw.
                strOut += nlohmann::ordered_json{{"name", strName},
                                                 {"first_record", name.m_nFirstRecord},
                                                 {"record_count", name.m_nRecordCount}}
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                          "\n";
                break;
        }
    }
    Write(pOut, strOut);
    std::fflush(pOut);
    if (!strReason.empty())
        std::fprintf(pErr, "ngdb lookup: %s\n", strReason.c_str());
    // Listing no name counts like a name not found and gives status 1, so a script can test
    // whether a prefix is in use.
    return vecNames.empty() ? kExitFindings : kExitSuccess;
}

// Converts the name itself and does not go through TypedName: a name too long for a key is refused
// there, but here it is a case worth explaining, so it is passed on to ExplainName.
int RunExplain(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("explain");
    CLI::App& app = line.App();
    std::string strDbOption;
    std::string strFormat = "text";
    bool bRaw = false;
    std::vector<std::string> vecNames;
    CLI::Option* pDb = app.add_option("--db", strDbOption);
    app.add_option("--format", strFormat);
    app.add_flag("--raw", bRaw);
    app.add_option("NAME", vecNames);
    if (!line.Parse(vecArgs, "explain", pErr))
        return kExitTrouble;
    if (line.Help())
    {
        Write(pOut, g_pszExplainHelp);
        return kExitSuccess;
    }
    OutputFormat format = OutputFormat::Text;
    std::string strDb;
    if (!TakeFormat(strFormat, false, format, "explain", pErr) ||
        !TakeDatabase(strDbOption, pDb->count() > 0, strDb, "explain", pErr))
        return kExitTrouble;
    // Zero and several names share the test and differ in the message. Names are collected in a
    // vector for this purpose, so that a second one gets our text and not the library's.
    if (vecNames.size() != 1)
        return UsageError(pErr, "explain", vecNames.empty() ? "no NAME given" : "give one NAME");
    std::string strName;
    std::string strProblem;
    if (bRaw)
        strName = vecNames[0];
    else
    {
        ConversionProblem problem{};
        if (!Utf8ToCp1252(vecNames[0].data(), vecNames[0].size(), strName, &problem))
        {
            // The temporary string behind c_str() lives until the whole fprintf statement ends, so
            // the pointer is good for the call; it must not be moved into a variable of its own.
            std::fprintf(pErr, "ngdb explain: %s: %s\n", vecNames[0].c_str(),
                         problem.m_bInvalidUtf8 ? "not valid UTF-8"
                                                : (DescribeCodePoint(problem.m_nCodePoint) +
                                                   " cannot be written in code page 1252")
                                                      .c_str());
            return kExitTrouble;
        }
    }
    Explanation explanation;
    std::string strReason;
    // Takes the name twice: as the user typed it, to be shown, and in code page 1252, to be
    // searched for.
    if (!ExplainName(strDb, vecNames[0], strName, explanation, strReason))
    {
        std::fprintf(pErr, "ngdb explain: %s\n", strReason.c_str());
        return kExitTrouble;
    }
    Write(pOut, format == OutputFormat::Json ? ExplanationJson(explanation) : ExplanationText(explanation));
    std::fflush(pOut);
    return explanation.m_bFound ? kExitSuccess : kExitFindings;
}

// Checks the command line and leaves everything that touches files to BuildDatabase, whose result
// is the exit status.
int RunBuild(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("build");
    CLI::App& app = line.App();
    std::vector<std::string> vecSources;
    std::string strOut;
    BuildOptions options;
    CLI::Option* pOutOption = app.add_option("--out", strOut);
    app.add_option("--record-size", options.m_nRecordSize);
    app.add_flag("--quiet,-q", options.m_bQuiet);
    app.add_flag("--wait", options.m_bWait);
    app.add_option("SOURCE", vecSources);
    if (!line.Parse(vecArgs, "build", pErr))
    {
        // The library's message about a value that is no number does not give the range, so it is
        // added here. Matching the beginning also catches the joined form "--record-size=big". The
        // hint appears with any parse error as long as such an argument is present.
        for (const std::string& strArg : vecArgs)
        {
            if (strArg.rfind("--record-size", 0) == 0)
                std::fprintf(pErr, "ngdb build: the record size must be a number from 1 to 256\n");
        }
        return kExitTrouble;
    }
    if (line.Help())
    {
        Write(pOut, g_pszBuildHelp);
        return kExitSuccess;
    }
    if (vecSources.size() != 1)
        return UsageError(pErr, "build", vecSources.empty() ? "no SOURCE given" : "give one SOURCE");
    if (pOutOption->count() == 0 || strOut.empty())
        return UsageError(pErr, "build", "no --out DIR given");
    // The parser accepts any number that fits the option, so a value such as 0 or 257 gets this
    // far and is refused here, before the build touches the folder.
    if (!IsValidRecordTextSize(options.m_nRecordSize))
        return UsageError(pErr, "build", "the record size must be a number from 1 to 256");
    // Progress is meant for someone watching; with pErr sent to a file it stays off. --quiet is a
    // separate option that the builder gets beside it.
    options.m_bProgress = IsTerminal(pErr);
    return BuildDatabase(vecSources[0], strOut, options, pErr);
}

// Parses a command that takes one database folder and a format.
bool ParseFolderCommand(const std::vector<std::string>& vecArgs, const char* pszCommand, const char* pszHelp,
                        bool bFormat, std::string& strFolder, OutputFormat& format, std::FILE* pOut,
                        std::FILE* pErr, int& nStatus)
{
    // Shared by check, dump and stats. False means that the command is finished, not that it
    // failed: nStatus tells which, and the caller returns it as it is. After true, nStatus holds
    // nothing of use.
    CCommandLine line(pszCommand);
    CLI::App& app = line.App();
    std::vector<std::string> vecFolders;
    std::string strFormat = "text";
    // For check and dump the option is not registered, so the parser refuses --format. strFormat
    // then keeps "text", and the format test further down passes without a special case.
    if (bFormat)
        app.add_option("--format", strFormat);
    app.add_option("DIR", vecFolders);
    // Set to trouble in advance so that the failing ways out need no assignment of their own; the
    // help branch is the one that replaces it.
    nStatus = kExitTrouble;
    if (!line.Parse(vecArgs, pszCommand, pErr))
        return false;
    if (line.Help())
    {
        Write(pOut, pszHelp);
        nStatus = kExitSuccess;
        return false;
    }
    if (!TakeFormat(strFormat, false, format, pszCommand, pErr))
        return false;
    if (vecFolders.size() != 1)
    {
        UsageError(pErr, pszCommand, "give one database folder");
        return false;
    }
    strFolder = vecFolders[0];
    return true;
}

// Reads the three table files; false with a message.
bool ReadTables(const std::string& strFolder, TableFile& tre, TableFile& cor, TableFile& ext, std::FILE* pErr)
{
    // The reason is printed without the command's name, because check and stats share this helper
    // and it is not told which of them is calling.
    std::string strReason;
    if (!ReadTablesOfOneBuild(strFolder, tre, cor, ext, strReason))
    {
        std::fprintf(pErr, "%s\n", strReason.c_str());
        return false;
    }
    return true;
}

int RunCheck(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    std::string strFolder;
    OutputFormat format = OutputFormat::Text;
    int nStatus = kExitTrouble;
    if (!ParseFolderCommand(vecArgs, "check", g_pszCheckHelp, false, strFolder, format, pOut, pErr, nStatus))
        return nStatus;
    std::vector<std::string> vecNotes;
    // Has to come before the tables are read: with true it may mend a swap that was cut short, and
    // the check should see the folder as it is afterwards. RunDump passes false and merely
    // reports.
    const bool bMended = NoteFolderState(strFolder, true, vecNotes);
    for (const std::string& strNote : vecNotes)
        Write(pOut, strFolder + ": " + strNote + "\n");
    std::fflush(pOut);
    // The notes are printed and flushed before this test, so the user learns what state the folder
    // is in even when the check cannot go on.
    if (!bMended)
        return kExitTrouble;
    TableFile tre;
    TableFile cor;
    TableFile ext;
    if (!ReadTables(strFolder, tre, cor, ext, pErr))
        return kExitTrouble;

    std::vector<std::string> vecProblems;
    CheckDatabase(tre.Span(), cor.Span(), ext.Span(), vecProblems);
    // CheckDatabase sees the contents of the three tables and knows nothing of the folder, so the
    // marker is tested here. A missing marker counts as a problem like any other and leads to
    // status 1.
    if (!IsFile(PathFromUtf8(strFolder) / kDataDiscMarker))
        vecProblems.push_back(std::string(kDataDiscMarker) +
                              ": missing (the viewer would ask for the data disc)");
    for (const std::string& strProblem : vecProblems)
        Write(pOut, strProblem + "\n");
    if (vecProblems.empty())
        Write(pOut, strFolder + ": sound\n");
    else
        Write(pOut, strFolder + ": " + std::to_string(vecProblems.size()) +
                        (vecProblems.size() == 1 ? " problem\n" : " problems\n"));
    std::fflush(pOut);
    // Both results come with a summary line on pOut; the status tells them apart for scripts,
    // while 2 stays reserved for files that could not be read.
    return vecProblems.empty() ? kExitSuccess : kExitFindings;
}

int RunDump(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    std::string strFolder;
    OutputFormat format = OutputFormat::Text;
    int nStatus = kExitTrouble;
    if (!ParseFolderCommand(vecArgs, "dump", g_pszDumpHelp, false, strFolder, format, pOut, pErr, nStatus))
        return nStatus;
    std::vector<std::string> vecNotes;
    // The notes go to pErr here, unlike in RunCheck, because pOut carries the source text and a
    // stray line in it would be read as an entry by the next build. The result is ignored: a
    // folder that needs mending may still be readable.
    NoteFolderState(strFolder, false, vecNotes);
    for (const std::string& strNote : vecNotes)
        Write(pErr, strFolder + ": " + strNote + "\n");
    TableFile cor;
    TableFile ext;
    std::string strReason;
    // Only the records and their texts are read. The index holds nothing that a source line needs,
    // so a database with a damaged index can still be dumped.
    if (!ReadRecordsOfOneBuild(strFolder, cor, ext, strReason))
    {
        std::fprintf(pErr, "%s\n", strReason.c_str());
        return kExitTrouble;
    }
    std::vector<std::string> vecProblems;
    {
        // The block ends the writer's life before the messages follow. Flush is called by hand
        // because its result tells whether all the text went out, for instance on a full disk, and
        // a destructor could not report that.
        CByteWriter writer(pOut);
        DumpDatabase(cor.Span(), ext.Span(), writer, vecProblems);
        if (!writer.Flush())
        {
            std::fprintf(pErr, "ngdb dump: cannot write the output\n");
            return kExitTrouble;
        }
    }
    for (const std::string& strProblem : vecProblems)
        Write(pErr, strProblem + "\n");
    // Problems here are records that were left out of the text. The output is complete but for
    // them, hence status 1 and not 2.
    return vecProblems.empty() ? kExitSuccess : kExitFindings;
}

// A number with a fixed count of decimals, which std::to_string cannot do: Fixed(49.96, 1) gives
// "50.0". A result beyond 63 characters would be cut.
std::string Fixed(double dValue, int nDecimals)
{
    char szValue[64];
    std::snprintf(szValue, sizeof(szValue), "%.*f", nDecimals, dValue);
    return szValue;
}

int RunStats(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    std::string strFolder;
    OutputFormat format = OutputFormat::Text;
    int nStatus = kExitTrouble;
    if (!ParseFolderCommand(vecArgs, "stats", g_pszStatsHelp, true, strFolder, format, pOut, pErr, nStatus))
        return nStatus;
    TableFile tre;
    TableFile cor;
    TableFile ext;
    if (!ReadTables(strFolder, tre, cor, ext, pErr))
        return kExitTrouble;
    std::vector<std::string> vecProblems;
    DatabaseStats stats;
    // The figures are a by-product of the full check, which fills stats when given the pointer.
    // That is why stats takes as long as check and also knows the number of problems.
    CheckDatabase(tre.Span(), cor.Span(), ext.Span(), vecProblems, &stats);

    const int64_t nTotal = static_cast<int64_t>(tre.m_nSize + cor.m_nSize + ext.m_nSize);
    // The share of key slots in use: names divided by nodes times the slots of a node. If half the
    // slots are taken the value is 0.5, written as 0.5 in JSON and as 50.0% in text. An empty tree
    // gives 0.0 and avoids a division by zero.
    const double dFill = stats.m_nNodes > 0 ? static_cast<double>(stats.m_nNames) /
                                                  static_cast<double>(stats.m_nNodes * kMaxNodeKeys)
                                            : 0.0;
    // Counts the bytes of all three files together, not of one of them, and falls back to 0.0 when
    // the database holds no name.
    const double dPerName =
        stats.m_nNames > 0 ? static_cast<double>(nTotal) / static_cast<double>(stats.m_nNames) : 0.0;
    // Converted for display only. The lengths printed with the names are taken from the
    // unconverted text, where one byte is one character; after conversion an accented letter would
    // count twice.
    const std::string strLongestKey =
        Cp1252ToUtf8(stats.m_strLongestKey.data(), stats.m_strLongestKey.size());
    const std::string strLongestAnswer =
        Cp1252ToUtf8(stats.m_strLongestAnswerName.data(), stats.m_strLongestAnswerName.size());
    std::vector<std::string> vecClasses;
    // The table holds the upper bounds of the classes, and a class begins one above the bound
    // before it. With three classes and the bounds 99 and 499 the labels are "0-99", "100-499" and
    // "500-"; the last is open, so no bound is read for it.
    for (std::size_t i = 0; i < kAnswerLengthClassCount; ++i)
    {
        const std::size_t nLow = i == 0 ? 0 : kAnswerLengthClasses[i - 1] + 1;
        vecClasses.push_back(i + 1 < kAnswerLengthClassCount
                                 ? std::to_string(nLow) + "-" + std::to_string(kAnswerLengthClasses[i])
                                 : std::to_string(nLow) + "-");
    }
    std::string strOut;
    if (format == OutputFormat::Json)
    {
        nlohmann::ordered_json lengths = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < kAnswerLengthClassCount; ++i)
            lengths[vecClasses[i]] = stats.m_anAnswerLengths[i];
        // Key slots used are the number of names, since a name takes one slot however many records
        // it has. Programs may read these keys, so renaming one breaks them; the order is just for
        // human readers.
        nlohmann::ordered_json object = {
            {"folder", strFolder},
            {"names", stats.m_nNames},
            {"records", stats.m_nRecords},
            {"names_with_several_records", stats.m_nNamesWithSeveralRecords},
            {"tree_height", stats.m_nHeight},
            {"tree_nodes", stats.m_nNodes},
            {"key_slots", stats.m_nNodes * kMaxNodeKeys},
            {"key_slots_used", stats.m_nNames},
            {"fill", dFill},
            {"files", {{"nmean.tre", tre.m_nSize}, {"nmean.cor", cor.m_nSize}, {"nmean.ext", ext.m_nSize}}},
            {"bytes", nTotal},
            {"bytes_per_name", dPerName},
            {"longest_key", strLongestKey},
            {"longest_key_length", stats.m_strLongestKey.size()},
            {"longest_answer_name", strLongestAnswer},
            {"longest_answer_length", stats.m_nLongestAnswer},
            {"answers_over_limit", stats.m_nAnswersOverLimit},
            {"answer_lengths", lengths},
            {"problems", vecProblems.size()},
        };
        // The folder name comes from the command line and may not be valid UTF-8; the replace
        // handler lets such a name through with substitutes and keeps dump from throwing.
        strOut = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    }
    else
    {
        strOut += "folder:                     " + strFolder + "\n";
        strOut += "names:                      " + std::to_string(stats.m_nNames) + "\n";
        strOut += "records:                    " + std::to_string(stats.m_nRecords) + "\n";
        strOut += "names with several records: " + std::to_string(stats.m_nNamesWithSeveralRecords) + "\n";
        strOut += "tree height:                " + std::to_string(stats.m_nHeight) + "\n";
        strOut += "tree nodes:                 " + std::to_string(stats.m_nNodes) + "\n";
        strOut += "key slots used:             " + std::to_string(stats.m_nNames) + " of " +
                  std::to_string(stats.m_nNodes * kMaxNodeKeys) + " (" + Fixed(dFill * 100.0, 1) + "%)\n";
        strOut += "nmean.tre:                  " + std::to_string(tre.m_nSize) + " bytes\n";
        strOut += "nmean.cor:                  " + std::to_string(cor.m_nSize) + " bytes\n";
        strOut += "nmean.ext:                  " + std::to_string(ext.m_nSize) + " bytes\n";
        strOut += "bytes per name:             " + Fixed(dPerName, 1) + "\n";
        strOut += "longest key:                " + strLongestKey + " (" +
                  std::to_string(stats.m_strLongestKey.size()) + " characters)\n";
        strOut += "longest answer:             " + strLongestAnswer + " (" +
                  std::to_string(stats.m_nLongestAnswer) + " characters)\n";
        strOut += "answers over 4999:          " + std::to_string(stats.m_nAnswersOverLimit) + "\n";
        strOut += "answer lengths:\n";
        for (std::size_t i = 0; i < kAnswerLengthClassCount; ++i)
        {
            std::string strClass = "  " + vecClasses[i] + ":";
            // Pads the label to 14 columns so that the counts line up: "  0-99:" has 7 characters
            // and gets 7 blanks. A label of 14 or more still gets one blank, so label and count do
            // not run together.
            strClass.resize(std::max<std::size_t>(strClass.size() + 1, 14), ' ');
            strOut += strClass + std::to_string(stats.m_anAnswerLengths[i]) + "\n";
        }
        // The line appears only when there is something to report, in contrast to JSON, where
        // "problems" is present even at 0.
        if (!vecProblems.empty())
            strOut +=
                "problems:                   " + std::to_string(vecProblems.size()) + " (see ngdb check)\n";
    }
    Write(pOut, strOut);
    std::fflush(pOut);
    return vecProblems.empty() ? kExitSuccess : kExitFindings;
}

int RunDiff(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("diff");
    CLI::App& app = line.App();
    std::vector<std::string> vecSides;
    std::string strFormat = "text";
    app.add_option("--format", strFormat);
    app.add_option("SIDE", vecSides);
    if (!line.Parse(vecArgs, "diff", pErr))
        return kExitTrouble;
    if (line.Help())
    {
        Write(pOut, g_pszDiffHelp);
        return kExitSuccess;
    }
    OutputFormat format = OutputFormat::Text;
    if (!TakeFormat(strFormat, false, format, "diff", pErr))
        return kExitTrouble;
    // Both sides are collected in one list, so their order on the command line decides which is
    // OLD and which is NEW.
    if (vecSides.size() != 2)
        return UsageError(pErr, "diff", "give two sides, OLD and NEW");
    std::string strReason;
    // RunDiffOf does the reading, the comparing and the printing, and its result is already an
    // exit status. The reason is printed for kExitTrouble alone, as a difference between the sides
    // is a result and no error.
    const int nStatus =
        RunDiffOf(vecSides[0], vecSides[1], format == OutputFormat::Json, DiffOptions(), pOut, strReason);
    if (nStatus == kExitTrouble)
        std::fprintf(pErr, "ngdb diff: %s\n", strReason.c_str());
    return nStatus;
}
// Checks what can be judged from the command line alone and leaves the reading and writing to
// ExportGlossary, so a usage error is reported before any file is touched.
int RunExport(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("export");
    CLI::App& app = line.App();
    std::vector<std::string> vecInputs;
    std::string strFormat;
    bool bNoCompress = false;
    bool bQuiet = false;
    ExportOptions options;
    app.add_option("--format", strFormat);
    app.add_option("--out", options.m_strOut);
    app.add_option("--name", options.m_strName);
    app.add_option("--info", options.m_strInfo);
    app.add_option("--url", options.m_strUrl);
    app.add_flag("--no-compress", bNoCompress);
    app.add_flag("--quiet,-q", bQuiet);
    app.add_option("INPUT", vecInputs);
    if (!line.Parse(vecArgs, "export", pErr))
        return kExitTrouble;
    if (line.Help())
    {
        Write(pOut, g_pszExportHelp);
        return kExitSuccess;
    }
    if (!ParseDictFormat(strFormat, options.m_format))
        return UsageError(pErr, "export", "give --format stardict, dictd, tsv or json");
    if (vecInputs.size() != 1)
        return UsageError(pErr, "export", "give one database folder or source file");
    if (options.m_strOut.empty())
        return UsageError(pErr, "export", "no --out PATH given");
    // These two formats consist of two or three files each, which one output stream cannot carry;
    // "-" is therefore left to TSV and JSON.
    if (options.m_strOut == "-" &&
        (options.m_format == DictFormat::StarDict || options.m_format == DictFormat::Dictd))
        return UsageError(pErr, "export", "StarDict and dictd exports are files: give --out PATH");
    // The option says what to leave out and the member what to do, so the value is turned round.
    // Compression is on unless it is refused.
    options.m_bCompress = !bNoCompress;
    options.m_bProgress = !bQuiet && IsTerminal(pErr);
    return ExportGlossary(vecInputs[0], options, pOut, pErr);
}

int RunImport(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("import");
    CLI::App& app = line.App();
    std::vector<std::string> vecInputs;
    std::string strFormat;
    bool bQuiet = false;
    ImportOptions options;
    app.add_option("--format", strFormat);
    app.add_option("--out", options.m_strOut);
    app.add_flag("--strict", options.m_bStrict);
    app.add_flag("--quiet,-q", bQuiet);
    app.add_option("FILE", vecInputs);
    if (!line.Parse(vecArgs, "import", pErr))
        return kExitTrouble;
    if (line.Help())
    {
        Write(pOut, g_pszImportHelp);
        return kExitSuccess;
    }
    // ParseDictFormat also knows json, which export writes but import does not read, hence the
    // second test. It looks at m_format after the parse has succeeded and filled it.
    if (!ParseDictFormat(strFormat, options.m_format) || options.m_format == DictFormat::Json)
        return UsageError(pErr, "import", "give --format stardict, dictd or tsv");
    if (vecInputs.size() != 1)
        return UsageError(pErr, "import", "give one FILE");
    if (options.m_strOut.empty())
        return UsageError(pErr, "import", "no --out SOURCE given");
    // Progress needs both a terminal and no --quiet. Unlike the build command, which hands both
    // flags on, import and export settle it here.
    options.m_bProgress = !bQuiet && IsTerminal(pErr);
    return ImportGlossary(vecInputs[0], options, pOut, pErr);
}
// A folder's name as a database name: its last part, characters that a short name
// cannot hold made '_'.
std::string FolderDatabaseName(const std::string& strFolder)
{
    std::string strPath = strFolder;
    // Separators at the end would leave an empty last part: "/srv/names/" is cut to "/srv/names"
    // and gives "names". The size test keeps a lone "/" from being stripped to nothing.
    while (strPath.size() > 1 && (strPath.back() == '/' || strPath.back() == '\\'))
        strPath.pop_back();
    const std::size_t nSlash = strPath.find_last_of("/\\");
    std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    for (char& c : strName)
    {
        // The byte is compared as unsigned, since a plain char may be negative and bytes above
        // 0x7F would then pass for control characters. Each byte of a UTF-8 character becomes its
        // own '_', so "Räume" gives "R__ume".
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || c == '"' || c == '\'' || c == '\\')
            c = '_';
    }
    // Catches what the replacement cannot mend, such as a folder called "*" or the empty rest of
    // "/". Two such folders in one command get the same name, and RunServe then asks for --name.
    if (!IsDictDatabaseName(strName))
        strName = "names";
    return strName.substr(0, 64);
}

// Pairs folders, names and descriptions by position, fills the gaps with defaults and tests the
// names before ServeGlossary opens anything. The call returns when the server ends, and its result
// is the exit status.
int RunServe(const std::vector<std::string>& vecArgs, std::FILE* pOut, std::FILE* pErr)
{
    CCommandLine line("serve");
    CLI::App& app = line.App();
    std::vector<std::string> vecFolders;
    std::vector<std::string> vecListen;
    std::vector<std::string> vecNames;
    std::vector<std::string> vecInfos;
    int nIdleSeconds = 300;
    bool bQuiet = false;
    DictServerOptions options;
    app.add_option("--listen", vecListen);
    app.add_option("--name", vecNames);
    app.add_option("--info", vecInfos);
    app.add_option("--max-clients", options.m_nMaxClients)->check(CLI::Range(1, 100000));
    app.add_option("--idle-timeout", nIdleSeconds)->check(CLI::Range(1, 86400));
    app.add_option("--threads", options.m_nThreads)->check(CLI::Range(1, 64));
    app.add_flag("--quiet,-q", bQuiet);
    app.add_option("DIR", vecFolders);
    if (!line.Parse(vecArgs, "serve", pErr))
        return kExitTrouble;
    if (line.Help())
    {
        Write(pOut, g_pszServeHelp);
        return kExitSuccess;
    }
    if (vecFolders.empty())
        return UsageError(pErr, "serve", "give at least one database folder");
    // Fewer names or descriptions than folders are fine, as the rest get defaults. More cannot be
    // matched to a folder and point to a slip in the command line.
    if (vecNames.size() > vecFolders.size() || vecInfos.size() > vecFolders.size())
        return UsageError(pErr, "serve", "more --name or --info than folders");
    std::vector<DictFolder> vecServed;
    for (std::size_t n = 0; n < vecFolders.size(); ++n)
    {
        DictFolder folder;
        folder.m_strFolder = vecFolders[n];
        folder.m_strName = n < vecNames.size() ? vecNames[n] : FolderDatabaseName(vecFolders[n]);
        // The message reads vecNames[n], which exists only for a name that was given. It relies on
        // FolderDatabaseName returning names that pass this test, so a change there has to keep
        // that rule.
        if (!IsDictDatabaseName(folder.m_strName))
            return UsageError(
                pErr, "serve",
                "--name " + vecNames[n] +
                    ": a name is 1 to 64 characters without blanks, quotes, backslashes, and not * or !");
        folder.m_strDescription = n < vecInfos.size() ? vecInfos[n] : "Names Glossary: " + folder.m_strName;
        // A description is sent to clients as part of one line, so a line end inside it would
        // break up the reply; it becomes a blank.
        for (char& c : folder.m_strDescription)
            c = c == '\n' || c == '\r' ? ' ' : c;
        // Clients choose a database by its short name, so it has to be unique. Serving /a/names
        // and /b/names ends here, because both folders yield "names"; --name resolves it.
        for (const DictFolder& other : vecServed)
            if (other.m_strName == folder.m_strName)
                return UsageError(pErr, "serve", "two databases named " + folder.m_strName + ": give --name");
        vecServed.push_back(folder);
    }
    // Addresses from the command line replace the default and are not added to it. Whoever gives
    // one address and still wants the local one has to name both.
    if (!vecListen.empty())
        options.m_vecListen = vecListen;
    // The largest value allowed, 86400 seconds, gives 86,400,000 milliseconds, which fits an int;
    // a wider range above would need a new look at this product.
    options.m_nIdleMilliseconds = nIdleSeconds * 1000;
    // A null pointer stands for no log. It silences the lines about connections and commands,
    // while pErr itself is still passed on for errors.
    options.m_pLog = bQuiet ? nullptr : pErr;
    options.m_strServer = "ngdb " NGDB_VERSION;
    return ServeGlossary(vecServed, options, pOut, pErr);
}
}  // namespace

// The entry point takes its arguments without the program's name and its streams as parameters, so
// a caller can run it on files of its own. The whole list goes on to the Run function, and Parse
// drops the command name.
int RunNgdb(const std::vector<std::string>& vecArgs, std::FILE* pIn, std::FILE* pOut, std::FILE* pErr)
{
    // Has to come before vecArgs[0] is used. A call without a command is treated as a usage error,
    // with the help on pErr and status 2, while help that was asked for goes to pOut with status
    // 0.
    if (vecArgs.empty())
    {
        Write(pErr, g_pszToolHelp);
        return kExitTrouble;
    }
    const std::string& strCommand = vecArgs[0];
    if (strCommand == "--help" || strCommand == "-h" || strCommand == "help")
    {
        // "ngdb help lookup" is run as "ngdb lookup --help", so both give the same text. "ngdb
        // help help" passes through here twice, ends as "--help" and prints the general help, so
        // the recursion comes to an end.
        if (strCommand == "help" && vecArgs.size() > 1)
            return RunNgdb({vecArgs[1], "--help"}, pIn, pOut, pErr);
        Write(pOut, g_pszToolHelp);
        return kExitSuccess;
    }
    if (strCommand == "--version")
    {
        // Exactly one further word is accepted, and it has to be --verbose; anything else after
        // --version is refused and not ignored.
        const bool bVerbose = vecArgs.size() == 2 && vecArgs[1] == "--verbose";
        if (vecArgs.size() > 1 && !bVerbose)
        {
            Write(pErr, "ngdb --version: the only option is --verbose\nTry 'ngdb --help'.\n");
            return kExitTrouble;
        }
        Write(pOut, bVerbose ? VerboseVersionText("ngdb " NGDB_VERSION) : "ngdb " NGDB_VERSION "\n");
        return kExitSuccess;
    }
    // The names are compared in full, so abbreviations and other capitals end at the message
    // below. A new command needs a branch here and a line in g_pszToolHelp. Only lookup reads
    // standard input and is given pIn.
    if (strCommand == "lookup")
        return RunLookup(vecArgs, pIn, pOut, pErr);
    if (strCommand == "explain")
        return RunExplain(vecArgs, pOut, pErr);
    if (strCommand == "build")
        return RunBuild(vecArgs, pOut, pErr);
    if (strCommand == "check")
        return RunCheck(vecArgs, pOut, pErr);
    if (strCommand == "dump")
        return RunDump(vecArgs, pOut, pErr);
    if (strCommand == "stats")
        return RunStats(vecArgs, pOut, pErr);
    if (strCommand == "diff")
        return RunDiff(vecArgs, pOut, pErr);
    if (strCommand == "export")
        return RunExport(vecArgs, pOut, pErr);
    if (strCommand == "import")
        return RunImport(vecArgs, pOut, pErr);
    if (strCommand == "serve")
        return RunServe(vecArgs, pOut, pErr);
    std::fprintf(pErr, "ngdb: unknown command '%s'\nTry 'ngdb --help'.\n", strCommand.c_str());
    return kExitTrouble;
}
