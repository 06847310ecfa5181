/*
 * Exercises solar-system bodies and artificial satellites: binary records, settings lists, the
 * name shown, orbit arithmetic, and the attachments a body owns. The numeric type given at
 * creation selects the behaviour, and most tests then fill the object from a hand-built record or
 * through setters. Records are read, queried and written back for a byte comparison, while
 * settings go into a second object that is compared with the first. The body table is shared by
 * the test of shown names and the test of saved names. Engine language and translations are global
 * state, so the test that changes them also resets them.
 */
#include "CSatellite.h"
#include "CSettings.h"
#include "EngineStrings.h"
#include "ObjectRoundTrip.h"
#include "RecordFixture.h"
#include "SettingsText.h"
#include "SkyMath.h"
#include "SkyObjects.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

ObjectPtr MakeCPlanet(int type) { return MakeObject(type); }

// One body and the name it should show. The strings are literals, so copying the struct copies
// only pointers.
struct BodyCase {
    int type, number;
    const char* name;
    const char* designation;
    const char* expected;  // the name shown
};

// Fills in just the three values from which a shown name is built; the orbit stays unknown, which
// the name and settings tests do not mind.
ObjectPtr MakeBodyCPlanet(const BodyCase& c)
{
    ObjectPtr object = MakeCPlanet(c.type);
    CPlanet* p = AsPlanet(object.get());
    p->setNumber(c.number);
    p->setCommonName(c.name);
    p->setDesignation(c.designation);
    return object;
}

// Each row covers one naming rule. A numbered type 33 body puts its number in brackets, and
// without number and name it falls back to the designation. Type 34 joins designation and name
// with a slash when numbered, and puts the name in brackets when not. Types 30 and 31 have no
// stored name here and find it by number, while type 32 shows its common name.
const BodyCase kBodies[] = {
    {33, 433, "Eros", "A898 PA", "(433) Eros"},
    {33, 0, "", "2004 MN4", "2004 MN4"},
    {34, 1, "Halley", "1P", "1P/Halley"},
    {34, 0, "Hale-Bopp", "C/1995 O1", "C/1995 O1 (Hale-Bopp)"},
    {34, 0, "", "C/2023 A3", "C/2023 A3"},
    {30, 5, "", "", "Jupiter"},
    {31, 301, "", "", "Moon"},
    {32, -82, "Cassini", "", "Cassini"},
};

// A body record: number, name, designation, primary, ten doubles, H, G, colour, diameter, mass.
RecordFixture& PutPlanetPart(RecordFixture& r, uint8_t type, int32_t number, const char* name, const char* designation)
{
    r.put<uint8_t>(type).put<int32_t>(number).text(name).text(designation).put<int32_t>(0);
    // In order: start and end of validity, epoch, perihelion distance, eccentricity, two more
    // elements, ascending node, mean anomaly at epoch and mean motion. The getters checked below
    // depend on this order.
    r.putAll<double>({2460000.5, 2461000.5, 2446470.5, 0.586, 0.967, 2.8, 1.95, 1.03, 0.1, 0.00023});
    // Magnitudes and colour are stored in hundredths, so 550 reads as 5.5 and -12 as -0.12. The
    // value 0x7FFF means unknown and reads as infinity.
    return r.put<int16_t>(550).put<int16_t>(0x7FFF).put<int16_t>(-12).put<float>(11.0f).put<float>(2.2e-16f);
}

