/*
 * Runs a WebSocket connection on an io_context served by one background thread. start() splits the
 * URL, posts the first step and launches the thread; completion handlers then lead from resolving
 * to connecting, TLS for wss, the upgrade, and finally a repeating read and a ping timer. A
 * failure before the connection opens and a loss after it both lead to a delayed retry when
 * reconnection is on. stop() and sendText() post their work to the io_context, so the connection's
 * state needs no lock. stop() then joins the thread and drops the io_context.
 */
#include "WebSocketClient.h"

#include <algorithm>
#include <deque>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;
namespace ssl = asio::ssl;
// Every socket, timer and resolver of a client runs on its own io_context, so they name that
// context's executor rather than Asio's type-erased default (any_io_executor), whose every
// asynchronous operation carries the code of each executor property.
using Executor = asio::io_context::executor_type;
using TcpStream = beast::basic_stream<tcp, Executor>;
using Resolver = asio::ip::basic_resolver<tcp, Executor>;
using Timer =
    asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Executor>;
using PlainStream = websocket::stream<TcpStream>;
using TlsStream = websocket::stream<beast::ssl_stream<TcpStream>>;
using std::chrono::milliseconds;

namespace {

// Splits "ws://host[:port][/target]" or "wss://…"; false for any other form.
bool SplitWebSocketUrl(const std::string& url, bool& secure, std::string& host, std::string& port, std::string& target)
{
    secure = url.rfind("wss://", 0) == 0;
    if (!secure && url.rfind("ws://", 0) != 0) return false;
    const std::string rest = url.substr(secure ? 6 : 5);
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    target = slash == std::string::npos ? "/" : rest.substr(slash);
    // The last colon counts, so "[::1]:9000" gives the host "[::1]" and the port "9000".
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) {
        host = authority;
        port = secure ? "443" : "80";
    } else {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        // A colon with nothing after it is refused rather than given the default port.
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    return !host.empty();
}

// The host without the brackets of an IPv6 literal.
std::string BareHost(const std::string& host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// True for an IPv4 or IPv6 address, bracketed or not. make_address only parses, so no name is
// looked up.
bool IsIpLiteral(const std::string& host)
{
    beast::error_code ec;
    asio::ip::make_address(BareHost(host), ec);
    return !ec;
}

}  // namespace

// The io_context and its timers of one start()..stop() run; everything in it is touched only on
// the client's thread once the thread runs. The TLS settings outlive the io_context, whose
// pending handlers may still hold streams that refer to them.
struct WebSocketLoop {
    std::unique_ptr<ssl::context> tls;
    asio::io_context ioc;
    Resolver resolver{ioc};
    Timer pingTimer{ioc};
    Timer retryTimer{ioc};
    Timer stopTimer{ioc};
};

// Holds the settings, the connection and the steps that drive it. Handlers capture this as a bare
// pointer, so the thread must have ended before an Impl is destroyed.
struct WebSocketClient::Impl {
    // Settings.
    std::string url;
    // This and the other settings are plain members that the client's thread reads without a lock,
    // so they are to be set before start().
    MessageCallback callback;
    milliseconds pingInterval{0};
    bool autoReconnect = false;
    milliseconds minWait{1000};
    milliseconds maxWait{10000};
    // Bounds three waits separately: connecting together with the TLS handshake, the WebSocket
    // upgrade, and the closing in stop().
    milliseconds handshakeTimeout{10000};
    size_t maxMessageBytes = 0;
    std::string extraCertificateAuthorities;

    // Atomic because readyState() and sendText() read it on the caller's thread while the client's
    // thread changes it.
    std::atomic<WebSocketReadyState> state{WebSocketReadyState::Closed};
    // Lives from start() until stop() has joined the thread.
    std::unique_ptr<WebSocketLoop> loop;
    std::thread thread;

