#pragma once
// Runs HTTP exchanges through libcurl on a process-wide pool of worker threads. Each task
// reports once, on a worker thread, with the reply head, the raw reply body and an error.
// A reply whose status lies outside 200-299 is an error (GlimmeraHTTPResponseErrorDomain).

#include <GlimmeraApi/GlimmeraError.h>
#include <GlimmeraApi/GlimmeraHttpRequest.h>
#include <GlimmeraApi/GlimmeraSecurityPolicy.h>
#include <GlimmeraApi/GlimmeraValue.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// Bounds on one exchange, settings of the session manager.
struct GlimmeraTransferLimits {
    // Largest reply body held in memory, in bytes; a larger reply fails. A download that
    // streams to its file is not held in memory and not bounded by this.
    size_t maximumReplySize = 64u << 20;
    // Seconds the whole exchange may take, redirects included; 0 for no deadline. A request's
    // own time-out is a deadline of its own for the whole exchange; the shorter one ends it.
    double deadline = 600;
    // Longest reply header line and all header lines of one reply together, in bytes.
    size_t maximumHeaderLine = 8u << 10;
    size_t maximumHeaderTotal = 64u << 10;
};

using GlimmeraDataTaskCompletion = std::function<void(const GlimmeraHttpResponse* response,
                                                      const GlimmeraBytes* responseObject, const GlimmeraError* error)>;

class GlimmeraHttpTask : public std::enable_shared_from_this<GlimmeraHttpTask> {
public:
    enum class State { Suspended, Running, Completed };

    // With a body file, a reply with a status in 200-299 streams into that file (made or
    // emptied) and the completion gets an empty body; other replies stay in memory.
    GlimmeraHttpTask(uint64_t identifier, GlimmeraHttpRequest request,
                     std::shared_ptr<const GlimmeraSecurityPolicy> policy, GlimmeraDataTaskCompletion completion,
                     GlimmeraTransferLimits limits = {}, std::optional<std::filesystem::path> bodyFile = std::nullopt);

    // Starts the exchange; later calls do nothing.
    void resume();
    // Stops the exchange; the completion reports a cancellation error (once).
    void cancel();

    uint64_t taskIdentifier() const { return identifier_; }
    const GlimmeraHttpRequest& originalRequest() const { return request_; }
    State state() const { return state_.load(); }

private:
    void run();
    void finish(const GlimmeraHttpResponse* response, const GlimmeraBytes* body, const GlimmeraError* error);

    const uint64_t identifier_;
    const GlimmeraHttpRequest request_;
    const std::shared_ptr<const GlimmeraSecurityPolicy> policy_;
    const GlimmeraTransferLimits limits_;
    const std::optional<std::filesystem::path> bodyFile_;
    std::mutex completionLock_;
    GlimmeraDataTaskCompletion completion_;
    std::atomic<State> state_{State::Suspended};
    std::atomic<bool> cancelled_{false};
};
using GlimmeraHttpTaskPtr = std::shared_ptr<GlimmeraHttpTask>;

class GlimmeraHttpSessionManager {
public:
    // The base address gets a terminal "/" when it has none.
    explicit GlimmeraHttpSessionManager(const std::string& baseURL);
    virtual ~GlimmeraHttpSessionManager() = default;

    const std::string& baseURL() const { return baseURL_; }
    std::shared_ptr<const GlimmeraSecurityPolicy> securityPolicy() const { return securityPolicy_; }
    void setSecurityPolicy(std::shared_ptr<const GlimmeraSecurityPolicy> policy)
    {
        securityPolicy_ = std::move(policy);
    }

    // A task for the request, not started.
    GlimmeraHttpTaskPtr dataTaskWithRequest_completionHandler(const GlimmeraHttpRequest& request,
                                                              GlimmeraDataTaskCompletion completion);

    const GlimmeraTransferLimits& transferLimits() const { return transferLimits_; }
    void setTransferLimits(const GlimmeraTransferLimits& limits) { transferLimits_ = limits; }

    // A task (not started) whose successful reply body streams into the file.
    GlimmeraHttpTaskPtr downloadTaskWithRequest_toFile_completionHandler(const GlimmeraHttpRequest& request,
                                                                         const std::filesystem::path& file,
                                                                         GlimmeraDataTaskCompletion completion);

    // Resolves a relative reference against the base address (RFC 3986, section 5.2).
    std::string absoluteURLString(const std::string& relative) const;

private:
    std::string baseURL_;
    std::shared_ptr<const GlimmeraSecurityPolicy> securityPolicy_;
    GlimmeraTransferLimits transferLimits_;
};
