// Frames per second of the live chart at 1920x1080 in the program's Qt main window, and what the
// idle window costs (Idle, below): the
// program's own start-up (default catalogues from the build tree, Paris on a December night,
// horizon view toward Orion), then frames drawn and shown on screen at rest and while a finger
// drags the sky back and forth; the chart alone in the window (Qt), and inside the program's
// chart screen with its read-outs and toolbar over it (ChartScreen). A frame counts once the chart widget's frame has been painted
// into the window and the window's pixels handed to the X server (frameSwapped). Without a
// display the program starts itself again under xvfb-run, where Mesa renders with llvmpipe.
//
// A frame's wall time is split in two: drawing (the chart's passes, the views composed over it
// and the read-back of the finished frame) and showing (Qt painting the frame and the widgets
// over it into the window's backing store and handing it to the X server). Of the drawing, the
// time from the finger's move until the chart's frame begins is the wait for the display link
// (ms wait).
//
// Next to the frames per second stand the processor time per frame (every thread of the
// process, llvmpipe's rasterizer threads included, which reads truer than wall time on a loaded
// machine), the processor time per frame of the window's thread alone (the thread that runs Qt's
// loop, the chart's passes, the read-back and the painting of the window, where a frame's work
// that no other thread can take shows), and, for one frame of each kind, the pixels each of the chart's passes touches: the
// screen area of the primitives it submits (clipped to the view), blended or not, and the
// milliseconds it takes with the GL queue drained at each pass.
#include "AppBridge.h"
#include "Application.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Frame.h"
#include "GLWidget.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "RunLoop.h"
#include "SkyConstants.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

double ProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The processor time of the calling thread: in the benchmark, the window's thread.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The area of a polygon clipped to the rectangle [0, w] x [0, h] (Sutherland-Hodgman).
double ClippedArea(const double (*in)[2], int n, double w, double h)
{
    double a[16][2], b[16][2];
    for (int i = 0; i < n; i++) a[i][0] = in[i][0], a[i][1] = in[i][1];
    auto clip = [](double(*src)[2], int count, double(*dst)[2], int axis, double edge, bool keepBelow) {
        int out = 0;
        for (int i = 0; i < count; i++) {
            const double* p = src[i];
            const double* q = src[(i + 1) % count];
            const bool pin = keepBelow ? p[axis] <= edge : p[axis] >= edge;
            const bool qin = keepBelow ? q[axis] <= edge : q[axis] >= edge;
            if (pin) dst[out][0] = p[0], dst[out][1] = p[1], out++;
            if (pin != qin) {
                const double t = (edge - p[axis]) / (q[axis] - p[axis]);
                dst[out][0] = p[0] + t * (q[0] - p[0]);
                dst[out][1] = p[1] + t * (q[1] - p[1]);
                out++;
            }
        }
        return out;
    };
    n = clip(a, n, b, 0, 0, false);
    n = clip(b, n, a, 0, w, true);
    n = clip(a, n, b, 1, 0, false);
    n = clip(b, n, a, 1, h, true);
    double area = 0;
    for (int i = 0; i < n; i++) {
        const int j = (i + 1) % n;
        area += a[i][0] * a[j][1] - a[j][0] * a[i][1];
    }
    return std::fabs(area) / 2;
}

// Each pass of one chart frame: the pixels its primitives cover and the time it takes.
struct PassMeter {
    struct Pass {
        double pixels = 0, blended = 0, seconds = 0;
    };
    std::map<std::string, Pass> passes;
    std::string current;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    double width = kWidth, height = kHeight;

