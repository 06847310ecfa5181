/*
 * Checks the formulas for apparent size, viewing geometry and brightness against published
 * examples, hand-worked sums and limiting cases. Each test calls the functions directly and shares
 * no state with the others, so order does not matter. Angles are in radians. Near-equality is used
 * where rounding enters, exact equality where a degenerate input must give a fixed result such as
 * zero, a full turn or an infinity.
 */
#include "Photometry.h"
#include "SkyMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Plus infinity is the magnitude of a source that gives no light, minus infinity that of an
// infinitely bright one.
constexpr double kInfPhotometry = std::numeric_limits<double>::infinity();
constexpr double kDegPhotometry = 3.14159265358979323846 / 180.0;

TEST(Photometry, AngularSizes)
{
    EXPECT_EQ(AngularDiameter(2.0, 1.0), M_PI);  // viewer on the surface
    EXPECT_EQ(AngularDiameter(2.0, 0.999), kTwoPi);  // viewer inside
    // A body of no size gives 0 even at distance 0, where dividing size by distance would give
    // NaN.
    EXPECT_EQ(AngularDiameter(0.0, 0.0), 0.0);
    // The Sun at 1 AU: 1392700 km across, about 32 arcminutes.
    EXPECT_NEAR(AngularDiameter(1392700.0, 149597870.7) / kDegPhotometry * 60, 32.0, 0.02);
    EXPECT_EQ(AngularRadius(1.0, 0.5), kPi);
    EXPECT_EQ(AngularRadius(0.0, 1.0), 0.0);
    // The sine relation holds for a sphere: asin(1/2) is pi/6, while atan(1/2) would give about
    // 0.464.
    EXPECT_NEAR(AngularRadius(1.0, 2.0), M_PI / 6, 1e-15);
}

TEST(Photometry, AngleBetweenVectors)
{
    Vector3 zero{0, 0, 0}, x{2, 0, 0}, y{0, 3, 0}, minusX{-1, 0, 0};
    // A zero vector has no direction; the result is 0 instead of the NaN of 0/0.
    EXPECT_EQ(AngleBetween(&zero, &x), 0.0);
    EXPECT_EQ(AngleBetween(&x, &zero), 0.0);
    EXPECT_NEAR(AngleBetween(&x, &y), M_PI / 2, 1e-15);
    EXPECT_NEAR(AngleBetween(&x, &minusX), M_PI, 1e-15);
    EXPECT_EQ(AngleBetween(&x, &x), 0.0);
}

TEST(Photometry, SaturnRingTilt)
{
    const Vector3 north{0.0856116575103, 0.0735337181506, 0.99361131052};
    // The vector runs from the viewer to the planet, so a viewer above the north pole has it
    // opposite to north, and the tilt is positive.
    Vector3 fromNorth{-north.x * 5, -north.y * 5, -north.z * 5};  // viewpoint above the north pole
    EXPECT_NEAR(SaturnRingTilt(&fromNorth, 5.0), M_PI / 2, 1e-6);
    Vector3 inPlane;
    Vector3 z{0, 0, 1};
    // A cross product with north is perpendicular to it and so lies in the ring plane.
    VectorCross(&north, &z, &inPlane);
    EXPECT_NEAR(SaturnRingTilt(&inPlane, VectorLength(&inPlane)), 0.0, 1e-12);
    EXPECT_EQ(SaturnRingTilt(&inPlane, 0.0), 0.0);
    // Here the sine comes to 5/4.9, about 1.02, which must be limited to 1 before the arcsine.
    EXPECT_NEAR(SaturnRingTilt(&fromNorth, 4.9), M_PI / 2, 1e-6);  // a short length does not yield NaN
}

TEST(Photometry, MeeusVenusExample)
{
    // Astronomical Algorithms, example 41.a (Venus 1992 December 20): r 0.724604, delta 0.910947,
    // phase angle 72.96 degrees, illuminated fraction 0.647, magnitude -4.2.
    double i = 72.96 * kDegPhotometry;
    EXPECT_NEAR(IlluminatedFraction(i), 0.647, 5e-4);
    EXPECT_NEAR(VenusMagnitude(0.724604, 0.910947, i), -4.2, 0.05);
    EXPECT_EQ(IlluminatedFraction(0.0), 1.0);
}

