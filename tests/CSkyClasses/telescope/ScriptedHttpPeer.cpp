#include "ScriptedHttpPeer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ScriptedMount.h"

ScriptedHttpPeer::ScriptedHttpPeer(Responder responder) : responder_(std::move(responder))
{
    listener_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { run(); });
}

ScriptedHttpPeer::~ScriptedHttpPeer()
{
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::vector<std::string> ScriptedHttpPeer::requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ScriptedHttpPeer::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

void ScriptedHttpPeer::run()
{
    while (!stopping_) {
        pollfd watch{listener_, POLLIN, 0};
        if (poll(&watch, 1, 20) <= 0) continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        serve(client);
        close(client);
    }
}

void ScriptedHttpPeer::serve(int client)
{
    std::string head;
    char byte;
    while (head.find("\r\n\r\n") == std::string::npos && !stopping_) {
        pollfd watch{client, POLLIN, 0};
        if (poll(&watch, 1, 20) <= 0) continue;
        if (recv(client, &byte, 1, 0) != 1) return;
        head += byte;
    }
    // "GET /path?query HTTP/1.1"
    const size_t start = head.find(' ') + 1;
    const std::string target = head.substr(start, head.find(' ', start) - start);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(target);
    }
    const HttpAnswer answer = responder_(target);
    if (answer.drop) return;
    if (answer.silent) {
        // Keep the line open until the client gives up.
        while (!stopping_) {
            pollfd watch{client, POLLIN, 0};
            if (poll(&watch, 1, 20) > 0 && recv(client, &byte, 1, 0) != 1) return;
        }
        return;
    }
    std::string reply = answer.raw;
    if (reply.empty())
        reply = "HTTP/1.1 " + std::to_string(answer.status) +
                " Status\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                answer.body;
    send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}