    // State of the client's thread. At most one of the two streams is set: the current
    // connection, plain (ws://) or over TLS (wss://).
    bool secure = false;
    std::string host, port, target;
    // Pending handlers hold their own copies of the pointer, so a stream outlives forget() until
    // its last handler is gone.
    std::shared_ptr<PlainStream> plain;
    std::shared_ptr<TlsStream> tls;
    // Shared by successive connections, so lost() empties it before the next one reads.
    beast::flat_buffer buffer;
    // The front message is the one being written. A deque leaves it in place when others are added
    // or removed at the back, which async_write relies on since it refers to the bytes without
    // copying them.
    std::deque<std::string> outbox;
    bool writing = false;
    bool pinging = false;
    // Set by stop() when a ping is in flight; the ping's handler then begins the close.
    bool closeAfterPing = false;
    bool stopping = false;
    // Failed attempts since a connection last opened; opened() sets it back to zero.
    uint32_t retries = 0;
    // Connections lost in a row, each sooner than maxWait after it opened.
    uint32_t drops = 0;
    std::chrono::steady_clock::time_point openedAt;
    uint16_t closeCode = NormalClosureCode;
    std::string closeReason;

    void emit(const WebSocketMessage& message)
    {
        if (callback) callback(message);
    }

    // True from the moment connect() makes a stream, well before the connection is open; callers
    // that need an open one check the state too.
    bool connected() const { return plain || tls; }
    // Tells a handler whether its stream is still the connection in use, as it may complete after
    // forget() or after a reconnect.
    bool isCurrent(const std::shared_ptr<PlainStream>& stream) const { return stream && stream == plain; }
    bool isCurrent(const std::shared_ptr<TlsStream>& stream) const { return stream && stream == tls; }
    void forget()
    {
        plain.reset();
        tls.reset();
    }
    // Calls f with whichever stream is set, and does nothing when there is none.
    template <class F>
    void withStream(F&& f)
    {
        if (plain)
            f(plain);
        else if (tls)
            f(tls);
    }
    // Closes the TCP socket without a close frame. Operations pending on it complete with an
    // error, and their handlers release the stream.
    void closeSocket()
    {
        withStream([](const auto& stream) {
            beast::error_code ignored;
            beast::get_lowest_layer(*stream).socket().close(ignored);
        });
    }

    // The TLS settings of a wss:// run: peer certificates verified against the system's trust
    // store and the extra authorities, TLS 1.2 at least. Empty with the reason on failure.
    std::unique_ptr<ssl::context> makeTlsContext(std::string& reason) const
    {
        auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
        beast::error_code ec;
        context->set_default_verify_paths(ec);
        if (!extraCertificateAuthorities.empty()) {
            context->load_verify_file(extraCertificateAuthorities, ec);
            if (ec) {
                reason = "Cannot read the certificate authorities in " + extraCertificateAuthorities;
                return nullptr;
            }
        }
        // Without this a client handshake would go through whatever certificate the server shows,
        // and the name required by nameServer() would not stop it.
        context->set_verify_mode(ssl::verify_peer);
        if (SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION) != 1) {
            reason = "Cannot require TLS 1.2";
            return nullptr;
        }
        return context;
    }

