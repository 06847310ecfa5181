// The lookups by place that run whenever the observer moves: the nearest city of the whole list
// and the daylight-saving rule taken from it, for the small and the large list (argument 0 and 1).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "LocationDatabase.h"

namespace {

constexpr double kLongitude = -1.9497;  // Mount Wilson, radians
constexpr double kLatitude = 0.5973;

void BM_FindNearestCity(benchmark::State& state)
{
    InitLocationDatabase(state.range(0) != 0);
    const size_t before = AllocationCount();
    for (auto _ : state) {
        Location city;
        benchmark::DoNotOptimize(FindNearestCity(0, GetCityCount(), &city, kLongitude, kLatitude));
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["cities"] = GetCityCount();
}
BENCHMARK(BM_FindNearestCity)->Arg(0)->Arg(1);

void BM_DSTRuleForLocation(benchmark::State& state)
{
    InitLocationDatabase(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(DSTRuleForLocation(kLongitude, kLatitude));
}
BENCHMARK(BM_DSTRuleForLocation)->Arg(0)->Arg(1);

}  // namespace
