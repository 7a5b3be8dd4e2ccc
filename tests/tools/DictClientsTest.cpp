// ngdb serve as a program, asked by the real dictionary clients (Debian's dict and GNU Dico's dico) on loopback.
#include "tests/tools/DictProgramSupport.h"
#include "tests/tools/NgdbTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// ngdb serve as a child process on 127.0.0.1 and a port of its choosing (read
// from the line it prints), stopped with SIGTERM by the object. vecExtra: more
// options; nFileLimit: the child's open-file limit (0: as this process's);
// strErr: where its standard error goes (empty: here).
class CServeProcess
{
public:
    explicit CServeProcess(const std::string& strFolder, const std::vector<std::string>& vecExtra = {},
                           rlim_t nFileLimit = 0, const std::string& strErr = "",
                           const char* pszName = "sample", const char* pszInfo = "The sample glossary")
        : m_nPid(-1), m_nPort(-1), m_nExit(-1)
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
            if (!strErr.empty())
            {
                const int nErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (nErr >= 0)
                    dup2(nErr, 2);
            }
            if (nFileLimit != 0)
            {
                const rlimit limit{nFileLimit, nFileLimit};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            std::vector<std::string> vecArgs;
#if defined(NGDB_EMULATOR)
            vecArgs.push_back(NGDB_EMULATOR);  // a 32-bit program on this 64-bit machine
#endif
            for (const char* psz : {NGDB_EXE, "serve", strFolder.c_str(), "--name", pszName, "--info",
                                    pszInfo, "--listen", "127.0.0.1:0", "--quiet"})
                vecArgs.push_back(psz);
            vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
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
        // A second call, such as the destructor's after the last test, finds -1 here and returns
        // the stored status. The check also keeps kill from getting -1, which would signal every
        // process the user may signal.
        if (m_nPid <= 0)
            return m_nExit;
        kill(m_nPid, SIGTERM);
        // 100 rounds of 100 ms make the 10 seconds. With WNOHANG waitpid returns 0 while the child
        // still runs, so only its own process id means that it has ended.
        for (int nWait = 0; nWait < 100; ++nWait)
        {
            int nStatus = 0;
            if (waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid)
            {
                // An end by a signal counts as -1, so a server that crashes while stopping cannot
                // pass for one that exits with 0.
                m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
                m_nPid = -1;
                return m_nExit;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(m_nPid, SIGKILL);
        // The wait without WNOHANG collects the killed child so that no zombie remains. m_nExit
        // keeps its first value, -1.
        waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
        return m_nExit;
    }

    int Port() const
    {
        return m_nPort;
    }

    void Signal(int nSignal) const
    {
        if (m_nPid > 0)
            kill(m_nPid, nSignal);
    }

    // True while the child runs (it has not ended, and so not been reaped).
    bool Running()
    {
        return m_nPid > 0 && waitpid(m_nPid, nullptr, WNOHANG) == 0;
    }

private:
    // Above 0 only while there is a child still to be stopped and waited for.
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
        // A line without a colon is read whole, so names carried over to a further line are
        // collected too. Words are split at white space: a name with a space in it would come back
        // as two.
        const std::size_t nColon = strLine.find(':');
        std::stringstream words(nColon == std::string::npos ? strLine : strLine.substr(nColon + 1));
        std::string strWord;
        while (words >> strWord)
            vecNames.push_back(strWord);
    }
    return vecNames;
}

// Sends the bytes to 127.0.0.1:nPort, half-closes, and returns all that the server
// says until it closes (reads give up after 5 seconds; at most 1 MB).
std::string Converse(int nPort, const std::string& strBytes)
{
    std::string strReply;
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (nSocket < 0)
        return strReply;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    timeval timeout{5, 0};
    setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    if (connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
        send(nSocket, strBytes.data(), strBytes.size(), MSG_NOSIGNAL);
        shutdown(nSocket, SHUT_WR);
        char abBuffer[4096];
        ssize_t nGot = 0;
        while (strReply.size() < 1000000 && (nGot = recv(nSocket, abBuffer, sizeof(abBuffer), 0)) > 0)
            strReply.append(abBuffer, static_cast<std::size_t>(nGot));
    }
    close(nSocket);
    return strReply;
}

// One connection of a recorded client session: what the client sent, and what it
// read after the banner, each line with its CR LF.
struct RecordedConnection
{
    std::string m_strLabel;
    std::string m_strSent;
    std::string m_strRead;
};

// The connections of a recording in tests/support/fixtures ("= N" begins one,
// "C: " a line sent, "S: " a line read, "#" a comment).
std::vector<RecordedConnection> ReadRecording(const char* pszFixture)
{
    std::vector<RecordedConnection> vecConnections;
    std::stringstream lines(ReadFile(testsupport::FixturePath(pszFixture)));
    std::string strLine;
    while (std::getline(lines, strLine))
    {
        if (strLine.compare(0, 2, "= ") == 0)
            vecConnections.push_back(RecordedConnection{strLine, "", ""});
        else if (!vecConnections.empty() && strLine.size() >= 2 && strLine[1] == ':' &&
                 (strLine[0] == 'C' || strLine[0] == 'S'))
        {
            const std::string strText = strLine.size() > 2 ? strLine.substr(3) : std::string();
            (strLine[0] == 'C' ? vecConnections.back().m_strSent : vecConnections.back().m_strRead) +=
                strText + "\r\n";
        }
    }
    return vecConnections;
}

// What GoldenDict lists for a MATCH reply: after the 152 line and its count N, the
// text's first N lines that are not blank, each taken as a match. A header line
// before the names is listed as a match, and pushes as many names out.
std::vector<std::string> GoldenDictMatchList(const std::string& strReply)
{
    std::vector<std::string> vecListed;
    const std::size_t nStatus = strReply.find("\r\n152 ") != std::string::npos
                                    ? strReply.find("\r\n152 ") + 2
                                    : (strReply.compare(0, 4, "152 ") == 0 ? 0 : std::string::npos);
    if (nStatus == std::string::npos)
        return vecListed;
    const std::size_t nCount = static_cast<std::size_t>(std::atoi(strReply.c_str() + nStatus + 4));
    std::stringstream lines(strReply.substr(strReply.find("\r\n", nStatus) + 2));
    std::string strLine;
    while (vecListed.size() < nCount && std::getline(lines, strLine))
    {
        if (!strLine.empty() && strLine.back() == '\r')
            strLine.pop_back();
        if (strLine == ".")
            break;
        if (!strLine.empty())
            vecListed.push_back(strLine);
    }
    return vecListed;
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

    // The command ends in a space so that callers can append options and words directly. The port
    // is known only once the server has announced it, hence a function and not a constant.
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
        // There is no break, so with several records of one name the last one gives the expected
        // texts. Column 1 is the explanation; column 2, the tradition, may be absent and is
        // checked only when it is there.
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

// Names typed as a user types them, in small letters, an apostrophe unquoted on the
// wire: each finds its name and nothing else. "m\xC3\xBCller" and "mü" found nothing
// while the server folded a to z alone.
TEST_F(DictClients, DictAndDicoFindNamesTypedInSmallLetters)
{
    ASSERT_GT(s_pServer->Port(), 0);
    for (const char* pszWord : {"m\xC3\xBCller",
                                "garc\xC3\xAD"
                                "a",
                                "o'brien"})
    {
        const ShellRun run = Shell(Dict() + "-d sample " + Quote(pszWord));
        EXPECT_EQ(run.m_nStatus, 0) << pszWord << "\n" << run.m_strOut;
        EXPECT_NE(run.m_strOut.find("1 definition found"), std::string::npos) << pszWord << "\n"
                                                                              << run.m_strOut;
    }
    const ShellRun prefix = Shell(Dict() + "-m -s prefix " + Quote("m\xC3\xBC"));
    EXPECT_EQ(MatchedNames(prefix.m_strOut), (std::vector<std::string>{"M\xC3\x9CLLER"})) << prefix.m_strOut;
    const ShellRun exact = Shell(Dict() + "-m -s exact " +
                                 Quote("garc\xC3\xAD"
                                       "a"));
    EXPECT_EQ(MatchedNames(exact.m_strOut), (std::vector<std::string>{"GARC\xC3\x8D"
                                                                      "A"}))
        << exact.m_strOut;
    std::vector<std::string> vecMac;
    for (const std::vector<std::string>& vecRecord : SampleRecords(NG_SAMPLE_SOURCE))
        if (vecRecord[0].compare(0, 3, "MAC") == 0)
            vecMac.push_back(vecRecord[0]);
    for (const auto& variant : SampleVariants(NG_SAMPLE_SOURCE))  // keys too (MACCARTHY)
        if (variant.first.compare(0, 3, "MAC") == 0)
            vecMac.push_back(variant.first);
    std::sort(vecMac.begin(), vecMac.end());
    const ShellRun mac = Shell(Dict() + "-m -s prefix mac");
    EXPECT_EQ(MatchedNames(mac.m_strOut), vecMac) << mac.m_strOut;
    if (Shell("command -v dico").m_nStatus != 0)
        GTEST_SKIP() << "dico (Debian package dico) is not installed";
    const ShellRun dico = Shell(Dico() + Quote("m\xC3\xBCller"));
    EXPECT_NE(dico.m_strOut.find("the German M\xC3\xBCller"), std::string::npos) << dico.m_strOut;
    const ShellRun dicoMatch = Shell(Dico() + "-s prefix " + Quote("m\xC3\xBC"));
    EXPECT_NE(dicoMatch.m_strOut.find("sample \"M\xC3\x9CLLER\""), std::string::npos) << dicoMatch.m_strOut;
}

// GoldenDict's own session, recorded once from the real program against ngdb
// serve (tests/support/fixtures/goldendict-session.txt), replayed: every reply
// byte for byte as GoldenDict read it, and each MATCH listed as GoldenDict lists
// it. After OPTION MIME the replies' header lines were listed as matches ("8bit",
// "text/plain; charset=utf-8") and the last names lost; "mü" found nothing.
TEST_F(DictClients, GoldenDictsRecordedSessionReadsEveryName)
{
    const CServeProcess server(*s_pFolder / "sampledb", {}, 0, "", "names", "Names Glossary");
    ASSERT_GT(server.Port(), 0);
    const std::vector<RecordedConnection> vecConnections = ReadRecording("goldendict-session.txt");
    ASSERT_EQ(vecConnections.size(), 5u);
    for (const RecordedConnection& connection : vecConnections)
    {
        const std::string strReply = Converse(server.Port(), connection.m_strSent);
        const std::size_t nBannerEnd = strReply.find("\r\n");
        ASSERT_NE(nBannerEnd, std::string::npos) << connection.m_strLabel;
        EXPECT_EQ(strReply.compare(0, 4, "220 "), 0) << strReply;
        EXPECT_NE(strReply.find("<mime>"), std::string::npos)
            << strReply;  // GoldenDict asks OPTION MIME then
        const std::string strAnswers = strReply.substr(nBannerEnd + 2);
        EXPECT_EQ(strAnswers, connection.m_strRead) << connection.m_strLabel;
        if (connection.m_strSent.find("MATCH") == std::string::npos)
            continue;
        std::vector<std::string> vecNameLines;
        std::stringstream lines(connection.m_strRead);
        std::string strLine;
        while (std::getline(lines, strLine))
            if (strLine.compare(0, 7, "names \"") == 0)
                vecNameLines.push_back(strLine.substr(0, strLine.size() - 1));
        EXPECT_EQ(GoldenDictMatchList(strAnswers), vecNameLines) << connection.m_strLabel << "\n"
                                                                 << strAnswers;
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
    for (const char* pszStrategy : {"exact", "prefix", "substring", "lev", "soundex", "near"})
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
    // A machine without dico skips this test and does not fail it; the other tests need dict
    // alone.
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
// A connection to the server on 127.0.0.1:nPort whose reads give up after 5 seconds; -1 when refused.
int ConnectTo(int nPort)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    timeval timeout{5, 0};
    setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    if (nSocket >= 0 && connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(nSocket);
        return -1;
    }
    return nSocket;
}

// The first line the server sends (up to 512 bytes), or what came before the read gave up.
std::string FirstLine(int nSocket)
{
    std::string strLine;
    char c = 0;
    while (strLine.size() < 512 && recv(nSocket, &c, 1, 0) == 1)
    {
        strLine += c;
        if (c == '\n')
            break;
    }
    return strLine;
}

// Regression: SIGHUP, which the server did not handle, ended it at once, in the
// middle of its clients' replies. It opens the databases again and serves on.
TEST_F(DictClients, SighupReopensTheDatabasesAndServesOn)
{
    CServeProcess server(*s_pFolder / "sampledb");
    ASSERT_GT(server.Port(), 0);
    const int nSocket = ConnectTo(server.Port());
    ASSERT_GE(nSocket, 0);
    EXPECT_EQ(FirstLine(nSocket).compare(0, 4, "220 "), 0);
    server.Signal(SIGHUP);
    const std::string strAsk = "DEFINE sample smith\r\nQUIT\r\n";
    send(nSocket, strAsk.data(), strAsk.size(), MSG_NOSIGNAL);
    std::string strReply;
    char abBuffer[4096];
    for (ssize_t nGot; strReply.size() < 100000 && (nGot = recv(nSocket, abBuffer, sizeof(abBuffer), 0)) > 0;)
        strReply.append(abBuffer, static_cast<std::size_t>(nGot));
    close(nSocket);
    EXPECT_NE(strReply.find("150 1 definition retrieved"), std::string::npos) << strReply;
    EXPECT_NE(strReply.find("221 "), std::string::npos) << strReply;
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(server.Stop(), 0);
}

// Regression: --max-clients was not weighed against the open-file limit, and the
// clients past it waited with neither a banner nor 420. The server says so and
// serves as many as fit; every other client is told 420.
TEST_F(DictClients, ClientsPastTheOpenFileLimitAreToldSo)
{
    const std::string strErr = *s_pFolder / "serve-limit.err";
    constexpr rlim_t kFileLimit = 96;  // room for 32 clients beside the server's own 64
    CServeProcess server(*s_pFolder / "sampledb", {"--max-clients", "2000", "--max-per-address", "2000"},
                         kFileLimit, strErr);
    ASSERT_GT(server.Port(), 0);
    std::vector<int> vecSockets;
    int nBanners = 0;
    int nRefused = 0;
    for (int n = 0; n < 48; ++n)
    {
        const int nSocket = ConnectTo(server.Port());
        ASSERT_GE(nSocket, 0);
        const std::string strLine = FirstLine(nSocket);
        nBanners += strLine.compare(0, 4, "220 ") == 0;
        nRefused += strLine.compare(0, 4, "420 ") == 0;
        vecSockets.push_back(nSocket);
    }
    for (int nSocket : vecSockets)
        close(nSocket);
    EXPECT_EQ(nBanners + nRefused, 48);
    EXPECT_EQ(nBanners, 32);
    EXPECT_EQ(server.Stop(), 0);
    std::ifstream err(strErr);
    const std::string strText((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(strText.find("open-file limit (96) leaves room for 32 clients"), std::string::npos) << strText;
}

// Last: the server ends cleanly on SIGTERM (exit 0).
TEST_F(DictClients, ServerEndsCleanlyOnSigterm)
{
    ASSERT_GT(s_pServer->Port(), 0);
    // Stop forgets the process, so the later delete of the server signals nothing. A test placed
    // after this one would find no server, although Port() would still give the old number.
    EXPECT_EQ(s_pServer->Stop(), 0);
}
}  // namespace