    // Names the server for the handshake (SNI, not for an address) and makes the certificate
    // check require that it was issued for this host name or address.
    bool nameServer(TlsStream& stream) const
    {
        SSL* connection = stream.next_layer().native_handle();
        const std::string bare = BareHost(host);
        // The address is checked against the addresses in the certificate; OpenSSL parses it
        // without brackets.
        if (IsIpLiteral(host)) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(connection), bare.c_str()) == 1;
        // Refuses certificate names whose wildcard stands for only part of a label, such as "w*".
        X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(connection), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        return SSL_set_tlsext_host_name(connection, bare.c_str()) == 1 && SSL_set1_host(connection, bare.c_str()) == 1;
    }

    // The wait after attempts failures in a row.
    milliseconds backOff(uint32_t attempts) const
    {
        // Doubles from minWait up to maxWait. With 1000 and 10000 ms, attempts 1 to 4 wait 1000,
        // 2000, 4000 and 8000 ms; the fifth reaches 16000 and is cut to 10000. The loop ends once
        // maxWait is reached, so a high count cannot overflow the value.
        milliseconds wait = minWait;
        for (uint32_t i = 1; i < attempts && wait < maxWait; ++i) wait *= 2;
        return std::min(wait, maxWait);
    }

    // Setting the expiry replaces a wait still pending, so at most one retry is armed. A cancelled
    // timer reports an error and does not connect.
    void scheduleReconnect(milliseconds wait)
    {
        if (!autoReconnect || stopping) return;
        loop->retryTimer.expires_after(wait);
        loop->retryTimer.async_wait([this](beast::error_code ec) {
            if (!ec && !stopping) connect();
        });
    }

    // Ends an attempt that never opened. The stream is dropped before the callback runs, and the
    // retry is armed after it, with the same wait that the message reports.
    void fail(beast::error_code ec, int httpStatus, const std::string& phrase, bool secureChannel = false)
    {
        if (stopping) return;
        state = WebSocketReadyState::Closed;
        closeSocket();
        forget();
        ++retries;
        WebSocketMessage message;
        message.type = WebSocketMessageType::Error;
        message.errorInfo.retries = retries;
        const milliseconds wait = backOff(retries);
        message.errorInfo.waitTime = autoReconnect ? static_cast<double>(wait.count()) : 0;
        message.errorInfo.httpStatus = httpStatus;
        message.errorInfo.secureChannelFailed = secureChannel;
        // A declined upgrade reports the server's phrase beside its status, and an empty ec the
        // caller's phrase; otherwise the text of ec is used.
        message.errorInfo.reason = httpStatus || ec == beast::error_code() ? phrase : ec.message();
        emit(message);
        scheduleReconnect(wait);
    }

    // Makes a new stream for each attempt, since one that was closed or failed is not used again.
    // It is stored before the first step so that fail() and finish() can close it at any stage.
    void connect()
    {
        state = WebSocketReadyState::Connecting;
        if (secure) {
            auto stream = std::make_shared<TlsStream>(loop->ioc, *loop->tls);
            tls = stream;
            // The empty error code makes fail() report the phrase given here.
            if (!nameServer(*stream)) return fail({}, 0, "Cannot set the server name " + host, true);
            resolveAndConnect(stream);
        } else {
            auto stream = std::make_shared<PlainStream>(loop->ioc);
            plain = stream;
            resolveAndConnect(stream);
        }
    }

    template <class S>
    void resolveAndConnect(const std::shared_ptr<S>& stream)
    {
        loop->resolver.async_resolve(host, port,
                                     [this, stream](beast::error_code ec, tcp::resolver::results_type results) {
                                         if (stopping) return;
                                         if (ec) return fail(ec, 0, {});
                                         // The limit starts once the name is resolved and stays in
                                         // force through the TLS handshake, until upgrade() lifts
                                         // it.
                                         beast::get_lowest_layer(*stream).expires_after(handshakeTimeout);
                                         beast::get_lowest_layer(*stream).async_connect(
                                             results, [this, stream](beast::error_code ec, const tcp::endpoint&) {
                                                 if (stopping) return;
                                                 if (ec) return fail(ec, 0, {});
                                                 secureChannel(stream);
                                             });
                                     });
    }

    void secureChannel(const std::shared_ptr<PlainStream>& stream) { upgrade(stream); }

    // Nothing of the WebSocket exchange (and so no message of the caller) goes out before the
    // server's certificate passed the check.
    void secureChannel(const std::shared_ptr<TlsStream>& stream)
    {
        stream->next_layer().async_handshake(ssl::stream_base::client, [this, stream](beast::error_code ec) {
            if (stopping) return;
            if (ec) return fail(ec, 0, {}, true);
            upgrade(stream);
        });
    }

    template <class S>
    void upgrade(const std::shared_ptr<S>& stream)
    {
        // The WebSocket layer has its own timer. The limit set for connecting is lifted first, or
        // it would later end a healthy connection.
        beast::get_lowest_layer(*stream).expires_never();
        // Bounds the opening and closing handshakes, with no idle limit and no automatic pings;
        // schedulePing() sends those.
        websocket::stream_base::timeout timeouts{handshakeTimeout, websocket::stream_base::none(), false};
        stream->set_option(timeouts);
        auto reply = std::make_shared<websocket::response_type>();
        // The reply is shared with the handler because it must live until the handshake completes,
        // and it holds the HTTP status if the server declines.
        stream->async_handshake(*reply, host + ":" + port, target, [this, stream, reply](beast::error_code ec) {
            if (stopping) return;
            if (ec == websocket::error::upgrade_declined)
                return fail(ec, reply->result_int(), std::string(reply->reason()));
            if (ec) return fail(ec, 0, {});
            opened(stream, *reply);
        });
    }

    template <class S>
    void opened(const std::shared_ptr<S>& stream, const websocket::response_type& reply)
    {
        // Only retries starts again. drops is kept, so a server that accepts connections and soon
        // ends them still meets growing waits.
        retries = 0;
        openedAt = std::chrono::steady_clock::now();
        state = WebSocketReadyState::Open;
        stream->text(true);
        // A larger message makes the read fail, which lost() reports as an abnormal closure. With
        // 0 the library's own limit stays.
        if (maxMessageBytes > 0) stream->read_message_max(maxMessageBytes);
        WebSocketMessage message;
        message.type = WebSocketMessageType::Open;
        message.openInfo.uri = target;
        for (const auto& field : reply)
            message.openInfo.headers[std::string(field.name_string())] = std::string(field.value());
        message.openInfo.protocol = std::string(reply[http::field::sec_websocket_protocol]);
        // Emitted before the first read starts, so Open comes ahead of any message.
        emit(message);
        read(stream);
        schedulePing(stream);
    }

    // Keeps one read pending at a time. The next starts after the callback has returned, so a slow
    // callback delays the messages behind it.
    template <class S>
    void read(const std::shared_ptr<S>& stream)
    {
        stream->async_read(buffer, [this, stream](beast::error_code ec, size_t) {
            if (stopping || !isCurrent(stream)) return;
            if (ec) return lost(stream, ec);
            WebSocketMessage message;
            message.type = WebSocketMessageType::Message;
            message.str = beast::buffers_to_string(buffer.data());
            message.binary = !stream->got_text();
            // The text was copied out above; without this the next message would be appended to
            // this one.
            buffer.consume(buffer.size());
            emit(message);
            read(stream);
        });
    }

    // The peer closed the socket (with a close frame or without one).
    template <class S>
    void lost(const std::shared_ptr<S>& stream, beast::error_code ec)
    {
        // Set before the callback runs, so that sendText() called from it returns false instead of
        // queueing for a dead connection.
        state = WebSocketReadyState::Closed;
        loop->pingTimer.cancel();
        // A write in flight still owns the front message; its handler drops it.
        outbox.erase(outbox.begin() + (writing && !outbox.empty() ? 1 : 0), outbox.end());
        buffer.consume(buffer.size());
        WebSocketMessage message;
        message.type = WebSocketMessageType::Close;
        // This error means that the peer's close frame arrived, so its code and reason are passed
        // on. Any other one ended the connection without that exchange.
        if (ec == websocket::error::closed) {
            message.closeInfo.code = stream->reason().code;
            message.closeInfo.reason = std::string(stream->reason().reason.c_str());
        } else {
            message.closeInfo.code = 1006;
            message.closeInfo.reason = "Abnormal closure";
        }
        message.closeInfo.remote = true;
        closeSocket();
        forget();
        emit(message);
        // A peer that ends every connection soon after it opens is not tried at once again.
        drops = std::chrono::steady_clock::now() - openedAt < maxWait ? drops + 1 : 1;
        scheduleReconnect(backOff(drops));
    }

    // Arms one timer that arms itself again at each tick. The chain ends when the timer is
    // cancelled or the stream is no longer current.
    template <class S>
    void schedulePing(const std::shared_ptr<S>& stream)
    {
        if (pingInterval.count() <= 0) return;
        loop->pingTimer.expires_after(pingInterval);
        loop->pingTimer.async_wait([this, stream](beast::error_code ec) {
            if (ec || stopping || !isCurrent(stream) || state != WebSocketReadyState::Open) return;
            // A tick that finds the last ping still being sent skips its own, so pings do not
            // overlap.
            if (!pinging) {
                pinging = true;
                stream->async_ping({}, [this](beast::error_code) {
                    pinging = false;
                    if (closeAfterPing) {
                        closeAfterPing = false;
                        beginClose();
                    }
                });
            }
            schedulePing(stream);
        });
    }

    // Sends the front message; the handler goes on until the outbox is empty. One write runs at a
    // time, as the stream requires.
    template <class S>
    void write(const std::shared_ptr<S>& stream)
    {
        writing = true;
        stream->async_write(asio::buffer(outbox.front()), [this, stream](beast::error_code, size_t) {
            writing = false;
            if (stopping) return;
            outbox.pop_front();  // sent, or lost with its socket (the read side reports the loss)
            // Uses the current stream, not the captured one: after a quick reconnect, messages
            // queued while the old write was ending still go out.
            if (state == WebSocketReadyState::Open && !outbox.empty())
                withStream([this](const auto& current) { write(current); });
        });
    }

    // Sends the close frame and waits for the closing handshake. Whatever its result, the Close
    // message carries the code given to stop(), and finish() ends the run.
    void beginClose()
    {
        withStream([this](const auto& stream) {
            websocket::close_reason frame;
            frame.code = closeCode;
            frame.reason = closeReason;
            stream->async_close(frame, [this, stream](beast::error_code) {
                WebSocketMessage message;
                message.type = WebSocketMessageType::Close;
                message.closeInfo.code = closeCode;
                message.closeInfo.reason = closeReason;
                message.closeInfo.remote = false;
                emit(message);
                finish();
            });
        });
    }

    void finish()
    {
        closeSocket();
        // Makes run() return without calling the handlers still pending, which lets the join in
        // stop() complete.
        loop->ioc.stop();
    }
};

