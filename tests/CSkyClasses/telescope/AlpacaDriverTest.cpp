// The ASCOM Alpaca telescope driver against the scripted Alpaca server of tests/peers on loopback:
// every operation is checked on the server's simulated mount, its error numbers reach the
// driver's result and last error number, and a slow or silent server ends within the time-out.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "AlpacaDriver.h"
#include "AlpacaServerPeer.h"
#include "CTelescope.h"
#include "NetworkDiscovery.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

constexpr double kDegree = M_PI / 180;
// M31, J2000: 00h 42m 44.3s, +41 16' 09".
constexpr double kM31Hours = (42 * 60 + 44.3) / 3600.0;
constexpr double kM31Degrees = 41 + 16 / 60.0 + 9 / 3600.0;

void Configure(CTelescope& t, const AlpacaServerPeer& server)
{
    t.scopeId = 1000;
    t.protocolId = 1000;
    t.deviceType = "telescope";
    t.deviceName = "Loopback Mount";
    t.deviceNumber = 0;
    t.setHost("127.0.0.1", server.port);
    t.timeoutMs = 2000;
    t.setSite(-110 * kDegree, 35 * kDegree, -7.0 / 24);
    t.setJulianDate(2460677.25);
}

template <typename Condition>
bool WaitFor(Condition condition, double seconds)
{
    for (const double deadline = GetTimeMs() + seconds * 1000; GetTimeMs() < deadline; SleepMs(20))
        if (condition()) return true;
    return condition();
}

}  // namespace

TEST(AlpacaDriver, PicksAxisRates)
{
    using nlohmann::json;
    auto range = [](double minimum, double maximum) { return json{{"Minimum", minimum}, {"Maximum", maximum}}; };
    const struct {
        json ranges;
        int result;
        double rates[4];
    } cases[] = {
        // Arrays of one range are written json::array({...}): json{x} is x itself with clang and
        // an array with g++. Fixed rates, the zero range dropped: n = 4.
        {json{range(0, 0), range(4, 4), range(0.5, 0.5), range(2, 2), range(1, 1)}, 0, {1, 2, 4, 4}},
        {json::array({range(0, 10)}), 0, {0.008333333333333333, 0.13333333333333333, 2.0, 8.0}},
        // 0 to 4: the fourth entry comes from the third set.
        {json::array({range(0, 4)}), 0, {0.008333333333333333, 0.13333333333333333, 2.0, 3.4}},
        // 0 to 3: no set's fourth rate fits.
        {json::array({range(0, 3)}), ScopeCommandNotSupported, {}},
        {json::array(), ScopeCommandNotSupported, {}},
        {json::array({range(0, 0)}), ScopeCommandNotSupported, {}},
        {json::array({json{{"Minimum", 1}}}), ScopeCommandNotSupported, {}},
        {json{{"Minimum", 0}}, ScopeCommandNotSupported, {}},
    };
    for (const auto& c : cases) {
        double rates[5] = {-1, -1, -1, -1, -1};
        EXPECT_EQ(AlpacaPickAxisRates(c.ranges, rates), c.result) << c.ranges;
        if (c.result != 0) continue;
        EXPECT_EQ(rates[0], 0);
        for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(rates[i + 1], c.rates[i]) << c.ranges << " entry " << i + 1;
    }
}

