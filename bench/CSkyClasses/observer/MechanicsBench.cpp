// The sky mechanics' work for one chart frame: the date set and every major solar-system body
// brought to its apparent place with its magnitude and frame; 2,000 Earth satellites brought to
// their apparent places; and 100,000 catalogue stars brought
// to their apparent places and projected onto the screen. Each reports the heap allocations per
// iteration (none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchSkyObjects.h"
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyMechanics.h"
#include "SatelliteElementSets.h"
#include "SkyObjects.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kJulianDateMechanicsBench = 2460676.4166666665;

void ReportAllocationsMechanicsBench(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// Every object brought up to date once (the body frames are allocated then), then once per
// iteration for a chart time one second later, as every frame of a running clock does.
void ComputeEveryFrame(benchmark::State& state, CSkyMechanics& sky, std::vector<std::unique_ptr<CSkyObject>>& objects)
{
    double jd = kJulianDateMechanicsBench;
    sky.setJulianDate(jd);
    for (auto& object : objects) sky.computeObject(object.get());
    const size_t before = AllocationCount();
    for (auto _ : state) {
        jd += 1.0 / 86400.0;
        sky.setJulianDate(jd);
        for (auto& object : objects) sky.computeObject(object.get());
        benchmark::ClobberMemory();
    }
    ReportAllocationsMechanicsBench(state, before);
}

// The Sun, the Moon, the planets and two large moons as sky objects, each brought to its apparent
// place, magnitude and body frame for a new chart time, as every frame of a running clock does.
void BM_SolarSystemFrame(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(-2.7134, 0.3460, 4205.0);
    std::vector<std::unique_ptr<CSkyObject>> bodies = MakeFrameBodies();
    ComputeEveryFrame(state, sky, bodies);
}
BENCHMARK(BM_SolarSystemFrame);

// The same frame with the chart date stepped by 1.37 days, as when the user steps through days:
// no expansion of the planets' series is shared between frames.
void BM_SolarSystemFrameSteppedByDays(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(-2.7134, 0.3460, 4205.0);
    std::vector<std::unique_ptr<CSkyObject>> bodies = MakeFrameBodies();
    sky.setJulianDate(kJulianDateMechanicsBench);
    for (auto& body : bodies) sky.computeObject(body.get());
    const size_t before = AllocationCount();
    int i = 0;
    for (auto _ : state) {
        sky.setJulianDate(kJulianDateMechanicsBench + 1.37 * (i++ % 1000));
        for (auto& body : bodies) sky.computeObject(body.get());
        benchmark::ClobberMemory();
    }
    ReportAllocationsMechanicsBench(state, before);
}
BENCHMARK(BM_SolarSystemFrameSteppedByDays);

// 2,000 Earth satellites brought to their apparent places for a new chart time, light time on, as
// one frame of a chart showing a satellite catalogue.
void BM_EarthSatellitesFrame(benchmark::State& state)
{
    constexpr int kSatellites = 2000;
    CSkyMechanics sky(nullptr);
    sky.setLocation(-2.7134, 0.3460, 4205.0);
    std::vector<std::unique_ptr<CSkyObject>> satellites;
    for (int i = 0; i < kSatellites; i++) {
        const SatelliteElements el =
            MakeSatelliteElements(kJulianDateMechanicsBench - 1.0, 30.0 + i % 70, i * 0.18, 0.001 * (i % 7), i * 0.37,
                                  i * 1.3, 14.0 + (i % 20) * 0.1, 1e-4);
        satellites.emplace_back(CreateSkyObject(35));
        AsSatellite(satellites.back().get())->setElements(&el);
    }
    ComputeEveryFrame(state, sky, satellites);
    state.counters["satellites/s"] =
        benchmark::Counter(static_cast<double>(kSatellites), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EarthSatellitesFrame)->Unit(benchmark::kMillisecond);

// 100,000 catalogue stars spread over the sky, each brought to its apparent place and projected,
// as one frame of a dense star field.
void BM_StarApparentPlacesProjected(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(-2.7134, 0.3460, 4205.0);
    sky.setJulianDate(kJulianDateMechanicsBench);
    sky.setViewport(0, 0, 1920, 1080, 0, 0, 0, 0);
    sky.setFieldOfView(2.0);
    constexpr int kStars = 100000;
    std::vector<std::unique_ptr<CSkyObject>> stars;
    stars.reserve(kStars);
    for (int i = 0; i < kStars; i++) {
        const double z = 1.0 - 2.0 * (i + 0.5) / kStars, lon = i * 2.399963229728653;
        const double rho = sqrt(1.0 - z * z);
        const std::vector<uint8_t> record =
            StarRecord({rho * cos(lon), rho * sin(lon), z}, {1e-7 * sin(i), 1e-7 * cos(i), 0.0},
                       2.0f + (i % 1000) * 0.008f, 10.0f + i % 500);
        stars.emplace_back(CreateSkyObject(1));
        stars.back()->readRecord(record.data(), record.size(), false);
    }
    const size_t before = AllocationCount();
    for (auto _ : state) {
        int shown = 0;
        for (auto& star : stars) {
            sky.computeObject(star.get());
            double p[3];
            star->getPosition(p);
            const Vector3 direction = {p[0], p[1], p[2]};
            float x, y;
            if (sky.project(&direction, &x, &y)) shown++;
        }
        benchmark::DoNotOptimize(shown);
    }
    ReportAllocationsMechanicsBench(state, before);
    state.counters["stars/s"] =
        benchmark::Counter(static_cast<double>(kStars), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StarApparentPlacesProjected)->Unit(benchmark::kMillisecond);

}  // namespace
