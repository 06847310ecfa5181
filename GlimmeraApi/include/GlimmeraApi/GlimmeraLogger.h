#pragma once
// Debug log of the exchanges with the device: off by default; writes to a file when one is
// set, else to the standard error stream. Bodies are logged with secret fields masked.

#include <GlimmeraApi/GlimmeraError.h>
#include <GlimmeraApi/GlimmeraHttpRequest.h>
#include <GlimmeraApi/GlimmeraValue.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class GlimmeraLogger {
public:
    GlimmeraLogger() = default;
    ~GlimmeraLogger();
    GlimmeraLogger(const GlimmeraLogger&) = delete;
    GlimmeraLogger& operator=(const GlimmeraLogger&) = delete;

    static std::shared_ptr<GlimmeraLogger> sharedLogger();

    bool isEnabled() const { return enabled_.load(); }
    void setEnabled(bool enabled) { enabled_.store(enabled); }
    std::optional<std::string> loggingFile() const;
    // Opens the file for appending (creating it when missing); the same path again keeps the
    // open handle.
    void setLoggingFile(const std::optional<std::string>& path);
    bool hasLoggingFileHandler() const;

    // Writes "method: message" (or the message alone), with no line end added, when enabled.
    void debugLog_message(const std::optional<std::string>& method, const std::string& message);
    // Writes the request and response bodies of one exchange.
    void logResponse_responseObject_request_error(const GlimmeraHttpResponse* response,
                                                  const GlimmeraValue& responseObject,
                                                  const GlimmeraHttpRequest& request, const GlimmeraError* error);

private:
    mutable std::mutex lock_;
    std::atomic<bool> enabled_{false};
    std::optional<std::string> loggingFile_;
    std::FILE* loggingFileHandler_ = nullptr;
};

// Masks the values of secret fields (passwords, pass phrases, tokens, keys, credentials) in a
// JSON or form-encoded body, or in the query of an address, so that they never reach a log.
std::string GlimmeraRedactSecrets(const std::string& text);
