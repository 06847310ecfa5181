// The mechanics with a sky database: primaries taken from the database and recomputed only when
// stale, the home object by reference and after the purge of its region, visiting objects.
#include "CPlanet.h"
#include "CSettings.h"
#include "CSkyDatabase.h"
#include "CSkyDataFile.h"
#include "CSkyDataRegion.h"
#include "CSkyDataWriter.h"
#include "CSkyMechanics.h"
#include "SkyObjectID.h"
#include "SkyObjects.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Writes a small solar-system file to a temporary folder, opens it through a database and runs the
// mechanics on the objects that database hands out. The fixture repeats this for each test, so
// changes a test makes to a body's position or validity don't reach the next one. Objects are
// found by ID or number, and the mechanics and the test then share the same instances. Most checks
// set a date, compute an object and compare its compute key with the chart's state stamp.
struct BodyRow {
    int type, number, primary;
    float diameter;
};

// The Sun and planets in records 0 to 9 of the root, the Moon in record 10; a comet in region 1.
constexpr BodyRow kRoot[] = {{30, 0, 0, 1392000.0f}, {30, 1, 0, 4879.0f},   {30, 2, 0, 12104.0f},  {30, 3, 0, 12742.0f},
                             {30, 4, 0, 6779.0f},    {30, 5, 0, 139820.0f}, {30, 6, 0, 116460.0f}, {30, 7, 0, 50724.0f},
                             {30, 8, 0, 49244.0f},   {30, 9, 0, 2376.6f},   {31, 301, 3, 3474.8f}};

class MechanicsDatabase : public ::testing::Test {
protected:
    MechanicsDatabase()
    {
        folder_ = testpaths::MakeTemporaryFolder("skymech");
        CSkyDataWriter writer;
        const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
        writer.addRegion(0, -27, 30, lo, hi);
        writer.addRegion(1, 5, 15, lo, hi);
        for (const BodyRow& row : kRoot) addBody(writer, 0, row);
        // The comet sits alone in region 1, so unloading that region leaves the Sun, planets and
        // Moon loaded. It is record 0 there, which idOf(1, 0) relies on.
        addBody(writer, 1, {34, 2, 0, 4.8f});
        // A constructor cannot use the ASSERT_ macros, which return from the function, so a failed
        // write is recorded and the setup carries on.
        EXPECT_TRUE(writer.write((folder_ + "/SolarSystem.skydat").c_str(), CSkyDataWriter::ByteOrder::kLittle,
                                 CSkyDataWriter::Form::kSingleFile));
        database_ = std::make_unique<CSkyDatabase>(folder_.c_str());
        file_ = database_->openSolarSystemFile("SolarSystem.skydat", true);
        sky_ = std::make_unique<CSkyMechanics>(database_.get());
    }
    ~MechanicsDatabase() override
    {
        // The mechanics holds a raw pointer to the database and goes first. Both are released by
        // hand because members are otherwise destroyed after this body, when the folder would
        // already be gone.
        sky_.reset();
        database_.reset();
        std::filesystem::remove_all(folder_);
    }
    static void addBody(CSkyDataWriter& writer, uint32_t region, const BodyRow& row)
    {
        std::unique_ptr<CSkyObject> object(CreateSkyObject(row.type));
        CPlanet* body = AsPlanet(object.get());
        body->setNumber(row.number);
        body->setPrimary(row.primary);
        body->setDiameter(row.diameter);
        body->setName(row.type == 34 ? "Encke" : "Body");
        EXPECT_GE(writer.addObject(region, object.get()), 0);
    }
    // The index is the order in which bodies were added to the region. In the root it equals the
    // planet number for 0 to 9, but the Moon, number 301, is index 10.
    SkyObjectID idOf(uint32_t region, uint16_t index)
    {
        SkyObjectID id;
        database_->fillSkyObjectID(&id, kSolarSystemFile, region, index, 0, "", 0);
        return id;
    }

    std::string folder_;
    std::unique_ptr<CSkyDatabase> database_;
    // Obtained from the database and not deleted here; invalid once database_ is reset.
    CSkyDataFile* file_ = nullptr;
    std::unique_ptr<CSkyMechanics> sky_;
};