TEST(CPlanet, RecordsInBothByteOrders)
{
    for (bool swap : {false, true}) {
        RecordFixture r(swap);
        PutPlanetPart(r, 34, 1, "Halley", "1P");
        ObjectPtr object = MakeCPlanet(34);
        CPlanet* p = AsPlanet(object.get());
        // A wrong length means the fields were misaligned, so the test stops here instead of
        // reporting every later value.
        ASSERT_EQ(object->readRecord(r.data(), r.size(), swap), r.size());
        EXPECT_EQ(p->getNumber(), 1);
        char name[64];
        EXPECT_STREQ(p->getName(name, sizeof name), "1P/Halley");
        double from, to;
        p->getValidity(&from, &to);
        EXPECT_EQ(from, 2460000.5);
        EXPECT_EQ(to, 2461000.5);
        EXPECT_EQ(p->getEpoch(), 2446470.5);
        EXPECT_EQ(p->getPerihelionDistance(), 0.586);
        EXPECT_EQ(p->getEccentricity(), 0.967);
        EXPECT_EQ(p->getAscendingNode(), 1.03);
        EXPECT_EQ(p->getMeanMotion(), 0.00023);
        EXPECT_FLOAT_EQ(p->getAbsoluteMagnitudeH(), 5.5f);
        EXPECT_TRUE(std::isinf(p->getSlopeG()));
        EXPECT_FLOAT_EQ(p->getColor(), -0.12f);
        EXPECT_FLOAT_EQ(p->getDiameter(), 11.0f);
        std::vector<uint8_t> written(r.size());
        EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), r.size());
        // Equal bytes also show that the infinite slope went back to 0x7FFF and that the scaled
        // magnitudes returned to the same integers.
        EXPECT_EQ(written, r.bytes());
    }
    // Spacecraft of a known size are drawn with it.
    RecordFixture craft(false);
    PutPlanetPart(craft, 32, -170, "JWST", "");
    ObjectPtr jwst = MakeCPlanet(32);
    jwst->readRecord(craft.data(), craft.size(), false);
    // The record itself says 11.0; the size known for this craft replaces it during reading.
    EXPECT_FLOAT_EQ(AsPlanet(jwst.get())->getDiameter(), 0.05f);
    // A designation that does not end inside the record is empty.
    RecordFixture cut(false);
    // The type, number and terminated name take 1 + 4 + 5 bytes, and four letters without a
    // terminator follow. All 14 bytes count as consumed, and the name read before them stays.
    cut.put<uint8_t>(33).put<int32_t>(433).text("Eros");
    cut.bytes().insert(cut.bytes().end(), {'A', '8', '9', '8'});
    ObjectPtr eros = MakeCPlanet(33);
    EXPECT_EQ(eros->readRecord(cut.data(), cut.size(), false), cut.size());
    EXPECT_STREQ(AsPlanet(eros.get())->getDesignation(), "");
    EXPECT_STREQ(eros->getNameText(), "Eros");
}

TEST(CPlanet, Names)
{
    for (const BodyCase& c : kBodies) {
        ObjectPtr object = MakeBodyCPlanet(c);
        char buffer[64];
        EXPECT_STREQ(AsPlanet(object.get())->getName(buffer, sizeof buffer), c.expected);
    }
}

