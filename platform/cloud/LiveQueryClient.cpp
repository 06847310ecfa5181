/*
 * Carries live-query subscriptions over one WebSocket and turns the server's messages into events
 * for their handlers. The socket's thread parses messages and posts them to the main run loop,
 * where the connection state and the subscription map change without a lock, so the public methods
 * belong on that loop too. subscribe() records a subscription and starts the socket if needed; its
 * opening sends "connect", and the server's "connected" answer sends the held subscriptions.
 * Closing keeps them in the map, so a reconnection sends them again. Request identifiers tie the
 * server's messages to their subscriptions.
 */
#include "LiveQueryClient.h"

#include "Client.h"
#include "CloudError.h"
#include "User.h"

#include <OutsideJSON.h>
#include <RunLoop.h>
#include <WebSocketClient.h>

#include <arpa/inet.h>

#include <atomic>

namespace cloud {

namespace {

// The live-query server's code for an unusable request (a refused key or query).
constexpr long kLiveQueryRefused = 141;

// The longest message read: one record, and the records followed live (an observing status, the
// statistics of 100 objects) are tens of kilobytes. A longer one ends the connection.
constexpr size_t kMaxMessageBytes = 1 << 20;
// Messages read and parsed that the main loop has not handled yet: while a peer sends faster than
// that, what comes beyond them is dropped.
constexpr int kMaxPendingMessages = 64;

// "scheme://host[:port]..." -> host (brackets of an IPv6 address removed).
std::string HostOf(const std::string& url)
{
    const size_t start = url.find("://");
    if (start == std::string::npos) return "";
    std::string authority = url.substr(start + 3, url.find('/', start + 3) - start - 3);
    if (!authority.empty() && authority.front() == '[') return authority.substr(1, authority.find(']') - 1);
    return authority.substr(0, authority.rfind(':'));
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return host == "::1";
}

// The Error value returned for an unknown op is only a filler; callers must look at known first.
LiveQueryEvent EventForOp(const std::string& op, bool& known)
{
    known = true;
    if (op == "create") return LiveQueryEvent::Create;
    if (op == "enter") return LiveQueryEvent::Enter;
    if (op == "update") return LiveQueryEvent::Update;
    if (op == "leave") return LiveQueryEvent::Leave;
    if (op == "delete") return LiveQueryEvent::Delete;
    known = false;
    return LiveQueryEvent::Error;
}

}  // namespace

std::string LiveQueryClient::endpointForServer(const std::string& restServer)
{
    if (restServer.rfind("https://", 0) == 0) return "wss://" + restServer.substr(8);
    if (restServer.rfind("http://", 0) == 0) return "ws://" + restServer.substr(7);
    return restServer;
}

bool LiveQueryClient::endpointIsSafe(const std::string& url)
{
    if (url.rfind("wss://", 0) == 0) return true;
    return url.rfind("ws://", 0) == 0 && IsLoopbackHost(HostOf(url));
}

LiveQueryClient::Ptr LiveQueryClient::make()
{
    Client& client = Client::shared();
    // The user is read at this moment; the session token goes into the new client by value, and a
    // later sign-in does not change it.
    const auto user = client.currentUser();
    return make(endpointForServer(client.configuration().server), client.configuration().applicationId,
                client.configuration().clientKey, user ? user->sessionToken() : std::string());
}

LiveQueryClient::Ptr LiveQueryClient::make(std::string url, std::string applicationId, std::string clientKey,
                                           std::string sessionToken)
{
    // Handed to its owning pointer at once, because start() relies on weak_from_this(), which is
    // empty for an object no shared pointer owns.
    return Ptr(
        new LiveQueryClient(std::move(url), std::move(applicationId), std::move(clientKey), std::move(sessionToken)));
}

LiveQueryClient::LiveQueryClient(std::string url, std::string applicationId, std::string clientKey,
                                 std::string sessionToken)
    : url_(std::move(url)),
      applicationId_(std::move(applicationId)),
      clientKey_(std::move(clientKey)),
      sessionToken_(std::move(sessionToken))
{}

LiveQueryClient::~LiveQueryClient()
{
    if (socket_) socket_->stop();
}

// Seconds, turned into milliseconds by start() (0.5 becomes 500). A running socket keeps its old
// waits, so call this before the first subscribe().
void LiveQueryClient::setReconnectionWaits(double minimum, double maximum)
{
    minWait_ = minimum;
    maxWait_ = maximum;
}

void LiveQueryClient::start()
{
    // Several subscriptions made before the connection stands share the one socket.
    if (socket_) return;
    socket_ = std::make_unique<net::WebSocketClient>();
    socket_->setUrl(url_);
    socket_->setExtraCertificateAuthorities(extraCertificateAuthorities_);
    socket_->setPingInterval(std::chrono::seconds(30));
    socket_->enableAutomaticReconnection();
    socket_->setMinWaitBetweenReconnectionRetries(std::chrono::milliseconds(static_cast<long>(minWait_ * 1000)));
    socket_->setMaxWaitBetweenReconnectionRetries(std::chrono::milliseconds(static_cast<long>(maxWait_ * 1000)));
    socket_->setMaxMessageBytes(kMaxMessageBytes);
    // The socket's thread parses the messages and hands events over; a client gone meanwhile
    // drops them.
    std::weak_ptr<LiveQueryClient> weak = weak_from_this();
    // Owned jointly by the callback and the posted tasks, so it stays valid if the client goes
    // first. Each new socket starts its own count at zero.
    auto pending = std::make_shared<std::atomic<int>>(0);
    socket_->setOnMessageCallback([weak, pending](const net::WebSocketMessage& message) {
        switch (message.type) {
        case net::WebSocketMessageType::Open:
            fnd::RunLoop::main().post([weak] {
                if (auto self = weak.lock()) self->onOpen();
            });
            break;
        case net::WebSocketMessageType::Message: {
            // Tested before parsing, so a dropped message costs no parse. With 64 messages
            // waiting, the next one is dropped.
            if (pending->load() >= kMaxPendingMessages) break;
            auto parsed = std::make_shared<const nlohmann::json>(fnd::parseOutsideJSON(message.str));
            if (!parsed->is_object()) break;
            ++*pending;
            fnd::RunLoop::main().post([weak, parsed, pending] {
                // Counted down before the client is looked up, so the count stays right when the
                // client is gone.
                --*pending;
                if (auto self = weak.lock()) self->onMessage(*parsed);
            });
            break;
        }
        case net::WebSocketMessageType::Error:
            // Handlers hear of a failed certificate at the first retry; later attempts take the
            // path of a plain close and do not repeat the error.
            if (message.errorInfo.secureChannelFailed && message.errorInfo.retries == 1) {
                fnd::RunLoop::main().post([weak] {
                    if (auto self = weak.lock()) {
                        // The state is marked closed first, so a handler that subscribes again
                        // does not send on the failed connection.
                        self->onClosed();
                        self->failAll(
                            makeError(kConnectionFailed, "The live-query server's certificate could not be verified."));
                    }
                });
                break;
            }
            // Any other error is handled as a close, and reconnecting is left to the socket.
            [[fallthrough]];
        case net::WebSocketMessageType::Close:
            fnd::RunLoop::main().post([weak] {
                if (auto self = weak.lock()) self->onClosed();
            });
            break;
        default: break;
        }
    });
    socket_->start();
}

std::shared_ptr<LiveQuerySubscription> LiveQueryClient::subscribe(const Query& query)
{
    auto subscription = std::make_shared<LiveQuerySubscription>();
    subscription->className_ = query.parseClassName();
    subscription->where_ = query.where();
    subscription->requestId_ = nextRequestId_++;
    // Recorded before anything is sent, so that a "connected" message finds it in the map even if
    // the socket is still opening.
    subscriptions_[subscription->requestId_] = subscription;
    if (!endpointIsSafe(url_)) {
        // Reported once the caller has attached its handlers.
        std::weak_ptr<LiveQuerySubscription> weak = subscription;
        fnd::RunLoop::main().post([weak] {
            auto held = weak.lock();
            if (held && held->errors_)
                held->errors_(makeError(kLiveQueryRefused, "The live-query server needs a secure connection."));
        });
        return subscription;
    }
    if (connected_)
        sendSubscribe(*subscription);
    else
        start();
    return subscription;
}

void LiveQueryClient::unsubscribe(const std::shared_ptr<LiveQuerySubscription>& subscription)
{
    // erase() gives 0 for a subscription that is not held, so a second call does nothing.
    if (!subscription || !subscriptions_.erase(subscription->requestId_)) return;
    // Without a connection there is nothing to tell the server: the next one is sent just what the
    // map still holds.
    if (connected_) send({{"op", "unsubscribe"}, {"requestId", subscription->requestId_}});
    subscription->subscribed_ = false;
}

void LiveQueryClient::disconnect()
{
    subscriptions_.clear();
    connected_ = false;
    if (socket_) socket_->stop();
    // start() returns early while a socket exists, so this lets a later subscribe() open a new
    // one.
    socket_.reset();
}

void LiveQueryClient::send(const nlohmann::json& message)
{
    // Without a socket the message is dropped, not queued.
    if (socket_) socket_->sendText(message.dump());
}

void LiveQueryClient::sendSubscribe(LiveQuerySubscription& subscription)
{
    nlohmann::json message = {{"op", "subscribe"},
                              {"requestId", subscription.requestId_},
                              {"query", {{"className", subscription.className_}, {"where", subscription.where_}}}};
    if (!sessionToken_.empty()) message["sessionToken"] = sessionToken_;
    send(message);
}

// An open socket is not yet a usable session: connected_ stays false until the server answers
// "connected", and subscriptions wait for that.
void LiveQueryClient::onOpen()
{
    nlohmann::json message = {{"op", "connect"}, {"applicationId", applicationId_}, {"clientKey", clientKey_}};
    if (!sessionToken_.empty()) message["sessionToken"] = sessionToken_;
    send(message);
}

void LiveQueryClient::onClosed()
{
    connected_ = false;
    for (auto& [id, subscription] : subscriptions_) subscription->subscribed_ = false;
}

void LiveQueryClient::failAll(const fnd::Error& error)
{
    // Works on a copy, because a handler may subscribe or unsubscribe and so change the map during
    // the loop. The copied pointers also keep each subscription alive until its handler returns.
    const auto held = subscriptions_;
    for (const auto& [id, subscription] : held)
        if (subscription->errors_) subscription->errors_(error);
}

// Takes a message's text directly, with the socket's size limit and parsing, but handles it at
// once on the calling thread instead of posting it.
void LiveQueryClient::receive(const std::string& text)
{
    if (text.size() > kMaxMessageBytes) return;
    const nlohmann::json message = fnd::parseOutsideJSON(text);
    if (message.is_object()) onMessage(message);
}

void LiveQueryClient::onMessage(const nlohmann::json& message)
{
    if (!message.is_object() || !message.contains("op") || !message["op"].is_string()) return;
    const std::string op = message["op"];
    if (op == "connected") {
        connected_ = true;
        ++connections_;
        // A new connection knows no subscription: every one is sent again.
        for (auto& [id, subscription] : subscriptions_) sendSubscribe(*subscription);
        return;
    }
    // A missing or non-integer identifier becomes -1, which stands for no request.
    const long requestId = message.contains("requestId") && message["requestId"].is_number_integer()
                               ? message["requestId"].get<long>()
                               : -1;
    const auto found = subscriptions_.find(static_cast<int>(requestId));
    if (op == "error") {
        // An error without an integer code is reported with the code of a refused request.
        const long code = message.contains("code") && message["code"].is_number_integer() ? message["code"].get<long>()
                                                                                          : kLiveQueryRefused;
        const std::string reason =
            message.contains("error") && message["error"].is_string() ? message["error"].get<std::string>() : "";
        const fnd::Error error = makeError(code, reason);
        // An error that names a held request goes to that subscription alone; any other concerns
        // the connection, so all of them hear it.
        if (found != subscriptions_.end()) {
            const std::shared_ptr<LiveQuerySubscription> subscription = found->second;
            if (subscription->errors_) subscription->errors_(error);
        } else {
            failAll(error);
        }
        return;
    }
    // Drops events for requests no longer held, such as those still on their way when
    // unsubscribe() was called.
    if (found == subscriptions_.end()) return;
    // This copy of the pointer keeps the subscription alive while its handler runs, even if the
    // handler unsubscribes it and the map lets go.
    const std::shared_ptr<LiveQuerySubscription> subscription = found->second;
    if (op == "subscribed") {
        subscription->subscribed_ = true;
        if (subscription->events_) subscription->events_(LiveQueryEvent::Subscribed, nullptr);
        return;
    }
    bool known = false;
    const LiveQueryEvent event = EventForOp(op, known);
    // Unknown ops and events without a record are ignored without an error, so the handlers never
    // see the filler value of EventForOp().
    if (!known || !message.contains("object")) return;
    const Object::Ptr object = Object::fromServer(subscription->className_, message["object"]);
    if (object && subscription->events_) subscription->events_(event, object);
}

}  // namespace cloud
