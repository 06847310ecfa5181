// Start-up: the engine language chosen from the user's locale, and the opening fade (a black
// cover over the first frame that fades out from 0.1 s to 0.6 s after launch and is removed),
// seen in the frames of a daylight sky drawn with the default catalogues.
#include "AppBridge.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "Frame.h"
#include "LaunchOptions.h"
#include "ListMgr.h"
#include "RunLoop.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

TEST(StartupLocale, EngineLanguageOfTheUsersLocale)
{
    const std::pair<const char*, int> cases[] = {
        {"en", 0},      {"en_GB.UTF-8", 0},  {"es-MX", 1}, {"fr_FR", 2},   {"de-DE", 3},
        {"pt-PT", 8},   {"pt-BR", 0},        {"pt", 0},    {"zh-Hans", 9}, {"zh-Hans-CN", 9},
        {"zh-Hant", 0}, {"el_GR.UTF-8", 13}, {"C", 0},     {"", 0},        {"sv-SE", 0},
    };
    for (auto [locale, index] : cases)
        EXPECT_EQ(app::ZenitharaAppDelegate::EngineLanguageForLocale(locale), index) << locale;
}

// The application launched with the built catalogues in a 200 x 150 window on the virtual clock.
// The test skips when there are no catalogues or no OpenGL ES surface.
class Startup : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (window) window->setRootView(nullptr);
    }

    // Launches with the command-line arguments that follow the program's name; false when skipped
    // or when the arguments are refused.
    template <size_t N>
    bool launch(const char* const (&arguments)[N])
    {
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat")) {
            skipped = "no built catalogues";
            return false;
        }
        loop.useVirtualClock();
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        window = ui::Window::create("test", 200, 150, true);
        if (!window) {
            skipped = "no OpenGL ES surface";
            return false;
        }
        const char* argv[N + 1] = {"zenithara"};
        std::copy(arguments, arguments + N, argv + 1);
        app::LaunchOptions options;
        std::string error;
        if (!app::LaunchOptions::Parse(static_cast<int>(N + 1), argv, &options, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        delegate.launch(*window, options);
        return true;
    }

    fnd::RunLoop& loop = fnd::RunLoop::main();
    std::unique_ptr<ui::Window> window;
    app::ZenitharaAppDelegate delegate;
    const char* skipped = nullptr;
};

TEST_F(Startup, TheFirstFrameFadesInFromBlack)
{
    // Paris at noon in June: a bright daylight sky toward the south.
    if (!launch({"--time", "2026-06-21T12:00Z", "--lat", "48.85", "--lon", "2.35"})) {
        if (skipped) GTEST_SKIP() << skipped;
        return;
    }
    delegate.chartViewController()->setDisplayCoordSystem(2);
    delegate.chartViewController()->setDisplayCenterLon_lat(3.14159, 0.6);
    // Daylight is off in a new chart; this test needs the bright sky it draws.
    delegate.chartView()->chart()->document().showDaylight = true;
    ASSERT_NE(delegate.blackView(), nullptr);

    auto centre = [&] {
        EXPECT_TRUE(window->surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(window->surface());
        const uint8_t* p = frame.pixel(100, 75);
        return p ? p[0] + p[1] + p[2] : -1;
    };
    loop.runFor(0.11);  // the forced first frame, under the cover
    EXPECT_GE(delegate.chartView()->frameCount(), 1);
    EXPECT_EQ(centre(), 0);
    loop.runFor(0.25);  // halfway through the fade
    const int halfway = centre();
    loop.runFor(0.4);
    EXPECT_EQ(delegate.blackView(), nullptr) << "the cover is gone after the fade";
    const int sky = centre();
    EXPECT_GT(sky, 300) << "daylight";
    EXPECT_NEAR(halfway, sky / 2, sky / 6);
}

// Launch makes the one telescope and lends it to the chart, and gives the object lists the
// database and the chart; a new telescope position re-centres the chart only while it is locked.
TEST_F(Startup, TheChartBorrowsTheTelescopeAndFollowsItWhileLocked)
{
    if (!launch({"--snapshot", "unused.png"})) {
        if (skipped) GTEST_SKIP() << skipped;
        return;
    }
    CSkyChart* chart = delegate.chartView()->chart();
    ASSERT_NE(delegate.telescope(), nullptr);
    EXPECT_EQ(chart->telescope, delegate.telescope());
    EXPECT_EQ(ListMgr::skyDatabase(), delegate.skyData());
    delegate.chartViewController()->setDisplayCoordSystem(0);

    CTelescope* scope = delegate.telescope();
    scope->lastRA = 2.0;
    scope->lastDec = -0.2;
    delegate.updateChartForNewTelescopePositionAsync();
    loop.runFor(0.01);
    EXPECT_GT(std::fabs(chart->getDisplayCenterLon() - 2.0), 1e-3) << "not locked: the chart stays";

    chart->setTelescopeLocked(true);
    delegate.updateChartForNewTelescopePositionAsync();
    loop.runFor(0.01);
    EXPECT_NEAR(chart->getDisplayCenterLon(), 2.0, 1e-9);
    EXPECT_NEAR(chart->getDisplayCenterLat(), -0.2, 1e-9);
}

}  // namespace
