// The SiTech controller against a scripted controller on 127.0.0.1: configuration queries,
// GoTo counts with the half-turn wrap and the repeated long slew, the stop near the target with
// tracking resumed, motion speeds, the pole crossing of the declination motor, push-to syncs
// through the pointing model, and bad replies within the time-out.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "CTelescope.h"
#include "FramedMount.h"
#include "SiTechDriver.h"
#include "SocketUtilities.h"
#include "SyntheticMount.h"
#include "TelescopeResults.h"
#include "TimingSlack.h"

namespace {

constexpr double kDegreeSiTechDriver = M_PI / 180;
constexpr int kCounts = 360000;  // motor counts per turn: 1000 per degree

// A controller whose motors and encoders the test sets; it answers the position, configuration,
// speed and tracking-bit queries, and records the rest.
struct SiTechController {
    std::mutex lock;
    long x = 0, y = 0;
    int axis1 = 0, axis2 = 0;
    MountAnswer position;  // replaces the position reply when set
    bool positionOverride = false;
    std::map<std::string, std::string> config = {
        {"XXU\r", "U360000\r"}, {"XXV\r", "V360000\r"}, {"XXT\r", "T40000\r"}, {"XXZ\r", "Z40000\r"},
        {"XXA\r", "A1000\r"},   {"XXB\r", "B2000\r"},   {"XXC\r", "C300\r"},   {"XXD\r", "D400\r"},
        {"XXH\r", "H10\r"},     {"XXI\r", "I20\r"},     {"XB\r", "B5\r"},
    };
    FramedMount mount{FrameUpTo('\r'), [this](const std::string& command) { return answer(command); }};

    MountAnswer answer(const std::string& command)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (command == "\r") {
            if (positionOverride) return position;
            char text[80];
            snprintf(text, sizeof text, "X%ld Y%ld XZ%d YZ%d\r", x, y, axis1, axis2);
            return MountAnswer{text};
        }
        auto found = config.find(command);
        return found == config.end() ? MountAnswer{} : MountAnswer{found->second};
    }
    void setMotors(long newX, long newY)
    {
        std::lock_guard<std::mutex> guard(lock);
        x = newX;
        y = newY;
    }
    // The commands after the last clear that are not queries, joined by "|".
    std::string moves()
    {
        mount.waitUntilQuiet();
        std::string text;
        for (const std::string& c : mount.commands())
            if (c != "\r" && config.count(c) == 0) text += c.substr(0, c.size() - 1) + "|";
        return text;
    }
};

void OpenEquatorial(CTelescope& t, SiTechController& controller, uint16_t mountType = 1)
{
    ConnectTo(t, controller.mount, 80);
    t.mountType = mountType;
    t.setSite(0.3, 0.7, 0);
    t.setJulianDate(2460676.25);
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
}

// A J2000 position whose motor angles (hour angle as right ascension of date minus sidereal time,
// and declination) are given in degrees.
void AtMotorAngles(const CTelescope& t, double hourDeg, double decDeg, double* ra, double* dec)
{
    t.dateToJ2000(NormalizeAngle2Pi(t.siderealTime + hourDeg * kDegreeSiTechDriver), decDeg * kDegreeSiTechDriver, ra,
                  dec);
}

long CommandValue(const std::string& moves, char axis)
{
    const size_t at = moves.find(axis);
    return at == std::string::npos ? 0 : atol(moves.c_str() + at + 1);
}

}  // namespace

TEST(SiTech, OpenAsksOnlyForMissingConfiguration)
{
    struct Case {
        int32_t presetAxis2Ticks;
        const char* badCommand;  // answered with garbage
        int expected;
        const char* queries;
    } cases[] = {
        {0, nullptr, 0, "XXU\r|XXV\r|XXT\r|XXZ\r|"},
        {40000, nullptr, 0, "XXU\r|XXV\r|XXT\r|"},
        {0, "XXV\r", ScopeBadReply, "XXU\r|XXV\r|"},
    };
    for (const Case& c : cases) {
        SiTechController controller;
        if (c.badCommand) controller.config[c.badCommand] = "?\r";
        CTelescope t;
        ConnectTo(t, controller.mount, 80);
        t.mountType = 4;
        t.raEncoderTicks = c.presetAxis2Ticks;
        EXPECT_EQ(t.open(nullptr, nullptr), c.expected);
        std::string queries;
        for (const std::string& q : controller.mount.commands()) queries += q + "|";
        EXPECT_EQ(queries, c.queries);
        if (c.expected == 0) {
            EXPECT_EQ(t.decEncoderTicksGoto, 360000);
            EXPECT_EQ(t.raEncoderTicks, 40000);
            // Push-to: the model of the encoders' ticks alone.
            EXPECT_NEAR(t.pointingModel[kAzRate], 2 * M_PI / 40000, 1e-15);
        }
    }
}

