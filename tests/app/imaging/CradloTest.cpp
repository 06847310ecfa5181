// The phone-dock engine: stacks of the synthetic camera's exact frame sequences (frame counts, the
// reflected stacked image, 600 bright frames), refusals, the dock telescope table and its field
// indicators, and alignment end to end on a dock frame of the default catalogue with attitudes
// scripted over ERFA (solved centre, tracking, captures started by motion, voided captures and
// the calibration offset's sign).
#include <gtest/gtest.h>

#include <CSkyMechanics.h>
#include <CTelescope.h>
#include <RunLoop.h>
#include <UserDefaults.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "A3Image.h"
#include "CradloCameraUtility.h"
#include "CradloScopeModels.h"
#include "DefaultSkyDatabase.h"
#include "DockFrames.h"
#include "MissingPeer.h"
#include "SkyMath.h"
#include "SyntheticCameraSource.h"
#include "SyntheticStarField.h"
#include "UserDefaults.h"

namespace {

constexpr double kDeg = M_PI / 180;

// The chart and dock screen as the engine sees them, recorded.
class RecordingChart : public app::CradloChartLink {
public:
    bool cameraView = false;
    double sun = -30 * kDeg;
    std::vector<std::string> statuses;
    double ra = INFINITY, dec = INFINITY;
    bool positionKnown = false, onTarget = false;
    float colour[3] = {0, 0, 0};
    int stackedImages = 0;

    bool cameraViewVisible() const override { return cameraView; }
    double sunAltitude() const override { return sun; }
    void setTelescopePosition(double r, double d) override { ra = r, dec = d; }
    void setTelescopeMarker(float red, float green, float blue, bool target, bool known) override
    {
        colour[0] = red, colour[1] = green, colour[2] = blue;
        onTarget = target, positionKnown = known;
    }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void stackedImageChanged(std::shared_ptr<const app::CradloStackedImage>, bool) override { stackedImages++; }
    bool showed(const std::string& text) const
    {
        for (const std::string& s : statuses)
            if (s == text) return true;
        return false;
    }
};

const dockframes::Site kSite;

class CradloTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock((kSite.julianDate - 2440587.5) * 86400);
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        defaults.setBool("Unused_ShowStatusMessages", true);
        defaults.setInteger("NightExposure", 1);
        sky.setLocation(kSite.longitude, kSite.latitude, 0);
        sky.setJulianDate(kSite.julianDate);
        MakeUtility(sky);
    }
    // The utility over the sky, with the test's hooks.
    void MakeUtility(CSkyMechanics& over)
    {
        utility = std::make_unique<app::CradloCameraUtility>(over, chart, &telescope, fnd::UserDefaults::standard());
        utility->setFailurePause([](double) {});
        // The solver's limit is wall-clock time, which a loaded machine stretches; these tests ask
        // for solutions, not their speed (the dock benchmarks measure that).
        utility->setSolveTimeLimit(3600);
        utility->setSyncTelescope([this](double ra, double dec) { synced = {ra, dec}; });
        utility->setLogHandler([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            logLines.push_back(line);
        });
    }
    void TearDown() override
    {
        utility.reset();
        fnd::RunLoop::main().runUntilIdle();
        for (const char* key : {"Unused_ShowStatusMessages", "NightExposure", "CalibrationOffsetX",
                                "CalibrationOffsetY", "FakePlateSolve", "CradloScopeModel"})
            fnd::UserDefaults::standard().removeObjectForKey(key);
    }

    // Sets the camera up and waits until it is ready (status 0).
    void StartCamera()
    {
        utility->setupVideoOutput(camera);
        utility->waitForQueues();
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return utility->status() == 0; }, 30));
    }
    // Delivers frames one at a time until the capture ends; the number delivered.
    int DeliverUntilStacked(int limit = 1000)
    {
        int delivered = 0;
        while (utility->status() == app::CradloCameraUtility::kCapturing && delivered < limit) {
            if (!cycle.empty()) camera.setPixels(cycle[size_t(delivered) % cycle.size()]);
            camera.deliverFrame();
            utility->waitForQueues();
            delivered++;
        }
        utility->waitForQueues();
        fnd::RunLoop::main().runUntilIdle();
        return delivered;
    }
    bool Logged(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& l : logLines)
            if (l == line) return true;
        return false;
    }

    CSkyMechanics sky{nullptr};
    RecordingChart chart;
    CTelescope telescope;
    app::SyntheticCameraSource camera{1280, 720, 0};
    std::unique_ptr<app::CradloCameraUtility> utility;
    std::mutex logMutex;
    std::vector<std::string> logLines;
    std::pair<double, double> synced{INFINITY, INFINITY};
    // Frames delivered in turn when set.
    std::vector<std::vector<uint8_t>> cycle;
};