TEST(AlpacaDriver, OperatesTheScriptedMount)
{
    AlpacaServerPeer server;
    CTelescope t;
    Configure(t, server);
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    // Equatorial slews and syncs, park, tracking and axis motion with usable rates.
    EXPECT_EQ(t.capabilities, 0x1u | 0x2 | 0x4 | 0x10 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400);
    EXPECT_EQ(t.mountType, 2);  // German equatorial
    EXPECT_EQ(t.alpacaOfDate, 0u);  // the server works in J2000
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        EXPECT_TRUE(server.connected);
        EXPECT_TRUE(server.tracking);
    }

    // GoTo M31: the mount slews there and the slewing flag drops once it has arrived.
    server.takeRequests();
    ASSERT_EQ(t.gotoRaDec(kM31Hours * 15 * kDegree, kM31Degrees * kDegree), ScopeSuccess);
    EXPECT_TRUE(t.isSlewing);
    double ra = 0, dec = 0;
    EXPECT_TRUE(WaitFor([&] { return t.getRaDec(&ra, &dec) == ScopeSuccess && !t.isSlewing; }, 10));
    // Coordinates go out with "%e": six decimals of the mantissa.
    EXPECT_NEAR(ra / kDegree / 15, kM31Hours, 1e-5);
    EXPECT_NEAR(dec / kDegree, kM31Degrees, 1e-5);

    // Sync half a degree north: the mount takes the position.
    ASSERT_EQ(t.syncRaDec(kM31Hours * 15 * kDegree, (kM31Degrees + 0.5) * kDegree), ScopeSuccess);
    ASSERT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    EXPECT_NEAR(dec / kDegree, kM31Degrees + 0.5, 1e-5);

    // Abort mid-slew: a GoTo 90 degrees away, stopped at once, ends far short of it.
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        server.slewDegreesPerSecond = 5;
    }
    ASSERT_EQ(t.gotoRaDec((kM31Hours + 6) * 15 * kDegree, -10 * kDegree), ScopeSuccess);
    server.takeRequests();
    EXPECT_EQ(t.stop(), ScopeSuccess);
    EXPECT_EQ(server.takeRequests(), std::vector<std::string>{"PUT abortslew"});
    ASSERT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    EXPECT_FALSE(t.isSlewing);
    EXPECT_GT(std::abs(ra / kDegree / 15 - (kM31Hours + 6)), 4);

    // Manual motion at index 3 (2 degrees per second), west is negative; a stop while not
    // slewing stops both axes.
    EXPECT_EQ(t.setSlewRate(3), ScopeSuccess);
    EXPECT_EQ(t.move(CTelescope::West, true), ScopeSuccess);
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        EXPECT_EQ(server.axisRate[0], -2.0);
    }
    server.takeRequests();
    EXPECT_EQ(t.stop(), ScopeSuccess);
    EXPECT_EQ(server.takeRequests(), (std::vector<std::string>{"PUT moveaxis", "PUT moveaxis"}));
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        EXPECT_EQ(server.axisRate[0], 0.0);
        EXPECT_EQ(server.axisRate[1], 0.0);
    }

    // Tracking off, then site and time (2025 January 1, 18:00 UT at 110 west, 35 north).
    EXPECT_EQ(t.setTracking(false), ScopeSuccess);
    EXPECT_EQ(t.sendTimeAndLocation(false, 2460677.25, -7.0 / 24, -110 * kDegree, 35 * kDegree), ScopeSuccess);
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        EXPECT_FALSE(server.tracking);
        EXPECT_DOUBLE_EQ(server.siteLongitude, -110);
        EXPECT_DOUBLE_EQ(server.siteLatitude, 35);
        EXPECT_EQ(server.utcDate, "2025-01-01T18:00:00Z");
    }
    EXPECT_EQ(t.close(), ScopeSuccess);
}

TEST(AlpacaDriver, ServerErrorNumbersReachTheDriver)
{
    // A device error is -14 with the server's number kept.
    {
        AlpacaServerPeer server;
        CTelescope t;
        Configure(t, server);
        ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
        server.notImplemented.insert("slewtocoordinatesasync");
        EXPECT_EQ(t.gotoRaDec(1.0, 0.5), ScopeBadReply);
        EXPECT_EQ(t.lastErrorNumber, 0x400);
        EXPECT_FALSE(t.isSlewing);

        // A mount without right ascension is read through its horizon position.
        server.notImplemented = {"rightascension"};
        double ra = 0, dec = 0;
        EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
        double azimuth, altitude;
        t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
        EXPECT_NEAR(azimuth / kDegree, 180, 1e-6);
        EXPECT_NEAR(altitude / kDegree, 45, 1e-6);

        // Any other failed read is the result.
        server.notImplemented = {"tracking"};
        EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeBadReply);
        EXPECT_EQ(t.lastErrorNumber, 0x400);
    }
    // An equatorial system other than of date or J2000 fails the open.
    {
        AlpacaServerPeer server;
        server.equatorialSystem = 0;
        CTelescope t;
        Configure(t, server);
        EXPECT_EQ(t.open(nullptr, nullptr), ScopeCommandNotSupported);
        // A failed open leaves the telescope unconnected: opening again asks the server again.
        EXPECT_FALSE(t.connected);
        EXPECT_EQ(t.open(nullptr, nullptr), ScopeCommandNotSupported);
    }
    // Rates that fit no candidate set withhold the motion capabilities, nothing more.
    {
        AlpacaServerPeer server;
        server.axisRates = nlohmann::json::array({{{"Minimum", 0.0}, {"Maximum", 3.0}}});
        server.equatorialSystem = 1;
        CTelescope t;
        Configure(t, server);
        ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
        EXPECT_EQ(t.capabilities & (0x80 | 0x200 | 0x400), 0u);
        EXPECT_EQ(t.alpacaOfDate, 1u);
    }
}

