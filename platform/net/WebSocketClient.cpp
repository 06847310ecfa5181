#include "WebSocketClient.h"

#include <algorithm>
#include <deque>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Stream = websocket::stream<beast::tcp_stream>;
using std::chrono::milliseconds;

namespace {

// Splits "ws://host[:port][/target]"; false for any other form.
bool SplitWebSocketUrl(const std::string& url, std::string& host, std::string& port, std::string& target)
{
    const std::string scheme = "ws://";
    if (url.compare(0, scheme.size(), scheme) != 0) return false;
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    target = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t colon = authority.rfind(':');
    if (colon == std::string::npos) {
        host = authority;
        port = "80";
    } else {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    return !host.empty();
}

}  // namespace

// The io_context and its timers of one start()..stop() run; everything in it is touched only on
// the client's thread once the thread runs.
struct WebSocketLoop {
    asio::io_context ioc;
    tcp::resolver resolver{ioc};
    asio::steady_timer pingTimer{ioc};
    asio::steady_timer retryTimer{ioc};
    asio::steady_timer stopTimer{ioc};
};

struct WebSocketClient::Impl {
    // Settings.
    std::string url;
    MessageCallback callback;
    milliseconds pingInterval{0};
    bool autoReconnect = false;
    milliseconds minWait{1000};
    milliseconds maxWait{10000};
    milliseconds handshakeTimeout{10000};

    std::atomic<WebSocketReadyState> state{WebSocketReadyState::Closed};
    std::unique_ptr<WebSocketLoop> loop;
    std::thread thread;

    // State of the client's thread.
    std::string host, port, target;
    std::shared_ptr<Stream> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> outbox;
    bool writing = false;
    bool pinging = false;
    bool closeAfterPing = false;
    bool stopping = false;
    uint32_t retries = 0;
    uint16_t closeCode = NormalClosureCode;
    std::string closeReason;

    void emit(const WebSocketMessage& message)
    {
        if (callback) callback(message);
    }

    milliseconds backOff() const
    {
        milliseconds wait = minWait;
        for (uint32_t i = 1; i < retries && wait < maxWait; ++i) wait *= 2;
        return std::min(wait, maxWait);
    }

    void scheduleReconnect(milliseconds wait)
    {
        if (!autoReconnect || stopping) return;
        loop->retryTimer.expires_after(wait);
        loop->retryTimer.async_wait([this](beast::error_code ec) {
            if (!ec && !stopping) connect();
        });
    }

    void fail(beast::error_code ec, int httpStatus, const std::string& phrase)
    {
        if (stopping) return;
        state = WebSocketReadyState::Closed;
        ws.reset();
        ++retries;
        WebSocketMessage message;
        message.type = WebSocketMessageType::Error;
        message.errorInfo.retries = retries;
        const milliseconds wait = backOff();
        message.errorInfo.waitTime = autoReconnect ? static_cast<double>(wait.count()) : 0;
        message.errorInfo.httpStatus = httpStatus;
        message.errorInfo.reason = httpStatus ? phrase : ec.message();
        emit(message);
        scheduleReconnect(wait);
    }

    void connect()
    {
        state = WebSocketReadyState::Connecting;
        auto stream = std::make_shared<Stream>(loop->ioc);
        ws = stream;
        loop->resolver.async_resolve(
            host, port, [this, stream](beast::error_code ec, tcp::resolver::results_type results) {
                if (stopping) return;
                if (ec) return fail(ec, 0, {});
                beast::get_lowest_layer(*stream).expires_after(handshakeTimeout);
                beast::get_lowest_layer(*stream).async_connect(results, [this, stream](beast::error_code ec,
                                                                                       const tcp::endpoint&) {
                    if (stopping) return;
                    if (ec) return fail(ec, 0, {});
                    beast::get_lowest_layer(*stream).expires_never();
                    websocket::stream_base::timeout timeouts{handshakeTimeout, websocket::stream_base::none(), false};
                    stream->set_option(timeouts);
                    auto reply = std::make_shared<websocket::response_type>();
                    stream->async_handshake(*reply, host + ":" + port, target,
                                            [this, stream, reply](beast::error_code ec) {
                                                if (stopping) return;
                                                if (ec == websocket::error::upgrade_declined)
                                                    return fail(ec, reply->result_int(), std::string(reply->reason()));
                                                if (ec) return fail(ec, 0, {});
                                                opened(stream, *reply);
                                            });
                });
            });
    }

    void opened(const std::shared_ptr<Stream>& stream, const websocket::response_type& reply)
    {
        retries = 0;
        state = WebSocketReadyState::Open;
        stream->text(true);
        WebSocketMessage message;
        message.type = WebSocketMessageType::Open;
        message.openInfo.uri = target;
        for (const auto& field : reply)
            message.openInfo.headers[std::string(field.name_string())] = std::string(field.value());
        message.openInfo.protocol = std::string(reply[http::field::sec_websocket_protocol]);
        emit(message);
        read(stream);
        schedulePing(stream);
    }

    void read(const std::shared_ptr<Stream>& stream)
    {
        stream->async_read(buffer, [this, stream](beast::error_code ec, size_t) {
            if (stopping || stream != ws) return;
            if (ec) return lost(stream, ec);
            WebSocketMessage message;
            message.type = WebSocketMessageType::Message;
            message.str = beast::buffers_to_string(buffer.data());
            message.binary = !stream->got_text();
            buffer.consume(buffer.size());
            emit(message);
            read(stream);
        });
    }