TEST_F(CradloTest, FramesOfAStackFollowTheExposures)
{
    struct Case {
        double maximumExposure;  // the camera's longest exposure; 0: automatic only
        int frames;
    } cases[] = {{0.5, 4}, {3, 1}, {0, 60}};
    chart.cameraView = true;  // frames are only shown
    for (const Case& c : cases) {
        camera.setMaximumExposure(c.maximumExposure);
        utility->setNightExposureOn(true);
        if (!camera.running()) StartCamera();
        utility->capturePhoto();
        ASSERT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
        EXPECT_EQ(DeliverUntilStacked(), c.frames) << c.maximumExposure;
        EXPECT_EQ(utility->framesInLastStack(), c.frames);
        EXPECT_EQ(utility->status(), app::CradloCameraUtility::kIdle);
    }
}

TEST_F(CradloTest, StackIsTheMirroredFrameAndManyBrightFramesKeepTheirMean)
{
    chart.cameraView = true;
    camera.setMaximumExposure(0.5);
    StartCamera();
    // A frame whose every byte tells its place.
    std::vector<uint8_t> frame(1280 * 720 * 4);
    for (int r = 0; r < 720; r++)
        for (int c = 0; c < 1280; c++)
            for (int k = 0; k < 4; k++)
                frame[(size_t(r) * 1280 + size_t(c)) * 4 + size_t(k)] = uint8_t(r * 7 + c * 3 + k);
    camera.setPixels(frame);
    utility->capturePhoto();
    DeliverUntilStacked();
    auto stacked = utility->stackedImage();
    ASSERT_TRUE(stacked);
    EXPECT_EQ(utility->stackedImageSize(), std::make_pair(720, 1280));
    for (int r : {0, 1, 640, 1279})
        for (int c : {0, 5, 719})
            for (int k = 0; k < 4; k++)
                ASSERT_EQ(stacked->pixels[(size_t(r) * 720 + size_t(c)) * 4 + size_t(k)],
                          frame[(size_t(719 - c) * 1280 + size_t(1279 - r)) * 4 + size_t(k)])
                    << r << ", " << c;

    // 600 frames alternating between grey levels 250 and 240 (the most a stack takes, also when
    // more are asked for): every channel is their mean, neither capped nor wrapped.
    struct Case {
        float total;
        int frames;
    } cases[] = {{300, 600}, {1000, 600}};
    for (const Case& c : cases) {
        utility->capturePhoto();
        utility->setExposure(c.total, 0.5f);
        utility->reset();
        std::vector<uint8_t> bright(1280 * 720 * 4);
        int delivered = 0;
        while (utility->status() == app::CradloCameraUtility::kCapturing && delivered < 2000) {
            std::memset(bright.data(), delivered % 2 ? 240 : 250, bright.size());
            camera.setPixels(bright);
            camera.deliverFrame();
            utility->waitForQueues();
            delivered++;
        }
        EXPECT_EQ(delivered, c.frames) << c.total;
        stacked = utility->stackedImage();
        ASSERT_TRUE(stacked);
        size_t wrong = 0;
        for (uint8_t v : stacked->pixels) wrong += v != 245;
        EXPECT_EQ(wrong, 0u) << c.total;
    }
}

