// The observer as a value: the state at another instant is the chart's own at that instant, and the
// computations that take it (a sky of its own, rise and set) leave the chart and the objects they
// are given as they were.
#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "ObserverSky.h"
#include "ObserverState.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

void ExpectSameMatrix(const Matrix3& a, const Matrix3& b, const char* name)
{
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << name;
}

TEST(ObserverState, AtAnotherInstantIsTheChartMovedThere)
{
    // A zone with daylight saving, a chart epoch of J2000 and a date across a change of rule.
    CSkyMechanics chart(nullptr);
    chart.setLocation(-74.0 * kDegToRad, 40.7 * kDegToRad, 10);
    chart.setTimeZone(-5.0 / 24);
    chart.setAutoDST(true);
    chart.setPrecession(false, true, kJ2000);
    chart.setJulianDate(2460740.3);
    const ObserverState state(chart);

    for (double jd : {2460740.3, 2460747.9, 2461000.25}) {
        const ObserverState moved = state.at(jd);
        chart.setJulianDate(jd);
        const CSkyCoordinates& c = moved.coordinates();
        EXPECT_EQ(moved.julianDate(), chart.julianDate());
        EXPECT_EQ(moved.dynamicalJulianDate(), chart.dynamicalJulianDate());
        EXPECT_EQ(c.dstInEffect(), chart.dstInEffect()) << jd;
        EXPECT_EQ(moved.localDayStart(), chart.localDayStart()) << jd;
        EXPECT_EQ(c.localSiderealTime(), chart.localSiderealTime());
        ExpectSameMatrix(c.horizonMatrix(), chart.horizonMatrix(), "horizon");
        ExpectSameMatrix(c.equatorialMatrix(), chart.equatorialMatrix(), "equatorial");
        ExpectSameMatrix(c.eclipticMatrix(), chart.eclipticMatrix(), "ecliptic");
        ExpectSameMatrix(c.earthFixedMatrix(), chart.earthFixedMatrix(), "Earth-fixed");
        ExpectSameMatrix(moved.dateToJ2000(), chart.dateToJ2000(), "true equator of date");
        ExpectSameMatrix(moved.eclipticOfDateToJ2000(), chart.eclipticOfDateToJ2000(), "ecliptic of date");
    }
    // Taking the state and moving it change nothing of the chart.
    EXPECT_EQ(chart.julianDate(), 2461000.25);
}

TEST(ObserverState, ComputationsLeaveTheChartAndTheirObjectsAlone)
{
    CSkyMechanics chart(nullptr);
    chart.setLocation(-(71 + 5 / 60.0) * kDegToRad, (42 + 20 / 60.0) * kDegToRad, 0.0);
    chart.setJulianDate(2447241.0);
    std::unique_ptr<CSkyObject> venus(CreateSkyObject(30));
    AsPlanet(venus.get())->setNumber(2);
    chart.computeObject(venus.get());
    double before[3];
    venus->getPosition(before);
    const uint32_t key = venus->getComputeKey();

    // Meeus's example 15.a: Venus rises at Boston at 12h25m UT on 1988 March 20.
    const ObserverState state(chart);
    const double rise = RiseSetTime(state, venus.get(), kEventRise, -0.5667 * kDegToRad);
    EXPECT_NEAR(rise, 2447240.5 + 0.51766, 1.0 / 1440);
    EXPECT_EQ(rise, chart.riseSetTime(venus.get(), kEventRise, -0.5667 * kDegToRad));

    // A sky of its own moves and computes its copy; the original keeps the chart's place.
    ObserverSky sky(state);
    sky.setJulianDate(rise);
    CSkyObject* copy = sky.compute(venus.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, venus.get());
    EXPECT_EQ(sky.own(copy), copy);
    EXPECT_EQ(sky.own(venus.get()), copy);
    double moved[3], after[3];
    copy->getPosition(moved);
    venus->getPosition(after);
    EXPECT_GT(std::fabs(moved[0] - before[0]) + std::fabs(moved[1] - before[1]), 1e-4);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(venus->getComputeKey(), key);
    EXPECT_EQ(chart.julianDate(), 2447241.0);
    EXPECT_EQ(sky.state().julianDate(), rise);
    sky.reset();
    EXPECT_EQ(sky.state().julianDate(), 2447241.0);
}

}  // namespace
