/*
 * Exercises the sky-object classes through their public interface: the factory, the checked casts,
 * names, settings trees, binary records, and the constellation tables and boundaries. A typical
 * test turns an integer type code into an owned object, narrows it with an As... cast to reach the
 * methods of its class, then compares results with fixed values. Persistence is tested by going
 * out and back: an object is written to a settings tree, or read from hand-built bytes, and the
 * result is compared with the starting point. The engine language and the translation table are
 * shared by the whole process, so the fixture resets both after each of its tests.
 */
#include "CatalogNumbers.h"
#include "CBinaryVariableStar.h"
#include "CConstellation.h"
#include "CDeepSkyObject.h"
#include "CDoubleVariableStar.h"
#include "CMeteorShower.h"
#include "Constellations.h"
#include "CPlanetFeature.h"
#include "CSatellite.h"
#include "CSettings.h"
#include "EngineStrings.h"
#include "SkyObjects.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ObjectPtr = std::unique_ptr<CSkyObject>;

// Takes ownership of what the factory returns. The pointer is null for a code without a class, so
// tests that pass doubtful codes must check it before use.
ObjectPtr MakeSkyObjects(int type) { return ObjectPtr(CreateSkyObject(type)); }

class SkyObjects : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT leaves a test body early, before its own switch back to
    // language 0. Without it, a translated name could leak into the tests that follow.
    void TearDown() override
    {
        SetEngineLanguage(0);
        testbridge::ClearTranslations();
    }
};

// Which checked casts accept an object of each class the factory makes.
struct FactoryCase {
    // Both the input to the factory and the value getType must report afterwards.
    int type;
    // Used only to label failures; the class itself is checked through the cast flags below.
    const char* className;
    // Several flags can be true at once because the casts accept derived kinds too: a binary star
    // also passes as a double star and a star, a satellite also as a planet, and a deep-sky object
    // also as a star.
    bool star, variable, doubleStar, binary, deepSky, planet, satellite, feature, constellation, shower;
};

// A sample of codes from each range, since several codes can share a class: 6 and 7 both make
// variable stars. The table also drives the settings tests below, so a row added here is put
// through the round trip as well.
const FactoryCase kFactoryCases[] = {
    {1, "CStar", true, false, false, false, false, false, false, false, false, false},
    {2, "CDoubleStar", true, false, true, false, false, false, false, false, false, false},
    {3, "CBinaryStar", true, false, true, true, false, false, false, false, false, false},
    {4, "CDoubleVariableStar", true, true, true, false, false, false, false, false, false, false},
    {5, "CBinaryVariableStar", true, true, true, true, false, false, false, false, false, false},
    {6, "CVariableStar", true, true, false, false, false, false, false, false, false, false},
    {7, "CVariableStar", true, true, false, false, false, false, false, false, false, false},
    {9, "CStar", true, false, false, false, false, false, false, false, false, false},
    {10, "CDeepSkyObject", true, false, false, false, true, false, false, false, false, false},
    {16, "CDeepSkyObject", true, false, false, false, true, false, false, false, false, false},
    {26, "CDeepSkyObject", true, false, false, false, true, false, false, false, false, false},
    {29, "CDeepSkyObject", true, false, false, false, true, false, false, false, false, false},
    {30, "CPlanet", false, false, false, false, false, true, false, false, false, false},
    {34, "CPlanet", false, false, false, false, false, true, false, false, false, false},
    {35, "CSatellite", false, false, false, false, false, true, true, false, false, false},
    {39, "CPlanetFeature", false, false, false, false, false, false, false, true, false, false},
    {40, "CConstellation", false, false, false, false, false, false, false, false, true, false},
    {41, "CConstellation", false, false, false, false, false, false, false, false, true, false},
    {42, "CMeteorShower", false, false, false, false, false, false, false, false, false, true},
};

