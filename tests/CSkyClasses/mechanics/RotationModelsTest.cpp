#include "Calendars.h"
#include "RotationModels.h"
#include "SkyMath.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Orientation {
    double ra = 0, dec = 0, w = 0, rate = 0;
};

Orientation Planet(int body, double jd, int system = kRotationSystemIII)
{
    Orientation o;
    EXPECT_TRUE(PlanetRotationModel(body, system, &o.ra, &o.dec, &o.w, &o.rate, jd));
    return o;
}

Orientation Moon(int number, double jd)
{
    Orientation o;
    if (number == 301)
        MoonRotationModel(&o.ra, &o.dec, &o.w, &o.rate, jd);
    else
        EXPECT_TRUE(SatelliteRotationModel(number, &o.ra, &o.dec, &o.w, &o.rate, jd)) << number;
    return o;
}

double Degrees(double radians) { return radians * 180.0 / M_PI; }

// Mean motion of |W| over ten days, accumulated in steps short enough to unwrap every turn, so
// that periodic meridian terms average out.
template <typename Model>
double MeanMeridianRate(Model model)
{
    const double start = 2460000.5, step = 0.005, span = 10.0;
    double previous = std::fabs(model(start).w), turned = 0.0;
    for (double jd = start + step; jd < start + span + step / 2; jd += step) {
        double now = std::fabs(model(jd).w);
        turned += NormalizeAnglePi(now - previous);
        previous = now;
    }
    return std::fabs(turned) / span;
}

// The tabulated rate must be the mean motion of the prime meridian: a typo in either shows here.
TEST(RotationModels, RatesMatchTheMeridianMotion)
{
    // Slow periodic terms (Mimas's libration) still move a ten-day mean by some 0.06 %.
    auto check = [](const char* label, auto model) {
        double rate = std::fabs(model(2460000.5).rate);
        EXPECT_NEAR(MeanMeridianRate(model), rate, 1e-3 * rate) << label;
    };
    for (int body = 0; body <= 9; body++) check("planet", [body](double jd) { return Planet(body, jd); });
    check("Jupiter I", [](double jd) { return Planet(5, jd, kRotationSystemI); });
    check("Jupiter II", [](double jd) { return Planet(5, jd, kRotationSystemII); });
    check("Saturn I", [](double jd) { return Planet(6, jd, kRotationSystemI); });
    for (int moon : {301, 401, 402, 501, 502, 503, 504, 505, 601, 602, 603, 604,
                     605, 606, 608, 609, 701, 702, 703, 704, 705, 801, 901}) {
        SCOPED_TRACE(moon);
        check("moon", [moon](double jd) { return Moon(moon, jd); });
    }
    for (int32_t number : {1, 2, 4, 21, 243, 433, 511, 951, 25143, 134340}) {
        SCOPED_TRACE(number);
        check("minor body", [number](double jd) {
            Orientation o;
            EXPECT_TRUE(MinorBodyRotationModel(number, &o.ra, &o.dec, &o.w, &o.rate, jd));
            return o;
        });
    }
}

TEST(RotationModels, EastwardBodiesReturnNegativeMeridians)
{
    const double jd = 2455000.3;
    for (int body : {0, 2, 3}) EXPECT_LE(Planet(body, jd).w, 0.0) << body;
    for (int body : {1, 4, 5, 6, 7, 8, 9}) EXPECT_GE(Planet(body, jd).w, 0.0) << body;
    EXPECT_LE(Moon(301, jd).w, 0.0);
    // The frame ignores the sign: W and -W give the same matrix.
    Orientation venus = Planet(2, jd);
    Matrix3 a, b;
    BodyFrameMatrix(&a, 1, venus.ra, venus.dec, venus.w);
    BodyFrameMatrix(&b, 1, venus.ra, venus.dec, -venus.w);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(a[r][c], b[r][c]);
}

