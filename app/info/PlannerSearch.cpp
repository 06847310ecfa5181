/*
 * Turns the planner form into a database query and runs it once per chosen object category. The
 * thread-free functions do the work: PlannerTonight finds the dark hours, PlannerQuery converts
 * the form's units, and RunPlannerSearch loops over the categories and gathers the matches.
 * PlannerSearch wraps that loop in a worker thread and posts progress and result to the main
 * queue. Worker, queued blocks and owner share one cancel flag, which is tested again when a
 * posted block runs.
 */
#include "PlannerSearch.h"

#include "CatalogFilter.h"
#include "CPlanet.h"
#include "CSkyDatabase.h"
#include "CSkyMechanics.h"
#include "ObjectSearch.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "SkyConstants.h"

#include <DispatchQueue.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace info {
namespace {

constexpr float kRadiansPerDegree = 0.01745329251993889f;
constexpr float kRadiansPerArcminute = 2.908882086656481e-4f;
constexpr float kRadiansPerHour = 0.26179938779908335f;
constexpr float kRadiansPerArcsecond = 4.848136811094136e-6f;
constexpr float kLightYearsPerParsec = 3.261563761906712f;

// Sets the bounds of a criterion from a range whose ends at the slider's bounds stay open.
void Bound(const PlannerRange& range, float left, float right, float (*convert)(float), float& min, float& max)
{
    // An end still at the slider's bound leaves the query's default in place, so it sets no limit.
    // Size 0 to 30 arcminutes leaves sizeMin alone and sets sizeMax to 30 * 2.9089e-4 = 0.00873
    // radians. The bounds passed in must equal the slider's own, or an untouched end would become
    // a real limit.
    if (range.min != left) min = convert(range.min);
    if (range.max != right) max = convert(range.max);
}

// The chart's observer moved to the site, in a sky of its own.
ObserverState ObserverAtSite(const ObserverState& chartObserver, const std::optional<PlannerSite>& site)
{
    if (!site) return chartObserver;
    ObserverSky sky(chartObserver);
    sky.setLocation(site->longitudeDegrees * kRadiansPerDegree, site->latitudeDegrees * kRadiansPerDegree,
                    site->elevation);
    return sky.state();
}

}  // namespace

std::optional<PlannerTimeRange> PlannerTonight(const ObserverState& chartObserver,
                                               const std::optional<PlannerSite>& site)
{
    const ObserverState observer = ObserverAtSite(chartObserver, site);
    CSkyObject* sun = observer.database() ? observer.database()->findPlanetByNumber(0) : nullptr;
    if (!sun) return std::nullopt;
    constexpr double kAstronomicalTwilight = -18 * kDegToRadFull;
    const double begin = RiseSetTime(observer, sun, kEventSet, kAstronomicalTwilight);
    // Zero and non-finite both count as no setting to that altitude; the rising below is searched
    // from this time, so it needs a real one.
    if (!std::isfinite(begin) || begin == 0) return std::nullopt;
    // The first rising after the evening's setting: a site far from the chart's zone may see the
    // next local day's rising a day later than the morning that ends this night.
    const double end = FindRiseSetTime(observer.at(begin), sun, kEventRise, kAstronomicalTwilight, begin);
    if (!std::isfinite(end) || end <= begin) return std::nullopt;
    return PlannerTimeRange{begin, end};
}

void RectifyPlannerTimes(double& beginJD, double& endJD)
{
    // 2460000.5 to 2459999.5 becomes an empty span at 2460000.5. Comparisons with NaN are false,
    // so a NaN pair passes through unchanged.
    if (endJD < beginJD) endJD = beginJD;
}

SearchQuery PlannerQuery(const PlannerCriteria& criteria)
{
    SearchQuery query;
    query.timeWindowStart = criteria.beginJD;
    query.timeWindowEnd = criteria.endJD;
    RectifyPlannerTimes(query.timeWindowStart, query.timeWindowEnd);
    const PlannerRanges& r = criteria.ranges;
    const auto same = [](float v) { return v; };
    const auto degrees = [](float v) { return v * kRadiansPerDegree; };
    Bound(r.magnitude, -20, 40, same, query.magnitudeMin, query.magnitudeMax);
    Bound(
        r.size, 0, 60, [](float v) { return v * kRadiansPerArcminute; }, query.sizeMin, query.sizeMax);
    Bound(
        r.rightAscension, 0, 24, [](float v) { return v * kRadiansPerHour; }, query.raMin, query.raMax);
    Bound(r.declination, -90, 90, degrees, query.decMin, query.decMax);
    Bound(
        r.distance, 0, 9999, [](float v) { return v / kLightYearsPerParsec; }, query.distanceMin, query.distanceMax);
    Bound(
        r.separation, 0, 60, [](float v) { return v * kRadiansPerArcsecond; }, query.separationMin,
        query.separationMax);
    // Without a site these fields keep their defaults; otherwise the form's usual altitude minimum
    // of 0 would still drop objects below a horizon nobody chose.
    if (criteria.site) {
        Bound(r.altitude, -90, 90, degrees, query.altitudeMin, query.altitudeMax);
        Bound(r.azimuth, 0, 360, degrees, query.azimuthMin, query.azimuthMax);
        query.longitude = criteria.site->longitudeDegrees * kRadiansPerDegree;
        query.latitude = criteria.site->latitudeDegrees * kRadiansPerDegree;
    }
    // A value outside 0 to 88 falls back to 0, which is any constellation.
    query.constellation = criteria.constellation >= 0 && criteria.constellation <= 88 ? criteria.constellation : 0;
    const std::string text = criteria.catalogText.substr(0, kPlannerCatalogTextMax);
    query.catalogNumberList = ParseCatalogFilterList(text.c_str());
    return query;
}

