// ng_bench: lookups of the viewer, of ngdb and of SQLite on the same glossary, beside the bare system calls of a search.
//
// Usage: ng_bench --data DIR [--sizes 1000,100000,1000000] [--iterations N] [Google Benchmark flags]
// --iterations N runs each selected benchmark exactly N times (for counting system
// calls under strace: two runs with different N give the calls of one lookup).
// DIR holds, for each size N, the folder N/ that scripts/bench prepares:
//   N/db/          the database that `ngdb build` made (nmean.tre, .cor, .ext, ngdb.id)
//   N/nmean.sqlite the same rows in SQLite: nmean(name TEXT PRIMARY KEY, explanation TEXT) WITHOUT ROWID
//   N/found.txt, N/missing.txt   the names to look up, one a line
// Benchmarks, each for every size and for found and missing names:
//   Viewer       the viewer's whole Search: reset, the folder's readings and the data-disc probe, open,
//                lookup, first record, answer
//   SwapCheck    the swap check of a Search: two readings of the folder (the marker; the journal only
//                when the marker is out); the first also stands for the data-disc probe
//   Floor        the system calls such a Search cannot avoid, alone, at the same nodes and records
//   FloorSpec    the same, with the reads that opening a table asks for: the index's header, mark
//                and root, and (for a found name) the record size, each one pread
//   SqliteOpen   SQLite opened, prepared, stepped, finalized and closed for every name
//   Tool         ngdb's lookup session, the files kept open across names
//   SqlitePrep   one SQLite connection and prepared statement for all names
//   SqliteFast   the same, read-only and immutable, with the file memory-mapped
#include "base/ByteOrder.h"
#include "engine/DbTable.h"
#include "engine/IndexFormat.h"
#include "engine/Query.h"
#include "engine/RecordFormat.h"
#include "engine/ResultList.h"
#include "engine/SwapGuard.h"
#include "engine/TextFormat.h"
#include "engine/ViewerContext.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tools/ngdb/lookup/DbLookup.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string g_strDataDir;

std::vector<std::string> ReadLines(const std::string& strPath)
{
    std::vector<std::string> vecLines;
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return vecLines;
    std::string strLine;
    for (int nChar; (nChar = std::fgetc(pFile)) != EOF;)
    {
        if (nChar == '\n')
        {
            vecLines.push_back(strLine);
            strLine.clear();
        }
        else
            strLine += static_cast<char>(nChar);
    }
    std::fclose(pFile);
    return vecLines;
}

std::vector<unsigned char> ReadBytes(const std::string& strPath)
{
    std::vector<unsigned char> vecData;
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return vecData;
    unsigned char abBlock[1 << 16];
    for (std::size_t n; (n = std::fread(abBlock, 1, sizeof(abBlock), pFile)) > 0;)
        vecData.insert(vecData.end(), abBlock, abBlock + n);
    std::fclose(pFile);
    return vecData;
}

// What a sound Search must read for one name: the nodes below the root on its
// path, and on a hit its record and its text line.
struct QueryPlan
{
    std::vector<int32_t> m_vecNodes;
    bool m_bFound = false;
    int32_t m_nRoot = 0;
    int64_t m_nRecordAt = 0;
    int32_t m_nTextAt = 0;
    std::size_t m_nLineLength = 0;
};

// One size of glossary: paths, names and the plans of the floor.
struct Glossary
{
    std::string m_strFolder;                 // DIR/N/
    std::string m_strDb;                     // DIR/N/db/
    std::string m_strScratch;                // DIR/N/lindir/
    std::vector<std::string> m_vecNames[2];  // [0] missing, [1] found
    std::vector<QueryPlan> m_vecPlans[2];
    int32_t m_nStride = 0;
};

