// The INDI telescope driver against a real indiserver running the simulator telescope on
// 127.0.0.1 (skipped when indiserver is not installed). Every operation is checked by reading the
// simulator's own properties back from the server; the coordinates of date it reports are checked
// against ERFA's precession and nutation of the J2000 target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <erfa.h>
#include <libindi/basedevice.h>

#include "Calendars.h"
#include "CINDIClient.h"
#include "CTelescope.h"
#include "IndiDriver.h"
#include "IndiServerPeer.h"
#include "MissingPeer.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"
#include "TimingSlack.h"

namespace {

constexpr const char* kSimulatorIndiDriver = IndiServerPeer::kSimulator;
constexpr double kDegreeIndiDriver = M_PI / 180;

// M31, J2000: 00h 42m 44.3s, +41 16' 09".
const double kM31Ra = (42 * 60 + 44.3) / 86400.0 * 2 * M_PI;
const double kM31Dec = (41 + 16 / 60.0 + 9 / 3600.0) * kDegreeIndiDriver;
constexpr double kTolerance = 5.0 / 60 * kDegreeIndiDriver;

template <typename Condition>
bool WaitForIndiDriver(Condition condition, double seconds)
{
    for (const double deadline = GetTimeMs() + seconds * 1000; GetTimeMs() < deadline; SleepMs(50))
        if (condition()) return true;
    return condition();
}

void ConfigureIndiDriver(CTelescope& t, uint16_t port)
{
    t.scopeId = 1001;
    t.protocolId = 1001;
    t.setHost("127.0.0.1", port);
    t.deviceName = kSimulatorIndiDriver;
    t.timeoutMs = 5000;
    t.setSite(13.4 * kDegreeIndiDriver, 52.5 * kDegreeIndiDriver, 1.0 / 24);
    t.setJulianDate(CurrentJulianDate());
}

// The J2000 position (radians) carried to the true equator and equinox of now by ERFA.
void ErfaOfDate(double ra, double dec, double* outRa, double* outDec)
{
    const double jd = CurrentJulianDate();
    double matrix[3][3], p[3], q[3];
    eraPnm06a(2400000.5, jd - 2400000.5, matrix);
    eraS2c(ra, dec, p);
    eraRxp(matrix, p, q);
    eraC2s(q, outRa, outDec);
    *outRa = eraAnp(*outRa);
}

// The simulator's equatorial position of date (radians) and whether it is slewing.
bool ServerPosition(CTelescope& t, double* ra, double* dec, bool* busy = nullptr)
{
    INDI::PropertyNumber p = t.indiClient()->getDevice(kSimulatorIndiDriver).getNumber("EQUATORIAL_EOD_COORD");
    if (!p.isValid() || p.size() < 2) return false;
    *ra = p.at(0)->getValue() * M_PI / 12;
    *dec = p.at(1)->getValue() * kDegreeIndiDriver;
    if (busy) *busy = p.getState() == IPS_BUSY;
    return true;
}

double ErfaSeparation(double ra1, double dec1, double ra2, double dec2) { return eraSeps(ra1, dec1, ra2, dec2); }

bool SwitchOn(CTelescope& t, const char* property, const char* member)
{
    INDI::PropertySwitch p = t.indiClient()->getDevice(kSimulatorIndiDriver).getSwitch(property);
    auto* w = p.isValid() ? p.findWidgetByName(member) : nullptr;
    return w && w->getState() == ISS_ON;
}

// The simulator starts parked in some releases: unpark it through its own property.
void Unpark(CTelescope& t)
{
    INDI::PropertySwitch park = t.indiClient()->getDevice(kSimulatorIndiDriver).getSwitch("TELESCOPE_PARK");
    if (!park.isValid() || !park.findWidgetByName("UNPARK") || SwitchOn(t, "TELESCOPE_PARK", "UNPARK")) return;
    park.reset();
    park.findWidgetByName("UNPARK")->setState(ISS_ON);
    t.indiClient()->sendNewSwitch(park);
    WaitForIndiDriver([&] { return SwitchOn(t, "TELESCOPE_PARK", "UNPARK"); }, 5);
}

}  // namespace

