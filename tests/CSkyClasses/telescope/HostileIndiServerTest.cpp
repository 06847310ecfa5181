// INDI servers that misbehave on 127.0.0.1: one announcing devices without end (the client keeps a
// bounded number of device records and log lines, and the case ends within its time-out and 1 s),
// one announcing positions off the sky (the driver refuses each as a bad reply).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "CINDIClient.h"
#include "CTelescope.h"
#include "IndiDriver.h"
#include "LoopbackListener.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

// A mount's coordinates property of the device, with the values given as text.
std::string Coordinates(const std::string& device, const std::string& ra, const std::string& dec)
{
    return "<defNumberVector device=\"" + device +
           "\" name=\"EQUATORIAL_EOD_COORD\" label=\"Eq\" group=\"Main\" state=\"Idle\" perm=\"rw\" timeout=\"60\">"
           "<defNumber name=\"RA\" label=\"RA\" format=\"%010.6m\" min=\"0\" max=\"24\" step=\"0\">" +
           ra +
           "</defNumber><defNumber name=\"DEC\" label=\"Dec\" format=\"%010.6m\" min=\"-90\" max=\"90\" step=\"0\">" +
           dec + "</defNumber></defNumberVector>\n";
}

// Accepts one client and sends it the stream (made on its thread), then keeps the connection
// open until stopped.
class ScriptedIndiServer {
public:
    explicit ScriptedIndiServer(std::function<void(int client)> stream) : stream_(std::move(stream))
    {
        listener_ = ListenOnLoopback(&port);
        thread_ = std::thread([this] { run(); });
    }
    ~ScriptedIndiServer()
    {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    uint16_t port = 0;

private:
    void run()
    {
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        stream_(client);
        while (!stopping_) usleep(20000);
        close(client);
    }
    std::function<void(int)> stream_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

bool SendAll(int socket, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(HostileIndiServer, DevicesWithoutEndKeepTheClientBounded)
{
    // 3,000 device definitions (200,000 took the client to 988 MB, each one logged): the client
    // keeps kMaxDevices records and 200 log lines; the process grows by less than 64 MB.
    constexpr int kDevices = 3000;
    ScriptedIndiServer server([](int client) {
        std::string burst;
        for (int i = 0; i < kDevices; i++) {
            burst += Coordinates("Device " + std::to_string(i), "1", "2");
            if (burst.size() > 1 << 16) {
                if (!SendAll(client, burst)) return;
                burst.clear();
            }
        }
        SendAll(client, burst);
    });
    const long before = PeakResidentKilobytes();
    const double start = GetTimeMs();
    CINDIClient* client = GetIndiClient("127.0.0.1", server.port);
    ASSERT_TRUE(client->connectWithTimeout(2));
    for (const double deadline = GetTimeMs() + 20000; client->deviceCount() < kDevices && GetTimeMs() < deadline;)
        SleepMs(20);
    EXPECT_EQ(client->deviceCount(), kDevices);
    EXPECT_LE(client->recordCount(), CINDIClient::kMaxDevices);
    EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024) << "kB";
    client->disconnectServer();
    EXPECT_LT(GetTimeMs() - start, 21000);
}

TEST(HostileIndiServer, PositionsOffTheSkyAreBadReplies)
{
    // Right ascension in hours (within a day either way) and declination in degrees, as numbers and
    // as sexagesimal text.
    const struct {
        const char* ra;
        const char* dec;
        int result;
    } cases[] = {{"1.5", "41", ScopeSuccess}, {"1e300", "2", ScopeBadReply},    {"1", "1000", ScopeBadReply},
                 {"-0.5", "2", ScopeSuccess}, {"99:99:99", "2", ScopeBadReply}, {"1", "-999:00:00", ScopeBadReply},
                 {"nan", "2", ScopeBadReply}, {"1", "-inf", ScopeBadReply}};
    constexpr int kCases = int(sizeof cases / sizeof cases[0]);
    ScriptedIndiServer server([&](int client) {
        for (int i = 0; i < kCases; i++)
            SendAll(client, Coordinates("Mount " + std::to_string(i), cases[i].ra, cases[i].dec));
    });
    CINDIClient* client = GetIndiClient("127.0.0.1", server.port);
    ASSERT_TRUE(client->connectWithTimeout(2));
    for (const double deadline = GetTimeMs() + 10000; client->deviceCount() < kCases && GetTimeMs() < deadline;)
        SleepMs(20);
    ASSERT_EQ(client->deviceCount(), kCases);
    for (int i = 0; i < kCases; i++) {
        CTelescope t;
        t.scopeId = 1001;
        t.protocolId = 1001;
        t.setHost("127.0.0.1", server.port);
        t.deviceName = "Mount " + std::to_string(i);
        t.setJulianDate(2460677.25);
        const auto state = client->deviceState(t.deviceName);
        for (const double deadline = GetTimeMs() + 5000; !(state && state->coordinatesValid) && GetTimeMs() < deadline;)
            SleepMs(20);
        double ra = 0, dec = 0;
        EXPECT_EQ(IndiGetRaDec(t, &ra, &dec), cases[i].result) << cases[i].ra << " " << cases[i].dec;
        if (cases[i].result == ScopeSuccess) EXPECT_TRUE(std::isfinite(ra) && std::isfinite(dec));
    }
    client->disconnectServer();
}