    // The peer closed the socket (with a close frame or without one).
    void lost(const std::shared_ptr<Stream>& stream, beast::error_code ec)
    {
        state = WebSocketReadyState::Closed;
        loop->pingTimer.cancel();
        // A write in flight still owns the front message; its handler drops it.
        outbox.erase(outbox.begin() + (writing && !outbox.empty() ? 1 : 0), outbox.end());
        buffer.consume(buffer.size());
        WebSocketMessage message;
        message.type = WebSocketMessageType::Close;
        if (ec == websocket::error::closed) {
            message.closeInfo.code = stream->reason().code;
            message.closeInfo.reason = std::string(stream->reason().reason.c_str());
        } else {
            message.closeInfo.code = 1006;
            message.closeInfo.reason = "Abnormal closure";
        }
        message.closeInfo.remote = true;
        beast::error_code ignored;
        beast::get_lowest_layer(*stream).socket().close(ignored);
        ws.reset();
        emit(message);
        scheduleReconnect(minWait);
    }

    void schedulePing(const std::shared_ptr<Stream>& stream)
    {
        if (pingInterval.count() <= 0) return;
        loop->pingTimer.expires_after(pingInterval);
        loop->pingTimer.async_wait([this, stream](beast::error_code ec) {
            if (ec || stopping || stream != ws || state != WebSocketReadyState::Open) return;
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

    void write(const std::shared_ptr<Stream>& stream)
    {
        writing = true;
        stream->async_write(asio::buffer(outbox.front()), [this, stream](beast::error_code, size_t) {
            writing = false;
            if (stopping) return;
            outbox.pop_front();  // sent, or lost with its socket (the read side reports the loss)
            if (ws && state == WebSocketReadyState::Open && !outbox.empty()) write(ws);
        });
    }

    void beginClose()
    {
        auto stream = ws;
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
    }

    void finish()
    {
        if (ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(*ws).socket().close(ignored);
        }
        loop->ioc.stop();
    }
};

WebSocketClient::WebSocketClient() : impl(std::make_unique<Impl>()) {}

WebSocketClient::~WebSocketClient() { stop(); }

void WebSocketClient::setUrl(const std::string& url) { impl->url = url; }
const std::string& WebSocketClient::url() const { return impl->url; }
void WebSocketClient::setOnMessageCallback(MessageCallback callback) { impl->callback = std::move(callback); }
void WebSocketClient::setPingInterval(milliseconds interval) { impl->pingInterval = interval; }
void WebSocketClient::enableAutomaticReconnection() { impl->autoReconnect = true; }
void WebSocketClient::disableAutomaticReconnection() { impl->autoReconnect = false; }
bool WebSocketClient::isAutomaticReconnectionEnabled() const { return impl->autoReconnect; }
void WebSocketClient::setMinWaitBetweenReconnectionRetries(milliseconds wait) { impl->minWait = wait; }
void WebSocketClient::setMaxWaitBetweenReconnectionRetries(milliseconds wait) { impl->maxWait = wait; }
void WebSocketClient::setHandshakeTimeout(milliseconds timeout) { impl->handshakeTimeout = timeout; }
WebSocketReadyState WebSocketClient::readyState() const { return impl->state; }

void WebSocketClient::start()
{
    Impl& d = *impl;
    if (d.thread.joinable()) return;
    d.loop = std::make_unique<WebSocketLoop>();
    d.ws.reset();
    d.outbox.clear();
    d.buffer.consume(d.buffer.size());
    d.writing = d.pinging = d.closeAfterPing = d.stopping = false;
    d.retries = 0;
    if (SplitWebSocketUrl(d.url, d.host, d.port, d.target)) {
        d.state = WebSocketReadyState::Connecting;
        asio::post(d.loop->ioc, [&d] { d.connect(); });
    } else {
        asio::post(d.loop->ioc, [&d] {
            WebSocketMessage message;
            message.type = WebSocketMessageType::Error;
            message.errorInfo.retries = 1;
            message.errorInfo.reason = "Invalid WebSocket URL: " + d.url;
            d.emit(message);
        });
    }
    d.thread = std::thread([&d] { d.loop->ioc.run(); });
}

void WebSocketClient::stop(uint16_t code, const std::string& reason)
{
    Impl& d = *impl;
    if (!d.thread.joinable()) return;
    asio::post(d.loop->ioc, [&d, code, reason] {
        d.stopping = true;
        d.closeCode = code;
        d.closeReason = reason;
        beast::error_code ignored;
        d.loop->retryTimer.cancel();
        d.loop->pingTimer.cancel();
        d.loop->resolver.cancel();
        // A peer that never answers the close frame holds the stop no longer than this.
        d.loop->stopTimer.expires_after(d.handshakeTimeout);
        d.loop->stopTimer.async_wait([&d](beast::error_code ec) {
            if (!ec) d.finish();
        });
        if (d.ws && d.state == WebSocketReadyState::Open) {
            d.state = WebSocketReadyState::Closing;
            if (d.pinging)
                d.closeAfterPing = true;
            else
                d.beginClose();
        } else {
            d.finish();
        }
    });
    d.thread.join();
    d.ws.reset();
    d.loop.reset();
    d.state = WebSocketReadyState::Closed;
}

bool WebSocketClient::sendText(const std::string& text)
{
    Impl& d = *impl;
    if (d.state != WebSocketReadyState::Open || !d.loop) return false;
    asio::post(d.loop->ioc, [&d, text] {
        if (d.stopping || !d.ws || d.state != WebSocketReadyState::Open) return;
        d.outbox.push_back(text);
        if (!d.writing) d.write(d.ws);
    });
    return true;
}

}  // namespace net
