// A calendar server on 127.0.0.1 for the tonight screen's tests: the Calendar API v3 events list
// (its reply set by each test; the target of every request, path and query as sent, recorded) and
// two settings documents, one that arrives and one answered with 404.
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tonighttest {

constexpr const char* kDocument =
    "ZenitharaSettingsVersion=3.0\nSavedSettingsName=Geminids\nSavedSettingsDescription=Radiant\nStarMagLimit=6.5\n";

struct CalendarServer {
    CalendarServer()
    {
        server.Get("/calendar/v3/calendars/.*/events", [this](const httplib::Request& request, httplib::Response& out) {
            std::lock_guard<std::mutex> lock(mutex);
            targets.push_back(request.target);
            if (drop) {
                // Promise a body, then close the connection without sending it.
                out.set_content_provider(1000, "application/json",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
            out.status = status;
            out.set_content(body, "application/json");
        });
        server.Get("/docs/geminids.skyset", [](const httplib::Request&, httplib::Response& out) {
            out.set_content(kDocument, "application/octet-stream");
        });
        server.Get("/docs/missing.skyset", [](const httplib::Request&, httplib::Response& out) {
            out.status = 404;
            // A body that is itself a settings document: it must not be offered all the same.
            out.set_content(kDocument, "application/octet-stream");
        });
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~CalendarServer()
    {
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    void answer(int code, std::string text, bool dropConnection = false)
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = code;
        body = std::move(text);
        drop = dropConnection;
    }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return targets;
    }
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> targets;
    int port = 0, status = 200;
    bool drop = false;
    std::string body;
};

}  // namespace tonighttest
