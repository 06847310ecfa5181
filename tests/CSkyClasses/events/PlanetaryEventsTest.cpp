// Planetary events: conjunctions, oppositions and greatest elongations against an independent
// oracle built from ERFA (tests/support/ApparentPlanets.h), a transit of Mercury against its
// published circumstances, and the visibility rule for the chart's place.
#include "EventFixture.h"
#include "PlanetaryEvents.h"

#include "ApparentPlanets.h"
#include "CMeteorShower.h"
#include "CObjectInfo.h"
#include "RecordFields.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <vector>

using namespace eventfixture;
using namespace apparentplanets;

namespace {

// The instant inside [a, b] when the planet's apparent longitude less the Sun's passes the angle
// (0: conjunction, pi: opposition), to a second (bisection).
double OracleAlignment(int planet, double a, double b, double angle)
{
    auto gap = [&](double t) {
        const double tt = t + kTTMinusUT;
        return eraAnpm(ApparentEclipticLongitude(planet, tt) - ApparentEclipticLongitude(0, tt) - angle);
    };
    const bool atStart = gap(a) > 0;
    while (b - a > 1.0 / 86400) {
        const double m = 0.5 * (a + b);
        (gap(m) > 0) == atStart ? a = m : b = m;
    }
    return 0.5 * (a + b);
}

class PlanetaryEvents : public EventChart {};

TEST_F(PlanetaryEvents, ConjunctionAndOppositionMatchTheOracle)
{
    std::vector<SkyEvent> events;
    // Venus passed between the Earth and the Sun in June 2020; Mars was opposite the Sun in
    // October 2020. Conjunctions and oppositions are the instants the apparent ecliptic
    // longitudes are equal or differ by 180 degrees, not the extrema of the angle from the Sun
    // (which lie hours away: Mars's some 2.8 hours later). The oracle's planets are good to some
    // seconds of arc, which near an opposition of Mars or a conjunction of Jupiter is minutes.
    FindPlanetaryEvents(chart.get(), 4, {2}, true, &events, 10, UT(2020, 5, 20), UT(2020, 6, 20));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subType, 4u);
    EXPECT_EQ(events[0].description, "Venus Inferior Conjunction");
    EXPECT_NEAR(events[0].jdMax, OracleAlignment(2, UT(2020, 6, 1), UT(2020, 6, 6), 0), kMinute);
    EXPECT_TRUE(std::isfinite(events[0].lonMax));

    events.clear();
    FindPlanetaryEvents(chart.get(), 16, {4}, true, &events, 10, UT(2020, 9, 20), UT(2020, 11, 1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].description, "Mars Opposition");
    EXPECT_NEAR(events[0].jdMax, OracleAlignment(4, UT(2020, 10, 5), UT(2020, 10, 20), M_PI), 8 * kMinute);

    // Superior conjunctions are the planet beyond the Sun.
    events.clear();
    FindPlanetaryEvents(chart.get(), 4, {5}, true, &events, 10, UT(2020, 12, 1), UT(2021, 3, 1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].description, "Jupiter Superior Conjunction");
    EXPECT_NEAR(events[0].jdMax, OracleAlignment(5, UT(2021, 1, 20), UT(2021, 2, 1), 0), 5 * kMinute);
}

TEST_F(PlanetaryEvents, GreatestElongationsMatchTheOracle)
{
    // Every greatest elongation of Mercury and Venus in 2025 (Venus's evening one on January 10,
    // its morning one on June 1) is the maximum of the apparent angle from the Sun. The maximum is
    // flat (Mercury's angle changes by a tenth of a second of arc in a minute), so the instant
    // shows errors of the positions or of the search as minutes.
    std::vector<SkyEvent> events;
    FindPlanetaryEvents(chart.get(), 2, {1, 2}, true, &events, 50, UT(2025, 1, 1), UT(2026, 1, 1));
    int counts[3] = {};
    for (const SkyEvent& e : events) {
        ASSERT_EQ(e.subType, 2u) << e.description;
        const int planet = e.description.rfind("Venus", 0) == 0 ? 2 : 1;
        counts[planet]++;
        EXPECT_NEAR(e.jdMax, GreatestElongation(planet, e.jdMax - 1, e.jdMax + 1), 2 * kMinute)
            << e.description << " at " << std::fixed << e.jdMax;
    }
    EXPECT_EQ(counts[1], 6);
    EXPECT_EQ(counts[2], 2);
}

TEST_F(PlanetaryEvents, MercuryCrossingTheSunIsATransit)
{
    // Greatest transit of Mercury on 2019 November 11 at 15:19:48 UT.
    std::vector<SkyEvent> events;
    FindPlanetaryEvents(chart.get(), 1 | 4, {1}, true, &events, 10, UT(2019, 11, 1), UT(2019, 11, 20));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subType, 1u);
    EXPECT_EQ(events[0].description, "Mercury Solar Transit");
    EXPECT_NEAR(events[0].jdMax, UT(2019, 11, 11, 15, 19, 48), kMinute);
    // Asking for conjunctions only leaves it out.
    events.clear();
    FindPlanetaryEvents(chart.get(), 4, {1, 3, 10}, true, &events, 10, UT(2019, 11, 1), UT(2019, 11, 20));
    EXPECT_TRUE(events.empty());
}

