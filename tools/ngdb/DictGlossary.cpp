// CDictGlossary: DEFINE through CLookupSession::Lookup, MATCH through walks of the engine's index.
#include "tools/ngdb/DictGlossary.h"

#include "engine/IndexFormat.h"
#include "engine/SwapGuard.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/Cp1252.h"
#include "tools/ngdb/DbLookup.h"
#include "tools/ngdb/DictServer.h"
#include "tools/ngdb/DictText.h"
#include "tools/ngdb/KeeperQueries.h"
#include "tools/ngdb/NearMatch.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

namespace
{
// Suggestions of the near strategy: as many as a reader takes in at a glance.
constexpr std::size_t kServeNearLimit = 10;
// Attempts to open a folder between two equal readings of its marker and journal.
constexpr int kServeOpenAttempts = 3;

// Copies the key up to its last byte that is not a space, so the padding of a stored key never
// reaches a comparison or a reader: "SMITH   " becomes "SMITH", and a key of spaces alone becomes
// the empty string. The key must end in a zero byte, since strlen measures it.
std::string ServedKey(const char* pszKey)
{
    std::size_t nLength = std::strlen(pszKey);
    while (nLength > 0 && pszKey[nLength - 1] == ' ')
        --nLength;
    return std::string(pszKey, nLength);
}

std::string ServedUtf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

// Calls fnKey(key) for every key of the session's index in order, until it returns false.
template <typename Function>
void ForEachServedKey(CLookupSession& session, Function fnKey)
{
    // A session without an index is walked as an empty one: fnKey is not called, and callers such
    // as Count() end with zero names.
    CTreeIndex* pIndex = session.Index();
    if (pIndex == nullptr)
        return;
    CIndexCursor cursor;
    // The empty key sorts before all others, so the search for it lands on the first entry.
    // ServedKey copies the key out of the cursor before fnKey runs, which lets fnKey keep it after
    // the cursor has moved on.
    for (bool bAt = pIndex->SeekAtLeast("", cursor); bAt; bAt = pIndex->Next(cursor))
        if (!fnKey(ServedKey(cursor.Entry().m_szKey)))
            break;
}
}  // namespace

// Accepts 1 to 64 printable ASCII bytes without spaces, quotes or backslashes, so that the name
// can stand as one unquoted word in a DICT command. "*" and "!" are refused because the protocol
// reserves them for all databases and for the first one with a match.
bool IsDictDatabaseName(const std::string& strName)
{
    if (strName.empty() || strName == "*" || strName == "!" || strName.size() > 64)
        return false;
    for (unsigned char c : strName)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\')
            return false;
    return true;
}

// One served database: its description, its folder, and the open session with the folder reading
// that belongs to it. Session and reading change together in Reopen(), and the key statistics are
// valid just for that session. CDictGlossary's methods that open, search or count do so with
// m_mutex held; nothing in here locks by itself.
struct CDictGlossary::Served
{
    DictDatabase m_db;
    std::string m_strFolder;
    std::string m_strEngineFolder;  // with a separator, for ReadFolder
    std::unique_ptr<CLookupSession> m_pSession;
    // The marker and journal as they stood when m_pSession was opened. Refresh() compares the
    // folder with it to notice a new build.
    FolderReading m_reading;
    // Read by one walk of the keys when first needed, again after a reopen: the
    // number of names, and which bytes the keys hold (the alphabet of lev's candidates).
    bool m_bCounted = false;
    std::size_t m_nNames = 0;
    bool m_abKeyBytes[256] = {};

    // Needs an open session and the glossary's mutex. The first call after an open costs a walk of
    // the whole index; later calls return at once.
    void Count()
    {
        if (m_bCounted)
            return;
        // Reopen() resets just the flag, so the numbers of the former build are still here and
        // must be cleared before counting.
        m_nNames = 0;
        std::fill(std::begin(m_abKeyBytes), std::end(m_abKeyBytes), false);
        ForEachServedKey(*m_pSession,
                         [this](const std::string& strKey)
                         {
                             ++m_nNames;
                             for (unsigned char c : strKey)
                                 m_abKeyBytes[c] = true;
                             return true;
                         });
        m_pSession->TakeDamage();
        m_bCounted = true;
    }

