/*
 * Checks GetConstellationAtPosition, which turns a J2000 direction into a constellation number
 * from 1 to 88, or 0 for a null pointer. The first test uses both poles and a table of known
 * stars, converted to unit vectors by Direction. The second draws random directions, precesses
 * each to B1875 with ERFA and looks the result up through ConstellationFromB1875, which must give
 * the same number as the function under test.
 */
#include "Constellations.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The sign is a separate argument because an integer decD of 0 cannot carry a minus. It is applied
// after the parts are summed: Sirius gives 16 + 42/60 + 58/3600 = 16.716, then -16.716 degrees.
Vector3 Direction(int raH, int raM, double raS, char sign, int decD, int decM, double decS)
{
    double ra = (raH + raM / 60.0 + raS / 3600.0) * M_PI / 12.0;
    double dec = (decD + decM / 60.0 + decS / 3600.0) * M_PI / 180.0 * (sign == '-' ? -1 : 1);
    return Vector3{cos(dec) * cos(ra), cos(dec) * sin(ra), sin(dec)};
}

TEST(ConstellationAtPosition, PolesAndBrightStars)
{
    Vector3 north{0, 0, 1}, south{0, 0, -1};
    EXPECT_EQ(GetConstellationAtPosition(&north), 84);  // Ursa Minor
    EXPECT_EQ(GetConstellationAtPosition(&south), 58);  // Octans
    EXPECT_EQ(GetConstellationAtPosition(nullptr), 0);

    // J2000 places of stars whose designations name their constellation.
    const struct {
        const char* star;
        Vector3 direction;
        int number;
    } stars[] = {
        {"Vega", Direction(18, 36, 56.34, '+', 38, 47, 1.3), 52},
        {"Sirius", Direction(6, 45, 8.92, '-', 16, 42, 58.0), 14},
        {"Polaris", Direction(2, 31, 49.09, '+', 89, 15, 50.8), 84},
        {"Betelgeuse", Direction(5, 55, 10.31, '+', 7, 24, 25.4), 60},
        {"Antares", Direction(16, 29, 24.46, '-', 26, 25, 55.2), 73},
        {"Alpha Centauri", Direction(14, 39, 36.49, '-', 60, 50, 2.4), 19},
        {"Acrux", Direction(12, 26, 35.90, '-', 63, 5, 56.7), 30},
        {"Fomalhaut", Direction(22, 57, 39.05, '-', 29, 37, 20.1), 67},
        {"Deneb", Direction(20, 41, 25.9, '+', 45, 16, 49.0), 31},
        {"Spica", Direction(13, 25, 11.58, '-', 11, 9, 40.8), 86},
        {"Alpha Serpentis (head)", Direction(15, 44, 16.07, '+', 6, 25, 32.3), 76},
        {"Theta Serpentis (tail)", Direction(18, 56, 13.2, '+', 4, 12, 13.0), 76},
        {"Sigma Octantis", Direction(21, 8, 46.9, '-', 88, 57, 23.0), 58},
        {"Alpheratz", Direction(0, 8, 23.26, '+', 29, 5, 25.6), 1},
        {"Canopus", Direction(6, 23, 57.1, '-', 52, 41, 44.0), 17},
        {"Achernar", Direction(1, 37, 42.85, '-', 57, 14, 12.3), 36},
        {"Rasalhague", Direction(17, 34, 56.07, '+', 12, 33, 36.1), 59},
        {"Thuban", Direction(14, 4, 23.3, '+', 64, 22, 33.0), 34},
        {"Mira", Direction(2, 19, 20.79, '-', 2, 58, 39.5), 21},
        {"Regulus", Direction(10, 8, 22.31, '+', 11, 58, 2.0), 46},
    };
    for (const auto& s : stars) EXPECT_EQ(GetConstellationAtPosition(&s.direction), s.number) << s.star;
}

// ERFA's IAU 1976 precession to B1875.0 gives the B1875 place; the boundary scan of that place
// must agree with the engine's own reduction everywhere on the sphere.
TEST(ConstellationAtPosition, AgreesWithErfaPrecessionToB1875)
{
    double jd1, jd2;
    eraEpb2jd(1875.0, &jd1, &jd2);
    double rp[3][3];
    eraPmat76(jd1, jd2, rp);
    std::mt19937 random(1875);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    // Indexed directly by constellation number, so slot 0 stays unused: the check for at least 1
    // below ends the test first.
    int counted[89] = {0};
    for (int i = 0; i < 20000; i++) {
        // Uniform z with a uniform angle spreads the points evenly over the sphere; a uniform
        // declination would crowd them at the poles.
        double z = uniform(random), phi = M_PI * uniform(random), rho = sqrt(1 - z * z);
        double p[3] = {rho * cos(phi), rho * sin(phi), z}, q[3];
        eraRxp(rp, p, q);
        double ra, dec;
        eraC2s(q, &ra, &dec);
        // eraC2s returns right ascension between -pi and pi, so eraAnp first moves it to 0 to 2
        // pi; -pi/2 thus becomes 18 hours.
        int expected = ConstellationFromB1875(eraAnp(ra) * 12.0 / M_PI, dec * 180.0 / M_PI);
        Vector3 v{p[0], p[1], p[2]};
        ASSERT_EQ(GetConstellationAtPosition(&v), expected) << ra << " " << dec;
        ASSERT_GE(expected, 1);
        counted[expected]++;
    }
    int seen = 0;
    for (int n = 1; n <= 88; n++) seen += counted[n] > 0;
    EXPECT_EQ(seen, 88);  // even Crux gets some 30 of 20000 random directions
}

}  // namespace
