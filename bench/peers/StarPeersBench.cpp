// Star places against ERFA's fast path on the same 100,000 stars, each place then projected onto a
// 1920 x 1080 chart (gnomonic, 60 degrees wide, centred on right ascension and declination 0), as
// the chart does with every star it draws: the engine brings each catalogue star to its apparent
// place (proper motion, aberration, magnitude) through computeObject and projects it with the
// chart's projection; ERFA prepares the date once per frame (eraApci13), takes each star from its
// catalogue place to its apparent place (eraAtciq: proper motion, light deflection, aberration,
// precession-nutation) and projects it onto the tangent plane (eraTpxes), scaled to pixels.
// Item: one star. Both run on the Earth's centre at the same date.
//
// The chart's star pass brings whole catalogue regions to their places from the regions' star
// arrays (StarBatch) rather than object by object: star_pass sets that batched pass (apparent
// places of the array, then their projection) against the per-object path above, on the same
// stars, in paired rounds. Its counters give the spot comparison with ERFA: the largest angle
// between a place of the pass and ERFA's for the same star, with and without the Sun's bending of
// the light (CompareWithErfa).
#include <benchmark/benchmark.h>

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "BenchSkyObjects.h"
#include "CSkyMechanics.h"
#include "CSkyObject.h"
#include "CSkyProjection.h"
#include "PeerRounds.h"
#include "SkyConstants.h"
#include "SkyObjects.h"
#include "StarBatch.h"

namespace {

constexpr int kStars = 100000;
constexpr double kJulianDate = 2460676.4166666665;
constexpr float kWidth = 1920, kHeight = 1080;
constexpr double kFieldWidth = 60.0 * kDegToRadFull;

struct CatalogueStar {
    Vector3 direction, motion;  // unit vector; its change per Julian year
    float magnitude, parsecs;
};

// Stars spread evenly over the sphere, each with a small proper motion.
const std::vector<CatalogueStar>& Stars()
{
    static const std::vector<CatalogueStar> stars = [] {
        std::vector<CatalogueStar> list;
        for (int i = 0; i < kStars; i++) {
            const double z = 1.0 - 2.0 * (i + 0.5) / kStars, lon = i * 2.399963229728653;
            const double rho = std::sqrt(1.0 - z * z);
            list.push_back({{rho * std::cos(lon), rho * std::sin(lon), z},
                            {1e-7 * std::sin(i) * -std::sin(lon), 1e-7 * std::sin(i) * std::cos(lon), 0.0},
                            2.0f + (i % 1000) * 0.008f,
                            10.0f + i % 500});
        }
        return list;
    }();
    return stars;
}

// The catalogue stars as objects, as a loaded region holds them.
std::vector<std::unique_ptr<CSkyObject>> StarObjects()
{
    std::vector<std::unique_ptr<CSkyObject>> objects;
    for (const CatalogueStar& s : Stars()) {
        const std::vector<uint8_t> record = StarRecord(s.direction, s.motion, s.magnitude, s.parsecs);
        objects.emplace_back(CreateSkyObject(1));
        objects.back()->readRecord(record.data(), record.size(), false);
    }
    return objects;
}

CSkyProjection ChartProjection()
{
    CSkyProjection projection(kJulianDate, 0.0, 0.0, 0.0, 0.0);
    projection.setViewport(0, 0, kWidth, kHeight, 0, 0, 0, 0);
    projection.setProjection(kProjectionGnomonic);
    projection.setDisplayCenter(kCoordFundamental, 0.0, 0.0, 0.0);
    projection.setFieldOfView(kFieldWidth);
    return projection;
}

void EngineStarPlaces(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0.0, 0.0, -kEarthRadiusKm * 1000);
    sky.setJulianDate(kJulianDate);
    const std::vector<std::unique_ptr<CSkyObject>> objects = StarObjects();
    const CSkyProjection projection = ChartProjection();
    double sink = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        for (auto& star : objects) {
            sky.computeObject(star.get());
            double p[3];
            star->getPosition(p);
            const Vector3 direction{p[0], p[1], p[2]};
            float x, y;
            if (projection.project(&direction, &x, &y)) sink += x + y;
        }
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["stars/s"] = benchmark::Counter(double(kStars), benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * kStars);
}

// The stars' catalogue places for ERFA: right ascension and declination, and their changes per
// Julian year.
struct ErfaEntry {
    double ra, dec, pmra, pmdec;
};

const std::vector<ErfaEntry>& ErfaEntries()
{
    static const std::vector<ErfaEntry> entries = [] {
        std::vector<ErfaEntry> list;
        for (const CatalogueStar& s : Stars()) {
            double ra, dec, ra1, dec1;
            const double now[3] = {s.direction.x, s.direction.y, s.direction.z};
            const double later[3] = {now[0] + s.motion.x, now[1] + s.motion.y, now[2] + s.motion.z};
            eraC2s(const_cast<double*>(now), &ra, &dec);
            eraC2s(const_cast<double*>(later), &ra1, &dec1);
            list.push_back({ra, dec, ra1 - ra, dec1 - dec});
        }
        return list;
    }();
    return entries;
}

