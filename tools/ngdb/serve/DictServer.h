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
    std::size_t m_nMaxClients = 500;  // more get 420 and are closed
    int m_nIdleMilliseconds =
        300000;  // a client that sends nothing, or takes none of its replies, this long is closed
    // Replies that the socket has not taken: past this, a client's next commands
    // wait for it to take them, and one that sends 64 KiB more meanwhile is closed
    // (it does not read what it asks for).
    std::size_t m_nOutputCap = 256 * 1024;
    int m_nThreads = 2;            // threads that run the event loop
    bool m_bHandleSignals = true;  // SIGINT and SIGTERM stop the server
    std::FILE* m_pLog = nullptr;   // a line per connection and per command; nullptr: none
    std::string m_strHost;         // the banner's host name (empty: this machine's)
    std::string m_strServer;       // "ngdb 6.0.0"
};

// Parses "HOST:PORT", "[IPV6]:PORT" or ":PORT"/"PORT" (loopback). False for anything else.
bool ParseListenAddress(const std::string& strText, std::string& strHost, int& nPort);

// The server. Listen binds every address; Run serves until Stop (from any thread)
// or a signal: the listeners close, each client's reply in flight is sent, then
// every connection closes and Run returns.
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

private:
    class CImpl;
    std::unique_ptr<CImpl> m_pImpl;
};
