// Raw REST requests to the object server of the cloud tests, as a client other than the
// application would send them (a hostile one, a bulk loader with the master key).
#pragma once

#include "CloudServer.h"

#include <Object.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <signal.h>

namespace cloudtest {

class Rest {
public:
    // The test server, or another process of it on port.
    explicit Rest(int port = 0)
    {
        auto env = serverEnv();
        const std::string url = env["ZN_CLOUD_SERVER_URL"];  // http://127.0.0.1:PORT/1/
        port_ = port ? port : std::stoi(url.substr(url.rfind(':') + 1));
        headers_ = {{"X-Parse-Application-Id", env["ZN_CLOUD_APP_ID"]},
                    {"X-Parse-REST-API-Key", env["ZN_CLOUD_CLIENT_KEY"]}};
    }
    int port() const { return port_; }

    struct Reply {
        int status = 0;
        nlohmann::json body;
        long code() const { return body.is_object() ? body.value("code", 0L) : 0L; }
        std::string error() const { return body.is_object() ? body.value("error", "") : ""; }
    };

    // session: a session token, or empty for none.
    Reply send(const std::string& method, const std::string& path, const nlohmann::json& body,
               const std::string& session = "") const
    {
        httplib::Headers headers = headers_;
        if (!session.empty()) headers.emplace("X-Parse-Session-Token", session);
        return sendWith(headers, method, path, body.dump());
    }
    // A body sent as written: for texts a JSON value would be costly to hold and write, such as
    // nesting thousands of levels deep (its writer recurses once a level).
    Reply sendText(const std::string& method, const std::string& path, const std::string& text,
                   const std::string& session = "") const
    {
        httplib::Headers headers = headers_;
        if (!session.empty()) headers.emplace("X-Parse-Session-Token", session);
        return sendWith(headers, method, path, text);
    }

    // With the server's master key (read from its state folder): what an administrator may do.
    Reply sendAsMaster(const std::string& method, const std::string& path, const nlohmann::json& body) const
    {
        std::ifstream in(stateFolder() + "/master.key");
        std::string key;
        std::getline(in, key);
        httplib::Headers headers = headers_;
        headers.emplace("X-Parse-Master-Key", key);
        return sendWith(headers, method, path, body.dump());
    }

    // A new user's session: signed up with a name and password, or anonymous.
    std::string signUp(const std::string& username, const std::string& password) const
    {
        return send("POST", "users", {{"username", username}, {"password", password}}).body.value("sessionToken", "");
    }
    std::string signUpAnonymously() const
    {
        Reply r = send("POST", "users", {{"authData", {{"anonymous", {{"id", cloud::makeUUID()}}}}}});
        return r.body.value("sessionToken", "");
    }

private:
    Reply sendWith(const httplib::Headers& headers, const std::string& method, const std::string& path,
                   const std::string& text) const
    {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(300, 0);
        const std::string target = "/1/" + path;
        httplib::Result result = method == "GET"      ? client.Get(target, headers)
                                 : method == "PUT"    ? client.Put(target, headers, text, "application/json")
                                 : method == "DELETE" ? client.Delete(target, headers)
                                                      : client.Post(target, headers, text, "application/json");
        Reply reply;
        if (!result) return reply;
        reply.status = result->status;
        reply.body = nlohmann::json::parse(result->body, nullptr, false);
        return reply;
    }

    int port_ = 0;
    httplib::Headers headers_;
};

// A live-query subscriber to one record (tests/app/cloud/live-query-subscriber.js, a program of its
// own), with a session, on the server process at port; it ends after the given number of events
// (or two minutes).
class LiveSubscriber {
public:
    LiveSubscriber(int port, const std::string& session, const std::string& className, const std::string& objectId,
                   int events)
    {
        auto env = serverEnv();
        const std::string source = ZENITHARA_SOURCE_DIR;
        const std::string line = "timeout 120 env NODE_PATH='" + source + "/server/node_modules' node '" + source +
                                 "/tests/app/cloud/live-query-subscriber.js' ws://127.0.0.1:" + std::to_string(port) +
                                 "/1 '" + env["ZN_CLOUD_APP_ID"] + "' '" + env["ZN_CLOUD_CLIENT_KEY"] + "' '" +
                                 session + "' '" + className + "' '" + objectId + "' " + std::to_string(events);
        pipe_ = popen(line.c_str(), "r");
    }
    ~LiveSubscriber()
    {
        if (pipe_) pclose(pipe_);
    }
    LiveSubscriber(const LiveSubscriber&) = delete;
    LiveSubscriber& operator=(const LiveSubscriber&) = delete;

    // Waits until the subscription stands; false when it failed.
    bool subscribed() { return nextLine() == "subscribed"; }
    // The next event ({"op": "update", "object": {...}} and so on), null when the subscriber ended.
    nlohmann::json nextEvent()
    {
        std::string line = nextLine();
        return line.empty() ? nlohmann::json() : nlohmann::json::parse(line, nullptr, false);
    }

private:
    std::string nextLine()
    {
        std::array<char, 65536> buffer{};
        if (!pipe_ || !fgets(buffer.data(), buffer.size(), pipe_)) return "";
        std::string line = buffer.data();
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }

    FILE* pipe_ = nullptr;
};

// Many live-query subscriptions of one session on one connection
// (tests/app/cloud/live-query-many.js), one per condition given; the constructor waits until each
// was answered. The connection stays until the object ends.
class LiveSubscriptions {
public:
    LiveSubscriptions(int port, const std::string& session, const std::string& className,
                      const nlohmann::json& conditions)
    {
        auto env = serverEnv();
        const std::string source = ZENITHARA_SOURCE_DIR;
        const std::string line = "timeout 150 env NODE_PATH='" + source + "/server/node_modules' node '" + source +
                                 "/tests/app/cloud/live-query-many.js' ws://127.0.0.1:" + std::to_string(port) +
                                 "/1 '" + env["ZN_CLOUD_APP_ID"] + "' '" + env["ZN_CLOUD_CLIENT_KEY"] + "' '" +
                                 session + "' '" + className + "' '" + conditions.dump() + "'";
        pipe_ = popen(line.c_str(), "r");
        std::array<char, 4096> buffer{};
        if (pipe_ && fgets(buffer.data(), buffer.size(), pipe_)) pid_ = std::atoi(buffer.data());
        while (pipe_ && fgets(buffer.data(), buffer.size(), pipe_)) {
            std::string text = buffer.data();
            while (!text.empty() && text.back() == '\n') text.pop_back();
            if (text == "done") break;
            if (text.rfind("subscribed ", 0) == 0) ++subscribed;
            if (text.rfind("error ", 0) == 0) errors.push_back(text.substr(text.find(' ', 6) + 1));
        }
    }
    ~LiveSubscriptions()
    {
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (pipe_) pclose(pipe_);
    }
    LiveSubscriptions(const LiveSubscriptions&) = delete;
    LiveSubscriptions& operator=(const LiveSubscriptions&) = delete;

    int subscribed = 0;
    // The message of each refused subscription.
    std::vector<std::string> errors;

private:
    FILE* pipe_ = nullptr;
    pid_t pid_ = 0;
};

}  // namespace cloudtest