QueryPlan PlanQuery(const std::vector<unsigned char>& vecTre, const std::vector<unsigned char>& vecCor,
                    const std::vector<unsigned char>& vecExt, int32_t nTextSize, const std::string& strName)
{
    QueryPlan plan;
    char szKey[kIndexKeySize + 8] = {};
    std::strncpy(szKey, strName.c_str(), kMaxKeyLength);
    NormalizeKey(szKey);
    int32_t nOffset = ReadInt32Le(vecTre.data());
    plan.m_nRoot = nOffset;
    bool bRoot = true;
    while (nOffset != kNoOffset && IsValidNodeOffset(nOffset, static_cast<int64_t>(vecTre.size())))
    {
        if (!bRoot)
            plan.m_vecNodes.push_back(nOffset);
        bRoot = false;
        IndexNode node;
        if (!DecodeIndexNode(vecTre.data() + nOffset, node))
            break;
        int p = 0;
        while (p < node.m_nKeyCount && CompareKeys(szKey, node.m_aEntries[p].m_szKey) > 0)
            ++p;
        if (p < node.m_nKeyCount && CompareKeys(szKey, node.m_aEntries[p].m_szKey) == 0)
        {
            plan.m_bFound = true;
            plan.m_nRecordAt = RecordPosition(node.m_aEntries[p].m_nFirstRecord, nTextSize);
            plan.m_nTextAt = ReadInt32Le(vecCor.data() + plan.m_nRecordAt);
            const void* pEnd =
                std::memchr(vecExt.data() + plan.m_nTextAt, '\n', vecExt.size() - plan.m_nTextAt);
            plan.m_nLineLength =
                static_cast<const unsigned char*>(pEnd) - (vecExt.data() + plan.m_nTextAt) + 1;
            break;
        }
        nOffset = node.m_anChildren[p];
    }
    return plan;
}

std::map<int, std::unique_ptr<Glossary>> g_mapGlossaries;

Glossary& GetGlossary(int nSize)
{
    std::unique_ptr<Glossary>& pGlossary = g_mapGlossaries[nSize];
    if (pGlossary)
        return *pGlossary;
    pGlossary.reset(new Glossary);
    Glossary& glossary = *pGlossary;
    glossary.m_strFolder = g_strDataDir + "/" + std::to_string(nSize) + "/";
    glossary.m_strDb = glossary.m_strFolder + "db/";
    glossary.m_strScratch = glossary.m_strFolder + "lindir/";
    mkdir(glossary.m_strScratch.c_str(), 0777);
    glossary.m_vecNames[0] = ReadLines(glossary.m_strFolder + "missing.txt");
    glossary.m_vecNames[1] = ReadLines(glossary.m_strFolder + "found.txt");
    const std::vector<unsigned char> vecTre = ReadBytes(glossary.m_strDb + "nmean.tre");
    const std::vector<unsigned char> vecCor = ReadBytes(glossary.m_strDb + "nmean.cor");
    const std::vector<unsigned char> vecExt = ReadBytes(glossary.m_strDb + "nmean.ext");
    if (vecTre.size() < 9 || vecCor.size() < 4)
    {
        std::fprintf(stderr, "ng_bench: no database in %s\n", glossary.m_strDb.c_str());
        std::exit(2);
    }
    const int32_t nTextSize = DecodeRecordTrailer(vecCor.data() + vecCor.size() - 4);
    glossary.m_nStride = static_cast<int32_t>(RecordStride(nTextSize));
    for (int f = 0; f < 2; ++f)
    {
        for (const std::string& strName : glossary.m_vecNames[f])
        {
            glossary.m_vecPlans[f].push_back(PlanQuery(vecTre, vecCor, vecExt, nTextSize, strName));
            if (glossary.m_vecPlans[f].back().m_bFound != (f == 1))
            {
                std::fprintf(stderr, "ng_bench: %s is %s in the index\n", strName.c_str(), f ? "not" : "");
                std::exit(2);
            }
        }
    }
    return glossary;
}

// The viewer's settings, pointed at one glossary, and its engine context over them.
class CEngineSettings
{
public:
    explicit CEngineSettings(const Glossary& glossary)
        : m_paths{}, m_context(CEngineContext::ForFolder(nullptr))
    {
        std::strcpy(m_paths.NGPath, glossary.m_strDb.c_str());
        std::strcpy(m_paths.CDPath, glossary.m_strDb.c_str());
        m_paths.LinDir = new char[glossary.m_strScratch.size() + 1];
        std::strcpy(m_paths.LinDir, glossary.m_strScratch.c_str());
        m_context = MakeViewerContext(m_paths, DiscPrompt{nullptr, nullptr});  // nobody to ask for the disc
    }
    ~CEngineSettings() { ReleaseInstallPaths(m_paths); }
    const CEngineContext& Context() const { return m_context; }

private:
    InstallPaths m_paths;
    CEngineContext m_context;
};

