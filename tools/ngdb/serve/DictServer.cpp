// CDictServer: listeners, connections, timers and signals on Asio; every protocol decision is CDictSession's.
//
// The only file of the project that includes Asio (a large header library that
// every build compiles): the rest of ngdb sees CDictServer through its header.
#include "tools/ngdb/serve/DictServer.h"

#include "base/Platform.h"
#include "tools/ngdb/serve/ServerLog.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/host_name.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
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
// One turn of a connection: at most this many cheap commands, or this many bytes
// of replies, then its work goes behind the other connections'.
constexpr int kTurnCommands = 16;
constexpr std::size_t kTurnBytes = 64 * 1024;
// After clients leave, the heap's free memory is given back this much later (once
// for a wave of closes, not at each).
constexpr int kTrimDelayMilliseconds = 500;
// A buffer of replies larger than this is let go once written, not kept for the next.
constexpr std::size_t kKeptBufferBytes = 16 * 1024;

std::string EndpointText(const Tcp::endpoint& endpoint)
{
    const std::string strAddress = endpoint.address().to_string();
    if (endpoint.address().is_v6())
        return "[" + strAddress + "]:" + std::to_string(endpoint.port());
    return strAddress + ":" + std::to_string(endpoint.port());
}
}  // namespace

std::size_t ClientsWithinFileLimit(std::size_t nWanted, std::string& strWarning)
{
    strWarning.clear();
    const std::size_t nLimit = RaiseOpenFileLimit();
    if (nLimit == 0 || nLimit >= nWanted + kServerReservedFiles)
        return nWanted;
    const std::size_t nFits = nLimit > kServerReservedFiles ? nLimit - kServerReservedFiles : 0;
    strWarning = "the open-file limit (" + std::to_string(nLimit) + ") leaves room for " +
                 std::to_string(nFits) + " clients, not " + std::to_string(nWanted) + ": serving at most " +
                 std::to_string(nFits) + " (raise the limit, ulimit -n or LimitNOFILE=, for more)";
    return nFits;
}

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
          m_strand(asio::make_strand(m_io)), m_costlyGuard(asio::make_work_guard(m_costly)),
          m_trimTimer(m_strand), m_signals(m_strand), m_log(options.m_pLog), m_nSerial(0), m_bStopped(false),
          m_bTrimArmed(false)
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

    // With one thread (--threads 1) there is one for everything: MATCH near is
    // answered in its connection's turn like any other MATCH.
    bool HasCostlyThreads() const { return m_options.m_nThreads > 1; }

    std::size_t ClientCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_setConnections.size();
    }
    std::size_t HeldBytes();
    void Remove(const std::shared_ptr<CConnection>& pConnection, const std::string& strAddress);

    IDictSource& m_source;
    DictServerOptions m_options;
    asio::io_context m_io;
    // The listeners, the signals and the stop: their handlers run one at a time,
    // so a stop never closes a listener while an accept is being started on it.
    asio::strand<asio::io_context::executor_type> m_strand;
    // MATCH near runs here, on threads of its own, so that the event loop's
    // threads are always free for banners, other commands and the sockets.
    asio::io_context m_costly;
    asio::executor_work_guard<asio::io_context::executor_type> m_costlyGuard;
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
    void WaitForSignal();
    void TrimSoon();
    DictServerText NextText();

    asio::steady_timer m_trimTimer;
    asio::signal_set m_signals;
    std::vector<std::unique_ptr<Listener>> m_vecListeners;
    std::mutex m_mutex;  // m_setConnections, m_mapPerAddress
    std::set<std::shared_ptr<CConnection>> m_setConnections;
    std::map<std::string, std::size_t> m_mapPerAddress;  // connections open from each client address
    CServerLog m_log;
    std::atomic<unsigned long long> m_nSerial;
    unsigned m_nStartTag;
    std::atomic<bool> m_bStopped;
    bool m_bTrimArmed;  // in m_strand
};