// Checks the sampled codes in detail first, then sweeps 0 to 45 so that gaps and range borders are
// covered too.
TEST_F(SkyObjects, FactoryMakesTheClassOfEveryTypeCode)
{
    for (const FactoryCase& c : kFactoryCases) {
        SCOPED_TRACE(c.className + std::string(" ") + std::to_string(c.type));
        ObjectPtr object = MakeSkyObjects(c.type);
        // An ASSERT, because the checks after it dereference the object; a null here ends the
        // whole test, not just this row.
        ASSERT_NE(object, nullptr);
        CSkyObject* o = object.get();
        EXPECT_EQ(CSkyObject::getType(o), c.type);
        EXPECT_EQ(AsStar(o) != nullptr, c.star);
        EXPECT_EQ(AsVariableStar(o) != nullptr, c.variable);
        EXPECT_EQ(AsDoubleStar(o) != nullptr, c.doubleStar);
        EXPECT_EQ(AsBinaryStar(o) != nullptr, c.binary);
        EXPECT_EQ(AsDeepSkyObject(o) != nullptr, c.deepSky);
        EXPECT_EQ(AsPlanet(o) != nullptr, c.planet);
        EXPECT_EQ(AsSatellite(o) != nullptr, c.satellite);
        EXPECT_EQ(AsPlanetFeature(o) != nullptr, c.feature);
        EXPECT_EQ(AsConstellation(o) != nullptr, c.constellation);
        EXPECT_EQ(AsMeteorShower(o) != nullptr, c.shower);
        // Every object starts without a place, distance or magnitude and with a zero velocity.
        double p[3], v[3];
        o->getPosition(p);
        o->getVelocity(v);
        // Infinity marks an unknown value, so code that uses a place, distance or magnitude has to
        // test for it before calculating.
        EXPECT_TRUE(std::isinf(p[0]) && std::isinf(p[1]) && std::isinf(p[2]));
        EXPECT_EQ(v[0] + v[1] + v[2], 0.0);
        EXPECT_TRUE(std::isinf(o->getDistance()));
        EXPECT_TRUE(std::isinf(o->getMagnitude()));
        EXPECT_EQ(o->getComputeKey(), 0u);
        EXPECT_EQ(o->getUserData(), nullptr);
        // Planets and moons take their names from the body table: number 0 is the Sun.
        EXPECT_STREQ(o->getNameText(), c.type == 30 ? "Sun" : "");
    }
    // Every other code of a range makes the class of its range.
    for (int type = 0; type <= 45; type++) {
        ObjectPtr object = MakeSkyObjects(type);
        // Codes that must yield no object: 0, the gap at 8, the gap 36 to 38, and whatever lies
        // above 42. With the loop ending at 45, the last group is 43 to 45.
        bool none = type == 0 || type == 8 || (type >= 36 && type <= 38) || type > 42;
        EXPECT_EQ(object == nullptr, none) << type;
        if (!object) continue;
        EXPECT_EQ(CSkyObject::getType(object.get()), type);
        // The range predicates and the casts are separate code that must agree. Moving a type to
        // another range means changing both, or this sweep fails at that code.
        EXPECT_EQ(AsDeepSkyObject(object.get()) != nullptr, IsDeepSkyType(type)) << type;
        EXPECT_EQ(AsPlanet(object.get()) != nullptr, IsSolarSystemType(type)) << type;
        EXPECT_EQ(AsSatellite(object.get()) != nullptr, type == 35) << type;
        EXPECT_EQ(AsStar(object.get()) != nullptr, IsStarLikeType(type)) << type;
    }
    // Codes far outside the ranges, including a negative one, must give null instead of falling
    // into a neighbouring range.
    for (int type : {255, -1}) EXPECT_EQ(MakeSkyObjects(type), nullptr) << type;
    // The casts and getType accept null, so callers can chain them on the result of a failed
    // lookup.
    EXPECT_EQ(AsStar(nullptr), nullptr);
    EXPECT_EQ(CSkyObject::getType(nullptr), 0);
}

TEST_F(SkyObjects, TypeNamesAndSettingsCodes)
{
    // Display names do not identify a type: 2 and 3 share one text. Only the settings codes
    // further down can be turned back into a type.
    EXPECT_STREQ(GetObjectTypeName(2), "Double Star");
    EXPECT_STREQ(GetObjectTypeName(3), "Double Star");
    EXPECT_STREQ(GetObjectTypeName(42), "Meteor Shower");
    EXPECT_STREQ(GetObjectTypeName(26), "");
    EXPECT_STREQ(GetObjectTypeName(0), "");
    EXPECT_STREQ(GetObjectTypeName(43), "");
    testbridge::SetTranslation("Comet", "Cometa");
    SetEngineLanguage(1);
    // The type name follows the current language on each call: Spanish here, English again after
    // the switch back. A constellation object's localized name behaves differently and keeps its
    // first translation.
    EXPECT_STREQ(GetObjectTypeName(34), "Cometa");
    SetEngineLanguage(0);
    EXPECT_STREQ(GetObjectTypeName(34), "Comet");

    EXPECT_EQ(ObjectTypeCodeFromName("SM2V"), 5);
    // Matching is case-sensitive, and has to be: "Ndxx" is 14 while "NDxx" is 13, so ignoring case
    // would merge two types.
    EXPECT_EQ(ObjectTypeCodeFromName("sm2v"), 0);
    EXPECT_EQ(ObjectTypeCodeFromName("Ndxx"), 14);
    EXPECT_EQ(ObjectTypeCodeFromName("NDxx"), 13);
    EXPECT_EQ(ObjectTypeCodeFromName(nullptr), 0);
    EXPECT_STREQ(ObjectTypeNameFromCode(26), "");
    // Code 0 has a placeholder text of its own, whereas 26 yields an empty one.
    EXPECT_STREQ(ObjectTypeNameFromCode(0), "xxxx");
    for (const FactoryCase& c : kFactoryCases) {
        if (c.type == 26) continue;
        EXPECT_EQ(ObjectTypeCodeFromName(ObjectTypeNameFromCode(c.type)), c.type);
    }
}

