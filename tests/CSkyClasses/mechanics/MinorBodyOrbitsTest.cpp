#include "MinorBodyOrbits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Kepler, SolvesTheThreeConicsAgainstTheirEquations)
{
    // Ellipse: Meeus, Astronomical Algorithms, example 30.a (e = 0.1, M = 5 degrees, E = 5.554589).
    double nu, r;
    SolveKepler(&nu, &r, 5.0 * kDegToRad, 0.1, 0.9);
    const double E = 2.0 * atan(sqrt(0.9 / 1.1) * tan(nu / 2.0));
    EXPECT_NEAR(E * kRadToDeg, 5.554589, 1e-6);
    EXPECT_NEAR(r, 1.0 * (1.0 - 0.1 * cos(E)), 1e-12);
    // A high eccentricity and negative mean anomalies converge too.
    for (double e : {0.5, 0.97, 0.999}) {
        for (double M : {-3.0, 0.001, 1.0, 3.1, 6.0}) {
            SolveKepler(&nu, &r, M, e, 1.0);
            const double Ek = 2.0 * atan(sqrt((1 - e) / (1 + e)) * tan(nu / 2.0));
            EXPECT_NEAR(NormalizeAnglePi(Ek - e * sin(Ek) - M), 0.0, 1e-8) << e << " " << M;
        }
    }
    // Parabola: M = 3w + w^3 with w = tan(nu / 2); r = q (1 + w^2).
    for (double M : {-5.0, 0.3, 12.0}) {
        SolveKepler(&nu, &r, M, 1.0, 2.0);
        const double w = tan(nu / 2.0);
        EXPECT_NEAR(3.0 * w + w * w * w, M, 1e-6);
        EXPECT_NEAR(r, 2.0 * (1.0 + w * w), 1e-5 * r);
    }
    // Hyperbola: M = e sinh F - F.
    SolveKepler(&nu, &r, 2.5, 1.8, 0.5);
    const double F = 2.0 * atanh(tan(nu / 2.0) * sqrt(0.8 / 2.8));
    EXPECT_NEAR(1.8 * sinh(F) - F, 2.5, 1e-8);
    // No orbit at all.
    SolveKepler(&nu, &r, 1.0, 0.3, 0.0);
    EXPECT_EQ(nu, 0.0);
    EXPECT_EQ(r, 0.0);
}

TEST(Kepler, StateVelocityIsTheDerivativeOfPosition)
{
    const double q = 0.8, e = 0.4, i = 0.5, w = 1.2, node = 2.3, n = 0.02;
    for (double M : {0.1, 2.0, 4.5}) {
        Vector3 p, v, before, after;
        double gm;
        KeplerState(&p, &v, &gm, q, e, i, w, node, M, n);
        const double h = 1e-3;
        KeplerPosition(&before, q, e, i, w, node, M - n * h);
        KeplerPosition(&after, q, e, i, w, node, M + n * h);
        EXPECT_NEAR(v.x, (after.x - before.x) / (2 * h), 1e-9);
        EXPECT_NEAR(v.y, (after.y - before.y) / (2 * h), 1e-9);
        EXPECT_NEAR(v.z, (after.z - before.z) / (2 * h), 1e-9);
        EXPECT_NEAR(gm, pow(q / (1 - e), 3) * n * n, 1e-15);
    }
    // The pericentre lies along (cos w, sin w) rotated into the node and inclination.
    Vector3 p;
    KeplerPosition(&p, 1.0, 0.0, 0.0, 0.3, 0.4, 0.0);
    EXPECT_NEAR(p.x, cos(0.7), 1e-12);
    EXPECT_NEAR(p.y, sin(0.7), 1e-12);
    EXPECT_NEAR(p.z, 0.0, 1e-12);
}

TEST(Kepler, PericentreDistanceFromMeanMotion)
{
    const double n = sqrt(kSunGM);  // one AU circular orbit
    EXPECT_NEAR(PericentreDistance(kSunGM, n, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(PericentreDistance(kSunGM, n, 0.25), 0.75, 1e-12);
    EXPECT_NEAR(PericentreDistance(kSunGM, n, 1.5), 0.5, 1e-12);
    EXPECT_NEAR(PericentreDistance(kSunGM, n, 1.0), pow(4.5, 1.0 / 3.0), 1e-12);
    EXPECT_EQ(PericentreDistance(kSunGM, 0.0, 0.5), 0.0);
    EXPECT_EQ(PericentreDistance(kSunGM, -1.0, 0.5), 0.0);
}

} // namespace
