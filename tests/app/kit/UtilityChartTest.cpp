// The operations of Utility that ask the chart, over a small sky of the Sun, the planets and a
// star: names by style, rise and set times against a published worked example, date texts at the
// chart's place and at a site's, and the rotation rule.
#include "CatalogNumbers.h"
#include "ChartFixtures.h"
#include "Constellations.h"
#include "KVViewController.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using kit::Utility;

constexpr double kDegree = M_PI / 180.0;

class UtilityChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sky_.ok());
        Utility::ChartHooks hooks;
        hooks.chart = [this] { return &chart_; };
        Utility::setChartHooks(hooks);
    }
    void TearDown() override { Utility::setChartHooks({}); }

    // Record 11 of the sky: a star after the Sun, the planets and the Moon.
    SkyObjectID star(int64_t catalogNumber, const char* name) const
    {
        SkyObjectID id = sky_.bodyID(11);
        id.catalogNumber = catalogNumber;
        std::strncpy(id.name, name, sizeof id.name);
        return id;
    }

    chartfixtures::SkyFolder sky_{[](CSkyDataWriter& writer) {
        std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeStar));
        writer.addObject(0, object.get());
    }};
    CSkyChart chart_{sky_.database(), ""};
};

int ConstellationNumber(const char* abbreviation)
{
    for (int i = 0; i < kConstellationCount; ++i)
        if (std::strcmp(GetConstellationAbbreviation(i), abbreviation) == 0) return i + 1;
    return 0;
}

