// ng_dict_load: a load generator for DICT servers (ngdb serve, dictd, dicod): DEFINE over many connections, or many idle ones.
//
// Usage:
//   ng_dict_load PORT NAMES --connections N --seconds S [--reconnect] [--command TEXT]
//     N persistent connections to 127.0.0.1:PORT, each sending "DEFINE * NAME"
//     for the names of the file NAMES in turn (one per line; found and missing
//     alike) and waiting for the whole reply before the next; with --reconnect a
//     new connection per query (banner, DEFINE, QUIT); with --command the text
//     before the name instead of "DEFINE *" ("MATCH * soundex"). Prints one line:
//     "queries Q seconds S qps X p50_us A p99_us B errors E".
//     With --pipeline K each connection sends K queries in one write and waits for
//     their K replies before the next K (a client that pipelines).
//   ng_dict_load PORT --idle N --seconds S
//     opens N connections, reads their banners and holds them S seconds; prints
//     "idle N" once all are open (for a measurement of the server meanwhile).
//   ng_dict_load PORT --never-read N --command TEXT --repeat R --seconds S
//     opens N connections with a 4 KiB receive buffer, sends R copies of the line
//     TEXT on each and never reads; prints "never-read N" once all are sent, holds
//     them S seconds, then closes them.
// One thread, one epoll set: every connection is a small state machine.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Connection
{
    int m_nSocket = -1;
    bool m_bBanner = false;  // the banner has come
    bool m_bInText = false;  // inside a text block of the reply
    std::string m_strIn;     // bytes not yet taken as lines
    std::string m_strOut;    // bytes not yet sent
    Clock::time_point m_sent;
    bool m_bWaiting = false;  // a query is out
    int m_nOut = 0;           // replies still to come of the queries sent
};

int Open(int nPort, int nReceiveBuffer = 0)
{
    const int nSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (nSocket < 0)
        return -1;
    if (nReceiveBuffer > 0)
        setsockopt(nSocket, SOL_SOCKET, SO_RCVBUF, &nReceiveBuffer, sizeof(nReceiveBuffer));
    int nOne = 1;
    setsockopt(nSocket, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof(nOne));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(nPort));
    if (connect(nSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 && errno != EINPROGRESS)
    {
        close(nSocket);
        return -1;
    }
    return nSocket;
}

// Takes whole lines from the connection's input up to the end of the next reply
// (the banner, or a final status line: 2xx, 4xx or 5xx outside a text block).
// True when a reply ended; bError when it was not 2xx (or 552, no match).
bool NextReply(Connection& connection, bool& bError)
{
    std::size_t nAt = 0;
    bool bEnded = false;
    for (std::size_t nEnd; !bEnded && (nEnd = connection.m_strIn.find('\n', nAt)) != std::string::npos;
         nAt = nEnd + 1)
    {
        const char* pLine = connection.m_strIn.data() + nAt;
        const std::size_t nLength = nEnd - nAt;
        if (connection.m_bInText)
        {
            if (nLength >= 1 && pLine[0] == '.' && (nLength == 1 || pLine[1] == '\r'))
                connection.m_bInText = false;
            continue;
        }
        if (nLength < 3)
            continue;
        if (pLine[0] == '1')
        {
            connection.m_bInText =
                pLine[1] != '5' || pLine[2] != '0';  // 150 is followed by 151s, not by text
            continue;
        }
        bEnded = true;
        bError = pLine[0] != '2' && std::strncmp(pLine, "552", 3) != 0;
    }
    connection.m_strIn.erase(0, nAt);
    return bEnded;
}

std::vector<std::string> ReadNames(const char* pszFile)
{
    std::vector<std::string> vecNames;
    std::ifstream in(pszFile);
    std::string strLine;
    while (std::getline(in, strLine))
        if (!strLine.empty())
            vecNames.push_back(strLine);
    return vecNames;
}

int Usage()
{
    std::fprintf(stderr, "usage: ng_dict_load PORT NAMES --connections N --seconds S [--reconnect] "
                         "[--command TEXT] [--pipeline K]\n"
                         "       ng_dict_load PORT --idle N --seconds S\n"
                         "       ng_dict_load PORT --never-read N --command TEXT --repeat R --seconds S\n");
    return 2;
}
}  // namespace

