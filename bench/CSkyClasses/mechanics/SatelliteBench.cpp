// One satellite propagated 10,000 times, and a week's flare search from one place. Both work on
// the caller's data and the stack only; each benchmark reports its heap allocations per iteration.
#include "AllocationCounter.h"
#include "SatelliteElementSets.h"
#include "SatelliteFlares.h"
#include "SGP4.h"
#include "SkyConstants.h"

#include <benchmark/benchmark.h>

namespace {

// Times two orbit propagators and a flare search on fixed orbital elements. Each benchmark builds
// its elements and any propagator state before reading the allocation counter, then runs its timed
// loop and hands that earlier reading to the shared reporting helper, which stores the difference
// as a per-iteration counter.
constexpr int kPropagations = 10000;

SatelliteElements Elements(double inclination, double node, double e, double perigee, double anomaly, double revPerDay,
                           double bstar)
{
    return MakeSatelliteElements(2460000.5, inclination, node, e, perigee, anomaly, revPerDay, bstar);
}

void ReportAllocations(benchmark::State& bench, size_t before)
{
    // kAvgIterations divides the total by the loop's iterations, not by propagations: one
    // allocation in each propagation would show as 10000.
    bench.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_SGP4Propagate10000(benchmark::State& bench)
{
    SatelliteElements el = Elements(51.64, 115.97, 0.0006, 52.7, 110.6, 15.5, 3.0e-4);
    // Kept across iterations, so whatever the first call stores here is there for the later ones.
    SGP4State state{};
    double r[3], v[3];
    const size_t before = AllocationCount();
    for (auto _ : bench) {
        for (int i = 0; i < kPropagations; i++) {
            // Times run from 0 to 999.9 in steps of 0.1 and start again at 0 with each iteration.
            SGP4Propagate(&el, r, v, &state, i * 0.1);
            benchmark::DoNotOptimize(r);
        }
    }
    ReportAllocations(bench, before);
    bench.SetItemsProcessed(bench.iterations() * kPropagations);
}
BENCHMARK(BM_SGP4Propagate10000);

void BM_SDP4Propagate10000(benchmark::State& bench)
{
    // A 12-hour resonant orbit: the integrator goes on from its last point as the times advance.
    SatelliteElements el = Elements(64.6, 349.4, 0.707, 270.0, 16.3, 2.00813614, 1.0e-4);
    // The state outlives an iteration, so after the first one the time steps back from 999.9 to 0
    // on the same state.
    SDP4State state{};
    double r[3], v[3];
    const size_t before = AllocationCount();
    for (auto _ : bench) {
        for (int i = 0; i < kPropagations; i++) {
            SDP4Propagate(&el, r, v, &state, i * 0.1);
            benchmark::DoNotOptimize(r);
        }
    }
    ReportAllocations(bench, before);
    bench.SetItemsProcessed(bench.iterations() * kPropagations);
}
BENCHMARK(BM_SDP4Propagate10000);

void BM_FindSatelliteFlaresWeek(benchmark::State& bench)
{
    SatelliteElements el = Elements(86.4, 120.0, 0.0002, 90.0, 10.0, 14.34, 1.0e-5);
    SatelliteFlare flares[16];
    const size_t before = AllocationCount();
    for (auto _ : bench) {
        // The limit of 16 matches the size of flares and must change with it.
        int n = FindSatelliteFlares(&el, 16, flares, 200 * kDegToRadFull, 65 * kDegToRadFull, -(6.0 * kDegToRad),
                                    (6.0 * kDegToRad), 6.0, el.epoch, el.epoch + 7);
        benchmark::DoNotOptimize(n);
    }
    ReportAllocations(bench, before);
}
BENCHMARK(BM_FindSatelliteFlaresWeek);

}  // namespace
