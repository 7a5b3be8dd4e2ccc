// CDictServer: listeners, connections, timers and signals on Asio; every protocol decision is CDictSession's.
//
// The only file of the project that includes Asio (a large header library that
// every build compiles): the rest of ngdb sees CDictServer through its header.
#include "tools/ngdb/serve/DictServer.h"

#include "base/Platform.h"
#include "tools/ngdb/serve/ServerLog.h"

#include <asio/io_context.hpp>
#include <asio/ip/host_name.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <exception>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

namespace
{
using Tcp = asio::ip::tcp;
using ErrorCode = std::error_code;

// Bytes taken from a socket at a time: a few lines of a pipelining client.
constexpr std::size_t kReadSize = 4096;
// After a stop, a connection's reply in flight has this long to reach its client.
constexpr int kStopGraceMilliseconds = 2000;
// After an accept fails (no descriptors left, say), the listener waits this long.
constexpr int kAcceptPauseMilliseconds = 100;
// Commands received and not answered, while the replies before them wait for the
// client to take them: past this the client is closed (it sends and does not read).
constexpr std::size_t kWaitingCommandsCap = 64 * 1024;

std::string EndpointText(const Tcp::endpoint& endpoint)
{
    const std::string strAddress = endpoint.address().to_string();
    if (endpoint.address().is_v6())
        return "[" + strAddress + "]:" + std::to_string(endpoint.port());
    return strAddress + ":" + std::to_string(endpoint.port());
}
}  // namespace

bool ParseListenAddress(const std::string& strText, std::string& strHost, int& nPort)
{
    std::string strPort;
    if (!strText.empty() && strText[0] == '[')
    {
        const std::size_t nClose = strText.find(']');
        if (nClose == std::string::npos || nClose + 1 >= strText.size() || strText[nClose + 1] != ':')
            return false;
        strHost = strText.substr(1, nClose - 1);
        strPort = strText.substr(nClose + 2);
    }
    else
    {
        const std::size_t nColon = strText.rfind(':');
        if (nColon == std::string::npos)
        {
            strHost.clear();
            strPort = strText;
        }
        else
        {
            strHost = strText.substr(0, nColon);
            strPort = strText.substr(nColon + 1);
            if (strHost.find(':') != std::string::npos)
                return false;  // an IPv6 address goes in brackets
        }
    }
    if (strHost.empty() || strHost == "localhost")
        strHost = "127.0.0.1";
    if (strPort.empty() || strPort.size() > 5)
        return false;
    nPort = 0;
    for (char c : strPort)
    {
        if (c < '0' || c > '9')
            return false;
        nPort = nPort * 10 + (c - '0');
    }
    if (nPort > 65535)
        return false;
    ErrorCode ec;
    asio::ip::make_address(strHost, ec);
    return !ec;
}

class CDictServer::CImpl
{
public:
    class CConnection;

    CImpl(IDictSource& source, const DictServerOptions& options)
        : m_source(source), m_options(options), m_io(options.m_nThreads > 0 ? options.m_nThreads : 1),
          m_strand(asio::make_strand(m_io)), m_signals(m_strand), m_log(options.m_pLog), m_nSerial(0),
          m_bStopped(false)
    {
        std::random_device device;
        m_nStartTag = device();
        if (m_options.m_strHost.empty())
        {
            ErrorCode ec;
            m_options.m_strHost = asio::ip::host_name(ec);
            if (ec || m_options.m_strHost.empty())
                m_options.m_strHost = "localhost";
        }
    }

    bool Listen(std::string& strReason);
    bool Run();
    void Stop()
    {
        asio::post(m_strand, [this] { DoStop(); });
    }

    void Log(const std::string& strLine) { m_log.Write(strLine); }

    std::size_t ClientCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_setConnections.size();
    }
    void Remove(const std::shared_ptr<CConnection>& pConnection)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setConnections.erase(pConnection);
    }

    IDictSource& m_source;
    DictServerOptions m_options;
    asio::io_context m_io;
    // The listeners, the signals and the stop: their handlers run one at a time,
    // so a stop never closes a listener while an accept is being started on it.
    asio::strand<asio::io_context::executor_type> m_strand;
    std::vector<int> m_vecPorts;

private:
    struct Listener
    {
        explicit Listener(const asio::strand<asio::io_context::executor_type>& strand)
            : m_acceptor(strand), m_pause(strand)
        {
        }
        Tcp::acceptor m_acceptor;
        asio::steady_timer m_pause;
    };

    void Accept(Listener& listener);
    void OnAccept(Listener& listener, const ErrorCode& ec, Tcp::socket socket);
    void DoStop();
    DictServerText NextText();

    asio::signal_set m_signals;
    std::vector<std::unique_ptr<Listener>> m_vecListeners;
    std::mutex m_mutex;  // m_setConnections
    std::set<std::shared_ptr<CConnection>> m_setConnections;
    CServerLog m_log;
    std::atomic<unsigned long long> m_nSerial;
    unsigned m_nStartTag;
    std::atomic<bool> m_bStopped;
};