TEST(AlpacaDriver, PlacesAndNumbersOutOfRangeAreBadReplies)
{
    AlpacaServerPeer server;
    server.alignmentMode = 2;
    CTelescope t;
    Configure(t, server);
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    double ra = 0, dec = 0;
    ASSERT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    const double keptRa = ra, keptDec = dec;
    const std::pair<double, double> places[] = {{3.0, 1000.0}, {1e300, 20.0}, {-30.0, 20.0}, {3.0, -90.5}};
    for (const auto& [hours, degrees] : places) {
        {
            std::lock_guard<std::mutex> lock(server.mutex);
            server.ra = hours;
            server.dec = degrees;
        }
        EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeBadReply) << hours << " h " << degrees << " deg";
        EXPECT_EQ(ra, keptRa);
        EXPECT_EQ(dec, keptDec);
    }
    // An error number no int holds is still an error.
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        server.ra = 3.0;
        server.dec = 20.0;
        server.errorNumber = 1e300;
    }
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeBadReply);
    EXPECT_EQ(t.lastErrorNumber, ScopeBadReply);
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        server.errorNumber = nullptr;
    }
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);

    // An alignment mode no int holds is an unknown mount, not undefined behaviour.
    int result = 0;
    for (const double mode : {1e300, -1e300, 2.5}) {
        AlpacaServerPeer odd;
        odd.alignmentModeValue = mode;
        CTelescope u;
        Configure(u, odd);
        ASSERT_EQ(u.connectDevice(), ScopeSuccess);
        EXPECT_EQ(AlpacaReadMountType(u, &result), 5) << mode;
        EXPECT_EQ(result, ScopeSuccess);
    }
}

TEST(AlpacaDriver, SlowOrSilentServerEndsWithinTheTimeout)
{
    AlpacaServerPeer server;
    CTelescope t;
    Configure(t, server);
    t.timeoutMs = 1000;
    // A reply later than the time-out is a time-out; one within it is taken.
    server.delayMs = 1500;
    double start = GetTimeMs();
    EXPECT_EQ(t.open(nullptr, nullptr), ScopeTimedOut);
    EXPECT_LT(GetTimeMs() - start, 3000);
    server.delayMs = 100;
    EXPECT_EQ(t.open(nullptr, nullptr), ScopeSuccess);

    server.delayMs = 0;
    server.silent = true;
    double ra, dec;
    start = GetTimeMs();
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeTimedOut);
    EXPECT_LT(GetTimeMs() - start, 3000);
    server.silent = false;
}

TEST(AlpacaDriver, DiscoveryFindsTheServerOnLoopback)
{
    AlpacaServerPeer server("127.0.0.2");
    GetDiscoverySettings().interfaceAddresses = [] { return std::vector<std::string>{"127.0.0.1"}; };
    GetDiscoverySettings().alpacaPort = server.discoveryPort;
    GetBroadcastSettings().address = "127.0.0.2";
    GetBroadcastSettings().interfaceName.clear();
    CTelescope t;
    Configure(t, server);
    t.setHost("127.0.0.1", 9);  // a stale address; discovery replaces it
    t.autoDetectType = 0;
    t.uniqueId = "loopback-mount-0";
    EXPECT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    EXPECT_EQ(t.hostText(), "127.0.0.2");
    EXPECT_EQ(t.port, server.port);
    GetDiscoverySettings() = DiscoverySettings{};
    GetBroadcastSettings() = BroadcastSettings{};
}