TEST(CPlanet, OrbitQuantities)
{
    ObjectPtr object = MakeCPlanet(33);
    CPlanet* p = AsPlanet(object.get());
    RecordFixture r(false);
    // The infinite validity limits leave the elements without a start or an end. The empty
    // designation still occupies its terminator byte.
    r.put<uint8_t>(33).put<int32_t>(1).text("Ceres").text("").put<int32_t>(0);
    // e 0.5, q 1: a 2, aphelion 3; n 0.01 rad/day; M 3.5 at T.
    r.putAll<double>({-INFINITY, INFINITY, 2451545.0, 1.0, 0.5, 0.1, 0.2, 0.3, 3.5, 0.01});
    r.put<int16_t>(334).put<int16_t>(12).put<int16_t>(0x7FFF).put<float>(939.4f).put<float>(0);
    object->readRecord(r.data(), r.size(), false);
    EXPECT_DOUBLE_EQ(p->getSemiMajorAxis(), 2.0);
    EXPECT_DOUBLE_EQ(p->getAphelionDistance(), 3.0);
    // The comparison allows only a few units in the last place, so the expected value uses
    // 6.283185307178, the constant the period is computed with. A full-precision 2 pi differs by
    // about 2.5e-13 in relative terms and would fail.
    EXPECT_DOUBLE_EQ(p->getOrbitalPeriod(), 6.283185307178 / 0.01);
    // Perihelion lies M / n before the epoch: 3.5 / 0.01 = 350 days.
    EXPECT_DOUBLE_EQ(p->getPerihelionTime(), 2451545.0 - 350.0);
    // After 300 days the anomaly is 3.5 + 300 * 0.01 = 6.5, which exceeds a full turn and wraps to
    // about 0.217.
    EXPECT_NEAR(p->getMeanAnomaly(2451545.0 + 300), NormalizeAngle2Pi(6.5), 1e-12);
    double next = p->getNearestPerihelionTime(2451545.0);
    EXPECT_GT(next, 2451545.0);  // mean anomaly beyond pi: the coming perihelion is nearer
    // The coming passage is about 278 days ahead and the last one 350 days back, so the nearest is
    // the coming one.
    EXPECT_NEAR(next, 2451545.0 + (6.283185307178 - 3.5) / 0.01, 1e-6);
    EXPECT_TRUE(p->isMajorBody());

    ObjectPtr comet = MakeCPlanet(34);  // no elements yet: e unknown
    EXPECT_TRUE(std::isinf(AsPlanet(comet.get())->getOrbitalPeriod()));
    EXPECT_TRUE(std::isinf(AsPlanet(comet.get())->getNearestPerihelionTime(2451545.0)));
    RecordFixture circular(false);
    circular.put<uint8_t>(33).put<int32_t>(5000).text("").text("").put<int32_t>(0);
    // The last value, the mean motion, is zero. The period then comes out as 0 instead of a
    // division by zero, which differs from the infinity given for unknown elements.
    circular.putAll<double>({-INFINITY, INFINITY, 2451545.0, 1.0, 0.1, 0, 0, 0, 0, 0});
    circular.put<int16_t>(1500).put<int16_t>(15).put<int16_t>(0).put<float>(0).put<float>(0);
    ObjectPtr still = MakeCPlanet(33);
    still->readRecord(circular.data(), circular.size(), false);
    EXPECT_EQ(AsPlanet(still.get())->getOrbitalPeriod(), 0.0);
    EXPECT_FALSE(AsPlanet(still.get())->isMajorBody());
}