TEST_F(SkyObjects, SpecialBodies)
{
    // A number has meaning only together with its type. Number 3 is the Earth under type 30 but
    // nothing special under 31, and number 1 is a dwarf planet under 33 but not under 34.
    const struct {
        int type, number;
        bool sun, earth, moon, dwarf;
    } cases[] = {
        {30, 0, true, false, false, false},      {30, 3, false, true, false, false},
        {31, 301, false, false, true, false},    {30, 9, false, false, false, true},
        {33, 1, false, false, false, true},      {33, 134340, false, false, false, true},
        {33, 136199, false, false, false, true}, {33, 2, false, false, false, false},
        {31, 3, false, false, false, false},     {35, 0, false, false, false, false},
        {34, 1, false, false, false, false},
    };
    for (const auto& c : cases) {
        ObjectPtr body = MakeSkyObjects(c.type);
        // The cast result is used unchecked, which holds because the types in the table are 30,
        // 31, 33, 34 and 35, and the factory test shows that these pass as planets.
        AsPlanet(body.get())->setNumber(c.number);
        EXPECT_EQ(IsSunObject(body.get()), c.sun) << c.type << " " << c.number;
        EXPECT_EQ(IsEarthObject(body.get()), c.earth) << c.type << " " << c.number;
        EXPECT_EQ(IsMoonObject(body.get()), c.moon) << c.type << " " << c.number;
        EXPECT_EQ(IsDwarfPlanet(body.get()), c.dwarf) << c.type << " " << c.number;
    }
    // The predicates also take objects that are not bodies of the solar system, and null, and
    // answer false.
    ObjectPtr star = MakeSkyObjects(1);
    EXPECT_FALSE(IsSunObject(star.get()));
    EXPECT_FALSE(IsSunObject(nullptr));
}

