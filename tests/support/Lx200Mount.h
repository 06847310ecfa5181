// The scripted LX200 mount that the telescope session tests drive, on a port of 127.0.0.1: it
// keeps a position of date, takes target and sync commands, slews at once (or answers a slew only
// after a delay) and can fall silent or refuse a slew as out of reach.
#pragma once

#include <EquipmentSettings.h>
#include <Lx200Driver.h>
#include <ScriptedMount.h>

#include <erfa.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sessiontest {

constexpr double kDegree = M_PI / 180;

class Lx200Mount {
public:
    Lx200Mount() : mount_([this](const std::string& command) { return answer(command); }) {}
    uint16_t port() const { return mount_.port(); }
    void setPosition(double raOfDate, double decOfDate)
    {
        std::lock_guard lock(mutex_);
        ra_ = raOfDate;
        dec_ = decOfDate;
    }
    std::pair<double, double> position()
    {
        std::lock_guard lock(mutex_);
        return {ra_, dec_};
    }
    std::vector<std::string> commands()
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    bool received(const std::string& command)
    {
        for (const auto& c : commands())
            if (c == command) return true;
        return false;
    }
    // Whether the command arrives within 2 s (a command without a reply is sent and not waited for).
    bool waitFor(const std::string& command)
    {
        for (int i = 0; i < 200; i++) {
            if (received(command)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::atomic<bool> silent{false};
    std::atomic<bool> outOfReach{false};
    // Milliseconds the mount takes to answer a go to or a sync (0: at once).
    std::atomic<int> commandDelayMs{0};
    // An Astro-Physics mount that waits to be started: it answers its version, and its right
    // ascension as "00:00.0" until it is unparked.
    std::atomic<bool> astroPhysicsWaiting{false};

private:
    MountAnswer answer(const std::string& command)
    {
        if ((command == ":MS#" || command == ":CM#") && commandDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(commandDelayMs.load()));
        std::lock_guard lock(mutex_);
        commands_.push_back(command);
        if (silent) return {};
        char reply[32];
        if (command == ":V#" && astroPhysicsWaiting) return {"V2.0#"};
        if (command == ":GR#" && astroPhysicsWaiting) return {"00:00.0#"};
        if (command == ":GR#") {
            const double s = std::round(eraAnp(ra_) / (2 * M_PI) * 86400);
            std::snprintf(reply, sizeof reply, "%02d:%02d:%02d#", int(s / 3600), int(s / 60) % 60, int(s) % 60);
            return {reply};
        }
        if (command == ":GD#") {
            const double s = std::round(std::fabs(dec_) / kDegree * 3600);
            std::snprintf(reply, sizeof reply, "%c%02d*%02d:%02d#", dec_ < 0 ? '-' : '+', int(s / 3600),
                          int(s / 60) % 60, int(s) % 60);
            return {reply};
        }
        if (command.rfind(":Sr", 0) == 0) return {Lx200ParseRa(command.c_str() + 3, &targetRa_) ? "1" : "0"};
        if (command.rfind(":Sd", 0) == 0) return {Lx200ParseDec(command.c_str() + 3, &targetDec_) ? "1" : "0"};
        if (command == ":MS#") {
            if (outOfReach) return {"2Out of range#"};
            ra_ = targetRa_, dec_ = targetDec_;
            return {"0"};
        }
        if (command == ":CM#") {
            ra_ = targetRa_, dec_ = targetDec_;
            return {"Coordinates matched.#"};
        }
        if (command.rfind(":S", 0) == 0) return {"1"};
        return {};
    }

    std::mutex mutex_;
    double ra_ = 0, dec_ = 0.5, targetRa_ = 0, targetDec_ = 0;
    std::vector<std::string> commands_;
    ScriptedMount mount_;
};

// A preset of the LX200 protocol over the network to the scripted mount.
inline void UseLx200(app::EquipmentSettings& preset, const Lx200Mount& mount)
{
    preset.initForOther();
    preset.setDeviceProtocolType(1);
    preset.setDeviceCommIPAddress("127.0.0.1");
    preset.setDeviceCommPortNum(mount.port());
}

}  // namespace sessiontest
