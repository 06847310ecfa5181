// The Wi-Fi AUX mount driver and its focuser against the scripted AUX mount on 127.0.0.1: open,
// alignment by sync against a synthetic mount, GoTo with its approach legs, slew limits,
// tracking, hibernation and wake-up through the alignment file, and wire faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <tuple>
#include <unistd.h>

#include "AlignModel.h"
#include "AuxFocuser.h"
#include "AuxMountDriver.h"
#include "AuxMountPeer.h"
#include "CTelescope.h"
#include "LumisightEngine.h"
#include "LumisightStarMatcher.h"
#include "MissingPeer.h"
#include "SocketUtilities.h"
#include "StarMatchCatalogue.h"
#include "TelescopeResults.h"
#include "TestBridge.h"
#include "WiFly.h"

namespace {

using Fault = AuxMountPeer::Fault;
constexpr double kHalfTurn = std::numbers::pi;
constexpr double kDeg = kHalfTurn / 180;
constexpr double kJd = 2461024.75;  // 2026 Jan 1, 6h UT
constexpr double kLatitude = 40 * kDeg, kLongitude = -75 * kDeg;
constexpr int kAltAzModel = 16;  // alt-azimuth fork, approach offset 0.5 degree

double Fold(double x) { return std::remainder(x, 2 * kHalfTurn); }
uint32_t Counts(const std::vector<uint8_t>& d) { return d.size() >= 3 ? d[0] << 16 | d[1] << 8 | d[2] : 0; }
double CountsToRadians(double counts) { return counts * 2 * kHalfTurn / 16777216.0; }

// A Wi-Fi AUX telescope on the peer's port at a fixed site and a fixed device clock.
struct AuxMountFixture : ::testing::Test {
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(peer.mutex);
            peer.model = kAltAzModel;
            peer.slewCountsPerSecond = 1e9;
        }
        telescope.scopeId = 91;
        telescope.protocolId = 91;
        telescope.setHost("127.0.0.1", peer.port);
        telescope.wifiModuleType = 2;
        telescope.setSite(kLongitude, kLatitude, 0);
        telescope.setJulianDate(kJd);
        AuxSetLocalClock([] { return kJd; });
    }
    void TearDown() override
    {
        telescope.close();
        AuxSetLocalClock({});
    }

    int open() { return telescope.open(nullptr, nullptr); }
    void setAxes(double azimuth, double altitude)
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.axes[0].position = peer.axes[0].target = AuxAngleToCounts(azimuth);
        peer.axes[1].position = peer.axes[1].target = AuxAngleToCounts(altitude);
        peer.axes[0].trackRate = peer.axes[1].trackRate = 0;
    }
    void axes(double& azimuth, double& altitude)
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        azimuth = CountsToRadians(peer.axes[0].position);
        altitude = CountsToRadians(peer.axes[1].position);
    }
    // The J2000 position at a horizon direction of the fixed time.
    void sky(double azimuthDeg, double altitudeDeg, double& ra, double& dec)
    {
        telescope.horizonToJ2000(azimuthDeg * kDeg, altitudeDeg * kDeg, &ra, &dec);
    }
    static void syntheticState()
    {
        AlignModelState& m = AlignModelCurrentState();
        m = AlignModelState{};
        m.longitude = kLongitude;
        m.latitude = kLatitude;
        m.pressure = 1018;
        m.temperature = 16;
        m.axis2Reversed = m.axis1Complemented = 1;
        m.termCount = 4;
        m.axis2Zero = kAxis2Zero;
        m.axis1Zero = kAxis1Zero;
    }
    // Where a mount with the given zero points points its axes for a sky position: the model's
    // own conversion with those settings.
    void trueAxes(double ra, double dec, double& azimuth, double& altitude)
    {
        const AlignModelState saved = AlignModelCurrentState();
        syntheticState();
        double jd, lst;
        AuxTimeBase(jd, lst);
        AlignModelSkyToMountAngles(1, altitude, azimuth, lst, jd, ra, dec);
        AlignModelCurrentState() = saved;
    }
    // The sky position at which the synthetic mount's axes point.
    void trueSky(double azimuth, double altitude, double& ra, double& dec)
    {
        const AlignModelState saved = AlignModelCurrentState();
        syntheticState();
        double jd, lst;
        AuxTimeBase(jd, lst);
        AlignModelMountAnglesToSky(ra, dec, lst, jd, altitude, azimuth);
        AlignModelCurrentState() = saved;
    }
    // Two-star alignment (type 1) at two stars of the synthetic mount.
    void align()
    {
        AuxMountOptions options;
        options.alignmentType = 1;
        ASSERT_EQ(AuxApplyMountOptions(telescope, options), ScopeSuccess);
        for (const auto& [az, alt] : {std::pair{120.0, 35.0}, std::pair{250.0, 50.0}}) {
            double ra, dec, a1, a2;
            sky(az, alt, ra, dec);
            trueAxes(ra, dec, a1, a2);
            setAxes(a1, a2);
            ASSERT_EQ(telescope.syncRaDec(ra, dec), ScopeSuccess);
        }
        ASSERT_TRUE(AuxIsAligned());
        ASSERT_EQ(telescope.alignmentPointCount(), 2);
    }
    // Polls the position until the GoTo has ended (a bound on failure only).
    void finishSlew()
    {
        for (int i = 0; i < 50 && telescope.isSlewing; i++) {
            double ra, dec;
            ASSERT_EQ(telescope.getRaDec(&ra, &dec), ScopeSuccess);
        }
        ASSERT_FALSE(telescope.isSlewing);
    }
    std::vector<AuxMountPeer::Request> sent(uint8_t destination, uint8_t command)
    {
        std::vector<AuxMountPeer::Request> out;
        for (auto& r : peer.takeLog())
            if (r.destination == destination && r.command == command) out.push_back(r);
        return out;
    }

    static constexpr double kAxis2Zero = 0.4, kAxis1Zero = -0.02;
    AuxMountPeer peer;
    CTelescope telescope;
};

}  // namespace

