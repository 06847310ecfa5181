#include "Calendars.h"
#include "LunarTheory.h"
#include "MinorBodyOrbits.h"
#include "PlanetSatellites.h"
#include "SkyMath.h"
#include "SolarSystemBodies.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr double kLightDaysPerAU = 0.005775518331436995;  // 1 AU / c in days

Matrix3 FromErfa(double r[3][3])
{
    Matrix3 m;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m.m[i][j] = r[i][j];
    return m;
}

// IAU 1976 precession from B1950.0 to J2000 (ERFA gives J2000 to the date).
Matrix3 B1950ToJ2000()
{
    double r[3][3];
    eraPmat76(2433282.4235, 0.0, r);
    Matrix3 toB1950 = FromErfa(r), out;
    MatrixTranspose(&toB1950, &out);
    return out;
}

struct SkyOffset {
    double x, y;  // planet radii: x toward the west along the planet's equator, y toward its north pole
};

// Apparent offset of a moon from its planet as seen from the Earth's centre at dynamical time
// jd, with the light time of the planet. moonAt gives the planetocentric J2000 position (AU) for a
// dynamical time; pole is the planet's north pole (J2000).
SkyOffset ApparentOffset(int planet, double jd, const std::function<Vector3(double)>& moonAt, Vector3 pole,
                         double radiusAU)
{
    double earthH[2][3], earthB[2][3], body[2][3];
    eraEpv00(jd, 0.0, earthH, earthB);
    double tau = 0.0;
    Vector3 toPlanet{};
    for (int k = 0; k < 3; k++) {
        eraPlan94(jd - tau, 0.0, planet, body);
        toPlanet = {body[0][0] - earthH[0][0], body[0][1] - earthH[0][1], body[0][2] - earthH[0][2]};
        tau = VectorLength(&toPlanet) * kLightDaysPerAU;
    }
    Vector3 u = toPlanet;
    VectorNormalize(&u);
    Vector3 north;
    VectorScaleAdd(&u, &pole, &north, -VectorDot(&pole, &u));
    VectorNormalize(&north);
    Vector3 west;
    VectorCross(&u, &north, &west);
    Vector3 d = moonAt(jd - tau);
    return {VectorDot(&d, &west) / radiusAU, VectorDot(&d, &north) / radiusAU};
}

// Meeus, Astronomical Algorithms (1998), examples 44.a (low accuracy, two decimals) and 44.b
// (theory E5, four decimals): 1992 December 16 at 0h UT = JDE 2448972.50068.
TEST(GalileanMoons, MatchMeeusWorkedExample)
{
    const double jde = 2448972.50068;
    Matrix3 frame;
    JupiterEquatorFrame(&frame);
    const Matrix3 precession = B1950ToJ2000();
    MatrixPreMultiply(&precession, &frame);
    Vector3 pole{0, 0, 1};
    MatrixTransform(&frame, &pole);
    // Meeus's unit is Jupiter's equatorial radius, Io's mean distance being 5.90569 radii.
    const double radius = 0.002819347 / 5.90569;

    struct Case {
        int moon;
        double x2, y2;  // example 44.a
        double x4, y4;  // example 44.b
    };
    const Case cases[] = {
        {501, -3.44, +0.21, -3.4503, +0.2137},
        {502, +7.44, +0.25, +7.4418, +0.2752},
        {503, +1.24, +0.65, +1.2010, +0.5900},
        {504, +7.08, +1.10, +7.0720, +1.0290},
    };
    for (const Case& c : cases) {
        auto moonAt = [&](double t) {
            Vector3 p;
            EXPECT_TRUE(GalileanMoonPosition(c.moon, t, &p));
            MatrixTransform(&frame, &p);
            return p;
        };
        SkyOffset s = ApparentOffset(5, jde, moonAt, pole, radius);
        // The short theory keeps terms above 0.0003 rad, some thousandths of a radius of Jupiter.
        EXPECT_NEAR(s.x, c.x4, 0.01) << c.moon;
        EXPECT_NEAR(s.y, c.y4, 0.01) << c.moon;
        // The two-decimal values of the simpler method, which itself departs from E5 by up to
        // 0.08 radius (Callisto's y).
        EXPECT_NEAR(s.x, c.x2, 0.1) << c.moon;
        EXPECT_NEAR(s.y, c.y2, 0.1) << c.moon;
    }
    Vector3 p;
    EXPECT_FALSE(GalileanMoonPosition(505, jde, &p));
    EXPECT_FALSE(GalileanMoonPosition(500, jde, &p));
}