TEST(RotationModels, PublishedPolesAndMeridiansAtJ2000)
{
    // At J2000 every secular and most periodic arguments vanish or are fixed: the constants of
    // the working group's tables come back (degrees).
    struct Case {
        int body;
        double ra, dec, w;
    };
    const Case planets[] = {{0, 286.13, 63.87, -84.10}, {1, 281.01, 61.45, 329.71},    {2, 272.78, 67.21, -159.91},
                            {3, 0.0, 90.0, -190.21},    {4, 317.681, 52.886, 176.868}, {5, 268.05, 64.49, 284.95},
                            {6, 40.66, 83.52, 38.9},    {7, 257.43, -15.10, 203.81},   {9, 132.993, -6.163, 237.305}};
    for (const Case& c : planets) {
        Orientation o = Planet(c.body, kJ2000);
        EXPECT_NEAR(Degrees(o.ra), c.ra, 1e-9) << c.body;
        EXPECT_NEAR(Degrees(o.dec), c.dec, 1e-9) << c.body;
        EXPECT_NEAR(Degrees(o.w), c.w, 1e-9) << c.body;
    }
    EXPECT_NEAR(Degrees(Planet(5, kJ2000, kRotationSystemII).w), 43.3, 1e-9);
    EXPECT_NEAR(Degrees(Planet(5, kJ2000, kRotationSystemI).w), 67.1, 1e-9);
    EXPECT_NEAR(Degrees(Planet(6, kJ2000, kRotationSystemI).w), 227.2037, 1e-9);
    EXPECT_NEAR(Degrees(Planet(6, kJ2000, kRotationSystemII).w), 38.9, 1e-9);  // no System II: III
    EXPECT_NEAR(Degrees(Planet(5, kJ2000, 7).w), 284.95, 1e-9);
    // Moons without periodic terms.
    EXPECT_NEAR(Degrees(Moon(602, kJ2000).w), 2.82, 1e-9);
    EXPECT_NEAR(Degrees(Moon(608, kJ2000).ra), 318.16, 1e-9);
    EXPECT_NEAR(Degrees(Moon(901, kJ2000).w), 57.305, 1e-9);
}

TEST(RotationModels, EarthAgreesWithPrecessionAndSiderealTime)
{
    // The Earth's pole follows the IAU 1976 precession, and its prime meridian follows Greenwich
    // mean sidereal time: Greenwich's direction, carried from the mean equator of date to J2000,
    // lies at body-fixed longitude 0. The model runs on dynamical time at a fixed rate, while the
    // Earth turns with UT, so away from J2000 the two part by a few tenths of a degree a century.
    for (double jd : {2415020.5, 2440000.5, 2451545.0, 2460310.5, 2488070.0}) {
        Orientation earth = Planet(3, jd);
        double p[3][3];
        eraPmat76(jd, 0.0, p);
        Vector3 modelPole, precessedPole = {p[2][0], p[2][1], p[2][2]};
        SphericalToCartesian(&modelPole, earth.ra, earth.dec, 1.0);
        EXPECT_LT(Degrees(AngularSeparation(&modelPole, &precessedPole)), 2e-3) << jd;

        double jdUT = jd - DeltaT(0, jd) / kSecondsPerDay;
        Vector3 greenwichOfDate, greenwich;
        SphericalToCartesian(&greenwichOfDate, eraGmst82(jdUT, 0.0), 0.0, 1.0);
        greenwich.x = p[0][0] * greenwichOfDate.x + p[1][0] * greenwichOfDate.y + p[2][0] * greenwichOfDate.z;
        greenwich.y = p[0][1] * greenwichOfDate.x + p[1][1] * greenwichOfDate.y + p[2][1] * greenwichOfDate.z;
        greenwich.z = p[0][2] * greenwichOfDate.x + p[1][2] * greenwichOfDate.y + p[2][2] * greenwichOfDate.z;
        Matrix3 toEarth;
        BodyFrameMatrix(&toEarth, 1, earth.ra, earth.dec, earth.w);
        MatrixTransform(&toEarth, &greenwich);
        double lon, lat;
        CartesianToSpherical(&greenwich, &lon, &lat, nullptr);
        double centuries = (jd - kJ2000) / 36525.0;
        EXPECT_NEAR(Degrees(NormalizeAnglePi(lon)), 0.0, 0.02 + 0.45 * std::fabs(centuries)) << jd;
        EXPECT_NEAR(Degrees(lat), 0.0, 2e-3) << jd;
    }
}