TEST_F(AuxMountFixture, OpenReadsTheMountAndRefusesUnknownModels)
{
    ASSERT_EQ(open(), ScopeSuccess);
    EXPECT_EQ(AuxSession().model, kAltAzModel);
    const sTelescopeConfigTg& c = AuxMountConfig();
    EXPECT_EQ(c.telIsGemB, 0u);
    EXPECT_EQ(c.telHasCustomRate9B, 1u);
    EXPECT_EQ(c.telHasFocusMotorB, 1u);  // the peer's device 18 answers
    EXPECT_EQ(c.telCanDoLumisightB, 0u);  // no camera on this bus
    EXPECT_TRUE(telescope.hasFocuser());
    EXPECT_EQ(AuxSession().slewLimitMin, 10);
    EXPECT_EQ(AuxSession().slewLimitMax, 70);
    telescope.close();

    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.model = 30;
    }
    EXPECT_EQ(open(), ScopeUnknownMountModel);
    EXPECT_FALSE(telescope.connected);
}

TEST_F(AuxMountFixture, TwoStarAlignmentFindsTheMountAndGoToEndsOnTheTarget)
{
    ASSERT_EQ(open(), ScopeSuccess);
    align();
    // The model recovers the synthetic mount: the position read at its axes for a third star
    // is that star.
    double ra, dec, azimuth, altitude;
    sky(200, 60, ra, dec);
    trueAxes(ra, dec, azimuth, altitude);
    setAxes(azimuth, altitude);
    double readRa, readDec;
    ASSERT_EQ(telescope.getRaDec(&readRa, &readDec), ScopeSuccess);
    EXPECT_LT(AlignModelSeparation(ra, dec, readRa, readDec), 1.0 / 3600 * kDeg);
    // A third star joins the model; once it holds three, a sync more than a degree from where the
    // model points is refused and adds nothing.
    ASSERT_EQ(telescope.syncRaDec(ra, dec), ScopeSuccess);
    EXPECT_EQ(telescope.alignmentPointCount(), 3);
    EXPECT_EQ(telescope.syncRaDec(ra, dec + 1.1 * kDeg), ScopeAlignmentTooFar);
    EXPECT_EQ(telescope.alignmentPointCount(), 3);
    EXPECT_EQ(telescope.syncRaDec(ra, dec + 0.9 * kDeg), ScopeSuccess);
    EXPECT_EQ(telescope.alignmentPointCount(), 4);
    AlignModelReset();
    AuxResetAlignment(telescope);
    align();

    // GoTo: the fast leg stops 0.5 degree short on each axis, the slow leg ends on the target.
    sky(60, 45, ra, dec);
    trueAxes(ra, dec, azimuth, altitude);
    setAxes(0.1, 0.2);
    peer.takeLog();
    ASSERT_EQ(telescope.gotoRaDec(ra, dec), ScopeSuccess);
    const auto fast = sent(AuxAltMotor, 2);
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_NEAR(Fold(CountsToRadians(Counts(fast[0].data)) - altitude), -0.5 * kDeg, 1e-5);
    finishSlew();
    double endAzimuth, endAltitude;
    axes(endAzimuth, endAltitude);
    EXPECT_NEAR(Fold(endAzimuth - azimuth), 0, 5e-6);
    EXPECT_NEAR(Fold(endAltitude - altitude), 0, 5e-6);
    EXPECT_EQ(AuxSession().gotoPhase, kGotoIdle);
}

