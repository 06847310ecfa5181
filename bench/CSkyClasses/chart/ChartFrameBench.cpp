// The cost of one chart frame in a headless OpenGL ES context: with nothing changed since the
// last frame, and with the chart time moved by a minute before each frame (what time flow does).
// The drawing passes cost what the layers add; this measures the frame's own work around them.
#include "AllocationCounter.h"
#include "BasicLighting.h"
#include "CSkyChart.h"
#include "ChartFixtures.h"
#include "HeadlessSurface.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 800;

// One context for the whole program, with the lighting program current.
bool MakeContext()
{
    static std::unique_ptr<pgl::HeadlessSurface> surface = [] {
        auto made = pgl::HeadlessSurface::create(kWidth, kHeight);
        if (made) InitBasicLightingProgram((std::string(ZENITHARA_SOURCE_DIR) + "/resources/Shaders").c_str(), false);
        return made;
    }();
    return surface && surface->makeCurrent();
}

struct BenchChart {
    bool context = MakeContext();
    chartfixtures::SkyFolder sky;
    CSkyChart chart{sky.database(), ""};
    BenchChart()
    {
        chart.setViewport(0, 0, kWidth, kHeight, 0, 0, 0, 0);
        chart.setLocation(0.2, 0.8, 100);
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        chart.setSelectedObject(&sun);
        chart.layers().showMilkyWay = 1;
        chart.layers().showSelectedObjectPath = 1;
        chart.drawSkyChart();
    }
};

// Frames allocate nothing: the count per frame is reported next to the time.
void ReportAllocations(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_FrameNothingChanged(benchmark::State& state)
{
    BenchChart bench;
    if (!bench.context || !bench.chart.selectedObject()) state.SkipWithError("no GL context or catalogue");
    const size_t before = AllocationCount();
    for (auto _ : state) bench.chart.drawSkyChart();
    ReportAllocations(state, before);
}
BENCHMARK(BM_FrameNothingChanged);

void BM_FrameTimeChanged(benchmark::State& state)
{
    BenchChart bench;
    if (!bench.context || !bench.chart.selectedObject()) state.SkipWithError("no GL context or catalogue");
    double jd = bench.chart.julianDate();
    const size_t before = AllocationCount();
    for (auto _ : state) {
        jd += 1.0 / 1440;
        bench.chart.setJulianDate(jd);
        bench.chart.drawSkyChart();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_FrameTimeChanged);

}  // namespace
