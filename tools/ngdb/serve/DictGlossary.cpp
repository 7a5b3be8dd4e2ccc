// CDictGlossary: DEFINE through CLookupSession::Lookup, MATCH through walks of the engine's index.
#include "tools/ngdb/serve/DictGlossary.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/SwapGuard.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/formats/EntryLayout.h"
#include "tools/ngdb/inspect/KeeperQueries.h"
#include "tools/ngdb/lookup/DbLookup.h"
#include "tools/ngdb/lookup/NearIndex.h"
#include "tools/ngdb/lookup/NearKeys.h"
#include "tools/ngdb/lookup/NearMatch.h"
#include "tools/ngdb/serve/DictServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <set>

namespace
{
// Suggestions of the near strategy: as many as a reader takes in at a glance.
constexpr std::size_t kServeNearLimit = 10;
// How often a command compares the served files with the folder's (a few system calls).
constexpr int kFileCheckMilliseconds = 100;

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

// Calls fnKey(cursor) for every key of the index in order, until it returns false.
template <typename Function>
void ForEachServedKey(CTreeIndex& index, Function fnKey)
{
    CIndexCursor cursor;
    for (bool bAt = index.SeekAtLeast("", cursor); bAt; bAt = index.Next(cursor))
        if (!fnKey(cursor))
            break;
}

// Calls fnIndex(index) with an index over the session's build that no other
// thread reads through: an index object of its own over the mapped index file,
// without the glossary's lock (the session's objects change with each of its
// lookups, the images never); when the session reads the files through streams,
// the session's index, under the lock.
template <typename Function>
void WithServedIndex(CLookupSession& session, std::mutex& glossaryMutex, Function fnIndex)
{
    const TableImages* pImages = session.Images();
    if (pImages != nullptr)
    {
        CTreeIndex index(pImages->m_index, CEngineContext::ForImages(pImages));
        fnIndex(index);
        return;
    }
    std::lock_guard<std::mutex> lock(glossaryMutex);
    CTreeIndex* pIndex = session.Index();
    if (pIndex != nullptr)
        fnIndex(*pIndex);
    session.TakeDamage();
}

// An American Soundex code ("R163") as a number below 26 x 7 x 7 x 7; -1 for
// anything else (the empty code of a name without a letter).
int ServedSoundexNumber(const std::string& strCode)
{
    if (strCode.size() != 4 || strCode[0] < 'A' || strCode[0] > 'Z')
        return -1;
    int nCode = strCode[0] - 'A';
    for (std::size_t n = 1; n < 4; ++n)
    {
        if (strCode[n] < '0' || strCode[n] > '6')
            return -1;
        nCode = nCode * 7 + (strCode[n] - '0');
    }
    return nCode;
}

}  // namespace

bool IsDictDatabaseName(const std::string& strName)
{
    if (strName.empty() || strName == "*" || strName == "!" || strName.size() > 64)
        return false;
    for (unsigned char c : strName)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\')
            return false;
    return true;
}

// One build of a served folder, shared by the commands that read it: a reopen
// puts a new one in place while a command that took the old one ends with it.
// The session serves DEFINE and the searches of the index under the glossary's
// lock; the walks of every key (near, and the one below) read the index image
// through an index object of their own, without it.
struct CDictGlossary::Build
{
    std::unique_ptr<CLookupSession> m_pSession;
    // Made by one walk of the keys when first needed, under m_walkMutex, then only
    // read: the number of names, which bytes the keys hold (the alphabet of lev's
    // candidates), and every key's place by its Soundex code (key order within a code).
    std::mutex m_walkMutex;
    bool m_bWalked = false;
    std::size_t m_nNames = 0;
    bool m_abKeyBytes[256] = {};
    // Where a key stands in the build's index (CIndexCursor::NodeOffset and Slot),
    // filed under the key's Soundex number: 8 bytes a name instead of the name.
    struct SoundexPlace
    {
        uint16_t m_nCode;
        uint16_t m_nSlot;
        int32_t m_nNodeOffset;
    };
    std::vector<SoundexPlace> m_vecSoundex;
    static bool CodeBefore(const SoundexPlace& left, const SoundexPlace& right)
    {
        return left.m_nCode < right.m_nCode;
    }

