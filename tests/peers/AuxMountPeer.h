// A mount on the AUX bus behind a Wi-Fi module, on 127.0.0.1: it takes one TCP connection at a
// time, reads AUX requests with the system's own packet classes, echoes each request as the
// module does and answers as the motor controllers do. The two axis motors (16, 17) and the focus
// motor (18) keep their own positions and slew towards a GoTo target at a finite rate; the focus
// motor calibrates in steps. Other devices are silent unless a test gives a canned reply. A test
// can make the next replies garbled, repeated, delayed or dropped, and reads the log of requests.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "AuxRecv.h"
#include "AuxSend.h"
#include "LoopbackListener.h"

class AuxMountPeer {
public:
    using Bytes = std::vector<uint8_t>;
    enum class Fault { None, Garble, Repeat, Delay, Drop };
    struct Axis {
        double position = 0;  // counts
        double target = 0;
        bool slewing = false;
        int moveRate = 0;  // signed, 0 stopped
        int backlash[2] = {0, 0};
        bool reverseApproach = false;
        int levelPolls = 0;  // level-done queries left until levelling ends
        double trackRate = 0;  // last tracking rate, arcseconds per second, signed (not applied)
    };
    struct Request {
        uint8_t destination, command;
        Bytes data;
    };

    AuxMountPeer()
    {
        listener_ = ListenOnLoopback(&port);
        thread_ = std::thread([this] { run(); });
    }
    ~AuxMountPeer()
    {
        stopping_ = true;
        thread_.join();
        close(listener_);
    }

    // The next count replies suffer the fault (Delay holds each for delayMs).
    void faultNext(Fault fault, int count = 1, int delayMs = 0)
    {
        std::lock_guard<std::mutex> lock(mutex);
        fault_ = fault;
        faultCount_ = count;
        delayMs_ = delayMs;
    }
    std::vector<Request> takeLog()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(log_, {});
    }

    uint16_t port = 0;
    std::mutex mutex;  // guards everything below while the peer runs
    Axis axes[3];  // 16, 17, 18
    double slewCountsPerSecond = 400000;
    int model = 20;
    int focusCalibrationStep = -1;  // -1 not calibrating, 0..12 second byte of command 43
    bool focusCalibrated = false;
    int32_t focusLimits[2] = {1000, 60000};
    std::map<std::pair<uint8_t, uint8_t>, Bytes> canned;
    Bytes starBlock;  // sent after the camera's reply to command 146
    std::string moduleText
        [3];  // device 181: ssid, pass, dcpass as stored (terminators included)  // (device, command) -> reply data

