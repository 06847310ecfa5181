// Object information rows found by the event searches: eclipses, conjunctions, elongations,
// perihelion and Jupiter's upcoming phenomena, against published times.
#include "../events/EventFixture.h"
#include "CObjectInfo.h"
#include "ObjectInfoRowsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace eventfixture;

namespace {

class ObjectInfoEvents : public EventChart {
protected:
    void build(CSkyObject* body, InfoRows* out)
    {
        CObjectInfo info(chart.get(), ObjectInfoSettings{});
        out->count = info.buildObjectInfo(body, out->rows, kObjectInfoCapacity, false, 0);
    }
};

TEST_F(ObjectInfoEvents, EclipseRowsMatchPublishedTimes)
{
    // Dallas: greatest eclipse there on 2024-04-08 about 18:42:40 UT (NASA local circumstances).
    place(-96.797, 32.777, 150, UT(2024, 3, 1));
    InfoRows sun;
    build(database()->getSun(), &sun);
    const SkyObjectInfoString* solar = sun.find("Next Solar Eclipse");
    ASSERT_NE(solar, nullptr);
    EXPECT_NEAR(solar->jd, UT(2024, 4, 8, 18, 42, 40), 2 * kMinute);
    EXPECT_NE(std::string(solar->pValue).find("from Moon"), std::string::npos);

    // Greatest lunar eclipse of 2022-11-08 at 10:59:11 UT (NASA).
    place(-96.797, 32.777, 150, UT(2022, 10, 20));
    InfoRows moon;
    build(database()->getMoon(), &moon);
    const SkyObjectInfoString* lunar = moon.find("Next Lunar Eclipse");
    ASSERT_NE(lunar, nullptr);
    EXPECT_NEAR(lunar->jd, UT(2022, 11, 8, 10, 59, 11), 2 * kMinute);
    EXPECT_NE(std::string(lunar->pValue).find("from Umbra"), std::string::npos);
    EXPECT_EQ(moon.find("Next Solar Eclipse"), nullptr);
}

TEST_F(ObjectInfoEvents, MercuryTransitAndElongationRows)
{
    // After its eastern elongation of October 2019 Mercury crossed the Sun on 2019-11-11 (greatest
    // transit 15:19:48 UT, NASA) and reached its western elongation (20.1°) on 2019-11-28.
    place(-0.1278, 51.5074, 20, UT(2019, 10, 25));
    InfoRows mercury;
    build(database()->findPlanetByNumber(1), &mercury);
    const SkyObjectInfoString* transit = mercury.find("Solar Transit");
    ASSERT_NE(transit, nullptr);
    EXPECT_NEAR(transit->jd, UT(2019, 11, 11, 15, 19, 48), kMinute);
    EXPECT_EQ(mercury.find("Inferior Conjunction"), nullptr);
    const SkyObjectInfoString* elongation = mercury.find("Maximum Elongation");
    ASSERT_NE(elongation, nullptr);
    EXPECT_GE(elongation->jd, UT(2019, 11, 28));
    EXPECT_LT(elongation->jd, UT(2019, 11, 29));
    EXPECT_EQ(mercury.find("Opposition"), nullptr);

    // Mars stood opposite the Sun in October 2020; Jupiter passed behind it in January 2021.
    place(-0.1278, 51.5074, 20, UT(2020, 9, 1));
    InfoRows mars;
    build(database()->findPlanetByNumber(4), &mars);
    const SkyObjectInfoString* opposition = mars.find("Opposition");
    ASSERT_NE(opposition, nullptr);
    EXPECT_NEAR(opposition->jd, UT(2020, 10, 13, 23, 0), 1.0);
    place(-0.1278, 51.5074, 20, UT(2020, 12, 1));
    InfoRows jupiter;
    build(database()->findPlanetByNumber(5), &jupiter);
    const SkyObjectInfoString* superior = jupiter.find("Superior Conjunction");
    ASSERT_NE(superior, nullptr);
    EXPECT_NEAR(superior->jd, UT(2021, 1, 29), 1.0);
}

TEST_F(ObjectInfoEvents, PlanetPerihelionAndJupiterEvents)
{
    // The Earth's perihelion of 2025: January 4, 13:28 UT (USNO).
    place(-0.1278, 51.5074, 20, UT(2025, 1, 1));
    InfoRows earth;
    build(database()->findPlanetByNumber(3), &earth);
    const SkyObjectInfoString* perihelion = earth.find("Perihelion Date");
    ASSERT_NE(perihelion, nullptr);
    EXPECT_NEAR(perihelion->jd, UT(2025, 1, 4, 13, 28), 0.5 / 24);
    EXPECT_EQ(earth.find("Opposition"), nullptr);  // the Earth has no events with the Sun

    // Io circles Jupiter in 1.77 days: within any day something of the system begins or ends.
    InfoRows jupiter;
    build(database()->findPlanetByNumber(5), &jupiter);
    int events = 0;
    bool inside = false;
    for (int i = 0; i < jupiter.count; i++) {
        const SkyObjectInfoString& row = jupiter.rows[i];
        if (!row.pLabel) {
            inside = strcmp(row.pValue, "Upcoming Events") == 0;
            continue;
        }
        if (!inside) continue;
        events++;
        const std::string label = row.pLabel;
        EXPECT_TRUE(label.ends_with("Begins") || label.ends_with("Ends") || label.ends_with("Transits")) << label;
        EXPECT_GE(row.jd, UT(2025, 1, 1));
        EXPECT_LE(row.jd, UT(2025, 1, 2));
        EXPECT_NE(std::string(row.pValue).find('\n'), std::string::npos);
    }
    EXPECT_GT(events, 0);
}

}  // namespace
