#include "PlanetaryTheories.h"
#include "SkyMath.h"
#include "TheoryTables.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegPlanetaryTheories = 3.14159265358979323846 / 180.0;
constexpr double kArcsecPlanetaryTheories = kDegPlanetaryTheories / 3600.0;

// Heliocentric ecliptic-of-date place turned into an ICRS (J2000 equatorial) unit vector, AU.
void EclipticOfDateToIcrs(double jd, double lon, double lat, double r, double out[3])
{
    double ecl[3], rm[3][3];
    eraS2p(lon, lat, r, ecl);
    eraEcm06(jd, 0.0, rm);
    eraTrxp(rm, ecl, out);
}

TEST(PlanetaryTheories, MercuryAtJ2000IsTheConstantSeries)
{
    double L = 0, B = 0, R = 0;
    ASSERT_TRUE(AbridgedPlanetSeries(1, 2451545.0, &L, &B, &R));
    // The printed value sums the appendix's rounded phases; these tables carry the phases of
    // VSOP87D at full precision, which moves the sum by 1e-9 radian.
    EXPECT_NEAR(L, 4.42934674681727, 2e-9);
    EXPECT_NEAR(L, SumPlanetSeries(1, 0, 0, 0.0), 1e-15);
}

struct WorkedExample {
    const char* name;
    int planet;
    double jd, lonDeg, latDeg, radius, lonTol, latTol, radTol;
};

TEST(PlanetaryTheories, MeeusWorkedExamples)
{
    const WorkedExample cases[] = {
        // Astronomical Algorithms, example 32.a: Venus 1992 December 20, 0h TD.
        {"Venus 32.a", 2, 2448976.5, 26.11428, -2.62070, 0.724603, 5e-6, 5e-6, 5e-7},
        // Example 25.b: Earth 1992 October 13, 0h TD; L = -43.63484796 rad, B = -0.00000312 rad.
        {"Earth 25.b", 3, 2448908.5, fmod(-43.63484796, 2 * M_PI) / kDegPlanetaryTheories + 360.0,
         -0.00000312 / kDegPlanetaryTheories, 0.99760775, 5e-7, 3e-7, 5e-9},
    };
    for (const WorkedExample& c : cases) {
        double L, B, R;
        ASSERT_TRUE(AbridgedPlanetSeries(c.planet, c.jd, &L, &B, &R));
        EXPECT_NEAR(L / kDegPlanetaryTheories, c.lonDeg, c.lonTol) << c.name;
        EXPECT_NEAR(B / kDegPlanetaryTheories, c.latDeg, c.latTol) << c.name;
        EXPECT_NEAR(R, c.radius, c.radTol) << c.name;
    }
    // Example 37.a: Pluto 1992 October 13, 0h TD.
    double l, b, r;
    PlutoSeriesPosition(2448908.5, &l, &b, &r);
    EXPECT_NEAR(l / kDegPlanetaryTheories, 232.74071, 5e-6);
    EXPECT_NEAR(b / kDegPlanetaryTheories, 14.58782, 5e-6);
    EXPECT_NEAR(r, 29.711111, 5e-7);
}

TEST(PlanetaryTheories, BeyondTenMillenniaOnlyLongitudeMoves)
{
    double jd = 2451545.0 + 10.5 * 365250.0;
    for (int planet = 1; planet <= 8; ++planet) {
        double expectL = SumPlanetSeries(planet, 0, 1, 10.0) * 0.5, expectB = 0, expectR = 0;
        double power = 1.0;
        for (int k = 0; k < 6; ++k) {
            expectL += SumPlanetSeries(planet, 0, k, 10.5) * power;
            expectB += SumPlanetSeries(planet, 1, k, 10.5) * power;
            expectR += SumPlanetSeries(planet, 2, k, 10.5) * power;
            power *= 10.0;
        }
        double L, B, R;
        ASSERT_TRUE(AbridgedPlanetSeries(planet, jd, &L, &B, &R));
        EXPECT_NEAR(L, NormalizeAngle2Pi(expectL), 1e-9) << planet;
        EXPECT_DOUBLE_EQ(B, expectB) << planet;
        EXPECT_DOUBLE_EQ(R, expectR) << planet;
    }
    double L = -1;
    EXPECT_FALSE(AbridgedPlanetSeries(0, 2451545.0, &L, nullptr, nullptr));
    EXPECT_FALSE(AbridgedPlanetSeries(9, 2451545.0, &L, nullptr, nullptr));
    EXPECT_EQ(L, -1);
}

