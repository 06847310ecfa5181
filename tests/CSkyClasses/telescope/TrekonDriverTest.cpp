// The hand-control driver against a scripted hand control on 127.0.0.1: version texts, position
// words, the GoTo and sync commands by firmware, pass-through motion with tracking restored, the
// raw time and site messages, and the model-driven variant's rates and alignment.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "CTelescope.h"
#include "FramedMount.h"
#include "SocketUtilities.h"
#include "SyntheticMount.h"
#include "TelescopeResults.h"
#include "TimingSlack.h"
#include "TrekonDriver.h"

namespace {

constexpr double kDegreeTrekonDriver = M_PI / 180;
const MountAnswer kDropTrekonDriver{"", true};

// Lengths of the hand control's commands by their letter.
size_t TrekonFrames(const std::string& pending)
{
    switch (pending[0]) {
    case 'V':
    case 'v':
    case 'T': return 2;
    case 'P': return 8;
    case 'H':
    case 'W': return 9;
    case 'r':
    case 's': return 19;
    default: return 1;
    }
}

// A hand control: table answers first; motion, tracking, time, site, GoTo and sync commands are
// acknowledged with "#" unless the table says otherwise.
struct HandControl {
    std::mutex lock;
    std::map<std::string, MountAnswer> table;
    std::atomic<int> gotoDelayMs{0};  // how long a GoTo takes to be acknowledged
    FramedMount mount{TrekonFrames, [this](const std::string& command) {
                          if (command[0] == 'r') SleepMs(gotoDelayMs);
                          std::lock_guard<std::mutex> guard(lock);
                          auto found = table.find(command);
                          if (found != table.end()) return found->second;
                          return strchr("PTHWMrs", command[0]) ? MountAnswer{"#"} : MountAnswer{};
                      }};
    void set(const std::string& command, MountAnswer answer)
    {
        std::lock_guard<std::mutex> guard(lock);
        table[command] = answer;
    }
};

std::string BytesTrekonDriver(std::initializer_list<int> values)
{
    std::string text;
    for (int v : values) text += static_cast<char>(v);
    return text;
}

std::string JoinedTrekonDriver(const std::vector<std::string>& commands)
{
    std::string text;
    for (const std::string& c : commands) text += c + "|";
    return text;
}

}  // namespace

TEST(Trekon, PositionWordsFoldTheDeclination)
{
    struct Case {
        const char* reply;
        bool valid;
        double ra, dec;
    } cases[] = {
        {"40000000,20000000#", true, 90, 45},  {"00000000,E0000000#", true, 0, -45},
        {"00000000,C0000000#", true, 0, -90},  {"00000000,80000000#", true, 0, 0},
        {"00000000,50000000#", true, 0, 67.5}, {"40000000,2000000#", false, 0, 0},
        {"400000000200000000#", false, 0, 0},  {"4000000G,20000000#", false, 0, 0},
    };
    for (const Case& c : cases) {
        double ra = -1, dec = -1;
        EXPECT_EQ(TrekonParsePosition(c.reply, &ra, &dec), c.valid) << c.reply;
        if (c.valid) {
            EXPECT_NEAR(ra, c.ra, 1e-9) << c.reply;
            EXPECT_NEAR(dec, c.dec, 1e-9) << c.reply;
        }
    }
}

TEST(Trekon, OpenReadsTheVersionOfEachSeries)
{
    struct Case {
        uint16_t id;
        std::map<std::string, MountAnswer> answers;
        int expected;
        const char* firmware;
        int mode;
        const char* sent;
    } cases[] = {
        {24, {{"V#", {BytesTrekonDriver({4, 21, '#'})}}, {"t", {BytesTrekonDriver({2, '#'})}}}, 0, "4.21", 2, "V#|t|"},
        {23,
         {{"V#", {BytesTrekonDriver({2, 2, '#'})}}, {"v#", {"#"}}, {"t", {BytesTrekonDriver({1, '#'})}}},
         0,
         "12.2",
         1,
         "V#|v#|t|"},
        {30, {{"V#", {"042A0F#"}}}, 0, "4.42.15", -1, "V#|t|"},
        {30, {{"V#", {"zz#"}}}, ScopeBadReply, "", -1, "V#|"},
        {23, {{"V#", {BytesTrekonDriver({2, 2, '#'})}}}, ScopeTimedOut, "2.2", -1, "V#|v#|"},
        {24, {{"V#", kDropTrekonDriver}}, ScopeReadFailed, "", -1, "V#|"},
        {24, {}, ScopeTimedOut, "", -1, "V#|"},
    };
    for (const Case& c : cases) {
        HandControl hand;
        hand.table = c.answers;
        CTelescope t;
        ConnectTo(t, hand.mount, c.id, 200);
        const double start = GetTimeMs();
        EXPECT_EQ(t.open(nullptr, nullptr), c.expected) << c.sent;
        EXPECT_LT(GetTimeMs() - start, 3 * t.timeoutMs + kSchedulingSlackMs) << c.sent;
        EXPECT_STREQ(t.firmwareVersion, c.firmware) << c.sent;
        EXPECT_EQ(t.trekonTrackingMode, c.mode) << c.sent;
        EXPECT_EQ(JoinedTrekonDriver(hand.mount.commands()), c.sent);
    }
}