// Meeus, Astronomical Algorithms (1998), example 46.a: the eight major moons of Saturn on
// 1999 July 28 at 0h UT = JDE 2451439.50074, from the same theories of the Explanatory Supplement.
TEST(SaturnMoons, MatchMeeusWorkedExample)
{
    const double jde = 2451439.50074;
    const Matrix3 precession = B1950ToJ2000();
    Matrix3 equator, ecliptic;
    RotationMatrix(&equator, 2, 0, 0.11641346110799242, 2, 2.2410027595601534);
    MatrixPreMultiply(&precession, &equator);
    RotationMatrix(&ecliptic, 1, 0, eraObl80(2433282.4235, 0.0));
    MatrixPreMultiply(&precession, &ecliptic);
    Vector3 pole{0, 0, 1};
    MatrixTransform(&equator, &pole);

    const double expected[8][2] = {{+3.102, -0.204}, {+3.823, +0.318},  {+4.027, -1.061},  {-5.365, -1.148},
                                   {-0.972, -3.136}, {+14.568, +4.738}, {-18.001, -5.328}, {-48.760, +4.137}};
    for (int k = 0; k < 8; k++) {
        const int moon = 601 + k;
        auto moonAt = [&](double t) {
            double a, e, i, peri, node, M, n;
            EXPECT_TRUE(SaturnMoonElements(moon, t, &a, &e, &i, &peri, &node, &M, &n));
            Vector3 p;
            KeplerPosition(&p, a * (1.0 - e), e, i, peri - node, node, M);
            MatrixTransform(moon <= 604 ? &equator : &ecliptic, &p);
            return p;
        };
        // Meeus's unit is Saturn's equatorial radius; the Supplement's semi-major axes and his
        // differ by up to 0.3 %, so the implied radius must lie within 0.4 % of 60330 km and the
        // direction must agree to a few hundredths of a radius.
        SkyOffset s = ApparentOffset(6, jde, moonAt, pole, 1.0 / 149597870.7);
        const double ex = expected[k][0], ey = expected[k][1];
        const double impliedRadius = std::hypot(s.x, s.y) / std::hypot(ex, ey);
        EXPECT_NEAR(impliedRadius, 60330.0, 240.0) << moon;
        const double angle = NormalizeAnglePi(atan2(s.y, s.x) - atan2(ey, ex));
        // Mimas's epoch longitude in the Supplement (128.839 degrees) and in Meeus's version
        // (127.64 degrees, with a slightly larger libration) differ by about a degree.
        EXPECT_LT(fabs(angle) * std::hypot(ex, ey), moon == 601 ? 0.08 : 0.05) << moon;
    }
    double a, e, i, peri, node, M, n;
    EXPECT_FALSE(SaturnMoonElements(609, jde, &a, &e, &i, &peri, &node, &M, &n));
}

