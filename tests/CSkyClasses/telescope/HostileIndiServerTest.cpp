// INDI servers that misbehave on 127.0.0.1: one announcing devices without end (the client keeps a
// bounded number of device records and log lines, and the case ends within its time-out and 1 s),
// one announcing more devices than any set-up has (the client disconnects it), one that never
// confirms a site and time (the library's properties keep the server's values), one describing its
// driver only a moment after announcing the device (the list of telescopes waits for it),
// one announcing positions off the sky (the driver refuses each as a bad reply), one whose mount
// defines its properties only well after it reported itself connected (the capabilities still
// count them all), one defining a device's connection switch a while after announcing the device
// (the connect request waits for the switch).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CDeviceConnection.h"
#include "CINDIClient.h"

#include "CTelescope.h"
#include "IndiDriver.h"
#include "LoopbackListener.h"
#include "PeakMemory.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include <libindi/basedevice.h>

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

// The mount's driver description: a telescope (and guider) driver.
const std::string kMountDriverInfo =
    "<defTextVector device=\"Mount\" name=\"DRIVER_INFO\" label=\"Driver\" group=\"General\" state=\"Idle\" "
    "perm=\"ro\" timeout=\"60\"><defText name=\"DRIVER_NAME\" label=\"Name\">Mount</defText><defText "
    "name=\"DRIVER_EXEC\" label=\"Exec\">mount</defText><defText name=\"DRIVER_VERSION\" label=\"Version\">1.0"
    "</defText><defText name=\"DRIVER_INTERFACE\" label=\"Interface\">5</defText></defTextVector>\n";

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

// Reads what the client sends until received holds text after position from; the position past
// it, or npos when the client went or 30 s passed.
size_t ReadUntil(int client, std::string& received, size_t from, const std::string& text)
{
    char buffer[4096];
    for (const double deadline = GetTimeMs() + 30000; GetTimeMs() < deadline;) {
        const size_t found = received.find(text, from);
        if (found != std::string::npos) return found + text.size();
        pollfd readable{client, POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return std::string::npos;
        received.append(buffer, size_t(n));
    }
    return std::string::npos;
}

// As an INDI server does, definitions go out once the client asked for them: sent at once, they
// could reach the library before its connection was set up, which drops them. False when the
// client went first.
bool AwaitGetProperties(int client)
{
    std::string received;
    return ReadUntil(client, received, 0, "getProperties") != std::string::npos;
}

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

// Announces count devices (each with a coordinates property) in bursts, until the client goes.
void AnnounceDevices(int client, int count)
{
    if (!AwaitGetProperties(client)) return;
    std::string burst;
    for (int i = 0; i < count; i++) {
        burst += Coordinates("Device " + std::to_string(i), "1", "2");
        if (burst.size() > 1 << 16) {
            if (!SendAll(client, burst)) return;
            burst.clear();
        }
    }
    SendAll(client, burst);
}

using peakmemory::PeakResidentKilobytes;

}  // namespace

TEST(HostileIndiServer, DevicesWithoutEndKeepTheClientBounded)
{
    // 3,000 device definitions (200,000 took the client to 988 MB, each one logged): the client
    // keeps kMaxDevices records and 200 log lines; the process grows by less than 64 MB.
    constexpr int kDevices = 3000;
    ScriptedIndiServer server([](int client) { AnnounceDevices(client, kDevices); });
    const long before = PeakResidentKilobytes();
    const double start = GetTimeMs();
    CINDIClient* client = GetIndiClient("127.0.0.1", server.port);
    ASSERT_TRUE(client->connectWithTimeout(2));
    for (const double deadline = GetTimeMs() + 20000; client->deviceCount() < kDevices && GetTimeMs() < deadline;)
        SleepMs(20);
    EXPECT_EQ(client->deviceCount(), kDevices);
    EXPECT_LE(client->recordCount(), CINDIClient::kMaxDevices);
    // A bound for the plain allocator: under AddressSanitizer the peak holds its shadow and quarantine.
    if (!peakmemory::kUnderSanitizer) EXPECT_LT(PeakResidentKilobytes() - before, 64 * 1024) << "kB";
    client->disconnectServer();
    EXPECT_LT(GetTimeMs() - start, 21000);
}