    // Opens the folder between two equal readings of its marker and journal, so
    // that the reading kept names the build whose files the session holds.
    bool Reopen(std::string& strReason)
    {
        // Example: the folder is replaced after the first reading, so "before" names the old build
        // and "after" the new one. The session may then mix files of both, so it is discarded and
        // the next attempt starts over, without a pause. A session that fails to open ends the
        // loop at once.
        for (int nAttempt = 0; nAttempt < kServeOpenAttempts; ++nAttempt)
        {
            FolderReading before{};
            ReadFolder(m_strEngineFolder.c_str(), before);
            // The new session stays local until the readings agree. On every failing path
            // m_pSession and m_reading are untouched, which is what allows Refresh() to go on
            // serving the old build.
            std::unique_ptr<CLookupSession> pSession(new CLookupSession);
            if (!pSession->Open(m_strFolder, strReason))
                return false;
            FolderReading after{};
            ReadFolder(m_strEngineFolder.c_str(), after);
            if (IsSameBuild(before, after))
            {
                m_pSession = std::move(pSession);
                m_reading = after;
                // The count and the key bytes described the replaced session; Count() walks the
                // new one when next asked.
                m_bCounted = false;
                return true;
            }
        }
        strReason = m_strFolder + " is being replaced";
        return false;
    }
};

CDictGlossary::CDictGlossary() : m_pLog(nullptr) {}

CDictGlossary::~CDictGlossary() = default;

// Databases are numbered in the order of vecFolders, and that number is the nDb of the other
// methods. The first folder that cannot be opened ends the call with false and its path in front
// of the reason.
bool CDictGlossary::Open(const std::vector<DictFolder>& vecFolders, std::string& strReason)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vecServed.clear();
    for (const DictFolder& folder : vecFolders)
    {
        std::unique_ptr<Served> pServed(new Served);
        pServed->m_db.m_strName = folder.m_strName;
        pServed->m_db.m_strDescription = folder.m_strDescription;
        pServed->m_strFolder = folder.m_strFolder;
        pServed->m_strEngineFolder = folder.m_strFolder;
        // back() on an empty string is undefined, hence the zero byte in its place. A folder
        // "names" becomes "names/" for ReadFolder, while "names/" is kept as it is.
        const char cLast = folder.m_strFolder.empty() ? '\0' : folder.m_strFolder.back();
        if (cLast != '/' && cLast != '\\')
            pServed->m_strEngineFolder += '/';
        if (!pServed->Reopen(strReason))
        {
            strReason = folder.m_strFolder + ": " + strReason;
            return false;
        }
        m_vecServed.push_back(std::move(pServed));
    }
    return true;
}

std::size_t CDictGlossary::DatabaseCount() const
{
    return m_vecServed.size();
}

// nDb must be below DatabaseCount(); it is not checked. The reference points into the Served
// object, which Refresh() leaves in place but Open() destroys.
const DictDatabase& CDictGlossary::Database(std::size_t nDb) const
{
    return m_vecServed[nDb]->m_db;
}

// Holds the mutex throughout, so that no Define() or Match() runs while a session is exchanged.
void CDictGlossary::Refresh()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::unique_ptr<Served>& pServed : m_vecServed)
    {
        FolderReading now{};
        ReadFolder(pServed->m_strEngineFolder.c_str(), now);
        // While a swap is under way the build opened before it is served on; the
        // new one is opened by the first command after it.
        if (IsSameBuild(pServed->m_reading, now) || IsSwapping(now))
            continue;
        // A failed reopen keeps the old reading too, so the folder still differs from it and the
        // next Refresh() tries again.
        std::string strReason;
        const bool bOpened = pServed->Reopen(strReason);
        if (m_pLog != nullptr)
        {
            if (bOpened)
                std::fprintf(m_pLog, "ngdb serve: %s: opened the new build of %s\n",
                             pServed->m_db.m_strName.c_str(), pServed->m_strFolder.c_str());
            else
                std::fprintf(m_pLog, "ngdb serve: %s: the old build is served on: %s\n",
                             pServed->m_db.m_strName.c_str(), strReason.c_str());
        }
    }
}

