// Frames per second of the live chart at 1920x1080: the program's own start-up (default
// catalogues from the build tree, Paris on a December night, horizon view toward Orion), then
// frames drawn and presented at rest and while a finger drags the sky back and forth. Without a
// display the program starts itself again under xvfb-run, where Mesa renders with llvmpipe.
#include "AppBridge.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "LaunchOptions.h"
#include "RunLoop.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kDegree = 0.017453292519943295;

struct LiveChart {
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
};

LiveChart& Chart()
{
    static LiveChart live = [] {
        LiveChart c;
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        std::string error;
        c.window = ui::Window::create("Zenithara frame rate", kWidth, kHeight, false, &error);
        if (!c.window) return c;
        const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat", "48.8566", "--lon", "2.3522",
                              "--fov",     "90"};
        app::LaunchOptions options;
        app::LaunchOptions::Parse(9, argv, &options, &error);
        c.delegate = std::make_unique<app::ZenitharaAppDelegate>();
        c.delegate->launch(*c.window, options);
        c.delegate->chartViewController()->setDisplayCoordSystem(2);
        c.delegate->chartViewController()->setDisplayCenterLon_lat(125 * kDegree, 35 * kDegree);
        return c;
    }();
    return live;
}

bool Ready(benchmark::State& state)
{
    LiveChart& c = Chart();
    if (!c.window || !c.delegate) {
        state.SkipWithError("no OpenGL ES window");
        return false;
    }
    c.window->surface().makeCurrent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    state.SetLabel(std::string(c.window->isHeadless() ? "headless, " : "window, ") + (renderer ? renderer : "?"));
    return true;
}

void DrawFrame(app::ChartView& view)
{
    view.drawImmediately(true);
    glFinish();  // the frame is done when the renderer has finished it, not when it was queued
}

void BM_LiveChartAtRest(benchmark::State& state)
{
    if (!Ready(state)) return;
    app::ChartView& view = *Chart().delegate->chartView();
    for (auto _ : state) DrawFrame(view);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveChartAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveChartWhilePanning(benchmark::State& state)
{
    if (!Ready(state)) return;
    LiveChart& c = Chart();
    app::ChartView& view = *c.delegate->chartView();
    // One finger sweeps 600 points left and right in 20-point steps, a frame after each step.
    ui::Point p = {660, 540};
    double step = 20;
    c.window->touchDown(1, p);
    for (auto _ : state) {
        if (p.x >= 1260 || p.x <= 660) step = -step;
        p.x += step;
        fnd::RunLoop::main().runOnce();
        c.window->touchMove(1, p);
        DrawFrame(view);
    }
    c.window->touchUp(1, p);
    view.stopZoom();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveChartWhilePanning)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!ui::Window::hasDisplay() && !std::getenv("ZENITHARA_BENCH_UNDER_XVFB")) {
        // A virtual X server of the benchmark's size; the guard stops a second restart.
        setenv("ZENITHARA_BENCH_UNDER_XVFB", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1920x1080x24")};
        for (int i = 0; i < argc; i++) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "bench_ChartFrameRate: xvfb-run not found; measuring a headless surface\n");
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Chart().delegate.reset();
    Chart().window.reset();
    return 0;
}