TEST(HostileIndiServer, AServerAnnouncingTooManyDevicesIsDisconnected)
{
    // The INDI library's own device list has no bound: 20,000 devices grow the process by about
    // 100 MB. Past kMaxServerDevices the client disconnects, so the list stops near the bound; the
    // process grows by less than 40 MB.
    constexpr int kDevices = 20000;
    ScriptedIndiServer server([](int client) { AnnounceDevices(client, kDevices); });
    const long before = PeakResidentKilobytes();
    const double start = GetTimeMs();
    CINDIClient* client = GetIndiClient("127.0.0.1", server.port);
    ASSERT_TRUE(client->connectWithTimeout(2));
    // Disconnected: the library has let go of its devices and told the client.
    for (const double deadline = GetTimeMs() + 20000;
         (client->isServerConnected() || client->recordCount() > 0) && GetTimeMs() < deadline;)
        SleepMs(20);
    EXPECT_FALSE(client->isServerConnected());
    EXPECT_TRUE(client->disconnectedForTooManyDevices());
    EXPECT_EQ(client->recordCount(), 0u);
    // The library keeps what it read before the disconnection: about the bound, not 20,000.
    EXPECT_LT(client->getDevices().size(), size_t(2 * CINDIClient::kMaxServerDevices));
    if (!peakmemory::kUnderSanitizer) EXPECT_LT(PeakResidentKilobytes() - before, 40 * 1024) << "kB";
    EXPECT_LT(GetTimeMs() - start, 21000);
}

TEST(HostileIndiServer, SiteAndTimeGoOutInCopiesAndLeaveTheLibrarysPropertiesAlone)
{
    // The library's thread writes a device's properties as the server reports them; a driver that
    // wrote its values into the same vectors raced it. The site and time go out in copies: sent
    // to a server that never confirms them, the library's properties still hold what the server
    // said, while the server received the new values.
    const std::string definitions =
        "<defNumberVector device=\"Mount\" name=\"GEOGRAPHIC_COORD\" label=\"Site\" group=\"Site\" state=\"Idle\""
        " perm=\"rw\" timeout=\"60\"><defNumber name=\"LAT\" label=\"Lat\" format=\"%g\" min=\"-90\" max=\"90\""
        " step=\"0\">10</defNumber><defNumber name=\"LONG\" label=\"Lon\" format=\"%g\" min=\"0\" max=\"360\""
        " step=\"0\">20</defNumber></defNumberVector>\n"
        "<defTextVector device=\"Mount\" name=\"TIME_UTC\" label=\"Time\" group=\"Site\" state=\"Idle\" perm=\"rw\""
        " timeout=\"60\"><defText name=\"UTC\" label=\"UTC\">2000-01-01T00:00:00</defText><defText name=\"OFFSET\""
        " label=\"Offset\">5</defText></defTextVector>\n";
    std::string received;
    std::atomic<bool> done{false};
    ScriptedIndiServer server([&](int client) {
        if (ReadUntil(client, received, 0, "getProperties") == std::string::npos) return;
        if (!SendAll(client, definitions)) return;
        char buffer[4096];
        // What the client sends, until both settings came (or 30 s passed).
        for (const double deadline = GetTimeMs() + 30000; GetTimeMs() < deadline;) {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 100) <= 0) continue;
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.append(buffer, size_t(n));
            if (received.find("</newTextVector>") != std::string::npos &&
                received.find("</newNumberVector>") != std::string::npos)
                break;
        }
        done = true;
    });
    CINDIClient* client = GetIndiClient("127.0.0.1", server.port);
    ASSERT_TRUE(client->connectWithTimeout(2));
    auto property = [&] { return client->getDevice("Mount").getText("TIME_UTC"); };
    for (const double deadline = GetTimeMs() + 30000; !property().isValid() && GetTimeMs() < deadline;) SleepMs(20);
    ASSERT_TRUE(property().isValid());

    CTelescope t;
    t.scopeId = 1001;
    t.protocolId = 1001;
    t.setHost("127.0.0.1", server.port);
    t.deviceName = "Mount";
    EXPECT_EQ(t.setSiteAndTime(2460677.25, 1.0 / 24, 13.4 * M_PI / 180, 52.5 * M_PI / 180), ScopeSuccess);
    for (const double deadline = GetTimeMs() + 30000; !done && GetTimeMs() < deadline;) SleepMs(20);
    EXPECT_NE(received.find("2025-01-01T18:00:00Z"), std::string::npos) << received;
    EXPECT_NE(received.find("52.5"), std::string::npos) << received;

    INDI::BaseDevice device = client->getDevice("Mount");
    INDI::PropertyNumber site = device.getNumber("GEOGRAPHIC_COORD");
    INDI::PropertyText time = device.getText("TIME_UTC");
    ASSERT_TRUE(site.isValid() && time.isValid());
    EXPECT_EQ(site.findWidgetByName("LAT")->getValue(), 10);
    EXPECT_EQ(site.findWidgetByName("LONG")->getValue(), 20);
    EXPECT_STREQ(time.findWidgetByName("UTC")->getText(), "2000-01-01T00:00:00");
    EXPECT_STREQ(time.findWidgetByName("OFFSET")->getText(), "5");
    client->disconnectServer();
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
        if (!AwaitGetProperties(client)) return;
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

