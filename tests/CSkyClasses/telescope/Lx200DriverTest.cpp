// The LX200 family byte for byte against a scripted mount on 127.0.0.1: the command texts of
// each variant, the meaning of the replies, and failures mid-command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "CTelescope.h"
#include "Lx200Driver.h"
#include "ScriptedMount.h"
#include "SocketUtilities.h"
#include "TelescopeResults.h"

namespace {

// Radians in one hour of right ascension, 15 degrees, so the tables below can be written in hours
// and degrees while the driver calls take radians.
constexpr double kHourLx200Driver = M_PI / 12;
constexpr double kDegreeLx200Driver = M_PI / 180;

// Answers every set command with "1" unless the table says otherwise.
ScriptedMount::Responder Mount(std::map<std::string, std::string> table)
{
    // The table is captured by value because the responder outlives this call. An exact match is
    // looked up first, so a table can override the default for a set command, as ":Sr02:00:00#"
    // answered with "0" does below. Anything else gets an empty answer, which a command that waits
    // for a reply sees as silence.
    return [table](const std::string& command) {
        auto found = table.find(command);
        if (found != table.end()) return MountAnswer{found->second};
        if (command.rfind(":S", 0) == 0) return MountAnswer{"1"};
        return MountAnswer{};
    };
}

// Sets both ids, since the tests choose the command variant by this one number. The short timeout
// keeps the silent cases quick. High precision is switched on at each call, so a test that wants
// it off must clear it afterwards.
void PointAtLx200Driver(CTelescope& t, const ScriptedMount& mount, uint16_t id)
{
    t.scopeId = id;
    t.protocolId = id;
    t.setHost("127.0.0.1", mount.port());
    t.timeoutMs = 200;
    t.commLogFlags = 0;
    t.lx200HighPrecision = true;
}

}  // namespace