std::vector<SkyObjectID> RunPlannerSearch(const CSkyDatabase& database, const ObserverState& chartObserver,
                                          const PlannerCriteria& criteria,
                                          const std::vector<PlannerTypeRange>& categories,
                                          const std::atomic<bool>& cancelled,
                                          const std::function<void(int, int)>& progress)
{
    const ObserverState observer = ObserverAtSite(chartObserver, criteria.site);
    SearchQuery query = PlannerQuery(criteria);
    std::vector<SkyObjectID> ids;
    const int total = static_cast<int>(categories.size());
    for (int done = 0; done < total; ++done) {
        if (cancelled) return {};
        // The limit is shared by all categories: with 9990 matches held, the next category may add
        // 10. At zero room the loop goes on without searching, so that progress still reaches the
        // total.
        const int room = kPlannerMaxResults - static_cast<int>(ids.size());
        if (room > 0) {
            query.typeMin = categories[static_cast<size_t>(done)].minType;
            query.typeMax = categories[static_cast<size_t>(done)].maxType;
            auto found = SearchAllCatalogFiles(database, query, observer, room, &cancelled);
            // The observer stands on the Earth: it is never an object to observe.
            SkyObjectID earth;
            MakeEarthSkyObjectID(&earth);
            std::erase_if(found, [&](const SkyObjectID& id) { return SkyObjectIDsEqual(&id, &earth); });
            ids.insert(ids.end(), found.begin(), found.begin() + std::min<std::ptrdiff_t>(found.size(), room));
        }
        if (progress) progress(done + 1, total);
    }
    // A cancel during the last category leaves the loop normally, so the flag is tested once more
    // before partial matches are sorted and returned.
    if (cancelled) return {};
    SortSkyObjectIDs(database, &observer, ids.data(), ids.size(), SortOrder{2, 0.0});
    return ids;
}

// Held by shared pointer because a block waiting on the main queue can outlive the PlannerSearch
// and must still be able to read the flag.
struct PlannerSearch::Shared {
    std::atomic<bool> cancelled{false};
};

PlannerSearch::PlannerSearch(const CSkyDatabase& database, const ObserverState& chartObserver, PlannerCriteria criteria,
                             std::vector<PlannerTypeRange> categories, Finished finished, Progress progress)
    : shared_(std::make_shared<Shared>())
{
    // The worker owns copies of the observer, criteria, categories and callbacks, but holds the
    // database by reference: the database must stay alive until the worker is joined.
    worker_ = std::thread([shared = shared_, &database, observer = chartObserver, criteria = std::move(criteria),
                           categories = std::move(categories), finished = std::move(finished),
                           progress = std::move(progress)] {
        const auto report = [&](int done, int total) {
            if (!progress) return;
            // The block takes its own copy of the callback, since the worker may have ended by the
            // time it runs.
            fnd::DispatchQueue::main().async([shared, progress, done, total] {
                if (!shared->cancelled) progress(done, total);
            });
        };
        auto ids = RunPlannerSearch(database, observer, criteria, categories, shared->cancelled, report);
        fnd::DispatchQueue::main().async([shared, finished, ids = std::move(ids)]() mutable {
            // Tested when the block runs, not when it is posted: a cancel made on the main thread
            // in between still drops the result.
            if (!shared->cancelled && finished) finished(std::move(ids));
        });
    });
}

PlannerSearch::~PlannerSearch()
{
    // The flag goes first so that the join waits for the search's next check rather than for its
    // full run. Destroying a thread that is still joinable would end the program.
    cancel();
    if (worker_.joinable()) worker_.join();
}

void PlannerSearch::cancel() { shared_->cancelled = true; }

}  // namespace info