private:
    void advance(double seconds)
    {
        for (Axis& axis : axes) {
            if (axis.slewing) {
                const double step = slewCountsPerSecond * seconds;
                const double left = axis.target - axis.position;
                if (std::fabs(left) <= step) {
                    axis.position = axis.target;
                    axis.slewing = false;
                } else {
                    axis.position += left > 0 ? step : -step;
                }
            } else if (axis.moveRate != 0) {
                axis.position += axis.moveRate * 1000.0 * seconds;
            }
        }
    }

    static Bytes Position(double counts)
    {
        const auto c = static_cast<uint32_t>(std::lround(counts)) & 0xFFFFFF;
        return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
    }

    // The reply data, or false when the device stays silent.
    bool answer(const Request& r, Bytes& out)
    {
        const auto found = canned.find({r.destination, r.command});
        if (found != canned.end()) {
            out = found->second;
            return true;
        }
        if (r.destination == 0xB5 && r.command >= 23 && r.command <= 28 && !r.data.empty()) {
            // The module's text settings: writes of an offset and up to 9 bytes, reads of 8.
            std::string& text = moduleText[(r.command - 23) % 3];
            const size_t offset = r.data[0];
            if (r.command <= 25) {
                text.resize(std::max(text.size(), offset + r.data.size() - 1), '\0');
                std::copy(r.data.begin() + 1, r.data.end(), text.begin() + static_cast<long>(offset));
            } else {
                for (size_t i = offset; i < text.size() && i < offset + 8; i++) out.push_back(text[i]);
                if (out.size() < 8) out.push_back(0);
            }
            return true;
        }
        if (r.destination < 0x10 || r.destination > 0x12) return false;
        Axis& axis = axes[r.destination - 0x10];
        const Bytes& d = r.data;
        const auto pos24 = [&] { return d.size() >= 3 ? (d[0] << 16 | d[1] << 8 | d[2]) : 0; };
        switch (r.command) {
        case 1: out = Position(axis.position); return true;
        case 2:
        case 23:
            axis.target = pos24();
            axis.slewing = true;
            return true;
        case 4: axis.position = axis.target = pos24(); return true;
        case 5: out = {static_cast<uint8_t>(model), 0}; return true;
        case 6:
        case 7:
            // Rates in 1/1024 arcsecond per second; 0xFFFF.. are the special rate codes.
            if (d.size() == 3) axis.trackRate = (r.command == 6 ? 1 : -1) * pos24() / 1024.0;
            return true;
        case 11: axis.levelPolls = 2; return true;
        case 18: out = {static_cast<uint8_t>(axis.levelPolls == 0 || --axis.levelPolls == 0)}; return true;
        case 16:
        case 17:
            if (!d.empty()) axis.backlash[r.command - 16] = d[0];
            return true;
        case 19: out = {static_cast<uint8_t>(!axis.slewing)}; return true;
        case 36:
        case 37:
            axis.moveRate = d.empty() ? 0 : (r.command == 36 ? d[0] : -d[0]);
            axis.slewing = false;
            return true;
        case 42: focusCalibrationStep = !d.empty() && d[0] ? 0 : -1; return true;
        case 43:
            if (focusCalibrationStep >= 0 && ++focusCalibrationStep >= 12) {
                focusCalibrationStep = -1;
                focusCalibrated = true;
            }
            out = {static_cast<uint8_t>(focusCalibrated),
                   static_cast<uint8_t>(focusCalibrated ? 12 : std::max(focusCalibrationStep, 0))};
            return true;
        case 44:
            out = {};
            for (int32_t v : focusLimits)
                for (int i = 3; i >= 0; i--) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
            return true;
        case 64:
        case 65: out = {static_cast<uint8_t>(axis.backlash[r.command - 64])}; return true;
        case 252: out = {static_cast<uint8_t>(axis.reverseApproach)}; return true;
        case 253: axis.reverseApproach = !d.empty() && d[0]; return true;
        case 254: out = {7, 11}; return true;
        default: return true;
        }
    }

    void serve(int c)
    {
        Bytes frame;
        auto last = std::chrono::steady_clock::now();
        while (!stopping_) {
            pollfd watch{c, POLLIN, 0};
            if (poll(&watch, 1, 10) <= 0) continue;
            uint8_t byte;
            if (recv(c, &byte, 1, 0) != 1) return;
            if (frame.empty() && byte != 0x3B) continue;
            frame.push_back(byte);
            if (frame.size() < 2 || frame.size() < static_cast<size_t>(frame[1]) + 3) continue;
            const AuxRecv request(frame.data(), frame.size());
            const Bytes echo = std::exchange(frame, {});
            if (!request.valid) continue;
            Bytes wire = echo;  // the module echoes every request
            Fault fault = Fault::None;
            int delayMs = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                const auto now = std::chrono::steady_clock::now();
                advance(std::chrono::duration<double>(now - last).count());
                last = now;
                Request r{request.destination, request.command,
                          Bytes(request.data(), request.data() + request.dataCount)};
                log_.push_back(r);
                Bytes data;
                if (answer(r, data)) {
                    const AuxSend reply(r.command, data.size(), data.data(), r.destination, 0x20);
                    wire.insert(wire.end(), reply.wire(), reply.wire() + reply.wireLength());
                    if (r.destination == 0xB4 && r.command == 146)
                        wire.insert(wire.end(), starBlock.begin(), starBlock.end());
                }
                if (faultCount_ > 0) {
                    fault = fault_;
                    delayMs = delayMs_;
                    faultCount_--;
                }
            }
            if (fault == Fault::Drop) wire = echo;
            if (fault == Fault::Garble) wire.back() ^= 0x5A;
            if (fault == Fault::Repeat) {
                const Bytes reply(wire.begin() + static_cast<long>(echo.size()), wire.end());
                wire.insert(wire.end(), reply.begin(), reply.end());
            }
            if (fault == Fault::Delay) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            send(c, wire.data(), wire.size(), MSG_NOSIGNAL);
        }
    }

    void run()
    {
        while (!stopping_) {
            pollfd watch{listener_, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            serve(c);
            close(c);
        }
    }

    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    Fault fault_ = Fault::None;
    int faultCount_ = 0;
    int delayMs_ = 0;
    std::vector<Request> log_;
};