TEST(CPlanet, PhysicalQuantitiesAndAttachments)
{
    ObjectPtr object = MakeCPlanet(31);
    CPlanet* moon = AsPlanet(object.get());
    moon->setNumber(301);
    moon->setDiameter(3474.8f);
    // The distance is held in astronomical units, hence the conversion from kilometres. The disc
    // then spans 2 * asin(1737.4 / 384400), about 0.00904 radians.
    object->setDistance(384400.0 / kKmPerAU);
    EXPECT_NEAR(moon->getAngularDiameter(), 2 * asin(1737.4 / 384400.0), 1e-7);
    EXPECT_NEAR(moon->getAngularRadius(), asin(1737.4 / 384400.0), 1e-7);
    // Seen from the body, the Sun lies along -x and the Earth along -y. The phase angle is
    // therefore 90 degrees, and the lit fraction (1 + cos 90) / 2 = 0.5.
    const double sunToMoon[3] = {1, 0, 0}, fromEarth[3] = {0, 1, 0};
    moon->setHeliocentricPosition(sunToMoon);
    object->setPosition(fromEarth);
    EXPECT_NEAR(moon->getPhaseAngle(), kHalfPi, 1e-9);
    EXPECT_NEAR(moon->getIlluminatedFraction(), 0.5, 1e-9);
    // With a null output pointer the values are read through the returned pointer instead.
    EXPECT_EQ(moon->getHeliocentricPosition(nullptr)[0], 1.0);
    EXPECT_TRUE(moon->isMajorBody());
    EXPECT_FALSE(moon->hasAtmosphere());

    Matrix3 m;
    // Before an orientation is set the getter still fills the matrix, with 1 on the diagonal and 0
    // beside it, so callers need no separate test for a missing one.
    moon->getOrientation(&m);
    EXPECT_EQ(m[0][0], 1.0);
    EXPECT_EQ(m[0][1], 0.0);
    RotationMatrix(&m, 1, 2, 0.5);
    ASSERT_NE(moon->setOrientation(&m), nullptr);
    Matrix3 back;
    moon->getOrientation(&back);
    EXPECT_EQ(back[0][1], m[0][1]);

    // Three points allow the indices 0 to 2; both 3 and -1 are refused below. A point stored
    // without a velocity gives zeros back for it.
    EXPECT_EQ(moon->allocateTrajectory(3, 2451545.0, 0.5), 3);
    const double p[3] = {1, 2, 3};
    EXPECT_TRUE(moon->setTrajectoryPoint(2, p, nullptr));
    EXPECT_FALSE(moon->setTrajectoryPoint(3, p, nullptr));
    double q[3], v[3];
    EXPECT_TRUE(moon->getTrajectoryPoint(2, q, v));
    EXPECT_EQ(q[2], 3.0);
    EXPECT_EQ(v[2], 0.0);
    EXPECT_FALSE(moon->getTrajectoryPoint(-1, q, v));
    // A count of zero empties the table, and the reported count follows.
    EXPECT_EQ(moon->allocateTrajectory(0, 0, 0), 0);
    EXPECT_EQ(moon->getTrajectoryCount(), 0);

    // Attachments belong to the body and are released with it.
    auto segment = static_cast<TrajectorySegment*>(malloc(sizeof(TrajectorySegment)));
    // Two linked segments, one with a payload and one without, make the release walk the chain and
    // meet both cases. The test does not free these blocks, since ownership passes to the body
    // with the setter calls.
    segment->next = static_cast<TrajectorySegment*>(malloc(sizeof(TrajectorySegment)));
    segment->payload = malloc(16);
    segment->next->next = nullptr;
    segment->next->payload = nullptr;
    moon->setTrajectoryData(segment);
    moon->setModel(malloc(32));
    moon->setTextureName("moon.jpg");
    // The argument is the body's own stored string. A setter that released the old text before
    // copying the new one would read freed memory here.
    moon->setTextureName(moon->getTextureName());
    EXPECT_STREQ(moon->getTextureName(), "moon.jpg");

    struct Body {
        int type, number;
        bool major, atmosphere;
        double atmosphereHeight, polarFlattening;
    } bodies[] = {
        {30, 3, true, true, 400, 0.0033528131778969143},
        {30, 2, true, true, 700, 0},
        {31, 606, true, true, 400, 0},
        {31, 610, false, false, 0, 0},
        {31, 607, true, false, 0, 0.42976124375347025},
        {33, 4, true, false, 0, 0.22039818372336717},
        {34, 0, false, false, 0, 0},
        {35, 25544, false, false, 0, 0},
    };
    // Only type and number are set, so all four answers must follow from these two. The heights
    // and flattenings are compared exactly, which means a changed table constant has to be changed
    // here too.
    for (const Body& b : bodies) {
        ObjectPtr body = MakeCPlanet(b.type);
        CPlanet* planet = AsPlanet(body.get());
        planet->setNumber(b.number);
        EXPECT_EQ(planet->isMajorBody(), b.major) << b.number;
        EXPECT_EQ(planet->hasAtmosphere(), b.atmosphere) << b.number;
        EXPECT_EQ(planet->getAtmosphereHeight(2), b.atmosphereHeight) << b.number;
        double shape[3];
        planet->getShape(shape);
        EXPECT_EQ(shape[2], b.polarFlattening) << b.number;
    }
}

