// Setting circles against a scripted mount on 127.0.0.1: encoder boxes (counts and ticks, the
// push-to alignment through the pointing model), setting-circle computers, the ServoCAT's
// frames and the Sky Tracker's handshake, byte for byte, with garbage, silence and drops.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "CTelescope.h"
#include "EncoderDriver.h"
#include "FramedMount.h"
#include "SocketUtilities.h"
#include "SyntheticMount.h"
#include "TelescopeResults.h"
#include "TimingSlack.h"

namespace {

constexpr double kHourEncoderDriver = M_PI / 12;
constexpr double kDegreeEncoderDriver = M_PI / 180;
const MountAnswer kDropEncoderDriver{"", true};

// ServoCAT frames are 16 characters, its motion commands 4; everything else one character.
size_t ServoCatFrames(const std::string& pending) { return pending[0] == 'g' ? 16 : pending[0] == 'M' ? 4 : 1; }

// Sky Tracker: the target command ends with a carriage return; everything else is one character.
size_t SkyTrackerFrames(const std::string& pending) { return pending[0] == 'L' ? FrameUpTo('\r')(pending) : 1; }

std::string JoinedEncoderDriver(const std::vector<std::string>& commands)
{
    std::string text;
    for (const std::string& c : commands) text += c + "|";
    return text;
}

// The check byte of a ServoCAT frame: characters 2 to 15 exclusive-or'ed.
std::string WithCheck(std::string frame)
{
    char check = 0;
    for (int i = 1; i < 15; i++) check ^= frame[i];
    frame[15] = check;
    return frame;
}

}  // namespace