// One client: its socket, its session, what is queued for it, and one timer
// (idle, then the grace after a stop). Every handler runs in the connection's
// strand, so none of its members is touched by two threads at once.
class CDictServer::CImpl::CConnection : public std::enable_shared_from_this<CConnection>
{
public:
    CConnection(CImpl& server, Tcp::socket socket, const DictServerText& text)
        : m_server(server), m_socket(std::move(socket)), m_timer(m_socket.get_executor()),
          m_session(server.m_source, text), m_nWritten(0), m_bReading(false), m_bWriting(false),
          m_bReadEnded(false), m_bStopping(false), m_bClosed(false)
    {
        ErrorCode ec;
        m_strClient = EndpointText(m_socket.remote_endpoint(ec));
    }

    void Start(bool bRefuse)
    {
        if (bRefuse)
        {
            m_server.Log(m_strClient + " refused: too many clients");
            m_strQueued = "420 server temporarily unavailable (too many clients)\r\n";
            m_bStopping = true;
        }
        else
        {
            m_server.Log(m_strClient + " connected");
            m_strQueued = m_session.Banner();
        }
        ArmTimer(m_server.m_options.m_nIdleMilliseconds);
        Pump();
    }

    Tcp::socket::executor_type Executor() { return m_socket.get_executor(); }

    void Stop()
    {
        auto pSelf = shared_from_this();
        asio::post(m_socket.get_executor(),
                   [pSelf]
                   {
                       if (pSelf->m_bClosed || pSelf->m_bStopping)
                           return;
                       pSelf->m_bStopping = true;
                       pSelf->ArmTimer(kStopGraceMilliseconds);
                       pSelf->Pump();
                   });
    }

private:
    // Replies produced and not yet taken by the socket: the rest of the write in
    // flight and what waits behind it.
    std::size_t Unsent() const { return m_strWriting.size() - m_nWritten + m_strQueued.size(); }

    // Answers what waits, writes, reads, or closes. Once more than the cap of
    // replies is unsent, the next commands wait for the socket to take them (one
    // reply is always made whole, however long), and reading goes on: a client
    // that sends more than kWaitingCommandsCap meanwhile does not read what it
    // asks for and is closed (OnRead). One that reads gets every reply, however
    // it pipelines, at the socket's pace.
    void Pump()
    {
        if (m_bClosed)
            return;
        DictCommandRecord record;
        while (m_session.HasCommand() && Unsent() <= m_server.m_options.m_nOutputCap)
        {
            m_session.AnswerNext(m_strQueued, &record);
            m_server.Log(m_strClient + " " + record.m_strCommand + " " + std::to_string(record.m_nStatus) +
                         " " + std::to_string(record.m_nMicroseconds) + "us");
        }
        if (!m_bWriting && m_strWriting.empty() && !m_strQueued.empty())
        {
            m_strWriting.swap(m_strQueued);
            m_strQueued.clear();
            m_nWritten = 0;
        }
        if (!m_bWriting && !m_strWriting.empty())
        {
            m_bWriting = true;
            auto pSelf = shared_from_this();
            m_socket.async_write_some(
                asio::buffer(m_strWriting.data() + m_nWritten, m_strWriting.size() - m_nWritten),
                [pSelf](const ErrorCode& ec, std::size_t nWritten) { pSelf->OnWrite(ec, nWritten); });
        }
        const bool bDone = m_session.Ended() || ((m_bStopping || m_bReadEnded) && !m_session.HasCommand());
        if (bDone)
        {
            if (!m_bWriting)
                Close("");
            return;
        }
        // Read on even while commands wait behind unsent replies (a few kilobytes at
        // a time): what the client sends then is what closes it.
        if (!m_bReading && !m_bReadEnded && !m_bStopping)
        {
            m_bReading = true;
            auto pSelf = shared_from_this();
            m_socket.async_read_some(asio::buffer(m_abRead, sizeof(m_abRead)),
                                     [pSelf](const ErrorCode& ec, std::size_t nRead)
                                     { pSelf->OnRead(ec, nRead); });
        }
    }