TEST_F(CradloTest, CapturesAreRefusedWhileBusyOrInDaylight)
{
    camera.setMaximumExposure(0.5);
    fnd::UserDefaults::standard().setInteger("NightExposure", 0);
    StartCamera();
    // Night mode off: a capture with the camera view hidden switches it on.
    EXPECT_FALSE(utility->nightExposure());
    chart.sun = -5 * kDeg;
    utility->capturePhoto();
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_EQ(utility->status(), app::CradloCameraUtility::kIdle);
    EXPECT_TRUE(chart.showed("Lumisight can't find the scope position in daylight. Try it outdoors at night!"));

    chart.sun = -7 * kDeg;
    utility->capturePhoto();
    EXPECT_TRUE(utility->nightExposure());
    EXPECT_TRUE(camera.nightExposure());
    ASSERT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
    EXPECT_EQ(utility->frameCount(), 4);
    utility->capturePhoto();
    EXPECT_TRUE(Logged("Aborting capturePhoto because capture is already in progress. Status = 2"));
    EXPECT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
    EXPECT_EQ(utility->frameCount(), 4);
}

TEST(CradloScopeModels, TableAndFieldIndicators)
{
    ASSERT_TRUE(app::LoadCradloScopeModels(std::string(ZENITHARA_SOURCE_DIR) + "/resources/CradloScopeModels.tsv"));
    ASSERT_GE(app::CradloScopeModelCount(), 2);
    app::CradloScopeModelRow row;
    EXPECT_FALSE(app::CradloScopeModelAtIndex(app::CradloScopeModelCount(), &row));
    EXPECT_FALSE(app::CradloScopeModelAtIndex(0, nullptr));
    ASSERT_TRUE(app::CradloScopeModelAtIndex(0, &row));
    EXPECT_EQ(row.name, "Lumisight Explorer 700");

    CTelescope telescope;
    std::strcpy(telescope.telescopeFields[5].label, "kept?");
    telescope.telescopeFields[5].width = 0.1f;
    ASSERT_EQ(app::ApplyCradloScopeFovIndicators("Lumisight Explorer 700", &telescope), 1);
    const struct {
        double degrees;
        const char* label;
    } expected[] = {{1.357142857, "1.4°"}, {0.571428571, "0.6°"}, {5, "5.0°"}};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(telescope.telescopeFields[i].width / kDeg, expected[i].degrees, 1e-5) << i;
        EXPECT_STREQ(telescope.telescopeFields[i].label, expected[i].label);
        EXPECT_EQ(telescope.telescopeFields[i].height, 0);
    }
    EXPECT_EQ(telescope.telescopeFields[5].width, 0) << "the other indicators are cleared";

    // An unknown model, or no telescope, changes nothing.
    EXPECT_EQ(app::ApplyCradloScopeFovIndicators("No Such Dock", &telescope), 0);
    EXPECT_EQ(app::ApplyCradloScopeFovIndicators("Lumisight Explorer 700", nullptr), 0);
    EXPECT_NEAR(telescope.telescopeFields[0].width / kDeg, 1.357142857, 1e-5);
}

TEST_F(CradloTest, OffsetsStayZeroBeforeAnyStack)
{
    StartCamera();
    utility->initCalibrationOffsets();
    EXPECT_EQ(utility->calibrationOffsetX(), 0);
    EXPECT_EQ(utility->calibrationOffsetY(), 0);
}

// --- Alignment on a dock frame -------------------------------------------------------------------

