// The sky mechanics' work for one chart frame: the date set and every major solar-system body
// brought to its apparent place with its magnitude and frame; and 100,000 catalogue stars brought
// to their apparent places and projected onto the screen. Each reports the heap allocations per
// iteration (none).
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "SkyObjects.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kJulianDate = 2460676.4166666665;

void ReportAllocations(benchmark::State& state, size_t before)
{
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                       benchmark::Counter::kAvgIterations);
}

struct Body {
    int type, number, primary;
    float diameter;
};
constexpr Body kBodies[] = {{30, 0, 0, 1392000.0f}, {31, 301, 3, 3474.8f}, {30, 1, 0, 4879.0f},
                            {30, 2, 0, 12104.0f},   {30, 4, 0, 6779.0f},   {30, 5, 0, 139820.0f},
                            {30, 6, 0, 116460.0f},  {30, 7, 0, 50724.0f},  {30, 8, 0, 49244.0f},
                            {30, 9, 0, 2376.6f},    {31, 501, 5, 3643.2f}, {31, 606, 6, 5149.5f}};

// The Sun, the Moon, the planets and two large moons as sky objects, each brought to its apparent
// place, magnitude and body frame for a new chart time, as every frame of a running clock does.
void BM_SolarSystemFrame(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(-2.7134, 0.3460, 4205.0);
    std::vector<std::unique_ptr<CSkyObject>> bodies;
    for (const Body& b : kBodies) {
        bodies.emplace_back(CreateSkyObject(b.type));
        CPlanet* body = AsPlanet(bodies.back().get());
        body->setNumber(b.number);
        body->setPrimary(b.primary);
        body->setDiameter(b.diameter);
    }
    double jd = kJulianDate;
    sky.setJulianDate(jd);
    for (auto& body : bodies) sky.computeObject(body.get());  // the body frames are allocated once
    const size_t before = AllocationCount();
    for (auto _ : state) {
        jd += 1.0 / 86400.0;
        sky.setJulianDate(jd);
        for (auto& body : bodies) sky.computeObject(body.get());
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_SolarSystemFrame);

// A star's compact catalogue record: type, no numbers, no names, direction and motion (floats),
// V and B magnitudes x 100, distance (parsecs) and radial velocity, spectral type.
std::vector<uint8_t> StarRecord(const Vector3& d, const Vector3& motion, float magnitude, float parsecs)
{
    std::vector<uint8_t> bytes = {1, 0, 0};
    auto put = [&bytes](const auto value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
    };
    for (double c : {d.x, d.y, d.z, motion.x, motion.y, motion.z}) put(static_cast<float>(c));
    put(static_cast<int16_t>(magnitude * 100));
    put(static_cast<int16_t>(magnitude * 100));
    put(parsecs);
    put(0.0f);
    bytes.insert(bytes.end(), {'G', '2', 'V', 0});
    return bytes;
}

// 100,000 catalogue stars spread over the sky, each brought to its apparent place and projected,
// as one frame of a dense star field.
void BM_StarApparentPlacesProjected(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(-2.7134, 0.3460, 4205.0);
    sky.setJulianDate(kJulianDate);
    sky.setViewport(0, 0, 1920, 1080, 0, 0, 0, 0);
    sky.setFieldOfView(2.0);
    constexpr int kStars = 100000;
    std::vector<std::unique_ptr<CSkyObject>> stars;
    stars.reserve(kStars);
    for (int i = 0; i < kStars; i++) {
        const double z = 1.0 - 2.0 * (i + 0.5) / kStars, lon = i * 2.399963229728653;
        const double rho = sqrt(1.0 - z * z);
        const std::vector<uint8_t> record = StarRecord({rho * cos(lon), rho * sin(lon), z},
                                                       {1e-7 * sin(i), 1e-7 * cos(i), 0.0},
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
    ReportAllocations(state, before);
    state.counters["stars/s"] =
        benchmark::Counter(static_cast<double>(kStars), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StarApparentPlacesProjected)->Unit(benchmark::kMillisecond);

}  // namespace
