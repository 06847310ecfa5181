// Designations are parsed and printed for every object a search visits or a label shows, and the
// constellation of a direction is asked by hit tests and information rows. Each benchmark reports
// the heap allocations per iteration (none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "CatalogNumbers.h"
#include "Constellations.h"
#include "DeepSkyDesignations.h"
#include "SkyMath.h"

namespace {

void ReportDesignationAllocations(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

template <int (*Parse)(const char*, int, int64_t*, int)>
void ParseEach(benchmark::State& state, const char* const* texts, size_t count)
{
    int64_t values[16];
    size_t i = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Parse(texts[i++ % count], 0, values, 16));
    }
    ReportDesignationAllocations(state, before);
}

void BM_ParseStarDesignation(benchmark::State& state)
{
    const char* texts[] = {"HD 358", "Alpha Andromedae", "BD +28 4a", "61 Cyg", "TYC 2258-1398-1"};
    ParseEach<ParseStarDesignation>(state, texts, 5);
}
BENCHMARK(BM_ParseStarDesignation);

void BM_ParseDeepSkyDesignation(benchmark::State& state)
{
    const char* texts[] = {"M 31", "NGC 1234a", "Sh 2-155", "Collinder 399", "MCG -2-33-4"};
    ParseEach<ParseDeepSkyDesignation>(state, texts, 5);
}
BENCHMARK(BM_ParseDeepSkyDesignation);

void BM_FormatCatalogNumber(benchmark::State& state)
{
    const int64_t values[] = {MakeCatalogNumber(kCatalogBayer, 100100), MakeCatalogNumber(kCatalogHD, 358),
                              MakeCatalogNumber(kCatalogNebula, 11402155), MakeCatalogNumber(kCatalogPNG, 194418)};
    char buffer[kDesignationBufferSize];
    size_t i = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatCatalogNumber(values[i % 4], buffer, sizeof buffer, (i / 4) % 2));
        i++;
    }
    ReportDesignationAllocations(state, before);
}
BENCHMARK(BM_FormatCatalogNumber);

void BM_ConstellationAtPosition(benchmark::State& state)
{
    // Directions spread over the sky: the scan's cost grows with the number of rows it passes.
    Vector3 directions[64];
    for (int k = 0; k < 64; k++) SphericalToCartesian(&directions[k], k * 0.37, -1.4 + k * 0.044, 1.0);
    size_t i = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetConstellationAtPosition(&directions[i++ % 64]));
    }
    ReportDesignationAllocations(state, before);
}
BENCHMARK(BM_ConstellationAtPosition);

}  // namespace
