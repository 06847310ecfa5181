#include "LowPrecision.h"
#include "LunarTheory.h"
#include "PlanetaryTheories.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kArcmin = 3.14159265358979323846 / 180.0 / 60.0;

double JdOfYear(double year) { return 2451545.0 + (year - 2000.0) * 365.25; }

using LowPrecisionFunction = void (*)(double, double*, double*, double*);

// Against the abridged VSOP87D (same frame: mean ecliptic and equinox of the date).
TEST(LowPrecision, PlanetsAgreeWithTheFullSeries)
{
    const LowPrecisionFunction functions[8] = {LowPrecisionMercury, LowPrecisionVenus,   LowPrecisionEarth,
                                               LowPrecisionMars,    LowPrecisionJupiter, LowPrecisionSaturn,
                                               LowPrecisionUranus,  LowPrecisionNeptune};
    for (double year = 1800; year <= 2200; year += 1.37) {
        double jd = JdOfYear(year);
        for (int planet = 1; planet <= 8; ++planet) {
            double L, B, R, l, b, r;
            ASSERT_TRUE(AbridgedPlanetSeries(planet, jd, &L, &B, &R));
            functions[planet - 1](jd, &l, &b, &r);
            // The series' Neptune drifts to 5 arcminutes by the end of the span.
            double lonTolerance = planet == 8 ? (year >= 1900 && year <= 2100 ? 1.6 : 5.5) : 1.0;
            EXPECT_LT(fabs(NormalizeAnglePi(l - L)), lonTolerance * kArcmin) << planet << " " << year;
            EXPECT_LT(fabs(b - B), 0.6 * kArcmin) << planet << " " << year;
            EXPECT_NEAR(r, R, 5e-4 * R) << planet << " " << year;
        }
    }
}

TEST(LowPrecision, MoonAgreesWithTheStandardSeries)
{
    for (double year = 1800; year <= 2200; year += 0.0371) {
        double jd = JdOfYear(year), L, B, R, l, b, r;
        StandardMoonPosition(jd, &L, &B, &R);
        LowPrecisionMoon(jd, &l, &b, &r);
        ASSERT_LT(fabs(NormalizeAnglePi(l - L)), 1.2 * kArcmin) << year;
        ASSERT_LT(fabs(b - B), 0.5 * kArcmin) << year;
        ASSERT_NEAR(r, R, 2e-4 * R) << year;
    }
}

TEST(LowPrecision, PlutoWithinAFewTensOfArcminutes)
{
    // The published accuracy is about 15 arcminutes near the epoch of the fit; by the 2070s the
    // series is 24 arcminutes from Meeus's Pluto.
    // Meeus's Pluto is referred to the J2000 ecliptic: rotate it to the ecliptic of the date.
    for (double year = 1890; year <= 2095; year += 2.9) {
        double jd = JdOfYear(year), l, b, r, p[3], icrs[3], ofDate[3], rm2000[3][3], rmDate[3][3];
        PlutoSeriesPosition(jd, &l, &b, &r);
        eraS2p(l, b, r, p);
        eraEcm06(2451545.0, 0.0, rm2000);
        eraTrxp(rm2000, p, icrs);
        eraEcm06(jd, 0.0, rmDate);
        eraRxp(rmDate, icrs, ofDate);
        double L, B, R, lon, lat, radius;
        eraP2s(ofDate, &L, &B, &R);
        LowPrecisionPluto(jd, &lon, &lat, &radius);
        EXPECT_LT(fabs(NormalizeAnglePi(lon - L)), (year < 2050 ? 15 : 25) * kArcmin) << year;
        EXPECT_LT(fabs(lat - B), 15 * kArcmin) << year;
        EXPECT_NEAR(radius, R, 0.1) << year;
    }
}

