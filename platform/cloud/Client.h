// The cloud backend client: where the server is, the keys every request carries, the local
// datastore, and the one way requests reach the server's REST interface. Completions run on the
// main run loop.
//
// The application identifier and client key are configuration, not secrets (every copy of the
// application holds them); the master key of the server never reaches the client. The session
// token of the signed-in user is sent in its header and never written to a log line.
#pragma once

#include "LocalDatastore.h"

#include <Error.h>
#include <URLSession.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace cloud {

class User;

class Client {
public:
    struct Configuration {
        // The REST interface's base address; it ends in "/1/".
        std::string server = "http://127.0.0.1:1337/1/";
        std::string applicationId = "Qm7RxT2vKp9LwZc4NbHf8JsYd3GtVe6AoUi1XqPk";
        std::string clientKey = "Hd4WqN8sLc2ZyR6tVb0XmK3pFj7GuE1aTo9YiS5n";
        // The local datastore's file; empty: no local datastore.
        std::string localDatastorePath;
        // Further tries of a request whose connection failed, and the wait before each.
        int networkRetryAttempts = 1;
        double retryDelay = 1.0;
        // Seconds a request may take, its reply included, before it fails.
        double timeout = 30;
        // The largest reply accepted; a larger one fails the request without a retry.
        size_t maxReplyBytes = net::URLSession::kDefaultMaxDataBytes;
    };

    // The user-defaults keys that point the application at another server, and the defaults.
    static constexpr const char* kServerKey = "CloudServerURL";
    static constexpr const char* kApplicationIdKey = "CloudApplicationId";
    static constexpr const char* kClientKeyKey = "CloudClientKey";
    // The configuration the application starts with: the defaults above, overridden by the
    // user defaults, and the local datastore in the preferences folder.
    static Configuration configurationFromDefaults();

    // The process's client. Configure it before any other call of this layer.
    static Client& shared();
    static void configure(Configuration configuration);
    // Whether configure was called since the last reset (a client that shared() made of the
    // defaults alone, without a local datastore, does not count).
    static bool isConfigured();
    // Closes the local datastore and forgets the current user and every record in memory (for
    // tests that start a client anew, as a restarted program would).
    static void reset();

    const Configuration& configuration() const { return configuration_; }
    LocalDatastore* localDatastore() { return store_.isOpen() ? &store_ : nullptr; }
    // A random identifier of this installation, kept in the local datastore.
    const std::string& installationId() const { return installationId_; }

    using JSONCompletion = std::function<void(const nlohmann::json& result, const fnd::Error* error)>;
    // Sends method path (relative to the base address: "classes/X", "batch", "functions/Name")
    // with body (none for null) or the query items of a GET; the current user's session goes
    // along unless sessionToken is given. The completion runs once on the main loop.
    void request(const std::string& method, const std::string& path, const nlohmann::json& body,
                 JSONCompletion completion, std::optional<std::string> sessionToken = std::nullopt);
    // The path of the base address ("/1/"), which batched requests name.
    std::string mountPath() const;

    // Sees every request as it is sent (method, path and body or query items), for tests and
    // benchmarks.
    using RequestObserver =
        std::function<void(const std::string& method, const std::string& path, const nlohmann::json& body)>;
    void setRequestObserver(RequestObserver observer) { observer_ = std::move(observer); }

    std::shared_ptr<User> currentUser() const { return currentUser_; }
    void setCurrentUser(std::shared_ptr<User> user);

private:
    void send(const std::string& method, const std::string& path, const nlohmann::json& body, std::string sessionToken,
              int attemptsLeft, JSONCompletion completion);
    void loadCurrentUser();

    Configuration configuration_;
    LocalDatastore store_;
    std::unique_ptr<net::URLSession> session_;
    std::string installationId_;
    RequestObserver observer_;
    std::shared_ptr<User> currentUser_;
    // Lives as long as the client: callbacks that outlive it find it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// A fresh random UUID in the canonical text form (36 characters, upper-case hexadecimal).
std::string makeUUID();

}  // namespace cloud
