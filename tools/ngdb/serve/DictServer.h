// ngdb serve's network side: a DICT server on Asio, one event loop run by a small fixed number of threads.
#pragma once

#include "tools/ngdb/serve/DictProtocol.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct DictServerOptions
{
    // Addresses to listen on, "HOST:PORT" or "[IPV6]:PORT" (port 0: any free one).
    std::vector<std::string> m_vecListen{"127.0.0.1:2628"};
    std::size_t m_nMaxClients = 500;    // more get 420 and are closed
    std::size_t m_nMaxPerAddress = 64;  // connections from one client address; more get 420
    // A client that sends no whole command and takes none of its replies this long
    // is closed (bytes that end no command do not count: a drip of one byte a
    // second is idle).
    int m_nIdleMilliseconds = 300000;
    // Replies that the socket has not taken: past this, the client's next commands
    // and the next parts of a long reply wait for it to take them (a MATCH's list
    // is made in parts of kDictReplyPart as the client takes it), and one that sends
    // 64 KiB more commands meanwhile is closed (it does not read what it asks for).
    std::size_t m_nOutputCap = 64 * 1024;
    int m_nThreads = 2;  // threads that run the event loop, and as many for MATCH near (1: one for all)
    bool m_bHandleSignals = true;  // SIGINT and SIGTERM stop the server, SIGHUP reopens the databases
    std::FILE* m_pLog = nullptr;   // a line per connection and per command; nullptr: none
    std::string m_strHost;         // the banner's host name (empty: this machine's)
    std::string m_strServer;       // "ngdb 6.0.0"
};

// Descriptors that the server keeps beside its clients' sockets: listeners, the
// event loop's, the log, the databases' files while they are opened, and a refused
// client's socket while it is told 420.
constexpr std::size_t kServerReservedFiles = 64;

// The clients that the open-file limit leaves room for: nWanted, or fewer with a
// warning in strWarning when the limit (raised to its hard value first) is too low
// for nWanted connections beside kServerReservedFiles. 0 when not even one fits.
std::size_t ClientsWithinFileLimit(std::size_t nWanted, std::string& strWarning);

// Parses "HOST:PORT", "[IPV6]:PORT" or ":PORT"/"PORT" (loopback). False for anything else.
bool ParseListenAddress(const std::string& strText, std::string& strHost, int& nPort);

// The server. Listen binds every address; Run serves until Stop (from any thread)
// or a signal: the listeners close, each client's reply in flight is sent, then
// every connection closes and Run returns. Each connection is served in turns: a
// turn answers a few cheap commands (at most kTurnCommands, or kTurnBytes of
// replies), then the connection's work goes behind the others'. Costly commands
// (MATCH) run on threads of their own, one at a time per connection, so that a
// client that pipelines them never holds up another's banner or DEFINE; a
// connection that has gone is given no more work.
class CDictServer
{
public:
    CDictServer(IDictSource& source, const DictServerOptions& options);
    ~CDictServer();

    CDictServer(const CDictServer&) = delete;
    CDictServer& operator=(const CDictServer&) = delete;

    // False with a reason when an address cannot be parsed or bound.
    bool Listen(std::string& strReason);
    // The ports bound, in the order of the addresses (after Listen).
    std::vector<int> Ports() const;
    // Serves until stopped; false when the event loop failed (the log says how).
    bool Run();
    void Stop();
    // Connections open now.
    std::size_t ClientCount() const;
    // Bytes that the connections hold now: replies not taken by their sockets,
    // commands waiting, MATCH names not yet sent.
    std::size_t HeldBytes() const;

private:
    class CImpl;
    std::unique_ptr<CImpl> m_pImpl;
};