TEST(IndiDriver, SlewRateMembers)
{
    // index 1..4 for vectors of 10, 4 and 2 members
    const struct {
        int members, expected[4];
    } cases[] = {{10, {1, 5, 8, 10}}, {4, {1, 2, 3, 4}}, {2, {1, 2, 2, 2}}};
    for (const auto& c : cases)
        for (int index = 1; index <= 4; index++)
            EXPECT_EQ(IndiSlewRateMember(index, c.members), c.expected[index - 1]) << c.members << " " << index;
}

TEST(IndiDriver, OperatesTheSimulatorMount)
{
    IndiServerPeer server;
    if (!server.running) SKIP_MISSING_PEER() << "indiserver with indi_simulator_telescope is not available";
    CTelescope t;
    ConfigureIndiDriver(t, server.port);

    // Before the open nothing is known of the device.
    double ra = 0, dec = 0;
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeBadReply);
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    EXPECT_EQ(t.capabilities, 0x7FFu);
    EXPECT_TRUE(t.canGoto() && t.canSync() && t.canMoveAxes() && t.canSetTimeAndLocation() && t.canSetAxisRate());
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    Unpark(t);

    // Site and time: a western longitude goes out as 0-360 east, the time under TIME_UTC.
    EXPECT_EQ(t.sendTimeAndLocation(false, 2460677.25, -7.0 / 24, -110 * kDegreeIndiDriver, 35 * kDegreeIndiDriver),
              ScopeSuccess);
    INDI::BaseDevice device = t.indiClient()->getDevice(kSimulatorIndiDriver);
    EXPECT_TRUE(WaitForIndiDriver(
        [&] {
            INDI::PropertyNumber site = device.getNumber("GEOGRAPHIC_COORD");
            return std::abs(site.findWidgetByName("LONG")->getValue() - 250) < 1e-6 &&
                   std::abs(site.findWidgetByName("LAT")->getValue() - 35) < 1e-6;
        },
        5));
    EXPECT_TRUE(WaitForIndiDriver(
        [&] {
            INDI::PropertyText time = device.getText("TIME_UTC");
            return std::string(time.findWidgetByName("UTC")->getText()) == "2025-01-01T18:00:00Z";
        },
        5));

    // Slew rate index 2 of the simulator's four rates turns the second on.
    EXPECT_EQ(t.setSlewRate(2), ScopeSuccess);
    EXPECT_TRUE(WaitForIndiDriver([&] { return device.getSwitch("TELESCOPE_SLEW_RATE").findOnSwitchIndex() == 1; }, 5));

    // GoTo M31: the simulator reports M31 of date (ERFA's) once the slew ends, and the driver
    // reads M31 J2000 back with the slewing flag down. The simulator's tracking wanders by a few
    // seconds of right ascension; 5' still tells the equinox of date from J2000 (some 20' apart).
    ASSERT_EQ(t.gotoRaDec(kM31Ra, kM31Dec), ScopeSuccess);
    // The server echoes the chosen member (the driver never writes the client's own copy).
    EXPECT_TRUE(WaitForIndiDriver([&] { return SwitchOn(t, "ON_COORD_SET", "TRACK"); }, 5));
    double ofDateRa, ofDateDec;
    ErfaOfDate(kM31Ra, kM31Dec, &ofDateRa, &ofDateDec);
    EXPECT_TRUE(WaitForIndiDriver(
        [&] {
            double r, d;
            bool busy = true;
            return t.getRaDec(&ra, &dec) == ScopeSuccess && !t.isSlewing && ServerPosition(t, &r, &d, &busy) && !busy &&
                   ErfaSeparation(r, d, ofDateRa, ofDateDec) < kTolerance;
        },
        60));
    EXPECT_LT(ErfaSeparation(ra, dec, kM31Ra, kM31Dec), kTolerance);

    // Sync half a degree south (declination of date sent by name): the server's position moves.
    ASSERT_EQ(t.syncRaDec(kM31Ra, kM31Dec - 0.5 * kDegreeIndiDriver), ScopeSuccess);
    EXPECT_TRUE(WaitForIndiDriver([&] { return SwitchOn(t, "ON_COORD_SET", "SYNC"); }, 5));
    ErfaOfDate(kM31Ra, kM31Dec - 0.5 * kDegreeIndiDriver, &ofDateRa, &ofDateDec);
    EXPECT_TRUE(WaitForIndiDriver(
        [&] {
            double r, d;
            return ServerPosition(t, &r, &d) && ErfaSeparation(r, d, ofDateRa, ofDateDec) < kTolerance;
        },
        5));

    // Manual motion: north on, then off.
    EXPECT_EQ(t.move(CTelescope::North, true), ScopeSuccess);
    EXPECT_TRUE(WaitForIndiDriver([&] { return SwitchOn(t, "TELESCOPE_MOTION_NS", "MOTION_NORTH"); }, 5));
    EXPECT_EQ(t.move(CTelescope::North, false), ScopeSuccess);
    EXPECT_TRUE(WaitForIndiDriver([&] { return !SwitchOn(t, "TELESCOPE_MOTION_NS", "MOTION_NORTH"); }, 5));

    // Abort mid-slew: a GoTo 90 degrees away, stopped once it moves; the mount stays far short.
    const double farRa = kM31Ra + M_PI / 2, farDec = -10 * kDegreeIndiDriver;
    ASSERT_EQ(t.gotoRaDec(farRa, farDec), ScopeSuccess);
    EXPECT_TRUE(WaitForIndiDriver([&] { return t.getRaDec(&ra, &dec) == ScopeSuccess && t.isSlewing; }, 10));
    EXPECT_EQ(t.stop(), ScopeSuccess);
    EXPECT_TRUE(WaitForIndiDriver(
        [&] {
            double r, d;
            bool busy = true;
            return ServerPosition(t, &r, &d, &busy) && !busy;
        },
        10));
    SleepMs(1000);
    ASSERT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    EXPECT_FALSE(t.isSlewing);
    EXPECT_GT(ErfaSeparation(ra, dec, farRa, farDec), 10 * kDegreeIndiDriver);
    EXPECT_EQ(t.close(), ScopeSuccess);
}

