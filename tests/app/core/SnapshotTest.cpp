// The program's start-up path end to end: catalogues opened from a bundle folder given as a
// relative path (as when the program is started as build/zenithara), then one headless frame of
// Orion that must show bright star pixels.
#include "AppBridge.h"
#include "ChartView.h"
#include "Frame.h"
#include "LaunchOptions.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(Snapshot, RelativeBundleFolderDrawsTheBuiltStars)
{
    const std::filesystem::path data = ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat";
    if (!std::filesystem::exists(data)) GTEST_SKIP() << "no built catalogues";
    const std::string executable =
        std::filesystem::relative(ZENITHARA_BINARY_DIR "/zenithara").string();
    ASSERT_NE(executable.front(), '/');
    app::SetExecutablePath(executable.c_str());

    auto window = ui::Window::create("test", 320, 240, true);
    if (!window) GTEST_SKIP() << "no OpenGL ES surface";
    const char* argv[] = {"zenithara", "--time", "2026-12-14T23:00Z", "--lat", "48.85", "--lon", "2.35",
                          "--fov", "40", "--center", "83.8,-5"};
    app::LaunchOptions options;
    std::string error;
    ASSERT_TRUE(app::LaunchOptions::Parse(11, argv, &options, &error)) << error;

    {
        app::ZenitharaAppDelegate delegate;
        delegate.launch(*window, options);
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

}  // namespace
