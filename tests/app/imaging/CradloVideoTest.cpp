// The phone-dock engine on its recorded night video (tools/imaging dock_video, FFV1 decoded by
// GStreamer), played by Qt Multimedia's player into a video sink as a camera's frames are: stacks
// of the asked number of frames, the dock mirror undone, and a solve that finds the rendered
// centre and syncs the telescope there.
#include <gtest/gtest.h>

#include <CSkyMechanics.h>
#include <CTelescope.h>
#include <RunLoop.h>
#include <UserDefaults.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CradloCameraUtility.h"
#include "CradloScopeModels.h"
#include "DeviceCameraSource.h"
#include "DockFrames.h"
#include "MediaPlayback.h"
#include "MissingPeer.h"
#include "SkyMath.h"
#include "SyntheticStarField.h"
#include "UserDefaults.h"

namespace {

constexpr double kDeg = M_PI / 180;
const dockframes::Site kSite;
// Longer than any test may run.
constexpr float kUnlimitedSolve = 3600;

QGuiApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_AppImaging";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt's runtime folder in the test's home, not in /tmp.
    mediatest::UseRuntimeFolderInHome();
    setenv("QT_MEDIA_BACKEND", "gstreamer", 0);
    // Never destroyed: Qt's own globals may already be gone when the program's statics are.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return *application;
}

class SyncRecorder : public app::CradloChartLink {
public:
    bool cameraView = false;
    bool cameraViewVisible() const override { return cameraView; }
};

class CradloVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = std::string(ZENITHARA_BUILD_DIR) + "/dockvideo/DockNight.avi";
        if (!std::filesystem::exists(path)) SKIP_MISSING_PEER() << "the dock video is not recorded (target dockvideo)";
        Application();
        fnd::RunLoop::main().useVirtualClock((kSite.julianDate - 2440587.5) * 86400);
        fnd::UserDefaults::standard().setInteger("NightExposure", 1);
        fnd::UserDefaults::standard().setString("CradloScopeModel", "Test Dock Model");
        app::LoadCradloScopeModels(std::string(ZENITHARA_SOURCE_DIR) + "/resources/CradloScopeModels.tsv");
        sky.setLocation(kSite.longitude, kSite.latitude, 0);
        sky.setJulianDate(kSite.julianDate);
        camera = app::DeviceCameraSource::makeForVideoFile(path);
        utility = std::make_unique<app::CradloCameraUtility>(sky, chart, &telescope, fnd::UserDefaults::standard());
        utility->setFailurePause([](double) {});
        utility->setSyncTelescope([this](double ra, double dec) { synced = {ra, dec}; });
        utility->setupVideoOutput(*camera);
        ASSERT_TRUE(mediatest::Pump([&] { return utility->status() == 0; }));
        // The player starts its pipeline with the main thread's help: the main thread serves it.
        const auto started = std::chrono::steady_clock::now();
        mediatest::Pump([&] { return std::chrono::steady_clock::now() - started > std::chrono::seconds(1); });
    }
    void TearDown() override
    {
        if (utility) {
            utility->stopSession();
            utility->waitForQueues();
        }
        utility.reset();
        camera.reset();
        QCoreApplication::processEvents();
        fnd::RunLoop::main().runUntilIdle();
        fnd::UserDefaults::standard().removeObjectForKey("NightExposure");
        fnd::UserDefaults::standard().removeObjectForKey("CradloScopeModel");
    }
    starfield::FieldPlan Plan() const { return dockframes::DockPlan(305 * kDeg, 40 * kDeg, 20 * kDeg, 50 * kDeg); }

    std::string path;
    CSkyMechanics sky{nullptr};
    SyncRecorder chart;
    CTelescope telescope;
    std::unique_ptr<app::DeviceCameraSource> camera;
    std::unique_ptr<app::CradloCameraUtility> utility;
    std::pair<double, double> synced{INFINITY, INFINITY};
};

TEST_F(CradloVideoTest, StacksTheAskedFramesOfTheRecordedVideo)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    ASSERT_FALSE(catalog.empty());
    starfield::FieldPlan plan = Plan();
    plan.seed = 1;
    const starfield::Field field = dockframes::RenderUpright(plan, catalog);

    chart.cameraView = true;  // frames are only stacked and shown
    struct Case {
        float total, perFrame;
        int frames;
    } cases[] = {{2, 0.5f, 4}, {2, 3, 1}};
    for (const Case& c : cases) {
        utility->setExposure(c.total, c.perFrame);
        utility->capturePhoto();
        ASSERT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
        ASSERT_TRUE(mediatest::Pump([&] { return utility->status() == app::CradloCameraUtility::kIdle; }));
        EXPECT_EQ(utility->framesInLastStack(), c.frames);
        auto stacked = utility->stackedImage();
        ASSERT_TRUE(stacked);
        ASSERT_EQ(stacked->width, 720);
        ASSERT_EQ(stacked->height, 1280);
        // The lossless video and the undone mirror give back the rendered field: its bright parts
        // (stars and the Moon glow) agree to the noise.
        double difference = 0;
        int bright = 0;
        for (size_t i = 0; i < field.pixels.size(); i++)
            if (field.pixels[i] > 60) {
                difference += std::abs(int(stacked->pixels[4 * i + 1]) - int(field.pixels[i]));
                bright++;
            }
        ASSERT_GT(bright, 100);
        EXPECT_LT(difference / bright, 4) << c.frames;
    }
}

TEST_F(CradloVideoTest, SolvesTheRecordedNightAndSyncsTheTelescope)
{
    // Frames of 0.5 s (the video's automatic frames would give 60 of them at 1/30 s each, and a
    // stack that deep shows stars fainter than the solver's built-in table holds).
    utility->setExposure(2, 0.5f);
    // The solver's time limit is wall-clock time, which a loaded machine stretches: the test asks
    // for the solution, not its speed (the dock benchmarks measure that).
    utility->setSolveTimeLimit(kUnlimitedSolve);
    utility->processMotionWithRotationMatrix(dockframes::SensorMatrix(kSite, Plan(), 2.1), {0, 0, 0});
    ASSERT_EQ(utility->status(), app::CradloCameraUtility::kCapturing);
    // The capture ends once its solve is over and published.
    ASSERT_TRUE(mediatest::Pump([&] {
        return utility->status() == app::CradloCameraUtility::kIdle &&
               utility->plateSolveSuccessCount() + utility->plateSolveFailCount() > 0;
    }));
    ASSERT_EQ(utility->plateSolveSuccessCount(), 1);
    const auto centre = utility->solvedCentre();
    ASSERT_TRUE(centre);
    const double offset = AngularSeparationLonLat(centre->first, centre->second, 305 * kDeg, 40 * kDeg) / kDeg;
    EXPECT_LT(offset, 0.1);
    RecordProperty("solved_centre_offset_degrees", std::to_string(offset));
    fnd::RunLoop::main().runFor(0.04);
    utility->processMotionWithRotationMatrix(dockframes::SensorMatrix(kSite, Plan(), 2.1), {0, 0, 0});
    EXPECT_LT(AngularSeparationLonLat(synced.first, synced.second, 305 * kDeg, 40 * kDeg) / kDeg, 0.1);
}

}  // namespace