    static void Step(void* context, const char* step) { static_cast<PassMeter*>(context)->next(step); }
    static void Draw(void* context, int primitive, int count, const float* p)
    {
        auto* meter = static_cast<PassMeter*>(context);
        double area = 0;
        auto triangle = [&](int i, int j, int k) {
            const double t[3][2] = {{p[2 * i], p[2 * i + 1]}, {p[2 * j], p[2 * j + 1]}, {p[2 * k], p[2 * k + 1]}};
            area += ClippedArea(t, 3, meter->width, meter->height);
        };
        auto line = [&](int i, int j) {
            GLfloat lineWidth = 1;
            glGetFloatv(GL_LINE_WIDTH, &lineWidth);
            area += std::hypot(p[2 * j] - p[2 * i], p[2 * j + 1] - p[2 * i + 1]) * std::max(1.0f, lineWidth);
        };
        switch (primitive) {
        case GL_TRIANGLES:
            for (int i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
            break;
        case GL_TRIANGLE_STRIP:
            for (int i = 0; i + 2 < count; i++) triangle(i, i + 1, i + 2);
            break;
        case GL_TRIANGLE_FAN:
            for (int i = 1; i + 1 < count; i++) triangle(0, i, i + 1);
            break;
        case GL_LINES:
            for (int i = 0; i + 1 < count; i += 2) line(i, i + 1);
            break;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            for (int i = 0; i + 1 < count; i++) line(i, i + 1);
            if (primitive == GL_LINE_LOOP && count > 2) line(count - 1, 0);
            break;
        default: break;
        }
        Pass& pass = meter->passes[meter->current];
        pass.pixels += area;
        if (glIsEnabled(GL_BLEND)) pass.blended += area;
    }
    void next(const char* step)
    {
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        if (!current.empty()) passes[current].seconds += std::chrono::duration<double>(now - since).count();
        current = step ? step : "after the chart";
        since = std::chrono::steady_clock::now();
    }
    void report(benchmark::State& state, int frames) const
    {
        double pixels = 0;
        for (const auto& [name, pass] : passes) {
            pixels += pass.pixels;
            if (pass.pixels < 1000 && pass.seconds / frames < 0.0005) continue;
            state.counters["Mpx " + name] = pass.pixels / frames / 1e6;
            if (pass.blended > 0) state.counters["Mpx blended " + name] = pass.blended / frames / 1e6;
            state.counters["ms " + name] = 1000 * pass.seconds / frames;
        }
        state.counters["Mpx chart"] = pixels / frames / 1e6;
    }
};

// Runs Qt's events until done() holds or milliseconds have passed, sleeping while no event is
// due as the program's own event loop does: a loop that polled instead would take a core from
// the rasterizer's threads and count its spinning as the frame's processor time.
template <class Done>
void WaitFor(Done done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // A precise timer: a coarse one may fire early, and the loop would then wait for whatever
    // event came next, long after the limit.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    limit.start(milliseconds);
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

// When a chart frame began: the time of its first step.
struct FrameStart {
    std::chrono::steady_clock::time_point at;
    bool began = false;
    static void Step(void* context, const char*)
    {
        auto* start = static_cast<FrameStart*>(context);
        if (start->began) return;
        start->began = true;
        start->at = std::chrono::steady_clock::now();
    }
};

struct LiveChart {
    std::unique_ptr<ui::MainWindow> mainWindow;
    ui::GLWidget* widget = nullptr;
    app::ChartScreen* screen = nullptr;  // owned by the window, when the chart is inside it
    int swapped = 0;
    int swappedFrame = -1;  // the presented frame the last swap showed
    double drawSeconds = 0, showSeconds = 0;  // summed over the frames since the last reset
    double waitSeconds = 0;  // of the draw time, before the chart's frame began
    ui::Window* window = nullptr;
    std::unique_ptr<app::ZenitharaAppDelegate> delegate;
    std::string error;

    ~LiveChart()
    {
        if (screen) screen->setController(nullptr);
        delegate.reset();
        mainWindow.reset();
    }
    void launch()
    {
        const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat", "48.8566", "--lon", "2.3522",
                              "--fov",     "90"};
        app::LaunchOptions options;
        app::LaunchOptions::Parse(9, argv, &options, &error);
        delegate =
            std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
        delegate->launch(*window, options);
        delegate->chartViewController()->setDisplayCoordSystem(2);
        delegate->chartViewController()->setDisplayCenterLon_lat(125 * kDegToRadFull, 35 * kDegToRadFull);
        delegate->chartViewController()->setRealTime(false);
    }
    // Draws one frame and waits until the window system shows it; with a meter, each pass of
    // the chart is measured. With draw false the frame is the one the chart view's display link
    // draws after a gesture asked for it, as in the running program (drawn here only if none
    // comes within a tenth of a second).
    void frame(PassMeter* meter = nullptr, bool draw = true)
    {
        const int before = swapped;
        const int presented = widget->presentedFrames();
        CSkyChart* chart = delegate->chartView()->chart();
        if (meter) {
            chart->setFrameHook(&PassMeter::Step, meter);
            chart->setDrawHook(&PassMeter::Draw, meter);
            meter->next("frame start");
        }
        const auto start = std::chrono::steady_clock::now();
        // Without a meter, the first step of the chart's frame notes when the frame began: the
        // time before it is spent waiting for the display link to draw.
        FrameStart began{start};
        if (!meter) chart->setFrameHook(&FrameStart::Step, &began);
        if (!draw) WaitFor([&] { return widget->presentedFrames() != presented; }, 100);
        if (widget->presentedFrames() == presented) delegate->chartView()->drawImmediately(true);
        const auto drawn = std::chrono::steady_clock::now();
        if (!meter) {
            chart->setFrameHook(nullptr, nullptr);
            waitSeconds += std::chrono::duration<double>(began.at - start).count();
        }
        drawSeconds += std::chrono::duration<double>(drawn - start).count();
        if (meter) {
            meter->next(nullptr);
            meter->current.clear();
            chart->setFrameHook(nullptr, nullptr);
            chart->setDrawHook(nullptr, nullptr);
        }
        // The swap that shows this frame, not one of an earlier frame still on its way.
        const int target = widget->presentedFrames();
        WaitFor([&] { return swapped != before && swappedFrame >= target; }, 2000);
        if (!meter) showSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - drawn).count();
    }
    void resetTimes() { waitSeconds = drawSeconds = showSeconds = 0; }
    void reportTimes(benchmark::State& state) const
    {
        const double frames = double(state.iterations());
        state.counters["ms wait"] = 1000 * waitSeconds / frames;
        state.counters["ms draw"] = 1000 * drawSeconds / frames;
        state.counters["ms show"] = 1000 * showSeconds / frames;
    }
};

