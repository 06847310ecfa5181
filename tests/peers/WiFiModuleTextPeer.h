// A Wi-Fi module's command port on 127.0.0.1: it takes connections one at a time, echoes what it
// receives and answers each line ("$$$" counts as one) with the text a test's script gives for
// it ("$$$", which enters command mode, is answered without an echo). It keeps every line it received, so that a test sees exactly what went on the wire.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LoopbackListener.h"

class WiFiModuleTextPeer {
public:
    // lineFeedEnded: the module's lines end "\r\n" (else "\r").
    WiFiModuleTextPeer(std::function<std::string(const std::string&)> script, bool lineFeedEnded)
        : lineFeedEnded_(lineFeedEnded), script_(std::move(script))
    {
        listener_ = ListenOnLoopback(&port);
        thread_ = std::thread([this] { run(); });
    }
    ~WiFiModuleTextPeer()
    {
        stopping_ = true;
        thread_.join();
        close(listener_);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int connections() const { return connections_; }

    uint16_t port = 0;

private:
    void serve(int c)
    {
        std::string line;
        while (!stopping_) {
            pollfd watch{c, POLLIN, 0};
            if (poll(&watch, 1, 10) <= 0) continue;
            char ch;
            if (recv(c, &ch, 1, 0) != 1) return;
            line.push_back(ch);
            if (line != "$$$" && ch != '\r' && ch != '\n') continue;
            // Lines that end "\r\n" are whole at the "\n".
            if (ch == '\r' && lineFeedEnded_) continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                lines_.push_back(line);
            }
            // Command mode's "$$$" is not echoed; every line after it is.
            const std::string reply = (line == "$$$" ? "" : line) + script_(line);
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            line.clear();
        }
    }
    void run()
    {
        while (!stopping_) {
            pollfd watch{listener_, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0) continue;
            const int c = accept(listener_, nullptr, nullptr);
            if (c < 0) continue;
            connections_++;
            serve(c);
            close(c);
        }
    }

    const bool lineFeedEnded_;
    std::function<std::string(const std::string&)> script_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};