// Appends at most one definition, which gathers all records found for the word; for a word that is
// not found vecOut stays as it was. nDb is not checked.
void CDictGlossary::Define(std::size_t nDb, const std::string& strWord, std::vector<DictDefinition>& vecOut)
{
    // Words that cannot be a key are turned away before the lock is taken: keys are read as
    // zero-terminated text, so none holds a zero byte.
    if (strWord.empty() || strWord.size() > kMaxKeyLength || strWord.find('\0') != std::string::npos)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Served& served = *m_vecServed[nDb];
    const LookupAnswer answer = served.m_pSession->Lookup(strWord, true);
    if (!answer.m_bFound || answer.m_vecRecords.empty())
        return;
    std::vector<DictRecord> vecRecords;
    for (const LookupRecord& record : answer.m_vecRecords)
    {
        DictRecord dict;
        dict.m_strName = ServedUtf8(ServedKey(record.m_strRecordText.c_str()));
        for (const std::string& strField : record.m_vecFields)
            dict.m_vecFields.push_back(ServedUtf8(strField));
        // Gives every record at least a first field, as ParseLayout() does for the records it
        // reads.
        if (dict.m_vecFields.empty())
            dict.m_vecFields.emplace_back();
        vecRecords.push_back(std::move(dict));
    }
    DictDefinition definition;
    // The headword is the first record's own name and not the word as asked. ComposeDefinition()
    // adds a "Written:" line to records that differ from it: with SMITH first, a second record
    // SMYTH ends in "Written: SMYTH".
    definition.m_strHeadword = vecRecords.front().m_strName;
    definition.m_strText =
        definition.m_strHeadword + "\n" + ComposeDefinition(vecRecords, definition.m_strHeadword);
    vecOut.push_back(std::move(definition));
}

// Appends names to vecOut. For Lev and Soundex the names already in vecOut count towards nLimit,
// as the limit is tested against its size.
void CDictGlossary::Match(std::size_t nDb, DictStrategy strategy, const std::string& strWord,
                          std::size_t nLimit, std::vector<std::string>& vecOut)
{
    if (strWord.find('\0') != std::string::npos)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Served& served = *m_vecServed[nDb];
    CLookupSession& session = *served.m_pSession;
    // The index is searched with this form and not with the word as typed. It is handled as code
    // page 1252, like the keys, and names go through ServedUtf8 on their way out.
    const std::string strQuery = ComparableName(strWord.data(), strWord.size());
    switch (strategy)
    {
        case DictStrategy::Exact:
        case DictStrategy::Prefix:
        {
            std::vector<PrefixName> vecNames;
            std::string strDamage;
            // Exact asks for one name with the query as its prefix and keeps it if it is equal.
            // This rests on key order, in which SMITH stands before SMITHSON.
            ListPrefixIn(session, strQuery, strategy == DictStrategy::Exact ? 1 : nLimit, vecNames,
                         strDamage);
            for (const PrefixName& name : vecNames)
                if (strategy == DictStrategy::Prefix || name.m_strName == strQuery)
                    vecOut.push_back(ServedUtf8(name.m_strName));
            break;
        }
        case DictStrategy::Lev:
        {
            // One byte more than a key may have is allowed, because deleting a byte can bring such
            // a query down to a valid length.
            if (strQuery.empty() || strQuery.size() > kMaxKeyLength + 1)
                break;
            // The words within one edit of the query, each looked for in the index (as
            // dictd does): some 2 x length x alphabet searches instead of a walk of
            // every key. The alphabet is the bytes that the keys hold.
            served.Count();
            std::vector<char> vecAlphabet;
            for (int c = 1; c < 256; ++c)
                if (served.m_abKeyBytes[c])
                    vecAlphabet.push_back(static_cast<char>(c));
            // The query itself is a candidate at distance zero. A set is needed because different
            // edits can give the same word: dropping either L of ALLEN gives ALEN, which would
            // otherwise be listed twice.
            std::set<std::string> setCandidates{strQuery};
            for (std::size_t n = 0; n < strQuery.size(); ++n)
            {
                // Deletions, and swaps of two neighbours, which count as one edit here: SMIHT
                // finds SMITH.
                setCandidates.insert(strQuery.substr(0, n) + strQuery.substr(n + 1));
                if (n + 1 < strQuery.size())
                {
                    std::string strSwapped = strQuery;
                    std::swap(strSwapped[n], strSwapped[n + 1]);
                    setCandidates.insert(strSwapped);
                }
            }
            // Runs one past the last byte so that an insertion can also append. For 5 letters and
            // an alphabet of 26 that holds them, this makes 6 x 26 = 156 insertions and 5 x 25 =
            // 125 changes; with 5 deletions, 4 swaps and the query, at most 291 searches.
            for (std::size_t n = 0; n <= strQuery.size(); ++n)
            {
                for (char c : vecAlphabet)
                {
                    if (n < strQuery.size() && c != strQuery[n])
                    {
                        std::string strChanged = strQuery;
                        strChanged[n] = c;
                        setCandidates.insert(strChanged);
                    }
                    setCandidates.insert(strQuery.substr(0, n) + c + strQuery.substr(n));
                }
            }
            std::vector<PrefixName> vecNames;
            std::string strDamage;
            for (const std::string& strCandidate : setCandidates)
            {
                // Deleting from a one-byte query leaves an empty candidate, and inserting into a
                // query of full length gives one that is too long. Once the limit is reached the
                // remaining candidates are passed over without a search.
                if (strCandidate.empty() || strCandidate.size() > kMaxKeyLength || vecOut.size() >= nLimit)
                    continue;
                vecNames.clear();
                ListPrefixIn(session, strCandidate, 1, vecNames, strDamage);
                if (!vecNames.empty() && vecNames.front().m_strName == strCandidate)
                    vecOut.push_back(ServedUtf8(strCandidate));
            }
            break;
        }
        case DictStrategy::Soundex:
        {
            const std::string strCode = AmericanSoundex(strQuery);
            // Without this test an empty code would match every key whose own code is empty.
            if (strCode.empty())
                break;
            ForEachServedKey(session,
                             [&](const std::string& strKey)
                             {
                                 if (AmericanSoundex(strKey) == strCode)
                                     vecOut.push_back(ServedUtf8(strKey));
                                 // Returning false ends the walk as soon as the limit is reached,
                                 // so the matches are the first ones in key order.
                                 return vecOut.size() < nLimit;
                             });
            break;
        }
        case DictStrategy::Near:
        {
            if (strQuery.empty() || strQuery.size() > kMaxKeyLength)
                break;
            // The walk offers every key and never stops early, since the nearest name may be the
            // last in the index. The finder holds the limit, so nLimit can lower the ten
            // suggestions but not raise them.
            CNearFinder finder(strQuery, std::min(nLimit, kServeNearLimit));
            ForEachServedKey(session,
                             [&](const std::string& strKey)
                             {
                                 finder.Offer(strKey.data(), strKey.size());
                                 return true;
                             });
            for (const NearMiss& miss : finder.Result())
                vecOut.push_back(ServedUtf8(miss.m_strName));
            break;
        }
    }
    // The cases leave by break and not by return, so that this runs after each strategy.
    session.TakeDamage();
}

