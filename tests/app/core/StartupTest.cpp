// Start-up: the engine language chosen from the user's locale, a headless frame that shows the sky
// without the opening fade's cover (the fade itself is tested in the program's window), and the
// telescope that launch lends to the chart.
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
        window = ui::Window::createHeadless(200, 150);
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

// Without a display the program writes one frame at once: it shows the sky, never the opening
// fade's black cover, which belongs to a window on screen.
TEST_F(Startup, AHeadlessFrameShowsTheSkyNotTheOpeningCover)
{
    // Paris at noon in June: a bright daylight sky toward the south.
    if (!launch({"--headless", "--time", "2026-06-21T12:00Z", "--lat", "48.85", "--lon", "2.35"})) {
        if (skipped) GTEST_SKIP() << skipped;
        return;
    }
    EXPECT_EQ(delegate.blackView(), nullptr);
    delegate.chartViewController()->setDisplayCoordSystem(2);
    delegate.chartViewController()->setDisplayCenterLon_lat(3.14159, 0.6);
    // Daylight is off in a new chart; this test needs the bright sky it draws.
    delegate.chartView()->chart()->document().showDaylight = true;
    const std::string path = ZENITHARA_BINARY_DIR "/test-output/headless-noon.png";
    std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output");
    std::string error;
    ASSERT_TRUE(app::WriteSnapshot(*window, *delegate.chartView(), path, &error)) << error;
    ASSERT_TRUE(window->surface().makeCurrent());
    const pgl::Frame frame = pgl::ReadFrame(window->surface());
    const uint8_t* p = frame.pixel(100, 75);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(p[0] + p[1] + p[2], 300) << "daylight";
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
    EXPECT_EQ(chart->telescope(), delegate.telescope());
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