TEST(SiTech, GotoWrapsRepeatsLongSlewsAndStopsNearTheTarget)
{
    SiTechController controller;
    CTelescope t;
    OpenEquatorial(t, controller);
    // 350 degrees of hour angle away from a motor at 0 is 10 degrees the other way.
    double ra, dec;
    AtMotorAngles(t, 350, 30, &ra, &dec);
    controller.mount.clear();
    ASSERT_EQ(t.gotoRaDec(ra, dec), 0);
    std::string moves = controller.moves();
    EXPECT_NEAR(CommandValue(moves, 'Y'), -10000, 1) << moves;
    EXPECT_NEAR(CommandValue(moves, 'X'), 30000, 1) << moves;
    EXPECT_NE(moves.find("S2000|"), std::string::npos) << moves;  // the Y speed of "XXB"
    EXPECT_NE(moves.find("S1000|"), std::string::npos) << moves;  // the X speed of "XXA"
    EXPECT_TRUE(t.siTechRefinePending);

    // Within 1 degree: the slew is sent once more, then no more.
    controller.setMotors(29500, -9500);
    controller.mount.clear();
    double readRa, readDec;
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    EXPECT_EQ(controller.moves().size(), moves.size()) << controller.moves();
    EXPECT_FALSE(t.siTechRefinePending);
    controller.mount.clear();
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    EXPECT_EQ(controller.moves(), "");
    EXPECT_TRUE(t.isSlewing);

    // Within 1 arcminute of both targets: stop, and an equatorial mount tracks again: tracking
    // bit 16 set and 8 cleared (5 -> 21), the right-ascension motor at sidereal speed.
    controller.setMotors(t.siTechTargetX + 5, t.siTechTargetY - 5);
    controller.mount.clear();
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    EXPECT_FALSE(t.isSlewing);
    EXPECT_EQ(controller.moves(), "XS0|XB21|Y-1500000000S140|");

    // Tracking off on an equatorial mount parks the right-ascension motor's far target.
    controller.mount.clear();
    ASSERT_EQ(t.setTracking(false), 0);
    EXPECT_EQ(controller.moves(), "Y360000S0|Y-1500000000S0|");

    // A short move on one axis is not repeated.
    controller.setMotors(0, 0);
    AtMotorAngles(t, 0.5, 30, &ra, &dec);
    ASSERT_EQ(t.gotoRaDec(ra, dec), 0);
    EXPECT_FALSE(t.siTechRefinePending);
}

TEST(SiTech, DeclinationPastThePoleReadsOnTheOtherSide)
{
    SiTechController controller;
    controller.setMotors(100000, 20000);  // declination motor at 100 degrees, hour angle 20
    CTelescope t;
    OpenEquatorial(t, controller);
    double ra, dec, dateRa, dateDec;
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    t.j2000ToDate(ra, dec, &dateRa, &dateDec);
    EXPECT_NEAR(dateDec, 80 * kDegreeSiTechDriver, 1e-6);
    EXPECT_NEAR(NormalizeAnglePi(dateRa - t.siderealTime - 200 * kDegreeSiTechDriver), 0, 1e-6);
}