WebSocketClient::WebSocketClient() : impl(std::make_unique<Impl>()) {}

// Joins the thread first, as its handlers refer to impl.
WebSocketClient::~WebSocketClient() { stop(); }

// Takes effect at the next start(), which splits it; reconnects of a running client keep the host
// already parsed.
void WebSocketClient::setUrl(const std::string& url) { impl->url = url; }
const std::string& WebSocketClient::url() const { return impl->url; }
void WebSocketClient::setOnMessageCallback(MessageCallback callback) { impl->callback = std::move(callback); }
void WebSocketClient::setPingInterval(milliseconds interval) { impl->pingInterval = interval; }
void WebSocketClient::enableAutomaticReconnection() { impl->autoReconnect = true; }
void WebSocketClient::disableAutomaticReconnection() { impl->autoReconnect = false; }
bool WebSocketClient::isAutomaticReconnectionEnabled() const { return impl->autoReconnect; }
void WebSocketClient::setMinWaitBetweenReconnectionRetries(milliseconds wait) { impl->minWait = wait; }
void WebSocketClient::setMaxWaitBetweenReconnectionRetries(milliseconds wait) { impl->maxWait = wait; }
void WebSocketClient::setMaxMessageBytes(size_t bytes) { impl->maxMessageBytes = bytes; }
void WebSocketClient::setHandshakeTimeout(milliseconds timeout) { impl->handshakeTimeout = timeout; }
void WebSocketClient::setExtraCertificateAuthorities(const std::string& path)
{
    impl->extraCertificateAuthorities = path;
}
WebSocketReadyState WebSocketClient::readyState() const { return impl->state; }