TEST(Trekon, GotoSyncAndPositionFollowTheFirmware)
{
    HandControl hand;
    CTelescope t;
    ConnectTo(t, hand.mount, 24, 200);
    t.setSite(0.3, 0.7, 0);
    t.setJulianDate(2460676.25);
    hand.set("V#", {BytesTrekonDriver({4, 21, '#'})});
    ASSERT_EQ(t.open(nullptr, nullptr), 0);

    // The GoTo waits up to 5 s for its answer (here 0.6 s, three times the link's time-out),
    // only during that exchange.
    hand.set("e", {"40000000,20000000#"});
    t.setJulianDate(2451545.0);
    strcpy(t.firmwareVersion, "4.10");
    hand.mount.clear();
    hand.gotoDelayMs = 600;
    ASSERT_EQ(t.gotoRaDec(0, -10 * kDegreeTrekonDriver), 0);
    hand.gotoDelayMs = 0;
    EXPECT_EQ(hand.mount.commands().back(), std::string("r00000000,F8E38E39") + '\0');
    EXPECT_EQ(t.timeoutMs, 200u);

    struct Case {
        const char* firmware;
        bool ofDate;
        const char* syncCommand;  // "" for a software offset
    } cases[] = {{"4.21", true, "s"}, {"4.10", false, "s"}, {"4.05", false, ""}};
    for (const Case& c : cases) {
        strcpy(t.firmwareVersion, c.firmware);
        t.setJulianDate(2460676.25);
        t.aligned = false;
        double ra, dec, expectedRa = 90 * kDegreeTrekonDriver, expectedDec = 45 * kDegreeTrekonDriver;
        ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
        if (c.ofDate) t.dateToJ2000(expectedRa, expectedDec, &expectedRa, &expectedDec);
        EXPECT_NEAR(Separation(ra, dec, expectedRa, expectedDec), 0, 1e-9) << c.firmware;
        // A sync 0.5 degree away: through the hand control, or kept as an offset.
        hand.mount.clear();
        ASSERT_EQ(t.syncRaDec(ra, dec + 0.5 * kDegreeTrekonDriver), 0) << c.firmware;
        const std::vector<std::string> sent = hand.mount.commands();
        EXPECT_EQ(sent.front(), "e");
        EXPECT_EQ(sent.size() > 1 ? sent.back().substr(0, 1) : "", c.syncCommand) << c.firmware;
        EXPECT_EQ(t.aligned, c.syncCommand[0] == '\0') << c.firmware;
    }
    // The offset moves the position read near the synced place; more than 1 degree is refused.
    double ra, dec;
    ASSERT_EQ(t.getRaDec(&ra, &dec), 0);
    EXPECT_NEAR(dec, 45.5 * kDegreeTrekonDriver, 1e-9);
    EXPECT_EQ(t.syncRaDec(ra, dec + 2 * kDegreeTrekonDriver), ScopeAlignmentTooFar);
}

TEST(Trekon, BadPositionRepliesEndWithinTheTimeOut)
{
    struct Case {
        MountAnswer answer;
        int expected;
    } cases[] = {
        {{"40000000,2000000#"}, ScopeBadReply},
        {{"G0000000,20000000#"}, ScopeBadReply},
        {{"FFFFFFFF,20000000#"}, 0},
        {{"40000000,2000"}, ScopeTimedOut},
        {{""}, ScopeTimedOut},
        {kDropTrekonDriver, ScopeReadFailed},
    };
    for (const Case& c : cases) {
        HandControl hand;
        hand.set("V#", {BytesTrekonDriver({4, 21, '#'})});
        hand.set("e", c.answer);
        CTelescope t;
        ConnectTo(t, hand.mount, 22, 200);
        ASSERT_EQ(t.open(nullptr, nullptr), 0);
        t.lastRA = 1.0;
        double ra, dec;
        const double start = GetTimeMs();
        EXPECT_EQ(t.getRaDec(&ra, &dec), c.expected) << c.answer.reply;
        EXPECT_LT(GetTimeMs() - start, t.timeoutMs + kSchedulingSlackMs);
        if (c.expected != 0) {
            EXPECT_EQ(t.lastRA, 1.0);
        }
    }
}

