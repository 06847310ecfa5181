// The observing planner's search: the form's ranges as database criteria (ends at a slider's
// bound left open), and searches over the build's catalogues seen from a site of their own.
#include "CStar.h"
#include "InfoTestFixture.h"
#include "ObjectSearch.h"
#include "ObserverState.h"
#include "PlannerSearch.h"
#include "ResolvedSkyObject.h"

#include <erfa.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

using info::PlannerCriteria;
using info::PlannerQuery;
using infotest::InfoScreenTest;
using infotest::Sky;

// An open end is compared exactly with this value, so a bound that is merely very large fails the
// checks.
constexpr float kInf = SearchQuery::kInfinity;

// Each case changes a few fields of a default PlannerCriteria and inspects the SearchQuery built
// from it, so whatever the case leaves alone keeps its default. Unit conversions are compared with
// a tolerance, open ends exactly.
TEST(PlannerQuery, RangesAtTheirSliderBoundsStayOpen)
{
    struct Case {
        const char* what;
        std::function<void(PlannerCriteria&)> set;
        std::function<void(const SearchQuery&)> check;
    };
    const Case cases[] = {
        {"defaults: every range open, altitude without a site untested", [](PlannerCriteria&) {},
         [](const SearchQuery& q) {
             EXPECT_EQ(q.magnitudeMin, -kInf);
             EXPECT_EQ(q.magnitudeMax, kInf);
             // Distance opens downwards to 0, not to minus infinity as magnitude does.
             EXPECT_EQ(q.distanceMin, 0.0f);
             EXPECT_EQ(q.distanceMax, kInf);
             EXPECT_EQ(q.altitudeMin, -kInf);
             EXPECT_EQ(q.azimuthMax, kInf);
             EXPECT_EQ(q.constellation, 0);
             EXPECT_TRUE(q.catalogNumberList.empty());
         }},
        {"magnitude -20 to 39.9",
         [](PlannerCriteria& c) {
             // One end comes out open while 39.9 is kept as a limit, so the two ends of a range
             // are judged separately.
             c.ranges.magnitude = {-20, 39.9f};
         },
         [](const SearchQuery& q) {
             EXPECT_EQ(q.magnitudeMin, -kInf);
             EXPECT_FLOAT_EQ(q.magnitudeMax, 39.9f);
         }},
        {"0 to 100 light years",
         [](PlannerCriteria& c) {
             c.ranges.distance = {0, 100};
         },
         [](const SearchQuery& q) {
             EXPECT_EQ(q.distanceMin, 0.0f);
             // The query counts in parsecs: 100 light years / 3.26156 = 30.66014.
             EXPECT_NEAR(q.distanceMax, 30.66014, 1e-5);
         }},
        {"separation 2 to 60 arcseconds",
         [](PlannerCriteria& c) {
             c.ranges.separation = {2, 60};
         },
         [](const SearchQuery& q) {
             // Arcseconds become radians, 648000 of them (180 * 3600) to pi. The value is only
             // about 9.7e-6, hence the tight tolerance.
             EXPECT_NEAR(q.separationMin, 2 * M_PI / 648000, 1e-12);
             EXPECT_EQ(q.separationMax, kInf);
         }},
        {"with a site, altitude from 0 degrees and azimuth 90 to 360",
         [](PlannerCriteria& c) {
             // The site is given as longitude, then latitude, in degrees; swapping them would
             // break the latitude check of this case.
             c.site = info::PlannerSite{-75, 40, 10};
             c.ranges.azimuth = {90, 360};
         },
         [](const SearchQuery& q) {
             // The case sets no altitude range, so this 0 comes from the defaults. Without a site
             // the same defaults give minus infinity, as the first case shows: the horizon counts
             // only once there is a place to see it from.
             EXPECT_EQ(q.altitudeMin, 0.0f);
             EXPECT_EQ(q.altitudeMax, kInf);
             EXPECT_NEAR(q.azimuthMin, M_PI / 2, 1e-6);
             EXPECT_EQ(q.azimuthMax, kInf);
             EXPECT_NEAR(q.latitude, 40 * M_PI / 180, 1e-6);
         }},
        {"right ascension 6 to 24 hours, size 0 to 30 arcmin",
         [](PlannerCriteria& c) {
             c.ranges.rightAscension = {6, 24};
             c.ranges.size = {0, 30};
         },
         [](const SearchQuery& q) {
             // 6 of 24 hours is a quarter turn, pi / 2.
             EXPECT_NEAR(q.raMin, M_PI / 2, 1e-6);
             EXPECT_EQ(q.raMax, kInf);
             EXPECT_EQ(q.sizeMin, 0.0f);
             // pi radians hold 10800 arcminutes, so 30 of them are about 0.0087.
             EXPECT_NEAR(q.sizeMax, 30 * M_PI / 10800, 1e-8);
         }},
        {"constellation row 1", [](PlannerCriteria& c) { c.constellation = 1; },
         [](const SearchQuery& q) { EXPECT_EQ(q.constellation, 1); }},
        {"an end before the start",
         [](PlannerCriteria& c) {
             // The end lies ten days before the start. The window must shrink to the start
             // instant; the two dates are not swapped.
             c.beginJD = 2461000.5;
             c.endJD = 2460990.5;
         },
         [](const SearchQuery& q) {
             EXPECT_EQ(q.timeWindowStart, 2461000.5);
             EXPECT_EQ(q.timeWindowEnd, 2461000.5);
         }},
        {"catalogue text", [](PlannerCriteria& c) { c.catalogText = "Messier, NGC"; },
         [](const SearchQuery& q) { EXPECT_EQ(q.catalogNumberList.size(), 2u); }},
        {"a catalogue text beyond the bound is cut",
         [](PlannerCriteria& c) { c.catalogText = std::string(100000, ','); },
         [](const SearchQuery& q) { EXPECT_TRUE(q.catalogNumberList.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case, so that no setting carries over to the next.
        PlannerCriteria criteria;
        c.set(criteria);
        c.check(PlannerQuery(criteria));
    }
}

class PlannerSearchTest : public InfoScreenTest {};

// Covers three promises of RunPlannerSearch: the result stops at kPlannerMaxResults, it is in
// catalogue order, and a cancelled search returns nothing.
TEST_F(PlannerSearchTest, StarsOnAnyDateFillTheBufferSortedByCatalogueNumber)
{
    const ObserverState before(chart()->mechanics());
    std::atomic<bool> cancelled{false};
    std::vector<std::pair<int, int>> progress;
    const auto ids = info::RunPlannerSearch(*Sky::shared().database(), before, PlannerCriteria{}, {{1, 9}}, cancelled,
                                            [&](int done, int total) { progress.emplace_back(done, total); });
    ASSERT_EQ(ids.size(), static_cast<size_t>(info::kPlannerMaxResults));
    // Neighbours may compare equal, so only a step backwards fails. An assertion is used to stop
    // at the first bad pair instead of reporting thousands.
    for (size_t i = 1; i < ids.size(); ++i)
        ASSERT_LE(CompareCatalogNumbers(ids[i - 1].catalogNumber, ids[i].catalogNumber), 0) << i;
    // One pair of types was asked for, so progress is reported once, as 1 of 1.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}}));
    // The flag is set before the call, so the search has to look at it itself and give an empty
    // list, not a partial one. The progress callback is left out here, as it is optional.
    cancelled = true;
    EXPECT_TRUE(
        info::RunPlannerSearch(*Sky::shared().database(), before, PlannerCriteria{}, {{1, 9}}, cancelled).empty());
}

// PlannerSearch delivers its result through the main run loop. The search uses another site and
// other times than the chart, and the chart's own observer must come out unchanged.
TEST_F(PlannerSearchTest, ASiteAndATimeRangeLeaveTheChartAsItWas)
{
    const ObserverState before(chart()->mechanics());
    PlannerCriteria criteria;
    criteria.site = info::PlannerSite{139.69, 35.69, 40};
    criteria.beginJD = before.julianDate();
    criteria.endJD = before.julianDate() + 0.5;
    criteria.ranges.magnitude = {-20, 4};
    std::atomic<bool> cancelled{false};
    // The optional tells a completion that has not run from one that ran with an empty list. It is
    // declared before the search, whose callback refers to it, so it outlives the search.
    std::optional<std::vector<SkyObjectID>> result;
    info::PlannerSearch search(*Sky::shared().database(), before, criteria, {{1, 9}, {11, 11}, {16, 19}},
                               [&](std::vector<SkyObjectID> ids) { result = std::move(ids); });
    fnd::RunLoop& loop = fnd::RunLoop::main();
    // The number of passes is limited, so a search that never completes fails the assertion below
    // instead of looping for ever.
    for (int pass = 0; pass < 1000 && !result; ++pass) loop.runUntil([&] { return result.has_value(); }, 10);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->empty());
    const ObserverState after(chart()->mechanics());
    // Exact comparison is meant: even a small rounding change would show that the chart's state
    // had been touched.
    EXPECT_EQ(after.julianDate(), before.julianDate());
    EXPECT_EQ(after.longitude(), before.longitude());
    EXPECT_EQ(after.latitude(), before.latitude());
    EXPECT_EQ(after.civilOffset(), before.civilOffset());
}

// The altitude (degrees) of a direction of the J2000 frame, seen from a place at a Julian date
// (UT): brought to the true equator of date (eraPnm06a) and turned by Greenwich apparent
// sidereal time (eraGst06a); no refraction.
double ErfaAltitude(const double j2000[3], double jdUT, double longitudeDeg, double latitudeDeg)
{
    // Terrestrial time as a modified Julian date, taken as UT plus 69 seconds. ERFA takes a date
    // as two parts to be added, so 2400000.5 is passed separately each time: JD 2461000.5 becomes
    // 2400000.5 and 61000.
    const double tt = jdUT - 2400000.5 + 69.0 / 86400;
    double matrix[3][3], date[3], ra = 0, dec = 0;
    eraPnm06a(2400000.5, tt, matrix);
    eraRxp(matrix, const_cast<double*>(j2000), date);
    // Only the direction counts here, so the input vector need not have unit length.
    eraC2s(date, &ra, &dec);
    // Local hour angle = Greenwich sidereal time + longitude - right ascension, with longitude
    // positive to the east.
    const double hourAngle = eraGst06a(2400000.5, jdUT - 2400000.5, 2400000.5, tt) + longitudeDeg * M_PI / 180 - ra;
    const double lat = latitudeDeg * M_PI / 180;
    // At hour angle 0 this reduces to 90 - |latitude - declination|: from latitude 51.48, a star
    // of declination 20 culminates at 58.52 degrees.
    return std::asin(std::sin(lat) * std::sin(dec) + std::cos(lat) * std::cos(dec) * std::cos(hourAngle)) * 180 / M_PI;
}

// The Sun's altitude: the Earth's heliocentric place (eraEpv00) reversed. Aberration and light
// time (about 20") are left out: near -18 degrees the Sun moves that far in under two seconds.
double ErfaSunAltitude(double jdUT, double longitudeDeg, double latitudeDeg)
{
    // Row 0 of each array is the position and row 1 the velocity; only the heliocentric position
    // is used.
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(2400000.5, jdUT - 2400000.5 + 69.0 / 86400, heliocentric, barycentric);
    const double sun[3] = {-heliocentric[0][0], -heliocentric[0][1], -heliocentric[0][2]};
    return ErfaAltitude(sun, jdUT, longitudeDeg, latitudeDeg);
}

// Each night found is checked twice: against the table of astronomy-engine, if there is one, and
// against ERFA altitudes a minute either side of both ends.
TEST_F(PlannerSearchTest, TonightRunsBetweenTheSunsCrossingsOfMinus18Degrees)
{
    struct Place {
        const char* name;
        double longitude, latitude;
        int year, month, day;
        bool night;
    };
    // The places cover both hemispheres, the equator and a summer without night: at Oslo the
    // midsummer Sun sinks only to about 59.91 + 23.44 - 90 = -6.65 degrees.
    const Place places[] = {
        {"Greenwich in December", 0.0, 51.48, 2026, 12, 16, true},
        {"Sydney in December", 151.21, -33.87, 2026, 12, 16, true},
        {"Quito in March", -78.47, -0.18, 2027, 3, 1, true},
        {"Oslo at midsummer", 10.75, 59.91, 2026, 6, 21, false},
    };
    constexpr double kMinute = 1.0 / 1440;
    // The same crossings from astronomy-engine (its geometric altitude of the Sun's centre), when
    // the build could write them.
    nlohmann::json library;
    // Without the file the value stays null and the comparisons with the library are skipped; the
    // ERFA checks still run.
    if (std::ifstream file(PLANNER_PEER_TABLE); file) library = nlohmann::json::parse(file);
    // The library's crossing in the direction (-1 setting, +1 rising) nearest the instant.
    const auto nearest = [&library](const char* place, int direction, double jd) {
        // A comparison with NaN is false, so the negated test below accepts the first crossing of
        // the right direction. If there is none, NaN is returned and EXPECT_NEAR fails.
        double best = NAN;
        for (const auto& c : library.value(place, nlohmann::json::array()))
            if (c["direction"] == direction && !(std::fabs(c["jd"].get<double>() - jd) >= std::fabs(best - jd)))
                best = c["jd"];
        return best;
    };
    double largestGap = 0;
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        double mjd0 = 0, mjd = 0;
        ASSERT_EQ(eraCal2jd(p.year, p.month, p.day, &mjd0, &mjd), 0);
        // eraCal2jd gives midnight, so the half day moves the observer to noon UT.
        const ObserverState observer = ObserverState(chart()->mechanics()).at(mjd0 + mjd + 0.5);
        const auto tonight = info::PlannerTonight(observer, info::PlannerSite{p.longitude, p.latitude, 0});
        ASSERT_EQ(tonight.has_value(), p.night);
        if (!library.is_null())
            EXPECT_EQ(library[p.name].empty(), !p.night) << "the library finds no such night either";
        // For Oslo there is nothing further to compare.
        if (!tonight) continue;
        if (!library.is_null()) {
            const double dusk = nearest(p.name, -1, tonight->beginJD), dawn = nearest(p.name, +1, tonight->endJD);
            EXPECT_NEAR(dusk, tonight->beginJD, kMinute) << "astronomy-engine's dusk";
            EXPECT_NEAR(dawn, tonight->endJD, kMinute) << "astronomy-engine's dawn";
            largestGap = std::max({largestGap, std::fabs(dusk - tonight->beginJD), std::fabs(dawn - tonight->endJD)});
        }
        EXPECT_GT(tonight->endJD, tonight->beginJD);
        EXPECT_LT(tonight->endJD - tonight->beginJD, 1.0);
        const auto altitude = [&](double jd) { return ErfaSunAltitude(jd, p.longitude, p.latitude); };
        // The Sun's altitude changes by at most about 0.25 degrees a minute. Opposite signs on the
        // two sides of each end prove both the instant and the direction of the crossing.
        EXPECT_GT(altitude(tonight->beginJD - kMinute), -18);  // setting within the minute
        EXPECT_LT(altitude(tonight->beginJD + kMinute), -18);
        EXPECT_LT(altitude(tonight->endJD - kMinute), -18);  // rising within the minute
        EXPECT_GT(altitude(tonight->endJD + kMinute), -18);
    }
    if (!library.is_null()) RecordProperty("largest_gap_to_astronomy_engine_s", std::to_string(largestGap * 86400));
}

TEST_F(PlannerSearchTest, AboveThirtyDegreesTonightAgreesWithErfaAltitudes)
{
    // The stars brighter than magnitude 2, seen from Greenwich tonight: a star is found when
    // ERFA puts it above 30 degrees at one of the minute steps of the night. Stars whose highest
    // altitude lies within 0.2 degrees of the limit are left out (proper motion and the
    // reductions differ by less).
    CSkyDatabase& database = *Sky::shared().database();
    const ObserverState observer(chart()->mechanics());
    const info::PlannerSite greenwich{0.0, 51.48, 0};
    const auto tonight = info::PlannerTonight(observer, greenwich);
    ASSERT_TRUE(tonight);
    std::atomic<bool> cancelled{false};
    PlannerCriteria bright;
    bright.ranges.magnitude = {-20, 2};
    const auto all = info::RunPlannerSearch(database, observer, bright, {{1, 9}}, cancelled);
    // Copying keeps the magnitude limit, so the two searches differ only in site, altitude and
    // times.
    PlannerCriteria high = bright;
    high.site = greenwich;
    high.ranges.altitude = {30, 90};
    high.beginJD = tonight->beginJD;
    high.endJD = tonight->endJD;
    const auto found = info::RunPlannerSearch(database, observer, high, {{1, 9}}, cancelled);
    int checked = 0, above = 0;
    for (const SkyObjectID& id : all) {
        ResolvedSkyObject object(&database, &id);
        CStar* star = AsStar(object.get());
        if (!star) continue;
        double p[3];
        star->getCatalogPosition(p);
        const double norm = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Written as a negation so that a NaN length is skipped as well as zero.
        if (!(norm > 0)) continue;
        const double u[3] = {p[0] / norm, p[1] / norm, p[2] / norm};
        double highest = -90;
        for (double t = tonight->beginJD; t < tonight->endJD; t += 1.0 / 1440)
            highest = std::max(highest, ErfaAltitude(u, t, greenwich.longitudeDegrees, greenwich.latitudeDegrees));
        if (std::fabs(highest - 30) < 0.2) continue;
        const bool listed =
            std::any_of(found.begin(), found.end(), [&](const SkyObjectID& f) { return SkyObjectIDsEqual(&f, &id); });
        // Compared both ways: a high star that is missing fails, and so does a low star that is
        // listed.
        EXPECT_EQ(listed, highest > 30) << id.name << " highest " << highest;
        ++checked;
        above += highest > 30;
    }
    // These counts keep the test from passing on an empty list, or on one where all stars lie on
    // the same side of the limit.
    EXPECT_GT(checked, 40);
    EXPECT_GT(above, 10);
    EXPECT_LT(above, checked);
}

}  // namespace
