// Sky objects through the mechanics: the solar-system pipeline, stamps, switches, Earth satellites,
// stars from catalogue records and the dispatch of computeObject.
#include "CPlanet.h"
#include "CSatellite.h"
#include "CSkyMechanics.h"
#include "CStar.h"
#include "MinorBodyOrbits.h"
#include "ObjectRoundTrip.h"
#include "RecordFixture.h"
#include "SatelliteElementSets.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

ObjectPtr MakeBody(int type, int number, int primary, float diameter)
{
    ObjectPtr object = MakeObject(type);
    CPlanet* body = AsPlanet(object.get());
    body->setNumber(number);
    body->setPrimary(primary);
    body->setDiameter(diameter);
    return object;
}

Vector3 Direction(CSkyObject* object)
{
    double p[3];
    object->getPosition(p);
    return {p[0], p[1], p[2]};
}

Vector3 Heliocentric(CSkyObject* object)
{
    double p[3];
    AsPlanet(object)->getHeliocentricPosition(p);
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(MechanicsObjects, PlanetsAndTheMoonThroughThePipeline)
{
    CSkyMechanics sky(nullptr);
    sky.setLocation(0.2, 0.7, 100.0);
    sky.setJulianDate(2460100.3);
    struct Case {
        int type, number, primary;
        float diameter;
    };
    for (const Case& c :
         {Case{30, 4, 0, 6779.0f}, Case{30, 6, 0, 116460.0f}, Case{31, 301, 3, 3474.8f}, Case{30, 0, 0, 1392000.0f}}) {
        ObjectPtr object = MakeBody(c.type, c.number, c.primary, c.diameter);
        sky.computeObject(object.get());
        CSkyMechanics::BodyPlace place;
        sky.bodyApparentPlace(c.type, c.number, c.primary, nullptr, nullptr, &place);
        const Vector3 direction = Direction(object.get());
        EXPECT_NEAR(AngularSeparation(&direction, &place.direction), 0.0, 1e-12) << c.number;
        EXPECT_DOUBLE_EQ(object->getDistance(), place.distance);
        EXPECT_EQ(object->getComputeKey(), sky.stateStamp());
        const double magnitude =
            CSkyMechanics::BodyMagnitude(c.type, c.number, VectorLength(&place.position), place.distance,
                                         sky.phaseAngle(&place.position), INFINITY, INFINITY, &place.direction);
        EXPECT_FLOAT_EQ(object->getMagnitude(), static_cast<float>(magnitude)) << c.number;
        // Every one of these has a rotation model: the body frame is set.
        Matrix3 M;
        AsPlanet(object.get())->getOrientation(&M);
        EXPECT_NE(M.m[0][0], 1.0) << c.number;
    }
}

TEST(MechanicsObjects, MagnitudesAndValidity)
{
    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2460100.3);
    ObjectPtr venus = MakeBody(30, 2, 0, 12104.0f);
    sky.computeObject(venus.get());
    EXPECT_LT(venus->getMagnitude(), -3.0f);
    EXPECT_GT(venus->getMagnitude(), -5.0f);

    // Outside its validity interval a body keeps its place but cannot be seen.
    AsPlanet(venus.get())->setValidity(2400000.5, 2450000.5);
    sky.computeObject(venus.get());
    EXPECT_TRUE(std::isinf(venus->getMagnitude()));
    EXPECT_TRUE(std::isfinite(venus->getDistance()));

    // A body of another number has no formula.
    ObjectPtr unknown = MakeBody(30, 12, 0, 100.0f);
    sky.computeObject(unknown.get());
    EXPECT_TRUE(std::isinf(unknown->getMagnitude()));
}

TEST(MechanicsObjects, LightTimeSwitch)
{
    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2460100.3);
    ObjectPtr jupiter = MakeBody(30, 5, 0, 139820.0f);
    sky.setLightTimeOn(false);
    sky.computeObject(jupiter.get());
    Vector3 now;
    sky.planetPosition(5, &now, nullptr, sky.dynamicalJulianDate());
    const Vector3 geometric = Heliocentric(jupiter.get());
    EXPECT_EQ(geometric.x, now.x);

    // On: one retarded evaluation at the light time of the geometric distance.
    sky.setLightTimeOn(true);
    sky.computeObject(jupiter.get());
    const double tau = kLightDaysPerAU * VectorDistance(&now, &sky.observerPosition());
    Vector3 retarded;
    sky.planetPosition(5, &retarded, nullptr, sky.dynamicalJulianDate() - tau);
    const Vector3 stored = Heliocentric(jupiter.get());
    EXPECT_DOUBLE_EQ(stored.x, retarded.x);
    EXPECT_DOUBLE_EQ(stored.y, retarded.y);
}

