// ngdb lookup: names looked up as the viewer does, near misses, names listed by prefix, and their output.
#include "tools/ngdb/commands/Command.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "base/MessageText.h"
#include "engine/IndexFormat.h"
#include "engine/RecordCursor.h"
#include "engine/TableFiles.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/builder/TableImage.h"
#include "tools/ngdb/inspect/KeeperQueries.h"
#include "tools/ngdb/lookup/DbLookup.h"
#include "tools/ngdb/lookup/NameInput.h"
#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearKeys.h"
#include "tools/ngdb/lookup/NearMatch.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace
{
// A typed name as the viewer receives it (code page 1252); false with the reason.
bool TypedName(const std::string& strArg, bool bRaw, std::string& strName, std::string& strProblem)
{
    // Conversion comes first because the length below counts bytes of code page 1252, one for each
    // character. A name of 23 "é" is 46 bytes in UTF-8 but 23 here, and still fits a key.
    if (!ArgumentToCp1252(strArg, bRaw, strName, strProblem))
        return false;
    // Only the last branch returns true; each branch before it leaves its reason in strProblem.
    // The NUL test is needed because keys end at a NUL, so none can contain one.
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

// The names of a database for --near: read once, on the first name not found. The
// first few names are searched by a walk of the keys read (CNearIndex::FindUnfiled,
// a small share of the filing's cost: a keeper's lookup of one name stays quick);
// from the next, or at once for names from a file, the keys are filed and searched
// through the index.
class CNearNames
{
public:
    explicit CNearNames(bool bMany) : m_nUnfiledLeft(bMany ? 0 : kUnfiledNames) {}

    std::vector<NearMiss> Find(CLookupSession& session, const std::string& strComparable, std::size_t nLimit)
    {
        if (!m_bRead)
        {
            m_bRead = true;
            const TableImages* pImages = session.Images();
            if (pImages != nullptr)
            {
                CTreeIndex index(pImages->m_index, CEngineContext::ForImages(pImages));
                FillNearIndex(index, &pImages->m_record, m_index);
            }
            else if (session.Index() != nullptr)
            {
                FillNearIndex(*session.Index(), nullptr, m_index);
            }
            session.TakeDamage();
        }
        std::vector<NearMiss> vecMisses;
        if (m_nUnfiledLeft > 0)
        {
            --m_nUnfiledLeft;
            if (m_index.FindUnfiled(strComparable, nLimit, vecMisses))
                return vecMisses;
        }
        m_index.Finish();
        return m_index.Find(strComparable, nLimit);
    }

private:
    // A walk costs about a fifth of the filing (from a twentieth to a half), a search
    // of the index almost nothing: from the third name on, filing costs less.
    static constexpr std::size_t kUnfiledNames = 2;

    CNearIndex m_index;
    bool m_bRead = false;
    std::size_t m_nUnfiledLeft;
};

// What the flags of lookup set for each name. m_bNear is set by --near, or by Run when only
// --near-count was given.
struct LookupOptions
{
    OutputFormat m_format = OutputFormat::Text;
    bool m_bAll = false;
    bool m_bRaw = false;
    bool m_bNear = false;
    // Must agree with the default that the help text of --near-count states.
    std::size_t m_nNearCount = 5;
};

// Looks one name up; writes its result. True when found.
bool LookupOne(CLookupSession& session, CNearNames& names, const std::string& strArg,
               const LookupOptions& options, std::string& strOut, std::string& strErr)
{
    LookupResult result;
    result.m_strTyped = strArg;
    result.m_bNearAsked = options.m_bNear;
    std::string strName;
    if (TypedName(strArg, options.m_bRaw, strName, result.m_strProblem))
    {
        result.m_answer = session.Lookup(strName, options.m_bAll);
        result.m_bFound = result.m_answer.m_bFound;
        if (result.m_bFound)
        {
            // The name the viewer stores: the typed one in capitals, at most 29 characters.
            result.m_strStored = strName.substr(0, 29);
            for (char& c : result.m_strStored)
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        else
        {
            result.m_strProblem = result.m_answer.m_strMessage;
            if (options.m_bNear)
                result.m_vecNear =
                    names.Find(session, ComparableName(strName.data(), strName.size()), options.m_nNearCount);
        }
    }
    FormatResult(result, options.m_format, options.m_bRaw, options.m_bAll, strOut, strErr);
    return result.m_bFound;
}

// Calls fnLine for each name line of a stream (see CNameLineReader). False, with a
// strProblem, when the stream holds a line beyond the bound or cannot be read.
template <typename Function>
bool ForEachNameLine(std::FILE* pIn, const std::string& strInput, Function fnLine, std::string& strProblem)
{
    CNameLineReader reader(pIn);
    std::string strLine;
    NameLineResult result;
    // Each line is looked up as soon as it is read, so the lines before a bad one have already
    // been answered when the loop stops.
    while ((result = reader.Next(strLine)) == NameLineResult::Line)
        fnLine(strLine);
    if (result == NameLineResult::End)
        return true;
    // Uses errno as the failed read left it, so no call that could change it may come between the
    // loop and this line.
    strProblem = NameInputProblem(strInput, result, reader.LineNumber(), std::strerror(errno));
    return false;
}

// The names that begin with a prefix, one per line in key order, in the format asked.
std::string PrefixListing(const std::vector<PrefixName>& vecNames, OutputFormat format, bool bRaw)
{
    std::string strOut;
    for (const PrefixName& name : vecNames)
    {
        // Only text output can carry raw bytes. TSV and JSON are converted to UTF-8 even with
        // --raw.
        const std::string strName = bRaw && format == OutputFormat::Text
                                        ? name.m_strName
                                        : Cp1252ToUtf8(name.m_strName.data(), name.m_strName.size());
        switch (format)
        {
            case OutputFormat::Text:
                strOut += strName + "\n";
                break;
            case OutputFormat::Tsv:
                // Escaped because a tab inside the name would otherwise start a new field.
                strOut += EscapeTsv(strName) + "\t" + std::to_string(name.m_nFirstRecord) + "\t" +
                          std::to_string(name.m_nRecordCount) + "\n";
                break;
            case OutputFormat::Json:
                // The ordered type keeps "name" first, and the indent of -1 keeps each object on
                // one line. With the replace handler a byte sequence that is not UTF-8 is
                // substituted, where the default handler would throw.
                strOut += nlohmann::ordered_json{{"name", strName},
                                                 {"first_record", name.m_nFirstRecord},
                                                 {"record_count", name.m_nRecordCount}}
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                          "\n";
                break;
        }
    }
    return strOut;
}

// The largest --limit: more names than a database holds.
constexpr std::size_t kMaxLimit = 4294967295u;

class CLookupCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("look names up as the viewer does\n"
                        "Looks each NAME up exactly as the viewer does and prints the answer it paints,\n"
                        "\"The name, \", the name in capitals and the entry text, on one line.\n"
                        "A NAME of \"-\" reads names from standard input, one per line. With --prefix,\n"
                        "lists the names that begin with PREFIX instead.");
        m_pDb = AddDatabaseOption(app, m_strDb);
        AddFormatOption(app, m_strFormat, true,
                        "text (default), tsv (NAME, found|missing, ANSWER[, NEAR]) or "
                        "json (one object per line)");
        m_pFrom = app.add_option("--from", m_strFrom,
                                 "read names from FILE, one per line, after the NAME arguments")
                      ->option_text("FILE");
        app.add_flag("--all", m_options.m_bAll, "also every record of the name's range with its fields");
        app.add_flag("--raw", m_options.m_bRaw,
                     "take NAME's bytes as they are (code page 1252) and print the "
                     "stored bytes unchanged in text; otherwise UTF-8 in and out");
        app.add_flag("--near", m_options.m_bNear,
                     "for a name not found, suggest the names that spell it otherwise: "
                     "spelling variants, edits and names that sound alike (Daitch-Mokotoff "
                     "and Double Metaphone), best first");
        m_pNearCount = app.add_option("--near-count", m_options.m_nNearCount,
                                      "at most N suggestions, 1 to 1000 (default 5)")
                           ->transform(CountIn(1, 1000))
                           ->option_text("N");
        m_pPrefix =
            app.add_option("--prefix", m_strPrefix, "list the names that begin with PREFIX, in key order")
                ->option_text("PREFIX");
        m_pLimit = app.add_option("--limit", m_nLimit,
                                  "list at most N names with --prefix, 1 to 4294967295 (default: all)")
                       ->transform(CountIn(1, kMaxLimit))
                       ->option_text("N");
        app.add_option("NAME", m_vecNames, "a name to look up; \"-\" reads names from standard input")
            ->option_text("NAME...");
        app.footer("A name that is not found prints \"NAME: Name not found.\" on standard error\n"
                   "(and its suggestions after it, in text).\n"
                   "Exit status: 0 every name found (--prefix: a name listed); 1 a name not found,\n"
                   "empty, longer than 23 characters or not in code page 1252; 2 a usage error, a\n"
                   "database that cannot be opened, an input of names that cannot be read or a\n"
                   "line of names over 1,024 bytes.");
    }

    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        if (!HaveDatabase(m_pDb, "lookup", pErr))
            return kExitTrouble;
        m_options.m_format = FormatNamed(m_strFormat);
        // --near-count alone turns suggestions on. This must stand before the --prefix test, so
        // that "--prefix AN --near-count 3" is refused like --near itself.
        if (m_pNearCount->count() > 0)
            m_options.m_bNear = true;
        if (m_pPrefix->count() > 0)
        {
            if (!m_vecNames.empty() || m_pFrom->count() > 0 || m_options.m_bNear || m_options.m_bAll)
                return UsageError(pErr, "lookup",
                                  "--prefix lists names: give no NAME, --from, --near or --all with it");
            return RunPrefix(streams);
        }
        // Only reached without --prefix, where a limit would have no effect.
        if (m_pLimit->count() > 0)
            return UsageError(pErr, "lookup", "--limit goes with --prefix");
        // --from alone is enough, even when its file turns out to hold no names.
        if (m_vecNames.empty() && m_pFrom->count() == 0)
            return UsageError(pErr, "lookup", "no NAME given");
        return RunNames(streams);
    }

private:
    int RunNames(const CommandStreams& streams)
    {
        std::FILE* pOut = streams.m_pOut;
        std::FILE* pErr = streams.m_pErr;
        std::FILE* pFromFile = nullptr;
        if (m_pFrom->count() > 0)
        {
            std::error_code error;
            if (std::filesystem::is_directory(PathFromUtf8(m_strFrom), error))
            {
                std::fprintf(pErr, "ngdb lookup: %s: a folder, not a file of names\n",
                             EscapeForMessage(m_strFrom).c_str());
                return kExitTrouble;
            }
            pFromFile = OpenFile(PathFromUtf8(m_strFrom), "rb");
            if (pFromFile == nullptr)
            {
                std::fprintf(pErr, "ngdb lookup: %s: cannot read: %s\n", EscapeForMessage(m_strFrom).c_str(),
                             std::strerror(errno));
                return kExitTrouble;
            }
        }
        CLookupSession session;
        std::string strReason;
        if (!session.Open(m_strDb, strReason, ReadsForNames()))
        {
            if (pFromFile != nullptr)
                std::fclose(pFromFile);
            std::fprintf(pErr, "ngdb lookup: cannot open the database: %s\n",
                         EscapeForMessage(strReason).c_str());
            return kExitTrouble;
        }
        // Names from a file or standard input are mostly many: their keys are filed at once.
        CNearNames names(m_pFrom->count() > 0 ||
                         std::find(m_vecNames.begin(), m_vecNames.end(), "-") != m_vecNames.end());
        bool bAllFound = true;
        std::string strOut;
        std::string strErr;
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
            bAllFound = LookupOne(session, names, strName, m_options, strOut, strErr) && bAllFound;
            if (!strErr.empty() || strOut.size() >= 60000)
                Flush();
        };
        bool bRead = true;
        std::string strProblem;
        for (std::size_t i = 0; i < m_vecNames.size() && bRead; ++i)
        {
            if (m_vecNames[i] == "-")
                bRead = ForEachNameLine(streams.m_pIn, "standard input", LookupLine, strProblem);
            else
                LookupLine(m_vecNames[i]);
        }
        if (pFromFile != nullptr)
        {
            if (bRead)
                bRead = ForEachNameLine(pFromFile, m_strFrom, LookupLine, strProblem);
            std::fclose(pFromFile);
        }
        Flush();
        if (!bRead)
        {
            std::fflush(pOut);  // the results before the message
            std::fprintf(pErr, "ngdb lookup: %s\n", EscapeForMessage(strProblem).c_str());
            return kExitTrouble;
        }
        return bAllFound ? kExitSuccess : kExitFindings;
    }

    // A single name of the command line is read through streams: a lookup process of
    // one name is mostly its start, and setting up and tearing down the three
    // mappings costs more than the one streamed lookup (by about 10 us of 550 here).
    // From two names on, each streamed lookup's opening of the files costs more than
    // the mapping saves; names from a file or standard input are read from the images.
    SessionReads ReadsForNames() const
    {
        // --near reads every key, from the images (the records say which keys are variants).
        const bool bOneName =
            m_pFrom->count() == 0 && m_vecNames.size() == 1 && m_vecNames[0] != "-" && !m_options.m_bNear;
        return bOneName ? SessionReads::Streams : SessionReads::Images;
    }

    int RunPrefix(const CommandStreams& streams)
    {
        std::FILE* pErr = streams.m_pErr;
        // An empty prefix lists every name; a longer one than a key lists none.
        std::string strPrefixCp1252;
        std::string strProblem;
        if (ArgumentToCp1252(m_strPrefix, m_options.m_bRaw, strPrefixCp1252, strProblem) &&
            strPrefixCp1252.find('\0') != std::string::npos)
            strProblem = "the prefix holds a NUL byte";
        if (!strProblem.empty())
        {
            std::fprintf(pErr, "ngdb lookup: --prefix %s: %s\n", EscapeForMessage(m_strPrefix).c_str(),
                         strProblem.c_str());
            return kExitTrouble;
        }
        std::vector<PrefixName> vecNames;
        std::string strReason;
        if (!ListPrefix(m_strDb, strPrefixCp1252, m_nLimit, vecNames, strReason))
        {
            std::fprintf(pErr, "ngdb lookup: %s\n", EscapeForMessage(strReason).c_str());
            return kExitTrouble;
        }
        Write(streams.m_pOut, PrefixListing(vecNames, m_options.m_format, m_options.m_bRaw));
        if (!strReason.empty())
        {
            std::fflush(streams.m_pOut);  // the listing before the message
            std::fprintf(pErr, "ngdb lookup: %s\n", EscapeForMessage(strReason).c_str());
        }
        return vecNames.empty() ? kExitFindings : kExitSuccess;
    }

    std::string m_strDb;
    std::string m_strFormat;
    std::string m_strFrom;
    std::string m_strPrefix;
    std::size_t m_nLimit = 0;
    LookupOptions m_options;
    std::vector<std::string> m_vecNames;
    // Set by Declare and owned by the CLI11 App, which must therefore still exist when Run asks
    // for the counts.
    CLI::Option* m_pDb = nullptr;
    CLI::Option* m_pFrom = nullptr;
    CLI::Option* m_pNearCount = nullptr;
    CLI::Option* m_pPrefix = nullptr;
    CLI::Option* m_pLimit = nullptr;
};
}  // namespace

std::unique_ptr<CNgdbCommand> MakeLookupCommand()
{
    return std::make_unique<CLookupCommand>();
}
