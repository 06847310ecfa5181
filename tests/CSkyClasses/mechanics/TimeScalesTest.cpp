#include "Calendars.h"
#include "MissingPeer.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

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
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(2002.5)), (63.83 + 64.69) / 2, 1e-4);
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(1820.0)), 12.0, 1e-9);
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(500.0)), 31.0 * 13.2 * 13.2, 1e-6);
    EXPECT_EQ(DeltaT(7, JulianYearToJD(3000.0)), 0.0);
    // A century past the measured values the long-term formulas hold alone.
    EXPECT_NEAR(DeltaT(0, JulianYearToJD(2200.0)), 50.6 + 135.0 + 90.0, 1e-9);
}

// Near the present delta T is what was measured: TT - UT1 of the IERS EOP 14 C04 series (as
// Debian's python3-astropy ships it), day by day from 2015 to the series' end, to the tenth of a
// second (the engine interpolates yearly values between the first days of January).
TEST(TimeScales, DeltaTFollowsTheMeasuredEarthRotation)
{
    const char* path = "/usr/lib/python3/dist-packages/astropy/utils/iers/data/eopc04_IAU2000.62-now";
    std::ifstream series(path);
    if (!series) SKIP_MISSING_PEER() << "the IERS EOP C04 series of python3-astropy is missing: " << path;
    std::string line;
    int days = 0;
    double largest = 0;
    while (std::getline(series, line)) {
        std::istringstream fields(line);
        int year, month, day;
        double mjd, x, y, ut1MinusUtc;
        if (!(fields >> year >> month >> day >> mjd >> x >> y >> ut1MinusUtc) || year < 2015) continue;
        // TT - UTC is 32.184 s + TAI - UTC: 36 s from mid-2015, 37 s from 2017.
        const double taiMinusUtc = mjd >= 57754 ? 37 : mjd >= 57204 ? 36 : 35;
        const double measured = 32.184 + taiMinusUtc - ut1MinusUtc;
        const double jd = mjd + 2400000.5;
        largest = std::max(largest, std::fabs(DeltaT(0, jd) - measured));
        ++days;
    }
    EXPECT_GT(days, 2800);
    EXPECT_LT(largest, 0.1);
}

// Past the measured values the formula takes over without a step, and every formula agrees with
// the measured value there.
TEST(TimeScales, DeltaTIsContinuousWhereTheFormulaTakesOver)
{
    for (int formula : {0, 1, 2}) {
        double previous = DeltaT(formula, JulianYearToJD(2020.0)), largestStep = 0;
        for (double year = 2020.0; year < 2140.0; year += 1.0 / 365.25) {
            const double value = DeltaT(formula, JulianYearToJD(year));
            largestStep = std::max(largestStep, std::fabs(value - previous));
            previous = value;
        }
        EXPECT_LT(largestStep, 0.01) << "formula " << formula;
    }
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
