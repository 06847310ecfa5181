// The observer away from the Earth's surface: on another body, in orbit about it, far from the
// Sun; and who owns the home object.
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyMechanics.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The chart with its home-object operations at hand.
class HomeChart : public CSkyMechanics {
public:
    HomeChart() : CSkyMechanics(nullptr) {}
    void adopt(CSkyObject* object, bool resident) { adoptHomeObject(object, resident); }
    void keep() { keepObserverAtNewHome(); }
};

// A body whose end is counted, to see who deletes it.
class CountedPlanet : public CPlanet {
public:
    explicit CountedPlanet(int* ends) : CPlanet(kTypePlanet), ends_(ends) {}
    ~CountedPlanet() override { ++*ends_; }

private:
    int* ends_;
};

std::unique_ptr<CSkyObject> Body(int type, int number, int primary, float diameter)
{
    std::unique_ptr<CSkyObject> object(CreateSkyObject(type));
    CPlanet* body = AsPlanet(object.get());
    body->setNumber(number);
    body->setPrimary(primary);
    body->setDiameter(diameter);
    return object;
}

}  // namespace

TEST(HomeObject, StandingOnMarsInTheHorizonSystem)
{
    HomeChart sky;
    sky.setJulianDate(2460200.5);
    auto mars = Body(30, 4, 0, 6779.0f);
    sky.adopt(mars.get(), true);
    sky.setLocation(1.0, 0.3, 2000.0);
    EXPECT_FALSE(sky.usesDefaultHome());
    EXPECT_FALSE(sky.observerIsOnEarth());
    EXPECT_FALSE(sky.observerIsOnMoon());

    Vector3 centre;
    sky.planetPosition(4, &centre, nullptr, sky.dynamicalJulianDate());
    const double fromCentre = VectorDistance(&sky.observerPosition(), &centre) * kKmPerAU;
    EXPECT_NEAR(fromCentre, 6779.0 / 2 + 2.0, 1e-3);

    // The zenith points away from Mars's centre, and Mars's frame holds the place's longitude.
    Vector3 up = {0, 0, 1}, out;
    MatrixTransformTransposed(&sky.horizonMatrix(), &up);
    VectorSubtract(&sky.observerPosition(), &centre, &out);
    VectorNormalize(&out);
    EXPECT_NEAR(AngularSeparation(&up, &out), 0.0, 1e-9);
    Matrix3 frame;
    ASSERT_TRUE(sky.bodyFixedMatrix(mars.get(), &frame, false));
    Vector3 local = out;
    MatrixTransform(&frame, &local);
    double lon, lat, r;
    CartesianToSpherical(&local, &lon, &lat, &r);
    EXPECT_NEAR(lon, 1.0, 1e-9);
    EXPECT_NEAR(lat, 0.3, 1e-9);

    // The Earth seen from there: as far as the two planets are apart.
    auto earth = Body(30, 3, 0, 12742.0f);
    sky.setLightTimeOn(false);
    sky.computeObject(earth.get());
    Vector3 e;
    sky.planetPosition(3, &e, nullptr, sky.dynamicalJulianDate());
    const Vector3 observer = sky.observerPosition();
    EXPECT_NEAR(earth->getDistance(), VectorDistance(&e, &observer), 1e-12);
}

TEST(HomeObject, OrbitViewpointAtTheOffset)
{
    HomeChart sky;
    sky.setJulianDate(2460200.5);
    sky.setDisplayCoordSystem(kCoordEcliptic);
    auto jupiter = Body(30, 5, 0, 139820.0f);
    sky.adopt(jupiter.get(), true);
    sky.setFollowHomeObject(false);
    sky.setHomeOffset(0.0, kHalfPi, 0.01);  // above the ecliptic north pole

    Vector3 centre;
    sky.planetPosition(5, &centre, nullptr, sky.dynamicalJulianDate());
    Vector3 offset;
    VectorSubtract(&sky.observerPosition(), &centre, &offset);
    EXPECT_NEAR(VectorLength(&offset), 0.01, 1e-12);
    sky.convertVector(kCoordFundamental, kCoordEcliptic, &offset, &offset);
    EXPECT_NEAR(offset.z, 0.01, 1e-12);

    // Jupiter seen from there lies 0.01 AU below, toward the ecliptic's south pole.
    sky.setLightTimeOn(false);
    sky.computeObject(jupiter.get());
    EXPECT_NEAR(jupiter->getDistance(), 0.01, 1e-9);
    // Its apparent magnitude follows its distance from the observer.
    EXPECT_LT(jupiter->getMagnitude(), -10.0f);
}