TEST(EncoderBox, OpenReadsCountsAndTicks)
{
    struct Case {
        uint16_t id;
        int32_t presetTicks;
        std::map<std::string, MountAnswer> answers;
        int expected;
        const char* sent;  // commands, each followed by "|"
        int32_t raw2, raw1, ticks2, ticks1;
    } cases[] = {
        {50,
         0,
         {{"QQQQQQQQQQQQ", {"Q+01234-00567\r"}}, {"H", {"+08192+04096\r"}}},
         0,
         "QQQQQQQQQQQQ|H|",
         1234,
         -567,
         8192,
         4096},
        {50,
         0,
         {{"QQQQQQQQQQQQ", {"+01234-00567\r"}}, {"H", {"8192 8192\r"}}},
         0,
         "QQQQQQQQQQQQ|H|",
         1234,
         -567,
         8192,
         8192},
        // Ticks from the preset: no "H".
        {52, 2000, {{"QQQQQQQQQQQQ", {"Q00010 00020\r"}}}, 0, "QQQQQQQQQQQQ|", 10, 20, 2000, 2000},
        // IntelliScope without ticks gets 9216; the maker's telescopes keep none.
        {56, 0, {{"QQQQQQQQQQQQ", {"Q+00001+00002\r"}}}, 0, "QQQQQQQQQQQQ|", 1, 2, 9216, 9216},
        {51, 0, {{"QQQQQQQQQQQQ", {"Q+00001+00002\r"}}}, 0, "QQQQQQQQQQQQ|", 1, 2, 0, 0},
        {50, 0, {{"QQQQQQQQQQQQ", {"garbage\r"}}}, ScopeBadReply, "QQQQQQQQQQQQ|", 0, 0, 0, 0},
        {50,
         0,
         {{"QQQQQQQQQQQQ", {"Q+1+2\r"}}, {"H", {"+08192+00000\r"}}},
         ScopeBadReply,
         "QQQQQQQQQQQQ|H|",
         1,
         2,
         0,
         0},
        {50, 0, {{"QQQQQQQQQQQQ", {"Q+1+2\r"}}, {"H", {"+08192\r"}}}, ScopeBadReply, "QQQQQQQQQQQQ|H|", 1, 2, 0, 0},
        {50,
         0,
         {{"QQQQQQQQQQQQ", {"Q+1+2\r"}}, {"H", kDropEncoderDriver}},
         ScopeBadReply,
         "QQQQQQQQQQQQ|H|",
         1,
         2,
         0,
         0},
        {50, 0, {{"QQQQQQQQQQQQ", kDropEncoderDriver}}, ScopeReadFailed, "QQQQQQQQQQQQ|", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FramedMount mount(nullptr, AnswerTable(c.answers));
        CTelescope t;
        ConnectTo(t, mount, c.id);
        t.raEncoderTicks = t.decEncoderTicks = c.presetTicks;
        EXPECT_EQ(t.open(nullptr, nullptr), c.expected) << c.id << " " << c.sent;
        EXPECT_EQ(JoinedEncoderDriver(mount.commands()), c.sent) << c.id;
        EXPECT_EQ(t.rawAxis2Reading, c.raw2) << c.sent;
        EXPECT_EQ(t.rawAxis1Reading, c.raw1) << c.sent;
        EXPECT_EQ(t.raEncoderTicks, c.expected == 0 ? c.ticks2 : c.presetTicks) << c.sent;
        EXPECT_EQ(t.decEncoderTicks, c.expected == 0 ? c.ticks1 : c.presetTicks) << c.sent;
    }
}

TEST(EncoderBox, SilentBoxFailsOpenWithinItsFiveSeconds)
{
    FramedMount mount(nullptr, AnswerTable({}));
    CTelescope t;
    ConnectTo(t, mount, 50);
    const double start = GetTimeMs();
    EXPECT_EQ(t.open(nullptr, nullptr), ScopeTimedOut);
    EXPECT_LT(GetTimeMs() - start, 6000);
    EXPECT_FALSE(t.connected);
}

TEST(EncoderBox, PositionReadsThroughTheModelAndSurvivesBadReplies)
{
    std::string answer = "Q+02048+00000\r";
    bool drop = false;
    std::mutex lock;
    FramedMount mount(nullptr, [&](const std::string&) {
        std::lock_guard<std::mutex> guard(lock);
        return MountAnswer{answer, drop};
    });
    CTelescope t;
    ConnectTo(t, mount, 55, 200);
    t.mountType = 4;
    t.raEncoderTicks = t.decEncoderTicks = 8192;
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    // Without a reference the model is the ticks alone: a quarter turn is azimuth 90 degrees.
    double ra, dec, azimuth, altitude;
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    t.j2000ToHorizon(ra, dec, &azimuth, &altitude);
    EXPECT_NEAR(azimuth, 90 * kDegreeEncoderDriver, 1e-9);
    EXPECT_NEAR(altitude, 0, 1e-9);

    struct Case {
        std::string reply;
        bool drop;
        int expected;
        int32_t raw2;
    } cases[] = {
        {"+04096+00000\r", false, 0, 4096},  // without the leading "Q"
        {"noise\r", false, 0, 4096},  // unparsable: the previous readings stay
        {"Q+0001", false, ScopeTimedOut, 4096},
        {"", true, ScopeReadFailed, 4096},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> guard(lock);
            answer = c.reply;
            drop = c.drop;
        }
        const double start = GetTimeMs();
        EXPECT_EQ(t.getRaDec(&ra, &dec), c.expected) << c.reply;
        EXPECT_LT(GetTimeMs() - start, t.timeoutMs + kSchedulingSlackMs) << c.reply;
        EXPECT_EQ(t.rawAxis2Reading, c.raw2) << c.reply;
    }
    EXPECT_EQ(mount.transcript().find_first_not_of('Q', 12), std::string::npos);
}