TEST_F(AuxMountFixture, SlewLimitsAdmitTheirEdges)
{
    ASSERT_EQ(open(), ScopeSuccess);
    align();
    const struct {
        double altitude;
        int result;
    } cases[] = {{70.0, ScopeSuccess}, {70.1, ScopeOutOfReach}, {10.0, ScopeSuccess}, {9.9, ScopeOutOfReach}};
    for (const auto& c : cases) {
        double ra, dec;
        sky(100, c.altitude, ra, dec);
        EXPECT_EQ(PreciseGoto(telescope, ra, dec), c.result) << c.altitude;
        AuxStop(telescope);
    }
}

TEST_F(AuxMountFixture, ApproachOffsetByModelAndReverseSetting)
{
    const struct {
        int model;
        bool reverseAltitude;
        double offsetDegrees;  // target minus where the fast leg stops, altitude axis
    } cases[] = {{kAltAzModel, false, 0.5}, {kAltAzModel, true, -0.5}, {3, false, 2.5}, {26, false, 0}};
    for (const auto& c : cases) {
        {
            std::lock_guard<std::mutex> lock(peer.mutex);
            peer.model = c.model;
            peer.axes[1].reverseApproach = c.reverseAltitude;
        }
        ASSERT_EQ(open(), ScopeSuccess);
        peer.takeLog();
        const float azimuth = 1.0f, altitude = 0.6f;
        ASSERT_EQ(AuxGotoAltAz(telescope, azimuth, altitude), ScopeSuccess);
        const auto fast = sent(AuxAltMotor, 2);
        ASSERT_EQ(fast.size(), 1u);
        EXPECT_NEAR(altitude - CountsToRadians(Counts(fast[0].data)), c.offsetDegrees * kDeg, 1e-6) << c.model;
        finishSlew();
        double endAzimuth, endAltitude;
        axes(endAzimuth, endAltitude);
        EXPECT_NEAR(endAltitude, altitude, 1e-6) << c.model;
        telescope.close();
    }
}