// Not const in effect: the first call after an open walks the index through Count(), under the
// mutex.
std::string CDictGlossary::Info(std::size_t nDb)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Served& served = *m_vecServed[nDb];
    served.Count();
    std::string strText = "Database " + served.m_db.m_strName + ": " + served.m_db.m_strDescription + "\n\n";
    strText += "Names: " + std::to_string(served.m_nNames) + "\n";
    strText += "Definitions are the glossary's entries: the explanation of each record, its\n";
    strText += "tradition and region, and where a record writes the name otherwise, that form.\n";
    strText += "Matches are names in capitals as the index keeps them (key order; near: best first).";
    return strText;
}

// Returns 2 if a folder cannot be opened or the server cannot listen, otherwise what Run()
// returns.
int ServeGlossary(const std::vector<DictFolder>& vecFolders, const DictServerOptions& options,
                  std::FILE* pOut, std::FILE* pErr)
{
    CDictGlossary glossary;
    glossary.SetLog(options.m_pLog);
    std::string strReason;
    if (!glossary.Open(vecFolders, strReason))
    {
        std::fprintf(pErr, "ngdb serve: cannot open %s\n", strReason.c_str());
        return 2;
    }
    // Declared after the glossary it is given, so it is destroyed first.
    CDictServer server(glossary, options);
    if (!server.Listen(strReason))
    {
        std::fprintf(pErr, "ngdb serve: %s\n", strReason.c_str());
        return 2;
    }
    // The port printed comes from the server and not from the option; the option supplies just the
    // host. Ports are matched to options by position.
    const std::vector<int> vecPorts = server.Ports();
    for (std::size_t n = 0; n < vecPorts.size() && n < options.m_vecListen.size(); ++n)
    {
        std::string strHost;
        int nPort = 0;
        ParseListenAddress(options.m_vecListen[n], strHost, nPort);
        // A colon in the host marks an IPv6 address, which needs brackets to keep its colons apart
        // from the one before the port.
        const bool bV6 = strHost.find(':') != std::string::npos;
        std::fprintf(pOut, "ngdb serve: listening on %s%s%s:%d\n", bV6 ? "[" : "", strHost.c_str(),
                     bV6 ? "]" : "", vecPorts[n]);
    }
    // Buffered output would otherwise stay unseen by a program reading it through a pipe while
    // Run() is at work.
    std::fflush(pOut);
    return server.Run();
}