TEST(MechanicsObjects, EarthSatelliteModelWithinThirtyDaysThenTwoBody)
{
    CSkyMechanics sky(nullptr);
    ObjectPtr object = MakeObject(35);
    CSatellite* satellite = AsSatellite(object.get());
    const SatelliteElements elements =
        MakeSatelliteElements(2460100.5, 51.64, 120.0, 0.0005, 90.0, 270.0, 15.5, 0.0001);
    satellite->setElements(&elements);
    satellite->setPrimary(3);

    // 29.9 days from the epoch: the orbit model, carried from its own frame (the satellite
    // places test checks the rotation against an independent reduction).
    const double t1 = elements.epoch + 29.9 + sky.deltaT();
    sky.setJulianDate(elements.epoch + 29.9);
    Vector3 pos, vel;
    sky.satelliteState(satellite, &pos, &vel, t1);
    SatelliteElements copy = elements;
    SGP4State state = {};
    double p[3], v[3];
    SGP4Propagate(&copy, p, v, &state, SatelliteMinutesSinceEpochFromDynamical(t1, sky.deltaT(), elements.epoch));
    Vector3 expected = {p[0], p[1], p[2]};
    VectorScale(&expected, 6378.135 / kKmPerAU);
    Matrix3 frame;
    sky.satelliteFrameToJ2000At(t1, &frame);
    MatrixTransform(&frame, &expected);
    EXPECT_NEAR(VectorDistance(&pos, &expected) * kKmPerAU, 0.0, 1e-3);  // a metre
    EXPECT_NEAR(VectorLength(&pos) * kKmPerAU, 6378.0 + 420.0, 60.0);

    // 30 days and more: two-body motion on the mean elements, as it comes.
    const double t2 = elements.epoch + 31.0 + sky.deltaT();
    sky.satelliteState(satellite, &pos, &vel, t2);
    double a, e, i, w, node, M, n, gm;
    SatelliteSecularElements(&elements, &a, &e, &i, &w, &node, &M, &n,
                             SatelliteMinutesSinceEpochFromDynamical(t2, sky.deltaT(), elements.epoch));
    Vector3 kepler, keplerVelocity;
    KeplerState(&kepler, &keplerVelocity, &gm, a * (1 - e) * 6378.135 / kKmPerAU, e, i, w, node, M, n * 1440.0);
    EXPECT_NEAR(VectorDistance(&pos, &kepler) * kKmPerAU, 0.0, 1e-3);

    // Through the pipeline the satellite sits about 400 km from the Earth's centre.
    sky.computeObject(object.get());
    Vector3 earth;
    sky.planetPosition(3, &earth, nullptr, sky.dynamicalJulianDate());
    const Vector3 helio = Heliocentric(object.get());
    EXPECT_NEAR(VectorDistance(&helio, &earth) * kKmPerAU, 6378.0 + 420.0, 60.0);
}

TEST(MechanicsObjects, StarFromItsCatalogueRecord)
{
    RecordFixture r(false);
    Vector3 d;
    SphericalToCartesian(&d, 1.7677944, -0.2917439, 1);
    r.put<uint8_t>(1).put<int8_t>(0).put<int8_t>(0);
    r.putAll<float>({static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)});
    r.putAll<float>({-2.7e-6f, -1.3e-6f, -5.9e-6f});
    r.put<int16_t>(-146).put<int16_t>(-146).put<float>(2.64f).put<float>(-5.5f).text("A1V");
    ObjectPtr object = MakeObject(1);
    ASSERT_EQ(object->readRecord(r.data(), r.size(), false), r.size());

    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2460100.3);
    sky.computeObject(object.get());
    EXPECT_EQ(object->getComputeKey(), sky.stateStamp());
    const Vector3 direction = Direction(object.get());
    EXPECT_LT(AngularSeparation(&direction, &d) * kRadToArcsec, 55.0);  // 23 years of motion and aberration
    EXPECT_NEAR(object->getMagnitude(), -1.46, 1e-3);
    EXPECT_NEAR(object->getDistance(), 2.64, 1e-4);

    // Rejected by the floor of a faint-star pass: no place, the current stamp.
    sky.setStarFluxFloor(1e6);
    sky.setJulianDate(2460100.4);
    sky.computeObject(object.get());
    EXPECT_TRUE(std::isinf(object->getMagnitude()));
    EXPECT_TRUE(std::isinf(Direction(object.get()).x));
    EXPECT_EQ(object->getComputeKey(), sky.stateStamp());
}

