// Program entry: keeps the executable's path (the bundle folder is derived from it), opens the
// window (or, with no display, a headless surface) and runs the chart until the window closes.
// With --snapshot, or when no window can be opened, one frame is written as PNG instead.
#include "AppBridge.h"
#include "LaunchOptions.h"
#include "RunLoop.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    // The bundle folder must not depend on how the program was started: argv[0] may be relative
    // or a bare name found through PATH, so the kernel's absolute path is taken when it exists.
    std::error_code noLink;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", noLink);
    app::SetExecutablePath(!noLink ? self.c_str() : argc > 0 ? argv[0] : "");
    app::LaunchOptions options;
    std::string error;
    if (!app::LaunchOptions::Parse(argc, argv, &options, &error)) {
        std::fprintf(stderr,
                     "zenithara: %s\nusage: zenithara [--snapshot FILE] [--time ISO8601] [--lat DEG --lon DEG]"
                     " [--fov DEG] [--center RA,Dec] [--size WxH] [--headless]\n",
                     error.c_str());
        return 2;
    }
    const bool snapshot = !options.snapshotPath.empty();
    auto window = ui::Window::create("Zenithara", options.width, options.height, snapshot || options.headless, &error);
    if (!window) {
        std::fprintf(stderr, "zenithara: no OpenGL ES surface: %s\n", error.c_str());
        return 1;
    }
    app::ZenitharaAppDelegate delegate;
    delegate.launch(*window, options);

    if (window->isHeadless()) {
        std::string path = options.snapshotPath;
        if (path.empty()) {
            std::fprintf(stderr, "zenithara: %s; writing one frame of the chart instead\n", error.c_str());
            path = "zenithara-sky.png";
        }
        if (!app::WriteSnapshot(*window, *delegate.chartView(), path, &error)) {
            std::fprintf(stderr, "zenithara: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
        return 0;
    }

    app::ChartView& view = *delegate.chartView();
    window->onKey = [&view](int key) {
        if (key == '+' || key == '=') view.zoomIn();
        if (key == '-') view.zoomOut();
    };
    view.setNeedsDisplay();
    window->run();
    return 0;
}
