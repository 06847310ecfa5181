// The Temma driver against a scripted mount on 127.0.0.1 that reads CR LF commands: the bytes of
// every command, the mount's replies and error letters, and garbage, short replies, silence and a
// dropped connection in the middle of an exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <erfa.h>
#include <map>
#include <regex>

#include "Calendars.h"
#include "CTelescope.h"
#include "FramedMount.h"
#include "TelescopeResults.h"
#include "TemmaDriver.h"

namespace {

constexpr double kHourTemmaDriver = M_PI / 12;
constexpr double kDegreeTemmaDriver = M_PI / 180;

// Commands found in the table (by their first letter) get its answer; every other command is
// one the mount does not answer (the driver sends those without reading).
struct TemmaMount {
    std::map<std::string, MountAnswer> answers;
    FramedMount mount;

    explicit TemmaMount(std::map<std::string, MountAnswer> table)
        : answers(std::move(table)), mount(FrameUpTo('\n'), [this](const std::string& command) {
              auto found = answers.find(command.substr(0, 1));
              return found == answers.end() ? MountAnswer{} : found->second;
          })
    {}
};

void PointAtTemmaDriver(CTelescope& t, const FramedMount& mount)
{
    ConnectTo(t, mount, 70, 500);
    t.setJulianDate(2460676.5);
}

// A J2000 target whose place of date is the given hours and degrees exactly.
void TargetOfDate(const CTelescope& t, double hours, double degrees, double* ra, double* dec)
{
    t.dateToJ2000(hours * kHourTemmaDriver, degrees * kDegreeTemmaDriver, ra, dec);
}

double Dms(double d, double m, double s)
{
    return (d < 0 || std::signbit(d) ? -1 : 1) * (std::fabs(d) + m / 60 + s / 3600);
}

}  // namespace

TEST(Temma, PositionRepliesAndFailures)
{
    struct Case {
        MountAnswer answer;
        int result;
        double hours, degrees;  // of date; NAN: the last position is kept
        char side;
    } cases[] = {
        {{"E123450+45123W\n"}, ScopeSuccess, 12 + 34.5 / 60, 45 + 12.3 / 60, 'W'},
        {{"E000000-05001E\n"}, ScopeSuccess, 0, -(5 + 0.1 / 60), 'E'},
        {{"E235999-89599\n"}, ScopeSuccess, 23 + 59.99 / 60, -(89 + 59.9 / 60), 'E'},
        {{"F\n"}, ScopeSuccess, NAN, NAN, 'E'},
        {{"X123450+45123W\n"}, ScopeBadReply, 0, 0, 'E'},
        {{"E12\n"}, ScopeBadReply, 0, 0, 'E'},
        {{"E12a450+45123W\n"}, ScopeBadReply, 0, 0, 'E'},
        {{""}, ScopeTimedOut, 0, 0, 'E'},
        {{"E1234", true}, ScopeReadFailed, 0, 0, 'E'},
    };
    CTelescope t;
    t.lastRA = 1.0;
    t.lastDec = 0.5;
    for (const Case& c : cases) {
        TemmaMount m({{"E", c.answer}});
        PointAtTemmaDriver(t, m.mount);
        double ra = -1, dec = -1;
        EXPECT_EQ(TemmaGetRaDec(t, &ra, &dec), c.result) << c.answer.reply;
        EXPECT_EQ(m.mount.waitForTranscript(3), "E\r\n");
        EXPECT_EQ(t.temmaSide, c.side) << c.answer.reply;
        if (c.result != ScopeSuccess) continue;
        if (std::isnan(c.hours)) {
            EXPECT_EQ(ra, 1.0);
            EXPECT_EQ(dec, 0.5);
            continue;
        }
        double dateRa, dateDec;
        t.j2000ToDate(ra, dec, &dateRa, &dateDec);
        EXPECT_LT(eraSeps(dateRa, dateDec, c.hours * kHourTemmaDriver, c.degrees * kDegreeTemmaDriver), 1e-11)
            << c.answer.reply;
    }
}

TEST(Temma, PositionNearTheTargetEndsTheGoto)
{
    TemmaMount m(std::map<std::string, MountAnswer>{{"E", {"E123450+45123W\n"}}});
    CTelescope t;
    PointAtTemmaDriver(t, m.mount);
    double ra, dec;
    TargetOfDate(t, 12 + 34.5 / 60 + 0.02, 45 + 12.3 / 60, &t.targetRA, &t.targetDec);
    t.isSlewing = true;
    ASSERT_EQ(TemmaGetRaDec(t, &ra, &dec), ScopeSuccess);
    EXPECT_FALSE(t.isSlewing);
    TargetOfDate(t, 13, 45, &t.targetRA, &t.targetDec);
    t.isSlewing = true;
    ASSERT_EQ(TemmaGetRaDec(t, &ra, &dec), ScopeSuccess);
    EXPECT_TRUE(t.isSlewing);
}

