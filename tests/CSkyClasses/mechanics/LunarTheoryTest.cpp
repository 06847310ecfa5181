#include "LunarTheory.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kDegLunarTheory = 3.14159265358979323846 / 180.0;
constexpr double kArcsecLunarTheory = kDegLunarTheory / 3600.0;
constexpr double kAuKm = 149597870.7;

TEST(LunarTheory, MeeusExample47a)
{
    // 1992 April 12, 0h TD. The book's second edition prints lambda 133.162655, beta -3.229126,
    // distance 368409.7 km and D 113.842304, M 97.643514, M' 5.150833, F 219.889721, E 1.000194;
    // the first-edition arguments used here move the angles by a few millionths of a degree.
    double jd = 2448724.5, T = (jd - 2451545.0) / 36525.0;
    double node, D, M, Mp, F, E;
    MoonFundamentalArguments(T, &node, &D, &M, &Mp, &F, &E);
    EXPECT_NEAR(D / kDegLunarTheory, 113.842304, 2e-5);
    EXPECT_NEAR(M / kDegLunarTheory, 97.643514, 2e-5);
    EXPECT_NEAR(Mp / kDegLunarTheory, 5.150833, 2e-5);
    EXPECT_NEAR(F / kDegLunarTheory, 219.889721, 2e-5);
    EXPECT_NEAR(E, 1.000194, 5e-7);

    double lon, lat, distance;
    StandardMoonPosition(jd, &lon, &lat, &distance);
    EXPECT_NEAR(lon / kDegLunarTheory, 133.162655, 1e-5);
    EXPECT_NEAR(lat / kDegLunarTheory, -3.229126, 2e-6);
    EXPECT_NEAR(distance * kEarthRadiusKm, 368409.7, 0.1);
}

// ERFA's Moon (GCRS) as the oracle; the ecliptic-of-date place is rotated to ICRS axes.
TEST(LunarTheory, AgreesWithErfaMoon98From1800To2200)
{
    for (double year = 1800; year <= 2200; year += 0.731) {
        double jd = 2451545.0 + (year - 2000.0) * 365.25;
        double lon, lat, distance, ecl[3], ours[3], rm[3][3], pv[2][3];
        StandardMoonPosition(jd, &lon, &lat, &distance);
        ASSERT_GE(lon, 0.0);
        ASSERT_LT(lon, kTwoPi);
        eraS2p(lon, lat, distance * kEarthRadiusKm / kAuKm, ecl);
        eraEcm06(jd, 0.0, rm);
        eraTrxp(rm, ecl, ours);
        eraMoon98(jd, 0.0, pv);
        EXPECT_LT(eraSepp(ours, pv[0]) / kArcsecLunarTheory, 10.0) << year;
        EXPECT_NEAR(eraPm(ours) * kAuKm, eraPm(pv[0]) * kAuKm, 5.0) << year;
    }
}

TEST(LunarTheory, MeanElementsFreezeHigherPowersBeyondTenCenturies)
{
    double a, e, i, perigee, node, M, n;
    MoonMeanElements(2451545.0, &a, &e, &i, &perigee, &node, &M, &n);
    EXPECT_EQ(a, 0.00257);
    EXPECT_EQ(e, 0.0549);
    EXPECT_NEAR(i / kDegLunarTheory, 5.145396, 1e-6);
    EXPECT_NEAR(node / kDegLunarTheory, 125.0445479, 1e-9);
    EXPECT_DOUBLE_EQ(n, 0.22802714373051475);
    for (double T : {20.0, -20.0}) {
        MoonMeanElements(2451545.0 + T * 36525.0, &a, &e, &i, &perigee, &node, &M, &n);
        double Tc = T / 2;
        double expectNode = 125.0445479 - 1934.1362891 * T + 0.0020754 * Tc * Tc + Tc * Tc * Tc / 467441.0 -
                            Tc * Tc * Tc * Tc / 60616000.0;
        double expectPerigee =
            83.3532465 + 4069.0137287 * T - 0.01032 * Tc * Tc - Tc * Tc * Tc / 80053.0 + Tc * Tc * Tc * Tc / 18999000.0;
        EXPECT_NEAR(NormalizeAnglePi(node - NormalizeDegrees360(expectNode) * kDegToRad), 0.0, 1e-9) << T;
        EXPECT_NEAR(NormalizeAnglePi(perigee - NormalizeDegrees360(expectPerigee) * kDegToRad), 0.0, 1e-9) << T;
        for (double x : {perigee, node, M}) {
            EXPECT_GE(x, 0.0);
            EXPECT_LT(x, kTwoPi);
        }
    }
}

