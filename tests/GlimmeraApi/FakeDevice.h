#pragma once
// A fake Glimmera device on 127.0.0.1 and a free port: records every request as it arrived
// (method, raw target, headers, body) and plays scripted replies.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string target;  // raw path and query as sent
    std::string path;  // raw path below the base path
    std::string query;  // raw query, without "?"
    httplib::Headers headers;
    std::string body;
    struct Part {
        std::string filename;
        std::string content;
    };
    std::map<std::string, Part> parts;  // parts of a multipart body, by name
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
};

struct ScriptedReply {
    ScriptedReply() = default;
    ScriptedReply(int status, std::string body, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType))
    {}
    static ScriptedReply delayed(int milliseconds, std::string body)
    {
        ScriptedReply reply(200, std::move(body));
        reply.delayMilliseconds = milliseconds;
        return reply;
    }
    // A reply whose body trickles in one byte at a time and never ends.
    static ScriptedReply trickled(int bytesPerSecond)
    {
        ScriptedReply reply;
        reply.trickleBytesPerSecond = bytesPerSecond;
        return reply;
    }
    // A reply the device holds back until the test releases it (or the device stops): a client
    // time-out shorter than that wait expires before any byte of the reply, however slow the
    // machine.
    static ScriptedReply held(std::string body)
    {
        ScriptedReply reply(200, std::move(body));
        reply.holdUntilReleased = true;
        return reply;
    }
    static ScriptedReply dropped()
    {
        ScriptedReply reply;
        reply.dropConnection = true;
        return reply;
    }

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
    int delayMilliseconds = 0;
    bool holdUntilReleased = false;
    bool dropConnection = false;  // close the connection without a complete reply
    int trickleBytesPerSecond = 0;
};

class FakeDevice {
public:
    static constexpr const char* kBasePath = "/glimmera/api/v1";

    FakeDevice();  // HTTP
    FakeDevice(const std::string& certificate, const std::string& key);  // HTTPS
    ~FakeDevice();

    std::string baseURL() const;
    // Scripts the reply for a method and a path below the base path ("/status").
    void reply(const std::string& method, const std::string& path, ScriptedReply reply);
    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    // Waits until the device has received a count of requests; false when the wait ran out.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    // Lets every held reply go.
    void release();

private:
    void start();
    void handle(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    bool https_ = false;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;  // a request arrived or held replies were released
    bool released_ = false;
    std::map<std::string, ScriptedReply> replies_;
    std::vector<RecordedRequest> requests_;
};

// A self-signed certificate for 127.0.0.1 and its key, made with the openssl command.
struct TestCertificate {
    std::string certificatePath;
    std::string keyPath;
    static TestCertificate make(const std::string& folder, const std::string& name);
};

// Waits until a count of completions has arrived.
class CompletionLatch {
public:
    explicit CompletionLatch(int expected = 1) : remaining_(expected) {}
    void countDown();
    bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

private:
    std::mutex lock_;
    std::condition_variable done_;
    int remaining_;
};

// A fresh temporary folder, removed at the end of the test.
struct TemporaryFolder {
    TemporaryFolder();
    ~TemporaryFolder();
    std::string path;
};