// GoTo: the sidereal time goes first, then the target in the "P" fields; the answer's second
// letter is the mount's verdict.
TEST(Temma, GotoCommandsAndVerdicts)
{
    struct Case {
        double hours, degrees;
        MountAnswer answer;
        const char* target;
        int result;
    } cases[] = {
        {5.5, Dms(10, 20, 30), {"R0\n"}, "P053000+10204\r\n", ScopeSuccess},
        {5.5, Dms(10, 20, 57), {"R1\n"}, "P053000+10210\r\n", ScopeSuccess},
        {5.5, Dms(-0.0, 0, 10), {"R0\n"}, "P053000 00000\r\n", ScopeSuccess},
        {23 + 59 / 60.0 + 59.7 / 3600, Dms(-45, 30, 0), {"R4\n"}, "P000000-45300\r\n", ScopeBelowHorizon},
        {1 + 2 / 60.0 + 30 / 3600.0, Dms(0, 0, 30), {"R2\n"}, "P010250+00004\r\n", ScopeOutOfReach},
        {1.002, 2, {"R3\n"}, "P010012+02000\r\n", ScopeOutOfReach},
        {1.002, 2, {"R7\n"}, "P010012+02000\r\n", ScopeCommandNotSupported},
        {1.002, 2, {"Q0\n"}, "P010012+02000\r\n", ScopeBadReply},
        {1.002, 2, {""}, "P010012+02000\r\n", ScopeTimedOut},
        {1.002, 2, {"", true}, "P010012+02000\r\n", ScopeReadFailed},
    };
    const std::regex time("T[0-2][0-9][0-5][0-9][0-5][0-9]\r\n");
    for (const Case& c : cases) {
        TemmaMount m({{"P", c.answer}});
        CTelescope t;
        PointAtTemmaDriver(t, m.mount);
        double ra, dec;
        TargetOfDate(t, c.hours, c.degrees, &ra, &dec);
        EXPECT_EQ(TemmaGotoRaDec(t, ra, dec), c.result) << c.target;
        const std::string sent = m.mount.waitForTranscript(9 + strlen(c.target));
        ASSERT_GE(sent.size(), 9u);
        EXPECT_TRUE(std::regex_match(sent.substr(0, 9), time)) << sent;
        EXPECT_EQ(sent.substr(9), c.target);
    }
}

// The sidereal time against ERFA's mean sidereal time, with the half-second carry into the next
// minute; the latitude in tenths of an arcminute with its own carries; the pair sent for the
// telescope's time and site.
TEST(Temma, SiderealTimeLatitudeAndSite)
{
    TemmaMount m({});
    CTelescope t;
    PointAtTemmaDriver(t, m.mount);
    const double longitude = -75.5 * kDegreeTemmaDriver;
    // Julian dates whose local sidereal time is 5:12:20.2 and 5:12:59.7.
    auto jdAt = [&](double hours) {
        double jd = 2460676.5;
        for (int i = 0; i < 4; i++) {
            const double lst = eraAnp(eraGmst82(jd, 0) + longitude);
            jd += eraAnpm(hours * kHourTemmaDriver - lst) / (2 * M_PI * 1.00273790935);
        }
        return jd;
    };
    const std::pair<double, const char*> times[] = {{5 + 12 / 60.0 + 20.2 / 3600, "T051220\r\n"},
                                                    {5 + 12 / 60.0 + 59.7 / 3600, "T051300\r\n"}};
    for (const auto& [hours, expected] : times) {
        m.mount.clear();
        EXPECT_EQ(TemmaSetSiderealTime(t, jdAt(hours), longitude), ScopeSuccess);
        EXPECT_EQ(m.mount.waitForTranscript(9), expected);
    }
    const std::pair<double, const char*> latitudes[] = {
        {Dms(35, 40, 30), "I+35405\r\n"},
        {Dms(35, 40, 58), "I+35410\r\n"},
        {Dms(-33, 52, 58), "I-33530\r\n"},
        {Dms(-33, 52, 10), "I-33522\r\n"},
    };
    for (const auto& [degrees, expected] : latitudes) {
        m.mount.clear();
        EXPECT_EQ(TemmaSetLatitude(t, degrees * kDegreeTemmaDriver), ScopeSuccess);
        EXPECT_EQ(m.mount.waitForTranscript(9), expected);
    }
    m.mount.clear();
    EXPECT_EQ(t.sendTimeAndLocation(true, jdAt(5 + 12 / 60.0 + 20.2 / 3600), 0, longitude,
                                    Dms(35, 40, 30) * kDegreeTemmaDriver),
              ScopeSuccess);
    EXPECT_EQ(m.mount.waitForTranscript(18), "I+35405\r\nT051220\r\n");
}