    // Walks the keys unless done. Never called with the glossary's lock held (a
    // build read through streams is walked under it).
    void Walk(std::mutex& glossaryMutex)
    {
        std::lock_guard<std::mutex> lock(m_walkMutex);
        if (m_bWalked)
            return;
        WithServedIndex(*m_pSession, glossaryMutex,
                        [this](CTreeIndex& index)
                        {
                            ForEachServedKey(
                                index,
                                [this](const CIndexCursor& cursor)
                                {
                                    const std::string strKey = ServedKey(cursor.Entry().m_szKey);
                                    ++m_nNames;
                                    for (unsigned char c : strKey)
                                        m_abKeyBytes[c] = true;
                                    const int nCode = ServedSoundexNumber(AmericanSoundex(strKey));
                                    if (nCode >= 0)
                                        m_vecSoundex.push_back(SoundexPlace{
                                            static_cast<uint16_t>(nCode),
                                            static_cast<uint16_t>(cursor.Slot()), cursor.NodeOffset()});
                                    return true;
                                });
                        });
        std::stable_sort(m_vecSoundex.begin(), m_vecSoundex.end(), CodeBefore);
        m_vecSoundex.shrink_to_fit();
        m_bWalked = true;
    }

    // The near index of the build's keys, filed by one walk when MATCH near first
    // needs it (under m_nearMutex), then only read, by any number of commands at once.
    std::mutex m_nearMutex;
    std::unique_ptr<CNearIndex> m_pNear;
    const CNearIndex& Near(std::mutex& glossaryMutex)
    {
        std::lock_guard<std::mutex> lock(m_nearMutex);
        if (!m_pNear)
        {
            std::unique_ptr<CNearIndex> pNear(new CNearIndex);
            const TableImages* pImages = m_pSession->Images();
            WithServedIndex(
                *m_pSession, glossaryMutex,
                [&](CTreeIndex& index)
                { FillNearIndex(index, pImages != nullptr ? &pImages->m_record : nullptr, *pNear); });
            pNear->Finish();
            m_pNear = std::move(pNear);
        }
        return *m_pNear;
    }
};

struct CDictGlossary::Served
{
    DictDatabase m_db;
    std::string m_strFolder;
    std::string m_strEngineFolder;  // as the engine's narrow paths take it, with a separator, for ReadFolder
    std::shared_ptr<Build> m_pBuild;
    FolderReading m_reading;
    // When the build's files were last compared with the folder's, and whether the
    // last reopen after a change failed (said once, not at every command).
    std::chrono::steady_clock::time_point m_lastFileCheck;
    bool m_bReopenFailed = false;

    // Opens the folder's build, and keeps the reading that named it (the session
    // opens the files between two readings of the folder).
    bool Reopen(const OpenTries& tries, std::string& strReason)
    {
        std::shared_ptr<Build> pBuild = std::make_shared<Build>();
        pBuild->m_pSession.reset(new CLookupSession);
        pBuild->m_pSession->SetOpenTries(tries);
        if (!pBuild->m_pSession->Open(m_strFolder, strReason))
            return false;
        m_reading = pBuild->m_pSession->BuildReading();
        m_pBuild = std::move(pBuild);
        return true;
    }
};

CDictGlossary::CDictGlossary() : m_pLog(nullptr) {}

CDictGlossary::~CDictGlossary() = default;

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
        // The folder read as the session reads it (a folder that narrow paths cannot
        // name is not opened at all).
        NarrowPathFromUtf8(WithFinalSeparator(folder.m_strFolder), pServed->m_strEngineFolder);
        if (!pServed->Reopen(m_tries, strReason))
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

const DictDatabase& CDictGlossary::Database(std::size_t nDb) const
{
    return m_vecServed[nDb]->m_db;
}

void CDictGlossary::Refresh()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    for (std::unique_ptr<Served>& pServed : m_vecServed)
    {
        FolderReading reading{};
        ReadFolder(pServed->m_strEngineFolder.c_str(), reading);
        // While a swap is under way the build opened before it is served on; the
        // new one is opened by the first command after it.
        if (IsSwapping(reading))
            continue;
        if (IsSameBuild(pServed->m_reading, reading))
        {
            // Files copied over the served ones in place name no new build: they are
            // found by their files (a few times a second at most), and opened once whole.
            if (now - pServed->m_lastFileCheck < std::chrono::milliseconds(kFileCheckMilliseconds))
                continue;
            pServed->m_lastFileCheck = now;
            if (!pServed->m_pBuild->m_pSession->FilesChanged())
                continue;
        }
        std::string strReason;
        const bool bOpened = pServed->Reopen(m_tries, strReason);
        if (m_pLog != nullptr && (bOpened || !pServed->m_bReopenFailed))
        {
            if (bOpened)
                std::fprintf(m_pLog, "ngdb serve: %s: opened the new build of %s\n",
                             pServed->m_db.m_strName.c_str(), pServed->m_strFolder.c_str());
            else
                std::fprintf(m_pLog, "ngdb serve: %s: the old build is served on: %s\n",
                             pServed->m_db.m_strName.c_str(), strReason.c_str());
        }
        pServed->m_bReopenFailed = !bOpened;
    }
}