TEST(LowPrecision, SunEarthAndSignedLongitudes)
{
    double lon, lat, dist;
    LowPrecisionSun(2451545.0, &lon, &lat, &dist);
    // Mean longitude 0.779072 revolutions plus the equation of centre (6910" sin g ...).
    EXPECT_NEAR(lon, 0.779072 * kTwoPi, 0.2 * kArcmin * 60);
    EXPECT_EQ(lat, 0.0);
    double L, B, R;
    ASSERT_TRUE(AbridgedPlanetSeries(3, 2451545.0, &L, &B, &R));
    EXPECT_LT(fabs(NormalizeAnglePi(lon - L - M_PI)), 0.5 * kArcmin);
    EXPECT_NEAR(dist, R, 1e-4);

    // Some years before 2000 the fractional arguments are negative and so is the longitude;
    // the Earth is then the Sun plus pi with no further reduction.
    bool sawNegative = false;
    for (double jd = 2451545.0 - 3000; jd < 2451545.0; jd += 10) {
        double sunLon, sunLat, sunDist, earthLon, earthLat, earthRadius;
        LowPrecisionSun(jd, &sunLon, &sunLat, &sunDist);
        LowPrecisionEarth(jd, &earthLon, &earthLat, &earthRadius);
        EXPECT_EQ(sunLat, 0.0);
        EXPECT_GT(sunLon, -kTwoPi);
        EXPECT_LT(sunLon, kTwoPi);
        EXPECT_EQ(earthRadius, sunDist);
        EXPECT_EQ(earthLat, -sunLat);
        double expected = sunLon + kPi;
        if (expected > kTwoPi) expected -= kTwoPi;
        EXPECT_EQ(earthLon, expected);
        if (sunLon < 0) {
            sawNegative = true;
            EXPECT_LT(earthLon, kPi);
        }
    }
    EXPECT_TRUE(sawNegative);
}

TEST(LowPrecision, SumOfTerms)
{
    const LowPrecisionTerm terms[] = {
        {2.0f, 0, 1, {1}},  // 2 sin a0
        {3.0f, 1, 2, {0, 2}},  // 3 T cos 2 a1
        {5.0f, 2, 7, {1, -1}},  // 5 T^2 cos(a0 - a1): any function code but 1 is a cosine
    };
    const double args[8] = {0.3, 0.2, 0, 0, 0, 0, 0, 0};
    double T = 1.5;
    EXPECT_EQ(SumLowPrecisionTerms(args, terms, 1, 0, T), 0.0);
    EXPECT_NEAR(SumLowPrecisionTerms(args, terms, 0, 0, T), 2 * sin(0.3), 1e-15);
    EXPECT_NEAR(SumLowPrecisionTerms(args, terms, 0, 2, T), 2 * sin(0.3) + 3 * T * cos(0.4) + 5 * T * T * cos(0.1),
                1e-12);
}

TEST(LowPrecision, AlmanacSunAndObliquity)
{
    // Within the almanac's 0.01 degree over 1950-2050; its longitude is apparent, so aberration
    // (-20") and nutation (up to 17") add to the difference from the geometric series.
    for (double year = 1950; year <= 2050; year += 0.37) {
        double jd = JdOfYear(year), lon, dist, L, B, R;
        LowPrecisionSunPosition(jd, &lon, nullptr, &dist);
        ASSERT_GE(lon, 0.0);
        ASSERT_LT(lon, kTwoPi);
        ASSERT_TRUE(AbridgedPlanetSeries(3, jd, &L, &B, &R));
        EXPECT_LT(fabs(NormalizeAnglePi(lon - L - M_PI)), 0.6 * kArcmin + 37.0 / 60.0 * kArcmin) << year;
        EXPECT_NEAR(dist, R, 1e-4) << year;
    }
    double lat = 1;
    LowPrecisionSunPosition(2451545.0, nullptr, &lat, nullptr);
    EXPECT_EQ(lat, 0.0);

    Vector3 v;
    double z = EclipticToEquatorialVector(2451545.0, 1.0, 0.0, 1.0, &v);
    EXPECT_EQ(z, 0.397772 * sin(1.0));
    EXPECT_EQ(v.z, z);
    EXPECT_EQ(v.y, 0.917484 * sin(1.0));
    // Elsewhere the obliquity follows the date and the vector keeps its length.
    z = EclipticToEquatorialVector(2451545.0 + 36525.0, 2.0, 0.3, 2.5, &v);
    double eps = (23.439 - 0.0000004 * 36525.0) * M_PI / 180;
    EXPECT_NEAR(VectorLength(&v), 2.5, 1e-12);
    EXPECT_NEAR(z, 2.5 * (cos(0.3) * sin(eps) * sin(2.0) + cos(eps) * sin(0.3)), 1e-12);
    EXPECT_NEAR(asin(z / 2.5), asin(sin(0.3) * cos(eps) + cos(0.3) * sin(eps) * sin(2.0)), 1e-12);
}

}  // namespace