// ERFA's Earth (epv00, a few km) and planets (plan94, J2000 equatorial) as the oracle over
// 1800-2200. Tolerances are plan94's own errors in that span, which dominate; Earth is compared
// with epv00, whose error is far below the abridged series'.
TEST(PlanetaryTheories, AgreesWithErfaFrom1800To2200)
{
    // Largest differences allowed, planets 1 to 8: angle in arcseconds, radius relative.
    const double tolerance[8] = {6, 8, 2, 30, 100, 110, 110, 25};
    const double radiusTolerance[8] = {2e-5, 1e-5, 5e-6, 5e-5, 2e-4, 3e-4, 3e-4, 1e-4};
    for (double year = 1800; year <= 2200; year += 7.3) {
        double jd = 2451545.0 + (year - 2000.0) * 365.25;
        double earthPv[2][3], baryPv[2][3];
        eraEpv00(jd, 0.0, earthPv, baryPv);
        for (int planet = 1; planet <= 8; ++planet) {
            double L, B, R, ours[3], theirs[2][3];
            ASSERT_TRUE(AbridgedPlanetSeries(planet, jd, &L, &B, &R));
            EclipticOfDateToIcrs(jd, L, B, R, ours);
            if (planet == 3) {
                for (int k = 0; k < 3; ++k) theirs[0][k] = earthPv[0][k];
            } else {
                ASSERT_LE(eraPlan94(jd, 0.0, planet, theirs), 1);
            }
            double sep = eraSepp(ours, theirs[0]) / kArcsecPlanetaryTheories;
            EXPECT_LT(sep, tolerance[planet - 1]) << "planet " << planet << " year " << year;
            EXPECT_NEAR(R, eraPm(theirs[0]), radiusTolerance[planet - 1] * R) << planet << " " << year;
        }
    }
}

// Pluto's series takes each term's argument by angle addition: it must give the term-by-term sum
// (a sine and cosine of i J + j S + k P per term, degrees turned into radians by the engine's own
// kDegToRad) to rounding over the whole window.
TEST(PlanetaryTheories, PlutoSeriesMatchesItsTermByTermSum)
{
    for (double jd : {2409542.6, 2415020.0, 2433282.5, 2451545.0, 2460676.4, 2470000.0, 2488069.4}) {
        const double T = (jd - 2451545.0) / 36525.0;
        const double J = 34.35 + 3034.9057 * T, S = 50.08 + 1222.1138 * T, P = 238.96 + 144.96 * T;
        long double sumL = 0, sumB = 0, sumR = 0;
        for (const PlutoTerm& term : kPlutoTerms) {
            const long double alpha =
                (term.i * (long double)J + term.j * (long double)S + term.k * (long double)P) * (long double)kDegToRad;
            const long double s = sinl(alpha), c = cosl(alpha);
            sumL += term.lonA * s + term.lonB * c;
            sumB += term.latA * s + term.latB * c;
            sumR += term.radA * s + term.radB * c;
        }
        const double l = (238.958116 + 144.96 * T + sumL * 1e-6L) * kDegToRad;
        const double b = (-3.908239 + sumB * 1e-6L) * kDegToRad;
        const double r = 40.7241346 + sumR * 1e-7L;
        double lon, lat, radius;
        PlutoSeriesPosition(jd, &lon, &lat, &radius);
        EXPECT_NEAR(lon, NormalizeAngle2Pi(l), 1e-14) << jd;
        EXPECT_NEAR(lat, b, 1e-14) << jd;
        EXPECT_NEAR(radius, r, 1e-13) << jd;
    }
}

