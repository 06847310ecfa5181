// The peers of the help tests on 127.0.0.1: an HTTP server whose answers a test writes as a
// handler (every request's path, query and Range header recorded), and the loop helpers.
#pragma once

#include "RunLoop.h"

#include <httplib.h>
#include <QApplication>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace helptest {

struct Request {
    std::string path;
    std::map<std::string, std::string> query;
    std::string range;
};

struct HttpPeer {
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    explicit HttpPeer(Handler answer) : handler(std::move(answer))
    {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            Handler current;
            {
                std::lock_guard<std::mutex> lock(mutex);
                Request seen{request.path, {}, request.get_header_value("Range")};
                for (const auto& [key, value] : request.params) seen.query[key] = value;
                requests.push_back(std::move(seen));
                current = handler;
            }
            current(request, response);
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~HttpPeer() { stop(); }
    // Stops listening and waits for the answers under way. A peer whose handler reads members of
    // its own calls this in its destructor, before those members go.
    void stop()
    {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::vector<Request> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    void setHandler(Handler answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        handler = std::move(answer);
    }

    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    Handler handler;
    std::vector<Request> requests;
    int port = 0;
};

// Runs the main loop (virtual time) and Qt until the condition holds; real waits let the peers
// and workers answer.
template <typename Condition>
bool RunUntil(Condition condition, int rounds = 1000)
{
    for (int i = 0; i < rounds; i++) {
        if (condition()) return true;
        fnd::RunLoop::main().runOnce(0.01);
        fnd::RunLoop::main().runFor(0.01);
        QApplication::processEvents();
    }
    return condition();
}

inline void Settle(int rounds = 30)
{
    for (int i = 0; i < rounds; i++) {
        fnd::RunLoop::main().runFor(0.01);
        QApplication::processEvents();
    }
}

}  // namespace helptest