TEST(Trekon, MotionSlewsAxesAndRestoresTracking)
{
    HandControl hand;
    hand.set("V#", {BytesTrekonDriver({4, 21, '#'})});
    hand.set("t", {BytesTrekonDriver({2, '#'})});
    CTelescope t;
    ConnectTo(t, hand.mount, 24);
    t.setSite(0.3, 0.7, 0);
    t.setJulianDate(2460676.25);
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    ASSERT_EQ(t.setSlewRate(3), 0);  // fixed rate 7

    const std::string north7 = BytesTrekonDriver({'P', 2, 17, 36, 7, 0, 0, 0}),
                      south7 = BytesTrekonDriver({'P', 2, 17, 37, 7, 0, 0, 0});
    const std::string west7 = BytesTrekonDriver({'P', 2, 16, 36, 7, 0, 0, 0}),
                      east7 = BytesTrekonDriver({'P', 2, 16, 37, 7, 0, 0, 0});
    const std::string eastStop = BytesTrekonDriver({'P', 2, 16, 36, 0, 0, 0, 0}), westStop = eastStop;
    hand.mount.clear();
    ASSERT_EQ(t.move(CTelescope::East | CTelescope::West, true), 0);
    // Releasing east while west is held restores nothing; releasing west sends "T" and the mode.
    ASSERT_EQ(t.move(CTelescope::East, false), 0);
    ASSERT_EQ(t.move(CTelescope::West, false), 0);
    EXPECT_EQ(JoinedTrekonDriver(hand.mount.commands()),
              "t|" + east7 + "|" + west7 + "|" + eastStop + "|" + westStop + "|" + BytesTrekonDriver({'T', 2}) + "|");

    // A German mount pointing west of the meridian has north and south swapped.
    t.mountType = 2;
    t.horizonToJ2000(250 * kDegreeTrekonDriver, 40 * kDegreeTrekonDriver, &t.lastRA, &t.lastDec);
    hand.mount.clear();
    ASSERT_EQ(TrekonMove(t, CTelescope::North, true), 0);
    t.horizonToJ2000(100 * kDegreeTrekonDriver, 40 * kDegreeTrekonDriver, &t.lastRA, &t.lastDec);
    ASSERT_EQ(TrekonMove(t, CTelescope::North, true), 0);
    EXPECT_EQ(JoinedTrekonDriver(hand.mount.commands()), "t|" + south7 + "|t|" + north7 + "|");

    // A refused pass-through message; the stop cancels the GoTo with "M".
    hand.set(north7, {"X"});
    EXPECT_EQ(TrekonMove(t, CTelescope::North, true), ScopeHandControlRefused);
    hand.mount.clear();
    t.motionFlags = 0;
    ASSERT_EQ(t.stop(), 0);
    EXPECT_EQ(JoinedTrekonDriver(hand.mount.commands()), "M|" + BytesTrekonDriver({'T', 2}) + "|");
}

TEST(Trekon, TimeAndSiteTravelAsRawBytes)
{
    HandControl hand;
    hand.set("V#", {BytesTrekonDriver({4, 21, '#'})});
    CTelescope t;
    ConnectTo(t, hand.mount, 24);
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    const double jd = 2460677.25;  // 2025 January 1, 18:00 UT
    const double zone = -7.0 / 24;
    struct Case {
        bool dst;
        std::string time;
    } cases[] = {
        {false, BytesTrekonDriver({'H', 11, 0, 0, 1, 1, 25, -7, 0})},
        {true, BytesTrekonDriver({'H', 12, 0, 0, 1, 1, 25, -7, 1})},
    };
    for (const Case& c : cases) {
        hand.mount.clear();
        ASSERT_EQ(t.sendTimeAndLocation(c.dst, jd, zone, -110.25 * kDegreeTrekonDriver, 35.5 * kDegreeTrekonDriver), 0);
        const std::vector<std::string> sent = hand.mount.commands();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], c.time);
        EXPECT_EQ(sent[1], BytesTrekonDriver({'W', 35, 30, 0, 0, 110, 15, 0, 1}));
    }
    // Seconds that would print as 60 carry into the minute.
    hand.mount.clear();
    ASSERT_EQ(TrekonSetSite(t, (10 + 59.7 / 3600) * kDegreeTrekonDriver,
                            -(20 + 29.0 / 60 + 59.8 / 3600) * kDegreeTrekonDriver),
              0);
    EXPECT_EQ(hand.mount.commands().back(), BytesTrekonDriver({'W', 20, 30, 0, 1, 10, 1, 0, 0}));
    t.firmwareVersion[0] = '\0';
    EXPECT_EQ(t.sendTimeAndLocation(false, jd, zone, 0, 0), ScopeCommandNotSupported);
}

