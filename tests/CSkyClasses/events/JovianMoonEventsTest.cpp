// Phenomena of the planets' moons: transits of the Great Red Spot against Meeus's worked example
// of Jupiter's central meridian, and the bookkeeping of the Galilean moons' phenomena (beginnings
// and ends, phenomena under way at the start, several shadows at once, whole minutes).
#include "EventFixture.h"
#include "JovianMoonEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

using namespace eventfixture;

namespace {

std::vector<JovianEvent> Find(uint32_t flags, double start, double end, double grs = -1)
{
    std::vector<JovianEvent> records(4000);
    records.resize(size_t(FindJovianMoonEvents(flags, records.data(), int(records.size()), start, end, grs)));
    return records;
}

TEST(JovianMoonEvents, RedSpotCrossesTheCentralMeridianOfMeeusExample)
{
    // Meeus, Astronomical Algorithms, example 43.a: on 1992 December 16 at 0h UT the central
    // meridian of Jupiter lies at System II longitude 72.74 degrees. A spot there transits then,
    // and again every System II rotation (9 h 55 m 40.6 s), give or take the changing geometry.
    const double jd = UT(1992, 12, 16);
    const auto found = Find(kJovianRedSpotTransit, jd - 0.3, jd + 2, 72.74 * kDegree);
    ASSERT_GE(found.size(), 5u);
    EXPECT_EQ(found[0].moon, 0);
    EXPECT_EQ(found[0].kind, kJovianRedSpotTransit);
    EXPECT_NEAR(found[0].julianDate, jd, 2 * kMinute);
    for (size_t i = 1; i < found.size(); i++)
        EXPECT_NEAR(found[i].julianDate - found[i - 1].julianDate, (9 + 55 / 60.0 + 40.6 / 3600) / 24, 2 * kMinute);
    // With no longitude given the drift model supplies one: still one transit per rotation.
    const auto drift = Find(kJovianRedSpotTransit, jd, jd + 1);
    EXPECT_GE(drift.size(), 2u);
    EXPECT_LE(drift.size(), 3u);
}

TEST(JovianMoonEvents, IoTransitsBeginAndEndInWholeMinutes)
{
    // November 2024, a month before opposition.
    const double start = UT(2024, 11, 1), end = UT(2024, 11, 11);
    const auto found = Find(kJovianTransit | kJovianEnd, start, end);
    std::vector<double> begins, ends;
    for (const JovianEvent& e : found) {
        EXPECT_NEAR(e.julianDate * 1440 - 720, std::round(e.julianDate * 1440 - 720), 1e-6);
        // With the end flag the ends of every kind come back; Io's transits are followed here.
        if (e.moon != 1) continue;
        if (e.kind == kJovianTransit) begins.push_back(e.julianDate);
        if (e.kind == (kJovianTransit | kJovianEnd)) ends.push_back(e.julianDate);
    }
    ASSERT_GE(begins.size(), 5u);
    for (size_t i = 0; i < begins.size(); i++) {
        if (i) {
            EXPECT_NEAR(begins[i] - begins[i - 1], 1.769, 0.05);
        }
        // Each transit ends some two hours later.
        auto after = std::upper_bound(ends.begin(), ends.end(), begins[i]);
        ASSERT_NE(after, ends.end());
        EXPECT_GT(*after - begins[i], 1.7 / 24);
        EXPECT_LT(*after - begins[i], 2.4 / 24);
    }
    // A range that starts during a transit reports its end but not its beginning.
    int ioTransits = 0;
    for (const JovianEvent& e : Find(kJovianTransit | kJovianEnd, begins[0] + 30 * kMinute, begins[0] + 6.0 / 24)) {
        if (e.moon != 1 || (e.kind & ~kJovianEnd) != kJovianTransit) continue;
        EXPECT_EQ(e.kind, kJovianTransit | kJovianEnd);
        ioTransits++;
    }
    EXPECT_EQ(ioTransits, 1);
    // Without the end flag the transits still end, and no other kind comes back.
    for (const JovianEvent& e : Find(kJovianTransit, start, end)) EXPECT_EQ(e.kind & ~kJovianEnd, kJovianTransit);
}

TEST(JovianMoonEvents, OccultationsInEclipseAndSeveralShadows)
{
    const double start = UT(2024, 10, 1), end = UT(2024, 11, 15);
    // Before opposition Io enters Jupiter's shadow first and passes behind the disc while
    // eclipsed: that occultation begins unseen and is reported only when ends are asked for.
    int plain = 0, withEnds = 0;
    for (const JovianEvent& e : Find(kJovianOccultation, start, end))
        plain += e.moon == 1 && e.kind == kJovianOccultation;
    for (const JovianEvent& e : Find(kJovianOccultation | kJovianEnd, start, end))
        withEnds += e.moon == 1 && e.kind == kJovianOccultation;
    EXPECT_GT(withEnds, plain);

    // Every "several shadows" record comes when two moons' shadows are on the disc.
    const auto shadows = Find(kJovianShadowTransit | kJovianEnd, UT(2024, 1, 1), UT(2024, 12, 31));
    int multiple = 0;
    for (size_t i = 0; i < shadows.size(); i++) {
        if (shadows[i].moon != -1 || shadows[i].kind != kJovianShadowTransit) continue;
        multiple++;
        int onDisc = 0;
        for (size_t k = 0; k < i; k++)
            if (shadows[k].moon > 0)
                onDisc += shadows[k].kind == kJovianShadowTransit                  ? 1
                          : shadows[k].kind == (kJovianShadowTransit | kJovianEnd) ? -1
                                                                                   : 0;
        EXPECT_GE(onDisc, 2) << i;
    }
    EXPECT_GT(multiple, 0);
    EXPECT_TRUE(Find(kJovianShadowTransit, end, start).empty());
}

class PlanetMoonEvents : public EventChart {};

TEST_F(PlanetMoonEvents, TransitsOfIoWithTheirEnds)
{
    const double start = UT(2024, 11, 1), end = UT(2024, 11, 5);
    std::vector<SkyEvent> events;
    std::map<int, uint32_t> state;
    FindPlanetMoonEvents(chart.get(), kJovianTransit, {5}, false, &events, 100, &state, false, start, end);
    std::vector<double> jovian;
    for (const JovianEvent& e : Find(kJovianTransit, start, end))
        if (e.moon == 1 && e.kind == kJovianTransit) jovian.push_back(e.julianDate);
    int io = 0;
    for (const SkyEvent& e : events) {
        EXPECT_EQ(e.type, 8u);
        EXPECT_EQ(e.subType, 4u);
        ASSERT_EQ(e.skyObjectIds.size(), 2u);
        if (e.description != "Io Transit") continue;
        EXPECT_NEAR(e.jdStart, jovian.at(size_t(io)), 2 * kMinute);
        io++;
        if (e.jdEnd == -kInfinity) continue;  // still under way at the end
        EXPECT_GT(e.jdEnd - e.jdStart, 1.7 / 24);
        EXPECT_LT(e.jdEnd - e.jdStart, 2.4 / 24);
    }
    EXPECT_EQ(io, int(jovian.size()));
    EXPECT_EQ(state.size(), 4u);
}

}  // namespace
