// Live queries: subscriptions to changes of the records a query names, pushed by the object
// server's live-query endpoint over one WebSocket connection (platform/net).
//
// The client connects with the application identifier, the client key and the session token of
// the current user, then subscribes each query (class and conditions); the server answers every
// subscription with "subscribed" and then reports records that are created, enter the query,
// change, leave it or are deleted, and errors. Events are read on the socket's thread and handed
// to the main run loop, where the handlers run. A lost connection is made again (waits doubling
// from 0.5 s to 8 s) and every subscription is sent again once the server accepted the connect.
//
// The session token travels in the connect and subscribe messages, so a plain ws:// connection is
// made only to a loopback server; any other host would need wss://, which this client refuses
// (every subscription receives an error event and nothing is sent). Over wss:// the server's
// certificate is verified before the connect message goes out; a server that fails the check
// gets nothing, and every subscription receives an error event (once, until a connection
// succeeds) while the client keeps retrying. No message text is logged.
#pragma once

#include "Object.h"
#include "Query.h"

#include <Error.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace net {
class WebSocketClient;
}

namespace cloud {

enum class LiveQueryEvent { Subscribed, Create, Enter, Update, Leave, Delete, Error };

class LiveQuerySubscription {
public:
    using EventHandler = std::function<void(LiveQueryEvent event, const Object::Ptr& object)>;
    using ErrorHandler = std::function<void(const fnd::Error& error)>;

    // The handlers run on the main run loop. An Error event goes to the error handler alone.
    void handleEvents(EventHandler handler) { events_ = std::move(handler); }
    void handleError(ErrorHandler handler) { errors_ = std::move(handler); }

    const std::string& className() const { return className_; }
    int requestId() const { return requestId_; }
    // True once the server confirmed this subscription on the current connection.
    bool isSubscribed() const { return subscribed_; }

private:
    friend class LiveQueryClient;
    std::string className_;
    nlohmann::json where_;
    int requestId_ = 0;
    bool subscribed_ = false;
    EventHandler events_;
    ErrorHandler errors_;
};

class LiveQueryClient : public std::enable_shared_from_this<LiveQueryClient> {
public:
    using Ptr = std::shared_ptr<LiveQueryClient>;

    // A client of the shared backend client's server (its REST address with the scheme ws:// or
    // wss://), application identifier, client key and current user's session. It connects on the
    // first subscription.
    static Ptr make();
    // A client of the given endpoint and keys (tests and benchmarks).
    static Ptr make(std::string url, std::string applicationId, std::string clientKey, std::string sessionToken);
    ~LiveQueryClient();
    LiveQueryClient(const LiveQueryClient&) = delete;
    LiveQueryClient& operator=(const LiveQueryClient&) = delete;

    // The live-query address of a REST address ("http://h:p/1/" -> "ws://h:p/1/", https -> wss).
    static std::string endpointForServer(const std::string& restServer);
    // Whether the session may travel to this endpoint: ws:// to a loopback host, or wss://.
    static bool endpointIsSafe(const std::string& url);

    // Subscribes the query's class and conditions (its order, limit and skip do not apply to a
    // live query). The subscription lives until unsubscribe or until the client goes.
    std::shared_ptr<LiveQuerySubscription> subscribe(const Query& query);
    // Ends one subscription (the server is told while connected).
    void unsubscribe(const std::shared_ptr<LiveQuerySubscription>& subscription);
    // Ends every subscription and closes the connection; waits at most a short bounded time for
    // the socket's thread.
    void disconnect();

    size_t subscriptionCount() const { return subscriptions_.size(); }
    // Times the server accepted a connect from this client (the first one, then each reconnection).
    int connections() const { return connections_; }

    // Seconds to wait before the first reconnection, doubling to the maximum (tests shorten them).
    void setReconnectionWaits(double minimum, double maximum);
    // Handles text as a message of the server, read with the bounds of the socket's messages
    // (fuzz targets).
    void receive(const std::string& text);
    // A PEM file of certificate authorities trusted for wss:// besides the system's (tests).
    void setExtraCertificateAuthorities(std::string path) { extraCertificateAuthorities_ = std::move(path); }

private:
    LiveQueryClient(std::string url, std::string applicationId, std::string clientKey, std::string sessionToken);
    void start();
    void onMessage(const nlohmann::json& message);  // main loop
    void onOpen();  // main loop
    void onClosed();  // main loop
    void sendSubscribe(LiveQuerySubscription& subscription);
    void failAll(const fnd::Error& error);
    void send(const nlohmann::json& message);

    std::string url_, applicationId_, clientKey_, sessionToken_;
    std::string extraCertificateAuthorities_;
    std::unique_ptr<net::WebSocketClient> socket_;
    std::map<int, std::shared_ptr<LiveQuerySubscription>> subscriptions_;
    int nextRequestId_ = 1;
    bool connected_ = false;  // the server accepted the connect on the current socket
    int connections_ = 0;
    double minWait_ = 0.5, maxWait_ = 8;
};

}  // namespace cloud
