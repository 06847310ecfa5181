// indiserver running the simulator telescope at a free port of 127.0.0.1, in its own process
// group so that the server and its driver end together. The driver keeps its configuration under
// HOME: a folder of the test's own. kill() ends it mid-session and start() brings it back on the
// same port. Nothing runs when indiserver is not installed (running stays false).
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

class IndiServerPeer {
public:
    static constexpr const char* kSimulator = "Telescope Simulator";

    IndiServerPeer()
    {
        if (access("/usr/bin/indiserver", X_OK) != 0 || access("/usr/bin/indi_simulator_telescope", X_OK) != 0) return;
        port = FreePort();
        home_ = testing::TempDir() + "indi-home-" + std::to_string(port);
        mkdir(home_.c_str(), 0700);
        start();
    }
    ~IndiServerPeer()
    {
        kill();
        if (home_.empty()) return;
        std::error_code error;
        std::filesystem::remove_all(home_, error);
    }
    IndiServerPeer(const IndiServerPeer&) = delete;
    IndiServerPeer& operator=(const IndiServerPeer&) = delete;

    // Starts the server (again) and waits up to 10 s for it to accept connections.
    bool start()
    {
        if (port == 0) return false;
        const std::string portText = std::to_string(port);
        const std::string fifo = (std::filesystem::temp_directory_path() / ("zenithara-indi-" + portText)).string();
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            setenv("HOME", home_.c_str(), 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl("/usr/bin/indiserver", "indiserver", "-p", portText.c_str(), "-u", fifo.c_str(),
                  "indi_simulator_telescope", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && !running; i++) {
            running = Accepts(port);
            if (!running) usleep(50000);
        }
        return running;
    }

    // Ends the server and its driver at once.
    void kill()
    {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        running = false;
    }

    uint16_t port = 0;
    bool running = false;

private:
    static uint16_t FreePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        close(s);
        return ntohs(address.sin_port);
    }
    static bool Accepts(uint16_t port)
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(s);
        return ok;
    }

    std::string home_;
    pid_t pid_ = -1;
};