TEST(Photometry, PlanetMagnitudesAtUnitDistancesAndZeroPhase)
{
    // With both distances 1 the term 5 log10(r delta) vanishes and leaves the constant. The later
    // rows add distance and phase; Saturn's negative tilt must dim and brighten as +0.3 would. The
    // comet row gives 5 + 2.386 + 3.010 = 10.396.
    struct Case {
        double magnitude, expected;
    } cases[] = {
        {SunMagnitude(1.0), -26.72},
        {SunMagnitude(10.0), -21.72},
        {MoonMagnitude(1, 1, 0.0), -12.74},
        {MoonMagnitude(1, 1, kPi), -2.5},
        {MercuryMagnitude(1, 1, 0), -0.42},
        {VenusMagnitude(1, 1, 0), -4.40},
        {EarthMagnitude(1, 1), -3.86},
        {MarsMagnitude(1, 1, 0), -1.52},
        {JupiterMagnitude(1, 1, 0), -9.40},
        {SaturnMagnitude(1, 1, 0, 0), -8.88},
        {UranusMagnitude(1, 1, 0), -7.19},
        {NeptuneMagnitude(1, 1), -6.87},
        {PlutoMagnitude(1, 1, 0), -1.01},
        {MarsMagnitude(1.5, 0.5, 10 * kDegPhotometry), -1.52 + 5 * log10(0.75) + 0.16},
        {JupiterMagnitude(5, 4, 10 * kDegPhotometry), -9.40 + 5 * log10(20) + 0.05},
        {SaturnMagnitude(9, 10, 5 * kDegPhotometry, -0.3),
         -8.88 + 5 * log10(90) + 0.22 - 2.60 * sin(0.3) + 1.25 * sin(0.3) * sin(0.3)},
        {CometMagnitude(2, 3, 5, 4), 5 + 5 * log10(3) + 10 * log10(2)},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.magnitude, c.expected, 1e-9);
}

TEST(Photometry, AsteroidAndSatelliteMagnitudes)
{
    // At zero phase G has no effect: 5 log10(2.5 * 1.6) adds 3.01.
    EXPECT_NEAR(AsteroidMagnitude(2.5, 1.6, 0.0, 3.34, 0.12), 3.34 + 5 * log10(4.0), 1e-12);
    // Opposition surge: the magnitude grows with phase, more for small G.
    double low = AsteroidMagnitude(2.5, 1.6, 20 * kDegPhotometry, 3.34, 0.0);
    double high = AsteroidMagnitude(2.5, 1.6, 20 * kDegPhotometry, 3.34, 0.5);
    EXPECT_GT(low, high);
    EXPECT_GT(high, 3.34 + 5 * log10(4.0));
    EXPECT_EQ(AsteroidMagnitude(2.5, 1.6, 20 * kDegPhotometry, 3.34, -1e9),
              kInfPhotometry);  // phase function not positive

    // Half lit at range 1000, the distance squared over the lit fraction is 1e6 / 0.5 = 2e6,
    // giving about 4.003.
    EXPECT_NEAR(SatelliteMagnitude(1000.0, M_PI / 2, 4.0), 4.0 - 15.75 + 2.5 * log10(2e6), 1e-12);
    // Both pi constants must give exactly infinity; a tiny leftover lit fraction would give a
    // finite magnitude.
    EXPECT_EQ(SatelliteMagnitude(1000.0, kPi, 4.0), kInfPhotometry);
    EXPECT_EQ(SatelliteMagnitude(1000.0, M_PI, 4.0), kInfPhotometry);
}

TEST(Photometry, MagnitudeConversions)
{
    EXPECT_NEAR(AbsoluteMagnitude(5.0, 10.0), 5.0, 1e-12);
    EXPECT_NEAR(AbsoluteMagnitude(0.03, 7.68), 0.03 - 5 * (log10(7.68) - 1), 1e-12);  // Vega
    EXPECT_NEAR(ApparentMagnitude(AbsoluteMagnitude(1.0, 123.0), 123.0), 1.0, 1e-12);
    // Unusable distances all give minus infinity here, whereas ApparentMagnitude below returns
    // plus infinity for an infinite or NaN distance.
    for (double d : {0.0, -1.0, kInfPhotometry, std::nan("")})
        EXPECT_EQ(AbsoluteMagnitude(1.0, d), -kInfPhotometry) << d;
    EXPECT_EQ(ApparentMagnitude(1.0, -0.0), -kInfPhotometry);
    EXPECT_EQ(ApparentMagnitude(1.0, 0.0), -kInfPhotometry);
    EXPECT_EQ(ApparentMagnitude(1.0, kInfPhotometry), kInfPhotometry);
    EXPECT_EQ(ApparentMagnitude(1.0, std::nan("")), kInfPhotometry);
    EXPECT_EQ(ApparentMagnitude(kInfPhotometry, 10.0), kInfPhotometry);

    EXPECT_NEAR(MagnitudeToFluxRatio(0.0, 5.0), 100.0, 1e-12);
    EXPECT_NEAR(MagnitudeToFluxRatio(5.0, 0.0), 0.01, 1e-15);
    // Two infinite magnitudes would subtract to NaN; the unlit first source decides, and the ratio
    // is 0.
    EXPECT_EQ(MagnitudeToFluxRatio(kInfPhotometry, kInfPhotometry), 0.0);
    EXPECT_EQ(MagnitudeToFluxRatio(kInfPhotometry, 3.0), 0.0);
    EXPECT_EQ(MagnitudeToFluxRatio(3.0, kInfPhotometry), kInfPhotometry);
    // An infinitely bright source outshines any other; any source vanishes against one.
    EXPECT_EQ(MagnitudeToFluxRatio(-kInfPhotometry, 3.0), kInfPhotometry);
    EXPECT_EQ(MagnitudeToFluxRatio(3.0, -kInfPhotometry), 0.0);
}

}  // namespace