TEST(Temma, MotionCharacters)
{
    struct Case {
        int rate, directions;
        bool start;
        std::string expected;
    } cases[] = {
        {4, CTelescope::North, true, std::string("M") + char(73) + "\r\n"},
        {2, CTelescope::West | CTelescope::South, true, std::string("M") + char(64 + 2 + 16) + "\r\n"},
        {1, CTelescope::East, true, "MD\r\n"},
        {4, CTelescope::East, false, "M@\r\n"},
        {4, 0, false, "PS\r\n"},
    };
    TemmaMount m({});
    CTelescope t;
    PointAtTemmaDriver(t, m.mount);
    for (const Case& c : cases) {
        m.mount.clear();
        t.slewRate = static_cast<uint16_t>(c.rate);
        EXPECT_EQ(TemmaMove(t, c.directions, c.start), ScopeSuccess);
        EXPECT_EQ(m.mount.waitForTranscript(c.expected.size()), c.expected);
    }
}

// A sync sets the time, zeroes with "Z", sets the time again, switches the pier side when the
// target lies on the other side of the meridian and then sends "D".
TEST(Temma, SyncSwitchesThePierSideWhenNeeded)
{
    for (const bool otherSide : {false, true}) {
        TemmaMount m(std::map<std::string, MountAnswer>{{"D", {"R0\n"}}});
        CTelescope t;
        PointAtTemmaDriver(t, m.mount);
        t.setSite(0, 0, 0);
        ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
        EXPECT_EQ(t.temmaSide, 'W');
        // Six hours east of the meridian the mount stays on the west side; six hours west of it,
        // it must switch.
        const double lst = eraGmst82(CurrentLocalJulianDate(), 0);
        double ra, dec;
        t.dateToJ2000(eraAnp(lst + (otherSide ? -1 : 1) * M_PI / 2), 20 * kDegreeTemmaDriver, &ra, &dec);
        EXPECT_EQ(t.syncRaDec(ra, dec), ScopeSuccess);
        const std::string sent = m.mount.transcript();
        const std::regex sequence(otherSide ? "T\\d{6}\r\nZ\r\nT\\d{6}\r\nPT\r\nD\\d{6}\\+20000\r\n"
                                            : "T\\d{6}\r\nZ\r\nT\\d{6}\r\nD\\d{6}\\+20000\r\n");
        EXPECT_TRUE(std::regex_match(sent, sequence)) << sent;
        EXPECT_EQ(t.temmaSide, otherSide ? 'E' : 'W');
    }
}

TEST(Temma, OpenedThroughTheTelescope)
{
    TemmaMount m({{"E", {"E060000+30000E\n"}}, {"P", {"R0\n"}}});
    CTelescope t;
    PointAtTemmaDriver(t, m.mount);
    t.temmaSide = 'E';
    ASSERT_EQ(t.open(nullptr, nullptr), ScopeSuccess);
    EXPECT_EQ(t.temmaSide, 'W');
    double ra, dec;
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeSuccess);
    EXPECT_EQ(t.temmaSide, 'E');
    // While the mount slews it answers "F": every poll reports the position read before.
    EXPECT_EQ(t.gotoRaDec(ra + 1.0, dec), ScopeSuccess);
    EXPECT_TRUE(t.isSlewing);
    m.answers["E"] = MountAnswer{"F\n"};
    for (int poll = 0; poll < 3; poll++) {
        double busyRa = -1, busyDec = -1;
        EXPECT_EQ(t.getRaDec(&busyRa, &busyDec), ScopeSuccess);
        EXPECT_EQ(busyRa, ra);
        EXPECT_EQ(busyDec, dec);
    }
    EXPECT_TRUE(t.isSlewing);
    m.mount.clear();
    EXPECT_EQ(t.stop(), ScopeSuccess);
    EXPECT_EQ(m.mount.waitForTranscript(4), "PS\r\n");
    EXPECT_FALSE(t.isSlewing);
    EXPECT_EQ(t.setSlewRate(2), ScopeSuccess);
    EXPECT_EQ(t.slewRate, 2);
    t.close();
}