class CradloAlignmentTest : public CradloTest {
protected:
    void SetUp() override
    {
        CradloTest::SetUp();
        if (Catalog().empty()) SKIP_MISSING_PEER() << "default sky data not built";
        camera.setMaximumExposure(0.5);
        // The camera reports no field: the dock model's (50°) serves.
        app::LoadCradloScopeModels(std::string(ZENITHARA_SOURCE_DIR) + "/resources/CradloScopeModels.tsv");
        fnd::UserDefaults::standard().setString("CradloScopeModel", "Test Dock Model");
    }
    static const std::vector<starfield::CatalogStar>& Catalog()
    {
        return starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    }
    // Cygnus, seen through the dock.
    starfield::FieldPlan Plan(double dRA = 0, double dDec = 0) const
    {
        return dockframes::DockPlan((305 + dRA) * kDeg, (40 + dDec) * kDeg, 20 * kDeg, 50 * kDeg);
    }
    // Four frames of the field, each with noise of its own.
    void ShowField(starfield::FieldPlan plan)
    {
        cycle.clear();
        for (unsigned seed = 1; seed <= 4; seed++) {
            plan.seed = seed;
            field = dockframes::RenderUpright(plan, Catalog());
            cycle.push_back(dockframes::CameraFrame(field));
        }
    }
    void Move(const starfield::FieldPlan& plan, double seconds = 0.04)
    {
        fnd::RunLoop::main().runFor(seconds);
        utility->processMotionWithRotationMatrix(dockframes::SensorMatrix(kSite, plan, 0.7), {0, 0, 0});
    }
    // Holds still until the smoothed speed has settled.
    void Settle(const starfield::FieldPlan& plan)
    {
        for (int i = 0; i < 200 && utility->gyroRate() > 0.05 * kDeg; i++) Move(plan);
    }
    // The first solve: a motion update starts the capture, the frames are stacked and solved.
    void Align()
    {
        ShowField(Plan());
        Move(Plan());
        ASSERT_EQ(utility->status(), app::CradloCameraUtility::kCapturing) << "no capture before the first solve";
        DeliverUntilStacked();
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return utility->status() == 0; }, 120));
        fnd::RunLoop::main().runUntilIdle();
        ASSERT_EQ(utility->plateSolveSuccessCount(), 1);
    }
    static double Separation(double ra1, double dec1, double ra2, double dec2)
    {
        return AngularSeparationLonLat(ra1, dec1, ra2, dec2) / kDeg;
    }

    starfield::Field field;
};

TEST_F(CradloAlignmentTest, SolvesTracksAndCapturesAgainWhenMovedFar)
{
    StartCamera();
    Align();
    const auto centre = utility->solvedCentre();
    ASSERT_TRUE(centre);
    EXPECT_LT(Separation(centre->first, centre->second, 305 * kDeg, 40 * kDeg), 0.1);
    EXPECT_TRUE(chart.showed("Telescope position found. Follow location arrows to line up bullseye on target object."));
    Move(Plan());
    EXPECT_LT(Separation(utility->telescopeRA(), utility->telescopeDec(), 305 * kDeg, 40 * kDeg), 0.1);
    EXPECT_LT(Separation(chart.ra, chart.dec, 305 * kDeg, 40 * kDeg), 0.1);
    EXPECT_LT(Separation(synced.first, synced.second, 305 * kDeg, 40 * kDeg), 0.1);
    EXPECT_TRUE(chart.positionKnown);

    // 4° away: tracked from the old solution, no new capture once still.
    Move(Plan(0, 4), 0.5);
    Settle(Plan(0, 4));
    EXPECT_LT(Separation(utility->telescopeRA(), utility->telescopeDec(), 305 * kDeg, 44 * kDeg), 0.1);
    EXPECT_TRUE(chart.positionKnown);
    EXPECT_EQ(utility->status(), app::CradloCameraUtility::kIdle);
    EXPECT_EQ(utility->plateSolveSuccessCount() + utility->plateSolveFailCount(), 1);

    // 6° away: tracked, and a new capture starts.
    Move(Plan(0, 6), 0.5);
    EXPECT_EQ(utility->status(), app::CradloCameraUtility::kIdle) << "no capture while moving fast";
    Settle(Plan(0, 6));
    EXPECT_LT(Separation(utility->telescopeRA(), utility->telescopeDec(), 305 * kDeg, 46 * kDeg), 0.1);
    EXPECT_FALSE(chart.positionKnown);
    EXPECT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
}

// The chart's sky on the default database: the first solve, without a predicted centre, searches
// the all-sky pattern index in the database's folder (the dock's 50° frame shows too few stars for
// it, and the bright stars solve it after).
class CradloPatternIndexTest : public CradloAlignmentTest {
protected:
    void SetUp() override
    {
        CradloAlignmentTest::SetUp();
        if (IsSkipped()) return;
        if (!database) SKIP_MISSING_PEER() << "default sky data not built";
        withData.setLocation(kSite.longitude, kSite.latitude, 0);
        withData.setJulianDate(kSite.julianDate);
        MakeUtility(withData);
        utility->setLogStream(logStream);
    }
    ~CradloPatternIndexTest() override
    {
        std::fclose(logStream);
        std::free(logText);
    }
    std::string LogText()
    {
        std::fflush(logStream);
        return std::string(logText, logSize);
    }