std::unique_ptr<LiveChart> gQt;

// With ZENITHARA_BENCH_PICTURES naming a folder, the measured frame is kept there as PNGs, so
// that frames before and after a change of the drawing or of its presentation can be compared:
// the chart's framebuffer, and the window as the X server shows it.
void KeepPicture(LiveChart* c, const char* name)
{
    const char* folder = std::getenv("ZENITHARA_BENCH_PICTURES");
    if (!folder || !c->window->surface().makeCurrent()) return;
    const pgl::Frame frame = pgl::ReadFrame(c->window->surface());
    QImage image(frame.rgba.data(), frame.width, frame.height, QImage::Format_RGBA8888);
    const QString prefix = QString::fromUtf8(folder) + "/" + name + (c->screen ? "-chart-screen" : "");
    image.save(prefix + ".png");
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(c->mainWindow->winId()).save(prefix + "-window.png");
    c->mainWindow->grab().save(prefix + "-grab.png");
}

// The chart alone as the main window's central widget, or inside the program's chart screen
// with its read-outs and toolbar over it; one window at a time. The frame is shown the way the
// renderer calls for (Automatic), or read back into a raster widget, or composed with GL.
LiveChart* OpenChart(bool inChartScreen,
                     ui::GLWidget::Presentation presentation = ui::GLWidget::Presentation::Automatic)
{
    static bool openInChartScreen = false;
    static ui::GLWidget::Presentation openPresentation = ui::GLWidget::Presentation::Automatic;
    if (gQt && (openInChartScreen != inChartScreen || openPresentation != presentation)) gQt.reset();
    if (!gQt) {
        openInChartScreen = inChartScreen;
        openPresentation = presentation;
        static int argc = 1;
        static char name[] = "bench_ChartFrameRate";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new ui::Application(argc, argv);  // lives until the exit
        gQt = std::make_unique<LiveChart>();
        if (!ui::Application::canShowOpenGLWidgets(&gQt->error)) return gQt.get();
        app::SetExecutablePath(ZENITHARA_BINARY_DIR "/zenithara");
        gQt->mainWindow = std::make_unique<ui::MainWindow>();
        gQt->widget = new ui::GLWidget;
        if (presentation != ui::GLWidget::Presentation::Automatic) gQt->widget->setPresentation(presentation);
        QObject::connect(gQt->widget, &ui::GLWidget::frameSwapped, [] {
            gQt->swappedFrame = gQt->widget->shownFrame();
            ++gQt->swapped;
        });
        if (inChartScreen) {
            gQt->screen = new app::ChartScreen(nullptr, gQt->widget, fnd::UserDefaults::standard());
            gQt->mainWindow->setCentralWidget(gQt->screen);
        } else {
            gQt->mainWindow->setCentralWidget(gQt->widget);
        }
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
        if (gQt->screen) gQt->screen->setController(gQt->delegate->chartViewController());
    }
    return gQt.get();
}

