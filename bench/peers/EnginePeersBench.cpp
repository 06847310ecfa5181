// The engine's side of the comparisons with the npm peers (peers.mjs), on the same inputs
// (cases.json): one chart frame's solar system per date, the dates one second apart or days apart
// (item: one date), and SGP4 and SDP4
// propagations of the same element sets at the same minutes (item: one propagation), and a
// satellite catalogue propagated to one chart date after another (item: one propagation).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchSkyObjects.h"
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "ObserverState.h"
#include "PeerRounds.h"
#include "RiseSetSearch.h"
#include "SatelliteBatch.h"
#include "SatelliteElementSets.h"
#include "SGP4.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

namespace {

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

// The bodies of the frame the peer computes too: the Sun, the Moon, the planets and Pluto.
constexpr int kPeerFrameBodies = 10;

// stepKey: the dates' step, one second (a running clock: the engine may reuse what it computed
// for the frame before) or days apart (every frame computed afresh). With PEER_SPOT naming a file,
// the independent frames' places are added to it first (a JSON line: for each date and each body
// the peer has, the apparent right ascension and declination of date, degrees) for compare.py's
// spot comparison with the peer's.
void SolarSystemFrame(benchmark::State& state, const char* stepKey)
{
    const nlohmann::json& place = Cases()["place"];
    const nlohmann::json& dates = Cases()["solarSystem"];
    const double first = dates["firstJulianDate"], step = dates[stepKey];
    const int count = dates["dates"];
    CSkyMechanics sky(nullptr);
    sky.setLocation(double(place["longitudeDeg"]) * kDegToRadFull, double(place["latitudeDeg"]) * kDegToRadFull,
                    place["heightM"]);
    std::vector<std::unique_ptr<CSkyObject>> bodies = MakeFrameBodies();
    if (const char* spot = std::getenv("PEER_SPOT"); spot && std::string(stepKey) == "independentStepDays") {
        nlohmann::json places = nlohmann::json::array();
        for (int i = 0; i < count; i++) {
            sky.setJulianDate(first + i * step);
            for (int b = 0; b < kPeerFrameBodies; b++) {
                sky.computeObject(bodies[b].get());
                double u[3];
                bodies[b]->getPosition(u);
                Vector3 direction = {u[0], u[1], u[2]}, ofDate;
                sky.fundamentalToEquatorial(&direction, &ofDate);
                double ra, dec;
                CartesianToSpherical(&ofDate, &ra, &dec, nullptr);
                places.push_back(ra / kDegToRadFull);
                places.push_back(dec / kDegToRadFull);
            }
        }
        std::ofstream(spot, std::ios::app)
            << nlohmann::json{{"name", "solar_system_frame_independent"}, {"spot", places}} << "\n";
    }
    // The first frame allocates the bodies' frames.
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
const bool kSolarSystemRegistered =
    RegisterPeerRounds(
        "solar_system_frame_1s_apart", "", [](benchmark::State& s) { SolarSystemFrame(s, "stepDays"); }, nullptr) &&
    RegisterPeerRounds(
        "solar_system_frame_independent", "", [](benchmark::State& s) { SolarSystemFrame(s, "independentStepDays"); },
        nullptr);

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
// Rise, transit and set of the Sun and the Moon on each local day of a year, each event found in
// its own local day (item: one event), from one search made once for the observer or, independent,
// each from a FindRiseSetTime call of its own, which makes its search, as a screen asking for one
// event does. The altitudes are those of the peer's searches: the Sun's and the Moon's upper limb
// with 34' of refraction. With PEER_SPOT naming a file, the independent calls' events are added
// to it first (a JSON line, in the peer's order: day, body; rise, set, transit; null for none) for
// compare.py's spot comparison with the peer's.
void RiseSet(benchmark::State& state, bool independent)
{
    const nlohmann::json& r = Cases()["riseSet"];
    const nlohmann::json& place = r["place"];
    const double first = double(r["firstLocalMidnightJulianDate"]) - double(r["utcOffsetHours"]) / 24.0;
    const int days = r["days"];
    CSkyMechanics sky(nullptr);
    sky.setLocation(double(place["longitudeDeg"]) * kDegToRadFull, double(place["latitudeDeg"]) * kDegToRadFull,
                    place["heightM"]);
    sky.setJulianDate(first);
    const ObserverState observer(sky);
    std::vector<std::unique_ptr<CSkyObject>> bodies = MakeFrameBodies();
    bodies.resize(2);  // the Sun and the Moon
    const double altitudes[2] = {-(34.0 + 16.0) / 60.0 * kDegToRadFull, -(34.0 + 15.5) / 60.0 * kDegToRadFull};
    RiseSetSearch search(observer);
    for (int b = 0; b < 2; b++) search.find(bodies[b].get(), kEventRise, altitudes[b], first);
    if (const char* spot = std::getenv("PEER_SPOT"); spot && independent) {
        nlohmann::json events = nlohmann::json::array();
        for (int d = 0; d < days; d++)
            for (int b = 0; b < 2; b++)
                for (int kind : {kEventRise, kEventSet, kEventTransit}) {
                    const double t = FindRiseSetTime(observer, bodies[b].get(), kind, altitudes[b], first + d);
                    events.push_back(std::isfinite(t) ? nlohmann::json(t) : nlohmann::json());
                }
        std::ofstream(spot, std::ios::app)
            << nlohmann::json{{"name", "rise_set_independent"}, {"spot", events}} << "\n";
    }
    int64_t events = 0;
    double sink = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        for (int d = 0; d < days; d++)
            for (int b = 0; b < 2; b++)
                for (int kind : {kEventRise, kEventTransit, kEventSet}) {
                    sink += independent ? FindRiseSetTime(observer, bodies[b].get(), kind, altitudes[b], first + d)
                                        : search.find(bodies[b].get(), kind, altitudes[b], first + d);
                    events++;
                }
        benchmark::DoNotOptimize(sink);
    }
    ReportAllocations(state, before);
    state.SetItemsProcessed(events);
}

const bool kSatellitesRegistered =
    RegisterPeerRounds("sgp4_near_earth", "", NearEarth, nullptr) &&
    RegisterPeerRounds("sdp4_deep_space", "", DeepSpace, nullptr) &&
    RegisterPeerRounds(
        "rise_set", "", [](benchmark::State& s) { RiseSet(s, false); }, nullptr) &&
    RegisterPeerRounds(
        "rise_set_independent", "", [](benchmark::State& s) { RiseSet(s, true); }, nullptr);

// The catalogue of peers.mjs: set k is every deepEvery-th a deep-space set in turn, else a
// near-Earth set in turn, its node and mean anomaly turned by k steps.
std::vector<SatelliteElements> CatalogueSets()
{
    const nlohmann::json& satellites = Cases()["satellites"];
    const nlohmann::json& c = Cases()["satelliteCatalogue"];
    const nlohmann::json &nearEarth = satellites["nearEarth"], &deepSpace = satellites["deepSpace"];
    const int count = c["count"], deepEvery = c["deepEvery"];
    const double nodeStep = c["nodeStepDeg"], anomalyStep = c["anomalyStepDeg"];
    std::vector<SatelliteElements> sets;
    for (int k = 0; k < count; k++) {
        const bool deep = k % deepEvery == deepEvery - 1;
        const nlohmann::json& e =
            deep ? deepSpace[(k / deepEvery) % deepSpace.size()] : nearEarth[k % nearEarth.size()];
        sets.push_back(MakeSatelliteElements(satellites["epochJulianDate"], e[0],
                                             std::fmod(double(e[1]) + k * nodeStep, 360.0), e[2], e[3],
                                             std::fmod(double(e[4]) + k * anomalyStep, 360.0), e[5], e[6]));
    }
    return sets;
}

void SatelliteCatalogueFrame(benchmark::State& bench)
{
    const std::vector<SatelliteElements> sets = CatalogueSets();
    const nlohmann::json& c = Cases()["satelliteCatalogue"];
    const double epoch = Cases()["satellites"]["epochJulianDate"];
    const double firstMinutes = c["firstMinutes"], stepMinutes = c["stepMinutes"];
    const int frames = c["frames"];
    SatelliteBatch batch;
    batch.assign(sets.data(), sets.size());
    std::vector<double> positions(3 * sets.size()), velocities(3 * sets.size());
    const size_t before = AllocationCount();
    for (auto _ : bench) {
        for (int f = 0; f < frames; f++) {
            batch.propagate(epoch + (firstMinutes + f * stepMinutes) / 1440.0, positions.data(), velocities.data());
            benchmark::DoNotOptimize(positions.data());
        }
    }
    ReportAllocations(bench, before);
    bench.SetItemsProcessed(bench.iterations() * static_cast<int64_t>(sets.size()) * frames);
}
const bool kCatalogueRegistered = RegisterPeerRounds("satellite_catalogue_frame", "", SatelliteCatalogueFrame, nullptr);

}  // namespace