TEST_F(AuxMountFixture, TrackingWaitsForTheLastAxisToStop)
{
    ASSERT_EQ(open(), ScopeSuccess);
    align();
    EXPECT_TRUE(AuxSession().softwareTracking);
    double azmRate, altRate;
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        azmRate = peer.axes[0].trackRate;
        altRate = peer.axes[1].trackRate;
    }
    // An alt-azimuth mount away from the meridian turns both axes at a fraction of 15"/s.
    EXPECT_GT(std::hypot(azmRate * std::cos(0.8), altRate), 1.0);
    EXPECT_LT(std::fabs(altRate), 15.1);

    peer.takeLog();
    ASSERT_EQ(telescope.move(CTelescope::North, true), ScopeSuccess);
    ASSERT_EQ(telescope.move(CTelescope::East, true), ScopeSuccess);
    ASSERT_EQ(telescope.move(CTelescope::North, false), ScopeSuccess);
    EXPECT_FALSE(AuxSession().softwareTracking);
    auto log = peer.takeLog();
    const auto rates = [](const std::vector<AuxMountPeer::Request>& requests) {
        int n = 0;
        for (auto& r : requests) n += (r.command == 6 || r.command == 7) && r.destination <= AuxAltMotor;
        return n;
    };
    EXPECT_EQ(rates(log), 0);
    ASSERT_EQ(telescope.move(CTelescope::East, false), ScopeSuccess);
    EXPECT_TRUE(AuxSession().softwareTracking);
    EXPECT_EQ(rates(peer.takeLog()), 2);

    // Track RA only: the azimuth motor gets the sidereal rate code, software tracking stops.
    AuxMountOptions options;
    options.alignmentType = 1;
    options.trackRaOnly = true;
    ASSERT_EQ(AuxApplyMountOptions(telescope, options), ScopeSuccess);
    EXPECT_FALSE(AuxSession().softwareTracking);
    const auto code = sent(AuxAzmMotor, 6);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(code.back().data, (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST_F(AuxMountFixture, HibernateAndWakeThroughTheAlignmentFile)
{
    const std::string path = (std::filesystem::temp_directory_path() / "aux-alignment-test.bin").string();
    ASSERT_EQ(open(), ScopeSuccess);
    align();
    setAxes(1.25, 0.75);
    AuxSetHibernate(telescope, true);
    ASSERT_EQ(AuxSaveAlignmentFile(telescope, path.c_str()), ScopeSuccess);
    EXPECT_EQ(std::filesystem::file_size(path), 1010u);
    const double rms = AlignModelCurrentState().rmsError;
    telescope.close();

    // Next night: the mount woke at its power-on position and the model is gone.
    setAxes(0, 0);
    ASSERT_EQ(open(), ScopeSuccess);
    AlignModelReset();
    ASSERT_EQ(AuxLoadAlignmentFile(telescope, path.c_str()), ScopeSuccess);
    EXPECT_TRUE(AuxIsAligned());
    EXPECT_EQ(telescope.alignmentPointCount(), 2);
    EXPECT_NEAR(AlignModelCurrentState().rmsError, rms, 1e-12);
    ASSERT_TRUE(AuxWakeUpPending());
    peer.takeLog();
    AuxMountOptions options;
    options.alignmentType = 1;
    ASSERT_EQ(AuxApplyMountOptions(telescope, options), ScopeSuccess);
    EXPECT_EQ(sent(AuxAltMotor, 4).size(), 1u);
    double azimuth, altitude;
    axes(azimuth, altitude);
    EXPECT_NEAR(azimuth, 1.25, 1e-6);
    EXPECT_NEAR(altitude, 0.75, 1e-6);
    EXPECT_FALSE(AuxSession().wakeUpPending);

    // Files that are not alignment files leave the model reset.
    std::vector<char> bytes(1010);
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const auto writeAndLoad = [&](std::vector<char> content) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return AuxLoadAlignmentFile(telescope, path.c_str());
    };
    std::vector<char> format = bytes;
    format[0] = 101;
    std::vector<char> tooMany = bytes;
    const int32_t eleven = 11;
    std::memcpy(tooMany.data() + 8 + offsetof(AlignModelState, referenceCount), &eleven, 4);
    for (const auto& content : {format, tooMany, std::vector<char>(bytes.begin(), bytes.end() - 1)}) {
        EXPECT_EQ(writeAndLoad(content), ScopeLogCannotOpen);
        EXPECT_EQ(AlignModelCurrentState().referenceCount, 0);
    }
    EXPECT_EQ(AuxLoadAlignmentFile(telescope, "/nonexistent/dir/file"), ScopeLogCannotOpen);
    std::filesystem::remove(path);
}

TEST_F(AuxMountFixture, AlignmentReportCarriesRoundedSeconds)
{
    AlignModelInit(false, false, 0, kLongitude, kLatitude, 0);
    AlignModelState& m = AlignModelCurrentState();
    m.referenceCount = 1;
    m.rmsError = m.maxError = 1.5 / 60 * kDeg;
    AlignModelReference& r = AlignModelReferences()[0];
    r = AlignModelReference{};
    r.ra = (24 - 0.04 / 3600) / 12 * kHalfTurn;  // 23h 59m 59.96s reads as 00h 00m 00s
    r.dec = -(10 + 59.0 / 60 + 59.6 / 3600) * kDeg;  // -10d 59m 59.6s reads as -11d 00m 00s
    r.axis2 = 359.99999 * kDeg;
    r.axis1 = -(1 + 2.0 / 60 + 3.0 / 3600) * kDeg;
    r.siderealTime = (6 + 30.0 / 60) / 12 * kHalfTurn;
    r.error = 0.25 / 60 * kDeg;
    const std::string report = AuxAlignmentReport();
    EXPECT_EQ(report,
              "**** Alignment Result ****\r"
              "RMS Error:            1.50'\r\n"
              "MAX Error:            1.50'\r\n"
              "  Ref[0]\r\n"
              "    RA                 00h 00m 00s\r\n"
              "    Dec               -11d 00m 00s\r\n"
              "    Azm                360d 00m 00s\r\n"
              "    Alt               -01d 02m 03s\r\n"
              "    Lst                06h 30m 00s\r\n"
              "    Dist Error:         0.25'\r\n");
    AlignModelReset();
}

TEST_F(AuxMountFixture, WireFaultsEndInErrorCodes)
{
    ASSERT_EQ(open(), ScopeSuccess);
    align();
    double ra, dec;
    sky(150, 40, ra, dec);
    const struct {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"position", [&] { return telescope.getRaDec(&ra, &dec); }},
        {"goto", [&] { return PreciseGoto(telescope, ra, dec); }},
        {"sync", [&] { return AuxSyncRaDec(telescope, ra, dec); }},
        {"levelling", [&] { return AuxStartLevelling(telescope); }},
        {"tracking", [&] { return AuxSetTracking(telescope, true); }},
    };
    for (Fault fault : {Fault::Drop, Fault::Garble}) {
        for (const auto& c : cases) {
            peer.faultNext(fault, 1000);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(c.call(), ScopeBadReply) << c.name;
            // Bounded by the tries and time-outs, not by a hung read (a generous bound).
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.name;
            peer.faultNext(Fault::None, 0);
        }
    }
    // A motor that answers again after one lost position read: the next poll works.
    peer.faultNext(Fault::Drop, 1);
    EXPECT_EQ(telescope.getRaDec(&ra, &dec), ScopeSuccess);
}

