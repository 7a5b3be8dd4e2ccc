// ngdb serve as a program, asked by the real dictionary clients (Debian's dict and GNU Dico's dico) on loopback.
#include "tests/tools/DictProgramSupport.h"
#include "tests/tools/NgdbTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// ngdb serve as a child process on 127.0.0.1 and a port of its choosing (read
// from the line it prints), stopped with SIGTERM by the object.
class CServeProcess
{
public:
    explicit CServeProcess(const std::string& strFolder) : m_nPid(-1), m_nPort(-1), m_nExit(-1)
    {
        int anPipe[2];
        if (pipe(anPipe) != 0)
            return;
        m_nPid = fork();
        if (m_nPid == 0)
        {
            dup2(anPipe[1], 1);
            close(anPipe[0]);
            close(anPipe[1]);
            std::vector<std::string> vecArgs;
#if defined(NGDB_EMULATOR)
            vecArgs.push_back(NGDB_EMULATOR);  // a 32-bit program on this 64-bit machine
#endif
            for (const char* psz : {NGDB_EXE, "serve", strFolder.c_str(), "--name", "sample", "--info",
                                    "The sample glossary", "--listen", "127.0.0.1:0", "--quiet"})
                vecArgs.push_back(psz);
#if defined(NGDB_EMULATOR)
            // One thread under qemu-i386 (7.2): once the emulated main thread has run
            // a signal handler, its thread pointer is the last thread's (the
            // emulator keeps one table of TLS segments for all threads and reloads
            // it at the handler's return), so pthread_join of a helper thread says
            // EDEADLK (ngdb serve logs it and ends with 0; it used to abort), and
            // until then the main thread works with another thread's errno and
            // allocator caches. A 20-line C program with one helper thread and
            // raise() does the same there; natively, and under Wine, neither does.
            vecArgs.push_back("--threads");
            vecArgs.push_back("1");
#endif
            std::vector<char*> vecArgv;
            for (std::string& strArg : vecArgs)
                vecArgv.push_back(&strArg[0]);
            vecArgv.push_back(nullptr);
            execvp(vecArgv[0], vecArgv.data());
            _exit(127);
        }
        close(anPipe[1]);
        // "ngdb serve: listening on 127.0.0.1:PORT", within 20 seconds.
        std::string strLine;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (strLine.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            pollfd poll_fd{anPipe[0], POLLIN, 0};
            if (poll(&poll_fd, 1, 200) <= 0)
                continue;
            char c = 0;
            if (read(anPipe[0], &c, 1) != 1)
                break;
            strLine += c;
        }
        close(anPipe[0]);
        const std::size_t nColon = strLine.rfind(':');
        if (strLine.compare(0, 25, "ngdb serve: listening on ") == 0 && nColon != std::string::npos)
            m_nPort = std::atoi(strLine.c_str() + nColon + 1);
    }
    ~CServeProcess()
    {
        Stop();
    }

    // SIGTERM; the exit status, or -1 when the server did not end within 10 seconds (then SIGKILL).
    int Stop()
    {
        if (m_nPid <= 0)
            return m_nExit;
        kill(m_nPid, SIGTERM);
        for (int nWait = 0; nWait < 100; ++nWait)
        {
            int nStatus = 0;
            if (waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid)
            {
                m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
                m_nPid = -1;
                return m_nExit;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
        return m_nExit;
    }

    int Port() const
    {
        return m_nPort;
    }

private:
    pid_t m_nPid;
    int m_nPort;
    int m_nExit;
};

// The names of `dict -m` output ("sample:  SMIRNOV  SMIT  SMITH"), in order.
std::vector<std::string> MatchedNames(const std::string& strOutput)
{
    std::vector<std::string> vecNames;
    std::stringstream lines(strOutput);
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        const std::size_t nColon = strLine.find(':');
        std::stringstream words(nColon == std::string::npos ? strLine : strLine.substr(nColon + 1));
        std::string strWord;
        while (words >> strWord)
            vecNames.push_back(strWord);
    }
    return vecNames;
}

class DictClients : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pFolder = new CTempDir;
        const NgdbRun run = RunTool({"build", NG_SAMPLE_SOURCE, "--out", *s_pFolder / "sampledb"});
        ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
        s_pServer = new CServeProcess(*s_pFolder / "sampledb");
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        delete s_pFolder;
    }

    static std::string Dict() { return "dict -h 127.0.0.1 -p " + std::to_string(s_pServer->Port()) + " "; }
    static std::string Dico()
    {
        return "dico -q --host=127.0.0.1 --port=" + std::to_string(s_pServer->Port()) + " ";
    }

    static CTempDir* s_pFolder;
    static CServeProcess* s_pServer;
};

