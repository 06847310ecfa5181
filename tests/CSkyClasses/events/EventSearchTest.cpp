// The searches' shared machinery and the eclipses: the chart put back after every search, the
// extremum search's thresholds and window, passes of a satellite, and eclipses against published
// circumstances (NASA's eclipse predictions by Espenak; times in UT).
#include "CEventSearchContext.h"
#include "CSatellite.h"
#include "Eclipses.h"
#include "EventFixture.h"
#include "PlanetaryEvents.h"
#include "SatelliteElementSets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace eventfixture;

namespace {

class EventSearch : public EventChart {};

TEST_F(EventSearch, EverySearchLeavesTheChartAsItFoundIt)
{
    ConjunctionResult results[8];
    ObjectPass passes[4];
    std::vector<SkyEvent> events;
    double lon, lat, height;
    CSkyObject* pair[2] = {database()->getMoon(), database()->getSun()};
    const std::pair<const char*, std::function<void()>> searches[] = {
        {"geographic lunar extrema",
         [&] {
             FindConjunctions(chart.get(), pair, 2, true, false, true, results, UT(2022, 11, 1), UT(2022, 11, 15), 3.12,
                              1e-4, 8);
         }},
        {"nothing found",
         [&] {
             FindConjunctions(chart.get(), pair, 2, false, false, false, results, UT(2022, 11, 1), UT(2022, 11, 2),
                              1e-6, 1e-4, 8);
         }},
        {"place under the Moon",
         [&] { EventGeographicPoint(chart.get(), pair[0], true, &lon, &lat, &height, UT(2024, 4, 8, 18)); }},
        {"passes of the Moon",
         [&] { FindObjectEvent(chart.get(), pair[0], passes, 4, UT(2024, 4, 8), UT(2024, 4, 9), 0); }},
        {"geographic eclipses",
         [&] {
             FindEclipses(chart.get(), kSolarEclipseKinds, true, &events, 4, true, UT(2024, 4, 1), UT(2024, 4, 15));
         }},
        {"local lunar eclipses",
         [&] {
             FindEclipses(chart.get(), kLunarEclipseKinds, false, &events, 8, false, UT(2022, 11, 1), UT(2022, 11, 15));
         }},
        {"planetary events",
         [&] {
             FindPlanetaryEvents(chart.get(), 0xFF, {2, 5}, false, &events, 20, UT(2023, 1, 1), UT(2023, 12, 31));
         }},
    };
    place(-96.8, 32.8, 140, UT(2023, 5, 6, 3, 21, 7));
    chart->setLightTimeOn(false);
    const ChartState before(*chart);
    for (const auto& [label, search] : searches) {
        search();
        EXPECT_TRUE(ChartState(*chart) == before) << label;
    }
}

TEST_F(EventSearch, ExtremaHonourThresholdAndWindowAndAreNeverNegative)
{
    place(0, 0, 0, UT(2022, 1, 1));
    CSkyObject* pair[2] = {database()->getMoon(), database()->getSun()};
    ConjunctionResult results[16];
    // Maxima of the Moon-Sun separation (full Moons) at or above 179 degrees in 2022: the two
    // eclipse seasons' full Moons of May 16 and November 8 only.
    int n = FindConjunctions(chart.get(), pair, 2, true, false, true, results, UT(2022, 1, 1), UT(2023, 1, 1),
                             179 * kDegree, 10.0 / 86400, 16);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(results[0].julianDate, UT(2022, 5, 16, 4, 11), 60 * kMinute);
    EXPECT_NEAR(results[1].julianDate, UT(2022, 11, 8, 10, 59), 60 * kMinute);
    for (int i = 0; i < n; i++) EXPECT_GE(results[i].value, 179 * kDegree);
    // Minima (new Moons) with no threshold to speak of: twelve or thirteen a year, all positive
    // separations inside the window, in time order; the cap holds.
    n = FindConjunctions(chart.get(), pair, 2, false, false, false, results, UT(2022, 1, 1), UT(2023, 1, 1), kPi,
                         10.0 / 86400, 16);
    EXPECT_GE(n, 12);
    EXPECT_LE(n, 13);
    for (int i = 0; i < n; i++) {
        EXPECT_GT(results[i].value, 0);
        EXPECT_GE(results[i].julianDate, UT(2022, 1, 1));
        EXPECT_LE(results[i].julianDate, UT(2023, 1, 1));
        if (i > 0) {
            EXPECT_GT(results[i].julianDate, results[i - 1].julianDate + 25);
        }
    }
    EXPECT_EQ(FindConjunctions(chart.get(), pair, 2, false, false, false, results, UT(2022, 1, 1), UT(2023, 1, 1), kPi,
                               10.0 / 86400, 3),
              3);
    // A window that holds no new Moon: the extrema of the widened scan are not reported.
    EXPECT_EQ(FindConjunctions(chart.get(), pair, 2, false, false, false, results, UT(2022, 1, 5), UT(2022, 1, 25), kPi,
                               10.0 / 86400, 16),
              0);
    EXPECT_EQ(FindConjunctions(chart.get(), pair, 2, false, false, false, results, UT(2022, 1, 1), UT(2023, 1, 1), kPi,
                               10.0 / 86400, 0),
              0);
}

TEST_F(EventSearch, PlaceUnderTheMoonsShadowAxis)
{
    // Greatest eclipse of 2024 April 8 (18:17:21 UT) falls at 25.3 N, 104.1 W; the height is
    // that of the ground, in metres.
    double lon, lat, height;
    ASSERT_TRUE(EventGeographicPoint(chart.get(), database()->getMoon(), true, &lon, &lat, &height,
                                     UT(2024, 4, 8, 18, 17, 21)));
    EXPECT_NEAR(lat / kDegree, 25.29, 0.3);
    EXPECT_NEAR(lon / kDegree, -104.14, 0.3);
    EXPECT_EQ(height, 0.0);
    EXPECT_FALSE(EventGeographicPoint(chart.get(), nullptr, false, &lon, &lat, &height, UT(2024, 4, 8)));
}

TEST_F(EventSearch, SatellitePassesRiseCulminateAndSet)
{
    // Satellite 00005 of the published verification run of the orbit models, seen from 30 N
    // during the day after its epoch.
    SatelliteElements elements =
        MakeSatelliteElements(179.78495062, 34.2682, 348.7242, 0.1859667, 331.7664, 19.3264, 10.82419157, 0.28098e-4);
    std::unique_ptr<CSkyObject> object(CreateSkyObject(35));
    AsSatellite(object.get())->setElements(&elements);
    const double epoch = 2451722.5 + 0.78495062;
    place(-90, 30, 0, epoch);
    ObjectPass passes[16];
    const int n = FindObjectEvent(chart.get(), object.get(), passes, 16, epoch, epoch + 1, 0);
    ASSERT_GE(n, 2);
    CEventSearchContext probe(chart.get());
    for (int i = 0; i < n; i++) {
        const ObjectPass& p = passes[i];
        EXPECT_LT(p.riseJD, p.culminationJD);
        EXPECT_LT(p.culminationJD, p.setJD);
        EXPECT_LT(p.setJD - p.riseJD, 0.1);
        EXPECT_GT(p.culminationAltitude, 0);
        if (i > 0) {
            EXPECT_GT(p.riseJD, passes[i - 1].setJD);
        }
        // The rise and set are where the altitude crosses the threshold, to a second.
        for (double t : {p.riseJD, p.setJD}) {
            EXPECT_LT(probe.altitudeAt(object.get(), nullptr, t - 2.0 / 86400) *
                          probe.altitudeAt(object.get(), nullptr, t + 2.0 / 86400),
                      0);
        }
        if (std::isfinite(p.shadowStartJD)) {
            EXPECT_LE(p.riseJD, p.shadowStartJD);
        }
    }
    // An unbound orbit has no passes.
    std::unique_ptr<CSkyObject> comet(CreateSkyObject(34));
    EXPECT_EQ(FindObjectEvent(chart.get(), comet.get(), passes, 16, epoch, epoch + 1, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Eclipses

struct PublishedEclipse {
    const char* label;
    double greatest;  // UT
    uint64_t subType;
    double latitude, longitude;  // where greatest eclipse is seen
};

TEST_F(EventSearch, CentralSolarEclipsesFromAnywhereMatchThePredictions)
{
    const PublishedEclipse eclipses[] = {
        {"total 2024 April 8", UT(2024, 4, 8, 18, 17, 21), 16, 25.29, -104.14},
        {"annular 2023 October 14", UT(2023, 10, 14, 17, 59, 32), 32, 11.37, -83.10},  // 18:00:41 TD
        {"total 2017 August 21", UT(2017, 8, 21, 18, 25, 32), 16, 36.97, -87.67},
    };
    for (const PublishedEclipse& e : eclipses) {
        std::vector<SkyEvent> events;
        FindEclipses(chart.get(), kSolarEclipseKinds, true, &events, 4, true, e.greatest - 3, e.greatest + 3);
        ASSERT_EQ(events.size(), 1u) << e.label;
        const SkyEvent& found = events[0];
        EXPECT_EQ(found.type, 1u);
        EXPECT_EQ(found.subType, e.subType) << e.label;
        EXPECT_NEAR(found.jdMax, e.greatest, kMinute) << e.label;
        EXPECT_NEAR(found.latMax / kDegree, e.latitude, 0.5) << e.label;
        EXPECT_NEAR(found.lonMax / kDegree, e.longitude, 0.5) << e.label;
        EXPECT_LT(found.jdStart, found.jdStartTotal) << e.label;
        EXPECT_LT(found.jdStartTotal, found.jdMax) << e.label;
        EXPECT_LT(found.jdMax, found.jdEndTotal) << e.label;
        EXPECT_LT(found.jdEndTotal, found.jdEnd) << e.label;
        EXPECT_EQ(found.description, e.subType == 16 ? "Total Solar Eclipse" : "Annular Solar Eclipse");
    }
}

TEST_F(EventSearch, SolarEclipseContactsAreThoseOfTheChartsPlace)
{
    // Dallas, 2024 April 8: partial phase from 17:23 UT, totality 18:40:43 to 18:44:35 UT.
    place(-96.797, 32.777, 140, UT(2024, 4, 8, 12));
    std::vector<SkyEvent> events;
    FindEclipses(chart.get(), kSolarEclipseKinds, false, &events, 4, true, UT(2024, 4, 7), UT(2024, 4, 9));
    ASSERT_EQ(events.size(), 1u);
    const SkyEvent& e = events[0];
    EXPECT_EQ(e.subType, 16u);
    EXPECT_NEAR(e.jdStart, UT(2024, 4, 8, 17, 23, 20), kMinute);
    EXPECT_NEAR(e.jdStartTotal, UT(2024, 4, 8, 18, 40, 43), kMinute);
    EXPECT_NEAR(e.jdEndTotal, UT(2024, 4, 8, 18, 44, 35), kMinute);
    EXPECT_EQ(e.lonMax, kInfinity);

    // Seen from London the same eclipse is only partial, and the Sun below the horizon there is
    // no concern of the search; only a request for partial eclipses lists it.
    place(-0.1, 51.5, 0, UT(2024, 4, 8, 12));
    events.clear();
    FindEclipses(chart.get(), 16 | 32, false, &events, 4, true, UT(2024, 4, 7), UT(2024, 4, 9));
    EXPECT_TRUE(events.empty());
    FindEclipses(chart.get(), 8, false, &events, 4, true, UT(2024, 4, 7), UT(2024, 4, 9));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subType, 8u);
    EXPECT_EQ(events[0].jdStartTotal, kInfinity);
    EXPECT_EQ(events[0].jdEndTotal, -kInfinity);
}

TEST_F(EventSearch, LunarEclipseOf2022November8)
{
    // Greatest eclipse 10:59:11 UT; listed only when the kinds ask for lunar eclipses.
    std::vector<SkyEvent> events;
    FindEclipses(chart.get(), 8 | 16 | 32, true, &events, 4, false, UT(2022, 11, 1), UT(2022, 11, 15));
    EXPECT_TRUE(events.empty());
    FindEclipses(chart.get(), kLunarEclipseKinds, true, &events, 4, false, UT(2022, 11, 1), UT(2022, 11, 15));
    ASSERT_EQ(events.size(), 1u);
    const SkyEvent& e = events[0];
    EXPECT_EQ(e.subType, 2u);
    EXPECT_EQ(e.description, "Lunar Eclipse");
    EXPECT_NEAR(e.jdMax, UT(2022, 11, 8, 10, 59, 11), kMinute);
    EXPECT_LT(e.jdStart, e.jdMax);
    EXPECT_GT(e.jdEnd, e.jdMax);
    EXPECT_LT(e.jdEnd - e.jdStart, 0.25);
}

TEST_F(EventSearch, ObscurationRisesToTotalityAndPlateausInTheAnnularPhase)
{
    place(-96.797, 32.777, 140, UT(2024, 4, 8, 12));
    CEventSearchContext context(chart.get());
    EXPECT_EQ(EclipseObscuration(&context, UT(2024, 4, 8, 17, 10)), 0.0);
    double previous = 0;
    for (int minute = 25; minute <= 95; minute += 5) {
        const double f = EclipseObscuration(&context, UT(2024, 4, 8, 17) + minute * kMinute);
        EXPECT_GT(f, previous) << minute;
        EXPECT_LT(f, 1.0) << minute;
        previous = f;
    }
    EXPECT_EQ(EclipseObscuration(&context, UT(2024, 4, 8, 18, 42, 40)), 1.0);

    // On the central line of the annular eclipse the Moon's whole disc lies on the Sun's for
    // minutes: the covered share is (r/R)^2, unchanging.
    context.restoreChartState();
    place(-83.10, 11.37, 0, UT(2023, 10, 14, 12));
    CEventSearchContext annular(chart.get());
    const double middle = EclipseObscuration(&annular, UT(2023, 10, 14, 17, 59, 32));
    EXPECT_GT(middle, 0.85);
    EXPECT_LT(middle, 0.95);
    EXPECT_NEAR(EclipseObscuration(&annular, UT(2023, 10, 14, 17, 59, 32) + kMinute), middle, 1e-4);
    EXPECT_TRUE(annular.isSunAnnular(UT(2023, 10, 14, 17, 59, 32)));
    EXPECT_FALSE(annular.isSunCovered(UT(2023, 10, 14, 17, 59, 32)));
}

}  // namespace