namespace {

std::string SwitchVector(const char* kind, const char* name, const std::vector<std::string>& members, const char* on,
                         const char* state)
{
    const bool define = std::string(kind) == "def";
    std::string text = std::string("<") + kind + "SwitchVector device=\"Mount\" name=\"" + name + "\" state=\"" +
                       state + "\"" + (define ? " label=\"x\" group=\"Main\" perm=\"rw\" rule=\"OneOfMany\"" : "") +
                       ">";
    for (const std::string& member : members)
        text += std::string("<") + (define ? "defSwitch" : "oneSwitch") + " name=\"" + member + "\">" +
                (member == on ? "On" : "Off") + "</" + (define ? "defSwitch" : "oneSwitch") + ">";
    return text + "</" + kind + "SwitchVector>\n";
}

}  // namespace

TEST(HostileIndiServer, DefinitionsArrivingAfterTheConnectionStillMakeTheCapabilities)
{
    // A real mount reports itself connected, then defines its coordinates and, after them, its
    // site, time, park and motion properties, from which the telescope's capabilities are read. On
    // a loaded machine those later definitions were still on their way when the driver read them
    // (0x7BC of the simulator's 0x7FF). This mount holds them back until the client sends its next
    // request: the driver must not read the capabilities before it has them all.
    const std::string connected = SwitchVector("set", "CONNECTION", {"CONNECT", "DISCONNECT"}, "CONNECT", "Ok");
    const std::string later =
        "<defTextVector device=\"Mount\" name=\"TIME_UTC\" label=\"Time\" group=\"Site\" state=\"Idle\" "
        "perm=\"rw\" timeout=\"60\"><defText name=\"UTC\" label=\"UTC\">2000-01-01T00:00:00</defText>"
        "<defText name=\"OFFSET\" label=\"Offset\">0</defText></defTextVector>\n"
        "<defNumberVector device=\"Mount\" name=\"GEOGRAPHIC_COORD\" label=\"Site\" group=\"Site\" state=\"Idle\""
        " perm=\"rw\" timeout=\"60\"><defNumber name=\"LAT\" label=\"Lat\" format=\"%g\" min=\"-90\" max=\"90\""
        " step=\"0\">10</defNumber><defNumber name=\"LONG\" label=\"Lon\" format=\"%g\" min=\"0\" max=\"360\""
        " step=\"0\">20</defNumber></defNumberVector>\n" +
        SwitchVector("def", "ON_COORD_SET", {"TRACK", "SLEW", "SYNC"}, "TRACK", "Idle") +
        SwitchVector("def", "TELESCOPE_PARK", {"PARK", "UNPARK"}, "UNPARK", "Idle") +
        SwitchVector("def", "TELESCOPE_ABORT_MOTION", {"ABORT"}, "", "Idle") +
        SwitchVector("def", "TELESCOPE_TRACK_STATE", {"TRACK_ON", "TRACK_OFF"}, "TRACK_OFF", "Idle") +
        SwitchVector("def", "TELESCOPE_MOTION_NS", {"MOTION_NORTH", "MOTION_SOUTH"}, "", "Idle") +
        SwitchVector("def", "TELESCOPE_SLEW_RATE", {"1x", "2x", "3x", "4x"}, "1x", "Idle");
    std::string received;
    ScriptedIndiServer server([&](int client) {
        size_t at = ReadUntil(client, received, 0, "getProperties");
        if (at == std::string::npos ||
            !SendAll(client, SwitchVector("def", "CONNECTION", {"CONNECT", "DISCONNECT"}, "DISCONNECT", "Idle")))
            return;
        at = ReadUntil(client, received, at, "</newSwitchVector>");
        if (at == std::string::npos || !SendAll(client, connected + Coordinates("Mount", "1", "2"))) return;
        // The rest only once the client asked something more, then the answer to that.
        at = ReadUntil(client, received, at, "</newSwitchVector>");
        if (at != std::string::npos) SendAll(client, later + connected);
    });
    CTelescope t;
    t.scopeId = 1001;
    t.protocolId = 1001;
    t.setHost("127.0.0.1", server.port);
    t.deviceName = "Mount";
    t.timeoutMs = 30000;  // a bound only: a loaded machine may take seconds to pass the messages
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    EXPECT_EQ(t.capabilities, 0x7FFu);
    t.indiClient()->disconnectServer();
}

