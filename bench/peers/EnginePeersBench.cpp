// The engine's side of the comparisons with the npm peers (peers.mjs), on the same inputs
// (cases.json): one chart frame's solar system per date (item: one date), and SGP4 and SDP4
// propagations of the same element sets at the same minutes (item: one propagation).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BenchSkyObjects.h"
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "SatelliteElementSets.h"
#include "SGP4.h"
#include "SkyObjects.h"

namespace {

constexpr double kDegree = 0.017453292519943295;

const nlohmann::json& Cases()
{
    static const nlohmann::json cases = nlohmann::json::parse(std::ifstream(PEER_CASES));
    return cases;
}

void ReportAllocations(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void SolarSystemFrame(benchmark::State& state)
{
    const nlohmann::json& place = Cases()["place"];
    const nlohmann::json& dates = Cases()["solarSystem"];
    const double first = dates["firstJulianDate"], step = dates["stepDays"];
    const int count = dates["dates"];
    CSkyMechanics sky(nullptr);
    sky.setLocation(double(place["longitudeDeg"]) * kDegree, double(place["latitudeDeg"]) * kDegree, place["heightM"]);
    std::vector<std::unique_ptr<CSkyObject>> bodies = MakeFrameBodies();
    // The first frame allocates the bodies' frames; the dates then run as a running clock's do.
    sky.setJulianDate(first);
    for (auto& body : bodies) sky.computeObject(body.get());
    int i = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        sky.setJulianDate(first + (i++ % count) * step);
        for (auto& body : bodies) sky.computeObject(body.get());
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SolarSystemFrame)->Name("solar_system_frame/zenithara");

std::vector<SatelliteElements> ElementSets(const char* group)
{
    const nlohmann::json& satellites = Cases()["satellites"];
    std::vector<SatelliteElements> sets;
    for (const auto& e : satellites[group])
        sets.push_back(MakeSatelliteElements(satellites["epochJulianDate"], e[0], e[1], e[2], e[3], e[4], e[5], e[6]));
    return sets;
}

template <typename State, void (*Propagate)(const SatelliteElements*, double*, double*, State*, double)>
void Satellites(benchmark::State& bench, const char* group)
{
    const std::vector<SatelliteElements> sets = ElementSets(group);
    const nlohmann::json& minutes = Cases()["satellites"]["minutes"];
    const double first = minutes["first"], step = minutes["step"];
    const int count = minutes["count"];
    std::vector<State> states(sets.size(), State{});
    double r[3], v[3];
    const size_t before = AllocationCount();
    for (auto _ : bench) {
        for (size_t s = 0; s < sets.size(); s++)
            for (int i = 0; i < count; i++) {
                Propagate(&sets[s], r, v, &states[s], first + i * step);
                benchmark::DoNotOptimize(r);
            }
    }
    ReportAllocations(bench, before);
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(sets.size()) * count);
}
void NearEarth(benchmark::State& bench) { Satellites<SGP4State, SGP4Propagate>(bench, "nearEarth"); }
void DeepSpace(benchmark::State& bench) { Satellites<SDP4State, SDP4Propagate>(bench, "deepSpace"); }
BENCHMARK(NearEarth)->Name("sgp4_near_earth/zenithara");
BENCHMARK(DeepSpace)->Name("sdp4_deep_space/zenithara");

}  // namespace