// Push-to alignment of an encoder box: a tilted alt-azimuth mount whose encoders read from a
// synthetic model; syncs on three stars, after which the telescope reports the true sky.
TEST(EncoderBox, SyncsOnStarsAlignThePushToMount)
{
    const SyntheticMount synthetic(1.1, 0.07, 0.012, -0.009);
    std::mutex lock;
    std::string reading = "Q+00000+00000\r";
    FramedMount mount(nullptr, [&](const std::string&) {
        std::lock_guard<std::mutex> guard(lock);
        return MountAnswer{reading};
    });
    CTelescope t;
    ConnectTo(t, mount, 52);
    t.mountType = 4;
    t.setSite(-1.9, 0.61, 0);
    t.setJulianDate(2460676.25);
    t.raEncoderTicks = synthetic.ticks2;
    t.decEncoderTicks = synthetic.ticks1;
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    auto pointAt = [&](double ra, double dec) {
        int32_t raw2, raw1;
        synthetic.readings(t, ra, dec, &raw2, &raw1);
        char text[40];
        snprintf(text, sizeof text, "Q%+06d%+06d\r", raw2, raw1);
        std::lock_guard<std::mutex> guard(lock);
        reading = text;
    };
    double ra, dec, readRa, readDec;
    // Stars spread in azimuth and altitude: three syncs fit six terms exactly, so stars bunched
    // in altitude would leave the altitude scale poorly held.
    const double stars[][2] = {{40, 20}, {160, 70}, {280, 45}};
    for (const auto& star : stars) {
        SkyAt(t, star[0], star[1], &ra, &dec);
        pointAt(ra, dec);
        ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
        ASSERT_EQ(t.syncRaDec(ra, dec), 0);
    }
    EXPECT_EQ(t.alignmentPointCount(), 3);
    const double places[][2] = {{100, 15}, {220, 70}, {330, 45}};
    for (const auto& place : places) {
        SkyAt(t, place[0], place[1], &ra, &dec);
        pointAt(ra, dec);
        ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
        EXPECT_LT(Separation(ra, dec, readRa, readDec), 0.02 * kDegreeEncoderDriver) << place[0];
    }
    // The user names a star 3 degrees away from where the mount points: refused, nothing added.
    SkyAt(t, 60, 40, &ra, &dec);
    pointAt(ra, dec);
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    double wrongRa, wrongDec;
    SkyAt(t, 63, 40, &wrongRa, &wrongDec);
    EXPECT_EQ(t.syncRaDec(wrongRa, wrongDec), ScopeAlignmentTooFar);
    EXPECT_EQ(t.alignmentPointCount(), 3);
}

TEST(SettingCircles, ReadSyncAndServoCatFrames)
{
    std::map<std::string, MountAnswer> answers = {
        {"\r", {" 06.000 +45.000 "}},
        {"v", {"62.P1"}},
        {std::string("MN3") + char('N' ^ '3'), {"M"}},
        {std::string("ME0") + char('E' ^ '0'), {"X"}},
    };
    FramedMount mount(ServoCatFrames, AnswerTable(answers));
    CTelescope t;
    ConnectTo(t, mount, 62);
    t.setJulianDate(2451545.0);
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    EXPECT_STREQ(t.firmwareVersion, "62.P1");

    double ra, dec;
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    EXPECT_NEAR(ra, 6 * kHourEncoderDriver, 1e-12);
    EXPECT_NEAR(dec, 45 * kDegreeEncoderDriver, 1e-12);

    // A software sync: the offset applies near the synced place. More than 1 degree is refused.
    EXPECT_EQ(t.syncRaDec(6 * kHourEncoderDriver, 46.5 * kDegreeEncoderDriver), ScopeAlignmentTooFar);
    ASSERT_EQ(t.syncRaDec(6 * kHourEncoderDriver + 0.01, 45.5 * kDegreeEncoderDriver), 0);
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    EXPECT_NEAR(ra, 6 * kHourEncoderDriver + 0.01, 1e-12);
    EXPECT_NEAR(dec, 45.5 * kDegreeEncoderDriver, 1e-12);

    // GoTo frames carry the mount's own coordinates (the offset taken off) and the check byte.
    t.aligned = false;
    mount.clear();
    ASSERT_EQ(t.gotoRaDec(6 * kHourEncoderDriver, 45 * kDegreeEncoderDriver), 0);
    ASSERT_EQ(t.stop(), 0);
    EXPECT_EQ(mount.waitForTranscript(32), WithCheck("g06.000 +45.000 ") + WithCheck("g99.999 +99.999 "));

    // Direction motion: north wins over south; an answer other than "M" is a bad reply.
    t.setSlewRate(3);
    mount.clear();
    EXPECT_EQ(t.move(CTelescope::North | CTelescope::South, true), 0);
    EXPECT_EQ(mount.transcript(), std::string("MN3") + char('N' ^ '3'));
    EXPECT_EQ(ServoCatMove(t, CTelescope::East, false), ScopeBadReply);
    strcpy(t.firmwareVersion, "62.O");
    EXPECT_EQ(ServoCatMove(t, CTelescope::North, true), ScopeCommandNotSupported);
}

