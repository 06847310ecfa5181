#include "CSkyMechanics.h"

#include "RotationModels.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(BodyFrames, EarthFrameTurnsTheZenithIntoTheObserversLongitude)
{
    CSkyMechanics sky(nullptr);
    const double lon = 1.2, lat = 0.6;
    sky.setLocation(lon, lat, 0.0);
    sky.setJulianDate(2459000.3);
    Matrix3 M;
    ASSERT_TRUE(sky.bodyFrameMatrix(30, 3, 0, 0.0, false, &M));
    // The zenith of the place: the local mean sidereal time on the true equator of date.
    Vector3 zenith;
    SphericalToCartesian(&zenith, NormalizeAngle2Pi(sky.greenwichSiderealTime() + lon), lat, 1.0);
    MatrixTransform(&sky.dateToJ2000(), &zenith);
    MatrixTransform(&M, &zenith);
    double l, b, r;
    CartesianToSpherical(&zenith, &l, &b, &r);
    EXPECT_NEAR(l, lon, 1e-9);
    EXPECT_NEAR(b, lat, 1e-9);
}

TEST(BodyFrames, JupiterKeepsTheGreatRedSpotAtOneLongitude)
{
    CSkyMechanics chart(nullptr);
    chart.setJulianDate(2460000.5);
    Matrix3 a, b;
    chart.setJupiterGRSLongitudeOverride(30.0f);
    ASSERT_TRUE(chart.bodyFrameMatrix(30, 5, 0, 4.5, true, &a));
    chart.setJupiterGRSLongitudeOverride(390.0f + 20.0f);  // reduced to 50 degrees
    ASSERT_TRUE(chart.bodyFrameMatrix(30, 5, 0, 4.5, true, &b));
    // Both frames share the pole; the second meridian lags the first by the 20 degrees the spot moved.
    Vector3 pole = {0, 0, 1}, poleA = pole, poleB = pole;
    MatrixTransformTransposed(&a, &poleA);
    MatrixTransformTransposed(&b, &poleB);
    EXPECT_NEAR(AngularSeparation(&poleA, &poleB), 0.0, 1e-12);
    Vector3 x = {1, 0, 0};
    MatrixTransformTransposed(&a, &x);  // body-frame x of the first frame in J2000
    MatrixTransform(&b, &x);  // ... in the second frame
    double l, lat, r;
    CartesianToSpherical(&x, &l, &lat, &r);
    EXPECT_NEAR(NormalizeAnglePi(l), 20.0 * kDegToRad, 1e-6);
}

TEST(BodyFrames, BodiesWithoutAModelHaveNoFrame)
{
    CSkyMechanics sky(nullptr);
    Matrix3 M;
    EXPECT_FALSE(sky.bodyFrameMatrix(34, 0, 0, 1.0, true, &M));  // a comet
    EXPECT_FALSE(sky.bodyFrameMatrix(33, 0, 999999, 1.0, true, &M));
    EXPECT_TRUE(sky.bodyFrameMatrix(31, 802, 0, 30.0, true, &M));  // Nereid turns with Triton
    double ra, dec, w, rate;
    sky.satelliteRotation(555, &ra, &dec, &w, &rate, 2451545.0);
    EXPECT_EQ(ra, 0.0);
    EXPECT_EQ(rate, 0.0);
}
