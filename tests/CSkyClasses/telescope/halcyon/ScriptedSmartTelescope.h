// A scripted smart telescope for tests: a WebSocket server on 127.0.0.1 (a free port), one client
// at a time, on a thread of its own. It records every text it receives and hands each one to the
// test's script (on its own thread), which answers through send(): at once or after a delay, in
// any order, with any text (malformed JSON included). drop() cuts the connection without a close
// frame; while it refuses, each new connection is closed at once. In the silent mode it accepts
// TCP connections and never answers the upgrade.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

class ScriptedSmartTelescope {
public:
    enum class Mode { Answer, Silent };
    // Called for each text received; command is the parsed text (null when it is not JSON).
    using Script = std::function<void(ScriptedSmartTelescope& peer, const nlohmann::json& command)>;

    explicit ScriptedSmartTelescope(Mode mode = Mode::Answer);
    ~ScriptedSmartTelescope();
    ScriptedSmartTelescope(const ScriptedSmartTelescope&) = delete;
    ScriptedSmartTelescope& operator=(const ScriptedSmartTelescope&) = delete;

    uint16_t port() const;
    std::string url() const;

    void setScript(Script script);
    // Sends a text to the connected client (nothing when none is connected), after the delay.
    void send(const std::string& text, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void sendMessage(const nlohmann::json& message, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void drop();
    void setRefusing(bool refusing);

    std::vector<std::string> received() const;
    // Waits (the time-out bounds a failure only) until at least count texts have arrived.
    bool waitForReceived(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    int connections() const;  // upgrades accepted so far

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
};
