// ngdb serve over a raw socket: the protocol's commands and codes, its bounds, its stop, and rebuilt databases.
#include "tests/tools/NgdbTestSupport.h"

#include "base/Files.h"
#include "engine/EngineContext.h"
#include "settings/DataDisc.h"
#include "tools/ngdb/lookup/NearMatch.h"
#include "tools/ngdb/serve/DictGlossary.h"
#include "tools/ngdb/serve/DictProtocol.h"
#include "tools/ngdb/serve/DictServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Eight rows of tab-separated columns, the name first. The tests count on this set: an empty
// prefix must give "8 matches found", SHOW INFO must say "Names: 8", and the lev and prefix cases
// list their neighbours in key order (JOHNSON before JONES, since H sorts before N). A row added
// or renamed here changes those expectations.
const char* const g_pszSource = "SMITH\tone who works in metal\tOld English\tEngland\n"
                                "SMYTHE\ta later spelling of Smith\tOld English\tEngland\n"
                                "SCHMIDT\ta smith\tGerman\tGermany\n"
                                "JONES\tson of John\tWelsh\tWales\n"
                                "JOHNSON\tson of John\tEnglish\tEngland\n"
                                "GARCÍA\tperhaps from a word for young\tSpanish\tSpain\n"
                                "O'BRIEN\tdescendant of Brian\tIrish\tIreland\n"
                                "DOTTY\t.. an explanation that begins with dots, to see them stuffed\n";

