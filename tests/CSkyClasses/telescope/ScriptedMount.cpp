#include "ScriptedMount.h"

#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedMount::ScriptedMount(Responder responder) : responder_(std::move(responder))
{
    listener_ = ListenOnLoopback(&port_);
    thread_ = std::thread([this] { run(); });
}

ScriptedMount::~ScriptedMount()
{
    stopping_ = true;
    thread_.join();
    close(listener_);
}

std::string ScriptedMount::transcript()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return transcript_;
}

std::string ScriptedMount::waitForTranscript(size_t length, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited++) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (transcript_.size() >= length) return transcript_;
        }
        usleep(1000);
    }
    return transcript();
}

void ScriptedMount::clearTranscript()
{
    std::lock_guard<std::mutex> lock(mutex_);
    transcript_.clear();
}

void ScriptedMount::run()
{
    int client = -1;
    std::string pending;
    while (!stopping_) {
        pollfd watch{client >= 0 ? client : listener_, POLLIN, 0};
        if (poll(&watch, 1, 20) <= 0) continue;
        if (client < 0) {
            client = accept(listener_, nullptr, nullptr);
            if (client >= 0) connections_++;
            pending.clear();
            continue;
        }
        char byte;
        if (recv(client, &byte, 1, 0) != 1) {
            close(client);
            client = -1;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            transcript_ += byte;
        }
        pending += byte;
        if (byte != '#') continue;
        const MountAnswer answer = responder_(pending);
        pending.clear();
        if (!answer.reply.empty()) send(client, answer.reply.data(), answer.reply.size(), MSG_NOSIGNAL);
        if (answer.dropConnection) {
            close(client);
            client = -1;
        }
    }
    if (client >= 0) close(client);
}

ScriptedMount::Responder TableResponder(std::initializer_list<std::pair<std::string, std::string>> table)
{
    std::map<std::string, std::string> answers(table.begin(), table.end());
    return [answers](const std::string& command) {
        auto found = answers.find(command);
        return MountAnswer{found == answers.end() ? std::string() : found->second};
    };
}

int BindUdpResponder(const char* address, uint16_t port)
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    timeval limit{3, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return s;
}