TEST(CPlanet, SettingsRoundTripsIncludingTheSun)
{
    ObjectPtr sun = MakeCPlanet(30);
    CSettings* list = nullptr;
    ObjectPtr copy = SettingsRoundTrip(sun.get(), &list);
    // The default is an empty string, so this tells a stored zero from a missing entry. The entry
    // must be written even when it is 0, because reading fails without "Number".
    EXPECT_STREQ(CSettings::getString(list, "Number", 0, ""), "0");
    EXPECT_STREQ(CSettings::getString(list, "CommonName", 0, ""), "Sun");
    DeleteCSettingsTree(list);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(IsSunObject(copy.get()));

    RecordFixture r(false);
    PutPlanetPart(r, 34, 0, "Hale-Bopp", "C/1995 O1");
    ObjectPtr comet = MakeCPlanet(34);
    comet->readRecord(r.data(), r.size(), false);
    ObjectPtr back = SettingsRoundTrip(comet.get());
    CPlanet* a = AsPlanet(comet.get());
    CPlanet* b = AsPlanet(back.get());
    EXPECT_STREQ(b->getNameText(), "Hale-Bopp");
    EXPECT_STREQ(b->getDesignation(), "C/1995 O1");
    double from, to;
    b->getValidity(&from, &to);
    EXPECT_EQ(from, 2460000.5);
    // These values are compared without a tolerance, so the settings must carry them unrounded.
    // The unknown slope has to come back as infinity too, not as a number.
    EXPECT_EQ(b->getEpoch(), a->getEpoch());
    EXPECT_EQ(b->getInclination(), a->getInclination());
    EXPECT_EQ(b->getMeanAnomalyAtEpoch(), a->getMeanAnomalyAtEpoch());
    EXPECT_EQ(b->getMeanMotion(), a->getMeanMotion());
    EXPECT_EQ(b->getAbsoluteMagnitudeH(), a->getAbsoluteMagnitudeH());
    EXPECT_TRUE(std::isinf(b->getSlopeG()));
    EXPECT_EQ(b->getColor(), a->getColor());
    EXPECT_EQ(b->getDiameter(), a->getDiameter());
    EXPECT_EQ(b->getMass(), a->getMass());

    // A list without "Number" fails after setting the name.
    list = new CSettings("CommonName", "Vesta");
    ObjectPtr vesta = MakeCPlanet(33);
    EXPECT_FALSE(vesta->readFromCSettings(list));
    EXPECT_STREQ(vesta->getNameText(), "Vesta");
    DeleteCSettingsTree(list);
}

// Saved as settings text and loaded again, twice over, each body shows the name it showed.
TEST(CPlanet, SavedAndLoadedBodiesKeepTheirShownNames)
{
    for (const BodyCase& c : kBodies) {
        ObjectPtr object = MakeBodyCPlanet(c);
        char shown[64];
        // The second pass starts from the object loaded in the first. This catches a name that
        // grows with every save, such as a number or designation being stored as part of the
        // common name.
        for (int pass = 0; pass < 2; pass++) {
            CSettings* list = new CSettings("Object", "");
            ASSERT_TRUE(object->writeToCSettings(list));
            const std::string text = SettingsToText(list);
            DeleteCSettingsTree(list);
            list = SettingsFromText(text);
            // The type comes from the table, not from the text, because the object must exist
            // before it can read its settings.
            ObjectPtr loaded = MakeCPlanet(c.type);
            ASSERT_TRUE(loaded->readFromCSettings(list)) << c.expected;
            DeleteCSettingsTree(list);
            EXPECT_STREQ(AsPlanet(loaded.get())->getName(shown, sizeof shown), c.expected) << "pass " << pass;
            // Planets and moons are written by their table name; other bodies keep their own.
            if (c.type >= 32) {
                EXPECT_STREQ(loaded->getNameText(), c.name) << c.expected;
            }
            // The move releases the earlier object and makes the loaded one the source of the next
            // pass.
            object = std::move(loaded);
        }
    }
}

TEST(CPlanet, PlanetNamesAreWrittenInEnglish)
{
    ObjectPtr earth = MakeCPlanet(30);
    AsPlanet(earth.get())->setNumber(3);
    testbridge::SetTranslation("Earth", "Terre");
    // Writing has to produce "Earth" although language 2 shows "Terre", and has to leave the
    // language at 2 afterwards; otherwise a saved document would depend on the user's language, or
    // saving would change it.
    SetEngineLanguage(2);
    EXPECT_STREQ(earth->getNameText(), "Terre");
    CSettings* list = new CSettings("Object", "");
    earth->writeToCSettings(list);
    EXPECT_EQ(GetEngineLanguage(), 2);
    // The reset comes before the last check, so later tests start from language 0 with no
    // translations.
    SetEngineLanguage(0);
    testbridge::ClearTranslations();
    EXPECT_STREQ(CSettings::getString(list, "CommonName", 0, ""), "Earth");
    DeleteCSettingsTree(list);
}