// A client socket to 127.0.0.1:nPort (with bIpv6 [::1]:nPort) whose reads give up after nTimeoutMs.
int Connect(int nPort, int nTimeoutMs = 5000, bool bIpv6 = false)
{
    // Returns -1 on any failure, with nothing left open; otherwise the caller owns the socket and
    // must close it.
    const int nSocket = socket(bIpv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (nSocket < 0)
        return -1;
    // Both addresses are filled in, and bIpv6 picks the one that connect gets. Ports go in network
    // byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_addr = in6addr_loopback;
    address6.sin6_port = htons(static_cast<uint16_t>(nPort));
    // Milliseconds are split into whole seconds and the rest in microseconds: 5000 gives {5, 0}
    // and 200 gives {0, 200000}. The limit applies to each single call, not to a whole
    // conversation.
    timeval timeout{nTimeoutMs / 1000, (nTimeoutMs % 1000) * 1000};
    setsockopt(nSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(nSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    const int nConnected = bIpv6 ? connect(nSocket, reinterpret_cast<sockaddr*>(&address6), sizeof(address6))
                                 : connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (nConnected != 0)
    {
        close(nSocket);
        return -1;
    }
    return nSocket;
}

// True when a socket can be bound to the IPv6 loopback [::1] (a container may have
// no IPv6 at all).
bool HasIpv6Loopback()
{
    const int nSocket = socket(AF_INET6, SOCK_STREAM, 0);
    if (nSocket < 0)
        return false;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    // Port 0 lets the system choose, so a port already in use cannot make the loopback look
    // absent.
    address.sin6_port = 0;
    const bool bBound = bind(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(nSocket);
    return bBound;
}

// Everything the server sends until it closes, or until a read times out.
// bClosed tells which.
std::string ReadAll(int nSocket, bool* pbClosed = nullptr)
{
    std::string strReply;
    char abBuffer[65536];
    bool bClosed = false;
    for (int nReads = 0; nReads < 100000; ++nReads)
    {
        const ssize_t nGot = recv(nSocket, abBuffer, sizeof(abBuffer), 0);
        // A reset counts as closed just like an orderly end, since a server that closes with
        // unread input may break the connection. A timeout or an interrupted call does not count.
        if (nGot == 0 || (nGot < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        {
            bClosed = true;
            break;
        }
        // Out of time: what has arrived so far is still returned, and bClosed stays false, so a
        // test can tell a silent server from one that closed.
        if (nGot < 0)
            break;
        strReply.append(abBuffer, static_cast<std::size_t>(nGot));
    }
    if (pbClosed != nullptr)
        *pbClosed = bClosed;
    return strReply;
}

// Reads up to and including the first line that begins with one of the codes.
std::string ReadUntilStatus(int nSocket, const std::string& strCode)
{
    std::string strReply;
    char c = 0;
    std::string strLine;
    // One byte at a time, so that nothing after the wanted line is taken from the socket and the
    // next call starts exactly there. The loop also ends on a close, a timeout or 1,000,000 bytes,
    // and then returns what it has without the status line; callers therefore have to look at the
    // reply itself.
    while (strReply.size() < 1000000 && recv(nSocket, &c, 1, 0) == 1)
    {
        strReply += c;
        strLine += c;
        if (c == '\n')
        {
            // Each complete line is compared, text block lines included. Waiting for "250" after a
            // DEFINE passes the 150 and 151 lines and the text, and stops at "250 ok".
            if (strLine.compare(0, strCode.size(), strCode) == 0)
                break;
            strLine.clear();
        }
    }
    return strReply;
}

// The status codes of a conversation, text blocks skipped; -1 for a line that is
// neither a status line nor in a text block.
std::vector<int> StatusCodes(const std::string& strReply)
{
    // Walks the reply line by line with one bit of state, bInText. For a DEFINE with one hit, the
    // 150 line is recorded, 151 is recorded and opens a text block, the lines up to the lone dot
    // are skipped, and 250 is recorded: {150, 151, 250}. An empty reply gives an empty vector.
    std::vector<int> vecCodes;
    bool bInText = false;
    std::size_t nAt = 0;
    while (nAt < strReply.size())
    {
        std::size_t nEnd = strReply.find("\r\n", nAt);
        if (nEnd == std::string::npos)
        {
            // This catches a reply cut off in mid-line, even inside a text block, because the
            // search for CR LF comes before the check of bInText.
            vecCodes.push_back(-1);  // a line without CR LF
            break;
        }
        const std::string strLine = strReply.substr(nAt, nEnd - nAt);
        nAt = nEnd + 2;
        if (bInText)
        {
            // Only a line that is exactly one dot ends the block. A stuffed line such as "... an
            // explanation" is longer and stays part of the text.
            bInText = strLine != ".";
            continue;
        }
        // The length is tested first, which keeps the index 3 in range. The casts are needed
        // because isdigit is undefined for negative char values, which UTF-8 bytes may be.
        if (strLine.size() < 4 || strLine[3] != ' ' || !isdigit(static_cast<unsigned char>(strLine[0])) ||
            !isdigit(static_cast<unsigned char>(strLine[1])) ||
            !isdigit(static_cast<unsigned char>(strLine[2])))
        {
            vecCodes.push_back(-1);
            continue;
        }
        const int nCode = std::stoi(strLine.substr(0, 3));
        vecCodes.push_back(nCode);
        // The codes that are followed by a text block. 150 is not among them: it only announces
        // the definitions, and each 151 after it brings its own text.
        bInText = nCode == 110 || nCode == 111 || nCode == 112 || nCode == 113 || nCode == 114 ||
                  nCode == 151 || nCode == 152;
    }
    return vecCodes;
}

// An in-process server on 127.0.0.1 (or the address given) and a free port,
// serving one database built from g_pszSource (or the text given), run on a
// thread of its own and stopped with the object.
class CTestServer
{
public:
    explicit CTestServer(DictServerOptions options = DictServerOptions(), const char* pszSource = g_pszSource,
                         const char* pszListen = "127.0.0.1:0")
        : m_nPort(-1), m_nRunState(kRunning)
    {
        BuildFromText(m_folder, pszSource, m_folder / "db");
        std::string strReason;
        m_bOpened = m_glossary.Open({DictFolder{m_folder / "db", "names", "Test names"}}, strReason);
        EXPECT_TRUE(m_bOpened) << strReason;
        options.m_vecListen = {pszListen};
        options.m_bHandleSignals = false;
        options.m_strHost = "test.host";
        options.m_strServer = "ngdb test";
        m_pServer.reset(new CDictServer(m_glossary, options));
        if (m_bOpened && m_pServer->Listen(strReason))
        {
            m_nPort = m_pServer->Ports().front();
            m_thread = std::thread([this] { m_nRunState = m_pServer->Run() ? kRanClean : kLoopFailed; });
        }
        EXPECT_GT(m_nPort, 0) << strReason;
    }
    ~CTestServer() { Stop(); }

    // Stops the server; true when Run returned within 5 seconds.
    bool Stop()
    {
        if (!m_thread.joinable())
            return true;
        m_pServer->Stop();
        // Run must end by itself: wait a bounded time, then let the join wait (a hang fails the test's timeout).
        for (int n = 0; n < 100 && m_nRunState.load() == kRunning; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const bool bStopped = m_nRunState.load() != kRunning;
        m_thread.join();
        return bStopped;
    }

    int Port() const { return m_nPort; }
    CDictServer& Server() { return *m_pServer; }
    CDictGlossary& Glossary() { return m_glossary; }
    const CTempDir& Folder() const { return m_folder; }
    // True when Run has returned after a clean stop.
    bool RanClean() const { return m_nRunState.load() == kRanClean; }

    // Sends the bytes, half-closes unless bKeepOpen, and returns all the server says.
    std::string Converse(const std::string& strBytes, bool bHalfClose = false)
    {
        // The half-close happens only when bHalfClose is true. Without it the bytes should end in
        // QUIT, or in something else that makes the server close; otherwise ReadAll returns only
        // after the 5-second read timeout. When no connection can be made the result is empty,
        // which fails any comparison of codes.
        const int nSocket = Connect(m_nPort);
        std::string strReply;
        if (nSocket < 0)
            return strReply;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program.
        send(nSocket, strBytes.data(), strBytes.size(), MSG_NOSIGNAL);
        if (bHalfClose)
            shutdown(nSocket, SHUT_WR);
        strReply = ReadAll(nSocket);
        close(nSocket);
        return strReply;
    }

private:
    CTempDir m_folder;
    CDictGlossary m_glossary;
    bool m_bOpened;
    std::unique_ptr<CDictServer> m_pServer;
    int m_nPort;
    // Where Run is: running, or returned with its result.
    enum : int
    {
        kRunning,
        kRanClean,
        kLoopFailed,
    };
    std::atomic<int> m_nRunState;
    std::thread m_thread;
};

// One conversation of the table. The codes must match completely and in order, while m_pszContains
// is only searched for, so a row can pin down one detail of a reply without fixing its whole text.
struct ProtocolCase
{
    const char* m_pszName;
    std::string m_strSend;        // after the banner; "QUIT\r\n" is added
    std::vector<int> m_vecCodes;  // after 220, before 221
    const char* m_pszContains;    // the reply holds this, when not nullptr
};

// Sends each case's lines on a connection of its own and checks the status codes
// of the reply and, when the case names one, a text it holds.
void RunProtocolCases(CTestServer& server, const std::vector<ProtocolCase>& vecCases)
{
    for (const ProtocolCase& test : vecCases)
    {
        const std::string strReply = server.Converse(test.m_strSend + "QUIT\r\n");
        std::vector<int> vecExpected = {220};
        vecExpected.insert(vecExpected.end(), test.m_vecCodes.begin(), test.m_vecCodes.end());
        vecExpected.push_back(221);
        EXPECT_EQ(StatusCodes(strReply), vecExpected) << test.m_pszName << "\n" << strReply;
        if (test.m_pszContains != nullptr)
        {
            EXPECT_NE(strReply.find(test.m_pszContains), std::string::npos) << test.m_pszName << "\n"
                                                                            << strReply;
        }
    }
}

TEST(DictServe, ProtocolTable)
{
    CTestServer server;
    const std::string strLong(1024 - 2 - 7, 'x');  // "CLIENT " + x... + CR LF: exactly 1,024 bytes
    const std::vector<ProtocolCase> vecCases = {
        {"define found",
         "DEFINE names smith\r\n",
         {150, 151, 250},
         "151 \"SMITH\" names \"Test names\"\r\nSMITH\r\n"},
        {"define all databases", "DEFINE * Smith\r\n", {150, 151, 250}, "one who works in metal\r\n"},
        {"define first database", "DEFINE ! smith\r\n", {150, 151, 250}, nullptr},
        {"define missing", "DEFINE * nosuchname\r\n", {552}, "552 no match"},
        {"define unknown database", "DEFINE other smith\r\n", {550}, nullptr},
        {"define without word", "DEFINE *\r\n", {501}, nullptr},
        {"define with extra word", "DEFINE * smith jones\r\n", {501}, nullptr},
        {"define quoted", "DEFINE * \"o'brien\"\r\n", {150, 151, 250}, "descendant of Brian"},
        {"define single-quoted with escape", "DEFINE * 'o\\'brien'\r\n", {150, 151, 250}, nullptr},
        // An apostrophe inside an atom is one of its characters; it was taken for a quote (501).
        {"define unquoted apostrophe", "DEFINE * o'brien\r\n", {150, 151, 250}, "descendant of Brian"},
        {"match unquoted apostrophe", "MATCH * prefix o'b\r\n", {152, 250}, "names \"O'BRIEN\"\r\n"},
        {"define UTF-8 word",
         "DEFINE * garc\xC3\x8D"
         "a\r\n",
         {150, 151, 250},
         "151 \"GARC\xC3\x8D"
         "A\""},
        {"define outside code page 1252", "DEFINE * \xC5\x81OD\r\n", {552}, nullptr},
        {"define malformed UTF-8", "DEFINE * \xC3(\r\n", {501}, nullptr},
        {"define overlong name", "DEFINE * " + std::string(300, 'A') + "\r\n", {552}, nullptr},
        {"dot-stuffed text", "DEFINE * dotty\r\n", {150, 151, 250}, "\r\nDOTTY\r\n... an explanation"},
        {"unterminated quote", "DEFINE * \"smith\r\n", {501}, nullptr},
        {"escape at the end", "DEFINE * smith\\\r\n", {501}, nullptr},
        {"NUL in a word", std::string("DEFINE * sm\0th\r\n", 16), {501}, nullptr},
        {"binary command", std::string("\x01\x02\xFF\r\n", 5), {500}, nullptr},
        {"empty line", "\r\n", {500}, nullptr},
        {"bare LF ends a line", "STATUS\n", {210}, nullptr},
        {"lower case", "show db\r\n", {110, 250}, "names \"Test names\"\r\n.\r\n"},
        {"match exact", "MATCH * exact smith\r\n", {152, 250}, "names \"SMITH\"\r\n.\r\n"},
        {"match exact missing", "MATCH * exact smit\r\n", {552}, nullptr},
        {"match prefix in key order",
         "MATCH names prefix jo\r\n",
         {152, 250},
         "names \"JOHNSON\"\r\nnames \"JONES\"\r\n"},
        {"match empty prefix", "MATCH * prefix \"\"\r\n", {152, 250}, "8 matches found"},
        {"match lev", "MATCH * lev smyth\r\n", {152, 250}, "names \"SMITH\"\r\nnames \"SMYTHE\"\r\n.\r\n"},
        {"match lev: exchange of neighbours", "MATCH * lev jnoes\r\n", {152, 250}, "152 1 match found"},
        {"match lev: the word itself, a deletion",
         "MATCH * lev jone\r\n",
         {152, 250},
         "names \"JONES\"\r\n.\r\n"},
        {"match lev: an accented letter",
         "MATCH * lev garcxa\r\n",
         {152, 250},
         "names \"GARC\xC3\x8D"
         "A\"\r\n"},
        {"match default strategy is lev",
         "MATCH * . smyth\r\n",
         {152, 250},
         "names \"SMITH\"\r\nnames \"SMYTHE\"\r\n"},
        {"match soundex", "MATCH * soundex smitt\r\n", {152, 250}, "names \"SMITH\"\r\nnames \"SMYTHE\"\r\n"},
        {"match near, best first", "MATCH * near smitj\r\n", {152, 250}, "names \"SMITH\"\r\n"},
        {"match substring",
         "MATCH * substring mit\r\n",
         {152, 250},
         "152 1 match found\r\nnames \"SMITH\"\r\n"},
        {"match substring in key order",
         "MATCH * substring ON\r\n",
         {152, 250},
         "names \"JOHNSON\"\r\nnames \"JONES\"\r\n.\r\n"},
        {"match substring missing", "MATCH * substring xq\r\n", {552}, nullptr},
        {"match substring empty", "MATCH * substring \"\"\r\n", {552}, nullptr},
        {"match unknown strategy", "MATCH * regexp smith\r\n", {551}, nullptr},
        {"match unknown database", "MATCH other exact smith\r\n", {550}, nullptr},
        {"match missing word", "MATCH * exact\r\n", {501}, nullptr},
        {"match nothing", "MATCH * lev qqqqqqq\r\n", {552}, nullptr},
        {"show databases", "SHOW DATABASES\r\n", {110, 250}, "110 1 database present"},
        {"show strategies", "SHOW STRAT\r\nSHOW STRATEGIES\r\n", {111, 250, 111, 250}, "\r\nnear \""},
        {"show strategies: substring", "SHOW STRAT\r\n", {111, 250}, "\r\nsubstring \""},
        {"show info", "SHOW INFO names\r\n", {112, 250}, "Names: 8"},
        {"show info unknown", "SHOW INFO other\r\n", {550}, nullptr},
        {"show info all", "SHOW INFO *\r\n", {550}, nullptr},
        {"show server", "SHOW SERVER\r\n", {114, 250}, "ngdb test"},
        {"show something else", "SHOW ME\r\n", {501}, nullptr},
        {"client", "CLIENT \"a client 1.0\"\r\n", {250}, nullptr},
        {"client without text", "CLIENT\r\n", {501}, nullptr},
        {"status", "STATUS\r\n", {210}, nullptr},
        {"help", "HELP\r\n", {113, 250}, "DEFINE database word"},
        // The empty MIME header: a client that reads a MATCH text's lines as its
        // matches listed header lines among them and lost as many names.
        {"option mime: an empty header before a definition",
         "OPTION MIME\r\nDEFINE * smith\r\n",
         {250, 150, 151, 250},
         "151 \"SMITH\" names \"Test names\"\r\n\r\nSMITH\r\n"},
        {"option mime: an empty header before the matches",
         "OPTION MIME\r\nMATCH * prefix jo\r\n",
         {250, 152, 250},
         "152 2 matches found\r\n\r\nnames \"JOHNSON\"\r\nnames \"JONES\"\r\n.\r\n"},
        {"option unknown", "OPTION FOO\r\n", {501}, nullptr},
        {"auth not implemented", "AUTH user secret\r\n", {502}, nullptr},
        {"unknown command", "FROBNICATE\r\n", {500}, nullptr},
        {"a line of 1,024 bytes", "CLIENT " + strLong + "\r\n", {250}, nullptr},
        {"a line of 1,025 bytes, then on",
         "CLIENT x" + strLong + "\r\nSTATUS\r\n",
         {500, 210},
         "500 syntax error, line too long"},
        {"a very long line", std::string(100000, 'D') + "\r\nSTATUS\r\n", {500, 210}, nullptr},
        {"pipelined in order",
         "STATUS\r\nDEFINE * jones\r\nMATCH * exact jones\r\nHELP\r\n",
         {210, 150, 151, 250, 152, 250, 113, 250},
         nullptr},
    };
    RunProtocolCases(server, vecCases);
}

// Words in any case meet the names, which are written in capitals, over the whole
// code page and with every strategy; the server folded a to z alone, so that
// "m\xC3\xBCller" (small u with diaeresis) found nothing. Nothing else is found: the
// letters without a capital here (sharp s, micro sign) stay as they are.
TEST(DictServe, WordsInSmallLettersFindTheNamesInCapitals)
{
    const char* const pszSource = "M\xC3\x9CLLER\tthe miller\tGerman\n"
                                  "MUELLER\tthe miller, written without the umlaut\tGerman\n"
                                  "MILLER\tthe miller\tEnglish\n"
                                  "GARC\xC3\x8D"
                                  "A\tperhaps young\tSpanish\n"
                                  "\xC5\xA0IMEK\ta pet form of Simon\tCzech\n"    // S caron
                                  "\xC5\x92HLER\ta made-up name with oe\tTest\n"  // OE
                                  "\xC5\xBDI\xC5\xBD"
                                  "EK\ta made-up name with z caron\tTest\n"               // Z caron
                                  "\xC5\xB8VES\ta made-up name with Y diaeresis\tTest\n"  // Y diaeresis
                                  "STRA\xC3\x9F"
                                  "E\ta street, sharp s has no capital here\tGerman\n";
    CTestServer server(DictServerOptions(), pszSource);
    const std::vector<ProtocolCase> vecCases = {
        {"define", "DEFINE * \"m\xC3\xBCller\"\r\n", {150, 151, 250}, "151 \"M\xC3\x9CLLER\""},
        {"define, first database", "DEFINE ! m\xC3\xBCller\r\n", {150, 151, 250}, "the miller\r\n"},
        {"define, mixed case",
         "DEFINE * Garc\xC3\xAD"
         "a\r\n",
         {150, 151, 250},
         "perhaps young"},
        {"define s caron", "DEFINE * \xC5\xA1imek\r\n", {150, 151, 250}, "a pet form of Simon"},
        {"define oe", "DEFINE * \xC5\x93hler\r\n", {150, 151, 250}, "with oe"},
        {"define z caron",
         "DEFINE * \xC5\xBEi\xC5\xBE"
         "ek\r\n",
         {150, 151, 250},
         "with z caron"},
        {"define y diaeresis", "DEFINE * \xC3\xBFves\r\n", {150, 151, 250}, "with Y diaeresis"},
        {"define sharp s",
         "DEFINE * stra\xC3\x9F"
         "e\r\n",
         {150, 151, 250},
         "a street"},
        {"sharp s is not ss", "DEFINE * strasse\r\n", {552}, nullptr},
        {"match exact",
         "MATCH * exact garc\xC3\xAD"
         "a\r\n",
         {152, 250},
         "152 1 match found\r\nnames \"GARC\xC3\x8D"
         "A\""},
        {"match prefix: the accented name alone",
         "MATCH * prefix m\xC3\xBC\r\n",
         {152, 250},
         "152 1 match found\r\nnames \"M\xC3\x9CLLER\"\r\n.\r\n"},
        {"match substring",
         "MATCH * substring \xC3\xBCll\r\n",
         {152, 250},
         "152 1 match found\r\nnames \"M\xC3\x9CLLER\"\r\n"},
        {"match lev", "MATCH * lev m\xC3\xBCler\r\n", {152, 250}, "names \"M\xC3\x9CLLER\"\r\n"},
        {"match soundex", "MATCH * soundex \xC5\xA1imek\r\n", {152, 250}, "names \"\xC5\xA0IMEK\"\r\n"},
        {"match near", "MATCH * near m\xC3\xBCllex\r\n", {152, 250}, "152 "},
    };
    RunProtocolCases(server, vecCases);
    // Near ranks the folded word: the accented name comes first.
    const std::string strNear = server.Converse("MATCH * near m\xC3\xBCllex\r\nQUIT\r\n");
    EXPECT_NE(strNear.find("found\r\nnames \"M\xC3\x9CLLER\"\r\n"), std::string::npos) << strNear;
}

TEST(DictServe, BannerHasCapabilitiesAndAMessageIdPerConnection)
{
    CTestServer server;
    const std::string strFirst = server.Converse("QUIT\r\n");
    const std::string strSecond = server.Converse("QUIT\r\n");
    // The fixed part is 31 characters long: 4 for the code, 10 for the host, 10 for the server
    // text and 7 for the capabilities, each with its space. It is asserted because substr(31)
    // below throws on a shorter reply.
    ASSERT_EQ(strFirst.compare(0, 31, "220 test.host ngdb test <mime> "), 0) << strFirst;
    // What stands between the capabilities and the line end is the message id in angle brackets.
    // It has to differ between the two connections.
    const std::string strIdFirst = strFirst.substr(31, strFirst.find("\r\n") - 31);
    const std::string strIdSecond = strSecond.substr(31, strSecond.find("\r\n") - 31);
    EXPECT_EQ(strIdFirst.front(), '<');
    EXPECT_EQ(strIdFirst.back(), '>');
    EXPECT_NE(strIdFirst.find("@test.host>"), std::string::npos);
    EXPECT_NE(strIdFirst, strIdSecond);
}

TEST(DictServe, LinesAfterQuitAreNotAnswered)
{
    CTestServer server;
    // All three lines arrive in one send, so the server may already hold HELP and STATUS when it
    // handles QUIT. The codes must still end with 221.
    EXPECT_EQ(StatusCodes(server.Converse("QUIT\r\nHELP\r\nSTATUS\r\n")), (std::vector<int>{220, 221}));
}

TEST(DictServe, HalfClosedClientGetsEveryAnswer)
{
    CTestServer server;
    // The last line has no line end: the end of the client's sending ends it.
    const std::string strReply = server.Converse("DEFINE * smith\r\nSTATUS\r\nMATCH * exact jones", true);
    // No 221 at the end, as the client sent no QUIT: the server closes by itself once it has
    // answered everything.
    EXPECT_EQ(StatusCodes(strReply), (std::vector<int>{220, 150, 151, 250, 210, 152, 250})) << strReply;
}

TEST(DictServe, TooManyClientsGet420AndTheOthersGoOn)
{
    DictServerOptions options;
    options.m_nMaxClients = 2;
    CTestServer server(options);
    const int nFirst = Connect(server.Port());
    const int nSecond = Connect(server.Port());
    ASSERT_GE(nFirst, 0);
    ASSERT_GE(nSecond, 0);
    // Both banners are awaited before the third connection is made. They show that the server has
    // taken in the first two, so the third is surely the one above the limit of 2.
    EXPECT_EQ(ReadUntilStatus(nFirst, "220").compare(0, 4, "220 "), 0);
    EXPECT_EQ(ReadUntilStatus(nSecond, "220").compare(0, 4, "220 "), 0);
    const int nThird = Connect(server.Port());
    ASSERT_GE(nThird, 0);
    bool bClosed = false;
    // The client sends nothing: the refusal must come unasked, and bClosed shows that the server
    // then closed instead of leaving the read to time out.
    const std::string strRefused = ReadAll(nThird, &bClosed);
    EXPECT_EQ(strRefused.compare(0, 4, "420 "), 0) << strRefused;
    EXPECT_TRUE(bClosed);
    close(nThird);
    // The two in place are served as before.
    const std::string strStatus = "STATUS\r\n";
    send(nFirst, strStatus.data(), strStatus.size(), MSG_NOSIGNAL);
    EXPECT_EQ(ReadUntilStatus(nFirst, "210").compare(0, 4, "210 "), 0);
    close(nFirst);
    close(nSecond);
}

TEST(DictServe, IdleClientIsClosed)
{
    DictServerOptions options;
    // 200 ms is far below the client's own read timeout of 5 seconds, so the two ways of ending
    // are easy to tell apart.
    options.m_nIdleMilliseconds = 200;
    CTestServer server(options);
    const int nSocket = Connect(server.Port());
    ASSERT_GE(nSocket, 0);
    const auto start = std::chrono::steady_clock::now();
    bool bClosed = false;
    const std::string strReply = ReadAll(nSocket, &bClosed);
    close(nSocket);
    EXPECT_TRUE(bClosed);
    // Only the banner: an idle client is closed without any further status line.
    EXPECT_EQ(StatusCodes(strReply), (std::vector<int>{220}));
    // The 4 seconds leave room for a slow machine but stay below the 5-second read timeout, so a
    // server that never closes cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// Everything written to a log file so far.
std::string ReadLog(std::FILE* pLog)
{
    // A stream open for both writing and reading needs a flush or a repositioning between the two.
    // The rewind moves the position that the writer uses as well, so the tests call this only
    // after the server has stopped.
    std::fflush(pLog);
    std::rewind(pLog);
    std::string strLog;
    char abBuffer[4096];
    std::size_t nGot = 0;
    while ((nGot = std::fread(abBuffer, 1, sizeof(abBuffer), pLog)) > 0)
        strLog.append(abBuffer, nGot);
    return strLog;
}

// Regression: a client that sent commands and never read its replies was only
// closed at the idle timeout (the server stopped reading it once the cap was
// passed); it is closed once it sends on while more than the cap waits unsent.
TEST(DictServe, ClientThatNeverReadsIsClosedAtTheCapAndOthersAreServed)
{
    std::FILE* pLog = std::tmpfile();
    ASSERT_NE(pLog, nullptr);
    DictServerOptions options;
    options.m_nIdleMilliseconds = 60000;  // far beyond the waits below: the idle timeout closes nothing here
    // At about 700 bytes a reply, the cap of 16,384 bytes is passed after some two dozen HELP
    // commands, far fewer than either client below sends.
    options.m_nOutputCap = 16 * 1024;
    options.m_pLog = pLog;
    CTestServer server(options);
    // A client that pipelines some 1.4 MB of replies' worth of commands (12 KB,
    // more than one read), half-closes, and reads them all only 300 ms later,
    // gets every reply. (A close at the cap cut off such a client when its commands
    // came in two reads, or when its half-close came while replies waited.)
    {
        const int nLate = Connect(server.Port());
        ASSERT_GE(nLate, 0);
        std::string strPipelined;
        for (int n = 0; n < 2000; ++n)
            strPipelined += "HELP\r\n";
        send(nLate, strPipelined.data(), strPipelined.size(), MSG_NOSIGNAL);
        shutdown(nLate, SHUT_WR);
        // The pause leaves replies waiting in the server, with the half-close already sent, before
        // the first read.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        bool bClosed = false;
        const std::vector<int> vecCodes = StatusCodes(ReadAll(nLate, &bClosed));
        close(nLate);
        EXPECT_TRUE(bClosed);
        // One code for the banner and two for each HELP, 113 and 250, make 4,001. A reply cut off
        // in the middle would show as -1, which the last count rules out.
        EXPECT_EQ(vecCodes.size(), 1u + 2 * 2000);
        EXPECT_EQ(std::count(vecCodes.begin(), vecCodes.end(), 113), 2000);
        EXPECT_EQ(std::count(vecCodes.begin(), vecCodes.end(), -1), 0);
    }
    // A client that reads, connected throughout.
    const int nReader = Connect(server.Port());
    ASSERT_GE(nReader, 0);
    EXPECT_EQ(ReadUntilStatus(nReader, "220").compare(0, 4, "220 "), 0);
    const int nSocket = Connect(server.Port(), 200);
    ASSERT_GE(nSocket, 0);
    int nBuffer = 4096;
    // A small receive buffer holds few replies on the client's side, so they pile up in the server
    // and reach the cap sooner.
    setsockopt(nSocket, SOL_SOCKET, SO_RCVBUF, &nBuffer, sizeof(nBuffer));
    // Without blocking, a send into full buffers returns at once, and the loop below can keep to
    // its 5 seconds.
    fcntl(nSocket, F_SETFL, fcntl(nSocket, F_GETFL) | O_NONBLOCK);
    // Sends HELP lines (each answered with about 700 bytes) without reading, until
    // the server breaks the connection, for 5 seconds at most.
    std::string strCommands;
    for (int n = 0; n < 200; ++n)
        strCommands += "HELP\r\n";
    const auto start = std::chrono::steady_clock::now();
    std::size_t nSent = 0;
    bool bBroken = false;
    while (!bBroken && std::chrono::steady_clock::now() < start + std::chrono::seconds(5))
    {
        // A send may take only part of the 1,200 bytes, and the next round starts again from the
        // first one, so two commands can run together into one odd line. That does no harm here,
        // since the replies of this client are never looked at.
        const ssize_t nPut = send(nSocket, strCommands.data(), strCommands.size(), MSG_NOSIGNAL);
        // Full buffers and interrupted calls are passing states; any other error means that the
        // connection is gone.
        bBroken = nPut < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        if (nPut > 0)
            nSent += static_cast<std::size_t>(nPut);
        else if (!bBroken)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(nSent, 0u);
    EXPECT_TRUE(bBroken) << "the server still took commands after 5 seconds";
    // Closed on the server's side too, well before the idle timeout.
    for (int n = 0; n < 60 && server.Server().ClientCount() > 1; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.Server().ClientCount(), 1u);
    close(nSocket);
    // The reader connected throughout and a new client are served.
    const std::string strStatus = "STATUS\r\n";
    send(nReader, strStatus.data(), strStatus.size(), MSG_NOSIGNAL);
    EXPECT_EQ(ReadUntilStatus(nReader, "210").compare(0, 4, "210 "), 0);
    close(nReader);
    EXPECT_EQ(StatusCodes(server.Converse("STATUS\r\nQUIT\r\n")), (std::vector<int>{220, 210, 221}));
    // The server has to be stopped before the log is read, as it writes to the same stream.
    EXPECT_TRUE(server.Stop());
    const std::string strLog = ReadLog(pLog);
    std::fclose(pLog);
    // The reason in the log tells this close apart from one at the idle timeout or one begun by
    // the client.
    EXPECT_NE(strLog.find(" closed: takes none of its replies: "), std::string::npos) << strLog;
}

// A glossary of nNames made-up names (five to seven letters, in key order), for
// the tests that need commands to take their time.
std::string ManyNamesSource(std::size_t nNames)
{
    std::string strSource;
    for (std::size_t n = 0; n < nNames; ++n)
    {
        std::string strName = "B";
        for (std::size_t nRest = n, nLetters = 0; nLetters < 4 || nRest > 0; ++nLetters, nRest /= 26)
            strName += static_cast<char>('A' + nRest % 26);
        strSource += strName + "\ta made-up name\tTest\tNowhere\n";
    }
    return strSource;
}

// A socket closed with a reset: the client goes without reading what it asked for.
void Reset(int nSocket)
{
    linger hard{1, 0};
    setsockopt(nSocket, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    close(nSocket);
}

// How many times strNeedle occurs in strText.
std::size_t CountOf(const std::string& strText, const std::string& strNeedle)
{
    std::size_t nCount = 0;
    for (std::size_t nAt = strText.find(strNeedle); nAt != std::string::npos;
         nAt = strText.find(strNeedle, nAt + strNeedle.size()))
        ++nCount;
    return nCount;
}

// Regression: one handler answered every command that a connection had waiting,
// so two clients that pipelined costly MATCHes held both threads, a new client
// waited for its banner until they were done, and the commands of a client that
// had gone were answered all the same.
TEST(DictServe, PipelinedCostlyCommandsLeaveANewClientServed)
{
    std::FILE* pLog = std::tmpfile();
    ASSERT_NE(pLog, nullptr);
    DictServerOptions options;
    options.m_pLog = pLog;
    const std::string strSource = ManyNamesSource(20000);
    CTestServer server(options, strSource.c_str());
    constexpr int kPipelined = 100;
    std::string strCommands;
    for (int n = 0; n < kPipelined; ++n)
        strCommands += "MATCH * near \"bxqzzz\"\r\n";
    // Two clients that stay, and one that leaves once its first reply has come.
    std::vector<int> vecStays;
    for (int n = 0; n < 2; ++n)
    {
        vecStays.push_back(Connect(server.Port()));
        ASSERT_GE(vecStays.back(), 0);
    }
    const int nLeaves = Connect(server.Port());
    ASSERT_GE(nLeaves, 0);
    for (int nSocket : vecStays)
        send(nSocket, strCommands.data(), strCommands.size(), MSG_NOSIGNAL);
    send(nLeaves, strCommands.data(), strCommands.size(), MSG_NOSIGNAL);
    ReadUntilStatus(nLeaves, "250");
    sockaddr_in local{};
    socklen_t nLocal = sizeof(local);
    getsockname(nLeaves, reinterpret_cast<sockaddr*>(&local), &nLocal);
    const std::string strLeaver = "127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + " MATCH";
    Reset(nLeaves);
    // A new client gets its banner and its DEFINE answered while the pipelined
    // commands of both that stay are still being answered.
    const int nNew = Connect(server.Port());
    ASSERT_GE(nNew, 0);
    EXPECT_EQ(ReadUntilStatus(nNew, "220").compare(0, 4, "220 "), 0);
    const std::string strDefine = "DEFINE * baaaa\r\n";
    send(nNew, strDefine.data(), strDefine.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntilStatus(nNew, "250").find("a made-up name"), std::string::npos);
    std::vector<std::string> vecSoFar(vecStays.size());
    char abBuffer[65536];
    for (std::size_t n = 0; n < vecStays.size(); ++n)
    {
        for (ssize_t nGot; (nGot = recv(vecStays[n], abBuffer, sizeof(abBuffer), MSG_DONTWAIT)) > 0;)
            vecSoFar[n].append(abBuffer, static_cast<std::size_t>(nGot));
        EXPECT_LT(CountOf(vecSoFar[n], "\r\n250 ok\r\n"), static_cast<std::size_t>(kPipelined)) << n;
    }
    close(nNew);
    // Those that stayed get every reply, in order.
    const std::string strQuit = "QUIT\r\n";
    for (std::size_t n = 0; n < vecStays.size(); ++n)
    {
        send(vecStays[n], strQuit.data(), strQuit.size(), MSG_NOSIGNAL);
        const std::vector<int> vecCodes = StatusCodes(vecSoFar[n] + ReadAll(vecStays[n]));
        close(vecStays[n]);
        ASSERT_EQ(vecCodes.size(), 2u + 2 * kPipelined);
        EXPECT_EQ(std::count(vecCodes.begin(), vecCodes.end(), 152), kPipelined);
        EXPECT_EQ(vecCodes.back(), 221);
    }
    for (int n = 0; n < 100 && server.Server().ClientCount() > 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(server.Stop());
    // The one that left had few of its commands answered.
    const std::string strLog = ReadLog(pLog);
    std::fclose(pLog);
    EXPECT_LT(CountOf(strLog, strLeaver), 10u) << strLeaver;
}

// Regression: a reply was made whole before the cap was looked at, so clients
// that asked for long lists and never read held a reply and more each (and the
// memory stayed once they had gone). The cap is charged before each part.
TEST(DictServe, ClientsThatNeverReadHoldAboutTheCapEach)
{
    DictServerOptions options;
    options.m_nIdleMilliseconds = 60000;
    options.m_nOutputCap = 16 * 1024;
    const std::string strSource = ManyNamesSource(12000);
    CTestServer server(options, strSource.c_str());
    constexpr int kClients = 8;
    std::string strCommands;
    for (int n = 0; n < 5; ++n)
        strCommands += "MATCH * prefix \"\"\r\n";  // some 250 KB of reply each
    std::vector<int> vecSockets;
    for (int n = 0; n < kClients; ++n)
    {
        const int nSocket = Connect(server.Port());
        ASSERT_GE(nSocket, 0);
        int nBuffer = 4096;
        setsockopt(nSocket, SOL_SOCKET, SO_RCVBUF, &nBuffer, sizeof(nBuffer));
        send(nSocket, strCommands.data(), strCommands.size(), MSG_NOSIGNAL);
        vecSockets.push_back(nSocket);
    }
    // What the server holds settles once every socket is full.
    std::size_t nHeld = 0;
    for (int n = 0; n < 20; ++n)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        nHeld = std::max(nHeld, server.Server().HeldBytes());
    }
    EXPECT_GT(nHeld, 0u);
    // The cap, a part and the names waiting of one reply (about 7 bytes a name), with room.
    EXPECT_LT(nHeld, kClients * (3 * options.m_nOutputCap + 12000 * 8 + 32 * 1024)) << nHeld;
    for (int nSocket : vecSockets)
        close(nSocket);
    for (int n = 0; n < 100 && server.Server().ClientCount() > 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.Server().ClientCount(), 0u);
    EXPECT_EQ(server.Server().HeldBytes(), 0u);
}

// A list longer than a part goes out in parts as the socket takes them, with a
// small cap: the client gets the same bytes as the reply made whole.
TEST(DictServe, ALongMatchSentInPartsIsTheWholeReply)
{
    DictServerOptions options;
    options.m_nOutputCap = 4 * 1024;
    const std::string strSource = ManyNamesSource(3000);
    CTestServer server(options, strSource.c_str());
    const std::string strCommands = "MATCH * prefix \"\"\r\nMATCH names prefix b\r\n";
    DictServerText text;
    CDictSession session(server.Glossary(), text);
    session.Receive(strCommands.data(), strCommands.size());
    std::string strWhole;
    while (session.AnswerNext(strWhole, nullptr))
    {
    }
    ASSERT_GT(strWhole.size(), 4 * kDictReplyPart);
    const std::string strReply = server.Converse(strCommands + "QUIT\r\n");
    const std::size_t nBanner = strReply.find("\r\n") + 2;
    EXPECT_EQ(strReply.substr(nBanner, strWhole.size()), strWhole);
    EXPECT_EQ(strReply.substr(nBanner + strWhole.size()), "221 bye\r\n");
}

// Regression: the served files are mapped, and a file cut short under the
// mapping (cp of another build over them) ended the process with SIGBUS at the
// next DEFINE. Now a read of a page gone finds damage, and the build copied in
// place is served once it is whole.
TEST(DictServe, FilesCutShortAndReplacedInPlaceLeaveTheServerServing)
{
#if defined(NGDB_EMULATOR)
    // qemu-i386 (7.2) ends the program at a fault in a file mapping ("uncaught
    // target signal 7") instead of running its handler; the same 32-bit test
    // passes when the machine runs the program itself.
    GTEST_SKIP() << "the emulator does not hand a mapping's SIGBUS to the program";
#endif
    CTestServer server;
    CTempDir other;
    BuildFromText(other, "ZED\tthe last letter\tTest\tNowhere\nSMITH\tanother smith\tTest\tNowhere\n",
                  other / "db");
    const int nSocket = Connect(server.Port());
    ASSERT_GE(nSocket, 0);
    ReadUntilStatus(nSocket, "220");
    const std::string strDefine = "DEFINE * smith\r\n";
    send(nSocket, strDefine.data(), strDefine.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntilStatus(nSocket, "250").find("one who works in metal"), std::string::npos);
    const std::string strFolder = server.Folder() / "db";
    for (const char* pszFile : {"nmean.ext", "nmean.cor", "nmean.tre"})
    {
        SCOPED_TRACE(pszFile);
        // Cut to nothing: the command fails cleanly (no match) or answers from what
        // it had, and the connection goes on.
        std::filesystem::resize_file(strFolder + "/" + pszFile, 0);
        const std::string strProbe = "DEFINE * smith\r\nMATCH * prefix s\r\nSTATUS\r\n";
        send(nSocket, strProbe.data(), strProbe.size(), MSG_NOSIGNAL);
        const std::vector<int> vecCodes = StatusCodes(ReadUntilStatus(nSocket, "210"));
        ASSERT_FALSE(vecCodes.empty());
        EXPECT_EQ(vecCodes.back(), 210);
        for (int nCode : vecCodes)
            EXPECT_TRUE(nCode == 150 || nCode == 151 || nCode == 152 || nCode == 250 || nCode == 552 ||
                        nCode == 210)
                << nCode;
    }
    // Another build's files written over them in place, as cp does.
    for (const char* pszFile : {"nmean.ext", "nmean.cor", "nmean.tre"})
    {
        std::string strBytes;
        ASSERT_TRUE(testsupport::ReadFile(other / "db" + "/" + pszFile, strBytes));
        WriteFile(strFolder + "/" + pszFile, strBytes);
    }
    std::string strAfter;
    const std::string strAsk = strDefine + "STATUS\r\n";
    for (int n = 0; n < 40 && strAfter.find("another smith") == std::string::npos; ++n)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        send(nSocket, strAsk.data(), strAsk.size(), MSG_NOSIGNAL);
        strAfter = ReadUntilStatus(nSocket, "210");
    }
    EXPECT_NE(strAfter.find("another smith"), std::string::npos) << strAfter;
    close(nSocket);
}

// Regression: every byte received put the idle timeout off, so a client that
// sent a byte a second was never closed.
TEST(DictServe, ClientThatDripsBytesIsClosedWhenIdle)
{
    DictServerOptions options;
    options.m_nIdleMilliseconds = 300;
    CTestServer server(options);
    const int nSocket = Connect(server.Port(), 100);
    ASSERT_GE(nSocket, 0);
    ReadUntilStatus(nSocket, "220");
    const std::string strDrip = "DEFINE * smith and more words than the test sends";
    bool bClosed = false;
    for (std::size_t n = 0; n < strDrip.size() && !bClosed; ++n)
    {
        bClosed = send(nSocket, &strDrip[n], 1, MSG_NOSIGNAL) != 1;
        char c = 0;
        const ssize_t nGot = recv(nSocket, &c, 1, 0);  // waits 100 ms at most
        bClosed = bClosed || nGot == 0 || (nGot < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    EXPECT_TRUE(bClosed) << "a drip of one byte every 100 ms kept the connection open";
    close(nSocket);
}

TEST(DictServe, ClientsFromOneAddressAreLimited)
{
    DictServerOptions options;
    options.m_nMaxPerAddress = 3;
    CTestServer server(options);
    std::vector<int> vecSockets;
    for (int n = 0; n < 3; ++n)
    {
        vecSockets.push_back(Connect(server.Port()));
        ASSERT_GE(vecSockets.back(), 0);
        EXPECT_EQ(ReadUntilStatus(vecSockets.back(), "220").compare(0, 4, "220 "), 0);
    }
    const int nFourth = Connect(server.Port());
    ASSERT_GE(nFourth, 0);
    bool bClosed = false;
    const std::string strRefused = ReadAll(nFourth, &bClosed);
    close(nFourth);
    EXPECT_EQ(strRefused.compare(0, 4, "420 "), 0) << strRefused;
    EXPECT_NE(strRefused.find("from your address"), std::string::npos) << strRefused;
    EXPECT_TRUE(bClosed);
    // One leaves: a place for the next.
    close(vecSockets.back());
    vecSockets.pop_back();
    for (int n = 0; n < 100 && server.Server().ClientCount() > 2; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(StatusCodes(server.Converse("STATUS\r\nQUIT\r\n")), (std::vector<int>{220, 210, 221}));
    for (int nSocket : vecSockets)
        close(nSocket);
}

TEST(DictServe, StopWithClientsConnectedEndsRun)
{
    CTestServer server;
    const int nIdle = Connect(server.Port());
    const int nBusy = Connect(server.Port());
    ASSERT_GE(nIdle, 0);
    ASSERT_GE(nBusy, 0);
    EXPECT_EQ(ReadUntilStatus(nIdle, "220").compare(0, 4, "220 "), 0);
    const std::string strCommands = "DEFINE * smith\r\n";
    send(nBusy, strCommands.data(), strCommands.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntilStatus(nBusy, "250").find("250 ok"), std::string::npos);
    EXPECT_TRUE(server.Stop());
    EXPECT_TRUE(server.RanClean());
    bool bClosed = false;
    ReadAll(nIdle, &bClosed);
    EXPECT_TRUE(bClosed);
    ReadAll(nBusy, &bClosed);
    EXPECT_TRUE(bClosed);
    close(nIdle);
    close(nBusy);
    EXPECT_LT(Connect(server.Port()), 0);  // no more listening
}

TEST(DictServe, RebuiltDatabaseIsServedFromTheNextCommand)
{
    CTestServer server;
    const int nSocket = Connect(server.Port());
    ASSERT_GE(nSocket, 0);
    ReadUntilStatus(nSocket, "220");
    const std::string strDefine = "DEFINE * smith\r\n";
    send(nSocket, strDefine.data(), strDefine.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntilStatus(nSocket, "250").find("one who works in metal"), std::string::npos);
    const std::string strSoundexBefore = "MATCH * soundex smith\r\n";
    send(nSocket, strSoundexBefore.data(), strSoundexBefore.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntilStatus(nSocket, "250").find("names \"SMYTHE\""), std::string::npos);
    // A rebuild into the served folder, while the client stays connected.
    const std::string strSource = server.Folder() / "rebuilt.txt";
    WriteFile(strSource, "SMITH\ta new explanation\tOld English\tEngland\nZED\tthe last letter\n");
    const NgdbRun run = RunTool({"build", strSource, "--out", server.Folder() / "db"});
    ASSERT_EQ(run.m_nStatus, 0) << run.m_strErr;
    send(nSocket, strDefine.data(), strDefine.size(), MSG_NOSIGNAL);
    const std::string strAfter = ReadUntilStatus(nSocket, "250");
    EXPECT_NE(strAfter.find("a new explanation"), std::string::npos) << strAfter;
    EXPECT_EQ(strAfter.find("one who works in metal"), std::string::npos) << strAfter;
    const std::string strMatch = "MATCH * prefix \"\"\r\n";
    send(nSocket, strMatch.data(), strMatch.size(), MSG_NOSIGNAL);
    EXPECT_NE(ReadUntilStatus(nSocket, "250").find("152 2 matches found"), std::string::npos);
    // The Soundex codes are the new build's (SMYTHE was in the old one only).
    const std::string strSoundex = "MATCH * soundex smyth\r\n";
    send(nSocket, strSoundex.data(), strSoundex.size(), MSG_NOSIGNAL);
    const std::string strSoundexReply = ReadUntilStatus(nSocket, "250");
    EXPECT_NE(strSoundexReply.find("152 1 match found\r\nnames \"SMITH\"\r\n.\r\n"), std::string::npos)
        << strSoundexReply;
    close(nSocket);
}

namespace
{
// Who rewrites a folder's marker (a swap finished) at one step of every open, and
// counts the opens' attempts.
struct MarkerAtStep
{
    std::filesystem::path m_pathMarker;
    OpenStep m_step;
    int m_nAttempts;
    int m_nBuild;
};

void RewriteMarkerAt(void* pUser, OpenStep step)
{
    MarkerAtStep* pMarker = static_cast<MarkerAtStep*>(pUser);
    if (step == OpenStep::Begin)
        ++pMarker->m_nAttempts;
    if (step == pMarker->m_step)
        WriteFile(pMarker->m_pathMarker, "swapped in " + std::to_string(++pMarker->m_nBuild) + "\n");
}
}  // namespace

// The glossary opens a folder within its session's attempts and keeps the reading
// that named the build the session opened. It used to bracket the session's open,
// itself up to thirteen attempts, with two readings of its own, three times: a swap
// finished just after the session's second reading made it open the folder three
// times and give up ("is being replaced"), and a folder that kept changing could
// hold the server's start for three rounds of attempts.
TEST(DictServe, AFolderIsOpenedWithinOneRoundOfAttempts)
{
    CTempDir folder;
    BuildFromText(folder, g_pszSource, folder / "db");
    for (const OpenStep step : {OpenStep::FolderReread, OpenStep::FolderRead})
    {
        SCOPED_TRACE(static_cast<int>(step));
        MarkerAtStep marker{PathFromUtf8(folder / "db") / kDataDiscMarker, step, 0, 0};
        CDictGlossary glossary;
        glossary.SetOpenTries(OpenTries{OpenRetryPolicy{4, 0, 0}, &RewriteMarkerAt, &marker});
        std::string strReason;
        const bool bOpened = glossary.Open({DictFolder{folder / "db", "names", "Names"}}, strReason);
        if (step == OpenStep::FolderRead)
        {
            EXPECT_FALSE(bOpened);
            EXPECT_EQ(marker.m_nAttempts, 4);
            EXPECT_NE(strReason.find("the database is being replaced"), std::string::npos) << strReason;
            continue;
        }
        ASSERT_TRUE(bOpened) << strReason;
        EXPECT_EQ(marker.m_nAttempts, 1);
        // The swap after the open is a new build to the next command.
        std::FILE* pLog = std::tmpfile();
        ASSERT_NE(pLog, nullptr);
        glossary.SetLog(pLog);
        glossary.Refresh();
        std::rewind(pLog);
        char szLine[256] = {};
        EXPECT_NE(std::fgets(szLine, sizeof(szLine), pLog), nullptr);
        EXPECT_NE(std::strstr(szLine, "opened the new build"), nullptr) << szLine;
        std::fclose(pLog);
    }
}

// Some 400 names over many index nodes, many of them sharing a Soundex code.
std::vector<std::string> ManySoundAlikes()
{
    // The set sorts the names and drops repeats: 7 x 6 x 10 gives 420 combinations, but ROBERT
    // arises twice, as R+O+BERT and as ROB+E+RT, which leaves 419. For these plain capitals the
    // set's byte order is the key order that the test expects.
    std::set<std::string> setNames;
    for (const char* pszStart : {"SM", "SN", "SCH", "ST", "R", "ROB", "PF"})
        for (const char* pszMiddle : {"A", "E", "I", "O", "U", "Y"})
            for (const char* pszEnd : {"TH", "T", "D", "DT", "N", "NN", "M", "RT", "BERT", "PERT"})
                setNames.insert(std::string(pszStart) + pszMiddle + pszEnd);
    return std::vector<std::string>(setNames.begin(), setNames.end());
}

// MATCH soundex reads its names back from their places in the index by their
// codes: for every query, exactly the names of the query's code, in key order,
// the same as a comparison with every name; the limit takes the first ones.
TEST(DictServe, SoundexListsEveryNameOfTheCodeInKeyOrder)
{
    const std::vector<std::string> vecNames = ManySoundAlikes();
    std::string strSource;
    for (const std::string& strName : vecNames)
        strSource += strName + "\ta name\n";
    CTempDir folder;
    BuildFromText(folder, strSource, folder / "db");
    CDictGlossary glossary;
    std::string strReason;
    ASSERT_TRUE(glossary.Open({DictFolder{folder / "db", "names", "Names"}}, strReason)) << strReason;
    for (const char* pszQuery :
         {"SMITH", "smyth", "ROBERT", "Rupert", "SCHMIDT", "PFEND", "STONE", "QQ", "X"})
    {
        const std::string strCode = AmericanSoundex(ComparableName(pszQuery, std::strlen(pszQuery)));
        std::vector<std::string> vecExpected;
        for (const std::string& strName : vecNames)
            if (AmericanSoundex(strName) == strCode)
                vecExpected.push_back(strName);
        std::vector<std::string> vecGot;
        glossary.Match(0, DictStrategy::Soundex, pszQuery, kDictMatchLimit, vecGot);
        EXPECT_EQ(vecGot, vecExpected) << pszQuery << " " << strCode;
        vecGot.clear();
        glossary.Match(0, DictStrategy::Soundex, pszQuery, 3, vecGot);
        vecExpected.resize(std::min<std::size_t>(vecExpected.size(), 3));
        EXPECT_EQ(vecGot, vecExpected) << pszQuery << ", the first 3";
    }
    std::vector<std::string> vecSmith;
    glossary.Match(0, DictStrategy::Soundex, "SMITH", kDictMatchLimit, vecSmith);
    EXPECT_GT(vecSmith.size(), 20u);  // the case above spans many nodes
}

// MATCH near walks every key without the lock that DEFINE takes, through an index
// of its own over the build it began with: near and DEFINE on two threads while the
// folder is rebuilt and reopened between commands, every answer whole and from one
// build (ASan: no build is freed while a walk reads it).
TEST(DictServe, NearWalksBesideDefinesAcrossARebuild)
{
    CTempDir folder;
    BuildFromText(folder, g_pszSource, folder / "db");
    CDictGlossary glossary;
    std::string strReason;
    ASSERT_TRUE(glossary.Open({DictFolder{folder / "db", "names", "Names"}}, strReason)) << strReason;
    std::atomic<int> nNearBad(0);
    std::thread nearThread(
        [&]
        {
            for (int n = 0; n < 40; ++n)
            {
                glossary.Refresh();
                std::vector<std::string> vecNear;
                glossary.Match(0, DictStrategy::Near, "SMITJ", 10, vecNear);
                // Before the rebuild SMITH and SMYTHE, after it SMITH alone: never nothing.
                if (vecNear.empty() || vecNear.front() != "SMITH")
                    ++nNearBad;
            }
        });
    const std::string strSource = folder / "rebuilt.txt";
    WriteFile(strSource, "SMITH\ta new explanation\nZED\tthe last letter\n");
    int nDefineBad = 0;
    for (int n = 0; n < 40; ++n)
    {
        if (n == 10)
        {
            const NgdbRun run = RunTool({"build", strSource, "--out", folder / "db"});
            EXPECT_EQ(run.m_nStatus, 0) << run.m_strErr;
        }
        glossary.Refresh();
        std::vector<DictDefinition> vecDefinitions;
        glossary.Define(0, "SMITH", vecDefinitions);
        if (vecDefinitions.size() != 1)
            ++nDefineBad;
    }
    nearThread.join();
    EXPECT_EQ(nNearBad.load(), 0);
    EXPECT_EQ(nDefineBad, 0);
    std::vector<std::string> vecAfter;
    glossary.Match(0, DictStrategy::Near, "ZEE", 10, vecAfter);
    EXPECT_EQ(vecAfter, (std::vector<std::string>{"ZED"}));
}

TEST(DictServe, LogsEachConnectionAndCommand)
{
    std::FILE* pLog = std::tmpfile();
    ASSERT_NE(pLog, nullptr);
    {
        DictServerOptions options;
        options.m_pLog = pLog;
        CTestServer server(options);
        server.Converse("DEFINE * smith\r\nDEFINE * garc\xC3\xAD"
                        "a\r\nCLIENT \"a\x01\xC2\x85z\"\r\n"
                        "DEFINE * \xC3(\r\nCLIENT " +
                        std::string(192, 'x') + "\xC3\xBC\r\nQUIT\r\n");
        EXPECT_TRUE(server.Stop());
    }
    const std::string strLog = ReadLog(pLog);
    std::fclose(pLog);
    EXPECT_NE(strLog.find(" connected\n"), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(" DEFINE * smith 250 "), std::string::npos) << strLog;
    // UTF-8 as it is; controls (C1 among them) and bytes that are not UTF-8 escaped.
    // Every byte above 0x7F was escaped, so that the log hid the names asked for.
    EXPECT_NE(strLog.find(" DEFINE * garc\xC3\xAD"
                          "a 250 "),
              std::string::npos)
        << strLog;
    EXPECT_NE(strLog.find(" CLIENT \"a\\x01\\xC2\\x85z\" 501 "), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(" DEFINE * \\xC3( 501 "), std::string::npos) << strLog;
    // Cut at 200 bytes, never inside a character: 199 bytes, then the two of \xC3\xBC would pass it.
    EXPECT_NE(strLog.find(" CLIENT " + std::string(192, 'x') + "... 250 "), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(" QUIT 221 "), std::string::npos) << strLog;
    EXPECT_NE(strLog.find(" closed\n"), std::string::npos) << strLog;
}

TEST(DictServe, ServesOnTheIpv6Loopback)
{
    // The test is skipped and not failed where the address cannot be bound, since the listen would
    // fail there for a reason outside the server.
    if (!HasIpv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback: a socket cannot be bound to [::1]";
    std::FILE* pLog = std::tmpfile();
    ASSERT_NE(pLog, nullptr);
    DictServerOptions options;
    options.m_pLog = pLog;
    CTestServer server(options, g_pszSource, "[::1]:0");
    // The 5000 is the default timeout, written out only to reach the third parameter.
    const int nSocket = Connect(server.Port(), 5000, true);
    ASSERT_GE(nSocket, 0);
    const std::string strCommands = "DEFINE * smith\r\nQUIT\r\n";
    send(nSocket, strCommands.data(), strCommands.size(), MSG_NOSIGNAL);
    const std::string strReply = ReadAll(nSocket);
    close(nSocket);
    EXPECT_EQ(StatusCodes(strReply), (std::vector<int>{220, 150, 151, 250, 221})) << strReply;
    EXPECT_NE(strReply.find("one who works in metal"), std::string::npos) << strReply;
    // Nothing listens on IPv4 for it.
    EXPECT_LT(Connect(server.Port(), 1000), 0);
    EXPECT_TRUE(server.Stop());
    const std::string strLog = ReadLog(pLog);
    std::fclose(pLog);
    EXPECT_NE(strLog.find(" [::1]:"), std::string::npos) << strLog;
}

TEST(DictServe, ListenAddresses)
{
    struct Case
    {
        const char* m_pszText;
        bool m_bValid;
        const char* m_pszHost;
        int m_nPort;
    };
    const Case aCases[] = {
        {"127.0.0.1:2628", true, "127.0.0.1", 2628},
        {"[::1]:2629", true, "::1", 2629},
        {"2628", true, "127.0.0.1", 2628},
        {":0", true, "127.0.0.1", 0},
        {"localhost:7", true, "127.0.0.1", 7},
        {"0.0.0.0:2628", true, "0.0.0.0", 2628},
        {"::1:2628", false, "", 0},
        {"[::1]", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:x", false, "", 0},
        {"example.org:2628", false, "", 0},
        {"127.0.0.1:", false, "", 0},
    };
    for (const Case& test : aCases)
    {
        std::string strHost;
        int nPort = -1;
        EXPECT_EQ(ParseListenAddress(test.m_pszText, strHost, nPort), test.m_bValid) << test.m_pszText;
        // Host and port are compared only for accepted texts; what a refused text leaves in them
        // is not laid down here.
        if (test.m_bValid)
        {
            EXPECT_EQ(strHost, test.m_pszHost) << test.m_pszText;
            EXPECT_EQ(nPort, test.m_nPort) << test.m_pszText;
        }
    }
}

TEST(DictServe, SplitsCommandWords)
{
    struct Case
    {
        const char* m_pszLine;
        bool m_bValid;
        std::vector<std::string> m_vecWords;
    };
    const Case aCases[] = {
        {"DEFINE * smith", true, {"DEFINE", "*", "smith"}},
        {"  MATCH\t*  prefix   \"van der\"  ", true, {"MATCH", "*", "prefix", "van der"}},
        {"DEFINE * 'a \"b\"'", true, {"DEFINE", "*", "a \"b\""}},
        {"DEFINE * \"a\\\"b\\\\\"", true, {"DEFINE", "*", "a\"b\\"}},
        {"DEFINE * o\\ brien", true, {"DEFINE", "*", "o brien"}},
        // A quote opens a string only where a word begins: O'BRIEN unquoted was an unterminated string.
        {"DEFINE * o'brien", true, {"DEFINE", "*", "o'brien"}},
        {"DEFINE * ab\"cd ef\"gh", true, {"DEFINE", "*", "ab\"cd", "ef\"gh"}},
        {"MATCH * . d'art'", true, {"MATCH", "*", ".", "d'art'"}},
        {"DEFINE * 'o''brien'", false, {}},
        {"DEFINE * \"van\"der", false, {}},
        {"DEFINE * \"\"", true, {"DEFINE", "*", ""}},
        {"", true, {}},
        {"DEFINE * \"open", false, {}},
        {"DEFINE * end\\", false, {}},
    };
    for (const Case& test : aCases)
    {
        std::vector<std::string> vecWords;
        EXPECT_EQ(SplitDictCommand(test.m_pszLine, vecWords), test.m_bValid) << test.m_pszLine;
        if (test.m_bValid)
        {
            EXPECT_EQ(vecWords, test.m_vecWords) << test.m_pszLine;
        }
    }
}
}  // namespace

// A variant is a key of its own over its name's records: DEFINE answers it with the
// name's text, and every strategy of MATCH lists it as it lists names.
TEST(DictServe, VariantsAreDefinedAndMatchedByEveryStrategy)
{
    CTestServer server(DictServerOptions(), "SMITH\tone who works in metal\tOld English\tEngland\n"
                                            "SMYTH, SMYTHE: see SMITH\n"
                                            "GARC\xC3\x8D"
                                            "A\tperhaps from a word for young\n"
                                            "GARCIA: see GARC\xC3\x8D"
                                            "A\n"
                                            "JONES\tson of John\n");
    const std::vector<ProtocolCase> vecCases = {
        {"define a variant", "DEFINE names smythe\r\n", {150, 151, 250}, "one who works in metal"},
        {"define the variant of an accented name",
         "DEFINE * garcia\r\n",
         {150, 151, 250},
         "perhaps from a word for young"},
        {"match exact", "MATCH * exact smyth\r\n", {152, 250}, "names \"SMYTH\"\r\n.\r\n"},
        {"match prefix",
         "MATCH * prefix sm\r\n",
         {152, 250},
         "names \"SMITH\"\r\nnames \"SMYTH\"\r\nnames \"SMYTHE\"\r\n"},
        {"match lev", "MATCH * lev smyt\r\n", {152, 250}, "names \"SMYTH\"\r\n"},
        {"match soundex", "MATCH * soundex smitt\r\n", {152, 250}, "names \"SMYTH\"\r\nnames \"SMYTHE\"\r\n"},
        // near lists an entry once, by its name, whichever of its keys was close.
        {"match near", "MATCH * near smythx\r\n", {152, 250}, "names \"SMITH\"\r\n"},
        {"match default", "MATCH * . garcia\r\n", {152, 250}, "names \"GARCIA\"\r\n"},
    };
    RunProtocolCases(server, vecCases);
}