LiveChart* QtChart() { return OpenChart(false); }
LiveChart* ProgramScreen() { return OpenChart(true); }
LiveChart* ProgramScreenRaster() { return OpenChart(true, ui::GLWidget::Presentation::Raster); }
LiveChart* ProgramScreenGL() { return OpenChart(true, ui::GLWidget::Presentation::GL); }

bool Ready(benchmark::State& state, LiveChart* c)
{
    if (!c->window || !c->delegate) {
        state.SkipWithError(("no OpenGL ES window: " + c->error).c_str());
        return false;
    }
    c->window->surface().makeCurrent();
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool gl = c->widget->presentation() == ui::GLWidget::Presentation::GL;
    state.SetLabel(std::string(renderer ? renderer : "?") + (gl ? ", shown with GL" : ", read back"));
    // Outside the timing: the first frame of a GL context compiles the chart's programs.
    c->frame();
    return true;
}

void AtRest(benchmark::State& state, LiveChart* (*host)())
{
    LiveChart* c = host();
    if (!Ready(state, c)) return;
    const double cpu = ProcessSeconds(), windowCpu = ThreadSeconds();
    c->resetTimes();
    for (auto _ : state) c->frame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu ms/frame"] = 1000 * (ProcessSeconds() - cpu) / double(state.iterations());
    state.counters["window cpu ms/frame"] = 1000 * (ThreadSeconds() - windowCpu) / double(state.iterations());
    c->reportTimes(state);
    PassMeter meter;
    c->frame(&meter);
    meter.report(state, 1);
    KeepPicture(c, "at-rest");
}

// The frames of a pan; with a name, the measured frame is kept as that picture (KeepPicture).
void Pan(benchmark::State& state, LiveChart* (*host)(), const char* picture)
{
    LiveChart* c = host();
    if (!Ready(state, c)) return;
    // One finger sweeps 600 points left and right in 20-point steps, a frame after each step.
    ui::Point p = {660, 540};
    double step = 20;
    c->window->touchDown(1, p);
    auto move = [&](PassMeter* meter) {
        if (p.x >= 1260 || p.x <= 660) step = -step;
        p.x += step;
        fnd::RunLoop::main().runOnce();
        c->window->touchMove(1, p);
        c->frame(meter, false);
    };
    const double cpu = ProcessSeconds(), windowCpu = ThreadSeconds();
    c->resetTimes();
    for (auto _ : state) move(nullptr);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu ms/frame"] = 1000 * (ProcessSeconds() - cpu) / double(state.iterations());
    state.counters["window cpu ms/frame"] = 1000 * (ThreadSeconds() - windowCpu) / double(state.iterations());
    c->reportTimes(state);
    c->window->touchUp(1, p);
    c->delegate->chartView()->stopZoom();
    // The measured frame starts from the launch view, so that its picture can be compared.
    c->delegate->chartViewController()->setDisplayCenterLon_lat(125 * kDegToRadFull, 35 * kDegToRadFull);
    p = {660, 540};
    step = 20;
    c->window->touchDown(1, p);
    PassMeter meter;
    move(&meter);
    meter.report(state, 1);
    if (picture) KeepPicture(c, picture);
    c->window->touchUp(1, p);
    c->delegate->chartView()->stopZoom();
}

void WhilePanning(benchmark::State& state, LiveChart* (*host)()) { Pan(state, host, "panning"); }

