// A WebSocket client for text messages (ws:// and wss:// URLs) that runs on a thread of its own.
//
// A wss:// connection runs over TLS 1.2 or later; the server's certificate must chain to the
// system's trust store (or to the extra authorities set for the client) and be issued for the
// URL's host name or address. A server that fails the check gets an error event before any
// WebSocket frame, so no message of the caller ever travels on an unverified connection.
//
// start() connects in the background; every event (open, text message, close, error) reaches
// the one message callback on the client's thread. While open, a ping goes out at the heartbeat
// interval. With automatic reconnection on, a failed connection or a lost one is retried after a
// wait that doubles from the minimum to the maximum wait, and starts over after a success; a
// connection lost sooner than the maximum wait after it opened counts as no success. A message
// longer than the maximum message size ends the connection.
// stop() sends a close frame with the given code and reason, waits a bounded time for the
// peer's answer, and joins the thread: once it returns no callback runs any more.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net {

enum class WebSocketMessageType { Message, Open, Close, Error, Ping, Pong, Fragment };

enum class WebSocketReadyState { Connecting, Open, Closing, Closed };

struct WebSocketOpenInfo {
    std::string uri;  // the request target, e.g. "/path"
    std::map<std::string, std::string> headers;  // the upgrade response's header fields
    std::string protocol;  // the sub-protocol the server chose, if any
};

struct WebSocketCloseInfo {
    uint16_t code = 0;
    std::string reason;
    bool remote = false;  // true when the peer closed (or the connection was lost)
};

struct WebSocketErrorInfo {
    uint32_t retries = 0;  // connection attempts that failed in a row, this one included
    double waitTime = 0;  // milliseconds before the next attempt (0 without reconnection)
    int httpStatus = 0;  // status of the upgrade reply, when the server sent one
    std::string reason;
    bool decompressionError = false;
    bool secureChannelFailed = false;  // the TLS handshake failed, e.g. the certificate was refused
};

struct WebSocketMessage {
    WebSocketMessageType type = WebSocketMessageType::Message;
    std::string str;  // the text of a message
    bool binary = false;
    WebSocketOpenInfo openInfo;
    WebSocketCloseInfo closeInfo;
    WebSocketErrorInfo errorInfo;
};

class WebSocketClient {
public:
    using MessageCallback = std::function<void(const WebSocketMessage&)>;

    static constexpr uint16_t NormalClosureCode = 1000;
    static constexpr const char* NormalClosureReason = "Normal closure";

    WebSocketClient();
    ~WebSocketClient();  // stops the client
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Settings: change them before start().
    void setUrl(const std::string& url);
    const std::string& url() const;
    void setOnMessageCallback(MessageCallback callback);
    void setPingInterval(std::chrono::milliseconds interval);  // 0: no pings
    void enableAutomaticReconnection();
    void disableAutomaticReconnection();
    bool isAutomaticReconnectionEnabled() const;
    void setMinWaitBetweenReconnectionRetries(std::chrono::milliseconds wait);
    void setMaxWaitBetweenReconnectionRetries(std::chrono::milliseconds wait);
    void setHandshakeTimeout(std::chrono::milliseconds timeout);  // connect, upgrade and close
    void setMaxMessageBytes(size_t bytes);  // 0: the WebSocket layer's default (16 MB)
    // A PEM file of certificate authorities trusted for wss:// besides the system's ones.
    void setExtraCertificateAuthorities(const std::string& path);

    void start();
    void stop(uint16_t code = NormalClosureCode, const std::string& reason = NormalClosureReason);

    // Queues a text message; false when the socket is not open.
    bool sendText(const std::string& text);
    WebSocketReadyState readyState() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace net
