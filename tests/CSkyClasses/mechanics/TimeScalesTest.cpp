#include "Calendars.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

namespace {

TEST(TimeScales, SiderealTimeAgreesWithErfaGmst82)
{
    EXPECT_NEAR(GreenwichSiderealTime(2451545.0) * kRadToHour, 18.697374558, 1e-8);
    // The engine's truncated 2 pi and single-double JD limit agreement to a few milliseconds of time.
    for (double jd : {2415020.5, 2440000.25, 2451545.0, 2455197.75, 2460676.125, 2469807.9}) {
        double erfa = eraGmst82(jd, 0.0);
        double diff = NormalizeAnglePi(GreenwichSiderealTime(jd) - erfa);
        EXPECT_LT(fabs(diff), 1e-8) << jd;
    }
    EXPECT_NEAR(LocalSiderealTime(2451545.0, kHalfPi), NormalizeAngle2Pi(eraGmst82(2451545.0, 0) + kHalfPi), 1e-8);
}

TEST(TimeScales, DeltaTTableAndFormulas)
{
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(2000.0)), 63.83, 1e-4);
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(2025.0)), 50.6 + 16.875 + 1.40625, 1e-9);
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(2002.5)), (63.83 + 64.69) / 2, 1e-4);
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(1820.0)), 12.0, 1e-9);
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(500.0)), 31.0 * 13.2 * 13.2, 1e-6);
    EXPECT_EQ(DeltaT(7, JulianYearToJD(3000.0)), 0.0);
}

TEST(TimeScales, EpochsAndWeekday)
{
    EXPECT_EQ(WeekdayOfJulianDate(2451545.0, 0), 6);
    EXPECT_EQ(WeekdayOfJulianDate(2451544.4, 0), 5);  // Friday 1999-12-31 21:36 UT
    EXPECT_EQ(WeekdayOfJulianDate(2451544.4, 0.25), 6);  // already Saturday at UT+6h
    EXPECT_EQ(WeekdayOfJulianDate(-1000.3, 0), ((static_cast<long>(floor(-1000.3 + 1.5)) % 7) + 7) % 7);
    EXPECT_EQ(JulianYearToJD(2000.0), kJ2000);
    EXPECT_NEAR(BesselianYearToJD(1950.0), 2433282.4235, 1e-3);
    EXPECT_NEAR(JulianDateToYear(kJ2000 + 365.25 * 10), 2010.0, 1e-12);
    double now = CurrentJulianDate();
    EXPECT_GT(now, 2460000.0);
    EXPECT_LT(now, 2500000.0);
}

}  // namespace