TEST_F(AuxMountFixture, FocuserMovesEndUpwardOntoTheTarget)
{
    ASSERT_EQ(open(), ScopeSuccess);
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.axes[2].position = peer.axes[2].target = 20000;
    }
    const auto poll = [&] {
        telescope.auxFocuserNextPollMs = 0;
        return AuxFocuserPoll(telescope);
    };
    const auto gotos = [&] {
        std::vector<uint32_t> out;
        for (auto& r : sent(AuxFocusMotor, 2)) out.push_back(Counts(r.data));
        return out;
    };
    peer.takeLog();
    // At the target already: down 500, then back up.
    ASSERT_EQ(AuxFocuserMoveTo(telescope, 20000), ScopeSuccess);
    EXPECT_EQ(gotos(), (std::vector<uint32_t>{19500}));
    int32_t target = 0;
    EXPECT_TRUE(AuxFocuserTarget(telescope, &target));
    EXPECT_EQ(target, 20000);
    for (int i = 0; i < 5 && AuxFocuserTarget(telescope, nullptr); i++) ASSERT_EQ(poll(), ScopeSuccess);
    EXPECT_FALSE(AuxFocuserTarget(telescope, nullptr));
    EXPECT_TRUE(AuxFocuserSlewDone(telescope));
    EXPECT_EQ(gotos(), (std::vector<uint32_t>{20000}));

    // One count above: straight there.
    ASSERT_EQ(AuxFocuserMoveTo(telescope, 20001), ScopeSuccess);
    EXPECT_EQ(gotos(), (std::vector<uint32_t>{20001}));
    for (int i = 0; i < 5 && AuxFocuserTarget(telescope, nullptr); i++) ASSERT_EQ(poll(), ScopeSuccess);
    EXPECT_TRUE(gotos().empty());
    int32_t position = 0;
    ASSERT_EQ(AuxFocuserPosition(telescope, position), ScopeSuccess);
    EXPECT_EQ(position, 20001);

    // A poll before the next poll time sends nothing.
    telescope.auxFocuserNextPollMs = 1e300;
    peer.takeLog();
    EXPECT_EQ(AuxFocuserPoll(telescope), ScopeSuccess);
    EXPECT_TRUE(peer.takeLog().empty());

    // Uncalibrated: the default limits, without asking for the motor's.
    int32_t minimum = -1, maximum = -1;
    ASSERT_EQ(AuxFocuserPositionLimits(telescope, minimum, maximum), ScopeSuccess);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 60000);
    EXPECT_TRUE(sent(AuxFocusMotor, 44).empty());
    // Calibration runs until the motor reports 100 percent; then its limits apply.
    ASSERT_EQ(AuxFocuserStartCalibration(telescope), ScopeSuccess);
    EXPECT_TRUE(AuxFocuserIsCalibrating(telescope));
    for (int i = 0; i < 20 && AuxFocuserIsCalibrating(telescope); i++) ASSERT_EQ(poll(), ScopeSuccess);
    EXPECT_FALSE(AuxFocuserIsCalibrating(telescope));
    ASSERT_EQ(AuxFocuserPositionLimits(telescope, minimum, maximum), ScopeSuccess);
    EXPECT_EQ(minimum, 1000);
    EXPECT_EQ(maximum, 60000);

    // Rates 1-3 become AUX rates 7-9; direction 2 moves inward (command 37).
    ASSERT_EQ(AuxFocuserMoveAtRate(telescope, 2, 2), ScopeSuccess);
    const auto inward = sent(AuxFocusMotor, 37);
    ASSERT_EQ(inward.size(), 1u);
    EXPECT_EQ(inward[0].data, (std::vector<uint8_t>{8}));
    // A motor that stops answering: the move is refused.
    peer.faultNext(Fault::Drop, 1000);
    EXPECT_EQ(AuxFocuserMoveAtRate(telescope, 0, 0), ScopeFocuserRefused);
    EXPECT_EQ(AuxFocuserMoveTo(telescope, 100), ScopeBadReply);
    peer.faultNext(Fault::None, 0);
}

