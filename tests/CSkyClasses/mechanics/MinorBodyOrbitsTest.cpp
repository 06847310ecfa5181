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

// Below e = 0.5 the state comes from sin E and cos E alone, above it through the true anomaly of
// SolveKepler: on both sides the position must be KeplerPosition's to rounding.
TEST(Kepler, StatePositionMatchesThePositionOnBothSidesOfTheDirectAnomalyPath)
{
    const double q = 1.3, i = 0.4, w = 5.9, node = 1.1, n = 0.01;
    for (double e : {0.0, 1e-3, 0.0549, 0.25, 0.4999, 0.5, 0.9})
        for (double M : {-2.0, 0.0, 1e-9, 1.5, 3.14159, 6.2}) {
            Vector3 p, v, expected;
            double gm;
            KeplerState(&p, &v, &gm, q, e, i, w, node, M, n);
            KeplerPosition(&expected, q, e, i, w, node, M);
            const double tolerance = 1e-14 * VectorLength(&expected);
            EXPECT_NEAR(p.x, expected.x, tolerance) << e << " " << M;
            EXPECT_NEAR(p.y, expected.y, tolerance) << e << " " << M;
            EXPECT_NEAR(p.z, expected.z, tolerance) << e << " " << M;
            // The angular momentum is constant along the orbit: |r x v| = sqrt(gm p).
            Vector3 h;
            VectorCross(&p, &v, &h);
            EXPECT_NEAR(VectorLength(&h), sqrt(gm * q * (1.0 + e)), 1e-14) << e << " " << M;
        }
}

// A mean anomaly that is no number gives a state that is no number (which callers refuse), on
// both sides of the direct-anomaly path, never a finite place.
TEST(Kepler, StateOfAMeanAnomalyThatIsNoNumberIsNoNumber)
{
    for (double e : {0.1, 0.7})
        for (double M : {NAN, INFINITY}) {
            Vector3 p, v;
            double gm;
            KeplerState(&p, &v, &gm, 1.3, e, 0.4, 5.9, 1.1, M, 0.01);
            EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z)) << e << " " << M;
            EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z)) << e << " " << M;
        }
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

}  // namespace

