#include "CPlanet.h"
#include "CSkyMechanics.h"
#include "SkyObjects.h"

#include "Photometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr double kSunDiameterKm = 1392000.0;

Matrix3 Identity()
{
    Matrix3 m;
    MatrixIdentity(&m);
    return m;
}

}  // namespace

TEST(Surfaces, PointFacingTheObserverAndItsAntipode)
{
    CSkyMechanics sky(nullptr);
    sky.setAberrationOn(false);
    // A body 2 AU from the observer along +x of J2000, turned about z by 30 degrees.
    const Vector3 offset = {2.0, 0.0, 0.0};
    Vector3 C;
    VectorAdd(&sky.observerPosition(), &offset, &C);
    Matrix3 M;
    RotationMatrix(&M, 1, 2, 30.0 * kDegToRad);
    const double sphere[3] = {0, 0, 0}, oblate[3] = {0, 0, 0.1};
    const double R = 1e-3;

    // The body-frame vector toward the observer: -x of J2000 carried into the body frame.
    Vector3 toward = {-1, 0, 0}, away = {1, 0, 0};
    MatrixTransform(&M, &toward);
    MatrixTransform(&M, &away);
    Vector3 direction;
    double distance;
    EXPECT_TRUE(sky.surfacePoint(&C, &M, sphere, &toward, false, &direction, &distance, R));
    EXPECT_NEAR(distance, 2.0 - R, 1e-12);
    EXPECT_FALSE(sky.surfacePoint(&C, &M, sphere, &away, false, &direction, &distance, R));
    EXPECT_NEAR(distance, 2.0 + R, 1e-12);

    // Without flattening the ellipsoid is the sphere; with it a pole comes closer to the centre.
    Vector3 tilted = {0.3, 0.4, sqrt(1 - 0.25)}, d1, d2;
    double r1, r2;
    const bool f1 = sky.surfacePoint(&C, &M, sphere, &tilted, true, &d1, &r1, R);
    const bool f2 = sky.surfacePoint(&C, &M, sphere, &tilted, false, &d2, &r2, R);
    EXPECT_EQ(f1, f2);
    EXPECT_DOUBLE_EQ(r1, r2);
    EXPECT_NEAR(AngularSeparation(&d1, &d2), 0.0, 1e-15);
    Vector3 pole = {0, 0, 1};
    Vector3 p1, p2;
    sky.surfacePoint(&C, &M, sphere, &pole, true, &p1, &r1, R);
    sky.surfacePoint(&C, &M, oblate, &pole, true, &p2, &r2, R);
    EXPECT_NEAR(AngularSeparation(&p1, &p2), 0.1 * R / 2.0, 1e-9);
}

TEST(Surfaces, RaySphereIntersection)
{
    const Vector3 C = {10, 0, 0}, O = {0, 0, 0};
    const Vector3 straight = {1, 0, 0}, grazing = {10 / sqrt(101.0), 1 / sqrt(101.0), 0}, backward = {-1, 0, 0};
    double t, projection;
    ASSERT_TRUE(RaySphereIntersect(&C, &O, &straight, &t, &projection, 1.0));
    EXPECT_DOUBLE_EQ(t, 9.0);
    EXPECT_DOUBLE_EQ(projection, 10.0);
    // A ray passing beside the sphere misses, keeping its projection; a ray pointing away misses
    // with projection 0; a ray that touches with a zero discriminant misses.
    EXPECT_FALSE(RaySphereIntersect(&C, &O, &grazing, &t, &projection, 0.99));
    EXPECT_GT(projection, 0.0);
    EXPECT_FALSE(RaySphereIntersect(&C, &O, &backward, &t, &projection, 1.0));
    EXPECT_EQ(projection, 0.0);
    const Vector3 side = {0, 1, 0}, centre = {3, 4, 0};
    EXPECT_FALSE(RaySphereIntersect(&centre, &O, &side, &t, &projection, 3.0));
}

TEST(Surfaces, EclipsedFraction)
{
    // A point 1 AU from the Sun behind a body of the Sun's size at 0.5 AU: the disc is covered.
    const Vector3 P = {1, 0, 0}, body = {0.5, 0, 0};
    EXPECT_EQ(EclipsedFraction(&P, &body, kSunDiameterKm, kSunDiameterKm), 1.0);
    // A small body in front of the centre hides its share e / (c + s).
    const Vector3 small = {0.99, 0, 0};
    const double e = AngularRadius(12742.0 / 299195740.0, 0.01), s = AngularRadius(kSunDiameterKm / 299195740.0, 1);
    EXPECT_NEAR(EclipsedFraction(&P, &small, 12742.0, kSunDiameterKm), e / s, 1e-12);
    // At a separation of e + s nothing is hidden.
    const Vector3 aside = {1.0 - 0.01 * cos(0.05), 0.01 * sin(0.05), 0};
    EXPECT_EQ(EclipsedFraction(&P, &aside, 12742.0, kSunDiameterKm), 0.0);
}

TEST(Surfaces, OblateSurfaceCosine)
{
    const Matrix3 M = Identity();
    const Vector3 d = {sqrt(0.5), 0, sqrt(0.5)}, w = {0, 0, 1};
    EXPECT_DOUBLE_EQ(OblateSurfaceCosine(&d, &M, &w, 0.0), sqrt(0.5));
    // Flattening tilts the normal toward the pole.
    EXPECT_GT(OblateSurfaceCosine(&d, &M, &w, 0.1), sqrt(0.5));
}

TEST(Surfaces, RayHitsComeBackToTheSurfacePointsOfABody)
{
    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2460300.5);
    std::unique_ptr<CSkyObject> jupiter(CreateSkyObject(30));
    AsPlanet(jupiter.get())->setNumber(5);
    AsPlanet(jupiter.get())->setDiameter(139820.0f);
    // Without aberration the drawn points and the body's centre lie exactly on one sphere.
    sky.setAberrationOn(false);
    sky.computeObject(jupiter.get());
    const double R = sky.objectRadiusAU(jupiter.get());

    // A point on the near side: the ray toward it meets the sphere there again.
    int checked = 0;
    for (double lon = 0.0; lon < kTwoPi; lon += 0.5) {
        for (double lat = -1.2; lat <= 1.2; lat += 0.4) {
            Vector3 direction;
            if (!sky.planetSurfacePointLonLat(jupiter.get(), false, &direction, lon, lat, R)) continue;
            double hitLon, hitLat;
            VectorNormalize(&direction);
            ASSERT_TRUE(sky.rayHitPlanetLonLat(&direction, jupiter.get(), &hitLon, &hitLat));
            EXPECT_NEAR(NormalizeAnglePi(hitLon - lon), 0.0, 1e-5);
            EXPECT_NEAR(hitLat, lat, 1e-5);
            checked++;
        }
    }
    EXPECT_GT(checked, 10);

    // A ray well beside the body misses.
    double u[3];
    jupiter->getPosition(u);
    Vector3 beside = {u[0] + 0.01, u[1], u[2]};
    VectorNormalize(&beside);
    Vector3 hit;
    EXPECT_FALSE(sky.rayHitOnPlanet(&beside, jupiter.get(), &hit));
}