TEST(RotationModels, MoonShowsTheEarthItsNearSide)
{
    // Sub-Earth point of the Moon (the optical libration) from the Moon's position in ERFA's
    // lunar theory: always within a few degrees of the centre of the near side.
    double maxLon = 0, maxLat = 0;
    for (double jd = 2460000.5; jd < 2460000.5 + 60; jd += 1.25) {
        double pv[2][3];
        eraMoon98(jd, 0.0, pv);
        Vector3 v = {pv[0][0], pv[0][1], pv[0][2]};
        VectorNormalize(&v);
        Orientation moon = Moon(301, jd);
        double lon, lat, pa;
        PlanetographicLonLat(&v, &lon, &lat, &pa, moon.ra, moon.dec, moon.w);
        maxLon = std::max(maxLon, std::fabs(Degrees(NormalizeAnglePi(lon))));
        maxLat = std::max(maxLat, std::fabs(Degrees(lat)));
    }
    EXPECT_LT(maxLon, 8.5);
    EXPECT_GT(maxLon, 4.0);
    EXPECT_LT(maxLat, 7.0);
    EXPECT_GT(maxLat, 5.0);
}

TEST(RotationModels, PlanetographicLongitudesRunAgainstTheRotation)
{
    // An observer above body-fixed longitude 30 degrees east of the meridian, on the equator.
    const double ra = 1.0, dec = 0.6, w = 0.4;
    Matrix3 toBody;
    BodyFrameMatrix(&toBody, 1, ra, dec, w);
    Vector3 observer;
    SphericalToCartesian(&observer, 30 * kDegToRad, 0.0, 1.0);
    MatrixTransformTransposed(&toBody, &observer);  // into J2000
    Vector3 v = {-observer.x, -observer.y, -observer.z};
    double lon, lat, pa;
    PlanetographicLonLat(&v, &lon, &lat, &pa, ra, dec, w);
    EXPECT_NEAR(Degrees(lon), 330.0, 1e-6);  // westward longitudes for a positive W
    EXPECT_NEAR(lat, 0.0, 1e-9);
    PlanetographicLonLat(&v, &lon, &lat, &pa, ra, dec, -w);
    EXPECT_NEAR(Degrees(lon), 30.0, 1e-6);  // eastward for a negative W

    // The inverse matrix undoes the forward one.
    Matrix3 back;
    BodyFrameMatrix(&back, 0, ra, dec, w);
    MatrixPreMultiply(&back, &toBody);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) EXPECT_NEAR(toBody[r][c], r == c ? 1.0 : 0.0, 1e-12);

    // Seen from the J2000 equator, a pole at declination 90 stands straight up (angle 0); one
    // tipped toward increasing right ascension leans east (angle 90 degrees).
    Vector3 fromSide = {1, 0, 0};
    PlanetographicLonLat(&fromSide, &lon, &lat, &pa, 0.0, kHalfPi, 0.2);
    EXPECT_NEAR(pa, 0.0, 1e-9);
    PlanetographicLonLat(&fromSide, &lon, &lat, &pa, kHalfPi, 0.0, 0.2);
    EXPECT_NEAR(Degrees(pa), 90.0, 1e-6);
}