// ERFA's context for the benchmark's date: terrestrial time 69.2 s after the universal time.
eraASTROM ErfaContext(double* eo)
{
    eraASTROM astrom;
    eraApci13(kJulianDate, 69.2 / 86400.0, &astrom, eo);
    return astrom;
}

// The spot comparison: the largest angle, in arcseconds, between a star's place from the batched
// pass, turned to the equator and equinox of date, and ERFA's (from the intermediate system to the
// equinox by the equation of the origins): eraAtciq's places, and the places of its steps without
// the bending of the light by the Sun, which the engine leaves out (proper motion, eraPmpx;
// aberration, eraAb; precession-nutation), over all the stars.
void CompareWithErfa(const CSkyMechanics& sky, const StarBatch& batch, double* largest, double* largestUnbent)
{
    double eo;
    eraASTROM astrom = ErfaContext(&eo);
    *largest = *largestUnbent = 0;
    const std::vector<ErfaEntry>& entries = ErfaEntries();
    for (size_t i = 0; i < entries.size(); i++) {
        const Vector3 place = {batch.px[i], batch.py[i], batch.pz[i]};
        Vector3 ofDate;
        sky.fundamentalToEquatorial(&place, &ofDate);
        double ra, dec, r;
        CartesianToSpherical(&ofDate, &ra, &dec, &r);
        const ErfaEntry& e = entries[i];
        double ri, di;
        eraAtciq(e.ra, e.dec, e.pmra, e.pmdec, 0.0, 0.0, &astrom, &ri, &di);
        *largest = std::max(*largest, eraSeps(ra, dec, eraAnp(ri - eo), di) * kRadToArcsecFull);
        double moved[3], aberrated[3], intermediate[3];
        eraPmpx(e.ra, e.dec, e.pmra, e.pmdec, 0.0, 0.0, astrom.pmt, astrom.eb, moved);
        eraAb(moved, astrom.v, astrom.em, astrom.bm1, aberrated);
        eraRxp(astrom.bpn, aberrated, intermediate);
        eraC2s(intermediate, &ri, &di);
        *largestUnbent = std::max(*largestUnbent, eraSeps(ra, dec, eraAnp(ri - eo), di) * kRadToArcsecFull);
    }
}

// The chart's batched pass over the same stars: every place of the arrays, then every projection.
void BatchedStarPlaces(benchmark::State& state)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0.0, 0.0, -kEarthRadiusKm * 1000);
    sky.setJulianDate(kJulianDate);
    const std::vector<std::unique_ptr<CSkyObject>> objects = StarObjects();
    std::vector<CSkyObject*> held;
    for (auto& object : objects) held.push_back(object.get());
    StarBatch batch;
    if (!batch.build(held)) {
        state.SkipWithError("out of memory");
        return;
    }
    const CSkyProjection projection = ChartProjection();
    const size_t n = batch.size();
    double sink = 0;
    const size_t before = AllocationCount();
    for (auto _ : state) {
        sky.computeStarBatch(batch, false);
        projection.projectDirections(batch.px.data(), batch.py.data(), batch.pz.data(), n, batch.sx.data(),
                                     batch.sy.data(), batch.shown.data());
        for (size_t i = 0; i < n; i += 997)
            if (batch.shown[i]) sink += batch.sx[i] + batch.sy[i];
        benchmark::DoNotOptimize(sink);
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.counters["stars/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(state.iterations() * int64_t(n));
    double largest, largestUnbent;
    CompareWithErfa(sky, batch, &largest, &largestUnbent);
    state.counters["erfa_largest_arcsec"] = largest;
    state.counters["erfa_unbent_largest_arcsec"] = largestUnbent;
}

void ErfaStarPlaces(benchmark::State& state)
{
    const std::vector<ErfaEntry>& entries = ErfaEntries();
    // Tangent-plane coordinates (radians at the centre) to pixels: the field's width spans the
    // screen's width.
    const double scale = kWidth / (2.0 * std::tan(kFieldWidth / 2));
    double sink = 0;
    for (auto _ : state) {
        double eo;
        eraASTROM astrom = ErfaContext(&eo);
        for (const ErfaEntry& e : entries) {
            double ri, di, xi, eta;
            eraAtciq(e.ra, e.dec, e.pmra, e.pmdec, 0.0, 0.0, &astrom, &ri, &di);
            if (eraTpxes(ri, di, 0.0, 0.0, &xi, &eta) == 0) {
                const double x = kWidth / 2 - xi * scale, y = kHeight / 2 - eta * scale;
                sink += x + y;
            }
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kStars);
}

const bool kRegisteredStarPeersBench =
    RegisterPeerRounds("star_places", "erfa", EngineStarPlaces, ErfaStarPlaces, benchmark::kMillisecond) &&
    RegisterPeerRounds("star_pass", "per-star", BatchedStarPlaces, EngineStarPlaces, benchmark::kMillisecond);

}  // namespace