TEST_F(SkyObjects, NamesAndTheirCollection)
{
    ObjectPtr shower = MakeSkyObjects(42);
    shower->setName("Perseids");
    EXPECT_STREQ(shower->getNameText(), "Perseids");
    char small[5];
    // Five bytes hold four characters and the terminator, so "Perseids" is cut to "Pers" and
    // remains a valid string.
    EXPECT_STREQ(shower->getName(small, sizeof small), "Pers");
    // Without a buffer the full, uncut text is returned.
    EXPECT_STREQ(shower->getName(nullptr, 0), "Perseids");
    // Passing an object its own string is the aliasing case: a setName that released the old text
    // before reading the new one would read freed memory.
    const char* own = shower->getNameText();
    shower->setName(own);  // its own string: nothing happens
    EXPECT_STREQ(shower->getNameText(), "Perseids");
    shower->setName("");
    EXPECT_STREQ(shower->getNameText(), "");
    const char* names[4];
    EXPECT_EQ(GetObjectNames(shower.get(), names, 4), 0);

    ObjectPtr comet = MakeSkyObjects(34);
    // A borrowed view of the same object, valid only as long as comet owns it.
    CPlanet* c = AsPlanet(comet.get());
    c->setName("Hale-Bopp");
    c->setDesignation("C/1995 O1");
    // A comet with both a name and a designation yields three texts: each by itself, then the two
    // combined.
    ASSERT_EQ(GetObjectNames(comet.get(), names, 4), 3);
    EXPECT_STREQ(names[0], "Hale-Bopp");
    EXPECT_STREQ(names[1], "C/1995 O1");
    EXPECT_STREQ(names[2], "C/1995 O1 (Hale-Bopp)");
    // The count returned is limited to the capacity passed in, so it does not reveal that a third
    // name exists.
    EXPECT_EQ(GetObjectNames(comet.get(), names, 2), 2);
    int64_t numbers[4];
    EXPECT_EQ(GetObjectCatalogNumbers(comet.get(), numbers, 4), 0);  // number 0 is not counted
    c->setNumber(1);
    c->setDesignation("1P");
    c->setName("Halley");
    char buffer[64];
    // With number 1 and designation "1P" the parts are joined by a slash, unlike the parenthesised
    // form of the unnumbered comet above.
    EXPECT_STREQ(c->getName(buffer, sizeof buffer), "1P/Halley");
    ASSERT_EQ(GetObjectCatalogNumbers(comet.get(), numbers, 4), 1);
    EXPECT_EQ(numbers[0], 1);

    ObjectPtr asteroid = MakeSkyObjects(33);
    AsPlanet(asteroid.get())->setNumber(433);
    asteroid->setName("Eros");
    // For type 33 the number goes in front of the name, in parentheses.
    EXPECT_STREQ(asteroid->getName(buffer, sizeof buffer), "(433) Eros");

    ObjectPtr star = MakeSkyObjects(1);
    CStar* s = AsStar(star.get());
    const char* starNames[] = {"Alpheratz", "Sirrah"};
    int64_t starNumbers[] = {MakeCatalogNumber(kCatalogBayer, 100100), MakeCatalogNumber(kCatalogHD, 358)};
    s->setNames(starNames, 2);
    s->setCatalogNumbers(starNumbers, 2);
    // The text lists the proper names first and then the catalogue numbers, each group in the
    // order it was set.
    EXPECT_STREQ(star->getNameText(), "Alpheratz, Sirrah, Alpha Andromedae, HD 358");
    EXPECT_EQ(GetObjectNames(star.get(), names, 1), 1);
    EXPECT_EQ(GetObjectCatalogNumbers(star.get(), numbers, 4), 2);
    EXPECT_EQ(s->getCatalogNumberIn(kCatalogHD), starNumbers[1]);
    // A catalogue in which the star has no entry gives 0, so 0 cannot serve as a real catalogue
    // number.
    EXPECT_EQ(s->getCatalogNumberIn(kCatalogHIP), 0);
    // Null clears the names. The count is then 0, yet the first slot, which last pointed to
    // "Alpheratz", reads as an empty text.
    s->setName(nullptr);
    EXPECT_EQ(s->getNames(names, 4), 0);
    EXPECT_STREQ(names[0], "");

    ObjectPtr galaxy = MakeSkyObjects(17);
    const char* galaxyName[] = {"Andromeda Galaxy"};
    // NGC numbers are stored times ten: 2240 is shown as NGC 224. Messier and HD numbers are
    // stored as they are.
    int64_t galaxyNumbers[] = {MakeCatalogNumber(kCatalogMessier, 31), MakeCatalogNumber(kCatalogNGC, 2240)};
    AsStar(galaxy.get())->setNames(galaxyName, 1);
    AsStar(galaxy.get())->setCatalogNumbers(galaxyNumbers, 2);
    EXPECT_STREQ(galaxy->getNameText(), "Andromeda Galaxy, Messier 31, NGC 224");
}

TEST_F(SkyObjects, PositionsAndSeparations)
{
    ObjectPtr o = MakeSkyObjects(40);
    EXPECT_EQ(o->getPosition(nullptr), nullptr);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    o->setPosition(x);
    // The x and y axes are perpendicular, so the separation is a quarter turn, in radians.
    EXPECT_NEAR(o->separationFromVector(y), M_PI / 2, 1e-12);
    ObjectPtr other = MakeSkyObjects(42);
    const float yf[3] = {0, 1, 0};
    // The float setter feeds the same position the double-precision separation uses, so the two
    // ways of setting a place can be mixed.
    other->setPositionFloat(yf);
    EXPECT_NEAR(o->separationFromObject(other.get()), M_PI / 2, 1e-12);
    float back[3];
    other->getPositionFloat(back);
    EXPECT_EQ(back[1], 1.0f);
}

// Writes the object to a settings list, then makes a new object from the list's "Type" and reads it.
ObjectPtr RoundTripSkyObjects(CSkyObject* object, std::vector<std::string>* commonNames = nullptr)
{
    CSettings* list = new CSettings("Object", "");
    EXPECT_TRUE(object->writeToCSettings(list));
    // The type travels through the tree as text, so this depends on the name-to-code mapping. An
    // unknown name gives a null copy, which the caller has to check.
    ObjectPtr copy = MakeSkyObjects(ObjectTypeCodeFromName(CSettings::getString(list, "Type", 0, "")));
    if (copy) {
        EXPECT_TRUE(copy->readFromCSettings(list));
    }
    if (commonNames)
        for (int i = 0; i < CSettings::countNodes(list, "CommonName"); i++)
            commonNames->push_back(CSettings::getString(list, "CommonName", i, ""));
    // Must come after the reads above. The names have been copied into std::string by then and
    // outlive the tree.
    DeleteCSettingsTree(list);
    return copy;
}