TEST(SettingCircles, BadPositionRepliesEndWithinTheTimeOut)
{
    struct Case {
        MountAnswer answer;
        int expected;
    } cases[] = {
        {{"R+xx.xxxD+yy.yyy"}, ScopeBadReply},
        // Numbers that no sky position has.
        {{" 99.000 +45.000 "}, ScopeBadReply},
        {{" 06.000 +95.000 "}, ScopeBadReply},
        {{" inf    +45.000 "}, ScopeBadReply},
        {{" 06.000 nan     "}, ScopeBadReply},
        {{" 06.000"}, ScopeTimedOut},
        {{""}, ScopeTimedOut},
        {kDropEncoderDriver, ScopeReadFailed},
    };
    for (const Case& c : cases) {
        FramedMount mount(ServoCatFrames, AnswerTable({{"\r", c.answer}}));
        CTelescope t;
        ConnectTo(t, mount, 60, 200);
        ASSERT_EQ(t.open(nullptr, nullptr), 0);
        t.lastRA = 1.0;
        double ra = 0, dec = 0;
        const double start = GetTimeMs();
        EXPECT_EQ(t.getRaDec(&ra, &dec), c.expected) << c.answer.reply;
        EXPECT_LT(GetTimeMs() - start, t.timeoutMs + kSchedulingSlackMs);
        EXPECT_EQ(t.lastRA, 1.0);
    }
}

TEST(SkyTracker, HandshakeCommandsAndRefusals)
{
    bool ready = true;
    std::mutex lock;
    FramedMount mount(SkyTrackerFrames, [&](const std::string& command) {
        std::lock_guard<std::mutex> guard(lock);
        if (command == "Q") return MountAnswer{ready ? "A" : "N"};
        if (command == "\r") return MountAnswer{"06.0000+45.0000\r"};
        if (command.rfind("L99", 0) == 0) return MountAnswer{"A"};
        return MountAnswer{};
    });
    CTelescope t;
    ConnectTo(t, mount, 63);
    t.setJulianDate(2451545.0);
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    double ra, dec;
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    // Of date at the start of 2000: within nutation of the J2000 place.
    EXPECT_LT(Separation(ra, dec, 6 * kHourEncoderDriver, 45 * kDegreeEncoderDriver), 0.01 * kDegreeEncoderDriver);
    EXPECT_EQ(mount.waitForTranscript(3), "Q\rq");

    // Targets go out in coordinates of date.
    t.dateToJ2000(6 * kHourEncoderDriver, 45 * kDegreeEncoderDriver, &ra, &dec);
    mount.clear();
    ASSERT_EQ(t.gotoRaDec(ra, dec), 0);
    EXPECT_EQ(mount.waitForTranscript(22), "QL99 06.000 +45.000\rqG");
    mount.clear();
    ASSERT_EQ(t.syncRaDec(ra, dec), 0);
    EXPECT_EQ(mount.waitForTranscript(22), "QL99 06.000 +45.000\rNq");
    // A button pressed during the GoTo stops it ("U") first.
    mount.clear();
    ASSERT_EQ(t.move(CTelescope::North | CTelescope::East, true), 0);
    ASSERT_EQ(t.move(CTelescope::North, false), 0);
    ASSERT_EQ(t.stop(), 0);
    EXPECT_EQ(mount.waitForTranscript(5), "UulbU");

    {
        std::lock_guard<std::mutex> guard(lock);
        ready = false;
    }
    const double lastRa = t.lastRA;
    EXPECT_EQ(t.getRaDec(&ra, &dec), ScopeNoHandshake);
    EXPECT_EQ(t.gotoRaDec(1.0, 0.2), ScopeNoHandshake);
    EXPECT_EQ(t.syncRaDec(1.0, 0.2), ScopeNoHandshake);
    EXPECT_EQ(t.lastRA, lastRa);
}