void CDictGlossary::Reload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::unique_ptr<Served>& pServed : m_vecServed)
    {
        std::string strReason;
        const bool bOpened = pServed->Reopen(m_tries, strReason);
        if (m_pLog != nullptr)
        {
            if (bOpened)
                std::fprintf(m_pLog, "ngdb serve: %s: opened %s again\n", pServed->m_db.m_strName.c_str(),
                             pServed->m_strFolder.c_str());
            else
                std::fprintf(m_pLog, "ngdb serve: %s: the old build is served on: %s\n",
                             pServed->m_db.m_strName.c_str(), strReason.c_str());
        }
    }
}

void CDictGlossary::Define(std::size_t nDb, const std::string& strWord, std::vector<DictDefinition>& vecOut)
{
    if (strWord.empty() || strWord.size() > kMaxKeyLength || strWord.find('\0') != std::string::npos)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const LookupAnswer answer = m_vecServed[nDb]->m_pBuild->m_pSession->Lookup(strWord, true);
    if (!answer.m_bFound || answer.m_vecRecords.empty())
        return;
    std::vector<EntryRecord> vecRecords;
    for (const LookupRecord& record : answer.m_vecRecords)
    {
        EntryRecord dict;
        dict.m_strName = ServedUtf8(ServedKey(record.m_strRecordText.c_str()));
        for (const std::string& strField : record.m_vecFields)
            dict.m_vecFields.push_back(ServedUtf8(strField));
        if (dict.m_vecFields.empty())
            dict.m_vecFields.emplace_back();
        vecRecords.push_back(std::move(dict));
    }
    DictDefinition definition;
    definition.m_strHeadword = vecRecords.front().m_strName;
    definition.m_strText =
        definition.m_strHeadword + "\n" + ComposeDefinition(vecRecords, definition.m_strHeadword);
    vecOut.push_back(std::move(definition));
}

std::shared_ptr<CDictGlossary::Build> CDictGlossary::Current(std::size_t nDb)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vecServed[nDb]->m_pBuild;
}

void CDictGlossary::Match(std::size_t nDb, DictStrategy strategy, const std::string& strWord,
                          std::size_t nLimit, std::vector<std::string>& vecOut)
{
    if (strWord.find('\0') != std::string::npos)
        return;
    // The build served now: the whole command reads it, even if another command
    // opens a newer one meanwhile.
    const std::shared_ptr<Build> pBuild = Current(nDb);
    CLookupSession& session = *pBuild->m_pSession;
    const std::string strQuery = ComparableName(strWord.data(), strWord.size());
    switch (strategy)
    {
        case DictStrategy::Exact:
        case DictStrategy::Prefix:
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<PrefixName> vecNames;
            std::string strDamage;
            ListPrefixIn(session, strQuery, strategy == DictStrategy::Exact ? 1 : nLimit, vecNames,
                         strDamage);
            for (const PrefixName& name : vecNames)
                if (strategy == DictStrategy::Prefix || name.m_strName == strQuery)
                    vecOut.push_back(ServedUtf8(name.m_strName));
            session.TakeDamage();
            break;
        }
        case DictStrategy::Substring:
        {
            // Every key looked through, as near does (without the lock, so that the
            // DEFINEs of other clients go on), in key order, up to the limit.
            if (strQuery.empty() || strQuery.size() > kMaxKeyLength)
                break;
            WithServedIndex(session, m_mutex,
                            [&](CTreeIndex& index)
                            {
                                ForEachServedKey(index,
                                                 [&](const CIndexCursor& cursor)
                                                 {
                                                     const std::string strKey =
                                                         ServedKey(cursor.Entry().m_szKey);
                                                     if (strKey.find(strQuery) != std::string::npos)
                                                         vecOut.push_back(ServedUtf8(strKey));
                                                     return vecOut.size() < nLimit;
                                                 });
                            });
            break;
        }
        case DictStrategy::Lev:
        {
            if (strQuery.empty() || strQuery.size() > kMaxKeyLength + 1)
                break;
            // The words within one edit of the query, each looked for in the index (as
            // dictd does): some 2 x length x alphabet searches instead of a walk of
            // every key. The alphabet is the bytes that the keys hold.
            pBuild->Walk(m_mutex);
            std::vector<char> vecAlphabet;
            for (int c = 1; c < 256; ++c)
                if (pBuild->m_abKeyBytes[c])
                    vecAlphabet.push_back(static_cast<char>(c));
            std::set<std::string> setCandidates{strQuery};
            for (std::size_t n = 0; n < strQuery.size(); ++n)
            {
                setCandidates.insert(strQuery.substr(0, n) + strQuery.substr(n + 1));
                if (n + 1 < strQuery.size())
                {
                    std::string strSwapped = strQuery;
                    std::swap(strSwapped[n], strSwapped[n + 1]);
                    setCandidates.insert(strSwapped);
                }
            }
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
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<PrefixName> vecNames;
            std::string strDamage;
            for (const std::string& strCandidate : setCandidates)
            {
                if (strCandidate.empty() || strCandidate.size() > kMaxKeyLength || vecOut.size() >= nLimit)
                    continue;
                vecNames.clear();
                ListPrefixIn(session, strCandidate, 1, vecNames, strDamage);
                if (!vecNames.empty() && vecNames.front().m_strName == strCandidate)
                    vecOut.push_back(ServedUtf8(strCandidate));
            }
            session.TakeDamage();
            break;
        }
        case DictStrategy::Soundex:
        {
            // A binary search of the build's keys by their codes, then each key read
            // back from its place in the index, in key order.
            const std::string strCode = AmericanSoundex(strQuery);
            const int nCode = ServedSoundexNumber(strCode);
            if (nCode < 0)
                break;
            pBuild->Walk(m_mutex);
            const Build::SoundexPlace probe{static_cast<uint16_t>(nCode), 0, 0};
            const auto range = std::equal_range(pBuild->m_vecSoundex.begin(), pBuild->m_vecSoundex.end(),
                                                probe, Build::CodeBefore);
            if (range.first == range.second)
                break;
            WithServedIndex(session, m_mutex,
                            [&](CTreeIndex& index)
                            {
                                for (auto it = range.first; it != range.second && vecOut.size() < nLimit;
                                     ++it)
                                {
                                    IndexEntry entry{};
                                    if (!index.ReadEntry(it->m_nNodeOffset, it->m_nSlot, entry))
                                        continue;
                                    const std::string strKey = ServedKey(entry.m_szKey);
                                    if (AmericanSoundex(strKey) == strCode)
                                        vecOut.push_back(ServedUtf8(strKey));
                                }
                            });
            break;
        }
        case DictStrategy::Near:
        {
            // The build's near index, filed by its first MATCH near, read without a lock.
            if (strQuery.empty() || strQuery.size() > kMaxKeyLength)
                break;
            const CNearIndex& nearIndex = pBuild->Near(m_mutex);
            for (const NearMiss& miss : nearIndex.Find(strQuery, std::min(nLimit, kServeNearLimit)))
                vecOut.push_back(ServedUtf8(miss.m_strName));
            break;
        }
    }
}