TEST(MarsMoons, LaplacePlanesMatchJplPoles)
{
    // JPL's mean Laplace-plane poles of Phobos and Deimos (RA 317.671, Dec 52.893 and RA 316.657,
    // Dec 53.529) against the theory's planes of the same epoch.
    const struct {
        int moon;
        double ra, dec;
    } cases[] = {{401, 317.671, 52.893}, {402, 316.657, 53.529}};
    for (const auto& c : cases) {
        Matrix3 m;
        ASSERT_TRUE(MarsMoonFrame(c.moon, 2433282.5, &m));
        Vector3 pole{0, 0, 1};
        MatrixTransform(&m, &pole);
        double lon, lat, r;
        CartesianToSpherical(&pole, &lon, &lat, &r);
        EXPECT_LT(AngularSeparationLonLat(lon, lat, c.ra * kDegToRad, c.dec * kDegToRad), 0.5 * kDegToRad) << c.moon;
    }
    double a, e, i, peri, node, M, n;
    ASSERT_TRUE(MarsMoonElements(401, 2441266.5, &a, &e, &i, &peri, &node, &M, &n));
    EXPECT_NEAR(M, NormalizeAngle2Pi((232.41 - 278.96) * kDegToRad), 1e-12);
    EXPECT_NEAR(peri, (278.96 - 47.39) * kDegToRad, 1e-12);
    EXPECT_NEAR(a * 149597870.7, 9376.0, 5.0);
    EXPECT_FALSE(MarsMoonElements(403, 2441266.5, &a, &e, &i, &peri, &node, &M, &n));
}

TEST(UranusMoons, MeanAnomalyFromMeanLongitude)
{
    const double jd = 2451545.0, t = jd - 2444239.5;
    double a, e, i, peri, node, M, n;
    ASSERT_TRUE(UranusMoonElements(703, jd, &a, &e, &i, &peri, &node, &M, &n));
    const double lambda = 0.85635879 + 0.72171851 * t;  // Titania has no S terms
    EXPECT_NEAR(NormalizeAnglePi(M - (lambda - peri)), 0.0, 1e-9);
    // Published mean orbit: Titania a = 436300 km, i = 0.079 degrees (its eccentricity carries
    // forced terms the mean orbit leaves out).
    EXPECT_NEAR(a * 149597870.7, 436300.0, 1000.0);
    EXPECT_LT(e, 0.00093281 + 0.00112089 + 0.00079343);
    ASSERT_TRUE(UranusMoonElements(705, jd, &a, &e, &i, &peri, &node, &M, &n));
    EXPECT_NEAR(i * kRadToDeg, 4.34, 0.02);  // Miranda's fixed inclination
    EXPECT_NEAR(e, 0.0013, 0.0006);
    EXPECT_FALSE(UranusMoonElements(706, jd, &a, &e, &i, &peri, &node, &M, &n));
}

TEST(NeptunePlutoMoons, ElementsAtReferenceEpochs)
{
    double a, e, i, peri, node, M, n;
    TritonElements(2433282.5, &a, &e, &i, &peri, &node, &M, &n);
    EXPECT_DOUBLE_EQ(peri, node);
    EXPECT_NEAR(node * kRadToDeg, 151.401, 1e-9);
    EXPECT_NEAR(M * kRadToDeg, 200.913, 1e-9);
    EXPECT_NEAR(i * kRadToDeg, 158.996, 1e-9);
    NereidElements(2433680.5, &a, &e, &i, &peri, &node, &M, &n);
    EXPECT_NEAR(M * kRadToDeg, 358.91, 1e-9);
    EXPECT_NEAR(e, 0.74515, 0);
    CharonElements(2445000.5, &a, &e, &i, &peri, &node, &M, &n);
    EXPECT_EQ(peri, 0.0);  // Charon's fourth output is the argument of pericentre
    EXPECT_NEAR(M * kRadToDeg, 78.6, 1e-9);
    // Triton's pole at J2000 is near RA 299.36, Dec 41.17 (N = 359.28 degrees).
    Matrix3 m;
    TritonOrbitFrame(kJ2000, &m);
    Vector3 pole{0, 0, 1};
    MatrixTransform(&m, &pole);
    double lon, lat, r;
    CartesianToSpherical(&pole, &lon, &lat, &r);
    const double N = 359.28 * kDegToRad;
    EXPECT_NEAR(lon * kRadToDeg, 298.72 + 2.58 * sin(N) - 0.04 * sin(2 * N), 1e-9);
    EXPECT_NEAR(lat * kRadToDeg, 42.63 - 1.90 * cos(N) + 0.01 * cos(2 * N), 1e-9);
}

