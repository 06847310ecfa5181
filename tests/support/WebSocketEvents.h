// Collects the events a WebSocket client delivers on its own thread, for tests to wait on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "WebSocketClient.h"

class WebSocketEvents {
public:
    void add(const net::WebSocketMessage& message)
    {
        {
            std::lock_guard lock(mutex);
            events.push_back(message);
        }
        changed.notify_all();
    }

    // Waits (at most the time-out) until some event satisfies the test; true when one does.
    bool waitFor(const std::function<bool(const std::vector<net::WebSocketMessage>&)>& test,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return test(events); });
    }

    // Waits until `count` events of the type have arrived.
    bool waitForCount(net::WebSocketMessageType type, size_t count,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return waitFor([&](const auto& all) { return ofType(all, type).size() >= count; }, timeout);
    }

    std::vector<net::WebSocketMessage> all(net::WebSocketMessageType type)
    {
        std::lock_guard lock(mutex);
        return ofType(events, type);
    }

    void clear()
    {
        std::lock_guard lock(mutex);
        events.clear();
    }

    size_t size()
    {
        std::lock_guard lock(mutex);
        return events.size();
    }

private:
    static std::vector<net::WebSocketMessage> ofType(const std::vector<net::WebSocketMessage>& all,
                                                     net::WebSocketMessageType type)
    {
        std::vector<net::WebSocketMessage> out;
        for (const auto& event : all)
            if (event.type == type) out.push_back(event);
        return out;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<net::WebSocketMessage> events;
};