TEST_F(SkyObjects, EveryTypeRoundTripsThroughASettingsTree)
{
    for (const FactoryCase& c : kFactoryCases) {
        if (c.type == 26) continue;  // no settings code: such objects are not written to trees
        SCOPED_TRACE(c.type);
        ObjectPtr object = MakeSkyObjects(c.type);
        if (AsStar(object.get()) || AsPlanetFeature(object.get())) {
            // Stars need their catalogue place and features their place on the body to be read back.
            CSettings* place = new CSettings("RA", "1");
            CSettings::appendString(place, "Dec", "0.5");
            CSettings::appendString(place, "Pxyz", "1");
            // The list holds no "Type" entry, and the object keeps the type it was made with: the
            // type check on the copy further down relies on that.
            EXPECT_TRUE(object->readFromCSettings(place));
            DeleteCSettingsTree(place);
        }
        // Set after the place is read, so the name under test does not depend on what reading a
        // list without names does to it.
        object->setName("Name of the object");
        ObjectPtr copy = RoundTripSkyObjects(object.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(CSkyObject::getType(copy.get()), c.type);
        EXPECT_STREQ(copy->getNameText(), object->getNameText());
    }
    EXPECT_FALSE(MakeSkyObjects(40)->readFromCSettings(nullptr));
    EXPECT_FALSE(MakeSkyObjects(40)->writeToCSettings(nullptr));
}

TEST_F(SkyObjects, SettingsTreesHoldEnglishNamesAndAllNameTexts)
{
    // Ample for the record built below, which takes 66 bytes: 1 for the type, 4 for the number, 41
    // for the four terminated strings and 20 for the five trailing words.
    uint8_t record[256];
    ObjectPtr ursa = MakeSkyObjects(40);
    size_t length = 0;
    {
        // A record of Ursa Minor: number 84, its names, a direction, no outline.
        uint8_t* p = record;
        *p++ = 40;
        int32_t number = 84;
        memcpy(p, &number, 4);
        p += 4;
        for (const char* text : {"Ursa Minor", "UMi", "Ursae Minoris", "Little Bear"}) {
            memcpy(p, text, strlen(text) + 1);
            p += strlen(text) + 1;
        }
        // Three direction components, the angular diameter and the number of outline points. The
        // last is an integer in the record, but a float zero has the same all-zero bits, so it can
        // share the array.
        float rest[5] = {0, 0, 1, 0.1f, 0};
        memcpy(p, rest, sizeof rest);
        p += sizeof rest;
        length = static_cast<size_t>(p - record);
    }
    ASSERT_EQ(ursa->readRecord(record, length, false), length);
    testbridge::SetTranslation("Ursa Minor", "Osa Menor");
    // The language stays switched during the round trip on purpose: the names in the tree must
    // come out in English all the same, or a saved document would depend on the language it was
    // saved in.
    SetEngineLanguage(1);
    std::vector<std::string> names;
    ObjectPtr copy = RoundTripSkyObjects(ursa.get(), &names);
    EXPECT_EQ(GetEngineLanguage(), 1);  // restored after writing
    EXPECT_EQ(names, (std::vector<std::string>{"Ursa Minor", "UMi", "Ursae Minoris", "Little Bear"}));
    EXPECT_STREQ(copy->getNameText(), "Ursa Minor");
    // This first lookup has to happen while language 1 is active, because its result is what the
    // check after the switch back expects to find.
    EXPECT_STREQ(AsConstellation(ursa.get())->getLocalizedName(), "Osa Menor");
    SetEngineLanguage(0);
    EXPECT_STREQ(AsConstellation(ursa.get())->getLocalizedName(), "Osa Menor");  // kept once looked up

    CSettings* list = new CSettings("Object", "");
    ursa->writeToCSettings(list);
    EXPECT_STREQ(CSettings::getString(list, "CatalogNumber", 0, ""), "84");
    EXPECT_STREQ(CSettings::getString(list, "Type", 0, ""), "CCxx");
    DeleteCSettingsTree(list);

    ObjectPtr star = MakeSkyObjects(2);
    int64_t numbers[] = {MakeCatalogNumber(kCatalogBayer, 100100), MakeCatalogNumber(kCatalogHD, 358)};
    AsStar(star.get())->setCatalogNumbers(numbers, 2);
    list = new CSettings("Object", "");
    star->writeToCSettings(list);
    // The tree uses a compact form of the Bayer designation instead of the display text "Alpha
    // Andromedae". The parse below shows that it leads back to the identical number.
    EXPECT_STREQ(CSettings::getString(list, "CatalogNumber", 0, ""), "$a And");
    EXPECT_STREQ(CSettings::getString(list, "CatalogNumber", 1, ""), "HD 358");
    EXPECT_EQ(ParseCatalogNumberText(CSettings::getString(list, "CatalogNumber", 0, "")), numbers[0]);
    DeleteCSettingsTree(list);
}

// A constellation record in the given byte order, built field by field.
std::vector<uint8_t> ConstellationRecord(bool swap, int32_t number, const std::vector<float>& points)
{
    std::vector<uint8_t> r;
    // Appends raw bytes, reversed for the other byte order. Only multi-byte numbers are reversed;
    // the strings and the single type byte are the same in both orders.
    auto put = [&](const void* data, size_t n, bool reverse) {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; i++) r.push_back(reverse ? b[n - 1 - i] : b[i]);
    };
    r.push_back(41);
    put(&number, 4, swap);
    for (const char* text : {"Summer Triangle", "", "", "Triangle"}) put(text, strlen(text) + 1, false);
    float head[4] = {0.6f, 0.0f, 0.8f, 0.5f};
    for (float f : head) put(&f, 4, swap);
    // Points are stored as three floats each, so nine values give a count of 3.
    int32_t count = static_cast<int32_t>(points.size() / 3);
    put(&count, 4, swap);
    for (float f : points) put(&f, 4, swap);
    return r;
}