CTempDir* DictClients::s_pFolder = nullptr;
CServeProcess* DictClients::s_pServer = nullptr;

TEST_F(DictClients, DictDefinesWhatTheSampleHolds)
{
    ASSERT_GT(s_pServer->Port(), 0);
    for (const char* pszName : {"SMITH", "MÜLLER", "O'BRIEN"})
    {
        std::vector<std::string> vecRecord;
        for (const std::vector<std::string>& vecSample : SampleRecords(NG_SAMPLE_SOURCE))
            if (vecSample[0] == pszName)
                vecRecord = vecSample;
        ASSERT_GE(vecRecord.size(), 2u) << pszName;
        const ShellRun run = Shell(Dict() + Quote(pszName));
        EXPECT_EQ(run.m_nStatus, 0) << run.m_strOut;
        EXPECT_NE(run.m_strOut.find("From The sample glossary [sample]:"), std::string::npos) << run.m_strOut;
        EXPECT_NE(run.m_strOut.find(vecRecord[1]), std::string::npos) << run.m_strOut;
        if (vecRecord.size() > 2)
        {
            EXPECT_NE(run.m_strOut.find("Tradition: " + vecRecord[2]), std::string::npos) << run.m_strOut;
        }
    }
    const ShellRun missing = Shell(Dict() + "-s exact NOSUCHNAME");
    EXPECT_EQ(missing.m_nStatus, 20) << missing.m_strOut;  // dict: no definitions found
    EXPECT_NE(missing.m_strOut.find("found for \"NOSUCHNAME\""), std::string::npos);
}

TEST_F(DictClients, DictMatchesWithEveryStrategy)
{
    ASSERT_GT(s_pServer->Port(), 0);
    std::set<std::string> setPrefixed;
    for (const std::vector<std::string>& vecRecord : SampleRecords(NG_SAMPLE_SOURCE))
        if (vecRecord[0].compare(0, 2, "SM") == 0)
            setPrefixed.insert(vecRecord[0]);
    for (const auto& variant : SampleVariants(NG_SAMPLE_SOURCE))  // keys like the names' (SMYTH)
        if (variant.first.compare(0, 2, "SM") == 0)
            setPrefixed.insert(variant.first);
    const ShellRun prefix = Shell(Dict() + "-m -s prefix sm");
    EXPECT_EQ(prefix.m_nStatus, 0) << prefix.m_strOut;
    const std::vector<std::string> vecPrefixed = MatchedNames(prefix.m_strOut);
    EXPECT_EQ(std::set<std::string>(vecPrefixed.begin(), vecPrefixed.end()), setPrefixed) << prefix.m_strOut;
    EXPECT_TRUE(std::is_sorted(vecPrefixed.begin(), vecPrefixed.end())) << prefix.m_strOut;

    struct Case
    {
        const char* m_pszStrategy;
        const char* m_pszWord;
        const char* m_pszName;  // a name listed
        bool m_bFirst;          // listed first
    };
    for (const Case& test : {Case{"exact", "smith", "SMITH", true}, Case{"lev", "smyth", "SMITH", true},
                             Case{"soundex", "smyth", "SMITH", false}, Case{"near", "smithh", "SMITH", true},
                             Case{".", "smyth", "SMITH", true}})
    {
        const ShellRun run = Shell(Dict() + "-m -s " + test.m_pszStrategy + " " + test.m_pszWord);
        EXPECT_EQ(run.m_nStatus, 0) << test.m_pszStrategy << "\n" << run.m_strOut;
        const std::vector<std::string> vecNames = MatchedNames(run.m_strOut);
        ASSERT_FALSE(vecNames.empty()) << test.m_pszStrategy << "\n" << run.m_strOut;
        if (test.m_bFirst)
        {
            EXPECT_EQ(vecNames.front(), test.m_pszName) << test.m_pszStrategy << "\n" << run.m_strOut;
        }
        else
        {
            EXPECT_NE(std::find(vecNames.begin(), vecNames.end(), test.m_pszName), vecNames.end())
                << test.m_pszStrategy << "\n"
                << run.m_strOut;
        }
    }
}