void WebSocketClient::start()
{
    Impl& d = *impl;
    // A run counts until stop() has joined it, even if its thread has already run out of work.
    if (d.thread.joinable()) return;
    d.loop = std::make_unique<WebSocketLoop>();
    d.forget();
    d.outbox.clear();
    d.buffer.consume(d.buffer.size());
    // Handlers discarded by the last stop() did not reset these flags. A writing flag left set
    // would keep sendText() from ever starting a write.
    d.writing = d.pinging = d.closeAfterPing = d.stopping = false;
    d.retries = 0;
    std::string problem;
    if (!SplitWebSocketUrl(d.url, d.secure, d.host, d.port, d.target))
        problem = "Invalid WebSocket URL: " + d.url;
    else if (d.secure)
        d.loop->tls = d.makeTlsContext(problem);
    if (problem.empty()) {
        d.state = WebSocketReadyState::Connecting;
        // Posted before the thread exists, so run() finds work and does not return at once.
        asio::post(d.loop->ioc, [&d] { d.connect(); });
    } else {
        // A bad URL or failed TLS setup also reaches the callback on the client's thread. No retry
        // is armed, so run() returns afterwards.
        asio::post(d.loop->ioc, [&d, problem] {
            WebSocketMessage message;
            message.type = WebSocketMessageType::Error;
            message.errorInfo.retries = 1;
            message.errorInfo.reason = problem;
            d.emit(message);
        });
    }
    d.thread = std::thread([&d] { d.loop->ioc.run(); });
}