// 1. The viewer's Search, step by step as the search view drives the engine.
void BM_Viewer(benchmark::State& state, int nSize, int nFound)
{
    Glossary& glossary = GetGlossary(nSize);
    const std::vector<std::string>& vecNames = glossary.m_vecNames[nFound];
    CEngineSettings settings(glossary);
    CDbTable table(settings.Context());
    CResultList list(&table, settings.Context());
    table.SetResultList(&list);
    CQuery query;
    char szLine[kFormatLineSize];
    char szAnswer[kComposedTextSize];
    std::size_t i = 0;
    int64_t nHits = 0;
    for (auto _ : state)
    {
        const std::string& strName = vecNames[i++ % vecNames.size()];
        list.Reset();
        query.SetName(strName.c_str());
        query.SetTableIndex(1);
        table.Lookup(query);
        if (list.GetCount() > 0)
        {
            list.FormatLine(0, szLine);
            std::snprintf(szAnswer, sizeof(szAnswer), "The name, %s%s", list.GetName(),
                          list.ComposeEntryText(0));
            benchmark::DoNotOptimize(szAnswer);
            ++nHits;
        }
    }
    table.Close();
    if (nHits != (nFound ? static_cast<int64_t>(state.iterations()) : 0))
        state.SkipWithError("the viewer's answers are not the expected hits or misses");
}

// 1b. What the swap check adds to each of the viewer's Searches: the two readings
// of the folder's marker and journal around the three opens (engine/SwapGuard.h).
void BM_SwapCheck(benchmark::State& state, int nSize, int)
{
    Glossary& glossary = GetGlossary(nSize);
    int64_t nSame = 0;
    for (auto _ : state)
    {
        FolderReading before;
        FolderReading after;
        ReadFolder(glossary.m_strDb.c_str(), before);
        ReadFolder(glossary.m_strDb.c_str(), after);
        nSame += IsSameBuild(before, after) ? 1 : 0;
    }
    if (nSame != static_cast<int64_t>(state.iterations()))
        state.SkipWithError("the folder's readings differ");
}