// Reads the stored position without computing it, so the body must have been computed or placed by
// hand beforehand.
Vector3 Helio(CPlanet* body)
{
    double p[3];
    body->getHeliocentricPosition(p);
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST_F(MechanicsDatabase, PrimaryIsComputedOnlyWhenItsStampIsStale)
{
    ASSERT_NE(file_, nullptr);
    CPlanet* moon = database_->getMoon();
    CPlanet* earth = database_->getEarth();
    ASSERT_NE(moon, nullptr);
    ASSERT_EQ(database_->getPrimaryBody(moon), earth);
    sky_->setJulianDate(2460300.5);
    // Without light time the Earth and Moon are both taken at the same dynamical date, so the
    // Moon's place is the Earth's plus the geocentric vector to within 1e-12.
    sky_->setLightTimeOn(false);

    sky_->computeObject(moon);
    EXPECT_EQ(earth->getComputeKey(), sky_->stateStamp());  // the Earth was brought up to date first
    const Vector3 first = Helio(moon);
    Vector3 geocentric;
    sky_->moonState(&geocentric, nullptr, sky_->dynamicalJulianDate());
    const Vector3 earthAt = Helio(earth);
    EXPECT_NEAR(first.x, earthAt.x + geocentric.x, 1e-12);

    // A current primary is not computed again: its stored state is used as it is.
    double moved[3] = {earthAt.x + 0.001, earthAt.y, earthAt.z};
    // Shifts the Earth by 0.001 AU while its stamp stays current. If the Earth were recomputed the
    // shift would vanish; instead it reappears in the Moon's place.
    earth->setHeliocentricPosition(moved);
    sky_->computeObject(moon);
    EXPECT_NEAR(Helio(moon).x - first.x, 0.001, 1e-12);

    // A new time makes it stale again.
    sky_->setJulianDate(2460300.6);
    sky_->computeObject(moon);
    EXPECT_EQ(earth->getComputeKey(), sky_->stateStamp());
    // The Earth moves about 0.017 AU a day, so 0.1 day accounts for roughly 0.0017 AU, well inside
    // the limit.
    EXPECT_LT(fabs(Helio(earth).x - earthAt.x), 0.01);
}

TEST_F(MechanicsDatabase, ShadowOfThePrimaryHidesAMoon)
{
    // The Moon placed exactly behind the Earth, as seen from the Sun: wholly eclipsed.
    CPlanet* moon = database_->getMoon();
    CPlanet* earth = database_->getEarth();
    // The Sun is the origin of these coordinates. The Moon lies about 0.00257 AU beyond the Earth
    // on the same line, well within the length of the Earth's full shadow.
    const double e[3] = {1.0, 0.0, 0.0}, m[3] = {1.0 + 384400.0 / kKmPerAU, 0.0, 0.0};
    earth->setHeliocentricPosition(e);
    moon->setHeliocentricPosition(m);
    EXPECT_EQ(sky_->shadowFraction(moon), 1.0);
    const double aside[3] = {1.0, 0.01, 0.0};
    moon->setHeliocentricPosition(aside);
    EXPECT_EQ(sky_->shadowFraction(moon), 0.0);
    // Still the point behind the Earth, so the zeros below come from the body passed in, the Sun
    // or none, and not from the place.
    const Vector3 point = {m[0], m[1], m[2]};
    EXPECT_EQ(sky_->eclipsedFraction(&point, database_->getSun()), 0.0);
    EXPECT_EQ(sky_->eclipsedFraction(&point, nullptr), 0.0);
}

TEST_F(MechanicsDatabase, HomeObjectByReference)
{
    const SkyObjectID mars = idOf(0, 4);
    sky_->setJulianDate(2460300.5);
    sky_->setDisplayCoordSystem(kCoordFundamental);
    const Vector3 before = sky_->observerPosition();
    sky_->setHomeObject(&mars);
    // Compares pointers: the home is the database's own instance, not a copy.
    ASSERT_EQ(sky_->homeObject(), database_->getSkyObject(&mars, nullptr));
    EXPECT_TRUE(SkyObjectIDsEqual(&sky_->homeObjectID(), &mars));
    EXPECT_NEAR(VectorDistance(&sky_->observerPosition(), &before), 0.0, 1e-12);
    EXPECT_TRUE(sky_->canVisitObject(&mars));

    // An empty reference brings the observer back to the Earth's surface.
    SkyObjectID none;
    ClearSkyObjectID(&none);
    sky_->setHomeObjectID(&none);
    EXPECT_TRUE(sky_->usesDefaultHome());
    EXPECT_TRUE(IsSkyObjectIDEmpty(&sky_->homeObjectID()));
    sky_->setLocation(0.0, 0.0, 0.0);
    // The tolerance of 0.001 AU is about 150,000 km, more than ten Earth diameters, so the two
    // places on the surface need not agree.
    EXPECT_NEAR(VectorDistance(&sky_->observerPosition(), &before), 0.0, 1e-3);
}

TEST_F(MechanicsDatabase, HomeObjectSurvivesThePurgeOfItsRegion)
{
    const SkyObjectID comet = idOf(1, 0);
    CSkyDataRegion* region = file_->findRegion(1);
    ASSERT_NE(region, nullptr);
    sky_->setJulianDate(2460300.5);
    sky_->setDisplayCoordSystem(kCoordEcliptic);
    sky_->setHomeObject(&comet);
    ASSERT_NE(sky_->homeObject(), nullptr);
    EXPECT_EQ(CSkyObject::getType(sky_->homeObject()), kTypeComet);

    // The renderer drops the region; the next placement looks the comet up again.
    region->unloadObjects();
    sky_->setLocation(0.0, 0.0, 0.0);
    bool resident = false;
    // The comet is looked up afresh by ID, as a pointer taken before the unload could not be
    // relied on.
    CSkyObject* now = database_->getSkyObject(&comet, &resident);
    EXPECT_TRUE(resident);
    EXPECT_EQ(sky_->homeObject(), now);
    EXPECT_EQ(CSkyObject::getType(sky_->homeObject()), kTypeComet);
}

TEST_F(MechanicsDatabase, VisitingObjects)
{
    SkyObjectID none;
    ClearSkyObjectID(&none);
    EXPECT_FALSE(sky_->canVisitObject(&none));
    EXPECT_FALSE(sky_->canVisitObject(nullptr));
    sky_->setJulianDate(2460300.5);
    const SkyObjectID comet = idOf(1, 0);
    EXPECT_TRUE(sky_->canVisitObject(&comet));  // open validity interval
    CPlanet* encke = AsPlanet(database_->getSkyObject(&comet, nullptr));
    ASSERT_NE(encke, nullptr);
    // Ends 100 days before the chart's date of 2460300.5; the second interval has that date in its
    // middle.
    encke->setValidity(2460000.5, 2460200.5);
    EXPECT_FALSE(sky_->canVisitObject(&comet));
    encke->setValidity(2460200.5, 2460400.5);
    EXPECT_TRUE(sky_->canVisitObject(&comet));

    // With no database there is nothing to resolve the ID against, even for a comet that could be
    // visited above.
    CSkyMechanics alone(nullptr);
    EXPECT_FALSE(alone.canVisitObject(&comet));
}

TEST_F(MechanicsDatabase, SurfaceFeatureFacingTheObserverOrNot)
{
    sky_->setJulianDate(2460300.5);
    CPlanet* mars = database_->findPlanetByNumber(4);
    ASSERT_NE(mars, nullptr);
    sky_->computeObject(mars);
    // The body-frame vector toward the observer, and its antipode.
    Matrix3 M;
    mars->getOrientation(&M);
    Vector3 toward = sky_->observerPosition(), centre = Helio(mars);
    VectorSubtract(&toward, &centre, &toward);
    VectorNormalize(&toward);
    // The orientation matrix turns the vector from the chart's axes into Mars's own, the frame in
    // which a feature's position is given.
    MatrixTransform(&M, &toward);
    for (int side : {1, -1}) {
        CSettings* list = new CSettings("CommonName", "Olympus Mons");
        // Three values appended under one key form the x, y, z vector; side -1 flips it to the far
        // side of Mars.
        for (double c : {toward.x, toward.y, toward.z}) CSettings::appendDouble(list, "Pxyz", side * c);
        CSettings::appendInt(list, "Planet_index", 4);
        std::unique_ptr<CSkyObject> feature(CreateSkyObject(kTypeFeature));
        ASSERT_TRUE(feature->readFromCSettings(list));
        DeleteCSettingsTree(list);
        // Doubles near this date are about 4.7e-10 day apart, so 1e-9 still gives a distinct date
        // and a new stamp, while Mars hardly moves. A much smaller step would round away.
        sky_->setJulianDate(2460300.5 + 1e-9 * side);  // a stale body is computed again first
        sky_->computeObject(feature.get());
        EXPECT_EQ(feature->getComputeKey(), sky_->stateStamp());
        EXPECT_EQ(mars->getComputeKey(), sky_->stateStamp());
        // For a feature the magnitude acts as a flag: 1 when it faces the observer, 0 when it is
        // turned away.
        EXPECT_EQ(feature->getMagnitude(), side == 1 ? 1.0f : 0.0f);
        const double radius = sky_->objectRadiusAU(mars);
        // The facing point is one radius nearer than Mars's centre and its antipode one radius
        // farther, to within a thousandth of the radius, about 3.4 km.
        EXPECT_NEAR(feature->getDistance(), mars->getDistance() - side * radius, radius * 1e-3);
    }
}
