// The databases that ngdb serve answers from: database folders read through the engine, reopened when rebuilt.
#pragma once

#include "engine/EngineContext.h"
#include "tools/ngdb/serve/DictProtocol.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One folder to serve and what the protocol calls it.
struct DictFolder
{
    std::string m_strFolder;
    std::string m_strName;         // short name: no blank, quote, backslash or control; not "*" or "!"
    std::string m_strDescription;  // UTF-8, one line
};

// True when strName can be a database's short name in the protocol.
bool IsDictDatabaseName(const std::string& strName);

// The served databases: each folder opened once with its own CLookupSession
// (DbLookup.h), looked up with the engine (CDbTable::Lookup for DEFINE, walks of
// its CTreeIndex for MATCH). Before each command that reads them, Refresh reads
// each folder's marker and swap journal (engine/SwapGuard.h): a folder that
// holds another build is opened again, between two commands, and each command
// reads the build it began with to its end, so no command reads two builds.
// DEFINE and the searches of the index take one lock (a session reads for one
// thread at a time); the walks of every key (MATCH near and substring, and the one walk per
// build that counts the names, gathers lev's alphabet and files every name by
// its Soundex code for MATCH soundex) read the mapped index without it.
class CDictGlossary : public IDictSource
{
public:
    CDictGlossary();
    ~CDictGlossary() override;

    // Opens every folder. False with a reason for the first that cannot be opened.
    bool Open(const std::vector<DictFolder>& vecFolders, std::string& strReason);
    // Where notes on reopened databases go (nullptr: nowhere).
    void SetLog(std::FILE* pLog) { m_pLog = pLog; }
    // How each folder's open is tried (CLookupSession::SetOpenTries), for tests.
    void SetOpenTries(const OpenTries& tries) { m_tries = tries; }

    std::size_t DatabaseCount() const override;
    const DictDatabase& Database(std::size_t nDb) const override;
    void Refresh() override;
    // Opens every folder again; one that cannot be opened serves its old build on.
    void Reload() override;
    void Define(std::size_t nDb, const std::string& strWord, std::vector<DictDefinition>& vecOut) override;
    void Match(std::size_t nDb, DictStrategy strategy, const std::string& strWord, std::size_t nLimit,
               std::vector<std::string>& vecOut) override;
    std::string Info(std::size_t nDb) override;

private:
    struct Build;
    struct Served;

    // The build of database nDb served now.
    std::shared_ptr<Build> Current(std::size_t nDb);

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Served>> m_vecServed;
    std::FILE* m_pLog;
    OpenTries m_tries;
};

struct DictServerOptions;

// How serving ended.
enum class ServeResult
{
    Stopped,         // by SIGINT or SIGTERM
    FolderUnopened,  // a folder cannot be opened (said on pErr)
    AddressUnbound,  // an address cannot be parsed or bound (said on pErr)
    FileLimit,       // the open-file limit leaves room for no client (said on pErr)
    LoopFailed,      // the server's event loop failed (said in the log)
};

// ngdb serve: opens the folders, listens, serves until SIGINT or SIGTERM. The
// ports bound go to pOut ("ngdb serve: listening on 127.0.0.1:2628"), problems
// to pErr; so does a warning when the open-file limit lowers options.m_nMaxClients
// (ClientsWithinFileLimit).
ServeResult ServeGlossary(const std::vector<DictFolder>& vecFolders, const DictServerOptions& options,
                          std::FILE* pOut, std::FILE* pErr);
