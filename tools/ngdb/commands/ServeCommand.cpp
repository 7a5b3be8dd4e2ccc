// ngdb serve: database folders served over the DICT protocol (RFC 2229) until a signal stops it.
#include "tools/ngdb/commands/Command.h"
#include "tools/ngdb/commands/ExitStatus.h"

#include "tools/ngdb/serve/DictGlossary.h"
#include "tools/ngdb/serve/DictServer.h"

#include "NgVersion.h"

namespace
{
// A folder's name as a database name: its last part, characters that a short name
// cannot hold made '_'.
std::string FolderDatabaseName(const std::string& strFolder)
{
    // "/srv/My Names/" gives "My_Names": trailing separators go first, since otherwise the part
    // behind the last one would be empty. A path of one character is left alone, so "/" ends as an
    // empty name and takes the fallback below.
    std::string strPath = strFolder;
    while (strPath.size() > 1 && (strPath.back() == '/' || strPath.back() == '\\'))
        strPath.pop_back();
    const std::size_t nSlash = strPath.find_last_of("/\\");
    std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    for (char& c : strName)
    {
        // The unsigned copy matters: with a signed char, bytes from 0x80 up would be negative and
        // pass for control characters by accident, not by the 0x7F test. Each byte of a UTF-8
        // letter becomes its own '_', so "é" turns into "__".
        const unsigned char b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F || c == '"' || c == '\'' || c == '\\')
            c = '_';
    }
    // What the replacement cannot repair, such as an empty name, is served as "names". Two folders
    // that both end here collide, and Run then asks for --name.
    if (!IsDictDatabaseName(strName))
        strName = "names";
    return strName.substr(0, 64);
}