// 4. The floor: the system calls of a Search that follows the viewer's steps,
// with nothing else: the marker read (it is the data-disc probe too), two
// scratch-file resets, the three files closed and opened, the marker read again
// (the live-update check), one read per level below the root, the record and the line.
void FloorLoop(benchmark::State& state, int nSize, int nFound, bool bOpenReads)
{
    Glossary& glossary = GetGlossary(nSize);
    const std::vector<QueryPlan>& vecPlans = glossary.m_vecPlans[nFound];
    const std::string strMarker = glossary.m_strDb + "ngdb.id";
    const std::string strHistory = glossary.m_strScratch + "history.buf";
    const std::string strExt = glossary.m_strDb + "nmean.ext";
    const std::string strCor = glossary.m_strDb + "nmean.cor";
    const std::string strTre = glossary.m_strDb + "nmean.tre";
    int nHistory = open(strHistory.c_str(), O_RDWR | O_CREAT, 0666);
    int nExt = open(strExt.c_str(), O_RDONLY);
    int nCor = open(strCor.c_str(), O_RDONLY);
    int nTre = open(strTre.c_str(), O_RDONLY);
    unsigned char abBuffer[8192];
    auto ReadMarker = [&]()
    {
        const int nMarker = open(strMarker.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(read(nMarker, abBuffer, kMarkerReadLimit + 1));
        close(nMarker);
    };
    std::size_t i = 0;
    for (auto _ : state)
    {
        const QueryPlan& plan = vecPlans[i++ % vecPlans.size()];
        ReadMarker();
        for (int nReset = 0; nReset < 2; ++nReset)
        {
            close(nHistory);
            close(open(strHistory.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666));
            nHistory = open(strHistory.c_str(), O_RDWR);
        }
        close(nExt);
        close(nCor);
        close(nTre);
        nExt = open(strExt.c_str(), O_RDONLY);
        nCor = open(strCor.c_str(), O_RDONLY);
        nTre = open(strTre.c_str(), O_RDONLY);
        ReadMarker();
        struct stat status;
        if (bOpenReads)
        {
            // The index's header, its mark (behind the length), its root.
            fstat(nTre, &status);
            benchmark::DoNotOptimize(pread(nTre, abBuffer, kIndexHeaderSize, 0));
            benchmark::DoNotOptimize(pread(nTre, abBuffer, 1, status.st_size - 1));
            benchmark::DoNotOptimize(pread(nTre, abBuffer, kIndexNodeSize, plan.m_nRoot));
        }
        for (int32_t nNode : plan.m_vecNodes)
            benchmark::DoNotOptimize(pread(nTre, abBuffer, kIndexNodeSize, nNode));
        if (plan.m_bFound)
        {
            if (bOpenReads)
            {
                // The record size, behind the record file's length.
                fstat(nCor, &status);
                benchmark::DoNotOptimize(pread(nCor, abBuffer, kRecordTrailerSize, status.st_size - 4));
            }
            benchmark::DoNotOptimize(
                pread(nCor, abBuffer, static_cast<std::size_t>(glossary.m_nStride), plan.m_nRecordAt));
            benchmark::DoNotOptimize(pread(nExt, abBuffer, plan.m_nLineLength, plan.m_nTextAt));
        }
        benchmark::ClobberMemory();
    }
    close(nHistory);
    close(nExt);
    close(nCor);
    close(nTre);
}

void BM_Floor(benchmark::State& state, int nSize, int nFound)
{
    FloorLoop(state, nSize, nFound, false);
}

void BM_FloorSpec(benchmark::State& state, int nSize, int nFound)
{
    FloorLoop(state, nSize, nFound, true);
}

// SQLite on the same rows.
constexpr const char* kSelect = "SELECT explanation FROM nmean WHERE name = ?1";

// Binds, steps and copies the answer out as the viewer composes it; true on a hit.
bool SqliteAnswer(sqlite3_stmt* pStatement, const std::string& strName, char* pszAnswer, std::size_t nSize)
{
    sqlite3_bind_text(pStatement, 1, strName.data(), static_cast<int>(strName.size()), SQLITE_STATIC);
    bool bFound = false;
    if (sqlite3_step(pStatement) == SQLITE_ROW)
    {
        const unsigned char* pszText = sqlite3_column_text(pStatement, 0);
        std::snprintf(pszAnswer, nSize, "The name, %s, is thought to have been derived from:  %s",
                      strName.c_str(), reinterpret_cast<const char*>(pszText));
        benchmark::DoNotOptimize(pszAnswer);
        bFound = true;
    }
    sqlite3_reset(pStatement);
    return bFound;
}

// 3a. Open, prepare, step, finalize and close for every name.
void BM_SqliteOpen(benchmark::State& state, int nSize, int nFound)
{
    Glossary& glossary = GetGlossary(nSize);
    const std::vector<std::string>& vecNames = glossary.m_vecNames[nFound];
    const std::string strPath = glossary.m_strFolder + "nmean.sqlite";
    char szAnswer[kComposedTextSize];
    std::size_t i = 0;
    int64_t nHits = 0;
    for (auto _ : state)
    {
        const std::string& strName = vecNames[i++ % vecNames.size()];
        sqlite3* pDb = nullptr;
        if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        {
            state.SkipWithError("cannot open the SQLite database");
            sqlite3_close(pDb);
            return;
        }
        sqlite3_stmt* pStatement = nullptr;
        sqlite3_prepare_v2(pDb, kSelect, -1, &pStatement, nullptr);
        nHits += SqliteAnswer(pStatement, strName, szAnswer, sizeof(szAnswer)) ? 1 : 0;
        sqlite3_finalize(pStatement);
        sqlite3_close(pDb);
    }
    if (nHits != (nFound ? static_cast<int64_t>(state.iterations()) : 0))
        state.SkipWithError("SQLite's answers are not the expected hits or misses");
}

// 3b and 3c. One connection and one prepared statement for all names.
void SqliteKeptOpen(benchmark::State& state, int nSize, int nFound, bool bFastest)
{
    Glossary& glossary = GetGlossary(nSize);
    const std::vector<std::string>& vecNames = glossary.m_vecNames[nFound];
    const std::string strPath = glossary.m_strFolder + "nmean.sqlite";
    sqlite3* pDb = nullptr;
    const int nOpen = bFastest ? sqlite3_open_v2(("file:" + strPath + "?immutable=1").c_str(), &pDb,
                                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
                               : sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr);
    if (nOpen != SQLITE_OK)
    {
        state.SkipWithError("cannot open the SQLite database");
        sqlite3_close(pDb);
        return;
    }
    if (bFastest)
        sqlite3_exec(pDb, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr);
    sqlite3_stmt* pStatement = nullptr;
    sqlite3_prepare_v2(pDb, kSelect, -1, &pStatement, nullptr);
    char szAnswer[kComposedTextSize];
    std::size_t i = 0;
    int64_t nHits = 0;
    for (auto _ : state)
    {
        const std::string& strName = vecNames[i++ % vecNames.size()];
        nHits += SqliteAnswer(pStatement, strName, szAnswer, sizeof(szAnswer)) ? 1 : 0;
    }
    sqlite3_finalize(pStatement);
    sqlite3_close(pDb);
    if (nHits != (nFound ? static_cast<int64_t>(state.iterations()) : 0))
        state.SkipWithError("SQLite's answers are not the expected hits or misses");
}

void BM_SqlitePrep(benchmark::State& state, int nSize, int nFound)
{
    SqliteKeptOpen(state, nSize, nFound, false);
}

void BM_SqliteFast(benchmark::State& state, int nSize, int nFound)
{
    SqliteKeptOpen(state, nSize, nFound, true);
}

// 2. ngdb's lookup: one session, its files kept open across names.
void BM_Tool(benchmark::State& state, int nSize, int nFound)
{
    Glossary& glossary = GetGlossary(nSize);
    const std::vector<std::string>& vecNames = glossary.m_vecNames[nFound];
    CLookupSession session;
    std::string strReason;
    if (!session.Open(glossary.m_strDb, strReason))
    {
        state.SkipWithError(strReason.c_str());
        return;
    }
    std::size_t i = 0;
    int64_t nHits = 0;
    for (auto _ : state)
    {
        const LookupAnswer answer = session.Lookup(vecNames[i++ % vecNames.size()], false);
        benchmark::DoNotOptimize(answer.m_strAnswer.data());
        nHits += answer.m_bFound ? 1 : 0;
    }
    if (nHits != (nFound ? static_cast<int64_t>(state.iterations()) : 0))
        state.SkipWithError("ngdb's answers are not the expected hits or misses");
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> vecSizes = {1000, 100000, 1000000};
    int64_t nIterations = 0;
    std::vector<char*> vecArgs;
    for (int i = 0; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        if (strArg == "--data" && i + 1 < argc)
            g_strDataDir = argv[++i];
        else if (strArg == "--iterations" && i + 1 < argc)
            nIterations = std::strtoll(argv[++i], nullptr, 10);
        else if (strArg == "--sizes" && i + 1 < argc)
        {
            vecSizes.clear();
            for (const char* p = argv[++i]; *p != '\0';)
            {
                char* pEnd = nullptr;
                vecSizes.push_back(static_cast<int>(std::strtol(p, &pEnd, 10)));
                p = *pEnd == ',' ? pEnd + 1 : pEnd;
            }
        }
        else
            vecArgs.push_back(argv[i]);
    }
    if (g_strDataDir.empty())
    {
        std::fprintf(stderr, "usage: ng_bench --data DIR [--sizes N,N,...] [benchmark flags]\n");
        return 2;
    }
    struct Kind
    {
        const char* m_pszName;
        void (*m_pfn)(benchmark::State&, int, int);
    };
    const Kind aKinds[] = {
        {"Viewer", BM_Viewer},         {"Floor", BM_Floor},        {"FloorSpec", BM_FloorSpec},
        {"SqliteOpen", BM_SqliteOpen}, {"Tool", BM_Tool},          {"SqlitePrep", BM_SqlitePrep},
        {"SqliteFast", BM_SqliteFast}, {"SwapCheck", BM_SwapCheck}};
    for (int nSize : vecSizes)
    {
        for (int nFound = 1; nFound >= 0; --nFound)
        {
            for (const Kind& kind : aKinds)
            {
                const std::string strName = std::string(kind.m_pszName) + "/" + std::to_string(nSize) + "/" +
                                            (nFound ? "found" : "missing");
                const auto pfn = kind.m_pfn;
                benchmark::internal::Benchmark* pBenchmark = benchmark::RegisterBenchmark(
                    strName.c_str(),
                    [pfn, nSize, nFound](benchmark::State& state) { pfn(state, nSize, nFound); });
                pBenchmark->Unit(benchmark::kMicrosecond);
                if (nIterations > 0)
                    pBenchmark->Iterations(nIterations);
            }
        }
    }
    int nArgs = static_cast<int>(vecArgs.size());
    benchmark::Initialize(&nArgs, vecArgs.data());
    if (benchmark::ReportUnrecognizedArguments(nArgs, vecArgs.data()))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