TEST_F(SkyObjects, ConstellationRecordsInBothByteOrdersAndTheOutline)
{
    const std::vector<float> points = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (bool swap : {false, true}) {
        std::vector<uint8_t> record = ConstellationRecord(swap, 73, points);
        ObjectPtr object = MakeSkyObjects(40);
        CConstellation* c = AsConstellation(object.get());
        // Reading returns the number of bytes consumed, here the whole record. The object was made
        // with code 40, and the record's type byte turns it into a 41.
        ASSERT_EQ(object->readRecord(record.data(), record.size(), swap), record.size());
        EXPECT_EQ(CSkyObject::getType(object.get()), 41);
        EXPECT_EQ(c->getNumber(), 73);
        EXPECT_STREQ(c->getNameText(), "Summer Triangle");
        EXPECT_STREQ(c->getAbbreviation(), "");
        EXPECT_STREQ(c->getExtraName(), "Triangle");
        EXPECT_FALSE(c->isZodiacal());  // an asterism, though 73 is Scorpius
        EXPECT_FLOAT_EQ(c->getAngularDiameter(), 0.5f);
        double direction[3];
        object->getPosition(direction);
        EXPECT_FLOAT_EQ(static_cast<float>(direction[2]), 0.8f);
        ASSERT_EQ(c->getPointCount(), 3);
        EXPECT_NEAR(c->getMaxPointSeparation(), M_PI / 2, 1e-6);
        // Eight spare bytes show that writeRecord returns the length it used and not the size of
        // the buffer. They are trimmed before the byte-for-byte comparison.
        std::vector<uint8_t> written(record.size() + 8);
        EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), record.size());
        written.resize(record.size());
        EXPECT_EQ(written, record);
    }

    std::vector<uint8_t> record = ConstellationRecord(false, 73, points);
    ObjectPtr object = MakeSkyObjects(40);
    CConstellation* c = AsConstellation(object.get());
    object->readRecord(record.data(), record.size(), false);
    // Point coordinates pass through the interface as 32-bit words carrying the float bits, so
    // they are stored and returned without rounding.
    uint32_t words[3];
    float minusX[3] = {-1, 0, 0};
    memcpy(words, minusX, sizeof words);
    // Inserting at the current count appends. The outline then has four points, so index 5 would
    // leave a gap and is refused.
    EXPECT_TRUE(c->insertPoint(3, words));
    EXPECT_FALSE(c->insertPoint(5, words));
    // The new point is opposite to the first one, (1, 0, 0), which raises the largest separation
    // from a quarter turn to a half turn.
    EXPECT_NEAR(c->getMaxPointSeparation(), M_PI, 1e-6);
    // The remaining points move down: (0, 1, 0) is now at index 0, and with three points left,
    // index 3 is out of range.
    EXPECT_TRUE(c->removePoint(0));
    double p[3];
    EXPECT_TRUE(c->getPoint(0, p));
    EXPECT_EQ(p[1], 1.0);
    EXPECT_FALSE(c->getPoint(3, p));
    EXPECT_FALSE(c->setPointWords(-1, words));
    EXPECT_TRUE(c->setPointWords(0, words));
    uint32_t back[3];
    EXPECT_TRUE(c->getPointWords(0, back));
    EXPECT_EQ(memcmp(back, words, sizeof words), 0);
    while (c->getPointCount() > 0) EXPECT_TRUE(c->removePoint(0));
    EXPECT_FALSE(c->removePoint(0));
    // Removing points must update the maximum too; an empty outline has none and reports zero.
    EXPECT_EQ(c->getMaxPointSeparation(), 0.0f);

    ObjectPtr leo = MakeSkyObjects(40);
    // Object numbers start at 1, while the table functions count from 0: Ophiuchus is 59 here and
    // 58 in the table test.
    AsConstellation(leo.get())->setNumber(46);
    EXPECT_TRUE(AsConstellation(leo.get())->isZodiacal());
    AsConstellation(leo.get())->setNumber(59);  // Ophiuchus
    EXPECT_FALSE(AsConstellation(leo.get())->isZodiacal());
}

