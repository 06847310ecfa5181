// The program's window under a real window system (run by ctest under Xvfb): start-up builds the
// chart view in an SDL window, frames are drawn, a mouse drag moves the centre, the wheel widens
// the field, and a quit event ends the run loop. The window's picture (chart and controls, as
// shown) is written to build/test-output/window-frame.png. Skips without a display.
#include "AppBridge.h"
#include "CSkyChart.h"
#include "RunLoop.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }

void MouseButton(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

void MouseMotion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
}

// Runs the window's events and the main loop for a while of real time.
void Pump(ui::Window& window, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        window.pumpEvents();
        fnd::RunLoop::main().runOnce(0.005);
    }
}

TEST(ProgramWindow, StartsDrawsAnswersDragAndWheelAndQuits)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (fnd::RunLoop::main().usesVirtualClock()) GTEST_SKIP() << "needs the real clock (run on its own)";
    // The build tree is the program's bundle once the default catalogues are built there.
    const bool built = std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat");
    app::SetExecutablePath(built ? ZENITHARA_BINARY_DIR "/zenithara" : ZENITHARA_SOURCE_DIR "/resources/zenithara");
    auto window = ui::Window::create("Zenithara", 640, 400, false);
    ASSERT_NE(window, nullptr);
    if (window->isHeadless()) GTEST_SKIP() << "no window could be opened";
    app::ZenitharaAppDelegate delegate;
    app::LaunchOptions options;
    options.fovDegrees = 60;
    delegate.launch(*window, options);
    app::ChartView& view = *delegate.chartView();
    CSkyChart& chart = *view.chart();
    Pump(*window, 0.3);
    EXPECT_GE(view.frameCount(), 1);

    // A slow drag: the centre moves, and no momentum follows a finger at rest.
    const double lon = chart.getDisplayCenterLon(), lat = chart.getDisplayCenterLat();
    const int frames = view.frameCount();
    MouseButton(SDL_MOUSEBUTTONDOWN, 300, 200);
    for (int x = 310; x <= 400; x += 10) {
        MouseMotion(x, 200);
        Pump(*window, 0.02);
    }
    for (int i = 0; i < 3; i++) {
        MouseMotion(400, 200);
        Pump(*window, 0.02);
    }
    MouseButton(SDL_MOUSEBUTTONUP, 400, 200);
    Pump(*window, 0.7);
    EXPECT_TRUE(chart.getDisplayCenterLon() != lon || chart.getDisplayCenterLat() != lat);
    EXPECT_GT(view.frameCount(), frames);
    EXPECT_FALSE(view.momentumRunning());
    EXPECT_FALSE(view.isMoving());

    // The wheel turned toward the user widens the field, and the zoom ends with the wheel.
    const double fov = chart.getDisplayFOV();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(wheel);
    Pump(*window, 0.6);
    EXPECT_GT(chart.getDisplayFOV(), fov);
    EXPECT_FALSE(view.isMoving());

    // The window's picture after the start-up fade: the chart with its controls.
    EXPECT_EQ(delegate.blackView(), nullptr);
    view.setNeedSnapshot(true);
    view.setNeedsDisplay();
    Pump(*window, 0.2);
    const pgl::Frame& picture = delegate.chartViewController()->snapshot();
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width, window->surface().width());
    int lit = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        lit += picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2] > 300;
    if (built) {
        EXPECT_GT(lit, 10) << "stars of the default catalogues";
    }
    std::filesystem::create_directories(ZENITHARA_BINARY_DIR "/test-output");
    std::string error;
    EXPECT_TRUE(app::WriteFramePNG(picture, ZENITHARA_BINARY_DIR "/test-output/window-frame.png", &error)) << error;

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    window->run();  // returns once the quit event is read
    EXPECT_TRUE(window->closeRequested());
    window->setRootView(nullptr);
}

}  // namespace
