// An HTTP server on 127.0.0.1 for the application core's tests: every GET is answered with the
// body and status the test sets (HEAD requests too), or with the reply set for its path, and the
// paths asked for are recorded.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace appfixture {

struct LoopbackServer {
    LoopbackServer()
    {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex);
            paths.push_back(request.path);
            if (const auto own = byPath.find(request.path); own != byPath.end()) {
                response.status = own->second.status;
                response.set_content(own->second.body, own->second.contentType);
                return;
            }
            response.status = status;
            response.set_content(body, "text/plain");
        });
        server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LoopbackServer()
    {
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    void serve(int code, std::string text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = code;
        body = std::move(text);
    }
    struct Reply {
        int status = 200;
        std::string contentType, body;
    };
    // The reply to one path, in place of the common one.
    void serve(const std::string& path, Reply reply)
    {
        std::lock_guard<std::mutex> lock(mutex);
        byPath[path] = std::move(reply);
    }
    // How many requests asked for the path, and the place of the first among all (-1: none).
    int requestsFor(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count(paths.begin(), paths.end(), path));
    }
    int positionOf(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = std::find(paths.begin(), paths.end(), path);
        return found == paths.end() ? -1 : int(found - paths.begin());
    }
    size_t requestCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return paths.size();
    }
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::string> paths;
    int port = 0, status = 200;
    std::string body;
    std::map<std::string, Reply> byPath;
};

}  // namespace appfixture
