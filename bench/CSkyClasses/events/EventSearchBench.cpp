// The events finder over one year for one place with every category it searches (eclipses,
// planetary events of every planet, Jupiter's moons and the Great Red Spot, the moons of the
// planets, Moon phases, seasons), and the Galilean moons' phenomena over 30 days.
#include <benchmark/benchmark.h>

#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "EventsFinder.h"
#include "JovianMoonEvents.h"
#include "SkyConstants.h"
#include "SolarSystemCatalogue.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kStart = 2460676.5;  // 2025 January 1, 0h UT

void BM_AllEventKindsOneYear(benchmark::State& state)
{
    char pattern[] = "/tmp/skyevents-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    if (!WriteEventBodiesCatalogue(folder + "/SolarSystem.skydat")) {
        state.SkipWithError("catalogue not written");
        return;
    }
    {
        CSkyDatabase database(folder.c_str());
        database.openSolarSystemFile("SolarSystem.skydat", true);
        CSkyMechanics chart(&database);
        chart.setLocation(-0.1 * kDegToRadFull, 51.5 * kDegToRadFull, 20);
        chart.setJulianDate(kStart);
        EventSearchRequest request;
        request.categories = 1 | 2 | 4 | 8 | 16 | 64;
        request.eclipseKinds = 0x7F;
        request.moonPhaseKinds = request.planetaryKinds = request.moonKinds = request.seasonKinds = 0xFF;
        request.planets = {1, 2, 4, 5, 6, 7, 8, 9};
        request.moonSystems = {5};
        std::vector<SkyEvent> events;
        for (auto _ : state) {
            events.clear();
            benchmark::DoNotOptimize(FindSkyEvents(&chart, &request, &events, 500, kStart, kStart + 365));
        }
        state.counters["events"] = double(events.size());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AllEventKindsOneYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_JovianMoonPhenomena30Days(benchmark::State& state)
{
    std::vector<JovianEvent> records(2000);
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            n = FindJovianMoonEvents(0xFF, records.data(), int(records.size()), kStart, kStart + 30, -1));
    state.counters["records"] = n;
}
BENCHMARK(BM_JovianMoonPhenomena30Days)->Unit(benchmark::kMillisecond);

}  // namespace
