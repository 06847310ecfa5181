// Frames per second of the live chart at 1920x1080 in the program's Qt main window: the
// program's own start-up (default catalogues from the build tree, Paris on a December night,
// horizon view toward Orion), then frames drawn and shown on screen at rest and while a finger
// drags the sky back and forth. A frame counts once the OpenGL widget's frame has been composed
// into the window (frameSwapped). Without a display the program starts itself again under
// xvfb-run, where Mesa renders with llvmpipe.
#include "AppBridge.h"
#include "Application.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "GLWidget.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "RunLoop.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <QElapsedTimer>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kDegree = 0.017453292519943295;

struct LiveChart {
    std::unique_ptr<ui::MainWindow> mainWindow;
    ui::GLWidget* widget = nullptr;
    int swapped = 0;
    ui::Window* window = nullptr;
    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
    std::string error;

    ~LiveChart()
    {
        delegate.reset();
        mainWindow.reset();
    }
    void launch()
    {
        const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat", "48.8566", "--lon", "2.3522",
                              "--fov",     "90"};
        app::LaunchOptions options;
        app::LaunchOptions::Parse(9, argv, &options, &error);
        delegate = std::make_unique<app::ZenitharaAppDelegate>();
        delegate->launch(*window, options);
        delegate->chartViewController()->setDisplayCoordSystem(2);
        delegate->chartViewController()->setDisplayCenterLon_lat(125 * kDegree, 35 * kDegree);
        delegate->chartViewController()->setRealTime(false);
    }
    // Draws one frame and waits until the window system shows it.
    void frame()
    {
        const int before = swapped;
        delegate->chartView()->drawImmediately(true);
        QElapsedTimer clock;
        clock.start();
        while (swapped == before && clock.elapsed() < 2000) QCoreApplication::processEvents();
    }
};

std::unique_ptr<LiveChart> gQt;

LiveChart* QtChart()
{
    if (!gQt) {
        static int argc = 1;
        static char name[] = "bench_ChartFrameRate";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new ui::Application(argc, argv);  // lives until the exit
        gQt = std::make_unique<LiveChart>();
        if (!ui::Application::canShowOpenGLWidgets(&gQt->error)) return gQt.get();
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        gQt->mainWindow = std::make_unique<ui::MainWindow>();
        gQt->widget = new ui::GLWidget;
        QObject::connect(gQt->widget, &QOpenGLWidget::frameSwapped, [] { ++gQt->swapped; });
        gQt->mainWindow->setCentralWidget(gQt->widget);
        gQt->mainWindow->resize(kWidth, kHeight);
        gQt->mainWindow->show();
        QElapsedTimer clock;
        clock.start();
        while (!gQt->widget->isValid() && clock.elapsed() < 5000) QCoreApplication::processEvents();
        if (!gQt->widget->isValid()) {
            gQt->error = "the OpenGL widget did not start";
            gQt->widget = nullptr;
            return gQt.get();
        }
        gQt->window = &gQt->widget->window();
        gQt->launch();
        gQt->delegate->connectWindow(*gQt->mainWindow, *gQt->widget);
    }
    return gQt.get();
}

bool Ready(benchmark::State& state, LiveChart* c)
{
    if (!c->window || !c->delegate) {
        state.SkipWithError(("no OpenGL ES window: " + c->error).c_str());
        return false;
    }
    c->window->surface().makeCurrent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    state.SetLabel(renderer ? renderer : "?");
    // Outside the timing: the first frame of a GL context compiles the chart's programs.
    c->frame();
    return true;
}

void AtRest(benchmark::State& state, LiveChart* (*host)())
{
    LiveChart* c = host();
    if (!Ready(state, c)) return;
    for (auto _ : state) c->frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void WhilePanning(benchmark::State& state, LiveChart* (*host)())
{
    LiveChart* c = host();
    if (!Ready(state, c)) return;
    // One finger sweeps 600 points left and right in 20-point steps, a frame after each step.
    ui::Point p = {660, 540};
    double step = 20;
    c->window->touchDown(1, p);
    for (auto _ : state) {
        if (p.x >= 1260 || p.x <= 660) step = -step;
        p.x += step;
        fnd::RunLoop::main().runOnce();
        c->window->touchMove(1, p);
        c->frame();
    }
    c->window->touchUp(1, p);
    c->delegate->chartView()->stopZoom();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(AtRest, Qt, QtChart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WhilePanning, Qt, QtChart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!ui::Application::hasDisplay() && !std::getenv("ZENITHARA_BENCH_UNDER_XVFB")) {
        // A virtual X server of the benchmark's size; the guard stops a second restart.
        setenv("ZENITHARA_BENCH_UNDER_XVFB", "1", 1);
        std::vector<char*> args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                   const_cast<char*>("-screen 0 1920x1080x24")};
        for (int i = 0; i < argc; i++) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::fprintf(stderr, "bench_ChartFrameRate: xvfb-run not found\n");
    }
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gQt.reset();
    return 0;
}
