// The observing planner's search over all fifteen categories of its chooser, from a site at 40
// degrees north, with the ranges left open except the altitude (above the horizon): on any date,
// tonight, and over the next 7 and 30 days. Goal: tonight under 2 s; the longer ranges report
// progress per category and can be cancelled between categories. Over the build's default
// catalogues, seen from a sky of the search's own (no chart window).
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "ObserverState.h"
#include "PlannerSearch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

const std::vector<info::PlannerTypeRange> kCategories = {{1, 9},   {2, 5},   {4, 6},   {11, 11}, {12, 12},
                                                         {13, 13}, {14, 14}, {15, 15}, {16, 19}, {20, 20},
                                                         {30, 30}, {31, 31}, {33, 33}, {34, 34}, {35, 35}};

CSkyDatabase* Database()
{
    static CSkyDatabase* database = [] {
        auto* made = new CSkyDatabase("");
        made->setDataDirectory(SKYDATA_DIR);
        made->openSolarSystemFile("SolarSystem.skydat", true);
        made->openStarsFile("Stars.skydat");
        made->openTychoStarsFile("TychoStars.skydat");
        made->openDeepSkyDataFile("DeepSky.skydat");
        made->openConstellationsFile("Constellations.skydat");
        return made;
    }();
    return database;
}

// range: 0 any date, 1 tonight, else that many days from now.
void BM_PlannerSearch(benchmark::State& state)
{
    CSkyMechanics sky(Database());
    sky.setJulianDate(2461391.0);  // 2026 December 16, noon UT
    const ObserverState observer(sky);
    info::PlannerCriteria criteria;
    criteria.site = info::PlannerSite{-75, 40, 0};
    const int range = static_cast<int>(state.range(0));
    if (range == 1) {
        const auto tonight = info::PlannerTonight(observer, criteria.site);
        if (!tonight) {
            state.SkipWithError("no night");
            return;
        }
        criteria.beginJD = tonight->beginJD;
        criteria.endJD = tonight->endJD;
    } else if (range > 1) {
        criteria.beginJD = observer.julianDate();
        criteria.endJD = observer.julianDate() + range;
    }
    std::atomic<bool> cancelled{false};
    size_t found = 0;
    for (auto _ : state) found = info::RunPlannerSearch(*Database(), observer, criteria, kCategories, cancelled).size();
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_PlannerSearch)->Arg(0)->Arg(1)->Arg(7)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