    std::unique_ptr<CSkyDatabase> database = OpenDefaultSkyDatabase();
    CSkyMechanics withData{database.get()};
    char* logText = nullptr;
    size_t logSize = 0;
    FILE* logStream = open_memstream(&logText, &logSize);
};

TEST_F(CradloPatternIndexTest, BlindSolveSearchesTheIndexOfTheChartsData)
{
    StartCamera();
    Align();
    const auto centre = utility->solvedCentre();
    ASSERT_TRUE(centre);
    EXPECT_LT(Separation(centre->first, centre->second, 305 * kDeg, 40 * kDeg), 0.1);
    const std::string log = LogText();
    EXPECT_NE(log.find("No predicted image center"), std::string::npos) << log;
    EXPECT_NE(log.find("Searching the all-sky pattern index"), std::string::npos) << log;
}

TEST_F(CradloAlignmentTest, MotionDuringACaptureVoidsIt)
{
    StartCamera();
    ShowField(Plan());
    Move(Plan());
    ASSERT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
    // 0.3° a second, in updates of 0.04 s.
    double dec = 0;
    for (int i = 0; i < 100; i++) {
        dec += 0.3 * 0.04;
        Move(Plan(0, dec));
    }
    EXPECT_TRUE(utility->abortPlateSolve());
    DeliverUntilStacked();
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return utility->status() == 0; }, 120));
    fnd::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(chart.showed("Motion detected! Please stop moving the telescope to let Lumisight find its position."));
    EXPECT_EQ(utility->plateSolveSuccessCount() + utility->plateSolveFailCount(), 0);
    EXPECT_FALSE(utility->alignedWithCamera());
}

TEST_F(CradloAlignmentTest, OffsetMeasuredOnTheImageTakesTheTelescopeToTheMarkedPoint)
{
    StartCamera();
    // The eyepiece shows the point 150 pixels right of and 200 above the stacked image's centre.
    const float x = 150, y = -200;
    utility->applyCalibrationOffset(x, y);
    Align();
    double ra, dec;
    starfield::PixelToSky(field.plan, field.scale, field.plan.width / 2 + x, field.plan.height / 2 + y, &ra, &dec);
    Move(Plan());
    EXPECT_LT(Separation(utility->telescopeRA(), utility->telescopeDec(), ra, dec), 0.1);
    // The same point after the phone turned with the telescope.
    const starfield::FieldPlan moved = Plan(3, 2);
    Move(moved, 0.5);
    starfield::PixelToSky(moved, field.scale, moved.width / 2 + x, moved.height / 2 + y, &ra, &dec);
    EXPECT_LT(Separation(utility->telescopeRA(), utility->telescopeDec(), ra, dec), 0.1);

    // A new offset applies to the solution in force.
    utility->applyCalibrationOffset(-80, 40);
    Move(moved);
    starfield::PixelToSky(moved, field.scale, moved.width / 2 - 80, moved.height / 2 + 40, &ra, &dec);
    EXPECT_LT(Separation(utility->telescopeRA(), utility->telescopeDec(), ra, dec), 0.1);
}

// The attitude's altitude and roll are those the solver's horizon pointing takes: a camera image
// set up from them (at the true azimuth) has the rendered field's position angle.
TEST_F(CradloAlignmentTest, AttitudeGivesTheCameraAltitudeAndRoll)
{
    for (double pa : {20.0, 110.0, -75.0}) {
        const starfield::FieldPlan plan = dockframes::DockPlan(305 * kDeg, 40 * kDeg, pa * kDeg, 50 * kDeg);
        Move(plan);
        double azimuth, altitude;
        dockframes::Horizon(kSite, plan.centerRA, plan.centerDec, &azimuth, &altitude);
        EXPECT_NEAR(utility->gyroAltitude(), altitude, 1e-6);
        A3Image image = {};
        A3SetObserver(&image, kSite.longitude, kSite.latitude, kSite.julianDate);
        A3SetCenterFromHorizon(&image, azimuth, utility->gyroAltitude(), -utility->gyroRotation());
        EXPECT_LT(Separation(image.centerRA, image.centerDec, plan.centerRA, plan.centerDec), 0.01) << pa;
        EXPECT_NEAR(std::remainder(image.positionAngle - plan.positionAngle, 2 * M_PI) / kDeg, 0, 0.05) << pa;
    }
}

}  // namespace