TEST_F(PlanetaryEvents, OppositionBelowTheHorizonIsSkippedUnlessSeenFromAnywhere)
{
    // Jupiter at opposition on 2023 November 3 stands in the lower culmination at 105 E, and
    // at 60 S it never climbs high: there it is not listed; from anywhere it is, with its place.
    place(105, -60, 0, UT(2023, 11, 1));
    std::vector<SkyEvent> events;
    FindPlanetaryEvents(chart.get(), 16, {5}, false, &events, 10, UT(2023, 10, 20), UT(2023, 11, 20));
    EXPECT_TRUE(events.empty());
    FindPlanetaryEvents(chart.get(), 16, {5}, true, &events, 10, UT(2023, 10, 20), UT(2023, 11, 20));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::isfinite(events[0].latMax));
    EXPECT_NEAR(events[0].jdMax, UT(2023, 11, 3, 5), 0.5);
    // Seen from Greenwich it is up all night and listed.
    place(0, 51.5, 0, UT(2023, 11, 1));
    events.clear();
    FindPlanetaryEvents(chart.get(), 16, {5}, false, &events, 10, UT(2023, 10, 20), UT(2023, 11, 20));
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace

namespace {

// A constellation catalogue of meteor showers: name, peak solar longitude (degrees), peak hour
// (CMeteorShower::kNoPeakHour for none) and radiant declination (degrees, at right ascension 0).
struct ShowerRow {
    const char* name;
    float longitude;
    uint8_t peakHour;
    double declination;
};
bool WriteShowers(const std::string& path, std::initializer_list<ShowerRow> rows)
{
    CSkyDataWriter writer;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    writer.addRegion(0, 0.0f, 0.0f, lo, hi);
    for (const ShowerRow& row : rows) {
        uint8_t record[256] = {};
        RecordWriter w(record, sizeof record, false);
        w.write<uint8_t>(kTypeMeteorShower);
        w.writeString(row.name);
        w.writeString("");
        w.writeString("");
        w.write<uint16_t>(0);
        w.write<uint8_t>(1);
        w.write<uint8_t>(row.peakHour);
        w.write<float>(row.longitude * float(kDegree));
        CMeteorShower shower(kTypeMeteorShower);
        shower.readRecord(record, sizeof record, false);
        const double radiant[3] = {std::cos(row.declination * kDegree), 0, std::sin(row.declination * kDegree)};
        shower.setPosition(radiant);
        if (writer.addObject(0, &shower) < 0) return false;
    }
    return writer.write(path.c_str(), CSkyDataWriter::ByteOrder::kLittle, CSkyDataWriter::Form::kSingleFile);
}

}  // namespace

TEST_F(PlanetaryEvents, MeteorShowerMaximaAtTheirBestLocalHour)
{
    ASSERT_TRUE(
        WriteShowers(folder() + "/Constellations.skydat", {{"Perseids", 140.0f, CMeteorShower::kNoPeakHour, 58},
                                                           {"Geminids", 262.2f, 2, 33},
                                                           {"Southern", 262.2f, CMeteorShower::kNoPeakHour, -80}}));
    ASSERT_NE(database()->openConstellationsFile("Constellations.skydat"), nullptr);
    place(-0.1278, 51.5074, 20, UT(2025, 6, 1));  // London, no daylight saving set
    const ChartState before(*chart);

    std::vector<SkyEvent> events;
    ASSERT_EQ(FindMeteorShowerEvents(chart.get(), true, &events, 10, UT(2025, 8, 1), UT(2025, 12, 31)), 3);
    std::sort(events.begin(), events.end(), [](const SkyEvent& a, const SkyEvent& b) { return a.jdMax < b.jdMax; });
    EXPECT_EQ(events[0].description, "Perseids");
    EXPECT_EQ(events[0].type, 32u);
    EXPECT_NEAR(events[0].jdMax, CObjectInfo::FindSolarLongitudeDate(140.0 * kDegree, UT(2025, 8, 1), UT(2025, 8, 31)),
                kMinute);
    EXPECT_TRUE(std::isfinite(events[0].lonMax));
    // The Geminids come at 02:00 local (UT here) on the day the Sun reaches 262.2 degrees.
    const SkyEvent& geminids = events[1].description == "Geminids" ? events[1] : events[2];
    const double maximum = CObjectInfo::FindSolarLongitudeDate(262.2 * kDegree, UT(2025, 12, 1), UT(2025, 12, 31));
    EXPECT_NEAR(geminids.jdMax, std::floor(maximum - 0.5) + 0.5 + 2.0 / 24, 1e-6);
    EXPECT_TRUE(ChartState(*chart) == before);
    EXPECT_EQ(database()->searchQuery().typeMin, 1);
    EXPECT_EQ(database()->searchQuery().typeMax, 42);

    // Seen from London, the radiant at -80 degrees never rises; a maximum outside the range is none.
    events.clear();
    FindMeteorShowerEvents(chart.get(), false, &events, 10, UT(2025, 12, 1), UT(2025, 12, 31));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].description, "Geminids");
    events.clear();
    EXPECT_EQ(FindMeteorShowerEvents(chart.get(), true, &events, 10, UT(2025, 9, 1), UT(2025, 11, 30)), 0);
    // The limit stops the search.
    EXPECT_EQ(FindMeteorShowerEvents(chart.get(), true, &events, 1, UT(2025, 8, 1), UT(2025, 12, 31)), 1);
}
