// The program's start-up path end to end: catalogues opened from a bundle folder given as a
// relative path (as when the program is started as build/zenithara), then one headless frame of
// Orion that must show bright star pixels; and tonight's sky over Paris in the horizon system,
// whose brightest stars must be lit where ERFA's observed places put them, also after the view
// freed its textures on a memory warning.
#include "AppBridge.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Frame.h"
#include "LaunchOptions.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <filesystem>
#include <string>

namespace {

TEST(Snapshot, RelativeBundleFolderDrawsTheBuiltStars)
{
    const std::filesystem::path data = ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat";
    if (!std::filesystem::exists(data)) SKIP_MISSING_PEER() << "no built catalogues";
    const std::string executable = std::filesystem::relative(ZENITHARA_BINARY_DIR "/zenithara").string();
    ASSERT_NE(executable.front(), '/');
    app::SetExecutablePath(executable.c_str());

    auto window = ui::Window::createHeadless(320, 240);
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    const char* argv[] = {"zenithara", "--time", "2026-12-14T23:00Z", "--lat",  "48.85", "--lon", "2.35",
                          "--fov",     "40",     "--center",          "83.8,-5"};
    app::LaunchOptions options;
    std::string error;
    ASSERT_TRUE(app::LaunchOptions::Parse(11, argv, &options, &error)) << error;

    {
        app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
        delegate.launch(*window, options);
        // The start-up cover fades out within 0.6 s and is then removed.
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return delegate.blackView() == nullptr; }, 5));
        delegate.chartView()->drawImmediately(true);
        ASSERT_TRUE(window->surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(window->surface());
        ASSERT_FALSE(frame.empty());
        int bright = 0;
        for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
            bright += frame.rgba[i] > 200 && frame.rgba[i + 1] > 200 && frame.rgba[i + 2] > 200;
        EXPECT_GT(bright, 0) << "the frame of Orion is black";
        window->setRootView(nullptr);
    }
    app::SetExecutablePath("");
}

// Hipparcos (ICRS, epoch J2000) places and proper motions of bright stars: right ascension and
// declination as hours/degrees, minutes, seconds; proper motion in RA (times cos Dec) and Dec in
// milliarcseconds a year.
struct BrightStar {
    const char* name;
    double raH, raM, raS;
    double decSign, decD, decM, decS;
    double pmRA, pmDec;
};
constexpr BrightStar kBrightStars[] = {
    {"Betelgeuse", 5, 55, 10.305, +1, 7, 24, 25.43, 27.54, 11.30},
    {"Rigel", 5, 14, 32.272, -1, 8, 12, 5.90, 1.31, 0.50},
    {"Aldebaran", 4, 35, 55.239, +1, 16, 30, 33.49, 63.45, -188.94},
    {"Capella", 5, 16, 41.359, +1, 45, 59, 52.77, 75.25, -426.89},
    {"Procyon", 7, 39, 18.120, +1, 5, 13, 29.96, -714.59, -1036.80},
};

// The brightest pixel (largest channel sum) within radius pixels of (x, y).
int BrightestNear(const pgl::Frame& frame, double x, double y, int radius)
{
    int best = 0;
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++) {
            const uint8_t* p = frame.pixel(int(std::lround(x)) + dx, int(std::lround(y)) + dy);
            if (p) best = std::max(best, p[0] + p[1] + p[2]);
        }
    return best;
}

TEST(Snapshot, TonightsBrightStarsShineWhereErfaPutsThem)
{
    if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat"))
        SKIP_MISSING_PEER() << "no built catalogues";
    app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
    auto window = ui::Window::createHeadless(800, 600);
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";

    // Paris, 14 December 2026 at 22:00 UT: Orion is up in the south-east.
    const double latDeg = 48.8566, lonDeg = 2.3522;
    const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat", "48.8566", "--lon", "2.3522",
                          "--fov",     "100"};
    app::LaunchOptions options;
    std::string error;
    ASSERT_TRUE(app::LaunchOptions::Parse(9, argv, &options, &error)) << error;
    double utc1, utc2;
    ASSERT_EQ(eraDtf2d("UTC", 2026, 12, 14, 22, 0, 0, &utc1, &utc2), 0);

    app::ZenitharaAppDelegate delegate{app::UserProfile::userProfile(), fnd::UserDefaults::standard()};
    delegate.launch(*window, options);
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return delegate.blackView() == nullptr; }, 5));
    app::ChartViewController* controller = delegate.chartViewController();
    ASSERT_NE(controller, nullptr);
    CSkyChart* chart = delegate.chartView()->chart();
    const double deg = ERFA_DD2R;
    controller->setDisplayCoordSystem(2);
    controller->setDisplayCenterLon_lat(115 * deg, 40 * deg);

    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "first frame" : "after a memory warning");
        if (pass == 1) delegate.chartView()->didReceiveMemoryWarning();
        delegate.chartView()->drawImmediately(true);
        ASSERT_TRUE(window->surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(window->surface());
        ASSERT_EQ(frame.width, 800);

        // A night sky: few lit pixels, so that a lit star place means something.
        int lit = 0;
        for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
            lit += frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2] > 360;
        EXPECT_LT(lit, int(frame.rgba.size() / 4 / 50));

        for (const BrightStar& s : kBrightStars) {
            SCOPED_TRACE(s.name);
            const double ra = (s.raH + s.raM / 60 + s.raS / 3600) * 15 * deg;
            const double dec = s.decSign * (s.decD + s.decM / 60 + s.decS / 3600) * deg;
            const double masToRad = ERFA_DAS2R / 1000;
            double aob, zob, hob, dob, rob, eo;
            // No air (pressure 0): the observed place without refraction, a few arcminutes at most
            // at these altitudes, well inside a pixel here.
            ASSERT_EQ(eraAtco13(ra, dec, s.pmRA * masToRad / std::cos(dec), s.pmDec * masToRad, 0, 0, utc1, utc2, 0,
                                lonDeg * deg, latDeg * deg, 0, 0, 0, 0, 0, 0, 0.55, &aob, &zob, &hob, &dob, &rob, &eo),
                      0);
            // That azimuth and altitude, through the chart's projection, to a pixel.
            double lon, lat;
            chart->mechanics().horizonToFundamentalLonLat(&lon, &lat, aob, ERFA_DPI / 2 - zob);
            Vector3 v;
            SphericalToCartesian(&v, lon, lat, 1);
            float x, y;
            ASSERT_TRUE(chart->mechanics().project(&v, &x, &y));
            ASSERT_TRUE(x > 5 && x < 795 && y > 5 && y < 595) << x << "," << y;
            EXPECT_GT(BrightestNear(frame, x, y, 2), 450) << "no star at " << x << "," << y;
        }
        if (pass == 0) {
            std::error_code ignored;
            std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output", ignored);
            std::string path = ZENITHARA_BINARY_DIR "/test-output/paris-tonight.png";
            EXPECT_TRUE(app::WriteSnapshot(*window, *delegate.chartView(), path, &error)) << error;
        }
    }
    window->setRootView(nullptr);
    app::SetExecutablePath("");
}

}  // namespace
