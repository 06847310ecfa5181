// The cost of one chart frame in a headless OpenGL ES context: with nothing changed since the
// last frame, and with the chart time moved by a minute before each frame (what time flow does).
// The drawing passes cost what the layers add; this measures the frame's own work around them.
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

struct BenchChart {
    bool context = MakeContext();
    chartfixtures::SkyFolder sky;
    TestChart chart{sky.database(), ""};
    BenchChart()
    {
        chart.setViewport(0, 0, kWidth, kHeight, 0, 0, 0, 0);
        chart.setLocation(0.2, 0.8, 100);
        SkyObjectID sun;
        MakeSunSkyObjectID(&sun);
        chart.setSelectedObject(&sun);
        chart.changeDocument([&](ChartDocument& d) { d.showMilkyWay = 1; });
        chart.changeDocument([&](ChartDocument& d) { d.showSelectedObjectPath = 1; });
        chart.drawSkyChart();
    }
};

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
    double jd = bench.chart.mechanics().julianDate();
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