// One client: its socket, its session, what is queued for it, and one timer
// (idle, then the grace after a stop). Every handler runs in the connection's
// strand, so none of its members is touched by two threads at once; the one
// exception is a costly command, answered on the costly threads while the strand
// only receives (m_bWorking: CDictSession::AnswerLine's contract).
class CDictServer::CImpl::CConnection : public std::enable_shared_from_this<CConnection>
{
public:
    CConnection(CImpl& server, Tcp::socket socket, const DictServerText& text)
        : m_server(server), m_socket(std::move(socket)), m_timer(m_socket.get_executor()),
          m_session(server.m_source, text), m_nWritten(0), m_nLinesSeen(0), m_nHeld(0), m_bReading(false),
          m_bWriting(false), m_bReadEnded(false), m_bStopping(false), m_bWorking(false), m_bTurnPosted(false),
          m_bClosed(false)
    {
        ErrorCode ec;
        // A long reply goes out in several writes: each at once, not held back
        // until the client acknowledges the one before (which it may delay).
        m_socket.set_option(Tcp::no_delay(true), ec);
        const Tcp::endpoint endpoint = m_socket.remote_endpoint(ec);
        m_strClient = EndpointText(endpoint);
        m_strAddress = ec ? std::string("?") : endpoint.address().to_string();
    }

    const std::string& Address() const { return m_strAddress; }