// CLI11 writes the parsed options straight into the fields, so the object has to outlive the
// parsing, and Run may be called only after it. Run turns the lists into DictFolder entries and
// completes m_options before it hands both to ServeGlossary.
class CServeCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("serve databases over DICT (RFC 2229)\n"
                        "Serves each database folder over the DICT protocol (RFC 2229) to dictionary\n"
                        "clients (dict, GoldenDict), until SIGINT or SIGTERM; SIGHUP opens every\n"
                        "database again. A database rebuilt in its folder is served from the next\n"
                        "command on. One line per connection and per\n"
                        "command goes to standard error.");
        app.add_option("DIR", m_vecFolders, "a database folder")->option_text("DIR...");
        app.add_option("--listen", m_vecListen,
                       "listen there (repeatable; IPv6 as [::1]:2628; port 0: a "
                       "free one); default 127.0.0.1:2628, this machine only")
            ->option_text("ADDRESS:PORT");
        app.add_option("--name", m_vecNames,
                       "the short name of each DIR in turn (repeatable; default: the folder's name)")
            ->option_text("NAME");
        app.add_option("--info", m_vecInfos, "the description of each DIR in turn (repeatable)")
            ->option_text("TEXT");
        app.add_option("--max-clients", m_options.m_nMaxClients,
                       "connections at once, 1 to 100000; more get 420 (default 500)")
            ->transform(CountIn(1, 100000))
            ->option_text("N");
        app.add_option("--max-per-address", m_options.m_nMaxPerAddress,
                       "connections at once from one client address, 1 to 100000; more get 420 (default 64)")
            ->transform(CountIn(1, 100000))
            ->option_text("N");
        app.add_option("--idle-timeout", m_nIdleSeconds,
                       "close a client that sends no whole command and takes no reply this long, 1 to 86400 "
                       "(default 300)")
            ->transform(CountIn(1, 86400))
            ->option_text("SECONDS");
        app.add_option("--threads", m_options.m_nThreads,
                       "threads that run the event loop, and as many for MATCH near, 1 to 64 (default 2)")
            ->transform(CountIn(1, 64))
            ->option_text("N");
        app.add_flag("--quiet,-q", m_bQuiet, "no log lines");
        app.footer("Exit status: 0 stopped by a signal; 2 a usage error, a folder that cannot be\n"
                   "opened or an address that cannot be bound.");
    }

    // Checks the whole command line before anything is served: the first fault found returns a
    // usage error and no server is started.
    int Run(const CommandStreams& streams) override
    {
        std::FILE* pErr = streams.m_pErr;
        if (m_vecFolders.empty())
            return UsageError(pErr, "serve", "give at least one database folder");
        // Names and descriptions are matched to folders by position, so fewer of them is fine and
        // the later folders take defaults, but a surplus one would belong to no folder.
        if (m_vecNames.size() > m_vecFolders.size() || m_vecInfos.size() > m_vecFolders.size())
            return UsageError(pErr, "serve", "more --name or --info than folders");
        std::vector<DictFolder> vecServed;
        for (std::size_t n = 0; n < m_vecFolders.size(); ++n)
        {
            DictFolder folder;
            folder.m_strFolder = m_vecFolders[n];
            // With two folders and one --name, the first folder takes that name and the second one
            // is named after its folder.
            folder.m_strName = n < m_vecNames.size() ? m_vecNames[n] : FolderDatabaseName(m_vecFolders[n]);
            if (!IsDictDatabaseName(folder.m_strName))
                return UsageError(
                    pErr, "serve",
                    "--name " + m_vecNames[n] +
                        ": a name is 1 to 64 characters without blanks, quotes, backslashes, and not * or !");
            folder.m_strDescription =
                n < m_vecInfos.size() ? m_vecInfos[n] : "Names Glossary: " + folder.m_strName;
            // DICT is a protocol of lines, so a line end inside a description would break the
            // reply that carries it. Each CR or LF becomes one blank, and the length stays the
            // same.
            for (char& c : folder.m_strDescription)
                c = c == '\n' || c == '\r' ? ' ' : c;
            // Clients pick a database by its name, so it must be unique. "a/names" and "b/names"
            // both give "names" by default and are refused here. The comparison is exact, so names
            // that differ in case count as different.
            for (const DictFolder& other : vecServed)
                if (other.m_strName == folder.m_strName)
                    return UsageError(pErr, "serve",
                                      "two databases named " + folder.m_strName + ": give --name");
            vecServed.push_back(folder);
        }
        // Without --listen the list already in m_options stays; a given list replaces it whole and
        // is not added to it.
        if (!m_vecListen.empty())
            m_options.m_vecListen = m_vecListen;
        // The option is limited to 86400 seconds, so the product is at most 86,400,000 and fits an
        // int.
        m_options.m_nIdleMilliseconds = m_nIdleSeconds * 1000;
        // --quiet takes away the log stream alone; pErr is still passed to ServeGlossary by
        // itself.
        m_options.m_pLog = m_bQuiet ? nullptr : pErr;
        // Joined by the compiler, so NG_VERSION_STRING has to be a string literal.
        m_options.m_strServer = "ngdb " NG_VERSION_STRING;
        return ExitStatusOf(ServeGlossary(vecServed, m_options, streams.m_pOut, pErr));
    }

private:
    std::vector<std::string> m_vecFolders;
    std::vector<std::string> m_vecListen;
    std::vector<std::string> m_vecNames;
    std::vector<std::string> m_vecInfos;
    // In seconds, as the option takes it; Run converts it to the milliseconds of m_options.
    int m_nIdleSeconds = 300;
    bool m_bQuiet = false;
    DictServerOptions m_options;
};
}  // namespace

// A stop by a signal is the server's normal end.
int ExitStatusOf(ServeResult result)
{
    // There is no default label, so that a compiler can warn when a new ServeResult is not handled
    // here. Results that break out of the switch share the trouble status below.
    switch (result)
    {
        case ServeResult::Stopped:
            return kExitSuccess;
        case ServeResult::FolderUnopened:
        case ServeResult::AddressUnbound:
        case ServeResult::FileLimit:
        case ServeResult::LoopFailed:
            break;
    }
    return kExitTrouble;
}

std::unique_ptr<CNgdbCommand> MakeServeCommand()
{
    return std::make_unique<CServeCommand>();
}