namespace {

// A matcher that knows where the synthetic mount points: the image centre is the sky position
// of the peer's axes, unless the test makes it fail.
struct ScriptedMatcher : LumisightMatcher {
    explicit ScriptedMatcher(AuxMountFixture& f) : fixture(f) {}
    void load(FILE* quads, long, FILE* stars, long) override
    {
        std::fclose(quads);
        std::fclose(stars);
        loads++;
    }
    void setImageCentre(int32_t x, int32_t y) override { centre = {x, y}; }
    bool solve(const LumisightStarPixel*, int count, bool, double, double, double& ra, double& dec) override
    {
        solves++;
        starCounts.push_back(count);
        if (fail) return false;
        double azimuth, altitude;
        fixture.axes(azimuth, altitude);
        fixture.trueSky(azimuth, altitude, ra, dec);
        return true;
    }
    void skyToPixel(double, double, double& x, double& y) override
    {
        x = pixel.first;
        y = pixel.second;
    }
    AuxMountFixture& fixture;
    bool fail = false;
    int loads = 0, solves = 0;
    std::vector<int> starCounts;
    std::pair<int32_t, int32_t> centre{};
    std::pair<double, double> pixel{};
};

// The engine's fixture: a camera on the bus with a star list of n stars, the catalogue files in
// the bundle folder, and a poll loop that lets every tick run at once.
struct LumisightFixture : AuxMountFixture {
    void SetUp() override
    {
        AuxMountFixture::SetUp();
        root = std::filesystem::temp_directory_path() / ("lumisight-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "Bundle" / "SkyData");
        for (const char* name : {"QuadCatV0.apm", "StarCatV0.apm"})
            std::fclose(std::fopen((root / "Bundle" / "SkyData" / name).c_str(), "wb"));
        testbridge::SetFolderRoot(root.string());
        LumisightSetMatcher(&matcher);
        Lumisight() = LumisightRecord{};
    }
    void TearDown() override
    {
        LumisightSetMatcher(nullptr);
        Lumisight() = LumisightRecord{};
        std::filesystem::remove_all(root);
        AuxMountFixture::TearDown();
    }
    void camera(int stars)
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.canned[{AuxCamera, 254}] = {1, 2};
        peer.canned[{AuxCamera, 63}] = {100, 0, 0, 0, 200, 0, 0, 0};
        for (uint8_t command : {62, 144, 148, 159}) peer.canned[{AuxCamera, command}] = {};
        peer.canned[{AuxCamera, 146}] = {0x09, static_cast<uint8_t>(stars)};
        const int bytes = stars * 8;
        peer.starBlock = {'<', 0, 0, 0, static_cast<uint8_t>(bytes)};
        peer.starBlock.resize(5 + bytes, 1);
        peer.starBlock.push_back(static_cast<uint8_t>(-(bytes + bytes) & 0xFF));
    }
    // Polls until the engine rests in a final state (a bound on failure only).
    int run(int maxPolls = 3000)
    {
        for (int i = 0; i < maxPolls; i++) {
            const int s = Lumisight().state;
            if (s == kLumisightIdle || s == kLumisightAlignedWell || s == kLumisightAlignedPoorly ||
                (s >= kLumisightSingleWell && s <= kLumisightSinglePoorly) || s == kLumisightAddedWell ||
                s == kLumisightAddedPoorly || s == kLumisightCalibrated || s == kLumisightFailed)
                return s;
            Lumisight().nextTickMs = 0;
            double ra, dec;
            telescope.getRaDec(&ra, &dec);
        }
        return -1;
    }
    std::filesystem::path root;
    ScriptedMatcher matcher{*this};
};

}  // namespace

TEST_F(LumisightFixture, AutomaticAlignmentWithTheCameraFindsTheMount)
{
    camera(12);
    ASSERT_EQ(open(), ScopeSuccess);
    EXPECT_EQ(AuxMountConfig().telCanDoLumisightB, 1u);
    ASSERT_EQ(LumisightBeginAlignment(telescope), 1);
    EXPECT_EQ(matcher.loads, 1);
    EXPECT_EQ(matcher.centre, (std::pair<int32_t, int32_t>{100, 200}));
    EXPECT_EQ(run(), kLumisightAlignedWell);
    // An alt-azimuth mount needs three references, one from each region.
    EXPECT_EQ(AlignModelCurrentState().referenceCount, 3);
    EXPECT_EQ(telescope.alignmentPointCount(), 3);
    EXPECT_TRUE(AuxIsAligned());
    EXPECT_EQ(Lumisight().resultCode, kLumisightNoResult);
    EXPECT_TRUE(AuxSession().softwareTracking);
    // The model now reads the synthetic mount anywhere.
    double ra, dec, azimuth, altitude;
    sky(300, 50, ra, dec);
    trueAxes(ra, dec, azimuth, altitude);
    setAxes(azimuth, altitude);
    double readRa, readDec;
    ASSERT_EQ(telescope.getRaDec(&readRa, &readDec), ScopeSuccess);
    EXPECT_LT(AlignModelSeparation(ra, dec, readRa, readDec), 2.0 / 3600 * kDeg);
}

