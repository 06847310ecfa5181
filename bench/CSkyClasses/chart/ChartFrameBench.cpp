// The cost of one chart frame: with nothing changed since the last frame, and with the chart
// time moved by a minute before each frame (what time flow does). The drawing passes cost what
// the layers add; this measures the frame's own bookkeeping around them.
#include "AllocationCounter.h"
#include "CSkyChart.h"
#include "ChartFixtures.h"

#include <benchmark/benchmark.h>

namespace {

struct BenchChart {
    chartfixtures::SkyFolder sky;
    CSkyChart chart{sky.database(), ""};
    BenchChart()
    {
        chart.setViewport(0, 0, 1280, 800, 0, 0, 0, 0);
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
    if (!bench.chart.selectedObject()) state.SkipWithError("catalogue did not open");
    const size_t before = AllocationCount();
    for (auto _ : state) bench.chart.drawSkyChart();
    ReportAllocations(state, before);
}
BENCHMARK(BM_FrameNothingChanged);

void BM_FrameTimeChanged(benchmark::State& state)
{
    BenchChart bench;
    if (!bench.chart.selectedObject()) state.SkipWithError("catalogue did not open");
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