TEST(GreatRedSpot, DriftTableAndExtrapolation)
{
    auto longitudeAt = [](double year) { return JupiterGRSLongitude(JulianYearToJD(year)) * kRadToDeg; };
    // JulianDateToYear and JulianYearToJD are inverse; the table years are decimal years.
    EXPECT_NEAR(longitudeAt(2024.75), 71.0 + 21.0 * (2024.75 - 2025.16), 1e-6);
    EXPECT_NEAR(longitudeAt(2024.0), 50.0, 1e-6);
    EXPECT_NEAR(longitudeAt(2024.375), 55.5, 1e-6);
    EXPECT_NEAR(longitudeAt(2030.0), NormalizeDegrees360(71.0 + 21.0 * (2030.0 - 2025.16)), 1e-6);
    EXPECT_NEAR(
        longitudeAt(1832.0),
        NormalizeDegrees360(3308.0 + (1832.0 - 1831.63172043) / (1832.72739726 - 1831.63172043) * (3220.0 - 3308.0)),
        1e-6);
    EXPECT_NEAR(longitudeAt(1800.0), NormalizeDegrees360(3308.0 - 80.31565292842765 * (1800.0 - 1831.63172043)), 1e-6);
    // Years the stored observations do not bracket follow the present drift.
    EXPECT_NEAR(longitudeAt(1950.0), NormalizeDegrees360(71.0 + 21.0 * (1950.0 - 2025.16)), 1e-6);
    for (double year = 1700.0; year < 2100.0; year += 7.3) {
        const double l = JupiterGRSLongitude(JulianYearToJD(year));
        EXPECT_GE(l, 0.0);
        EXPECT_LT(l, kTwoPi);
    }
}

