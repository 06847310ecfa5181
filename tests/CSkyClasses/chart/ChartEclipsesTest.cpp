// The eclipses the chart keeps near its time, from the engine's eclipse search: the total solar
// eclipse of 2024 April 8 seen from Dallas (totality 18:40:43 to 18:44:35 UT by NASA's
// predictions), the partial phase's obscuration, and the chart's time, place and selection
// untouched by the searches.
#include "Calendars.h"
#include "ChartFixtures.h"
#include "CSkyChart.h"
#include "DefaultSky.h"
#include "TestChart.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using defaultsky::kDeg;
constexpr double kMinute = 1.0 / 1440;

double UT(int year, int month, int day, int hour, int minute, double second = 0)
{
    return CalendarToJulianDate(year, month, day, hour, minute, second, 1, 0);
}

class ChartEclipses : public ::testing::Test {
protected:
    ChartEclipses() : chart(sky.database(), "")
    {
        chart.setLocation(-96.797 * kDeg, 32.777 * kDeg, 140);
        SkyObjectID moon;
        MakeMoonSkyObjectID(&moon);
        chart.setSelectedObject(&moon);
    }
    chartfixtures::SkyFolder sky;
    TestChart chart;
};

TEST_F(ChartEclipses, TotalSolarEclipseSeenFromTheChartsPlace)
{
    ASSERT_TRUE(sky.ok());
    const double jd = UT(2024, 4, 8, 18, 42, 0);
    chart.setJulianDate(jd);
    CSkyObject* selected = chart.selectedObject();
    chart.updateEclipseCircumstances();

    ASSERT_EQ(chart.solarEclipses().size(), 1u);
    const ChartEclipse& eclipse = chart.solarEclipses()[0];
    EXPECT_EQ(eclipse.kind, 120);
    EXPECT_EQ(eclipse.type, 16);
    EXPECT_NEAR(eclipse.totalityStart, UT(2024, 4, 8, 18, 40, 43), kMinute);
    EXPECT_NEAR(eclipse.totalityEnd, UT(2024, 4, 8, 18, 44, 35), kMinute);
    EXPECT_GT(eclipse.jd, eclipse.totalityStart);
    EXPECT_LT(eclipse.jd, eclipse.totalityEnd);
    EXPECT_EQ(chart.eclipseObscuration(), 1.0);

    // The searches leave the chart's time, place and selection as they were.
    EXPECT_EQ(chart.mechanics().julianDate(), jd);
    EXPECT_EQ(chart.mechanics().longitude(), -96.797 * kDeg);
    EXPECT_EQ(chart.mechanics().latitude(), 32.777 * kDeg);
    EXPECT_EQ(chart.mechanics().CSkyCoordinates::altitude(), 140);
    EXPECT_EQ(chart.selectedObject(), selected);

    // Twenty minutes after the first contact the Sun is partly covered; a week later no eclipse
    // is listed.
    chart.setJulianDate(UT(2024, 4, 8, 17, 42, 0));
    chart.updateEclipseCircumstances();
    EXPECT_GT(chart.eclipseObscuration(), 0.05);
    EXPECT_LT(chart.eclipseObscuration(), 0.5);
    chart.setJulianDate(UT(2024, 4, 15, 18, 0, 0));
    chart.updateEclipseCircumstances();
    EXPECT_TRUE(chart.solarEclipses().empty());
    EXPECT_EQ(chart.eclipseObscuration(), 0.0);
}

}  // namespace