TEST(MechanicsObjects, RadiusAltitudeAndInvalidation)
{
    CSkyMechanics chart(nullptr);
    CSkyMechanics& sky = chart;
    ObjectPtr big = MakeBody(30, 5, 0, 299195740.0f);
    EXPECT_NEAR(sky.CSkyMechanics::objectRadiusAU(big.get()), 1.0, 1e-7);  // a float diameter
    EXPECT_TRUE(std::isinf(sky.CSkyMechanics::objectRadiusAU(nullptr)));

    // The altitude of a body not yet computed computes it first.
    sky.setLocation(0.0, 0.9, 0.0);
    sky.setJulianDate(2460100.5);
    ObjectPtr sun = MakeBody(30, 0, 0, 1392000.0f);
    sky.invalidateObject(sun.get());
    EXPECT_TRUE(std::isinf(sun->getDistance()));
    const double h = sky.altitude(sun.get());
    EXPECT_TRUE(std::isfinite(sun->getDistance()));
    EXPECT_GT(h, -kHalfPi);
    EXPECT_LT(h, kHalfPi);

    // Objects of other kinds are left as they are.
    ObjectPtr constellation = MakeObject(40);
    sky.computeObject(constellation.get());
    sky.computeObject(nullptr);
    EXPECT_NE(constellation->getComputeKey(), sky.stateStamp());
}

TEST(MechanicsObjects, SupernovaFollowsItsLightCurve)
{
    RecordFixture r(false);
    r.put<uint8_t>(7).put<int8_t>(0).put<int8_t>(0);
    r.putAll<float>({0.0f, 0.6f, 0.8f}).putAll<float>({0.0f, 0.0f, 0.0f});
    r.put<int16_t>(1200).put<int16_t>(1200).put<float>(INFINITY).put<float>(0.0f).text("");
    r.put<int16_t>(2000).put<int16_t>(1200).put<float>(0.0f).put<float>(8000.0f).text("II-P");
    ObjectPtr object = MakeObject(7);
    ASSERT_EQ(object->readRecord(r.data(), r.size(), false), r.size());

    CSkyMechanics sky(nullptr);
    sky.setJulianDate(2451545.0 + 8000.0 - 10.0);  // ten days before maximum
    sky.computeObject(object.get());
    EXPECT_NEAR(object->getMagnitude(), 12.0 + 20.0 * 10.0 / 15.0, 1e-4);
    sky.setJulianDate(2451545.0 + 8000.0 + 400.0);
    sky.computeObject(object.get());
    EXPECT_TRUE(std::isinf(object->getMagnitude()));
    EXPECT_TRUE(std::isfinite(Direction(object.get()).x));
}

// A frame shares each body's state per date (the observer's Earth with the Moon, a planet with its
// moons) and forgets it when the date changes: every place equals, bit for bit, the place of the
// body computed alone on a chart of its own, whatever the order.
TEST(MechanicsObjects, SharedStatesGiveEachBodyItsOwnPlace)
{
    struct Body {
        int type, number, primary;
        float diameter;
    } bodies[] = {{31, 301, 3, 3474.8f}, {31, 501, 5, 3643.2f}, {30, 5, 0, 139820.0f}, {30, 0, 0, 1392000.0f},
                  {31, 606, 6, 5149.5f}, {30, 6, 0, 116460.0f}, {30, 3, 0, 12742.0f},  {30, 9, 0, 2376.6f}};
    CSkyMechanics frame(nullptr);
    frame.setLocation(-2.7134, 0.3460, 4205.0);
    std::vector<ObjectPtr> objects;
    for (const Body& b : bodies) objects.push_back(MakeBody(b.type, b.number, b.primary, b.diameter));
    for (double jd : {2460676.41, 2460676.41 + 1.0 / 86400.0, 2461000.2}) {
        frame.setJulianDate(jd);
        for (auto& object : objects) frame.computeObject(object.get());
        for (size_t i = 0; i < objects.size(); i++) {
            CSkyMechanics alone(nullptr);
            alone.setLocation(-2.7134, 0.3460, 4205.0);
            alone.setJulianDate(jd);
            ObjectPtr single = MakeBody(bodies[i].type, bodies[i].number, bodies[i].primary, bodies[i].diameter);
            alone.computeObject(single.get());
            double a[3], b[3], va[3], vb[3];
            objects[i]->getPosition(a);
            single->getPosition(b);
            AsPlanet(objects[i].get())->getHeliocentricVelocity(va);
            AsPlanet(single.get())->getHeliocentricVelocity(vb);
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(a[k], b[k]) << "body " << bodies[i].number << " at " << jd;
                EXPECT_EQ(va[k], vb[k]) << "body " << bodies[i].number << " at " << jd;
            }
            EXPECT_EQ(objects[i]->getMagnitude(), single->getMagnitude()) << bodies[i].number;
        }
    }
}