void WebSocketClient::stop(uint16_t code, const std::string& reason)
{
    Impl& d = *impl;
    // Makes a second stop(), or the one in the destructor, do nothing.
    if (!d.thread.joinable()) return;
    // If the thread has already run out of work, this handler is never called and the join returns
    // at once.
    asio::post(d.loop->ioc, [&d, code, reason] {
        // Set first, so that reads, writes and connection steps ending during the close neither
        // report a failure nor reconnect.
        d.stopping = true;
        d.closeCode = code;
        d.closeReason = reason;
        beast::error_code ignored;
        d.loop->retryTimer.cancel();
        d.loop->pingTimer.cancel();
        d.loop->resolver.cancel();
        // A peer that never answers the close frame holds the stop no longer than this.
        d.loop->stopTimer.expires_after(d.handshakeTimeout);
        // When the time runs out the run ends without a Close message, since the handler that
        // emits it is not called.
        d.loop->stopTimer.async_wait([&d](beast::error_code ec) {
            if (!ec) d.finish();
        });
        if (d.connected() && d.state == WebSocketReadyState::Open) {
            d.state = WebSocketReadyState::Closing;
            // The close waits for the ping in flight, whose handler calls beginClose(). The timer
            // above bounds this wait too.
            if (d.pinging)
                d.closeAfterPing = true;
            else
                d.beginClose();
        } else {
            // Nothing is open to close, as during an attempt or between retries, so the run ends
            // without a Close message.
            d.finish();
        }
    });
    d.thread.join();
    // The streams and pending handlers use the io_context, so they go no later than the loop does.
    d.forget();
    d.loop.reset();
    d.state = WebSocketReadyState::Closed;
}

bool WebSocketClient::sendText(const std::string& text)
{
    Impl& d = *impl;
    if (d.state != WebSocketReadyState::Open || !d.loop) return false;
    // The text is copied into the handler, so the caller's string need not outlive the call. True
    // means handed over, not sent.
    asio::post(d.loop->ioc, [&d, text] {
        // Checked again on the client's thread, because the connection may have been lost since
        // the call; the message is then dropped.
        if (d.stopping || !d.connected() || d.state != WebSocketReadyState::Open) return;
        d.outbox.push_back(text);
        // While a write is running, its handler picks up the new message.
        if (!d.writing) d.withStream([&d](const auto& stream) { d.write(stream); });
    });
    return true;
}

}  // namespace net