    // strRefusal: why the client is refused (the 420 line's reason); empty: served.
    void Start(const std::string& strRefusal)
    {
        if (!strRefusal.empty())
        {
            m_server.Log(m_strClient + " refused: " + strRefusal);
            m_strQueued = "420 server temporarily unavailable (" + strRefusal + ")\r\n";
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

    std::size_t Held() const { return m_nHeld.load(); }

private:
    // Replies produced and not yet taken by the socket: the rest of the write in
    // flight and what waits behind it.
    std::size_t Unsent() const { return m_strWriting.size() - m_nWritten + m_strQueued.size(); }

    // One turn: answers what waits (a few cheap commands, the next part of a long
    // reply, or hands one costly command to the costly threads), writes, reads, or
    // closes. Nothing is answered while more than the cap of replies is unsent: a
    // reply's parts, too, are made only as the socket takes them. Reading goes on
    // meanwhile (a few kilobytes at a time): a client that sends more than
    // kWaitingCommandsCap of commands then does not read what it asks for and is
    // closed (OnRead). One that reads gets every reply, however it pipelines, at
    // the socket's pace.
    void Pump()
    {
        if (m_bClosed)
            return;
        if (!m_bWorking)
            AnswerTurn();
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
        const bool bDone =
            m_session.Ended() || ((m_bStopping || m_bReadEnded) && !m_bWorking && !m_session.HasCommand());
        NoteHeld();
        if (bDone)
        {
            if (!m_bWriting)
                Close("");
            return;
        }
        if (!m_bReading && !m_bReadEnded && !m_bStopping)
        {
            m_bReading = true;
            auto pSelf = shared_from_this();
            m_socket.async_read_some(asio::buffer(m_abRead, sizeof(m_abRead)),
                                     [pSelf](const ErrorCode& ec, std::size_t nRead)
                                     { pSelf->OnRead(ec, nRead); });
        }
    }

    void AnswerTurn()
    {
        const std::size_t nCap = m_server.m_options.m_nOutputCap;
        const std::size_t nStart = m_strQueued.size();
        int nCommands = 0;
        DictCommandRecord record;
        while (Unsent() <= nCap && m_session.HasCommand())
        {
            if (nCommands >= kTurnCommands || m_strQueued.size() - nStart >= kTurnBytes)
            {
                PostTurn();  // the rest after the other connections' turns
                return;
            }
            ++nCommands;
            if (m_session.ReplyInProgress())
            {
                m_session.ContinueReply(m_strQueued);
                continue;
            }
            const bool bCostly = m_session.NextIsCostly();
            if (bCostly && nCommands > 1)
            {
                PostTurn();  // a costly command starts a turn of its own
                return;
            }
            if (bCostly && m_server.HasCostlyThreads() && m_session.NextWalksEveryKey())
            {
                StartCostly();
                return;
            }
            DictLine line;
            m_session.TakeLine(line);
            m_session.AnswerLine(line, m_strQueued, &record);
            LogCommand(record);
            if (bCostly && !m_session.ReplyInProgress() && m_session.HasCommand())
            {
                PostTurn();  // and ends it (but for the rest of its reply)
                return;
            }
        }
    }

    void PostTurn()
    {
        if (m_bTurnPosted)
            return;
        m_bTurnPosted = true;
        auto pSelf = shared_from_this();
        asio::post(m_socket.get_executor(),
                   [pSelf]
                   {
                       pSelf->m_bTurnPosted = false;
                       pSelf->Pump();
                   });
    }

    // Hands the next command (a walk of every key) to the costly threads; its
    // reply's first part comes back to the strand. The strand meanwhile only
    // receives and writes.
    void StartCostly()
    {
        DictLine line;
        if (!m_session.TakeLine(line))
            return;
        m_bWorking = true;
        auto pSelf = shared_from_this();
        asio::post(m_server.m_costly,
                   [pSelf, line]
                   {
                       auto pPart = std::make_shared<std::string>();
                       auto pRecord = std::make_shared<DictCommandRecord>();
                       pRecord->m_nStatus = 0;
                       // A client that has gone is given no more work.
                       if (!pSelf->m_bClosed)
                           pSelf->m_session.AnswerLine(line, *pPart, pRecord.get());
                       asio::post(pSelf->m_socket.get_executor(),
                                  [pSelf, pPart, pRecord]
                                  {
                                      pSelf->m_bWorking = false;
                                      if (pSelf->m_bClosed)
                                          return;
                                      pSelf->m_strQueued += *pPart;
                                      pSelf->LogCommand(*pRecord);
                                      if (!pSelf->m_bStopping)
                                          pSelf->ArmTimer(pSelf->m_server.m_options.m_nIdleMilliseconds);
                                      pSelf->Pump();
                                  });
                   });
    }

    void LogCommand(const DictCommandRecord& record)
    {
        m_server.Log(m_strClient + " " + record.m_strCommand + " " + std::to_string(record.m_nStatus) + " " +
                     std::to_string(record.m_nMicroseconds) + "us");
    }

    void NoteHeld()
    {
        std::size_t nHeld = m_strWriting.capacity() + m_strQueued.capacity() + m_session.PendingBytes();
        if (!m_bWorking)
            nHeld += m_session.ReplyBytes();
        m_nHeld = nHeld;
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
            // Only a whole command keeps a client from being idle.
            if (!m_bStopping && m_session.LinesReceived() != m_nLinesSeen)
            {
                m_nLinesSeen = m_session.LinesReceived();
                ArmTimer(m_server.m_options.m_nIdleMilliseconds);
            }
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
            if (m_strWriting.capacity() > kKeptBufferBytes)
                std::string().swap(m_strWriting);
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
                if (pSelf->m_bWorking && !pSelf->m_bStopping)
                    return;  // its command's answer re-arms the timer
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
        // The commands it left waiting are dropped with what was queued for it.
        m_session.DropWaiting();
        std::string().swap(m_strQueued);
        m_nHeld = 0;
        m_server.Log(m_strClient + " closed" + (strWhy.empty() ? std::string() : ": " + strWhy));
        m_server.Remove(shared_from_this(), m_strAddress);
    }

    CImpl& m_server;
    Tcp::socket m_socket;
    asio::steady_timer m_timer;
    CDictSession m_session;
    std::string m_strClient;
    std::string m_strAddress;  // the client's address without its port
    std::string m_strQueued;   // replies not yet handed to the socket
    std::string m_strWriting;  // the replies being written ...
    std::size_t m_nWritten;    // ... of which the socket has taken this many bytes
    std::size_t m_nLinesSeen;  // the session's LinesReceived when the idle timer was last armed for one
    std::atomic<std::size_t> m_nHeld;  // NoteHeld's count, for HeldBytes
    char m_abRead[kReadSize];
    bool m_bReading;
    bool m_bWriting;
    bool m_bReadEnded;   // the client half-closed
    bool m_bStopping;    // the server stops (or refused this client): no more reading
    bool m_bWorking;     // a costly command is being answered on the costly threads
    bool m_bTurnPosted;  // a next turn waits behind the other connections' work
    std::atomic<bool> m_bClosed;
};

std::size_t CDictServer::CImpl::HeldBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t nHeld = 0;
    for (const std::shared_ptr<CConnection>& pConnection : m_setConnections)
        nHeld += pConnection->Held();
    return nHeld;
}

void CDictServer::CImpl::Remove(const std::shared_ptr<CConnection>& pConnection,
                                const std::string& strAddress)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_setConnections.erase(pConnection);
        auto it = m_mapPerAddress.find(strAddress);
        if (it != m_mapPerAddress.end() && --it->second == 0)
            m_mapPerAddress.erase(it);
    }
    asio::post(m_strand, [this] { TrimSoon(); });
}