std::string CDictGlossary::Info(std::size_t nDb)
{
    const std::shared_ptr<Build> pBuild = Current(nDb);
    pBuild->Walk(m_mutex);
    const DictDatabase& db = m_vecServed[nDb]->m_db;
    std::string strText = "Database " + db.m_strName + ": " + db.m_strDescription + "\n\n";
    strText += "Names: " + std::to_string(pBuild->m_nNames) + "\n";
    strText += "Definitions are the glossary's entries: the explanation of each record, its\n";
    strText += "tradition and region, and where a record writes the name otherwise, that form.\n";
    strText += "Matches are names in capitals as the index keeps them (key order; near: best first).";
    return strText;
}

ServeResult ServeGlossary(const std::vector<DictFolder>& vecFolders, const DictServerOptions& options,
                          std::FILE* pOut, std::FILE* pErr)
{
    CDictGlossary glossary;
    glossary.SetLog(options.m_pLog);
    std::string strReason;
    if (!glossary.Open(vecFolders, strReason))
    {
        std::fprintf(pErr, "ngdb serve: cannot open %s\n", strReason.c_str());
        return ServeResult::FolderUnopened;
    }
    DictServerOptions served = options;
    std::string strWarning;
    served.m_nMaxClients = ClientsWithinFileLimit(options.m_nMaxClients, strWarning);
    if (served.m_nMaxClients == 0)
    {
        std::fprintf(pErr, "ngdb serve: the open-file limit leaves no room for a client (raise ulimit -n)\n");
        return ServeResult::FileLimit;
    }
    if (!strWarning.empty())
        std::fprintf(pErr, "ngdb serve: %s\n", strWarning.c_str());
    CDictServer server(glossary, served);
    if (!server.Listen(strReason))
    {
        std::fprintf(pErr, "ngdb serve: %s\n", strReason.c_str());
        return ServeResult::AddressUnbound;
    }
    const std::vector<int> vecPorts = server.Ports();
    for (std::size_t n = 0; n < vecPorts.size() && n < options.m_vecListen.size(); ++n)
    {
        std::string strHost;
        int nPort = 0;
        ParseListenAddress(options.m_vecListen[n], strHost, nPort);
        const bool bV6 = strHost.find(':') != std::string::npos;
        std::fprintf(pOut, "ngdb serve: listening on %s%s%s:%d\n", bV6 ? "[" : "", strHost.c_str(),
                     bV6 ? "]" : "", vecPorts[n]);
    }
    std::fflush(pOut);
    return server.Run() ? ServeResult::Stopped : ServeResult::LoopFailed;
}