TEST_F(SkyObjects, ShortAndDamagedRecordsNeverReadPastTheirEnd)
{
    std::vector<uint8_t> record = ConstellationRecord(false, 5, {1, 0, 0, 0, 1, 0});
    // The point count claims far more points than the record holds.
    size_t countAt = record.size() - 2 * 12 - 4;
    // At 12 bytes a point, 2^30 points need three times 2^32 bytes, which wraps to 0 in 32-bit
    // arithmetic. A bounds check has to avoid that product; the reader must keep just the two
    // points present.
    int32_t huge = 1 << 30;
    memcpy(record.data() + countAt, &huge, 4);
    ObjectPtr object = MakeSkyObjects(40);
    EXPECT_EQ(object->readRecord(record.data(), record.size(), false), record.size());
    EXPECT_EQ(AsConstellation(object.get())->getPointCount(), 2);

    // Cut inside the second string: it and everything after are empty, the position is the end.
    ObjectPtr cut = MakeSkyObjects(40);
    // Keeps 22 bytes: 5 for type and number, 16 for the first name with its terminator, and one
    // more. The later strings, the direction and the outline are therefore missing.
    std::vector<uint8_t> shortRecord(record.begin(), record.begin() + 5 + 16 + 1);
    EXPECT_EQ(cut->readRecord(shortRecord.data(), shortRecord.size(), false), shortRecord.size());
    EXPECT_STREQ(cut->getNameText(), "Summer Triangle");
    EXPECT_STREQ(AsConstellation(cut.get())->getExtraName(), "");
    EXPECT_EQ(AsConstellation(cut.get())->getPointCount(), 0);
    // With length 0 not even the type byte may be read.
    EXPECT_EQ(cut->readRecord(record.data(), 0, false), 0u);

    uint8_t tiny[4];
    // The return value is the number of bytes written, not the number needed, so a result equal to
    // the capacity may mean a cut record.
    EXPECT_EQ(object->writeRecord(tiny, sizeof tiny, false), sizeof tiny);  // bounded by the buffer
}