void CDictServer::CImpl::TrimSoon()
{
    if (m_bTrimArmed || m_bStopped)
        return;
    m_bTrimArmed = true;
    m_trimTimer.expires_after(std::chrono::milliseconds(kTrimDelayMilliseconds));
    m_trimTimer.async_wait(
        [this](const ErrorCode& ec)
        {
            m_bTrimArmed = false;
            if (!ec)
                ReturnFreeMemory();
        });
}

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
    std::shared_ptr<CConnection> pConnection =
        std::make_shared<CConnection>(*this, std::move(socket), NextText());
    std::string strRefusal;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::size_t& nFromAddress = m_mapPerAddress[pConnection->Address()];
        if (m_setConnections.size() >= m_options.m_nMaxClients)
            strRefusal = "too many clients";
        else if (nFromAddress >= m_options.m_nMaxPerAddress)
            strRefusal = "too many connections from your address";
        ++nFromAddress;
        m_setConnections.insert(pConnection);
    }
    asio::post(pConnection->Executor(), [pConnection, strRefusal] { pConnection->Start(strRefusal); });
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
    m_trimTimer.cancel();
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

void CDictServer::CImpl::WaitForSignal()
{
    m_signals.async_wait(
        [this](const ErrorCode& ecSignal, int nSignal)
        {
            if (ecSignal)
                return;
            Log("signal " + std::to_string(nSignal));
#ifdef SIGHUP
            if (nSignal == SIGHUP)
            {
                // A reopen, on a costly thread: the databases' files are read again.
                asio::post(m_costly,
                           [this]
                           {
                               m_source.Reload();
                               Log("reopened the databases");
                           });
                WaitForSignal();
                return;
            }
#endif
            DoStop();
        });
}

bool CDictServer::CImpl::Run()
{
    if (m_options.m_bHandleSignals)
    {
        ErrorCode ec;
        m_signals.add(SIGINT, ec);
        m_signals.add(SIGTERM, ec);
#ifdef SIGHUP
        m_signals.add(SIGHUP, ec);
#endif
        WaitForSignal();
    }
    for (std::unique_ptr<Listener>& pListener : m_vecListeners)
        Accept(*pListener);
    std::atomic<bool> bLoopFailed(false);
    std::vector<std::thread> vecThreads;
    auto fnCostly = [this, &bLoopFailed]
    {
        try
        {
            m_costly.run();
        }
        catch (const std::exception& e)
        {
            Log(std::string("the costly commands' loop failed: ") + e.what());
            bLoopFailed = true;
            m_io.stop();
        }
    };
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
                for (int n = 0; HasCostlyThreads() && n < m_options.m_nThreads; ++n)
                    vecThreads.emplace_back(fnCostly);
            }
            catch (const std::exception& e)
            {
                Log(std::string("fewer threads: ") + e.what());
            }
        });
    fnRun();
    // The event loop has ended: every connection is closed, and so no costly work
    // is queued that a client waits for.
    m_costlyGuard.reset();
    m_costly.stop();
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

std::size_t CDictServer::HeldBytes() const
{
    return m_pImpl->HeldBytes();
}