    void OnRead(const ErrorCode& ec, std::size_t nRead)
    {
        m_bReading = false;
        if (m_bClosed)
            return;
        if (ec)
        {
            if (ec != asio::error::eof)
            {
                Close(ec == asio::error::operation_aborted ? "" : ec.message());
                return;
            }
            m_session.ReceiveEnd();
            m_bReadEnded = true;
        }
        else
        {
            m_session.Receive(m_abRead, nRead);
            if (Unsent() > m_server.m_options.m_nOutputCap && m_session.PendingBytes() > kWaitingCommandsCap)
            {
                Close("takes none of its replies: " + std::to_string(Unsent()) + " bytes unsent (cap " +
                      std::to_string(m_server.m_options.m_nOutputCap) + ") and " +
                      std::to_string(m_session.PendingBytes()) + " bytes of commands waiting");
                return;
            }
            if (!m_bStopping)
                ArmTimer(m_server.m_options.m_nIdleMilliseconds);
        }
        Pump();
    }

    void OnWrite(const ErrorCode& ec, std::size_t nWritten)
    {
        m_bWriting = false;
        if (m_bClosed)
            return;
        if (ec)
        {
            Close(ec.message());
            return;
        }
        m_nWritten += nWritten;
        if (m_nWritten >= m_strWriting.size())
        {
            m_strWriting.clear();
            m_nWritten = 0;
        }
        if (!m_bStopping)
            ArmTimer(m_server.m_options.m_nIdleMilliseconds);
        Pump();
    }

    void ArmTimer(int nMilliseconds)
    {
        m_timer.expires_after(std::chrono::milliseconds(nMilliseconds));
        auto pSelf = shared_from_this();
        m_timer.async_wait(
            [pSelf](const ErrorCode& ec)
            {
                if (ec == asio::error::operation_aborted || pSelf->m_bClosed)
                    return;
                if (pSelf->m_timer.expiry() > asio::steady_timer::clock_type::now())
                    return;  // moved on since
                pSelf->Close(pSelf->m_bStopping ? "closed at the stop" : "idle timeout");
            });
    }

    void Close(const std::string& strWhy)
    {
        if (m_bClosed)
            return;
        m_bClosed = true;
        ErrorCode ec;
        m_socket.shutdown(Tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
        m_timer.cancel();
        m_server.Log(m_strClient + " closed" + (strWhy.empty() ? std::string() : ": " + strWhy));
        m_server.Remove(shared_from_this());
    }

    CImpl& m_server;
    Tcp::socket m_socket;
    asio::steady_timer m_timer;
    CDictSession m_session;
    std::string m_strClient;
    std::string m_strQueued;   // replies not yet handed to the socket
    std::string m_strWriting;  // the replies being written ...
    std::size_t m_nWritten;    // ... of which the socket has taken this many bytes
    char m_abRead[kReadSize];
    bool m_bReading;
    bool m_bWriting;
    bool m_bReadEnded;  // the client half-closed
    bool m_bStopping;   // the server stops (or refused this client): no more reading
    bool m_bClosed;
};

bool CDictServer::CImpl::Listen(std::string& strReason)
{
    for (const std::string& strAddress : m_options.m_vecListen)
    {
        std::string strHost;
        int nPort = 0;
        if (!ParseListenAddress(strAddress, strHost, nPort))
        {
            strReason = "cannot read the address '" + strAddress + "' (HOST:PORT or [IPV6]:PORT)";
            return false;
        }
        ErrorCode ec;
        const Tcp::endpoint endpoint(asio::ip::make_address(strHost, ec), static_cast<unsigned short>(nPort));
        std::unique_ptr<Listener> pListener(new Listener(m_strand));
        Tcp::acceptor& acceptor = pListener->m_acceptor;
        acceptor.open(endpoint.protocol(), ec);
        // A restarted server binds again at once (not on Windows, where the option
        // would let another program take the port).
        if (!ec && ListenersReuseAddress())
            acceptor.set_option(Tcp::acceptor::reuse_address(true), ec);
        if (!ec && endpoint.address().is_v6())
            acceptor.set_option(asio::ip::v6_only(true), ec);
        if (!ec)
            acceptor.bind(endpoint, ec);
        if (!ec)
            acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
        {
            strReason = "cannot listen on " + strAddress + ": " + ec.message();
            return false;
        }
        m_vecPorts.push_back(acceptor.local_endpoint(ec).port());
        m_vecListeners.push_back(std::move(pListener));
    }
    return true;
}

DictServerText CDictServer::CImpl::NextText()
{
    DictServerText text;
    text.m_strHost = m_options.m_strHost;
    text.m_strServer = m_options.m_strServer;
    const long long nTime = static_cast<long long>(std::time(nullptr));
    text.m_strMessageId = "<" + std::to_string(m_nStartTag) + "." + std::to_string(++m_nSerial) + "." +
                          std::to_string(nTime) + "@" + m_options.m_strHost + ">";
    return text;
}

void CDictServer::CImpl::Accept(Listener& listener)
{
    listener.m_acceptor.async_accept(asio::make_strand(m_io),
                                     [this, &listener](const ErrorCode& ec, Tcp::socket socket)
                                     { OnAccept(listener, ec, std::move(socket)); });
}

void CDictServer::CImpl::OnAccept(Listener& listener, const ErrorCode& ec, Tcp::socket socket)
{
    if (m_bStopped || ec == asio::error::operation_aborted)
        return;
    if (ec)
    {
        Log("accept failed: " + ec.message());
        listener.m_pause.expires_after(std::chrono::milliseconds(kAcceptPauseMilliseconds));
        listener.m_pause.async_wait(
            [this, &listener](const ErrorCode& ecWait)
            {
                if (!ecWait && !m_bStopped)
                    Accept(listener);
            });
        return;
    }
    bool bRefuse = false;
    std::shared_ptr<CConnection> pConnection =
        std::make_shared<CConnection>(*this, std::move(socket), NextText());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        bRefuse = m_setConnections.size() >= m_options.m_nMaxClients;
        m_setConnections.insert(pConnection);
    }
    asio::post(pConnection->Executor(), [pConnection, bRefuse] { pConnection->Start(bRefuse); });
    Accept(listener);
}