BENCHMARK_CAPTURE(AtRest, Qt, QtChart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WhilePanning, Qt, QtChart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(AtRest, ChartScreen, ProgramScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WhilePanning, ChartScreen, ProgramScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each way of showing the frame forced, whatever the renderer: read back into the raster window,
// and composed by Qt with GL (the way for hardware renderers; on a software rasterizer the GL
// composition of the whole window is what it costs there).
BENCHMARK_CAPTURE(AtRest, ChartScreen / ReadBack, ProgramScreenRaster)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WhilePanning, ChartScreen / ReadBack, ProgramScreenRaster)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(AtRest, ChartScreen / ShownWithGL, ProgramScreenGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WhilePanning, ChartScreen / ShownWithGL, ProgramScreenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The panned chart screen with one layer turned off in the chart's settings. What the layer costs
// is the difference to WhilePanning/ChartScreen in processor time per frame, measured in the same
// process and without draining GL's queue at every pass as the per-pass milliseconds do (which
// charges a pass with the work it forces the rasterizer to finish, a clear's included).
void WithoutLayer(benchmark::State& state, bool ChartDocument::*shown)
{
    LiveChart* c = ProgramScreen();
    CSkyChart* chart = c->delegate ? c->delegate->chartView()->chart() : nullptr;
    const bool before = chart && chart->document().*shown;
    if (chart) chart->changeDocument([&](ChartDocument& d) { d.*shown = false; });
    Pan(state, ProgramScreen, nullptr);
    if (chart) chart->changeDocument([&](ChartDocument& d) { d.*shown = before; });
}
BENCHMARK_CAPTURE(WithoutLayer, HorizonGlow, &ChartDocument::showHorizonGlow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(WithoutLayer, Horizon, &ChartDocument::showHorizon)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WithoutLayer, MilkyWay, &ChartDocument::showMilkyWay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's chart screen left alone for 30 s of Qt's event loop, with real time off and
// nothing moving: the processor time of the whole process in per cent of one core, the frames
// the chart view drew and the chart widget presented per second (none are asked for), and the
// timers still scheduled on the run loop. With real time on, the clock moves the chart's time and
// its read-outs once a second, and the chart is drawn again only once the sky has moved half a
// pixel since it was drawn (at the launch view's 90-degree field, every few seconds).
void Idle(benchmark::State& state, bool realTime)
{
    LiveChart* c = ProgramScreen();
    if (!Ready(state, c)) return;
    app::ChartViewController& controller = *c->delegate->chartViewController();
    controller.setRealTime(realTime);
    auto runEvents = [](double seconds) {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    };
    // What the start and the switch asked for is drawn first.
    runEvents(2);
    constexpr double kSeconds = 30;
    for (auto _ : state) {
        const int frames = c->delegate->chartView()->frameCount();
        const int presented = c->widget->presentedFrames();
        const double cpu = ProcessSeconds();
        runEvents(kSeconds);
        state.counters["cpu %"] = 100 * (ProcessSeconds() - cpu) / kSeconds;
        state.counters["frames/s"] = (c->delegate->chartView()->frameCount() - frames) / kSeconds;
        state.counters["presented/s"] = (c->widget->presentedFrames() - presented) / kSeconds;
        // The run loop's timers left running: none at rest, the real-time clock with real time on.
        state.counters["timers"] = double(fnd::RunLoop::main().scheduledTimerCount());
    }
    controller.setRealTime(false);
}
BENCHMARK_CAPTURE(Idle, RealTimeOff, false)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(Idle, RealTimeOn, true)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same frames with the chart view keeping no image of the chart: every frame draws the
// chart's pixels, as before the view kept one. Run beside the cases above for paired figures.
void WithoutKeptImage(benchmark::State& state, void (*run)(benchmark::State&, LiveChart* (*)()))
{
    LiveChart* c = QtChart();
    if (c->delegate) c->delegate->chartView()->setKeepsChartImage(false);
    run(state, QtChart);
    if (c->delegate) c->delegate->chartView()->setKeepsChartImage(true);
}
BENCHMARK_CAPTURE(WithoutKeptImage, AtRest, AtRest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WithoutKeptImage, WhilePanning, WhilePanning)->Unit(benchmark::kMillisecond)->UseRealTime();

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