// A body frame is the three elementary rotations of its pole and meridian, node about z, tilt about
// x and spin about z, forward or back: the same elements as RotationMatrix gives, to the bit.
TEST(RotationModels, BodyFramesAreTheirThreeRotations)
{
    const double orientations[][3] = {{1.0, 0.6, 0.4}, {4.5, -1.2, -250.0}, {0.0, kHalfPi, 1e4}, {6.2, -0.01, 0.0}};
    for (const auto& o : orientations) {
        const double node = o[0] + kHalfPi, tilt = kHalfPi - o[1], spin = std::fabs(o[2]);
        Matrix3 forward, back, expectedForward, expectedBack;
        BodyFrameMatrix(&forward, 1, o[0], o[1], o[2]);
        BodyFrameMatrix(&back, 0, o[0], o[1], o[2]);
        RotationMatrix(&expectedForward, 3, 2, -node, 0, -tilt, 2, -spin);
        RotationMatrix(&expectedBack, 3, 2, spin, 0, tilt, 2, node);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) {
                EXPECT_EQ(forward[r][c], expectedForward[r][c]) << o[0] << " " << r << c;
                EXPECT_EQ(back[r][c], expectedBack[r][c]) << o[0] << " " << r << c;
            }
    }
}

TEST(RotationModels, OnlyTabulatedMinorBodiesHaveModels)
{
    double ra = -7, dec = -7, w = -7, rate = -7;
    EXPECT_FALSE(MinorBodyRotationModel(3, &ra, &dec, &w, &rate, kJ2000));
    EXPECT_EQ(ra, -7);
    EXPECT_EQ(dec, -7);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(rate, -7);
    EXPECT_FALSE(SatelliteRotationModel(506, &ra, &dec, &w, &rate, kJ2000));
    EXPECT_FALSE(PlanetRotationModel(10, 0, &ra, &dec, &w, &rate, kJ2000));
    EXPECT_EQ(ra, -7);
    ASSERT_TRUE(MinorBodyRotationModel(4, &ra, &dec, &w, &rate, kJ2000 + 1));
    EXPECT_NEAR(Degrees(ra), 309.031, 1e-9);
    EXPECT_NEAR(Degrees(w), std::fmod(285.39 + 1617.3329428, 360.0), 1e-9);
}

TEST(RotationModels, HyperionTumblesWithinRange)
{
    for (double jd = 2440000.0; jd < 2470000.0; jd += 97.3) {
        Orientation h = Moon(607, jd);
        EXPECT_GT(h.dec, -kHalfPi) << jd;
        EXPECT_LE(h.dec, kHalfPi) << jd;
        EXPECT_GE(h.ra, 0.0);
        EXPECT_LT(h.ra, kTwoPi);
        EXPECT_GE(h.w, 0.0);
        EXPECT_LT(h.w, kTwoPi);
    }
}

TEST(RotationModels, RaySpheroidIntersections)
{
    const Vector3 centre = {10, 0, 0};
    const double a = 2.0, f = 0.25;  // polar radius 1.5
    struct Case {
        const char* label;
        Vector3 start, direction;
        bool hits;
        double t;
    };
    const Case cases[] = {
        {"through the centre along x", {0, 0, 0}, {1, 0, 0}, true, 8.0},
        {"down the pole", {10, 0, 5}, {0, 0, -1}, true, 3.5},
        {"from inside, hit behind the start", {10, 0, 0}, {1, 0, 0}, true, -2.0},
        {"grazing the equator's limb", {0, 2, 0}, {1, 0, 0}, true, 10.0},
        {"grazing above the pole", {0, 0, 1.5}, {1, 0, 0}, true, 10.0},
        {"missing", {0, 0, 1.6}, {1, 0, 0}, false, 0.0},
    };
    for (const Case& c : cases) {
        double t = 0;
        Vector3 hit{};
        bool hits = RaySpheroidIntersection(&c.start, &c.direction, &centre, a, f, &t, &hit);
        ASSERT_EQ(hits, c.hits) << c.label;
        if (!hits) continue;
        EXPECT_NEAR(t, c.t, 1e-12) << c.label;
        // The hit lies on the surface.
        double x = hit.x - centre.x, y = hit.y - centre.y, z = hit.z - centre.z;
        EXPECT_NEAR((x * x + y * y) / (a * a) + z * z / (1.5 * 1.5), 1.0, 1e-12) << c.label;
    }
}

}  // namespace
