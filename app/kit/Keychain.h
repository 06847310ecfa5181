// The application's secret store: generic-password items found by service and account. The store
// is a backend behind a seam; the default is the desktop's secret store (Secret Service) when one
// answers on the session bus, else a file of mode 0600 in the preferences folder, written
// atomically. A write the secret service refuses (a locked store) goes to the file, and reads
// look there too, so that a refusal never loses a secret. Secret values are never logged.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kit {

class Keychain {
public:
    // Status codes of the item operations.
    static constexpr int kSuccess = 0;
    static constexpr int kItemNotFound = -25300;
    static constexpr int kDuplicateItem = -25299;
    static constexpr int kIOError = -36;

    class Backend {
    public:
        virtual ~Backend() = default;
        virtual int add(const std::string& service, const std::string& account, const std::string& data) = 0;
        virtual int update(const std::string& service, const std::string& account, const std::string& data) = 0;
        virtual std::optional<std::string> find(const std::string& service, const std::string& account) = 0;
        virtual int remove(const std::string& service, const std::string& account) = 0;
    };

    // The backend every call uses; null puts back the file in the preferences folder.
    static void setBackend(std::shared_ptr<Backend> backend);
    static std::shared_ptr<Backend> backend();

    // The file backend over the given path (created with mode 0600 on the first write).
    static std::shared_ptr<Backend> makeFileBackend(const std::string& path);
    // The session's secret service with the file at path as its fallback; none when no secret
    // service answers.
    static std::shared_ptr<Backend> makeSecretServiceBackend(const std::string& fallbackPath);
};

}  // namespace kit