TEST_F(UtilityChartTest, NamesJoinDesignationAndNameByStyle)
{
    const SkyObjectID sirius = star(MakeCatalogNumber(kCatalogHR, 2491), "Sirius");
    const SkyObjectID unnamed = star(MakeCatalogNumber(kCatalogHR, 2491), "");
    const SkyObjectID uncatalogued = star(0, "Sirius");
    struct Case {
        const SkyObjectID* id;
        int style;
        const char* expected;
    } cases[] = {
        {&sirius, 1, "HR 2491 - Sirius"},
        {&sirius, 2, "Sirius - HR 2491"},
        {&sirius, 3, "HR 2491"},
        {&sirius, 4, "Sirius"},
        {&sirius, 0, ""},
        {&sirius, 5, ""},
        {&unnamed, 1, "HR 2491"},
        {&unnamed, 2, "HR 2491"},
        {&unnamed, 4, ""},
        {&uncatalogued, 1, "Sirius"},
        {&uncatalogued, 3, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utility::nameForObject_style(*c.id, c.style), c.expected) << c.style;
}

TEST_F(UtilityChartTest, BayerLettersAreSpelledOutInBothForms)
{
    const int canisMajor = ConstellationNumber("CMa");
    ASSERT_GT(canisMajor, 0);
    const SkyObjectID alpha = star(MakeCatalogNumber(kCatalogBayer, canisMajor * 100000LL + 100), "Sirius");
    // A large screen shows the full form; a small one the short form of a named star, its
    // letter still spelled out.
    EXPECT_EQ(Utility::nameForObject_style(alpha, 3), "Alpha Canis Majoris");
    Utility::ChartHooks small;
    small.chart = [this] { return &chart_; };
    small.tablet = false;
    Utility::setChartHooks(small);
    EXPECT_EQ(Utility::nameForObject_style(alpha, 1), "Alpha CMa - Sirius");
}

TEST_F(UtilityChartTest, SolarSystemBodiesTakeTheirCurrentNameWithoutChangingTheCaller)
{
    SkyObjectID sun = sky_.bodyID(0);
    std::strcpy(sun.name, "stale");
    sun.catalogNumber = MakeCatalogNumber(kCatalogHR, 1);  // ignored for a body
    EXPECT_EQ(Utility::nameForObject_style(sun, 1), "Sun");
    EXPECT_STREQ(sun.name, "stale");
    Utility::setChartHooks({});
    EXPECT_EQ(Utility::nameForObject_style(sun, 1), "stale") << "without a chart the reference's own name";
}

TEST_F(UtilityChartTest, RiseOfVenusAtBostonAsInTheWorkedExample)
{
    // Meeus, Astronomical Algorithms, example 15.a: Venus at Boston on 1988 March 20 rises at
    // 12h25m UT for the standard altitude of -0.5667 degrees.
    chart_.setLocation(-(71 + 5 / 60.0) * kDegree, (42 + 20 / 60.0) * kDegree, 0.0);
    chart_.setTimeZone(0);
    chart_.editableMechanics().setDSTRule(0);
    chart_.setJulianDate(2447241.0);
    const double published = Utility::NSDateFromJulianDate(2447240.5 + 0.51766).value();
    const std::optional<double> atAltitude = Utility::riseSetFor_rtsFlag_alt(2, kEventRise, -0.5667);
    ASSERT_TRUE(atAltitude);
    EXPECT_NEAR(*atAltitude, published, 60.0);
    // At altitude 0 the chart's own rule (refraction and the disc's half size) differs from the
    // standard altitude by seconds.
    const std::optional<double> chartRule = Utility::riseSetFor_rtsFlag_alt(2, kEventRise, 0);
    ASSERT_TRUE(chartRule);
    EXPECT_NEAR(*chartRule, published, 120.0);
    EXPECT_EQ(Utility::riseSetFor_rtsFlag_alt(99, kEventRise, 0), std::nullopt) << "no such body";
    // The Sun does not rise at 80 degrees north in December.
    chart_.setLocation(0, 80 * kDegree, 0);
    chart_.setJulianDate(2460665.0);
    EXPECT_EQ(Utility::riseSetFor_rtsFlag_alt(0, kEventRise, 0), std::nullopt);
}

TEST_F(UtilityChartTest, LocalDateTimeAtTheChartsPlaceOrAtASite)
{
    chart_.setTimeZone(0);
    chart_.editableMechanics().setDSTRule(0);
    chart_.editableMechanics().setDateFormat("%Y-%m-%d");
    chart_.editableMechanics().setTimeFormat("%H:%M");
    const double noon2000 = 2451545.0;  // 2000 January 1, 12:00 UT
    EXPECT_EQ(Utility::formatLocalDateTime_forSite(noon2000, std::nullopt), "2000-01-01 12:00");
    // Tokyo keeps no daylight saving: 21:00 on the same day.
    const std::string tokyo = Utility::formatLocalDateTime_forSite(noon2000, Utility::SiteClock{139.69, 35.69, 9});
    EXPECT_NE(tokyo.find("2000-01-01"), std::string::npos) << tokyo;
    EXPECT_NE(tokyo.find("21:00"), std::string::npos) << tokyo;
    // Honolulu, ten hours behind and without daylight saving: 02:00 on the same day.
    EXPECT_EQ(Utility::formatLocalDateTime_forSite(noon2000, Utility::SiteClock{-157.86, 21.31, -10}),
              "2000-01-01 02:00");
    Utility::setChartHooks({});
    EXPECT_EQ(Utility::formatLocalDateTime_forSite(noon2000, std::nullopt), "") << "no chart, no text";
}

TEST(UtilityRotation, AllOrientationsWhenRotationIsAllowedElseTheLastDeviceOrientation)
{
    bool allow = false;
    int last = 0;
    Utility::ChartHooks hooks;
    hooks.allowRotation = [&] { return allow; };
    hooks.lastDeviceOrientation = [&] { return last; };
    Utility::setChartHooks(hooks);
    const std::pair<int, int> cases[] = {{1, kit::kPortrait},      {2, kit::kPortraitUpsideDown},
                                         {3, kit::kLandscapeLeft}, {4, kit::kLandscapeRight},
                                         {0, kit::kAll},           {5, kit::kAll}};
    for (const auto& [orientation, mask] : cases) {
        last = orientation;
        EXPECT_EQ(Utility::supportedInterfaceOrientations(), mask) << orientation;
    }
    allow = true;
    last = 3;
    EXPECT_EQ(Utility::supportedInterfaceOrientations(), kit::kAll);
    Utility::setChartHooks({});
    EXPECT_EQ(Utility::supportedInterfaceOrientations(), kit::kAll) << "no chart screen: no limit";
}

}  // namespace
