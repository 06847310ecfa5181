// A running request of a URL session. Tasks start as soon as they are made; cancel() stops one
// from any thread, and its completion then reports URLError::kCancelled.
#pragma once

#include "HTTPRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace net {

class URLSessionTask {
public:
    URLSessionTask(uint64_t identifier, HTTPRequest request, std::function<void()> wake);

    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // True once the completion has been queued for delivery.
    bool isFinished() const { return finished_.load(); }
    uint64_t identifier() const { return identifier_; }
    const HTTPRequest& originalRequest() const { return request_; }

    // Bytes of the reply body received so far and expected (-1 when unknown).
    int64_t bytesReceived() const { return received_.load(); }
    int64_t bytesExpected() const { return expected_.load(); }

private:
    friend class URLSession;
    friend struct TaskAccess;

    uint64_t identifier_;
    HTTPRequest request_;
    std::function<void()> wake_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int64_t> received_{0};
    std::atomic<int64_t> expected_{-1};
};

}  // namespace net
