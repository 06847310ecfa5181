// Places of every moon of Jupiter and Saturn for one date: the Galilean theory for Io to
// Callisto, the Saturnian theories for Mimas to Iapetus and the body table's mean elements for
// the rest, each turned into a planetocentric J2000 position. Each reports the heap allocations
// per iteration (none).
#include "AllocationCounter.h"
#include "MinorBodyOrbits.h"
#include "PlanetSatellites.h"
#include "Reductions.h"
#include "SolarSystemBodies.h"

#include <benchmark/benchmark.h>

namespace {

int PlaceMoons(int first, int last, double jd, const Matrix3& galileanFrame, Vector3* out)
{
    int placed = 0;
    for (int moon = first; moon <= last; moon++) {
        if (GalileanMoonPosition(moon, jd, &out[placed])) {
            MatrixTransform(&galileanFrame, &out[placed]);
            placed++;
            continue;
        }
        double a, e, i, w, node, M, n;
        Matrix3 frame;
        if (!SatelliteMeanElements(moon, jd, &a, &e, &i, &w, &node, &M, &n) || !SatelliteOrbitFrame(moon, jd, &frame))
            continue;
        KeplerPosition(&out[placed], a * (1.0 - e), e, i, w, node, M);
        MatrixTransform(&frame, &out[placed]);
        placed++;
    }
    return placed;
}

void BM_JupiterAndSaturnMoons(benchmark::State& state)
{
    Vector3 places[200];
    Matrix3 galileanFrame, precession;
    JupiterEquatorFrame(&galileanFrame);
    PrecessionNutationMatrixIAU1976(&precession, false, 2433282.423, 2451545.0);
    MatrixPreMultiply(&precession, &galileanFrame);
    double jd = 2460676.5;
    int placed = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        placed = PlaceMoons(501, 567, jd, galileanFrame, places);
        placed += PlaceMoons(601, 662, jd, galileanFrame, places + placed);
        benchmark::DoNotOptimize(places);
        jd += 0.001;
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["moons"] = placed;
    state.SetItemsProcessed(state.iterations() * placed);
}
BENCHMARK(BM_JupiterAndSaturnMoons);

void BM_GalileanMoons(benchmark::State& state)
{
    Vector3 p;
    double jd = 2460676.5;
    for (auto _ : state) {
        for (int moon = 501; moon <= 504; moon++) GalileanMoonPosition(moon, jd, &p);
        benchmark::DoNotOptimize(p);
        jd += 0.001;
    }
}
BENCHMARK(BM_GalileanMoons);

}  // namespace