TEST(IndiDriver, ServerLostMidSlewFailsWithinTheTimeoutAndReconnects)
{
    IndiServerPeer server;
    if (!server.running) SKIP_MISSING_PEER() << "indiserver with indi_simulator_telescope is not available";
    CTelescope t;
    ConfigureIndiDriver(t, server.port);
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    Unpark(t);
    double ra = 0, dec = 0;
    ASSERT_EQ(t.gotoRaDec(kM31Ra, kM31Dec), ScopeSuccess);

    server.kill();
    const double start = GetTimeMs();
    EXPECT_TRUE(WaitForIndiDriver([&] { return t.getRaDec(&ra, &dec) == ScopeBadReply; }, t.timeoutMs / 1000.0));
    EXPECT_LE(GetTimeMs() - start, t.timeoutMs + kSchedulingSlackMs);
    EXPECT_EQ(t.gotoRaDec(kM31Ra, kM31Dec), ScopeBadReply);

    // The server is back: a close and a new open reach the mount again.
    ASSERT_TRUE(server.start());
    t.close();
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    EXPECT_TRUE(std::isfinite(ra) && std::isfinite(dec));
    t.close();
}

TEST(IndiDriver, UnknownDeviceAndMissingPropertiesAreRefused)
{
    IndiServerPeer server;
    if (!server.running) SKIP_MISSING_PEER() << "indiserver with indi_simulator_telescope is not available";
    CTelescope t;
    ConfigureIndiDriver(t, server.port);
    t.deviceName = "No Such Mount";
    t.timeoutMs = 1000;
    EXPECT_NE(t.open(nullptr, nullptr), ScopeSuccess);
    double ra, dec;
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeBadReply);
    EXPECT_EQ(t.gotoRaDec(kM31Ra, kM31Dec), ScopeBadReply);
    EXPECT_EQ(t.syncRaDec(kM31Ra, kM31Dec), ScopeBadReply);
    EXPECT_EQ(t.setSlewRate(2), ScopeBadReply);
    EXPECT_EQ(IndiReadCapabilities(t, 0x7FF), 0u);
}
