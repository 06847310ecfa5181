// An HTTP device on 127.0.0.1 that a test scripts: it accepts one request per connection, records
// its target (path and query) and answers through the test's responder with a status and body,
// a raw text, silence (the connection stays open without a word) or a dropped connection.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpAnswer {
    HttpAnswer(int status_ = 200, std::string body_ = {}) : status(status_), body(std::move(body_)) {}
    // A response text sent as it is.
    static HttpAnswer Raw(std::string text)
    {
        HttpAnswer a;
        a.raw = std::move(text);
        return a;
    }
    static HttpAnswer Silence()
    {
        HttpAnswer a;
        a.silent = true;
        return a;
    }
    static HttpAnswer Drop()
    {
        HttpAnswer a;
        a.drop = true;
        return a;
    }

    int status;
    std::string body;
    std::string raw;  // sent instead of a status line and body when not empty
    bool silent = false;
    bool drop = false;
};

class ScriptedHttpPeer {
public:
    using Responder = std::function<HttpAnswer(const std::string& target)>;

    explicit ScriptedHttpPeer(Responder responder);
    ~ScriptedHttpPeer();

    uint16_t port() const { return port_; }
    // The targets of the requests so far ("/GETSTATUS", "/mount/offset?axis0_stop_rate=0", ...).
    std::vector<std::string> requests();
    void clearRequests();

private:
    void run();
    void serve(int client);

    Responder responder_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};