void CDictServer::CImpl::DoStop()
{
    if (m_bStopped)
        return;
    m_bStopped = true;
    Log("stopping");
    ErrorCode ec;
    m_signals.cancel(ec);
    for (std::unique_ptr<Listener>& pListener : m_vecListeners)
    {
        pListener->m_acceptor.close(ec);
        pListener->m_pause.cancel();
    }
    std::vector<std::shared_ptr<CConnection>> vecConnections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        vecConnections.assign(m_setConnections.begin(), m_setConnections.end());
    }
    for (const std::shared_ptr<CConnection>& pConnection : vecConnections)
        pConnection->Stop();
}

bool CDictServer::CImpl::Run()
{
    if (m_options.m_bHandleSignals)
    {
        ErrorCode ec;
        m_signals.add(SIGINT, ec);
        m_signals.add(SIGTERM, ec);
        m_signals.async_wait(
            [this](const ErrorCode& ecSignal, int nSignal)
            {
                if (ecSignal)
                    return;
                Log("signal " + std::to_string(nSignal));
                DoStop();
            });
    }
    for (std::unique_ptr<Listener>& pListener : m_vecListeners)
        Accept(*pListener);
    std::atomic<bool> bLoopFailed(false);
    std::vector<std::thread> vecThreads;
    auto fnRun = [this, &bLoopFailed]
    {
        try
        {
            m_io.run();
        }
        catch (const std::exception& e)
        {
            Log(std::string("the event loop failed: ") + e.what());
            bLoopFailed = true;
            m_io.stop();
        }
    };
    // The helper threads start with every signal blocked, so that SIGINT and
    // SIGTERM reach the thread that runs Run (Asio's handler turns them into an
    // event of the loop); the calling thread's signals are restored after.
    WithSignalsBlocked(
        [&]()
        {
            try
            {
                for (int n = 1; n < m_options.m_nThreads; ++n)
                    vecThreads.emplace_back(fnRun);
            }
            catch (const std::exception& e)
            {
                Log(std::string("fewer threads: ") + e.what());
            }
        });
    fnRun();
    for (std::thread& thread : vecThreads)
    {
        // A join that fails (under qemu-i386 after a signal handler: EDEADLK) lets
        // the thread go, its loop ended, rather than end the program at the
        // destruction of a thread still joinable.
        try
        {
            thread.join();
        }
        catch (const std::system_error& e)
        {
            Log(std::string("a helper thread could not be joined: ") + e.what());
            thread.detach();
        }
    }
    return !bLoopFailed.load();
}

CDictServer::CDictServer(IDictSource& source, const DictServerOptions& options)
    : m_pImpl(new CImpl(source, options))
{
}

CDictServer::~CDictServer() = default;

bool CDictServer::Listen(std::string& strReason)
{
    try
    {
        return m_pImpl->Listen(strReason);
    }
    catch (const std::exception& e)
    {
        strReason = e.what();
        return false;
    }
}

std::vector<int> CDictServer::Ports() const
{
    return m_pImpl->m_vecPorts;
}

bool CDictServer::Run()
{
    return m_pImpl->Run();
}

void CDictServer::Stop()
{
    m_pImpl->Stop();
}

std::size_t CDictServer::ClientCount() const
{
    return m_pImpl->ClientCount();
}