namespace {

constexpr double kDegMinorBodyOrbits = kDegToRad;

// Angles compared modulo a turn.
double AngleGap(double a, double b) { return fabs(NormalizeAnglePi(a - b)); }

TEST(StateToElements, MatchesAPublishedWorkedExample)
{
    // Vallado, Fundamentals of Astrodynamics and Applications, example 2-5 (geocentric, km and
    // km/s): a = 36127.343 km, e = 0.832853, i = 87.870, node = 227.898, w = 53.38, nu = 92.335 deg.
    const Vector3 r = {6524.834, 6862.875, 6448.296}, v = {4.901327, 5.533756, -1.976341};
    const double gm = 398600.4418;
    double q, e, i, w, node, M, n;
    StateToElements(&q, &e, &i, &w, &node, &M, &n, &r, &v, gm);
    EXPECT_NEAR(e, 0.832853, 2e-6);
    EXPECT_NEAR(q, 36127.343 * (1 - 0.832853), 0.1);
    EXPECT_NEAR(i / kDegMinorBodyOrbits, 87.870, 1e-3);
    EXPECT_NEAR(node / kDegMinorBodyOrbits, 227.898, 1e-3);
    EXPECT_NEAR(w / kDegMinorBodyOrbits, 53.38, 1e-2);
    EXPECT_NEAR(n, sqrt(gm / pow(36127.343, 3)), 1e-9);
}

TEST(StateToElements, InvertsKeplerStateOnEveryConic)
{
    struct Case {
        double q, e, i, w, node, M;
    };
    const Case cases[] = {
        {1.2, 0.3, 0.4, 1.0, 2.0, 0.7},  // ellipse
        {2.5, 0.95, 2.8, 4.0, 5.5, 5.9},  // retrograde, after aphelion (M in (pi, 2 pi))
        {0.9, 0.2, kHalfPi, 0.3, 1.1, 2.0},  // polar
        {0.5, 1.0, 1.2, 3.0, 0.2, -4.0},  // parabola, before perihelion
        {0.3, 2.5, 0.6, 5.0, 3.3, 1.5},  // hyperbola
        {1.5, 0.1, 0.0, 0.0, 0.0, 1.0},  // in the reference plane: node 0, w the longitude
    };
    for (const Case& c : cases) {
        const double n0 =
            c.e == 1.0 ? 3.0 * sqrt(kSunGM / (2 * pow(c.q, 3))) : sqrt(kSunGM / pow(c.q / fabs(1 - c.e), 3));
        Vector3 p, v;
        double gm;
        KeplerState(&p, &v, &gm, c.q, c.e, c.i, c.w, c.node, c.M, n0);
        double q, e, i, w, node, M, n;
        StateToElements(&q, &e, &i, &w, &node, &M, &n, &p, &v, kSunGM);
        SCOPED_TRACE(c.e);
        EXPECT_NEAR(q, c.q, 1e-10);
        EXPECT_NEAR(e, c.e, 1e-10);
        EXPECT_NEAR(i, c.i, 1e-10);
        EXPECT_NEAR(n, n0, 1e-12);
        EXPECT_LT(AngleGap(node + w, c.node + c.w), 1e-9);
        EXPECT_LT(AngleGap(M, c.M), 1e-9);
        if (c.i != 0.0) {
            EXPECT_LT(AngleGap(node, c.node), 1e-10);
        }
        EXPECT_GE(w, 0.0);
        EXPECT_LT(w, kTwoPi);
    }
}

TEST(StateToElements, NearlyParabolicOrbitBecomesAParabola)
{
    // e = 0.9999995 lies within 1e-6 of 1: the state is described as a parabola with the same q.
    const double q0 = 0.6;
    Vector3 p, v;
    double gm;
    KeplerState(&p, &v, &gm, q0, 0.9999995, 0.5, 1.0, 2.0, 1e-7, sqrt(kSunGM / pow(q0 / 5e-7, 3)));
    double q, e, i, w, node, M, n;
    StateToElements(&q, &e, &i, &w, &node, &M, &n, &p, &v, kSunGM);
    EXPECT_EQ(e, 1.0);
    EXPECT_NEAR(q, q0, 1e-6);
    EXPECT_NEAR(n, 3.0 * sqrt(kSunGM / (2 * q * q * q)), 1e-15);
    // The parabola from these elements lies where the near-parabolic ellipse does.
    Vector3 back;
    KeplerPosition(&back, q, e, i, w, node, M);
    EXPECT_NEAR(VectorDistance(&back, &p), 0.0, 1e-6);
}

TEST(Kepler, HighEccentricityNearPericentreConverges)
{
    // Newton's step is cut to half a radian: at e close to 1 and M near 0 the solution is still
    // found, and the ellipse goes over smoothly into the parabola of the same q.
    double nu, r, nuParabola, rParabola;
    for (double e : {0.99, 0.9999, 0.999999}) {
        const double q = 1.0, M = 1e-4;
        SolveKepler(&nu, &r, M, e, q);
        const double E = 2.0 * atan(sqrt((1 - e) / (1 + e)) * tan(nu / 2.0));
        EXPECT_NEAR(E - e * sin(E), M, 1e-12) << e;
        // The same time from pericentre on the parabola: M scales with the mean motions.
        const double a = q / (1 - e), nEllipse = sqrt(kSunGM / (a * a * a));
        const double nParabola = 3.0 * sqrt(kSunGM / (2 * q * q * q));
        SolveKepler(&nuParabola, &rParabola, M / nEllipse * nParabola, 1.0, q);
        if (e > 0.9999) {
            EXPECT_NEAR(nu, nuParabola, 1e-4) << e;
        }
    }
    SolveKepler(&nu, &r, -0.5, 0.0, 2.0);
    EXPECT_NEAR(nu, kTwoPi - 0.5, 1e-11);  // the engine's 2 pi is 6.283185307178
    EXPECT_EQ(r, 2.0);
}

TEST(Hermite, MatchesEndPointsAndIsExactForCubics)
{
    double value, rate;
    HermiteInterpolate(&value, &rate, 1.0, 3.0, -2.0, 5.0, 0.0, 0.5);
    EXPECT_DOUBLE_EQ(value, 1.0);
    EXPECT_DOUBLE_EQ(rate, -2.0);
    HermiteInterpolate(&value, &rate, 1.0, 3.0, -2.0, 5.0, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(value, 3.0);
    EXPECT_DOUBLE_EQ(rate, 5.0);
    // f(t) = t^3 - 2t + 1 on [2, 2.25].
    auto f = [](double t) { return t * t * t - 2 * t + 1; };
    auto df = [](double t) { return 3 * t * t - 2; };
    HermiteInterpolate(&value, &rate, f(2.0), f(2.25), df(2.0), df(2.25), 0.1, 0.25);
    EXPECT_NEAR(value, f(2.1), 1e-12);
    EXPECT_NEAR(rate, df(2.1), 1e-12);
    HermiteInterpolate(&value, nullptr, f(2.0), f(2.25), df(2.0), df(2.25), 0.2, 0.25);
    EXPECT_NEAR(value, f(2.2), 1e-12);
}

}  // namespace
