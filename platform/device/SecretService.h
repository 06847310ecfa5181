// The desktop's secret store over the Secret Service D-Bus interface (libsecret): items of this
// application found by service and account, holding arbitrary bytes. connect() gives none when no
// secret service answers on the session bus (no session bus, no daemon), so that callers fall
// back to a file of their own. Secret values never reach a log line or an error text.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace dev {

class SecretService {
public:
    // The service of the session bus, or none when there is none.
    static std::unique_ptr<SecretService> connect();
    ~SecretService();

    // Replaces or creates the item; false when the service refused (a locked store, a lost bus).
    bool store(const std::string& service, const std::string& account, const std::string& data);
    std::optional<std::string> lookup(const std::string& service, const std::string& account);
    // True when the item is gone (also when there was none).
    bool clear(const std::string& service, const std::string& account);

private:
    struct Impl;
    explicit SecretService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace dev
