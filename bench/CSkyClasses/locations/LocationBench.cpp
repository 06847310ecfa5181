// The lookups by place that run whenever the observer moves: the nearest city of the whole list
// and the daylight-saving rule taken from it, for the small and the large list (argument 0 and 1).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "LocationDatabase.h"

#include <iterator>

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

// A search of the whole list as the user types a place's name, letter by letter: each keystroke
// is one search of at most 100 places (goal: under 16 ms a keystroke, one frame).
void BM_SearchLocationsPerKeystroke(benchmark::State& state)
{
    InitLocationDatabase(state.range(0) != 0);
    static const char* const kTyped[] = {"s", "sa", "san", "sant", "santa", "santa ", "santa c", "santa cr"};
    Location found[100];
    size_t keystroke = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SearchLocations(kTyped[keystroke++ % std::size(kTyped)], found, 100));
    }
    state.counters["cities"] = GetCityCount();
}
BENCHMARK(BM_SearchLocationsPerKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