TEST(TrekonModel, RateStepsByError)
{
    const double cases[][2] = {{50, 40},       {30, 0},          {-500, -400}, {121, 120},
                               {40000, 32400}, {-11000, -10800}, {3601, 3600}, {1200, 400}};
    for (const auto& c : cases) EXPECT_EQ(TrekonModelRateStep(c[0]), c[1]) << c[0];
}

// The model-driven hand control: raw positions to the sky through the telescope's model, syncs
// align it, and a GoTo drives both axes by rate until it arrives, then tracks.
TEST(TrekonModel, AlignsAndDrivesTheMountByRates)
{
    HandControl hand;
    hand.set("V#", {BytesTrekonDriver({3, 5, '#'})});
    SyntheticMount synthetic(0.2, 0.05, 0.004, -0.006);
    synthetic.ticks2 = synthetic.ticks1 = 16777216;
    synthetic.truth[kAzRate] = synthetic.truth[kAltRate] = 2 * M_PI / 16777216;
    CTelescope t;
    ConnectTo(t, hand.mount, 29);
    t.mountType = 5;
    t.setSite(0.3, 0.7, 0);
    t.setJulianDate(2460676.25);
    ASSERT_EQ(t.open(nullptr, nullptr), 0);
    EXPECT_EQ(t.raEncoderTicks, 16777216);
    auto pointAt = [&](double ra, double dec) {
        int32_t raw2, raw1;
        synthetic.readings(t, ra, dec, &raw2, &raw1);
        char reply[24];
        snprintf(reply, sizeof reply, "%08X,%08X#", static_cast<uint32_t>(raw2) << 8, static_cast<uint32_t>(raw1) << 8);
        hand.set("z", {reply});
    };
    double ra, dec, readRa, readDec;
    const double stars[][2] = {{30, 25}, {150, 60}, {260, 40}};
    for (const auto& star : stars) {
        SkyAt(t, star[0], star[1], &ra, &dec);
        pointAt(ra, dec);
        ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
        ASSERT_EQ(t.syncRaDec(ra, dec), 0);
    }
    EXPECT_TRUE(t.tracking);
    SkyAt(t, 200, 30, &ra, &dec);
    pointAt(ra, dec);
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    EXPECT_LT(Separation(ra, dec, readRa, readDec), 0.01 * kDegreeTrekonDriver);

    // A GoTo 20 degrees away in azimuth: the azimuth axis at the fastest step, 32400"/s; the
    // altitude axis by its own (tilted) error.
    double targetRa, targetDec;
    SkyAt(t, 220, 30, &targetRa, &targetDec);
    ASSERT_EQ(t.gotoRaDec(targetRa, targetDec), 0);
    EXPECT_FALSE(t.tracking);
    hand.mount.clear();
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    EXPECT_EQ(t.trekonAxisRates[0], 32400);
    // The same errors again: no rate is sent twice.
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    const std::vector<std::string> sent = hand.mount.commands();
    ASSERT_EQ(sent.size(), t.trekonAxisRates[1] == 0 ? 3u : 4u);
    EXPECT_EQ(sent[1], BytesTrekonDriver({'P', 3, 16, 6, 32400 * 4 >> 8, 32400 * 4 & 0xFF, 0, 0}));
    EXPECT_EQ(sent.back(), "z");
    // Arrived within 120": the GoTo ends and tracking starts.
    pointAt(targetRa, targetDec);
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    EXPECT_FALSE(t.isSlewing);
    EXPECT_TRUE(t.tracking);

    // Tracking: the next read sets both axes to follow the sky for 10 s, at no more than a few
    // times the sidereal rate of 15"/s per axis at 30 degrees altitude; the read after that, within
    // the 10 s, sends nothing.
    hand.mount.clear();
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    ASSERT_EQ(t.getRaDec(&readRa, &readDec), 0);
    const std::vector<std::string> tracking = hand.mount.commands();
    ASSERT_EQ(tracking.size(), 4u);
    EXPECT_EQ(tracking[1].substr(0, 3), BytesTrekonDriver({'P', 3, 16}));
    EXPECT_EQ(tracking[2].substr(0, 3), BytesTrekonDriver({'P', 3, 17}));
    EXPECT_GT(std::hypot(t.trekonAxisRates[0], t.trekonAxisRates[1]), 5);
    EXPECT_LT(std::fabs(t.trekonAxisRates[0]), 40);
    EXPECT_LT(std::fabs(t.trekonAxisRates[1]), 20);
}
