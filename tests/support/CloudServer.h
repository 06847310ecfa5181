// The object server that the cloud tests run against: scripts/cloud-server started by CTest's
// fixture, with its state folder in ZENITHARA_CLOUD_STATE. Helpers configure a client for it,
// make fresh users, wait on the main run loop, and stop, kill or restart the server's parts.
#pragma once

#include "MissingPeer.h"
#include <Client.h>
#include <RunLoop.h>
#include <User.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cloudtest {

inline std::string stateFolder()
{
    const char* s = std::getenv("ZENITHARA_CLOUD_STATE");
    return s ? s : "";
}

inline std::map<std::string, std::string> serverEnv()
{
    std::map<std::string, std::string> env;
    std::ifstream in(stateFolder() + "/server.env");
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

inline bool serverAvailable() { return !serverEnv().empty(); }

// A TCP port of 127.0.0.1 free at the moment of asking, for a server or sink the test starts.
inline int freeLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

// Runs scripts/cloud-server with the command; true when it succeeded.
inline bool serverCommand(const std::string& command)
{
    std::string line = "ZENITHARA_CLOUD_STATE='" + stateFolder() + "' '" + ZENITHARA_SOURCE_DIR +
                       "/scripts/cloud-server' " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

// The standard output of a shell command.
inline std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Runs scripts/seed-sky-events with the arguments (publishes sky events and sets configuration
// values with the master key); its standard output.
inline std::string seedSkyEvents(const std::string& arguments)
{
    return commandOutput("ZENITHARA_CLOUD_STATE='" + stateFolder() + "' '" + ZENITHARA_SOURCE_DIR +
                         "/scripts/seed-sky-events' " + arguments);
}

// A configuration of the test server with a local datastore at path (none when empty).
inline cloud::Client::Configuration configuration(const std::string& storePath)
{
    auto env = serverEnv();
    cloud::Client::Configuration c;
    c.server = env["ZN_CLOUD_SERVER_URL"];
    c.applicationId = env["ZN_CLOUD_APP_ID"];
    c.clientKey = env["ZN_CLOUD_CLIENT_KEY"];
    c.localDatastorePath = storePath;
    c.retryDelay = 0.2;
    return c;
}

// The temporary folders this process made, removed when it ends (CTest runs each case in a process
// of its own, so nothing of a case outlives it).
class TemporaryFolders {
public:
    static TemporaryFolders& shared()
    {
        static TemporaryFolders folders;
        return folders;
    }
    std::string make()
    {
        // Under the temporary folder the test run names ($TMPDIR), which `make test` removes.
        std::error_code error;
        std::string folder = (std::filesystem::temp_directory_path(error) / "zenithara-cloud-test-XXXXXX").string();
        if (error || !mkdtemp(folder.data())) return "";
        made_.emplace_back(folder);
        return folder;
    }
    ~TemporaryFolders()
    {
        std::error_code error;
        for (const auto& folder : made_) std::filesystem::remove_all(folder, error);
    }

private:
    std::vector<std::string> made_;
};

// A new file path in a fresh temporary folder.
inline std::string temporaryStore(const std::string& name = "store.sqlite")
{
    std::string folder = TemporaryFolders::shared().make();
    if (folder.empty()) return "";
    return folder + "/" + name;
}

inline std::string uniqueName(const std::string& prefix)
{
    static std::mt19937_64 engine{std::random_device{}()};
    return prefix + std::to_string(engine() % 1000000000000ull);
}

// Waits on the main run loop (real time) until done holds; fails the test after timeout.
inline bool waitFor(const std::function<bool()>& done, double timeout = 60)
{
    bool ok = fnd::RunLoop::main().runUntil(done, timeout);
    EXPECT_TRUE(ok) << "timed out";
    return ok;
}

// Signs up a new user (made current) and returns it.
inline cloud::User::Ptr signUp(const std::string& prefix = "user", const std::string& password = "secret-pw")
{
    auto user = cloud::User::create();
    user->setUsername(uniqueName(prefix));
    user->setPassword(password);
    bool finished = false, ok = false;
    user->signUpInBackground([&](bool success, const fnd::Error* error) {
        ok = success;
        finished = true;
        EXPECT_EQ(error, nullptr) << (error ? error->message : "");
    });
    waitFor([&] { return finished; });
    return ok ? user : nullptr;
}

}  // namespace cloudtest

// Skips a test when no server was started (the fixture failed or the test runs alone).
#define REQUIRE_CLOUD_SERVER()                                                                            \
    do {                                                                                                  \
        if (!cloudtest::serverAvailable())                                                                \
            SKIP_MISSING_PEER()                                                                           \
                << "no object server (ZENITHARA_CLOUD_STATE): run through ctest or scripts/cloud-server"; \
    } while (0)

// Skips without a server, or when the main loop's clock is virtual (the client's retries wait on
// it, and a test of the same program may have made it virtual for good; ctest runs each test in a
// process of its own); gives the test a fresh home folder.
#define PREPARE_REAL_CLOCK_CLOUD_TEST()                                                                           \
    do {                                                                                                          \
        REQUIRE_CLOUD_SERVER();                                                                                   \
        if (fnd::RunLoop::main().usesVirtualClock())                                                              \
            SKIP_MISSING_PEER() << "the main loop runs on a virtual clock: run this test alone or through ctest"; \
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);                                   \
    } while (0)
