// Positions of every planet and the Moon for one date, as the chart computes them each frame
// when no ephemeris file answers, and the low-precision series used by the event searches.
#include "LowPrecision.h"
#include "LunarTheory.h"
#include "PlanetaryTheories.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

// Heap bytes in use before and after the loop; the theories keep nothing, so the figure stays 0.
struct HeapWatch {
    size_t before = mallinfo2().uordblks;
    double delta() const { return static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before); }
};

void BM_AllPlanetsAndMoon(benchmark::State& state)
{
    double jd = 2460676.5;
    HeapWatch heap;
    for (auto _ : state) {
        for (int planet = 1; planet <= 8; ++planet) {
            double L, B, R;
            AbridgedPlanetSeries(planet, jd, &L, &B, &R);
            benchmark::DoNotOptimize(L + B + R);
        }
        double l, b, r;
        PlutoSeriesPosition(jd, &l, &b, &r);
        benchmark::DoNotOptimize(l + b + r);
        StandardMoonPosition(jd, &l, &b, &r);
        benchmark::DoNotOptimize(l + b + r);
        jd += 1e-3;
    }
    state.counters["heap_bytes_delta"] = heap.delta();
}
BENCHMARK(BM_AllPlanetsAndMoon);

// The expansions of every planet's series with their derivatives that a chart frame at a date of
// its own makes (the Earth's for the observer, each planet's for its place and light time).
void BM_ExpandAllPlanets(benchmark::State& state)
{
    double jd = 2460676.5;
    PlanetSeriesExpansion expansion;
    for (auto _ : state) {
        for (int planet = 1; planet <= 8; ++planet) {
            double L, B, R;
            ExpandPlanetSeries(planet, jd, &expansion, &L, &B, &R);
            benchmark::DoNotOptimize(L + B + R);
        }
        jd += 3.173;
    }
}
BENCHMARK(BM_ExpandAllPlanets);

void BM_StandardMoonPosition(benchmark::State& state)
{
    double jd = 2460676.5;
    for (auto _ : state) {
        double l, b, r;
        StandardMoonPosition(jd, &l, &b, &r);
        benchmark::DoNotOptimize(l + b + r);
        jd += 1e-3;
    }
}
BENCHMARK(BM_StandardMoonPosition);

void BM_LowPrecisionAllBodies(benchmark::State& state)
{
    using Function = void (*)(double, double*, double*, double*);
    const Function functions[] = {LowPrecisionSun,     LowPrecisionMoon,    LowPrecisionMercury, LowPrecisionVenus,
                                  LowPrecisionMars,    LowPrecisionJupiter, LowPrecisionSaturn,  LowPrecisionUranus,
                                  LowPrecisionNeptune, LowPrecisionPluto};
    double jd = 2460676.5;
    HeapWatch heap;
    for (auto _ : state) {
        for (Function f : functions) {
            double l, b, r;
            f(jd, &l, &b, &r);
            benchmark::DoNotOptimize(l + b + r);
        }
        jd += 1e-3;
    }
    state.counters["heap_bytes_delta"] = heap.delta();
}
BENCHMARK(BM_LowPrecisionAllBodies);

void BM_MoonPhaseTime(benchmark::State& state)
{
    double jd = 2460676.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MoonPhaseTime(kFullMoon, jd));
        jd += 0.37;
    }
}
BENCHMARK(BM_MoonPhaseTime);

}  // namespace
