// A whole chart frame at 1920 x 1080 over the default sky data (about 120,000 stars to magnitude
// 9, every NGC/IC object, constellation figures, boundaries and names, the grid) on the headless
// surface: milliseconds per frame, the share of each pass, stars drawn per second, and the heap
// allocations of the star pass per frame (it makes none). Skipped when the data is not built.
#include "AllocationCounter.h"
#include "BasicLighting.h"
#include "DefaultSky.h"
#include "HeadlessSurface.h"
#include "TestChart.h"

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int kWidthChartSkyFrameBench = 1920, kHeightChartSkyFrameBench = 1080;

bool MakeContextChartSkyFrameBench()
{
    static std::unique_ptr<pgl::HeadlessSurface> surface = [] {
        auto made = pgl::HeadlessSurface::create(kWidthChartSkyFrameBench, kHeightChartSkyFrameBench);
        if (made) InitBasicLightingProgram((std::string(ZENITHARA_SOURCE_DIR) + "/resources/Shaders").c_str(), false);
        return made;
    }();
    return surface && surface->makeCurrent();
}

// Times the frame's steps: each step runs until the next one is announced. The GL queue is
// drained at every step so that the time of a pass includes its drawing.
struct StepClock {
    using Clock = std::chrono::steady_clock;
    std::map<std::string, double> seconds;
    std::string current;
    Clock::time_point since;
    size_t allocationsAtStars = 0, starAllocations = 0;

    static void Hook(void* context, const char* step) { static_cast<StepClock*>(context)->next(step); }
    void next(const char* step)
    {
        glFinish();
        // Counted before the clock's own bookkeeping, which allocates on a step's first visit.
        if (current == "drawStars") starAllocations += AllocationCount() - allocationsAtStars;
        const Clock::time_point now = Clock::now();
        if (!current.empty()) seconds[current] += std::chrono::duration<double>(now - since).count();
        current = step ? step : "";
        if (current == "drawStars") allocationsAtStars = AllocationCount();
        since = Clock::now();
    }
    void finish() { next(nullptr); }
};

void BM_DefaultSkyFrame(benchmark::State& state)
{
    if (!MakeContextChartSkyFrameBench()) {
        state.SkipWithError("no GL context");
        return;
    }
    defaultsky::DefaultSky sky;
    if (!sky.ok()) {
        state.SkipWithError("the default sky data has not been built");
        return;
    }
    TestChart chart(sky.database(), defaultsky::ImageFolder().c_str());
    sky.lookAtOrion(&chart, kWidthChartSkyFrameBench, kHeightChartSkyFrameBench, 90);
    chart.setStarMagLimit(9);
    chart.changeDocument(
        [&](ChartDocument& d) { d.starMagLimitBase = 9; });  // the limit at 90 degrees: every catalogue star to 9
    chart.changeDocument([&](ChartDocument& d) { d.showDeepSkyAtWideFOV = 1; });
    chart.changeDocument([&](ChartDocument& d) { d.deepSkyMagLimitBase = 20; });
    chart.drawSkyChart();  // loads the regions in view and builds the textures once

    StepClock clock;
    chart.setFrameHook(&StepClock::Hook, &clock);
    uint64_t stars = 0;
    const auto start = StepClock::Clock::now();
    for (auto _ : state) {
        chart.setSkyChanged(true);  // every position recomputed, as when time flows
        clock.next("frame start");
        chart.drawSkyChart();
        clock.finish();
        stars += chart.starsDrawn();
    }
    const double total = std::chrono::duration<double>(StepClock::Clock::now() - start).count();
    chart.setFrameHook(nullptr, nullptr);

    const double frames = double(state.iterations());
    state.counters["ms/frame"] = total * 1000 / frames;
    state.counters["stars/frame"] = double(stars) / frames;
    state.counters["stars/s"] = benchmark::Counter(double(stars), benchmark::Counter::kIsRate);
    state.counters["star pass allocs/frame"] = double(clock.starAllocations) / frames;
    double timed = 0;
    for (const auto& [step, seconds] : clock.seconds) timed += seconds;
    for (const auto& [step, seconds] : clock.seconds)
        if (seconds / timed >= 0.005) state.counters["% " + step] = 100 * seconds / timed;
}
BENCHMARK(BM_DefaultSkyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
