// The observing planner's search: the form's ranges, constellation, catalogue text, site and time
// range turned into a database query, and the search of the chosen categories seen from an
// observer of its own (a copy of the chart's, moved to the site), so that the chart's place,
// zone and time are never touched. It runs off the main thread, reports the categories done and
// can be cancelled between categories.
#pragma once

#include "SearchQuery.h"
#include "SkyObjectID.h"

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CSkyDatabase;
class ObserverState;

namespace info {

// A range as its slider reports it.
struct PlannerRange {
    float min = 0;
    float max = 0;
};

// The eight ranges, each selected from its slider's bounds; an end left at its bound is open.
struct PlannerRanges {
    PlannerRange altitude{0, 90};  // degrees; -90 to 90
    PlannerRange magnitude{-20, 40};
    PlannerRange azimuth{0, 360};  // degrees
    PlannerRange size{0, 60};  // arcminutes
    PlannerRange rightAscension{0, 24};
    PlannerRange declination{-90, 90};
    PlannerRange distance{0, 9999};  // light years
    PlannerRange separation{0, 60};  // arcseconds
};

struct PlannerSite {
    double longitudeDegrees = 0;  // east
    double latitudeDegrees = 0;
    double elevation = 0;  // metres
};

struct PlannerCriteria {
    PlannerRanges ranges;
    int constellation = 0;  // 0 any, else 1 to 88
    std::string catalogText;
    std::optional<PlannerSite> site;  // none: any location (no altitude or azimuth test)
    double beginJD = -std::numeric_limits<double>::infinity();
    double endJD = std::numeric_limits<double>::infinity();
};

// The catalogue text read, in bytes; the rest is ignored.
constexpr size_t kPlannerCatalogTextMax = 512;
// The planner's results, at most.
constexpr int kPlannerMaxResults = 10000;

// Tonight seen from the site (else the chart's place): from the Sun's setting to 18 degrees below
// the horizon on the observer's local day to its rising to that altitude the next morning. None
// when there is no astronomical night then (the Sun stays above -18 degrees, or never rises to
// it): the planner then offers no tonight range rather than a made-up one.
struct PlannerTimeRange {
    double beginJD = 0;
    double endJD = 0;
};
std::optional<PlannerTimeRange> PlannerTonight(const ObserverState& chartObserver,
                                               const std::optional<PlannerSite>& site);

// An end earlier than the start is moved to the start.
void RectifyPlannerTimes(double& beginJD, double& endJD);

// The query of the form, with every type (each category narrows it).
SearchQuery PlannerQuery(const PlannerCriteria& criteria);

// An object type range of the category chooser.
struct PlannerTypeRange {
    int minType = 0;
    int maxType = 0;
};

// The search on the calling thread: each category's matches in order (an object may appear
// once per category that holds it), at most kPlannerMaxResults, sorted by catalogue number.
// progress(done, total) follows each category; a set cancel flag ends the search with nothing.
std::vector<SkyObjectID> RunPlannerSearch(const CSkyDatabase& database, const ObserverState& chartObserver,
                                          const PlannerCriteria& criteria,
                                          const std::vector<PlannerTypeRange>& categories,
                                          const std::atomic<bool>& cancelled,
                                          const std::function<void(int done, int total)>& progress = {});

// The search on a worker thread; progress and the result are delivered on the main queue. The
// result does not arrive after cancel(); the destructor cancels and waits for the worker.
class PlannerSearch {
public:
    using Finished = std::function<void(std::vector<SkyObjectID> ids)>;
    using Progress = std::function<void(int done, int total)>;
    PlannerSearch(const CSkyDatabase& database, const ObserverState& chartObserver, PlannerCriteria criteria,
                  std::vector<PlannerTypeRange> categories, Finished finished, Progress progress = {});
    ~PlannerSearch();
    PlannerSearch(const PlannerSearch&) = delete;
    PlannerSearch& operator=(const PlannerSearch&) = delete;
    void cancel();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
};

}  // namespace info