TEST(PlanetaryTheories, PlutoSeriesWindowIsOpen)
{
    EXPECT_FALSE(PlutoSeriesCovers(2409542.5));
    EXPECT_FALSE(PlutoSeriesCovers(2488069.5));
    EXPECT_TRUE(PlutoSeriesCovers(2409542.5 + 1e-6));
    EXPECT_TRUE(PlutoSeriesCovers(2451545.0));
    // Inside the window the series and Standish's mean elements agree to a small fraction of an AU.
    double l, b, r, a, e, i, w, node, M, n;
    PlutoSeriesPosition(2451545.0, &l, &b, &r);
    ASSERT_TRUE(PlanetMeanElements(9, 2451545.0, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_NEAR(a, 39.48168677, 1e-12);
    double E = M;
    for (int k = 0; k < 30; ++k) E = M + e * sin(E);
    EXPECT_NEAR(r, a * (1 - e * cos(E)), 0.05);
}

TEST(PlanetaryTheories, MeanElements)
{
    // Meeus example 31.a, Venus 2065 June 24, 0h TD, J2000 ecliptic (table 31.B).
    double a, e, i, w, node, M, n;
    ASSERT_TRUE(PlanetMeanElements(2, 2475460.5, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_NEAR(a, 0.72332982, 1e-9);
    EXPECT_NEAR(e, 0.0067407, 5e-8);
    EXPECT_NEAR(node / kDegPlanetaryTheories, 76.49782, 5e-5);
    EXPECT_NEAR(w / kDegPlanetaryTheories, 55.068476, 5e-6);
    EXPECT_NEAR(NormalizeAngle2Pi(M + w + node) / kDegPlanetaryTheories, 337.731227, 5e-6);
    EXPECT_DOUBLE_EQ(n, 0.02796244954259476);

    double unchanged = 42;
    EXPECT_FALSE(PlanetMeanElements(0, 2451545.0, &unchanged, &unchanged, &unchanged, &unchanged, &unchanged,
                                    &unchanged, &unchanged));
    EXPECT_FALSE(PlanetMeanElements(10, 2451545.0, &unchanged, &unchanged, &unchanged, &unchanged, &unchanged,
                                    &unchanged, &unchanged));
    EXPECT_EQ(unchanged, 42);

    // Beyond +-10 centuries a, e and i freeze; the angles keep their linear motion.
    for (int planet = 1; planet <= 9; ++planet) {
        double jd10 = 2451545.0 + 10 * 36525.0, jd20 = 2451545.0 + 20 * 36525.0;
        double a10, e10, i10, w10, node10, M10, a20, e20, i20, w20, node20, M20, n1;
        ASSERT_TRUE(PlanetMeanElements(planet, jd10, &a10, &e10, &i10, &w10, &node10, &M10, &n1));
        ASSERT_TRUE(PlanetMeanElements(planet, jd20, &a20, &e20, &i20, &w20, &node20, &M20, &n1));
        EXPECT_EQ(a10, a20) << planet;
        EXPECT_EQ(e10, e20) << planet;
        EXPECT_EQ(i10, i20) << planet;
        for (double x : {w20, node20, M20}) {
            EXPECT_GE(x, 0.0);
            EXPECT_LT(x, kTwoPi);
        }
    }
    // Node at T = 20: constant and rate with T = 20, the square and cube with T = 10 (Mars).
    double node20;
    ASSERT_TRUE(
        PlanetMeanElements(4, 2451545.0 + 20 * 36525.0, nullptr, nullptr, nullptr, nullptr, &node20, nullptr, nullptr));
    double expect = 49.558093 - 0.295025 * 20 - 0.00064048 * 100 - 0.000001964 * 1000;
    EXPECT_NEAR(node20, NormalizeAngle2Pi(expect * kDegToRad), 1e-12);
}

}  // namespace

// A frame's light-time places come from each planet's series expanded at the chart's date: they
// must agree with the series evaluated at the light-time date itself, for every planet, as far as
// the light from Neptune takes, at dates near J2000 and two millennia away.
TEST(PlanetaryTheories, ExpandedSeriesMatchTheDirectSeriesAtLightTimeDates)
{
    for (int planet = 1; planet <= 8; planet++)
        for (double jd : {2451545.0, 2460676.9166, 1721058.5}) {
            PlanetSeriesExpansion expansion;
            double L0, B0, R0, L, B, R;
            ASSERT_TRUE(ExpandPlanetSeries(planet, jd, &expansion, &L0, &B0, &R0));
            ASSERT_TRUE(AbridgedPlanetSeries(planet, jd, &L, &B, &R));
            EXPECT_NEAR(remainder(L0 - L, 2 * M_PI), 0.0, 1e-14);
            EXPECT_NEAR(B0, B, 1e-14);
            EXPECT_NEAR(R0, R, 1e-14 * R);
            // Light time at the planet's greatest distance from the Earth: 1.5 AU for Mercury, 31.5 for Neptune.
            const double greatest[9] = {0, 1.47, 1.73, 0.0, 2.7, 6.5, 11.1, 21.1, 31.5};
            for (double part : {0.0, 0.01, 0.3, 1.0}) {
                const double lag = part == 0.0 ? 1.0 / 86400.0 : part * greatest[planet] * 0.0057755;
                const double at = jd - lag;
                // Two millennia away the bound on the remainder grows with t^5: Mercury's light time
                // may then lie out of reach, and the direct series serves.
                const bool reaches = PlanetSeriesReaches(planet, jd, at);
                if (jd > 2000000.0) {
                    EXPECT_TRUE(reaches) << planet << " " << lag;
                }
                if (!reaches) continue;
                double Ln, Bn, Rn;
                PlanetSeriesNear(expansion, at, &Ln, &Bn, &Rn);
                ASSERT_TRUE(AbridgedPlanetSeries(planet, at, &L, &B, &R));
                // The direct series rounds each argument B + C t to its own last bit: some 1e-11 radian
                // for Mercury's largest terms two millennia away.
                const double tolerance = 1e-12 * std::max(1.0, 10.0 * fabs(jd - 2451545.0) / 365250.0);
                EXPECT_NEAR(remainder(Ln - L, 2 * M_PI), 0.0, tolerance) << planet << " " << jd << " " << lag;
                EXPECT_NEAR(Bn, B, tolerance) << planet << " " << jd << " " << lag;
                EXPECT_NEAR(Rn, R, tolerance * R) << planet << " " << jd << " " << lag;
            }
        }
    // Out of reach: a month for Mercury, any date for a planet without series, dates past the limit.
    EXPECT_FALSE(PlanetSeriesReaches(1, 2451545.0, 2451575.0));
    EXPECT_FALSE(PlanetSeriesReaches(9, 2451545.0, 2451545.1));
    EXPECT_FALSE(PlanetSeriesReaches(3, 2451545.0 + 3.7e6, 2451545.0 + 3.7e6 - 0.01));
    PlanetSeriesExpansion unused;
    EXPECT_FALSE(ExpandPlanetSeries(9, 2451545.0, &unused, nullptr, nullptr, nullptr));
}