TEST_F(DictClients, DictShowsDatabasesStrategiesInfoAndServer)
{
    ASSERT_GT(s_pServer->Port(), 0);
    std::set<std::string> setNames;
    for (const std::vector<std::string>& vecRecord : SampleRecords(NG_SAMPLE_SOURCE))
        setNames.insert(vecRecord[0]);
    for (const auto& variant : SampleVariants(NG_SAMPLE_SOURCE))  // the keys of the index, variants too
        setNames.insert(variant.first);
    const ShellRun dbs = Shell(Dict() + "-D");
    EXPECT_NE(dbs.m_strOut.find("sample"), std::string::npos) << dbs.m_strOut;
    EXPECT_NE(dbs.m_strOut.find("The sample glossary"), std::string::npos) << dbs.m_strOut;
    const ShellRun strategies = Shell(Dict() + "-S");
    for (const char* pszStrategy : {"exact", "prefix", "lev", "soundex", "near"})
        EXPECT_NE(strategies.m_strOut.find(std::string(" ") + pszStrategy + " "), std::string::npos)
            << strategies.m_strOut;
    const ShellRun info = Shell(Dict() + "-i sample");
    EXPECT_NE(info.m_strOut.find("Names: " + std::to_string(setNames.size())), std::string::npos)
        << info.m_strOut;
    const ShellRun server = Shell(Dict() + "-I");
    EXPECT_NE(server.m_strOut.find("ngdb "), std::string::npos) << server.m_strOut;
}

TEST_F(DictClients, DicoDefinesMatchesAndShows)
{
    ASSERT_GT(s_pServer->Port(), 0);
    if (Shell("command -v dico").m_nStatus != 0)
        GTEST_SKIP() << "dico (Debian package dico) is not installed";
    const ShellRun define = Shell(Dico() + "SMITH");
    EXPECT_EQ(define.m_nStatus, 0) << define.m_strOut;
    EXPECT_NE(define.m_strOut.find("Tradition: Old English"), std::string::npos) << define.m_strOut;
    const ShellRun missing = Shell(Dico() + "-d sample NOSUCHNAME");
    EXPECT_NE(missing.m_strOut.find("No match"), std::string::npos) << missing.m_strOut;
    const ShellRun match = Shell(Dico() + "-s prefix SMI");
    EXPECT_NE(match.m_strOut.find("sample \"SMITH\""), std::string::npos) << match.m_strOut;
    const ShellRun lev = Shell(Dico() + "-s lev SMYTH");
    EXPECT_NE(lev.m_strOut.find("\"SMITH\""), std::string::npos) << lev.m_strOut;
    EXPECT_NE(Shell(Dico() + "-D").m_strOut.find("The sample glossary"), std::string::npos);
    EXPECT_NE(Shell(Dico() + "-S").m_strOut.find("soundex"), std::string::npos);
    EXPECT_NE(Shell(Dico() + "-i sample").m_strOut.find("Names: "), std::string::npos);
    EXPECT_NE(Shell(Dico() + "-I").m_strOut.find("ngdb "), std::string::npos);
}

// Last: the server ends cleanly on SIGTERM (exit 0).
TEST_F(DictClients, ServerEndsCleanlyOnSigterm)
{
    ASSERT_GT(s_pServer->Port(), 0);
    EXPECT_EQ(s_pServer->Stop(), 0);
}
}  // namespace