// The same alignment with the star-pattern matcher and the whole-sky catalogues that the build
// writes into the sky data: at each position the camera lists the stars of a synthetic 5-degree
// field centred where the synthetic mount truly points.
TEST_F(LumisightFixture, AutomaticAlignmentWithTheStarPatternMatcher)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    const std::filesystem::path built = std::filesystem::path(ZENITHARA_BUILD_DIR) / "SkyData";
    if (catalog.empty() || !std::filesystem::exists(built / "QuadCatV0.apm"))
        SKIP_MISSING_PEER() << "default sky data not built";
    for (const char* name : {"QuadCatV0.apm", "StarCatV0.apm"})
        std::filesystem::copy_file(built / name, root / "Bundle" / "SkyData" / name,
                                   std::filesystem::copy_options::overwrite_existing);
    starfield::FieldPlan plan;
    plan.fieldAcross = 5 * kDeg;
    plan.positionAngle = 20 * kDeg;
    plan.magnitudeLimit = 8.69;
    LumisightSetMatcher(&LumisightStarMatcher::shared());
    camera(0);
    {
        // The camera's centre is the middle of its 1280 x 720 image.
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.canned[{AuxCamera, 63}] = {0x80, 0x02, 0, 0, 0x68, 0x01, 0, 0};
    }
    // The camera's star list where the mount points: 8-byte records of x and y, in a block with
    // its count, stuffing after 0x3B and checksum.
    const auto showField = [&](double azimuth, double altitude) {
        trueSky(azimuth, altitude, plan.centerRA, plan.centerDec);
        const starfield::Field field = starfield::Render(plan, catalog);
        const int count = int(std::min<size_t>(field.stars.size(), 40));
        std::vector<uint8_t> data;
        for (int i = 0; i < count; i++) {
            const float xy[2] = {float(field.stars[i].x), float(field.stars[i].y)};
            const auto* bytes = reinterpret_cast<const uint8_t*>(xy);
            data.insert(data.end(), bytes, bytes + 8);
        }
        const uint32_t size = uint32_t(data.size());
        std::vector<uint8_t> block = {'<', uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)};
        uint8_t sum = 0;
        for (auto b = block.begin() + 1; b != block.end(); ++b) sum = uint8_t(sum + *b);
        for (uint8_t b : data) {
            block.push_back(b);
            sum = uint8_t(sum + b);
            if (b == 0x3B) block.insert(block.end(), {0x02, 0x02});
        }
        block.push_back(uint8_t(-sum));
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.canned[{AuxCamera, 146}] = {0x09, uint8_t(count)};
        peer.starBlock = block;
    };
    ASSERT_EQ(open(), ScopeSuccess);
    ASSERT_EQ(LumisightBeginAlignment(telescope), 1);
    double shownAzimuth = -1, shownAltitude = -1;
    for (int i = 0; i < 3000 && Lumisight().state != kLumisightAlignedWell && Lumisight().state != kLumisightFailed &&
                    Lumisight().state != kLumisightAlignedPoorly;
         i++) {
        double azimuth, altitude;
        axes(azimuth, altitude);
        if (azimuth != shownAzimuth || altitude != shownAltitude) {
            showField(azimuth, altitude);
            shownAzimuth = azimuth;
            shownAltitude = altitude;
        }
        Lumisight().nextTickMs = 0;
        double ra, dec;
        telescope.getRaDec(&ra, &dec);
    }
    ASSERT_EQ(Lumisight().state, kLumisightAlignedWell) << "result " << Lumisight().resultCode;
    EXPECT_EQ(AlignModelCurrentState().referenceCount, 3);
    // The model reads the synthetic mount anywhere to the matcher's accuracy (a pixel is 14").
    for (const auto& [azimuthDeg, altitudeDeg] : {std::pair{300.0, 50.0}, std::pair{60.0, 30.0}}) {
        double ra, dec, azimuth, altitude;
        sky(azimuthDeg, altitudeDeg, ra, dec);
        trueAxes(ra, dec, azimuth, altitude);
        setAxes(azimuth, altitude);
        double readRa, readDec;
        ASSERT_EQ(telescope.getRaDec(&readRa, &readDec), ScopeSuccess);
        EXPECT_LT(AlignModelSeparation(ra, dec, readRa, readDec), 30.0 / 3600 * kDeg) << azimuthDeg;
    }
}

TEST_F(LumisightFixture, SolvesThatKeepFailingWalkThroughEveryRegion)
{
    camera(12);
    matcher.fail = true;
    ASSERT_EQ(open(), ScopeSuccess);
    peer.takeLog();
    LumisightBeginAlignment(telescope);
    int polls = 0;
    for (; polls < 5000 && Lumisight().state != kLumisightFailed; polls++) {
        Lumisight().nextTickMs = 0;
        if (Lumisight().cameraState == 9) Lumisight().cameraState = 0;  // the panel acknowledges
        double ra, dec;
        telescope.getRaDec(&ra, &dec);
    }
    EXPECT_EQ(Lumisight().state, kLumisightFailed);
    EXPECT_EQ(Lumisight().resultCode, kLumisightNoPositionLeft);
    // Each failure passes over the region just used, so the walk alternates between regions;
    // it ends when one of them has had its nine positions.
    const size_t gotos = sent(AuxAzmMotor, 2).size();
    EXPECT_GE(gotos, 18u);
    EXPECT_LE(gotos, 27u);
}