// Right ascension is accepted with whole seconds or with decimal minutes, and with a leading
// blank; hour 24 is out of range. The expected hours matter only for valid texts, because the
// value is compared only then.
TEST(Lx200, ParsesPositionReplies)
{
    struct Case {
        const char* text;
        bool valid;
        double hours;
    } raCases[] = {
        {"12:34:56#", true, 12 + 34 / 60.0 + 56 / 3600.0},
        {"12:34.5#", true, 12 + 34.5 / 60},
        {" 01:02:03#", true, 1 + 2 / 60.0 + 3 / 3600.0},
        {"24:00:00#", false, 0},
        {"garbage#", false, 0},
        {"", false, 0},
    };
    for (const Case& c : raCases) {
        double value = -1;
        EXPECT_EQ(Lx200ParseRa(c.text, &value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_NEAR(value, c.hours * kHourLx200Driver, 1e-12) << c.text;
        }
    }
    // "-00*30:00#" must give -0.5: the sign has to be read from the text, as the number -00 has
    // lost it. Sixty minutes are refused. The degree sign may also be the byte 0xdf; that literal
    // is split in two because "\xdf15" would be read as one longer hex escape.
    struct DecCase {
        const char* text;
        bool valid;
        double degrees;
    } decCases[] = {
        {"-00*30:00#", true, -0.5},
        {"+45*30:36#", true, 45.51},
        {"-12\xdf"
         "15#",
         true, -12.25},
        {"+10*60:00#", false, 0},
        {"#", false, 0},
    };
    for (const DecCase& c : decCases) {
        double value = -1;
        EXPECT_EQ(Lx200ParseDec(c.text, &value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_NEAR(value, c.degrees * kDegreeLx200Driver, 1e-12) << c.text;
        }
    }
}

// In the first case 1h 59m 59.7s plus half a second passes 2h, so seconds, minutes and hours must
// all carry to give 02:00:00, never 01:59:60. For ids 19 and 20, 5.5 h is 19800000 milliseconds
// and -10.25 degrees is -3690000 hundredths of an arcsecond. With firmware 171001, id 20 sends
// right ascension as an angle too: 82.5 degrees is 29700000 hundredths, padded to nine digits.
TEST(Lx200, TargetCommandsCarryHalfUnitsAndFollowTheVariant)
{
    ScriptedMount mount(Mount({}));
    CTelescope t;
    struct Case {
        uint16_t id;
        bool high;
        const char* firmware;
        double raHours, decDegrees;
        const char* expected;
    } cases[] = {
        {1, true, "", 1 + 59 / 60.0 + 59.7 / 3600, 89 + 59 / 60.0 + 59.8 / 3600, ":Sr02:00:00#:Sd+90*00:00#"},
        {1, false, "", 5.5, -10.25, ":Sr05:30.0#:Sd-10*15#"},
        {7, true, "", 5.5, -10.25, ":Sr 05:30:00#:Sd -10*15:00#"},
        {17, false, "", 5.5, 10.25, ":Sr 05:30.0#:Sd +10*15#"},
        {19, true, "", 5.5, -10.25, ":Sr19800000#:Sd-03690000#"},
        {20, true, "170930", 5.5, -10.25, ":Sr19800000#:Sd-03690000#"},
        {20, true, "171001", 5.5, -10.25, ":SRA029700000#:Sd-03690000#"},
    };
    for (const Case& c : cases) {
        PointAtLx200Driver(t, mount, c.id);
        // Has to follow PointAtLx200Driver, which sets the flag to true.
        t.lx200HighPrecision = c.high;
        strcpy(t.firmwareVersion, c.firmware);
        mount.clearTranscript();
        EXPECT_EQ(Lx200SendTargetRa(t, c.raHours * kHourLx200Driver), 0);
        EXPECT_EQ(Lx200SendTargetDec(t, c.decDegrees * kDegreeLx200Driver), 0);
        EXPECT_EQ(mount.waitForTranscript(strlen(c.expected)), c.expected) << c.id;
    }
}

// The same digit means different things by variant: "1" with a text is below the horizon for id 1,
// while a bare "1" is success for id 17. The goto counts as under way only when the mount accepted
// it.
TEST(Lx200, GotoRepliesMapToResults)
{
    const std::tuple<int, std::string, int> cases[] = {
        {1, "0", 0}, {1, "1Below horizon#", ScopeBelowHorizon}, {17, "1", 0}, {2, "2Out of reach#", ScopeOutOfReach}};
    for (const auto& [id, answer, expected] : cases) {
        ScriptedMount mount(Mount({{":MS#", answer}}));
        CTelescope t;
        PointAtLx200Driver(t, mount, static_cast<uint16_t>(id));
        EXPECT_EQ(t.gotoRaDec(1.0, 0.3), expected) << id << answer;
        EXPECT_EQ(t.isSlewing, expected == 0);
        const std::string sent = mount.transcript();
        // Only the order is checked here, right ascension, declination, then the slew, because the
        // mount moves to the target it was last given.
        EXPECT_EQ(sent.rfind(":Sr", 0), 0u) << sent;
        EXPECT_NE(sent.find("#:Sd"), std::string::npos) << sent;
        EXPECT_EQ(sent.substr(sent.size() - 4), ":MS#") << sent;
    }
    // The exact table entry wins over the default "1", so this mount refuses the target itself and
    // the error comes before a slew is asked for.
    ScriptedMount refusing(Mount({{":Sr02:00:00#", "0"}}));
    CTelescope t;
    PointAtLx200Driver(t, refusing, 1);
    EXPECT_EQ(Lx200SendTargetRa(t, 2 * kHourLx200Driver), ScopeInvalidRa);
}

// Declination is asked before right ascension. The mount reports coordinates of date and getRaDec
// returns J2000, so the result is converted back before it is compared with the replies.
TEST(Lx200, PositionReadClearsTheGotoNearTheTarget)
{
    ScriptedMount mount(Mount({{":GD#", "+20*00:00#"}, {":GR#", "06:00:00#"}}));
    CTelescope t;
    PointAtLx200Driver(t, mount, 1);
    double ra, dec, dateRa, dateDec;
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    EXPECT_EQ(mount.waitForTranscript(strlen(":GD#:GR#")), ":GD#:GR#");
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    EXPECT_NEAR(dateRa, 6 * kHourLx200Driver, 1e-9);
    EXPECT_NEAR(dateDec, 20 * kDegreeLx200Driver, 1e-9);

    // The offset is in declination alone, so it equals the distance on the sky. At 0.6 degrees the
    // goto stays under way and at 0.4 it is finished, which puts the limit between the two.
    for (auto [offsetDegrees, stillSlewing] : {std::pair{0.6, true}, std::pair{0.4, false}}) {
        t.isSlewing = true;
        t.targetRA = ra;
        t.targetDec = dec + offsetDegrees * kDegreeLx200Driver;
        ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
        EXPECT_EQ(t.isSlewing, stillSlewing) << offsetDegrees;
    }
}

// A complete but unreadable reply is a bad reply, while "06:0" without its closing "#" is a
// timeout, since the driver is still waiting for the end. The last responder answers the
// declination and then drops the link, which gives a read failure.
TEST(Lx200, GarbageSilenceAndADropMidCommandFailInTime)
{
    struct Case {
        ScriptedMount::Responder responder;
        int expected;
    } cases[] = {
        {Mount({{":GD#", "garbage#"}}), ScopeBadReply},
        {Mount({{":GD#", "+20*00:00#"}, {":GR#", "06:0"}}), ScopeTimedOut},
        {Mount({}), ScopeTimedOut},
        {[](const std::string& c) {
             return c == ":GD#" ? MountAnswer{"+20*00:00#"} : MountAnswer{"", true};
         },
         ScopeReadFailed},
    };
    for (Case& c : cases) {
        ScriptedMount mount(c.responder);
        CTelescope t;
        PointAtLx200Driver(t, mount, 1);
        t.retries = 2;
        double ra = 0, dec = 0;
        const double start = GetTimeMs();
        EXPECT_EQ(t.getRaDec(&ra, &dec), c.expected);
        // The bound is 1300 ms: two commands, 200 ms each, with retries set to 2, plus 500 ms of
        // slack.
        EXPECT_LT(GetTimeMs() - start, 2 * 200 * 2 + 500);
        EXPECT_EQ(t.lastReadTime, 0);  // nothing stored after a failure
    }
}

// With mount type 5, id 2 has east and west exchanged, so East sends "w". Direction 0 on a stop
// sends the single stop command ":Q#", also for id 18, whose stop for one direction is the
// lower-case ":q#".
TEST(Lx200, MotionAndRateCommands)
{
    ScriptedMount mount(Mount({}));
    CTelescope t;
    struct Case {
        uint16_t id, mountType;
        int directions;
        bool start;
        const char* expected;
    } cases[] = {
        {1, 1, CTelescope::North | CTelescope::East, true, ":Mn#:Me#"},
        {2, 5, CTelescope::East | CTelescope::West, true, ":Mw#:Me#"},
        {2, 5, CTelescope::East, false, ":Qw#"},
        {1, 1, 0, false, ":Q#"},
        {17, 1, CTelescope::South | CTelescope::West, true, ":ms#:mw#"},
        {18, 1, CTelescope::North, false, ":q#"},
        {18, 1, 0, false, ":Q#"},
    };
    for (const Case& c : cases) {
        PointAtLx200Driver(t, mount, c.id);
        t.mountType = c.mountType;
        mount.clearTranscript();
        Lx200Move(t, c.directions, c.start);
        // Motion commands bring no reply, so the driver can return before the mount has read them;
        // the transcript is waited for by length.
        EXPECT_EQ(mount.waitForTranscript(strlen(c.expected)), c.expected) << c.id;
    }
    // Each text joins the commands for rates 1 to 5 in order. Rates 4 and 5 share a command in all
    // four variants, and for id 10 rates 1 and 2 do as well.
    const std::pair<uint16_t, const char*> rates[] = {{5, ":RG2#:RC0#:RC2#:RC3#:RC3#"},
                                                      {1, ":RG#:RC#:RM#:RS#:RS#"},
                                                      {10, ":Sw2#:Sw2#:Sw3#:Sw4#:Sw4#"},
                                                      {19, ":SR2#:SR4#:SR6#:SR9#:SR9#"}};
    for (auto [id, expected] : rates) {
        PointAtLx200Driver(t, mount, id);
        mount.clearTranscript();
        for (int rate = 1; rate <= 5; rate++) EXPECT_EQ(Lx200SetSlewRate(t, rate), 0);
        EXPECT_EQ(mount.waitForTranscript(strlen(expected)), expected) << id;
    }
}

// Latitude 45 degrees 30' 45" rounds to 45*31 where only minutes are sent, and is 163845
// arcseconds for id 19, or 16384500 hundredths for id 20. Id 1 counts longitude westward, so 10
// degrees east becomes 350, and it reverses the zone's sign: UT-5 is sent as +05.0. Ids 19 and 20
// send the zone in minutes, -300.
TEST(Lx200, SiteAndTimeCommands)
{
    ScriptedMount mount(Mount({}));
    CTelescope t;
    const double longitude = 10 * kDegreeLx200Driver, latitude = (45 + 30 / 60.0 + 45 / 3600.0) * kDegreeLx200Driver;
    const double zone = -5.0 / 24;
    struct Case {
        uint16_t id;
        const char* firmware;
        const char* expected;
    } cases[] = {
        {1, "", ":St+45*31#:Sg350*00#:SG+05.0#"},
        {17, "", ":St +45*31#:Sg +010*00#:SG -05#"},
        {19, "", ":St+163845#:SHE1#:Sg+36000#:SG-300#"},
        {20, "171001", ":SLA+16384500#:SHE1#:SLO+3600000#:SG-300#"},
    };
    for (const Case& c : cases) {
        PointAtLx200Driver(t, mount, c.id);
        strcpy(t.firmwareVersion, c.firmware);
        mount.clearTranscript();
        EXPECT_EQ(Lx200SetSite(t, longitude, latitude, zone), 0);
        EXPECT_EQ(mount.waitForTranscript(strlen(c.expected)), c.expected) << c.id;
    }
    // 2025 March 4, 01:02:03 UT is March 3, 20:02:03 at UT-5.
    const double jd = 2460738.5 + (1 + 2 / 60.0 + 3 / 3600.0) / 24;
    // The zone is sent first in each variant. With firmware 171001, id 20 takes one UT value in
    // place of local time and date: milliseconds since J2000 (JD 2451545.0). Here that is 9193.5
    // days, 794318400 s, plus 3723 s for 01:02:03, giving 794322123000, padded to 13 digits.
    struct TimeCase {
        uint16_t id;
        const char* firmware;
        const char* expected;
    } timeCases[] = {
        {3, "", ":SG+05.0#:SL20:02:03#:SC03/03/25#"},   {2, "", ":SG+05.0#:SL20:02:03#:SC03/04/25#"},
        {18, "", ":SG -05#:SL 20:02:03#:SC 03/03/25#"}, {19, "", ":SG-300#:SL200203#:SC250303#"},
        {20, "171001", ":SG-300#:SUT0794322123000#"},
    };
    for (const TimeCase& c : timeCases) {
        PointAtLx200Driver(t, mount, c.id);
        strcpy(t.firmwareVersion, c.firmware);
        mount.clearTranscript();
        EXPECT_EQ(Lx200SetDateTime(t, jd, zone), 0) << c.id;
        EXPECT_EQ(mount.waitForTranscript(strlen(c.expected)), c.expected) << c.id;
    }
}

// The ":MountInfo#" answer has four characters and no closing "#", so it cannot be read up to a
// terminator like the other two. Only the first six characters of the ":FW1#" answer are kept as
// the firmware. Opening also turns high precision on and leaves retries at 2.
TEST(Lx200, OpenReadsIOptronFirmware)
{
    ScriptedMount mount(Mount({{":V#", "V1.00#"}, {":MountInfo#", "0045"}, {":FW1#", "171001xxxx#"}}));
    CTelescope t;
    PointAtLx200Driver(t, mount, 18);
    t.lx200HighPrecision = false;
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    EXPECT_EQ(mount.waitForTranscript(strlen(":V#:MountInfo#:FW1#")), ":V#:MountInfo#:FW1#");
    EXPECT_STREQ(t.firmwareVersion, "171001");
    EXPECT_TRUE(t.lx200HighPrecision);
    EXPECT_EQ(t.retries, 2);
    t.close();
}

TEST(Lx200, AstroPhysicsStartUpAndPark)
{
    ScriptedMount mount(Mount({{":V#", "VCP4#"}, {":GR#", "00:00.0#"}, {":G#", "130#"}, {":MS#", "0"}}));
    CTelescope t;
    PointAtLx200Driver(t, mount, 5);
    // The latitude enters the park declinations: position 4 below is 40 - 90 = -50 degrees, on the
    // southern horizon at the meridian.
    t.latitude = 40 * kDegreeLx200Driver;
    EXPECT_EQ(AstroPhysicsCheckVersion(t), 0);
    // The reply 00:00.0 is well formed, as decimal minutes are valid for the parser, yet this
    // check reports it as a bad reply.
    EXPECT_EQ(AstroPhysicsCheckInitialized(t), ScopeBadReply);
    EXPECT_EQ(AstroPhysicsCheckStatusBit(t), 0);
    mount.clearTranscript();
    // Position 3 goes to hour angle -6 h, one arcsecond short of the pole, and the park command
    // ":KA#" is sent after the slew.
    AstroPhysicsPark(t, 3);
    EXPECT_EQ(mount.waitForTranscript(strlen(":RT9#:Sh -6:00:00#:Sd +89*59:59#:MS#:KA#")),
              ":RT9#:Sh -6:00:00#:Sd +89*59:59#:MS#:KA#");
    mount.clearTranscript();
    EXPECT_EQ(AstroPhysicsSetParkPosition(t, 4), 0);
    EXPECT_EQ(mount.waitForTranscript(strlen(":Sh +0:00:00.2#:Sd -50*00:00#")), ":Sh +0:00:00.2#:Sd -50*00:00#");
    mount.clearTranscript();
    EXPECT_EQ(AstroPhysicsStopAndTrack(t), 0);
    EXPECT_EQ(mount.waitForTranscript(strlen("#:Q#:RT2#")), "#:Q#:RT2#");
}
