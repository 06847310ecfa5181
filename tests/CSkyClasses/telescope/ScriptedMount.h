// A mount on 127.0.0.1 that a test scripts: it listens on a free port, records every byte it
// receives and answers each "#"-terminated command through the test's responder, which can
// reply, stay silent or drop the connection.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "LoopbackListener.h"

struct MountAnswer {
    std::string reply;
    bool dropConnection = false;
};

class ScriptedMount {
public:
    using Responder = std::function<MountAnswer(const std::string& command)>;

    explicit ScriptedMount(Responder responder);
    ~ScriptedMount();

    uint16_t port() const { return port_; }
    std::string transcript();
    // The transcript once it holds at least length bytes (or after timeoutMs).
    std::string waitForTranscript(size_t length, int timeoutMs = 1000);
    void clearTranscript();
    int connections() const { return connections_; }

private:
    void run();

    Responder responder_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string transcript_;
    std::thread thread_;
};

// Replies from a table of command -> answer; unknown commands get no answer.
ScriptedMount::Responder TableResponder(std::initializer_list<std::pair<std::string, std::string>> table);

// A UDP socket bound to address:port (port shared with the asker's receiving socket), with a 3 s
// receive time-out: the scripted discovery responders of the tests.
int BindUdpResponder(const char* address, uint16_t port);