TEST_F(LumisightFixture, AnImageNeedsEightStars)
{
    for (const auto& [stars, state, result] : {std::tuple{7, kLumisightFailed, kLumisightTooFewStars},
                                               std::tuple{8, kLumisightSingleWell, kLumisightNoResult}}) {
        camera(stars);
        ASSERT_EQ(open(), ScopeSuccess);
        Lumisight() = LumisightRecord{};
        AuxInitModelWithSite(telescope);
        LumisightCaptureSingleReference(telescope);
        EXPECT_EQ(run(), state) << stars;
        EXPECT_EQ(Lumisight().resultCode, result) << stars;
        EXPECT_EQ(Lumisight().starCount, stars);
        telescope.close();
    }
    EXPECT_EQ(matcher.starCounts, (std::vector<int>{8}));
    // The panel acknowledges a failed capture: camera idle, the next tick 5 s away.
    Lumisight().cameraState = 9;
    EXPECT_EQ(LumisightPollState(), 0);
    EXPECT_EQ(Lumisight().cameraState, 0);
    EXPECT_GT(Lumisight().nextTickMs, 4000 + GetTimeMs());
}

TEST_F(LumisightFixture, CalibrationCentreMustLieInItsRange)
{
    camera(12);
    for (const auto& [x, state] : {std::pair{2500.0, kLumisightCalibrated}, std::pair{2500.5, kLumisightFailed}}) {
        ASSERT_EQ(open(), ScopeSuccess);
        Lumisight() = LumisightRecord{};
        matcher.pixel = {x, 300};
        peer.takeLog();
        LumisightCalibrateOnObject(telescope, 1.0, 0.5);
        EXPECT_EQ(run(), state) << x;
        const auto centre = sent(AuxCamera, 62);
        if (state == kLumisightCalibrated) {
            ASSERT_EQ(centre.size(), 1u);
            EXPECT_EQ(centre[0].data, (std::vector<uint8_t>{0xC4, 0x09, 0, 0, 0x2C, 0x01, 0, 0, 0}));
        } else {
            EXPECT_TRUE(centre.empty());
            EXPECT_EQ(Lumisight().resultCode, kLumisightUnsolved);
        }
        telescope.close();
    }
}

TEST_F(LumisightFixture, PreciseGotoCorrectsByTheAutoguidersSolve)
{
    // An autoguider that solves every image at a position 0.3 degree south of the target.
    {
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.canned[{AuxGuider, 254}] = {35, 11};
        peer.canned[{AuxGuider, 5}] = {0, 0, 0, 0};
        peer.canned[{AuxGuider, 73}] = {2};
        for (uint8_t command : {50, 49, 1, 32}) peer.canned[{AuxGuider, command}] = {};
        peer.canned[{AuxGuider, 69}] = {0, 0, 0, 0};
    }
    ASSERT_EQ(open(), ScopeSuccess);
    EXPECT_EQ(AuxMountConfig().telCanDoLumisightAutoGuiderB, 1u);
    EXPECT_TRUE(LumisightAutoguiderIsTracking());
    align();
    AuxMountOptions options;
    options.alignmentType = 1;
    options.preciseGotoAndWedge = 256;
    ASSERT_EQ(AuxApplyMountOptions(telescope, options), ScopeSuccess);
    double ra, dec;
    sky(140, 40, ra, dec);
    const double solvedDec = dec - 0.3 * kDeg;
    {
        std::vector<uint8_t> solution = {1};
        for (float v : {static_cast<float>(ra), static_cast<float>(solvedDec)}) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            for (int i = 3; i >= 0; i--) solution.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        }
        std::lock_guard<std::mutex> lock(peer.mutex);
        peer.canned[{AuxGuider, 2}] = solution;
    }
    peer.takeLog();
    ASSERT_EQ(telescope.gotoRaDec(ra, dec), ScopeSuccess);
    EXPECT_FALSE(LumisightAutoguiderIsTracking());  // switched off for the GoTo
    EXPECT_EQ(AuxSession().gotoPhase, kGotoPreciseFirstLeg);
    finishSlew();
    // The solve was taken at the mid-point, where the second leg stopped.
    const double midAzimuth = AuxSession().midPoint.azimuthAxis, midAltitude = AuxSession().midPoint.altitudeAxis;
    const auto log = peer.takeLog();
    const auto count = [&](uint8_t command) {
        return std::count_if(log.begin(), log.end(),
                             [&](auto& r) { return r.destination == AuxGuider && r.command == command; });
    };
    EXPECT_EQ(count(1), 1);  // one solve triggered
    EXPECT_GE(count(2), 1);
    // The final move adds (target - solved) in axis angles to where the mount stood.
    double targetAzimuth, targetAltitude, solvedAzimuth, solvedAltitude, jd, lst;
    AuxTimeBase(jd, lst);
    AlignModelSkyToMountAngles(1, targetAltitude, targetAzimuth, lst, jd, ra, dec);
    AlignModelSkyToMountAngles(1, solvedAltitude, solvedAzimuth, lst, jd, ra, static_cast<float>(solvedDec));
    double endAzimuth, endAltitude;
    axes(endAzimuth, endAltitude);
    EXPECT_NEAR(Fold(endAzimuth - (midAzimuth + targetAzimuth - solvedAzimuth)), 0, 2e-5);
    EXPECT_NEAR(Fold(endAltitude - (midAltitude + targetAltitude - solvedAltitude)), 0, 2e-5);
}