TEST(HomeObject, ANewHomeKeepsTheObserverInPlace)
{
    HomeChart sky;
    sky.setJulianDate(2460200.5);
    sky.setDisplayCoordSystem(kCoordFundamental);
    const Vector3 before = sky.observerPosition();
    auto saturn = Body(30, 6, 0, 116460.0f);
    sky.adopt(saturn.get(), true);
    sky.keep();
    EXPECT_NEAR(VectorDistance(&sky.observerPosition(), &before), 0.0, 1e-12);
    Vector3 home;
    sky.planetPosition(6, &home, nullptr, sky.dynamicalJulianDate());
    EXPECT_NEAR(sky.homeOffsetDistance(), VectorDistance(&before, &home), 1e-6);

    // Following the home object: the offset turns with Saturn's motion about the Sun.
    const double lon = sky.homeOffsetLon();
    sky.setJulianDate(2460200.5 + 100.0);
    EXPECT_NE(sky.homeOffsetLon(), lon);
    EXPECT_TRUE(std::isfinite(sky.homeTrackLon()));
}

TEST(HomeObject, FarFromTheSunStarsShiftAndChangeBrightness)
{
    HomeChart sky;
    sky.setJulianDate(2460200.5);
    sky.setDisplayCoordSystem(kCoordFundamental);
    sky.setAberrationOn(false);
    sky.setProperMotionOn(false);
    auto sun = Body(30, 0, 0, 1392000.0f);
    sky.adopt(sun.get(), true);
    sky.setHomeOffset(0.0, 0.0, 1000.0);
    EXPECT_FALSE(sky.observerFarFromSun());  // 1000 AU is not beyond the limit
    sky.setHomeOffsetDistance(1001.0);
    ASSERT_TRUE(sky.observerFarFromSun());

    // A star 1 parsec away in the direction of the observer comes 1001 AU closer.
    const Vector3 u = {1, 0, 0};
    Vector3 d;
    double g, m;
    ASSERT_TRUE(sky.catalogApparentPlace(&u, nullptr, 1.0, 5.0, 0.01, nullptr, true, &d, &g, &m));
    const double closer = 1.0 - 1001.0 * kParsecsPerAU;
    EXPECT_NEAR(g, closer, 1e-12);
    EXPECT_NEAR(m, 5.0 + 5.0 * log10(closer), 1e-9);
    // The floor of a faint-star pass: a star of exactly that flux passes once it is nearer.
    sky.setStarFluxFloor(0.01);
    EXPECT_TRUE(sky.catalogApparentPlace(&u, nullptr, 1.0, 5.0, 0.01, nullptr, true, &d, &g, &m));
    const Vector3 behind = {-1, 0, 0};
    EXPECT_FALSE(sky.catalogApparentPlace(&behind, nullptr, 1.0, 5.0, 0.01, nullptr, true, &d, &g, &m));
}

TEST(HomeObject, AnOwnedHomeIsDeletedWhenReplacedAndWithTheChart)
{
    int ends = 0;
    {
        HomeChart sky;
        auto* first = new CountedPlanet(&ends);
        first->setNumber(4);
        sky.adopt(first, false);  // not resident: the chart owns it
        auto* second = new CountedPlanet(&ends);
        second->setNumber(5);
        sky.adopt(second, false);
        EXPECT_EQ(ends, 1);
        sky.adopt(nullptr, false);  // back to the Earth's surface
        EXPECT_EQ(ends, 2);
        EXPECT_TRUE(sky.usesDefaultHome());
        sky.adopt(new CountedPlanet(&ends), false);
    }
    EXPECT_EQ(ends, 3);
}

TEST(HomeObject, BeneathAnEarthSatelliteTheZenithPointsAtIt)
{
    HomeChart sky;
    const double epoch = 2488069.5;  // 2100, a century of precession from J2000
    std::unique_ptr<CSkyObject> object(CreateSkyObject(kTypeSatellite));
    CSatellite* satellite = AsSatellite(object.get());
    SatelliteElements elements = {};
    elements.epoch = epoch;
    elements.meanMotion = 15.5 * 6.2831853 / 1440.0;
    elements.eccentricity = 0.0005;
    elements.inclination = 0.9;
    elements.ascendingNode = 2.0;
    elements.argumentOfPerigee = 1.0;
    elements.meanAnomaly = 0.5;
    satellite->setElements(&elements);
    satellite->setPrimary(3);
    sky.setJulianDate(epoch + 0.1);
    sky.adopt(object.get(), true);
    sky.setLocation(0.0, 0.0, 0.0);

    Vector3 earth, place;
    sky.planetPosition(3, &earth, nullptr, sky.dynamicalJulianDate());
    sky.objectHeliocentricPosition(object.get(), &place, nullptr, sky.dynamicalJulianDate());
    Vector3 geocentric, zenith = {0, 0, 1};
    VectorSubtract(&place, &earth, &geocentric);
    VectorNormalize(&geocentric);
    MatrixTransformTransposed(&sky.horizonMatrix(), &zenith);
    // Geodetic and geocentric verticals differ by at most 0.19 degrees.
    EXPECT_LT(AngularSeparation(&zenith, &geocentric) * kRadToDeg, 0.2);
}
