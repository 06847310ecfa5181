/*
 * Holds one process-wide client and turns a method, path and JSON body into an HTTP exchange whose
 * reply is parsed, checked and handed to a completion. configure() empties the shared slot, opens
 * the datastore, settles the installation identifier and then restores the stored user. request()
 * chooses the session token and passes on to send(), which calls itself again through the main
 * queue after a failed connection. Results go out through deliver(), which catches what a
 * completion throws. Callbacks hold a weak reference to alive_ and stop when the client they
 * belong to is gone.
 */
#include "Client.h"

#include "CloudError.h"
#include "Object.h"
#include "ReplyCheck.h"
#include "User.h"

#include <DispatchQueue.h>
#include <OutsideJSON.h>
#include <Paths.h>
#include <URLError.h>
#include <UserDefaults.h>

#include <cctype>
#include <cstdio>
#include <random>

namespace cloud {

namespace {

constexpr const char* kInstallationIdName = "installationId";
constexpr const char* kCurrentUserName = "currentUser";

std::unique_ptr<Client>& sharedSlot()
{
    static std::unique_ptr<Client> client;
    return client;
}

// Kept apart from the slot itself, because shared() can fill the slot with a default client that
// must not count as configured.
bool& configuredSlot()
{
    static bool configured = false;
    return configured;
}

// Encodes byte by byte, so a UTF-8 "é" (C3 A9) becomes "%C3%A9" and a space "%20". The unsigned
// char keeps bytes above 127 non-negative, as isalnum and the index c >> 4 both need.
std::string percentEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Runs a request's completion; a reply the completion could not read fails the request (logged)
// instead of leaving the run loop by an exception.
void deliver(const Client::JSONCompletion& completion, const nlohmann::json& result, const fnd::Error* error,
             const std::string& method, const std::string& path)
{
    try {
        completion(result, error);
        return;
    } catch (const std::exception& thrown) {
        std::fprintf(stderr, "cloud: the reply to %s %s could not be read: %s\n", method.c_str(), path.c_str(),
                     thrown.what());
    }
    // A completion that threw while handling an error is not called again; one that threw on a
    // good result gets a second call below, this time with an error.
    if (error) return;
    const fnd::Error failed = unreadableReply();
    try {
        completion(nullptr, &failed);
    } catch (const std::exception& thrown) {
        std::fprintf(stderr, "cloud: the failure of %s %s could not be reported: %s\n", method.c_str(), path.c_str(),
                     thrown.what());
    }
}

}  // namespace

std::string makeUUID()
{
    // One engine for each thread, seeded at its first use, so calls from several threads need no
    // lock.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    uint64_t a = engine(), b = engine();
    // Bits 12 to 15 of a become 4, the first digit of the third group; the top two bits of b
    // become 10, so the fourth group starts with 8, 9, A or B.
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
    // 32 digits, 4 hyphens and the closing null make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

Client::Configuration Client::configurationFromDefaults()
{
    Configuration c;
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    // An empty text in the user defaults counts as absent, so the built-in value stays.
    if (auto v = defaults.stringForKey(kServerKey); v && !v->empty()) c.server = *v;
    if (auto v = defaults.stringForKey(kApplicationIdKey); v && !v->empty()) c.applicationId = *v;
    if (auto v = defaults.stringForKey(kClientKeyKey); v && !v->empty()) c.clientKey = *v;
    if (c.server.empty() || c.server.back() != '/') c.server += '/';
    c.localDatastorePath = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "CloudDatastore.sqlite");
    return c;
}

Client& Client::shared()
{
    auto& slot = sharedSlot();
    if (!slot) {
        // A default Configuration names no datastore file, so this client keeps nothing on disk.
        // configure() sets the flag, which is why it is put back afterwards.
        configure(Configuration{});
        configuredSlot() = false;
    }
    return *slot;
}

void Client::configure(Configuration configuration)
{
    // The old client goes first, so its datastore is closed before the new one opens what may be
    // the same file.
    reset();
    auto client = std::make_unique<Client>();
    client->configuration_ = std::move(configuration);
    if (!client->configuration_.server.empty() && client->configuration_.server.back() != '/')
        client->configuration_.server += '/';
    client->session_ = std::make_unique<net::URLSession>();
    if (!client->configuration_.localDatastorePath.empty()) {
        fnd::Error error;
        // A datastore that does not open is logged and does not stop the configuration; the
        // identifier is then made for this client alone.
        if (!client->store_.open(client->configuration_.localDatastorePath, &error))
            std::fprintf(stderr, "cloud: %s\n", error.message.c_str());
    }
    if (auto* store = client->localDatastore()) {
        // Created once for a datastore and read back on later starts.
        auto id = store->value(kInstallationIdName);
        if (!id) {
            id = makeUUID();
            store->setValue(kInstallationIdName, id);
        }
        client->installationId_ = *id;
    } else {
        client->installationId_ = makeUUID();
    }
    // The client is in its slot before the stored user is decoded: code that asks for shared()
    // meanwhile finds this client, where an empty slot would start configure() again.
    sharedSlot() = std::move(client);
    sharedSlot()->loadCurrentUser();
    configuredSlot() = true;
}

bool Client::isConfigured() { return configuredSlot(); }

void Client::reset()
{
    auto& slot = sharedSlot();
    // The client's own reference to the user goes before the record instances are forgotten;
    // destroying the client afterwards also expires alive_, which silences its pending callbacks.
    if (slot) slot->currentUser_.reset();
    Object::forgetAllInstances();
    slot.reset();
    configuredSlot() = false;
}

std::string Client::mountPath() const
{
    const std::string& s = configuration_.server;
    size_t scheme = s.find("://");
    size_t slash = s.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : s.substr(slash);
}

void Client::request(const std::string& method, const std::string& path, const nlohmann::json& body,
                     JSONCompletion completion, std::optional<std::string> sessionToken)
{
    // A given token wins even when it is empty, which sends the request without a session although
    // a user is signed in.
    std::string token = sessionToken ? *sessionToken : (currentUser_ ? currentUser_->sessionToken() : "");
    send(method, path, body, std::move(token), configuration_.networkRetryAttempts, std::move(completion));
}

void Client::send(const std::string& method, const std::string& path, const nlohmann::json& body,
                  std::string sessionToken, int attemptsLeft, JSONCompletion completion)
{
    net::HTTPRequest request(method, configuration_.server + path);
    if (method == "GET" && body.is_object() && !body.empty()) {
        std::string query;
        // Strings go in as they are and other values as their JSON text: {"limit": 5, "order": "a
        // b"} becomes "?limit=5&order=a%20b".
        for (auto& [name, value] : body.items()) {
            query += query.empty() ? '?' : '&';
            query +=
                percentEncode(name) + '=' + percentEncode(value.is_string() ? value.get<std::string>() : value.dump());
        }
        request.url += query;
    } else if (method != "GET" && method != "DELETE") {
        // A null body is sent as an empty object, since dumping it would send the text "null".
        request.body = body.is_null() ? std::string("{}") : body.dump();
        request.header("Content-Type", "application/json");
    }
    request.header("X-Parse-Application-Id", configuration_.applicationId);
    if (!configuration_.clientKey.empty()) request.header("X-Parse-REST-API-Key", configuration_.clientKey);
    if (!installationId_.empty()) request.header("X-Parse-Installation-Id", installationId_);
    if (!sessionToken.empty()) request.header("X-Parse-Session-Token", sessionToken);
    // The time-out bounds the whole exchange, not only the pauses between bytes, and credentials
    // never follow a redirect to another server.
    request.timeout = configuration_.timeout;
    request.resourceTimeout = configuration_.timeout;
    request.maxResponseBytes = configuration_.maxReplyBytes;
    request.sameOriginRedirectsOnly = true;
    // Runs on each pass through send(), so a retried request is observed again.
    if (observer_) observer_(method, path, body);
    std::weak_ptr<int> alive = alive_;
    session_->dataTask(std::move(request), [this, alive, method, path, body, sessionToken, attemptsLeft,
                                            completion = std::move(completion)](const net::HTTPResponse& response,
                                                                                const fnd::Error* transport) {
        // This check comes before any use of a member, because "this" no longer points to a client
        // once alive_ has expired.
        if (alive.expired()) return;
        const nlohmann::json json = parseReply(response.body);
        // A 2xx reply that cannot be read is delivered as an error here and does not reach the
        // retry below.
        if (!transport && response.statusCode >= 200 && response.statusCode < 300) {
            std::optional<fnd::Error> error;
            if (json.is_discarded())
                error = unreadableReply();
            else if (auto bad = badReplyMember(json))
                error = unreadableReply(*bad);
            deliver(completion, error ? nlohmann::json() : json, error ? &*error : nullptr, method, path);
            return;
        }
        fnd::Error error =
            errorFromReply(response.statusCode, json.is_discarded() ? nlohmann::json() : json, transport);
        // A reply over the size bound would be as large again.
        const bool tooLarge =
            transport && transport->is(net::URLError::kDomain, net::URLError::kDataLengthExceedsMaximum);
        // With networkRetryAttempts at 1 the first pass has attemptsLeft 1 and the second 0, so a
        // request goes out at most twice. An error carrying another code from the server is
        // delivered at once.
        if (error.is(kDomain, kConnectionFailed) && attemptsLeft > 0 && !tooLarge) {
            fnd::DispatchQueue::main().after(configuration_.retryDelay,
                                             [this, alive, method, path, body, sessionToken, attemptsLeft, completion] {
                                                 if (alive.expired()) return;
                                                 send(method, path, body, sessionToken, attemptsLeft - 1, completion);
                                             });
            return;
        }
        deliver(completion, nullptr, &error, method, path);
    });
}

void Client::setCurrentUser(std::shared_ptr<User> user)
{
    currentUser_ = std::move(user);
    if (auto* store = localDatastore())
        store->setValue(kCurrentUserName, currentUser_
                                              ? std::optional<std::string>(currentUser_->encodeForStore().dump())
                                              : std::nullopt);
}

// Leaves the current user null when there is no datastore, no stored text, no valid JSON, or when
// the decoded record is not a User and the cast gives null.
void Client::loadCurrentUser()
{
    auto* store = localDatastore();
    if (!store) return;
    auto text = store->value(kCurrentUserName);
    if (!text) return;
    const nlohmann::json json = fnd::parseOutsideJSON(*text);
    if (json.is_discarded()) return;
    currentUser_ = std::dynamic_pointer_cast<User>(Object::decodeFromStore(json));
}

}  // namespace cloud
