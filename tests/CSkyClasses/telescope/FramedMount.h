// A mount on 127.0.0.1 for protocols whose commands are not framed by "#": the test's framer
// tells where a command ends (by its first bytes, a length or a terminator); without a framer,
// or while the framer cannot tell yet, a command ends when the bytes stop coming for a moment. Every command goes to the test's responder, which
// can reply (also with garbage or a short text), stay silent or drop the connection; every byte
// received is kept in the transcript.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedMount.h"

class FramedMount {
public:
    // The length of the complete command at the start of the pending bytes, or 0 while unknown.
    using Framer = std::function<size_t(const std::string& pending)>;

    FramedMount(Framer framer, ScriptedMount::Responder responder);
    ~FramedMount();

    uint16_t port() const { return port_; }
    std::string transcript();
    // The commands received so far, in order.
    std::vector<std::string> commands();
    // The transcript once it holds at least length bytes (or after timeoutMs).
    std::string waitForTranscript(size_t length, int timeoutMs = 1000);
    // Waits until every byte received has been framed and nothing new came for 100 ms: commands
    // without reply may still be on their way when the telescope's call returns.
    void waitUntilQuiet();
    void clear();
    int connections() const { return connections_; }

private:
    void serve();
    void answer(int& client, std::string& pending, size_t length);

    Framer framer_;
    ScriptedMount::Responder responder_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::string transcript_;
    std::vector<std::string> commands_;
    size_t framed_ = 0;  // bytes of the transcript handed to the responder
    std::thread thread_;
};

// Commands that end with the given byte.
FramedMount::Framer FrameUpTo(char terminator);

// Answers from a table of command -> answer; unknown commands get no answer.
ScriptedMount::Responder AnswerTable(std::map<std::string, MountAnswer> table);

// Points the telescope's link at the mount with no comm log. The default time-out leaves room
// for a loaded machine; tests of silence pass a short one.
class CTelescope;
void ConnectTo(CTelescope& t, const FramedMount& mount, uint16_t id, uint32_t timeoutMs = 1000);