// A satellite record is a body record followed by three floats, one byte and, optionally, four
// category bytes. The flag leaves those last four out to form the shorter layout.
RecordFixture SatelliteRecord(bool swap, bool withCategories)
{
    RecordFixture r(swap);
    r.put<uint8_t>(35).put<int32_t>(25544).text("ISS (ZARYA)").text("1998-067A").put<int32_t>(3);
    // The mean motion is 15.5 revolutions a day, stored in radians per day.
    r.putAll<double>({-INFINITY, INFINITY, 2460310.5, 4.3e-5, 0.0005, 0.9, 1.2, 2.1, 0.5, 15.5 * 6.283185307178});
    r.put<int16_t>(0x7FFF).put<int16_t>(0x7FFF).put<int16_t>(0).put<float>(0.1f).put<float>(0);
    r.put<float>(3.1e-4f).put<float>(1.5e-5f).put<float>(0).put<uint8_t>(0);
    if (withCategories) r.putAll<uint8_t>({2, 5, 0, 0});
    return r;
}

TEST(CSatellite, RecordsInBothByteOrders)
{
    for (bool swap : {false, true}) {
        RecordFixture r = SatelliteRecord(swap, true);
        ObjectPtr object = MakeCPlanet(35);
        CSatellite* s = AsSatellite(object.get());
        ASSERT_EQ(object->readRecord(r.data(), r.size(), swap), r.size());
        EXPECT_EQ(s->getNumber(), 25544);
        EXPECT_EQ(s->getPrimary(), 3);
        EXPECT_FALSE(s->isDeepSpace());
        EXPECT_EQ(s->getCategory(0), 2);
        EXPECT_TRUE(s->hasCategory(5));
        // One propagation state exists at a time: the near-Earth one here, with the deep-space
        // pointer null.
        EXPECT_NE(s->getNearEarthState(), nullptr);
        EXPECT_EQ(s->getDeepSpaceState(), nullptr);
        std::vector<uint8_t> written(r.size());
        EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), r.size());
        EXPECT_EQ(written, r.bytes());
    }
    // Older records end before the category bytes.
    RecordFixture old = SatelliteRecord(false, false);
    // A record ending before the categories is complete, not cut: its full length is consumed and
    // the categories read as 0.
    ObjectPtr object = MakeCPlanet(35);
    EXPECT_EQ(object->readRecord(old.data(), old.size(), false), old.size());
    EXPECT_EQ(AsSatellite(object.get())->getCategory(0), 0);
}

TEST(CSatellite, CategoriesAndSettings)
{
    RecordFixture r = SatelliteRecord(false, true);
    ObjectPtr object = MakeCPlanet(35);
    CSatellite* s = AsSatellite(object.get());
    object->readRecord(r.data(), r.size(), false);
    // The record fills slots 0 and 1 with 2 and 5. The values 7 and -3 take the two zero slots, so
    // 9 finds no room. Zero marks an empty slot, and valid slots run from 0 to 3.
    EXPECT_TRUE(s->addCategory(7));
    EXPECT_TRUE(s->addCategory(-3));
    EXPECT_FALSE(s->addCategory(9));  // four in use
    EXPECT_TRUE(s->hasCategory(-3));
    EXPECT_FALSE(s->hasCategory(9));
    EXPECT_FALSE(s->setCategory(4, 1));
    EXPECT_EQ(s->getCategory(-1), 0);
    // Clearing slot 1 leaves 2, 0, 7, -3. The saved copy closes the gap to 2, 7, -3, so slot
    // positions do not survive a save.
    EXPECT_TRUE(s->setCategory(1, 0));

    ObjectPtr copy = SettingsRoundTrip(object.get());
    CSatellite* c = AsSatellite(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getNumber(), 25544);
    EXPECT_EQ(c->getPrimary(), 3);
    EXPECT_STREQ(c->getDesignation(), "1998-067A");
    EXPECT_EQ(c->getCategory(0), 2);
    EXPECT_EQ(c->getCategory(1), 7);  // empty slots are not written
    EXPECT_EQ(c->getCategory(2), -3);
    SatelliteElements a, b;
    s->getElements(&a);
    c->getElements(&b);
    EXPECT_FLOAT_EQ(static_cast<float>(b.bstar), static_cast<float>(a.bstar));
    EXPECT_DOUBLE_EQ(b.meanMotion, a.meanMotion);
}

