// A sharing user in a second process (relayo_sharer_peer): its output lines, read on a thread of
// their own while this process's main loop runs.
#pragma once

#include <RunLoop.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace cloudtest {

class SharerProcess {
public:
    // Starts the peer program: a new user of that name, its local datastore at store, slewing for
    // the seconds given; what it writes to its error stream is dropped.
    SharerProcess(const std::string& peer, const std::string& store, const std::string& username, double seconds)
        : pipe_(popen(
              ("'" + peer + "' '" + store + "' '" + username + "' " + std::to_string(seconds) + " 2>/dev/null").c_str(),
              "r"))
    {
        if (pipe_)
            reader_ = std::thread([this] {
                char line[512];
                while (fgets(line, sizeof line, pipe_)) {
                    std::lock_guard<std::mutex> hold(lock_);
                    lines_.emplace_back(line, strcspn(line, "\n"));
                }
                std::lock_guard<std::mutex> hold(lock_);
                ended_ = true;
            });
    }
    ~SharerProcess() { finish(); }
    SharerProcess(const SharerProcess&) = delete;
    SharerProcess& operator=(const SharerProcess&) = delete;
    // The next line, the main loop running until it comes; empty at the end or after the timeout.
    std::string next(double timeout = 60)
    {
        std::string line;
        fnd::RunLoop::main().runUntil(
            [&] {
                std::lock_guard<std::mutex> hold(lock_);
                if (lines_.empty()) return ended_;
                line = lines_.front();
                lines_.pop_front();
                return true;
            },
            timeout);
        return line;
    }
    int finish()
    {
        if (reader_.joinable()) reader_.join();
        const int status = pipe_ ? pclose(pipe_) : -1;
        pipe_ = nullptr;
        return status;
    }

private:
    FILE* pipe_;
    std::thread reader_;
    std::mutex lock_;
    std::deque<std::string> lines_;
    bool ended_ = false;
};

}  // namespace cloudtest
