// Per-object work of the chart: one direction taken from J2000 to the display frame, and one
// direction projected onto the screen. Each reports the heap allocations per iteration (none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "CSkyProjection.h"

namespace {

constexpr double kJulianDateFramesBench = 2460676.4166666665;

CSkyProjection& Chart()
{
    static CSkyProjection chart(kJulianDateFramesBench, 0, -2.7134, 0.3460, 4205);
    return chart;
}

void ReportAllocationsFramesBench(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// A direction a little off the display centre, so that every projection can show it.
Vector3 DirectionNearCentre(const CSkyProjection& chart)
{
    Vector3 v = {0.96, 0.2, -0.195};
    VectorNormalize(&v);
    MatrixTransformTransposed(&chart.viewMatrix(), &v);
    return v;
}

void BM_ConvertVector(benchmark::State& state)
{
    const CSkyProjection& chart = Chart();
    const int to = static_cast<int>(state.range(0));
    Vector3 v = {0.48, -0.6, 0.64};
    const size_t before = AllocationCount();
    for (auto _ : state) {
        Vector3 out;
        chart.convertVector(kCoordFundamental, to, &v, &out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    ReportAllocationsFramesBench(state, before);
}
BENCHMARK(BM_ConvertVector)->DenseRange(1, 5)->ArgName("to");

void BM_ProjectWithDepth(benchmark::State& state)
{
    CSkyProjection& chart = Chart();
    chart.setViewport(0, 0, 1920, 1080, 0, 0, 0, 0);
    chart.setProjection(static_cast<int>(state.range(0)));
    chart.setFieldOfView(1.2);
    const Vector3 v = DirectionNearCentre(chart);
    const size_t before = AllocationCount();
    for (auto _ : state) {
        float x, y, depth;
        benchmark::DoNotOptimize(chart.projectWithDepth(&v, &x, &y, &depth));
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    ReportAllocationsFramesBench(state, before);
}
BENCHMARK(BM_ProjectWithDepth)->DenseRange(1, 8)->ArgName("projection");

void BM_ScreenToFundamental(benchmark::State& state)
{
    CSkyProjection& chart = Chart();
    chart.setViewport(0, 0, 1920, 1080, 0, 0, 0, 0);
    chart.setProjection(static_cast<int>(state.range(0)));
    chart.setFieldOfView(1.2);
    const size_t before = AllocationCount();
    for (auto _ : state) {
        Vector3 v;
        benchmark::DoNotOptimize(chart.screenToFundamental(&v, 700.5, 400.25));
        benchmark::DoNotOptimize(v);
    }
    ReportAllocationsFramesBench(state, before);
}
BENCHMARK(BM_ScreenToFundamental)->DenseRange(1, 8)->ArgName("projection");

// Not per object: the rebuild of every frame when the chart's time changes, for scale.
void BM_FrameRebuildOnNewTime(benchmark::State& state)
{
    CSkyProjection& chart = Chart();
    double jd = kJulianDateFramesBench;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        jd += 1e-5;
        chart.setJulianDate(jd);
    }
    ReportAllocationsFramesBench(state, before);
}
BENCHMARK(BM_FrameRebuildOnNewTime);

}  // namespace
