// ngdb's exports read by the dictionary programs themselves (Debian's sdcv, dictd with dict, dictzip, dictfmt, pyglossary).
#include "tests/tools/DictProgramSupport.h"
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "tools/ngdb/formats/Dictd.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace
{
// Checks exported glossaries by letting sdcv, dictd with dict, and dictzip read them, and an
// import by feeding it what dictfmt wrote. Each test works in its own temporary folder, has the
// tool or dictfmt write files there, then runs a reader through Shell and searches its output.
// Expected values come from the sample source, read again through SampleRecords, so the tests
// follow the sample when it changes. For dictd, CDictServer keeps a server process alive for the
// length of a test, and Converse talks to it directly over a socket.
std::vector<std::string> SampleNames()
{
    std::vector<std::string> vecNames;
    for (const std::vector<std::string>& vecRecord : SampleRecords(NG_SAMPLE_SOURCE))
    {
        // A name with several records is listed once, at its first place, so the tests can expect
        // exactly one answer for each name.
        if (std::find(vecNames.begin(), vecNames.end(), vecRecord[0]) == vecNames.end())
            vecNames.push_back(vecRecord[0]);
    }
    return vecNames;
}

std::size_t Count(const std::string& strText, const std::string& strWhat)
{
    std::size_t nCount = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa". Two answers that share a line break between them are therefore both
    // counted.
    for (std::size_t i = strText.find(strWhat); i != std::string::npos; i = strText.find(strWhat, i + 1))
        ++nCount;
    return nCount;
}

void Export(const CTempDir& folder, const std::string& strFormat, const std::string& strOut,
            const std::vector<std::string>& vecExtra = {})
{
    std::vector<std::string> vecArgs = {"export",  NG_SAMPLE_SOURCE, "--format",
                                        strFormat, "--out",          folder / strOut};
    vecArgs.insert(vecArgs.end(), vecExtra.begin(), vecExtra.end());
    const NgdbRun run = RunTool(vecArgs);
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
}

// A loopback port that nothing listens on now.
int FreePort()
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the kernel to pick a free one; getsockname then tells which
    // it was. Once the socket is closed another process may take that port, which is why
    // CDictServer tries more than once.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLength = sizeof(address);
    int nPort = -1;
    if (bind(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(nSocket, reinterpret_cast<sockaddr*>(&address), &nLength) == 0)
        nPort = ntohs(address.sin_port);
    close(nSocket);
    return nPort;
}

bool Accepts(int nPort)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    // A completed connect is proof enough that something listens; the connection is closed again
    // without a word being sent.
    const bool bConnected = connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(nSocket);
    return bConnected;
}

// Sends the DICT protocol's commands in one go (the dict client waits for each
// answer, 40 ms a word) and returns everything the server says until it closes the
// connection, or 20 seconds at most.
std::string Converse(int nPort, const std::string& strCommands)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    std::string strReply;
    timeval timeout{2, 0};
    // Each recv waits 2 seconds at most, so a silence of that length ends the reading just as a
    // closed connection does. The 20 second limit is looked at between two reads.
    setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    // A failed connect or a partial send leaves the reply empty, so the caller's checks fail
    // instead of judging half a conversation.
    if (connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        send(nSocket, strCommands.data(), strCommands.size(), 0) == static_cast<ssize_t>(strCommands.size()))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char abBuffer[65536];
        while (std::chrono::steady_clock::now() < deadline)
        {
            const ssize_t nGot = recv(nSocket, abBuffer, sizeof(abBuffer), 0);
            if (nGot <= 0)
                break;
            strReply.append(abBuffer, static_cast<std::size_t>(nGot));
        }
    }
    close(nSocket);
    return strReply;
}