TEST(SatelliteMeanElements, DispatchesTheoriesAndTable)
{
    double a, e, i, w, node, M, n;
    // Charon's theory already gives the argument of pericentre.
    ASSERT_TRUE(SatelliteMeanElements(901, 2445000.5, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_EQ(w, 0.0);
    // Theories give the longitude of pericentre; the argument is formed from it.
    double ta, te, ti, peri, tnode, tM, tn;
    ASSERT_TRUE(SaturnMoonElements(606, 2451545.0, &ta, &te, &ti, &peri, &tnode, &tM, &tn));
    ASSERT_TRUE(SatelliteMeanElements(606, 2451545.0, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_DOUBLE_EQ(w, peri - tnode);
    EXPECT_DOUBLE_EQ(M, tM);

    // Table elements move with their rates from the epoch.
    SolarSystemBodyRecord r;
    ASSERT_TRUE(GetSolarSystemBodyRecord(506, &r));
    ASSERT_TRUE(SatelliteMeanElements(506, r.epoch + 365.25, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_NEAR(a, 11460000.0 / 149597870.0, 1e-15);
    EXPECT_NEAR(w, NormalizeAngle2Pi((331.234 + 2.58287) * kDegToRad), 1e-6);
    EXPECT_NEAR(node, NormalizeAngle2Pi((64.798 - 1.23047) * kDegToRad), 1e-6);
    EXPECT_NEAR(M, NormalizeAngle2Pi((66.874 + 1.43305355188454 * 365.25) * kDegToRad), 1e-6);
    EXPECT_NEAR(n, 1.43305355188454 * kDegToRad, 1e-15);
    // A moon whose precession rates are not known keeps its orientation.
    ASSERT_TRUE(GetSolarSystemBodyRecord(507, &r));
    ASSERT_TRUE(SatelliteMeanElements(507, r.epoch + 1000.0, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_NEAR(w, r.w * kDegToRad, 1e-6);
    // The planets' semi-major axes are in AU already.
    ASSERT_TRUE(SatelliteMeanElements(5, 2451545.0, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_NEAR(a, 5.202887, 1e-9);

    a = -1.0;
    for (int number : {906, 10, -3, 706 /* no epoch known */, 662 /* no elements known */})
        EXPECT_FALSE(SatelliteMeanElements(number, 2451545.0, &a, &e, &i, &w, &node, &M, &n)) << number;
    EXPECT_EQ(a, -1.0);
}

Vector3 PoleOf(const Matrix3& m)
{
    Vector3 z{0, 0, 1};
    MatrixTransform(&m, &z);
    return z;
}

// The ecliptic pole of a date in J2000 equatorial coordinates, from ERFA's IAU 1976 precession.
Vector3 EclipticPole(double jd)
{
    double r[3][3];
    eraPmat76(jd, 0.0, r);
    const double eps = eraObl80(jd, 0.0);
    const Vector3 ofDate{0, -sin(eps), cos(eps)};
    // r carries J2000 to the date; its transpose carries back.
    return {r[0][0] * ofDate.x + r[1][0] * ofDate.y + r[2][0] * ofDate.z,
            r[0][1] * ofDate.x + r[1][1] * ofDate.y + r[2][1] * ofDate.z,
            r[0][2] * ofDate.x + r[1][2] * ofDate.y + r[2][2] * ofDate.z};
}

// Planetocentric J2000 position of a moon by the engine's general route: mean elements, orbit
// frame and the Kepler solution.
Vector3 EnginePosition(int moon, double jd)
{
    double a, e, i, w, node, M, n;
    EXPECT_TRUE(SatelliteMeanElements(moon, jd, &a, &e, &i, &w, &node, &M, &n)) << moon;
    Matrix3 frame;
    EXPECT_TRUE(SatelliteOrbitFrame(moon, jd, &frame)) << moon;
    Vector3 p;
    KeplerPosition(&p, a * (1.0 - e), e, i, w, node, M);
    MatrixTransform(&frame, &p);
    return p;
}

Vector3 Direction(Vector3 v)
{
    VectorNormalize(&v);
    return v;
}

// Direction of a moon from JPL's mean elements as the body table holds them, computed here
// independently of the engine, on the plane of the given pole (degrees). At the epoch itself the
// mean motion is not needed.
Vector3 MeanElementDirection(int number, double jd, double poleRA, double poleDec)
{
    SolarSystemBodyRecord r;
    EXPECT_TRUE(GetSolarSystemBodyRecord(number, &r));
    const double d = jd - r.epoch, y = d / 365.25;
    const double wRate = std::isfinite(r.wRate) ? r.wRate : 0.0;
    const double nodeRate = std::isfinite(r.nodeRate) ? r.nodeRate : 0.0;
    Matrix3 plane;
    RotationMatrix(&plane, 2, 0, (90.0 - poleDec) * kDegToRad, 2, (poleRA + 90.0) * kDegToRad);
    Vector3 p;
    KeplerPosition(&p, r.semiMajorAxis * (1.0 - r.e), r.e, r.i * kDegToRad, (r.w + wRate * y) * kDegToRad,
                   (r.node + nodeRate * y) * kDegToRad, (r.M + (d != 0.0 ? r.n * d : 0.0)) * kDegToRad);
    MatrixTransform(&plane, &p);
    return Direction(p);
}

TEST(SatelliteOrbitFrame, PlanesOfTheoriesAndTable)
{
    Matrix3 m;
    for (int number : {0, 5, 9, 906, 10, 706 /* pole not known */})
        EXPECT_FALSE(SatelliteOrbitFrame(number, kJ2000, &m)) << number;

    // The Moon: the ecliptic of date.
    const double jd = 2460000.5;
    ASSERT_TRUE(SatelliteOrbitFrame(301, jd, &m));
    Vector3 pole = PoleOf(m), expected = EclipticPole(jd);
    EXPECT_LT(AngularSeparation(&pole, &expected), 1e-8);

    // Phoebe's theory plane is the B1950 ecliptic, not the pole in its record.
    ASSERT_TRUE(SatelliteOrbitFrame(609, jd, &m));
    pole = PoleOf(m);
    expected = EclipticPole(2433282.4235);
    EXPECT_LT(AngularSeparation(&pole, &expected), 1e-6);
    SolarSystemBodyRecord phoebe;
    ASSERT_TRUE(GetSolarSystemBodyRecord(609, &phoebe));
    Vector3 recordPole;
    SphericalToCartesian(&recordPole, phoebe.poleRA * kDegToRad, phoebe.poleDec * kDegToRad, 1.0);
    EXPECT_GT(AngularSeparation(&pole, &recordPole), 0.5 * kDegToRad);

    // A table moon: the pole of its record.
    ASSERT_TRUE(SatelliteOrbitFrame(505, jd, &m));
    pole = PoleOf(m);
    Vector3 amalthea;
    SphericalToCartesian(&amalthea, 268.057 * kDegToRad, 64.495 * kDegToRad, 1.0);
    EXPECT_LT(AngularSeparation(&pole, &amalthea), 1e-6);

    // Theories with planes of the date.
    Matrix3 own;
    ASSERT_TRUE(SatelliteOrbitFrame(401, jd, &m));
    MarsMoonFrame(401, jd, &own);
    EXPECT_EQ(memcmp(&m, &own, sizeof m), 0);
    ASSERT_TRUE(SatelliteOrbitFrame(801, jd, &m));
    TritonOrbitFrame(jd, &own);
    EXPECT_EQ(memcmp(&m, &own, sizeof m), 0);
}

// Placed from the table's mean elements and Laplace plane, Io stays within a degree or so of the
// Galilean theory: a check of elements, frame and the Kepler solution together.
TEST(SatelliteOrbitFrame, TableRouteAgreesWithGalileanTheory)
{
    Matrix3 galilean;
    JupiterEquatorFrame(&galilean);
    const Matrix3 precession = B1950ToJ2000();
    MatrixPreMultiply(&precession, &galilean);
    for (double jd : {2450464.5, 2451545.0, 2452000.25}) {
        for (int moon = 501; moon <= 504; moon++) {
            Vector3 theory;
            ASSERT_TRUE(GalileanMoonPosition(moon, jd, &theory));
            MatrixTransform(&galilean, &theory);
            const Vector3 table = EnginePosition(moon, jd);
            EXPECT_NEAR(VectorLength(&table) / VectorLength(&theory), 1.0, 0.02) << moon;
            const Vector3 u = Direction(theory), v = Direction(table);
            EXPECT_LT(AngularSeparation(&u, &v), 1.5 * kDegToRad) << moon << " " << jd;
        }
    }
}

TEST(SatelliteMeanElements, MoonComesFromTheLunarTheory)
{
    double a, e, i, w, node, M, n;
    double la, le, li, perigee, lnode, lM, ln;
    MoonMeanElements(2451545.0, &la, &le, &li, &perigee, &lnode, &lM, &ln);
    ASSERT_TRUE(SatelliteMeanElements(301, 2451545.0, &a, &e, &i, &w, &node, &M, &n));
    EXPECT_DOUBLE_EQ(w, perigee - lnode);
    EXPECT_DOUBLE_EQ(M, lM);
    EXPECT_DOUBLE_EQ(a, la);
}

// Sinclair's theory and JPL's independent mean elements place Phobos and Deimos within two
// degrees of each other from 1950 to 2000.
TEST(MarsMoons, TheoryAgreesWithJplMeanElements)
{
    for (int moon : {401, 402}) {
        for (double jd : {2433282.5, 2441266.5, 2444239.5, 2451545.0}) {
            SolarSystemBodyRecord r;
            ASSERT_TRUE(GetSolarSystemBodyRecord(moon, &r));
            const Vector3 theory = Direction(EnginePosition(moon, jd));
            const Vector3 jpl = MeanElementDirection(moon, jd, r.poleRA, r.poleDec);
            EXPECT_LT(AngularSeparation(&theory, &jpl), 2.0 * kDegToRad) << moon << " " << jd;
        }
    }
}

// The body table's Saturnian elements hold the epoch 2000 January 1.5 TT: at that date JPL's
// mean elements, on Saturn's equator (IAU pole RA 40.589, Dec 83.537), and the Supplement's
// theories place Enceladus, Tethys, Dione and Rhea within 1.5 degrees of each other.
TEST(SaturnMoons, TheoriesAgreeWithJplMeanElementsAtTheTableEpoch)
{
    for (int moon = 602; moon <= 605; moon++) {
        SolarSystemBodyRecord r;
        ASSERT_TRUE(GetSolarSystemBodyRecord(moon, &r));
        for (double jd : {r.epoch, r.epoch + 3.3}) {
            const Vector3 theory = Direction(EnginePosition(moon, jd));
            const Vector3 jpl = MeanElementDirection(moon, jd, 40.589, 83.537);
            EXPECT_LT(AngularSeparation(&theory, &jpl), 1.5 * kDegToRad) << moon << " " << jd;
        }
    }
}

// GUST86 and JPL's independent mean elements of 1980 January 1.0 (on the Laplace plane, whose
// pole is the orbit pole opposite the IAU north pole of Uranus, RA 77.311, Dec 15.175) place the
// five major moons on the same side of Uranus, within a degree and a half.
TEST(UranusMoons, TheoryAgreesWithJplMeanElements)
{
    for (int moon = 701; moon <= 705; moon++) {
        SolarSystemBodyRecord r;
        ASSERT_TRUE(GetSolarSystemBodyRecord(moon, &r));
        ASSERT_EQ(r.epoch, 2444239.5);
        const Vector3 theory = Direction(EnginePosition(moon, r.epoch));
        const Vector3 jpl = MeanElementDirection(moon, r.epoch, 77.311, 15.175);
        EXPECT_LT(AngularSeparation(&theory, &jpl), 1.5 * kDegToRad) << moon;
    }
}

// Triton and Nereid from their theories against JPL's independent mean elements of 2000 January
// 1.5 TT: Triton's on its Laplace plane (near Neptune's equator, IAU pole RA 299.36, Dec 43.46),
// Nereid's on the ecliptic.
TEST(NeptuneMoons, TheoriesAgreeWithJplMeanElements)
{
    const struct {
        int moon;
        double poleRA, poleDec, tolerance;
    } cases[] = {{801, 299.36, 43.46, 1.0}, {802, 270.0, 66.561, 1.5}};
    for (const auto& c : cases) {
        SolarSystemBodyRecord r;
        ASSERT_TRUE(GetSolarSystemBodyRecord(c.moon, &r));
        const Vector3 theory = Direction(EnginePosition(c.moon, r.epoch));
        const Vector3 jpl = MeanElementDirection(c.moon, r.epoch, c.poleRA, c.poleDec);
        EXPECT_LT(AngularSeparation(&theory, &jpl), c.tolerance * kDegToRad) << c.moon;
    }
    // Nereid's longitude of pericentre is its argument of pericentre plus the node.
    double a, e, i, peri, node, M, n;
    NereidElements(2433680.5, &a, &e, &i, &peri, &node, &M, &n);
    const double psi = 289.2 * kDegToRad;
    EXPECT_NEAR(peri - node, (289.2 - 19.25 * sin(2 * psi) - 3.23 * sin(4 * psi)) * kDegToRad, 1e-9);
}

}  // namespace