int main(int nArgs, char** apszArgs)
{
    if (nArgs < 3)
        return Usage();
    const int nPort = std::atoi(apszArgs[1]);
    int nConnections = 1;
    double dSeconds = 5;
    bool bReconnect = false;
    std::string strCommand = "DEFINE *";
    int nIdle = 0;
    int nNeverRead = 0;
    int nRepeat = 1;
    int nPipeline = 1;
    const char* pszNames = nullptr;
    for (int i = 2; i < nArgs; ++i)
    {
        const std::string strArg = apszArgs[i];
        if (strArg == "--connections" && i + 1 < nArgs)
            nConnections = std::atoi(apszArgs[++i]);
        else if (strArg == "--seconds" && i + 1 < nArgs)
            dSeconds = std::atof(apszArgs[++i]);
        else if (strArg == "--idle" && i + 1 < nArgs)
            nIdle = std::atoi(apszArgs[++i]);
        else if (strArg == "--never-read" && i + 1 < nArgs)
            nNeverRead = std::atoi(apszArgs[++i]);
        else if (strArg == "--repeat" && i + 1 < nArgs)
            nRepeat = std::max(1, std::atoi(apszArgs[++i]));
        else if (strArg == "--pipeline" && i + 1 < nArgs)
            nPipeline = std::max(1, std::atoi(apszArgs[++i]));
        else if (strArg == "--reconnect")
            bReconnect = true;
        else if (strArg == "--command" && i + 1 < nArgs)
            strCommand = apszArgs[++i];
        else if (pszNames == nullptr && strArg[0] != '-')
            pszNames = apszArgs[i];
        else
            return Usage();
    }
    const int nEpoll = epoll_create1(0);
    if (nNeverRead > 0)
    {
        std::string strLines;
        for (int n = 0; n < nRepeat; ++n)
            strLines += strCommand + "\r\n";
        std::vector<int> vecSockets;
        int nSent = 0;
        for (int n = 0; n < nNeverRead; ++n)
        {
            const int nSocket = Open(nPort, 4096);
            if (nSocket < 0)
                continue;
            vecSockets.push_back(nSocket);
            // Connected within a second, then the lines in one write.
            pollfd waitFor{nSocket, POLLOUT, 0};
            if (poll(&waitFor, 1, 1000) == 1 && send(nSocket, strLines.data(), strLines.size(),
                                                     MSG_NOSIGNAL) == static_cast<ssize_t>(strLines.size()))
                ++nSent;
        }
        std::printf("never-read %d\n", nSent);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
        for (int nSocket : vecSockets)
            close(nSocket);
        return nSent == nNeverRead ? 0 : 1;
    }
    if (nIdle > 0)
    {
        std::vector<Connection> vecIdle(static_cast<std::size_t>(nIdle));
        int nOpen = 0;
        for (int n = 0; n < nIdle; ++n)
        {
            vecIdle[n].m_nSocket = Open(nPort);
            epoll_event event{EPOLLIN, {}};
            event.data.u32 = static_cast<uint32_t>(n);
            if (vecIdle[n].m_nSocket >= 0)
                epoll_ctl(nEpoll, EPOLL_CTL_ADD, vecIdle[n].m_nSocket, &event);
        }
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
        std::vector<epoll_event> vecEvents(256);
        char abBuffer[4096];
        while (nOpen < nIdle && Clock::now() < deadline)
        {
            const int nReady = epoll_wait(nEpoll, vecEvents.data(), static_cast<int>(vecEvents.size()), 100);
            for (int e = 0; e < nReady; ++e)
            {
                Connection& connection = vecIdle[vecEvents[e].data.u32];
                const ssize_t nGot = recv(connection.m_nSocket, abBuffer, sizeof(abBuffer), 0);
                if (nGot > 0 && !connection.m_bBanner)
                {
                    connection.m_bBanner = true;
                    ++nOpen;
                }
            }
        }
        std::printf("idle %d\n", nOpen);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double>(dSeconds));
        for (Connection& connection : vecIdle)
            close(connection.m_nSocket);
        return nOpen == nIdle ? 0 : 1;
    }
    if (pszNames == nullptr)
        return Usage();
    const std::vector<std::string> vecNames = ReadNames(pszNames);
    if (vecNames.empty())
        return Usage();
    std::vector<Connection> vecConnections(static_cast<std::size_t>(nConnections));
    std::vector<int64_t> vecLatencies;
    vecLatencies.reserve(1 << 20);
    std::size_t nNext = 0;
    long long nErrors = 0;
    const auto fnStart = [&](std::size_t nIndex)
    {
        Connection& connection = vecConnections[nIndex];
        connection = Connection();
        connection.m_nSocket = Open(nPort);
        if (connection.m_nSocket < 0)
        {
            ++nErrors;
            return;
        }
        epoll_event event{EPOLLIN | EPOLLOUT, {}};
        event.data.u64 = nIndex;
        epoll_ctl(nEpoll, EPOLL_CTL_ADD, connection.m_nSocket, &event);
    };
    const auto fnSend = [&](Connection& connection)
    {
        for (int n = 0; n < nPipeline; ++n)
        {
            const std::string& strName = vecNames[nNext++ % vecNames.size()];
            connection.m_strOut += strCommand + " \"" + strName + "\"\r\n";
        }
        connection.m_nOut = nPipeline;
        if (bReconnect)
            connection.m_strOut += "QUIT\r\n";
        connection.m_sent = Clock::now();
        connection.m_bWaiting = true;
    };
    for (std::size_t n = 0; n < vecConnections.size(); ++n)
        fnStart(n);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dSeconds));
    std::vector<epoll_event> vecEvents(1024);
    char abBuffer[65536];
    while (Clock::now() < end)
    {
        const int nReady = epoll_wait(nEpoll, vecEvents.data(), static_cast<int>(vecEvents.size()), 50);
        for (int e = 0; e < nReady; ++e)
        {
            const std::size_t nIndex = vecEvents[e].data.u64;
            Connection& connection = vecConnections[nIndex];
            if (connection.m_nSocket < 0)
                continue;
            bool bClosed = false;
            if (vecEvents[e].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
            {
                while (true)
                {
                    const ssize_t nGot = recv(connection.m_nSocket, abBuffer, sizeof(abBuffer), 0);
                    if (nGot > 0)
                    {
                        connection.m_strIn.append(abBuffer, static_cast<std::size_t>(nGot));
                        continue;
                    }
                    bClosed = nGot == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
                bool bError = false;
                bool bFinished = false;  // with --reconnect: the query answered, the connection done
                while (!bFinished && NextReply(connection, bError))
                {
                    nErrors += bError ? 1 : 0;
                    if (!connection.m_bBanner)
                    {
                        connection.m_bBanner = true;
                        fnSend(connection);
                        continue;
                    }
                    if (connection.m_bWaiting && --connection.m_nOut > 0)
                        continue;  // more replies of the pipelined queries to come
                    if (connection.m_bWaiting)
                    {
                        vecLatencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
                                                   Clock::now() - connection.m_sent)
                                                   .count());
                        connection.m_bWaiting = false;
                    }
                    if (bReconnect)
                        bFinished = true;  // a new connection for the next query
                    else
                        fnSend(connection);
                }
                bClosed = bClosed || bFinished;
            }
            if (!connection.m_strOut.empty())
            {
                const ssize_t nPut = send(connection.m_nSocket, connection.m_strOut.data(),
                                          connection.m_strOut.size(), MSG_NOSIGNAL);
                if (nPut > 0)
                    connection.m_strOut.erase(0, static_cast<std::size_t>(nPut));
            }
            if (bClosed)
            {
                if (connection.m_bWaiting)
                    ++nErrors;  // closed before the reply
                epoll_ctl(nEpoll, EPOLL_CTL_DEL, connection.m_nSocket, nullptr);
                close(connection.m_nSocket);
                connection.m_nSocket = -1;
                fnStart(nIndex);
            }
            else if (connection.m_strOut.empty())
            {
                epoll_event event{EPOLLIN, {}};
                event.data.u64 = nIndex;
                epoll_ctl(nEpoll, EPOLL_CTL_MOD, connection.m_nSocket, &event);
            }
            else
            {
                epoll_event event{EPOLLIN | EPOLLOUT, {}};
                event.data.u64 = nIndex;
                epoll_ctl(nEpoll, EPOLL_CTL_MOD, connection.m_nSocket, &event);
            }
        }
    }
    const double dElapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(vecLatencies.begin(), vecLatencies.end());
    const auto fnPercentile = [&](double dP) -> long long
    {
        return vecLatencies.empty()
                   ? 0
                   : vecLatencies[std::min(vecLatencies.size() - 1,
                                           static_cast<std::size_t>(dP * vecLatencies.size()))];
    };
    std::printf("queries %zu seconds %.3f qps %.0f p50_us %lld p99_us %lld errors %lld\n",
                vecLatencies.size(), dElapsed, vecLatencies.size() / dElapsed, fnPercentile(0.50),
                fnPercentile(0.99), nErrors);
    for (Connection& connection : vecConnections)
        if (connection.m_nSocket >= 0)
            close(connection.m_nSocket);
    return 0;
}
