// What tests that play a recorded video through Qt Multimedia share: the player's runtime folder
// inside the test's home (never in /tmp), and a loop that serves Qt's events and the main run
// loop until a condition holds, since the player starts its pipeline with the main thread's help.
#pragma once

#include <RunLoop.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace mediatest {

// Sets XDG_RUNTIME_DIR to a private folder of ZENITHARA_HOME (when both are unset and set).
inline void UseRuntimeFolderInHome()
{
    const char* home = std::getenv("ZENITHARA_HOME");
    if (!home) return;
    const std::string runtime = std::string(home) + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
}

// Runs Qt's events and the main loop's work until the condition holds (a minute at most, or the
// seconds given for work that a loaded machine stretches further).
inline bool Pump(const std::function<bool()>& condition, int seconds = 60)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        fnd::RunLoop::main().runOnce(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fnd::RunLoop::main().runUntilIdle();
    QCoreApplication::processEvents();
    return true;
}

}  // namespace mediatest
