// The solar-system pass for one frame in a headless OpenGL ES context: the Sun, the planets and
// the Moon of the small catalogue in a wide view with names and planet orbits, once with the draw
// list kept from the last frame and once rebuilt (the sky changed, as while time flows).
#include "ChartBench.h"
#include "ChartFixtures.h"
#include "CSkyChart.h"
#include "TestChart.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using chartbench::kHeight;
using chartbench::kWidth;
using chartbench::MakeContext;
using chartbench::ReportAllocations;

struct PassChart : TestChart {
    using TestChart::drawSolarSystem;
    using TestChart::TestChart;
};

struct BenchPass {
    bool context = MakeContext();
    chartfixtures::SkyFolder sky;
    PassChart chart{sky.database(), ""};
    BenchPass()
    {
        chart.setViewport(0, 0, kWidth, kHeight, 0, 0, 0, 0);
        chart.setLocation(0.2, 0.8, 100);
        chart.setJulianDate(2460327.5);
        chart.setFieldOfView(3.0);
        chart.setDisplayCenter(kCoordEquatorial, 0.6, 0.2, 0);
        chart.changeDocument([&](ChartDocument& d) { d.showPlanetOrbits = 1; });
        chart.drawSkyChart();
    }
};

void BM_SolarSystemPassKeptList(benchmark::State& state)
{
    BenchPass bench;
    if (!bench.context || !bench.sky.ok()) state.SkipWithError("no GL context or catalogue");
    bench.chart.setSkyChanged(false);
    const size_t before = AllocationCount();
    for (auto _ : state) bench.chart.drawSolarSystem();
    ReportAllocations(state, before);
}
BENCHMARK(BM_SolarSystemPassKeptList);

void BM_SolarSystemPassRebuilt(benchmark::State& state)
{
    BenchPass bench;
    if (!bench.context || !bench.sky.ok()) state.SkipWithError("no GL context or catalogue");
    const size_t before = AllocationCount();
    for (auto _ : state) {
        bench.chart.setSkyChanged(true);
        bench.chart.drawSolarSystem();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_SolarSystemPassRebuilt);

}  // namespace