TEST(SiTech, MotionSpeedsStopsTrackingAndLatitude)
{
    SiTechController controller;
    CTelescope t;
    OpenEquatorial(t, controller, 5);  // alt-azimuth GoTo
    controller.setMotors(1000, 2000);
    struct Case {
        int rate, directions;
        const char* expected;
    } cases[] = {
        {3, CTelescope::North, "X361000S500|"},  // "XXA" halved
        {1, CTelescope::West, "Y362000S20|"},  // alt-azimuth: west turns the motor forward
        {2, CTelescope::East, "Y-358000S400|"},        {4, CTelescope::South, "X-359000S1000|"},
        {4, CTelescope::North | CTelescope::East, ""},  // two directions at once move nothing
    };
    for (const Case& c : cases) {
        ASSERT_EQ(t.setSlewRate(c.rate), 0);
        controller.mount.clear();
        EXPECT_EQ(SiTechMove(t, c.directions, true), 0);
        EXPECT_EQ(controller.moves(), c.expected) << c.rate << " " << c.directions;
    }
    // Releasing one held direction stops both motors.
    controller.mount.clear();
    EXPECT_EQ(t.move(CTelescope::North, false), 0);
    EXPECT_EQ(controller.moves(), "XNT|YNT|");
    controller.mount.clear();
    EXPECT_EQ(t.setTracking(false), 0);
    EXPECT_EQ(t.setTracking(true), 0);
    EXPECT_EQ(t.sendTimeAndLocation(true, 2460676.25, 0, 0.3, 45.5 * kDegreeSiTechDriver), 0);
    EXPECT_EQ(controller.moves(), "Y360000S0|X360000S0|XB13|XXL4550|");
}

TEST(SiTech, BadPositionRepliesEndWithinTheTimeOut)
{
    // The GoTo needs only the motor positions of the reply.
    struct Case {
        MountAnswer answer;
        int expected, gotoExpected;
    } cases[] = {
        {{"X12 Y13\r"}, ScopeBadReply, 0},
        {{"garbage\r"}, ScopeBadReply, ScopeBadReply},
        {{"X12 Y13 XZ"}, ScopeTimedOut, ScopeTimedOut},
        {{""}, ScopeTimedOut, ScopeTimedOut},
        {{"", true}, ScopeReadFailed, ScopeReadFailed},
    };
    for (const Case& c : cases) {
        SiTechController controller;
        CTelescope t;
        OpenEquatorial(t, controller);
        t.timeoutMs = 200;
        {
            std::lock_guard<std::mutex> guard(controller.lock);
            controller.position = c.answer;
            controller.positionOverride = true;
        }
        double ra, dec;
        const double start = GetTimeMs();
        EXPECT_EQ(t.getRaDec(&ra, &dec), c.expected) << c.answer.reply;
        EXPECT_EQ(t.gotoRaDec(1.0, 0.5), c.gotoExpected) << c.answer.reply;
        EXPECT_LT(GetTimeMs() - start, 2 * t.timeoutMs + kSchedulingSlackMs) << c.answer.reply;
        EXPECT_EQ(t.isSlewing, c.gotoExpected == 0);
    }
}

// A push-to SiTech mount reads its encoders through the pointing model: syncs on stars align it.
TEST(SiTech, PushToSyncsAlignThroughThePointingModel)
{
    SiTechController controller;
    const SyntheticMount synthetic(0.4, -0.03, 0.006, 0.01);
    CTelescope t;
    OpenEquatorial(t, controller, 4);
    auto pointAt = [&](double ra, double dec) {
        int32_t raw2, raw1;
        synthetic.readings(t, ra, dec, &raw2, &raw1);
        std::lock_guard<std::mutex> guard(controller.lock);
        controller.axis2 = raw2;
        controller.axis1 = raw1;
    };
    double ra, dec, readRa, readDec;
    const double stars[][2] = {{20, 25}, {140, 65}, {250, 40}};
    for (const auto& star : stars) {
        SkyAt(t, star[0], star[1], &ra, &dec);
        pointAt(ra, dec);
        ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
        ASSERT_EQ(t.syncRaDec(ra, dec), 0);
    }
    EXPECT_TRUE(t.aligned);
    EXPECT_EQ(controller.moves(), "");  // a push-to sync sends nothing
    const double places[][2] = {{80, 30}, {200, 55}, {310, 20}};
    for (const auto& place : places) {
        SkyAt(t, place[0], place[1], &ra, &dec);
        pointAt(ra, dec);
        ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
        EXPECT_LT(Separation(ra, dec, readRa, readDec), 0.02 * kDegreeSiTechDriver) << place[0];
    }
}