TEST(HostileIndiServer, TheTelescopeListWaitsForTheDriversDescription)
{
    // A server announces a device with its first property and describes its driver (the device's
    // kind) a moment later: the list of the server's telescopes waits for the description.
    ScriptedIndiServer server([](int client) {
        if (!AwaitGetProperties(client) ||
            !SendAll(client, SwitchVector("def", "CONNECTION", {"CONNECT", "DISCONNECT"}, "DISCONNECT", "Idle")))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SendAll(client, kMountDriverInfo);
    });
    CDeviceConnection link(1001, "127.0.0.1", server.port);
    link.timeoutMs = 30000;  // a bound only
    std::vector<CDeviceConfig> found;
    ASSERT_EQ(link.findIndiTelescopes(found), ScopeSuccess);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].deviceName, "Mount");
    link.closeLink();
}

TEST(HostileIndiServer, TheConnectRequestWaitsForTheConnectionSwitch)
{
    // A server announces a device with its driver's description and defines its connection switch
    // a while later: the connect request, which goes out on that switch, waits for it (sent
    // before, it would be dropped and the mount never connect).
    std::string received;
    ScriptedIndiServer server([&](int client) {
        size_t at = ReadUntil(client, received, 0, "getProperties");
        if (at == std::string::npos || !SendAll(client, kMountDriverInfo)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        if (!SendAll(client, SwitchVector("def", "CONNECTION", {"CONNECT", "DISCONNECT"}, "DISCONNECT", "Idle")))
            return;
        const std::string connected = SwitchVector("set", "CONNECTION", {"CONNECT", "DISCONNECT"}, "CONNECT", "Ok");
        at = ReadUntil(client, received, at, "</newSwitchVector>");
        if (at == std::string::npos || !SendAll(client, connected + Coordinates("Mount", "1", "2"))) return;
        at = ReadUntil(client, received, at, "</newSwitchVector>");
        if (at != std::string::npos) SendAll(client, connected);
    });
    CTelescope t;
    t.scopeId = 1001;
    t.protocolId = 1001;
    t.setHost("127.0.0.1", server.port);
    t.deviceName = "Mount";
    t.timeoutMs = 30000;  // a bound only
    EXPECT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    t.indiClient()->disconnectServer();
}