TEST(CSatellite, ElementSetsAndDesignators)
{
    RecordFixture r = SatelliteRecord(false, true);
    ObjectPtr object = MakeCPlanet(35);
    CSatellite* s = AsSatellite(object.get());
    object->readRecord(r.data(), r.size(), false);
    SatelliteElements e;
    s->getElements(&e);
    EXPECT_STREQ(e.designator, "98067A");
    EXPECT_STREQ(e.name, "ISS (ZARYA)");
    EXPECT_EQ(e.catalogueNumber, 25544);
    EXPECT_EQ(e.epoch, 2460310.5);
    // Element sets count in radians per minute while the satellite holds radians per day, hence
    // the division by 1440. The designator likewise drops the century and the hyphen.
    EXPECT_DOUBLE_EQ(e.meanMotion, 15.5 * 6.283185307178 / 1440);
    EXPECT_FLOAT_EQ(static_cast<float>(e.bstar), 3.1e-4f);

    ObjectPtr other = MakeCPlanet(35);
    CSatellite* t = AsSatellite(other.get());
    t->setElements(&e);
    EXPECT_STREQ(t->getDesignation(), "1998-067A");
    EXPECT_EQ(t->getNumber(), 25544);
    EXPECT_DOUBLE_EQ(t->getMeanMotion(), 15.5 * 6.283185307178);
    // q from the mean motion: a = (XKE^2 / n^2)^(1/3) Earth radii, about 6790 km for the station.
    double a = pow(0.005530438210224439 / (e.meanMotion * e.meanMotion), 1.0 / 3.0) * 6378.135;
    // An element set holds no perihelion distance, so it is derived as a * (1 - e) and stored in
    // astronomical units. The product is in kilometres, which makes the tolerance one metre.
    EXPECT_NEAR(t->getPerihelionDistance() * 149597870.0, a * (1 - 0.0005), 1e-3);
    EXPECT_TRUE(std::isinf(t->getSlopeG()));
    EXPECT_FALSE(t->isDeepSpace());

    struct {
        const char* designator;
        const char* designation;
    } years[] = {{"57001A", "1957-001A"}, {"56001A", "2056-001A"}, {"00005B", "2000-005B"}};
    // Two-digit years from 57 belong to the 1900s and lower ones to the 2000s. The rows 57 and 56
    // sit on either side of that limit, and reading the elements back must restore the short form.
    for (const auto& y : years) {
        strcpy(e.designator, y.designator);
        t->setElements(&e);
        EXPECT_STREQ(t->getDesignation(), y.designation);
        SatelliteElements back;
        t->getElements(&back);
        EXPECT_STREQ(back.designator, y.designator);
    }
    // A geostationary set calls for the deep-space model.
    e.meanMotion = 1.0027 * 6.283185307178 / 1440;
    // The period rises from about 93 minutes to about 1436, and the satellite changes model. The
    // near-Earth state is gone afterwards, so a pointer to it must not be kept across this call.
    t->setElements(&e);
    EXPECT_TRUE(t->isDeepSpace());
    EXPECT_EQ(t->getNearEarthState(), nullptr);
    EXPECT_NE(t->getDeepSpaceState(), nullptr);
}

}  // namespace