TEST_F(SkyObjects, MeteorShowerRecord)
{
    std::vector<uint8_t> record;
    auto put = [&](const void* data, size_t n) {
        record.insert(record.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
    };
    record.push_back(42);
    for (const char* text : {"Perseids", "PER", "109P/Swift-Tuttle"}) put(text, strlen(text) + 1);
    uint16_t iau = 7;
    put(&iau, 2);
    // Hour 24 lies outside 0 to 23 and stands for no known peak hour, as the check after reading
    // shows.
    uint8_t ams = 1, hour = 24;
    put(&ams, 1);
    put(&hour, 1);
    // The second value comes back as the magnitude and the third as the entry velocity.
    float floats[7] = {2.4f, 2.0f, 59.0f, -100.0f, 0.0f, 0.6f, 0.8f};
    put(floats, sizeof floats);
    // The five elements are doubles, unlike the floats before them; perihelion distance is first
    // and ascending node last.
    double orbit[5] = {0.9595, 0.9632, 2.36, 2.67, 2.42};
    put(orbit, sizeof orbit);
    // Guards the fixture itself: one type byte, three terminated strings of 9, 4 and 18 bytes, and
    // 72 bytes of numbers (2 + 2 + 28 + 40), 104 in total.
    ASSERT_EQ(record.size(), 1 + 9 + 4 + 18 + 72u);

    ObjectPtr object = MakeSkyObjects(42);
    CMeteorShower* m = AsMeteorShower(object.get());
    EXPECT_FALSE(m->hasPeakHour());
    // An unknown rate is infinite, following the same convention as distance and magnitude.
    EXPECT_TRUE(std::isinf(m->getPeakRate()));
    ASSERT_EQ(object->readRecord(record.data(), record.size(), false), record.size());
    EXPECT_STREQ(m->getAbbreviation(), "PER");
    EXPECT_STREQ(m->getParentBody(), "109P/Swift-Tuttle");
    EXPECT_EQ(m->getIAUNumber(), 7);
    EXPECT_EQ(m->getAMSClass(), 1);
    EXPECT_FALSE(m->hasPeakHour());
    EXPECT_TRUE(m->hasVariableRate());
    EXPECT_FLOAT_EQ(object->getMagnitude(), 2.0f);
    EXPECT_FLOAT_EQ(m->getEntryVelocity(), 59.0f);
    EXPECT_DOUBLE_EQ(m->getAscendingNode(), 2.42);
    EXPECT_DOUBLE_EQ(m->getPerihelionDistance(), 0.9595);
    const char* names[4];
    // The abbreviation counts as a name of the shower; the parent body does not.
    ASSERT_EQ(GetObjectNames(object.get(), names, 4), 2);
    EXPECT_STREQ(names[1], "PER");
    int64_t numbers[2];
    // The IAU number 7 read above is not reported as a catalogue number.
    EXPECT_EQ(GetObjectCatalogNumbers(object.get(), numbers, 2), 0);
    std::vector<uint8_t> written(record.size());
    EXPECT_EQ(object->writeRecord(written.data(), written.size(), false), record.size());
    EXPECT_EQ(written, record);
}

TEST_F(SkyObjects, ConstellationTable)
{
    EXPECT_STREQ(GetConstellationName(0), "Andromeda");
    EXPECT_STREQ(GetConstellationAbbreviation(0), "And");
    // Serpens has two entries; the second, at index 88, shares the abbreviation "Ser", so an
    // abbreviation does not always identify a single row.
    EXPECT_STREQ(GetConstellationName(88), "Serpens Cauda");
    EXPECT_STREQ(GetConstellationAbbreviation(88), "Ser");
    // The table ends at index 88. Indices outside it give null, not an empty text, so callers must
    // check before printing.
    EXPECT_EQ(GetConstellationName(89), nullptr);
    EXPECT_EQ(GetConstellationName(-1), nullptr);
    EXPECT_STREQ(GetConstellationGenitive(82), "Ursae Majoris");
    testbridge::SetTranslation("Ursa Major", "Osa Mayor");
    SetEngineLanguage(1);
    EXPECT_STREQ(GetConstellationName(82), "Osa Mayor");
    SetEngineLanguage(0);
    int zodiac = 0;
    for (int i = 0; i < kConstellationCount; i++) zodiac += IsZodiacConstellation(i);
    // Adds up the boolean results, so a wrongly flagged constellation shows even if the spot
    // checks below miss it.
    EXPECT_EQ(zodiac, 12);
    EXPECT_FALSE(IsZodiacConstellation(58));  // Ophiuchus
    EXPECT_TRUE(IsZodiacConstellation(3));  // Aquarius
    EXPECT_FALSE(IsZodiacConstellation(88));
    // The second part of Serpens has no figure, so a loop over the whole table has to expect null.
    EXPECT_EQ(GetConstellationFigure(88), nullptr);
    ASSERT_NE(GetConstellationFigure(0), nullptr);
    // Spot values from separate rows catch a table that has slipped by a row: rows 0, 1 and 82
    // start with different numbers.
    EXPECT_EQ(GetConstellationFigure(0)[0], -15);
    EXPECT_EQ(GetConstellationFigure(1)[0], -4273);
    EXPECT_EQ(GetConstellationFigure(82)[0], -4301);  // Ursa Major
    EXPECT_EQ(GetConstellationFigure(82)[kConstellationFigureLength - 1], 0);
    EXPECT_EQ(GetConstellationFigureAlt(0)[0], -271);
}

TEST(ConstellationBoundaries, TableAndItsEdges)
{
    EXPECT_EQ(ConstellationBoundaryRowCount(), 357);
    // Right ascension is in hours and declination in degrees, for the equinox of 1875. Results are
    // object-style numbers counted from 1, which leaves 0 free to mean that no row matched.
    const struct {
        double ra, dec;
        int number;
    } cases[] = {
        {0.0, 89.0, 84},      {12.0, 88.0001, 84},  // Ursa Minor around the B1875 pole
        {11.25, 86.5001, 84}, {11.25, 86.5, 11},  // exactly on a lower declination: the row below
        {22.0, 86.1667, 20},  {22.0, 86.1668, 84},
        {8.0, 85.01, 20},     {8.0001, 85.01, 11},  // an upper right ascension belongs to its row
        {0.0, -89.9, 58},     {23.999, -89.9, 58},  // Octans
        {0.0, -90.0, 0},  // strictly greater: nothing below -90
    };
    // Pairs just either side of a border pin the comparisons. Declination must be strictly above a
    // row's lower limit (86.5001 gives 84, 86.5 gives 11), while right ascension may equal the
    // upper limit (8.0 gives 20, 8.0001 gives 11).
    for (const auto& c : cases) EXPECT_EQ(ConstellationFromB1875(c.ra, c.dec), c.number) << c.ra << " " << c.dec;
}

}  // namespace