// The processes whose parent is nParent.
std::vector<pid_t> ChildrenOf(pid_t nParent)
{
    std::vector<pid_t> vecChildren;
    DIR* pProc = opendir("/proc");
    if (pProc == nullptr)
        return vecChildren;
    while (dirent* pEntry = readdir(pProc))
    {
        // atoi gives 0 for entries that are no process, such as "self", and these are skipped.
        const pid_t nPid = static_cast<pid_t>(std::atoi(pEntry->d_name));
        if (nPid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(pEntry->d_name) + "/stat");
        std::string strStat;
        std::getline(stat, strStat);
        // The line reads "pid (command) state parent ...", and the command may itself hold spaces
        // and parentheses. Searching for the last one is what makes "412 (a b) c) S 400" give S
        // and 400. A process that ended in the meantime leaves the line empty and is passed over.
        const std::size_t nParen = strStat.rfind(')');
        if (nParen == std::string::npos)
            continue;
        std::istringstream fields(strStat.substr(nParen + 2));
        std::string strState;
        long nPpid = 0;
        fields >> strState >> nPpid;
        if (nPpid == nParent)
            vecChildren.push_back(nPid);
    }
    closedir(pProc);
    return vecChildren;
}

// dictd on 127.0.0.1 and a free port, serving one database; stopped with the
// object: its serving child and itself, by their process ids.
class CDictServer
{
public:
    CDictServer(const CTempDir& folder, const std::string& strName, const std::string& strBase)
        : m_nPid(-1), m_nPort(-1)
    {
        const std::string strConf = folder / "dictd.conf";
        const std::string strLog = folder / "dictd.log";
        WriteFile(PathFromUtf8(strConf), "database " + strName + " { data \"" + strBase +
                                             ".dict.dz\" index \"" + strBase + ".index\" }\n");
        chmod(folder.Path().c_str(), 0755);  // dictd reads as the user dictd
        for (int nAttempt = 0; nAttempt < 3 && m_nPid < 0; ++nAttempt)
        {
            m_nPort = FreePort();
            const std::string strPort = std::to_string(m_nPort);
            const pid_t nPid = fork();
            if (nPid == 0)
            {
                setpgid(0, 0);  // dictd and the child that serves in a group of their own
                // Its log (one line per request) goes to a file of the test's folder.
                std::FILE* pLog = std::freopen(strLog.c_str(), "a", stderr);
                if (pLog == nullptr || dup2(fileno(pLog), 1) < 0)
                    _exit(126);
                execlp("dictd", "dictd", "-c", strConf.c_str(), "--listen-to", "127.0.0.1", "-p",
                       strPort.c_str(), "-d", "nodetach", "--locale", "C.UTF-8", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int nWait = 0; nWait < 100 && nPid > 0; ++nWait)  // up to 10 seconds
            {
                if (Accepts(m_nPort))
                {
                    m_nPid = nPid;
                    m_vecChildren = ChildrenOf(nPid);
                    break;
                }
                int nStatus = 0;
                if (waitpid(nPid, &nStatus, WNOHANG) == nPid)
                    break;  // it ended: the port was taken after all, or worse
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (m_nPid < 0 && nPid > 0)
                Stop(nPid, {});
        }
    }

    ~CDictServer()
    {
        if (m_nPid > 0)
            Stop(m_nPid, m_vecChildren);
    }

    // A copy would stop the same processes a second time.
    CDictServer(const CDictServer&) = delete;
    CDictServer& operator=(const CDictServer&) = delete;

    bool Running() const { return m_nPid > 0; }
    std::string Client() const { return "dict -h 127.0.0.1 -p " + std::to_string(m_nPort) + " "; }
    int Port() const { return m_nPort; }

private:
    // Stops the serving child (known from the start, or found now) and dictd, by
    // their process ids and their process group.
    static void Stop(pid_t nPid, std::vector<pid_t> vecChildren)
    {
        // This has to come before any signal, while the children still have dictd as their parent.
        // A child already known is listed twice and merely gets a second SIGTERM.
        for (pid_t nChild : ChildrenOf(nPid))
            vecChildren.push_back(nChild);
        for (pid_t nChild : vecChildren)
            kill(nChild, SIGTERM);
        // A negative id addresses the whole process group, which carries dictd's id because of the
        // setpgid in the child. The next call reaches dictd even if that group was not made.
        kill(-nPid, SIGTERM);
        kill(nPid, SIGTERM);
        for (int nWait = 0; nWait < 50; ++nWait)  // up to 5 seconds, then for good
        {
            int nStatus = 0;
            // waitpid also collects the ended process, so no zombie is left behind.
            if (waitpid(nPid, &nStatus, WNOHANG) == nPid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // SIGKILL cannot be caught or ignored, so the wait after it may block without a time
        // limit.
        kill(nPid, SIGKILL);
        waitpid(nPid, nullptr, 0);
    }

    pid_t m_nPid;
    int m_nPort;
    std::vector<pid_t> m_vecChildren;
};

// The text the exports give a name with one record of three fields.
std::string Definition(const std::vector<std::string>& vecRecord)
{
    // Needs a record of four columns, the name included; the empty one that RecordOf returns for
    // an unknown name must not be passed here.
    return vecRecord[1] + "\nTradition: " + vecRecord[2] + "\nRegion: " + vecRecord[3];
}

std::vector<std::string> RecordOf(const std::string& strName)
{
    // The first record of a name wins. The source is read anew on each call.
    for (const std::vector<std::string>& vecRecord : SampleRecords(NG_SAMPLE_SOURCE))
    {
        if (vecRecord[0] == strName)
            return vecRecord;
    }
    return {};
}
}  // namespace

TEST(DictPrograms, SdcvFindsSmithWithItsTextAndEverySampleNameAndNoOther)
{
    CTempDir folder;
    Export(folder, "stardict", "sd/glossary");
    // sdcv takes its arguments in the locale's encoding: the names are UTF-8, whatever
    // locale the test runs in (none at all, on a fresh machine).
    const std::string strSdcv = "env HOME=" + Quote(PathToUtf8(folder.Path())) +
                                " LC_ALL=C.UTF-8 sdcv --data-dir " + Quote(folder / "sd") +
                                " -n -e --utf8-output ";
    ShellRun run = Shell(strSdcv + "SMITH");
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("-->Names Glossary\n-->SMITH\n\n" + Definition(RecordOf("SMITH")) + "\n"),
              std::string::npos)
        << run.m_strOut;

    const std::vector<std::string> vecNames = SampleNames();
    ASSERT_GT(vecNames.size(), 600u);
    std::string strArgs;
    for (const std::string& strName : vecNames)
        strArgs += " " + Quote(strName);
    run = Shell(strSdcv + strArgs);
    ASSERT_EQ(run.m_nStatus, 0);
    for (const std::string& strName : vecNames)
        EXPECT_EQ(Count(run.m_strOut, "\n-->" + strName + "\n"), 1u) << strName;
    EXPECT_EQ(Count(run.m_strOut, "Nothing similar"), 0u);

    // Every variant, found through the .syn: its name's entry.
    const std::vector<std::pair<std::string, std::string>> vecVariants = SampleVariants(NG_SAMPLE_SOURCE);
    ASSERT_GT(vecVariants.size(), 50u);
    strArgs.clear();
    for (const auto& variant : vecVariants)
        strArgs += " " + Quote(variant.first);
    run = Shell(strSdcv + strArgs);
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strOut;
    for (const auto& variant : vecVariants)
        EXPECT_NE(run.m_strOut.find("similar to " + variant.first + ".\n-->Names Glossary\n-->" +
                                    variant.second + "\n"),
                  std::string::npos)
            << variant.first;

    for (const char* pszAbsent : {"SMITHS", "ZZYZX", "VAN DEN", "O'BRIE"})
    {
        run = Shell(strSdcv + Quote(pszAbsent));
        EXPECT_NE(run.m_strOut.find(std::string("Nothing similar to ") + pszAbsent), std::string::npos)
            << run.m_strOut;
    }
}

TEST(DictPrograms, DictdServesTheExportToTheDictClient)
{
    CTempDir folder;
    Export(folder, "dictd", "dd/glossary",
           {"--name", "Sample surnames", "--info", "The sample glossary.", "--url", "https://example.org/"});
    chmod((folder / "dd").c_str(), 0755);
    CDictServer server(folder, "glossary", folder / "dd/glossary");
    ASSERT_TRUE(server.Running());
    const std::string strDict = server.Client() + "-d glossary ";

    ShellRun run = Shell(strDict + "SMITH");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strOut;
    const std::vector<std::string> vecSmith = RecordOf("SMITH");
    EXPECT_NE(run.m_strOut.find("From Sample surnames [glossary]:\n\n  SMITH\n  " + vecSmith[1] +
                                "\n  Tradition: " + vecSmith[2] + "\n  Region: " + vecSmith[3] + "\n"),
              std::string::npos)
        << run.m_strOut;

    run = Shell(strDict + "-m -s prefix " + Quote("van d"));
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strOut;
    for (const char* pszName : {"\"van den berg\"", "\"van der meer\"", "\"van dijk\""})
        EXPECT_NE(run.m_strOut.find(pszName), std::string::npos) << run.m_strOut;
    EXPECT_EQ(run.m_strOut.find("vanderbilt"), std::string::npos) << run.m_strOut;

    run = Shell(strDict + "-m -s lev SMYTH");
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strOut;
    EXPECT_NE(run.m_strOut.find("smith"), std::string::npos) << run.m_strOut;

    run = Shell(server.Client() + "-i glossary");
    EXPECT_NE(run.m_strOut.find("The sample glossary."), std::string::npos) << run.m_strOut;
    run = Shell(server.Client() + "-D");
    EXPECT_NE(run.m_strOut.find("glossary   Sample surnames"), std::string::npos) << run.m_strOut;

    // Every name of the sample, found by the server's binary search of the index.
    const std::vector<std::string> vecNames = SampleNames();
    std::string strCommands;
    for (const std::string& strName : vecNames)
        strCommands += "DEFINE glossary \"" + strName + "\"\r\n";
    const std::string strReply = Converse(server.Port(), strCommands + "QUIT\r\n");
    EXPECT_EQ(Count(strReply, "\r\n552 "), 0u) << strReply.substr(0, 2000);
    for (const std::string& strName : vecNames)
        EXPECT_EQ(Count(strReply, "\r\n" + strName + "\r\n"), 1u) << strName;
    EXPECT_NE(strReply.find("\r\n221 "), std::string::npos) << "the conversation ended early";

    // Every variant, an index line of its own for its name's definition.
    strCommands.clear();
    const std::vector<std::pair<std::string, std::string>> vecVariants = SampleVariants(NG_SAMPLE_SOURCE);
    for (const auto& variant : vecVariants)
        strCommands += "DEFINE glossary \"" + variant.first + "\"\r\n";
    const std::string strVariantReply = Converse(server.Port(), strCommands + "QUIT\r\n");
    EXPECT_EQ(Count(strVariantReply, "\r\n552 "), 0u) << strVariantReply.substr(0, 2000);
    EXPECT_EQ(Count(strVariantReply, "\r\n151 "), vecVariants.size());
    for (const auto& variant : vecVariants)
        EXPECT_NE(strVariantReply.find("\r\n" + variant.second + "\r\n"), std::string::npos) << variant.first;
    run = Shell(strDict + "SMITHS");
    EXPECT_NE(run.m_strOut.find("No definitions found for \"SMITHS\""), std::string::npos) << run.m_strOut;
}

// dictd's near-miss search tries only the characters of the database's alphabet
// entry (ASCII letters without one): an accented name is a near miss of its plain spelling.
TEST(DictPrograms, DictdProposesAccentedNamesForTheirPlainSpelling)
{
    CTempDir folder;
    WriteFile(PathFromUtf8(folder / "accents.txt"),
              "GARCÍA\tan old given name of Navarre.\nMÜLLER\ta miller.\nØSTERGAARD\tthe eastern farm.\n"
              "SMITH\ta smith.\n");
    ASSERT_EQ(RunTool({"export", folder / "accents.txt", "--format", "dictd", "--out", folder / "dd/accents"})
                  .m_nStatus,
              0);
    chmod((folder / "dd").c_str(), 0755);
    CDictServer server(folder, "accents", folder / "dd/accents");
    ASSERT_TRUE(server.Running());
    const struct
    {
        const char* m_pszTyped;
        const char* m_pszProposed;
    } aCases[] = {
        {"garcia", "garcía"}, {"muller", "müller"}, {"ostergaard", "østergaard"}, {"smyth", "smith"}};
    for (const auto& c : aCases)
    {
        // Regression: without the alphabet entry, only "smyth" found its name.
        const ShellRun run = Shell(server.Client() + "-d accents -m -s lev " + Quote(c.m_pszTyped));
        EXPECT_NE(run.m_strOut.find(std::string("accents:  ") + c.m_pszProposed), std::string::npos)
            << c.m_pszTyped << ": " << run.m_strOut;
    }
}

// The alphabet entry as dictfmt writes it for the same headwords: the characters of
// the index words once each, in code point order, on one line.
TEST(DictPrograms, TheAlphabetEntryIsTheOneDictfmtWrites)
{
    CTempDir folder;
    const std::vector<std::string> vecNames = {"GARCÍA", "VAN DEN BERG", "O'BRIEN", "ŒUVRE", "ŸVES", "N12"};
    std::string strSource;
    std::string strJargon;
    for (const std::string& strName : vecNames)
    {
        strSource += strName + "\ta name.\n";
        strJargon += ":" + strName + ":a name.\n";
    }
    WriteFile(PathFromUtf8(folder / "names.txt"), strSource);
    WriteFile(PathFromUtf8(folder / "jargon.txt"), strJargon);
    ASSERT_EQ(RunTool({"export", folder / "names.txt", "--format", "dictd", "--out", folder / "ours",
                       "--no-compress"})
                  .m_nStatus,
              0);
    const ShellRun made =
        Shell("cd " + Quote(PathToUtf8(folder.Path())) +
              " && LC_ALL=C.UTF-8 dictfmt -j --utf8 --allchars -s Names theirs < jargon.txt");
    ASSERT_EQ(made.m_nStatus, 0) << made.m_strOut;
    // The text of the entry, found through the database's index.
    const auto Alphabet = [&folder](const std::string& strBase)
    {
        const std::string strIndex = ReadFile(PathFromUtf8(folder / (strBase + ".index")));
        const std::string strDict = ReadFile(PathFromUtf8(folder / (strBase + ".dict")));
        const std::size_t nLine = strIndex.find("00-database-alphabet\t");
        if (nLine == std::string::npos)
            return std::string("(no alphabet entry)");
        const std::size_t nTab1 = strIndex.find('\t', nLine);
        const std::size_t nTab2 = strIndex.find('\t', nTab1 + 1);
        const std::size_t nEnd = strIndex.find('\n', nTab2);
        uint64_t nOffset = 0;
        uint64_t nLength = 0;
        if (!DecodeDictdNumber(strIndex.data() + nTab1 + 1, nTab2 - nTab1 - 1, nOffset) ||
            !DecodeDictdNumber(strIndex.data() + nTab2 + 1, nEnd - nTab2 - 1, nLength) ||
            nOffset + nLength > strDict.size())
            return std::string("(a bad index line)");
        return strDict.substr(nOffset, nLength);
    };
    EXPECT_EQ(Alphabet("ours"), " '12abcdeginorsuvíÿœ\n");
    EXPECT_EQ(Alphabet("ours"), Alphabet("theirs"));
}

TEST(DictPrograms, DictzipAcceptsEveryCompressedTextWeWrite)
{
    CTempDir folder;
    // The sample (two chunks), a glossary of one name (one short chunk), a large one (many chunks).
    Export(folder, "stardict", "sample-sd");
    Export(folder, "dictd", "sample-dd");
    WriteFile(PathFromUtf8(folder / "one.txt"), "SMITH\ta smith.\n");
    std::string strLarge;
    for (int i = 0; i < 4000; ++i)
        strLarge += "N" + std::to_string(i * 7919 % 1000003) + "\tan explanation of some length, number " +
                    std::to_string(i) + ", to fill several chunks.\tTradition\tRegion\n";
    WriteFile(PathFromUtf8(folder / "large.txt"), strLarge);
    for (const char* pszName : {"one", "large"})
    {
        const NgdbRun exported = RunTool({"export", folder / (std::string(pszName) + ".txt"), "--format",
                                          "dictd", "--out", folder / pszName});
        ASSERT_EQ(exported.m_nStatus, 0) << exported.m_strErr;
    }
    for (const char* pszFile : {"sample-sd.dict.dz", "sample-dd.dict.dz", "one.dict.dz", "large.dict.dz"})
    {
        const ShellRun run = Shell("dictzip -t " + Quote(folder / pszFile));
        EXPECT_EQ(run.m_nStatus, 0) << pszFile << ": " << run.m_strOut;
    }
    // And dictzip's own inflation gives back the text that --no-compress writes.
    const NgdbRun plain = RunTool(
        {"export", folder / "large.txt", "--format", "dictd", "--out", folder / "plain", "--no-compress"});
    ASSERT_EQ(plain.m_nStatus, 0);
    const ShellRun run = Shell("dictzip -d -c " + Quote(folder / "large.dict.dz") + " | cmp - " +
                               Quote(folder / "plain.dict"));
    EXPECT_EQ(run.m_nStatus, 0) << run.m_strOut;
}

TEST(DictPrograms, ADictfmtDatabaseIsImportedInFull)
{
    CTempDir folder;
    // Every record of the sample as dictfmt's ":headword:text" entries, the
    // explanation only; dictfmt keeps the headword's case in the text, not in its index.
    std::string strJargon;
    std::multimap<std::string, std::string> mapExpected;
    for (const std::vector<std::string>& vecRecord : SampleRecords(NG_SAMPLE_SOURCE))
    {
        strJargon += ":" + vecRecord[0] + ":" + vecRecord[1] + "\n";
        mapExpected.emplace(vecRecord[0], vecRecord[1]);
    }
    WriteFile(PathFromUtf8(folder / "jargon.txt"), strJargon);
    for (const char* pszAllChars : {"", "--allchars "})
    {
        const ShellRun made =
            Shell("cd " + Quote(PathToUtf8(folder.Path())) + " && dictfmt -j --utf8 " + pszAllChars +
                  "-s Sample -u https://example.org/ made < jargon.txt && dictzip -f made.dict");
        ASSERT_EQ(made.m_nStatus, 0) << made.m_strOut;
        const NgdbRun imported =
            RunTool({"import", "--format", "dictd", folder / "made.index", "--out", folder / "back.txt"});
        ASSERT_EQ(imported.m_nStatus, 0) << imported.m_strErr;
        std::multimap<std::string, std::string> mapBack;
        std::ifstream in(folder / "back.txt");
        std::string strLine;
        while (std::getline(in, strLine))
        {
            const std::size_t nTab = strLine.find('\t');
            ASSERT_NE(nTab, std::string::npos) << strLine;
            mapBack.emplace(strLine.substr(0, nTab), strLine.substr(nTab + 1));
        }
        EXPECT_EQ(mapBack, mapExpected) << pszAllChars;
    }
}

// pyglossary reads both exports and writes StarDict dictionaries that import gives
// back as the same glossary. (Its tabfile is WORD TAB TEXT with line ends written
// \n, not the TSV source that import reads.)
TEST(DictPrograms, PyglossaryConvertsBothExportsToStarDictThatImportsAsTheSameGlossary)
{
    if (Shell("command -v pyglossary").m_nStatus != 0)
        GTEST_SKIP() << "pyglossary is not installed (Debian package python3-pyglossary)";
    CTempDir folder;
    Export(folder, "stardict", "sd/glossary");
    Export(folder, "dictd", "dd/glossary");
    // Its settings and cache go to a home of the test's own.
    const std::string strPyglossary =
        "env HOME=" + Quote(PathToUtf8(folder.Path())) + " pyglossary --no-progress-bar --no-color ";
    const struct
    {
        const char* m_pszInput;
        const char* m_pszReadFormat;
    } aCases[] = {{"sd/glossary.ifo", "Stardict"}, {"dd/glossary.index", "DictOrg"}};
    for (const auto& c : aCases)
    {
        // Regression (the dictd export): dictd's own entries came back as names,
        // each text's headword line joined the records into one, names in small letters.
        const std::string strOut = folder / "converted/glossary.ifo";
        std::filesystem::remove_all(PathFromUtf8(folder / "converted"));
        const ShellRun converted = Shell(strPyglossary + Quote(folder / c.m_pszInput) + " " + Quote(strOut) +
                                         " --read-format=" + c.m_pszReadFormat + " --write-format=Stardict");
        ASSERT_EQ(converted.m_nStatus, 0) << c.m_pszInput << ": " << converted.m_strOut;
        const NgdbRun imported =
            RunTool({"import", "--format", "stardict", strOut, "--out", folder / "back.txt"});
        EXPECT_EQ(imported.m_nStatus, 0) << c.m_pszInput << ": " << imported.m_strErr;
        const NgdbRun diff = RunTool({"diff", NG_SAMPLE_SOURCE, folder / "back.txt"});
        EXPECT_EQ(diff.m_nStatus, 0) << c.m_pszInput << ": " << diff.m_strOut.substr(0, 2000);
    }
}