TEST(LunarTheory, PhaseWorkedExamples)
{
    // New moon of 2000 January 6.
    EXPECT_NEAR(MoonPhaseTime(kNewMoon, 2451545.0), 2451550.26, 0.005);
    // Meeus example 49.a: new moon of 1977 February, JDE 2443192.65118.
    EXPECT_NEAR(MoonPhaseTime(kNewMoon, 2443180.0), 2443192.65118, 5e-5);
    // Example 49.b: first last quarter of 2044 January, JDE 2467636.49186.
    EXPECT_NEAR(MoonPhaseTime(kLastQuarter, 2467615.0), 2467636.49186, 5e-5);
    EXPECT_TRUE(std::isinf(MoonPhaseTime(4, 2451545.0)));
    EXPECT_TRUE(std::isinf(MoonPhaseTime(-1, 2451545.0)));
    EXPECT_TRUE(std::isinf(MoonPhaseTime(kFullMoon, NAN)));
    EXPECT_TRUE(std::isinf(MoonPhaseTime(kFullMoon, INFINITY)));
}

// Geocentric elongation of the Moon from the apparent Sun in ecliptic longitude, from ERFA's
// Moon and Earth, degrees in [0, 360).
double Elongation(double jd)
{
    double moon[2][3], helio[2][3], bary[2][3], rm[3][3], m[3], s[3];
    eraMoon98(jd, 0.0, moon);
    eraEpv00(jd, 0.0, helio, bary);
    eraEcm06(jd, 0.0, rm);
    eraRxp(rm, moon[0], m);
    double sun[3] = {-helio[0][0], -helio[0][1], -helio[0][2]};
    eraRxp(rm, sun, s);
    double lm = atan2(m[1], m[0]), ls = atan2(s[1], s[0]) - 20.4898 * kArcsecLunarTheory / eraPm(sun);
    return fmod(fmod((lm - ls) / kDegLunarTheory, 360.0) + 360.0, 360.0);
}

TEST(LunarTheory, PhasesFallWhereTheElongationSaysAndFollowInOrder)
{
    // Every phase over several years: the Moon's elongation at the returned instant is within
    // half a minute of time (the Moon gains 0.5 arcsec of elongation per second).
    double jd = 2451545.0;
    double previous = 0;
    for (int n = 0; n < 200; ++n) {
        int phase = n % 4;
        double t = MoonPhaseTime(phase, jd);
        double residual = Elongation(t) - 90.0 * phase;
        if (residual > 180) residual -= 360;
        EXPECT_LT(fabs(residual) * 3600.0 / 0.51, 30.0) << "phase " << phase << " at " << t;
        if (n > 0) {
            EXPECT_GT(t - previous, 6.0);
            EXPECT_LT(t - previous, 8.5);
        }
        previous = t;
        jd = t + 1.0;
    }
    // The mean instant decides, so the instant returned may precede the start by part of a day.
    double earliest = 0;
    for (double start = 2451545.0; start < 2451545.0 + 400; start += 0.25) {
        double t = MoonPhaseTime(kFullMoon, start);
        earliest = std::min(earliest, t - start);
        EXPECT_GT(t - start, -0.75);
        EXPECT_LT(t - start, 29.53 + 0.75);
    }
    EXPECT_LT(earliest, 0.0);
}

}  // namespace
