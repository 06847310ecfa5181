/*
 * Covers stars and their variable, double and binary kinds: full and compact binary records,
 * settings lists, derived physical values and translated names. One helper writes the part common
 * to the full star records, and tests append the fields for variability, companion and orbit in
 * that order. Reading a full record fills the catalogue values and leaves the computed magnitude
 * and distance unknown, whereas the compact form sets the magnitude as well. Several tests hand
 * over short or contradictory records to fix how far reading may go. Unknown values appear as
 * infinity throughout.
 */
#include "CatalogNumbers.h"
#include "CBinaryVariableStar.h"
#include "CDoubleVariableStar.h"
#include "CSettings.h"
#include "EngineStrings.h"
#include "ObjectRoundTrip.h"
#include "RecordFixture.h"
#include "SkyMath.h"
#include "SkyObjects.h"
#include "TestBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

ObjectPtr MakeCStar(int type) { return MakeObject(type); }

// A catalogue and a number within it are packed into one 64-bit value, which is what records store
// and what lookups by catalogue return.
const int64_t kHD = MakeCatalogNumber(kCatalogHD, 48915);
const int64_t kHIP = MakeCatalogNumber(kCatalogHIP, 32349);

// The star part of a full record: Sirius with two numbers and two names.
RecordFixture& PutStarPart(RecordFixture& r, uint8_t type, const char* spectralType = "A1V")
{
    // Each list starts with a signed count byte, followed by that many entries. The count must
    // match what is put after it, or every later field shifts.
    r.put<uint8_t>(type).put<int8_t>(2).put<int64_t>(kHD).put<int64_t>(kHIP);
    r.put<int8_t>(2).text("Sirius").text("Dog Star");
    Vector3 d;
    // Records hold the direction as a unit vector, not as angles. Its y component is
    // cos(-0.2917439) * sin(1.7677944), about 0.9392, which the first test checks.
    SphericalToCartesian(&d, 1.7677944, -0.2917439, 1);
    r.putAll<float>({static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)});
    r.putAll<float>({-2.7e-6f, -1.3e-6f, -5.9e-6f});  // motion per year
    // Both magnitudes are -1.46, so the colour index, their difference, is exactly 0.
    r.put<int16_t>(-146).put<int16_t>(-146);  // V, B x 100
    r.put<float>(2.64f).put<float>(-5.5f);  // distance, radial velocity
    return r.text(spectralType);
}

TEST(CStar, FullRecordInBothByteOrders)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        RecordFixture r(swap);
        PutStarPart(r, 1);
        ObjectPtr object = MakeCStar(1);
        CStar* star = AsStar(object.get());
        ASSERT_EQ(object->readRecord(r.data(), r.size(), swap), r.size());
        int64_t numbers[4];
        // The return value is the number of entries held. The array offers four places, so the
        // test must stop if the count is wrong before it looks at the entries.
        ASSERT_EQ(star->getCatalogNumbers(numbers, 4), 2);
        EXPECT_EQ(numbers[0], kHD);
        EXPECT_EQ(numbers[1], kHIP);
        const char* names[4];
        ASSERT_EQ(star->getNames(names, 4), 2);
        EXPECT_STREQ(names[1], "Dog Star");
        double p[3], m[3];
        star->getCatalogPosition(p);
        EXPECT_NEAR(p[1], 0.9392, 1e-4);
        star->getMotion(m);
        EXPECT_FLOAT_EQ(static_cast<float>(m[2]), -5.9e-6f);
        EXPECT_FLOAT_EQ(star->getVMagnitude(), -1.46f);
        EXPECT_FLOAT_EQ(star->getColorIndex(), 0.0f);
        // Flux is 10 to the power -0.4 * V, so magnitude -1.46 gives about 3.84 and magnitude 0
        // would give 1.
        EXPECT_NEAR(star->getFlux(), pow(10.0, 0.4 * 1.46), 1e-4);
        EXPECT_FLOAT_EQ(static_cast<float>(star->getStarDistance()), 2.64f);
        EXPECT_FLOAT_EQ(static_cast<float>(star->getRadialVelocity()), -5.5f);
        EXPECT_STREQ(star->getSpectralType(), "A1V");
        // The record fills the catalogue part only; the computed direction waits for the mechanics.
        EXPECT_TRUE(std::isinf(object->getDistance()));
        EXPECT_TRUE(std::isinf(object->getMagnitude()));

        std::vector<uint8_t> written(r.size());
        EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), r.size());
        EXPECT_EQ(written, r.bytes());
    }
}

TEST(CStar, ShortRecordsAndCountsStayInsideTheRecord)
{
    // No numbers and no names: the direction starts at offset 3.
    RecordFixture bare(false);
    bare.put<uint8_t>(9).put<int8_t>(0).put<int8_t>(0).putAll<float>({0, 0, 1});
    ObjectPtr object = MakeCStar(9);
    CStar* star = AsStar(object.get());
    EXPECT_EQ(object->readRecord(bare.data(), bare.size(), false), bare.size());
    EXPECT_EQ(star->getCatalogPosition(nullptr)[2], 1.0);
    // The record ends after the direction. Fields beyond it keep their unknown value, and the flux
    // is then 0, which is what the formula yields for an infinite magnitude.
    EXPECT_TRUE(std::isinf(star->getVMagnitude()));
    EXPECT_TRUE(std::isinf(star->getMotion(nullptr)[0]));
    EXPECT_EQ(star->getFlux(), 0.0f);

    // A name without its terminator inside the record is empty and ends the record.
    RecordFixture cut(false);
    cut.put<uint8_t>(1).put<int8_t>(0).put<int8_t>(1);
    cut.bytes().insert(cut.bytes().end(), {'V', 'e', 'g', 'a'});
    cut.text("tail");  // lies beyond the length handed to the reader
    ObjectPtr vega = MakeCStar(1);
    // Seven bytes end right after "Vega". A reader looking for the terminator in the whole buffer
    // would return "Vegatail".
    EXPECT_EQ(vega->readRecord(cut.data(), 7, false), 7u);
    const char* names[1];
    // The name still counts as one entry although its text is empty, so callers can meet empty
    // names.
    EXPECT_EQ(AsStar(vega.get())->getNames(names, 1), 1);
    EXPECT_STREQ(names[0], "");

    // Counts outside 0..16 are clamped and never read past the record.
    RecordFixture hostile(false);
    hostile.put<uint8_t>(1).put<int8_t>(100);
    for (int i = 0; i < 20; i++) hostile.put<int64_t>(MakeCatalogNumber(kCatalogHD, i + 1));
    ObjectPtr many = MakeCStar(1);
    size_t used = many->readRecord(hostile.data(), hostile.size(), false);
    // Only an upper limit is checked, because the bytes after the sixteenth number belong to
    // further numbers and not to a list of names. What the reader makes of them is left open.
    EXPECT_LE(used, hostile.size());
    // With a null array and size 0 the call just reports the count.
    EXPECT_EQ(AsStar(many.get())->getCatalogNumbers(nullptr, 0), 16);
    RecordFixture negative(false);
    // Negative counts act as zero, so the direction follows directly at offset 3 and its x
    // component is found there.
    negative.put<uint8_t>(1).put<int8_t>(-5).put<int8_t>(-1).putAll<float>({1, 0, 0});
    ObjectPtr none = MakeCStar(1);
    none->readRecord(negative.data(), negative.size(), false);
    EXPECT_EQ(AsStar(none.get())->getCatalogNumbers(nullptr, 0), 0);
    EXPECT_EQ(AsStar(none.get())->getNames(nullptr, 0), 0);
    EXPECT_EQ(AsStar(none.get())->getCatalogPosition(nullptr)[0], 1.0);
}

TEST(CStar, CompactRecordsAreTheFileFormNotAnyEighteenBytes)
{
    for (bool swap : {false, true}) {
        RecordFixture r(swap);
        // The compact form has no type byte and no counts: number, right ascension, declination
        // and magnitude take 8 + 4 + 4 + 2 = 18 bytes. The type therefore stays the one the object
        // was created with.
        r.put<int64_t>(kHIP).put<float>(1.7677944f).put<float>(-0.2917439f).put<int16_t>(-146);
        ASSERT_EQ(r.size(), CStar::kCompactRecordLength);
        ObjectPtr object = MakeCStar(1);
        CStar* star = AsStar(object.get());
        EXPECT_EQ(star->readFixedLengthRecord(r.data(), r.size(), swap), 18u);
        EXPECT_EQ(CSkyObject::getType(object.get()), 1);
        EXPECT_EQ(star->getCatalogNumberIn(kCatalogHIP), kHIP);
        Vector3 expected;
        // The float literals matter. The record stores rounded angles, and an expected value built
        // from the unrounded doubles would miss the 1e-12 tolerance.
        SphericalToCartesian(&expected, 1.7677944f, -0.2917439f, 1);
        double p[3];
        object->getPosition(p);
        EXPECT_NEAR(p[0], expected.x, 1e-12);
        EXPECT_NEAR(p[2], expected.z, 1e-12);
        // The catalogue direction is compared in float precision, unlike the object's position,
        // which is checked to 1e-12.
        EXPECT_FLOAT_EQ(static_cast<float>(star->getCatalogPosition(nullptr)[1]), static_cast<float>(expected.y));
        EXPECT_FLOAT_EQ(object->getMagnitude(), -1.46f);
        EXPECT_TRUE(std::isinf(star->getBMagnitude()));
        EXPECT_TRUE(std::isinf(star->getMotion(nullptr)[0]));
        EXPECT_TRUE(std::isinf(object->getDistance()));
    }

    // A full record of which 18 bytes are left at the end of a region is still a full record.
    RecordFixture last(false);
    last.put<uint8_t>(6).put<int8_t>(1).put<int64_t>(kHD).put<int8_t>(0).putAll<float>({0, 1});
    ASSERT_EQ(last.size(), 19u);
    ObjectPtr variable = MakeCStar(6);
    // Eighteen is also the length of a compact record, so a reader choosing the form by length
    // would take this one for compact. The form depends on the method called, and the object keeps
    // type 6.
    EXPECT_EQ(variable->readRecord(last.data(), 18, false), 18u);
    EXPECT_EQ(CSkyObject::getType(variable.get()), 6);
    EXPECT_EQ(AsStar(variable.get())->getCatalogNumberIn(kCatalogHD), kHD);
    EXPECT_EQ(AsStar(variable.get())->getCatalogPosition(nullptr)[0], 0.0);
}

TEST(CStar, EveryStarRecordRoundTripsInBothByteOrders)
{
    for (int type : {1, 2, 3, 4, 5, 6, 7, 9}) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(type * 10 + swap);
            RecordFixture r(swap);
            PutStarPart(r, static_cast<uint8_t>(type));
            bool variable = IsVariableStarType(type), doubleStar = IsDoubleStarType(type);
            // Minimum and maximum magnitude in hundredths, period in days, epoch and the
            // variability type follow the star part. The epoch counts days from 2451545; a whole
            // Julian date in a float could only step by a quarter of a day.
            if (variable) r.put<int16_t>(650).put<int16_t>(340).put<float>(332.f).put<float>(-1200.5f).text("M");
            if (doubleStar) r.put<int16_t>(850).put<float>(3.9e-5f).put<float>(1.4f).put<float>(2020.f).text("AB");
            // Type tests decide which parts are present, so a type that is both variable and
            // double gets both, in this order. The orbit ends with the region and index of the
            // primary.
            if (IsBinaryStarType(type))
                r.putAll<float>({1994.5f, 50.1f, 3.6e-5f, 0.59f, 2.4f, 2.6f, 0.8f}).put<int32_t>(7).put<uint16_t>(12);
            ObjectPtr object = MakeCStar(type);
            ASSERT_EQ(object->readRecord(r.data(), r.size(), swap), r.size());
            if (variable) {
                CVariableStar* v = AsVariableStar(object.get());
                EXPECT_FLOAT_EQ(v->getMinMagnitude(), 6.5f);
                EXPECT_FLOAT_EQ(v->getPeriod(), 332.f);
                EXPECT_DOUBLE_EQ(v->getEpoch(), 2451545.0 - 1200.5);
                EXPECT_STREQ(v->getVariabilityType(), "M");
            }
            if (doubleStar) {
                CDoubleStar* d = AsDoubleStar(object.get());
                EXPECT_FLOAT_EQ(d->getCompanionMagnitude(), 8.5f);
                EXPECT_FLOAT_EQ(d->getPositionAngleEpoch(), 2020.f);
                EXPECT_STREQ(d->getComponents(), "AB");
            }
            if (CBinaryStar* b = AsBinaryStar(object.get())) {
                EXPECT_FLOAT_EQ(b->getOrbitPeriod(), 50.1f);
                EXPECT_FLOAT_EQ(b->getNodeAngle(), 0.8f);
                EXPECT_EQ(b->getPrimaryRegion(), 7);
                EXPECT_EQ(b->getPrimaryIndex(), 12);
            }
            // Four spare bytes show that writing returns the record's own length and not the size
            // of the buffer. They are cut off before the comparison.
            std::vector<uint8_t> written(r.size() + 4);
            EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), r.size());
            written.resize(r.size());
            EXPECT_EQ(written, r.bytes());
        }
    }
}

TEST(CStar, SettingsKeepTheCatalogPositionAcrossSaves)
{
    RecordFixture r(false);
    PutStarPart(r, 1);
    ObjectPtr object = MakeCStar(1);
    object->readRecord(r.data(), r.size(), false);
    double catalog[3];
    AsStar(object.get())->getCatalogPosition(catalog);
    // The chart computed an apparent direction some 20 arcseconds away.
    double apparent[3] = {catalog[0] + 1e-4, catalog[1], catalog[2]};
    object->setPosition(apparent);

    ObjectPtr copy = SettingsRoundTrip(object.get());
    // Saving the copy once more shows that small conversion errors do not add up from one save to
    // the next.
    ObjectPtr again = SettingsRoundTrip(copy.get());
    for (CSkyObject* o : {copy.get(), again.get()}) {
        double p[3];
        AsStar(o)->getCatalogPosition(p);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(p[i], catalog[i], 1e-7) << i;
    }
    CStar* star = AsStar(again.get());
    // The text lists the names first and then the catalogue numbers, separated by commas.
    EXPECT_STREQ(star->getNameText(), "Sirius, Dog Star, HD 48915, HIP 32349");
    EXPECT_FLOAT_EQ(star->getVMagnitude(), -1.46f);
    EXPECT_FLOAT_EQ(static_cast<float>(star->getStarDistance()), 2.64f);
    EXPECT_STREQ(star->getSpectralType(), "A1V");
    // Settings carry no proper motion: only the radial term k = Rv / distance along the direction.
    double m[3];
    star->getMotion(m);
    // The expected value is -5.5 / 2.64 = -2.083 times the z component -0.2876, about 0.599. The
    // proper motion of the record contributes nothing.
    EXPECT_NEAR(m[2], -5.5 / 2.64 * catalog[2], 1e-5);
}

TEST(CStar, EveryStarClassRoundTripsThroughSettings)
{
    for (int type : {2, 3, 4, 5, 6, 7, 9}) {
        SCOPED_TRACE(type);
        RecordFixture r(false);
        PutStarPart(r, static_cast<uint8_t>(type));
        if (IsVariableStarType(type))
            r.put<int16_t>(650).put<int16_t>(340).put<float>(332.f).put<float>(-1200.5f).text("Mira");
        if (IsDoubleStarType(type))
            r.put<int16_t>(850).put<float>(3.9e-5f).put<float>(1.4f).put<float>(2020.f).text("AB");
        if (IsBinaryStarType(type))
            r.putAll<float>({1994.5f, 50.1f, 3.6e-5f, 0.59f, 2.4f, 2.6f, 0.8f}).put<int32_t>(7).put<uint16_t>(12);
        ObjectPtr object = MakeCStar(type);
        object->readRecord(r.data(), r.size(), false);
        ObjectPtr copy = SettingsRoundTrip(object.get());
        // The later casts depend on the type, so the test stops if the copy came back as another
        // class.
        ASSERT_EQ(CSkyObject::getType(copy.get()), type);
        if (CVariableStar* v = AsVariableStar(copy.get())) {
            EXPECT_FLOAT_EQ(v->getMaxMagnitude(), 3.4f);
            // The offset from 2451545 is compared rather than the full date, since a relative
            // tolerance on a number of that size would hide an error of a fraction of a day.
            EXPECT_FLOAT_EQ(static_cast<float>(v->getEpoch() - 2451545.0), -1200.5f);
            EXPECT_STREQ(v->getVariabilityType(), "Mira");
        }
        if (CDoubleStar* d = AsDoubleStar(copy.get())) {
            EXPECT_FLOAT_EQ(d->getSeparation(), 3.9e-5f);
            EXPECT_FLOAT_EQ(d->getCompanionMagnitude(), 8.5f);
            EXPECT_STREQ(d->getComponents(), "AB");
        }
        // The orbit is compared with the original object instead of literals, so the two sets of
        // floats only have to agree with each other.
        if (CBinaryStar* b = AsBinaryStar(copy.get())) {
            CBinaryStar* o = AsBinaryStar(object.get());
            EXPECT_FLOAT_EQ(b->getPeriastronYear(), o->getPeriastronYear());
            EXPECT_FLOAT_EQ(b->getOrbitSemiMajorAxis(), o->getOrbitSemiMajorAxis());
            EXPECT_FLOAT_EQ(b->getOrbitEccentricity(), o->getOrbitEccentricity());
            EXPECT_FLOAT_EQ(b->getOrbitInclination(), o->getOrbitInclination());
            EXPECT_FLOAT_EQ(b->getPeriastronArgument(), o->getPeriastronArgument());
            EXPECT_FLOAT_EQ(b->getNodeAngle(), o->getNodeAngle());
            EXPECT_EQ(b->getPrimaryRegion(), 7);
            EXPECT_EQ(b->getPrimaryIndex(), 12);
        }
    }
}

TEST(CStar, SettingsReading)
{
    CSettings* list = new CSettings("CommonName", "");
    for (const char* name : {"Mira", "", "Omicron Ceti", "Stella Mira", "Wonderful", "Fifth"})
        CSettings::appendString(list, "CommonName", name);
    CSettings::appendString(list, "CatalogNumber", "HD 14386");
    CSettings::appendString(list, "CatalogNumber", "HD 0");  // no number inside the catalogue
    // There is a B magnitude but no V. The star magnitude then falls back to B, 1234 hundredths or
    // 12.34, while the colour index needs both and stays unknown.
    CSettings::appendInt(list, "Bmag", 1234);
    ObjectPtr star = MakeCStar(1);
    // The same star is read again once the coordinates are added. It ends with four names and one
    // number, so nothing from the failed attempt is counted twice.
    EXPECT_FALSE(star->readFromCSettings(list));  // no "RA" and "Dec"
    CSettings::appendDouble(list, "RA", 0.6);
    CSettings::appendDouble(list, "Dec", -0.05);
    ASSERT_TRUE(star->readFromCSettings(list));
    CStar* s = AsStar(star.get());
    const char* names[8];
    ASSERT_EQ(s->getNames(names, 8), 4);  // the first four non-empty names
    EXPECT_STREQ(names[0], "Mira");
    EXPECT_STREQ(names[3], "Wonderful");
    int64_t numbers[4];
    ASSERT_EQ(s->getCatalogNumbers(numbers, 4), 1);
    EXPECT_EQ(numbers[0], MakeCatalogNumber(kCatalogHD, 14386));
    EXPECT_FLOAT_EQ(s->getStarMagnitude(), 12.34f);
    EXPECT_TRUE(std::isinf(s->getColorIndex()));
    // Reading may switch the case sensitivity of designations for its own use, and this global
    // setting has to be back at its old value afterwards.
    EXPECT_FALSE(IsDesignationCaseSensitive());  // restored
    DeleteCSettingsTree(list);

    // Earlier documents held a double star's components as "Vartype", before the variability type.
    list = new CSettings("Type", "SMxV");
    CSettings::appendDouble(list, "RA", 1);
    CSettings::appendDouble(list, "Dec", 0);
    CSettings::appendString(list, "Vartype", "AB");
    CSettings::appendString(list, "Vartype", "EA");
    // Type 4 is both double and variable, so with two "Vartype" entries the first goes to the
    // components and the second to the variability type. Their order in the list carries the
    // meaning.
    ObjectPtr old = MakeCStar(4);
    ASSERT_TRUE(old->readFromCSettings(list));
    EXPECT_STREQ(AsDoubleStar(old.get())->getComponents(), "AB");
    EXPECT_STREQ(AsVariableStar(old.get())->getVariabilityType(), "EA");
    DeleteCSettingsTree(list);
}

// A tolerance check fails for two equal infinities, because their difference is not a number.
// Infinite expectations are therefore compared directly. Failures are reported at this helper's
// lines, so the caller needs a trace to identify its case.
void ExpectNearOrInfinite(double actual, double expected, double tolerance)
{
    if (std::isinf(expected))
        EXPECT_EQ(actual, expected);
    else
        EXPECT_NEAR(actual, expected, tolerance);
}

// At distance 10 the absolute magnitude equals the apparent one. The luminosity is 10 to the power
// 0.4 * (4.82 - M), so magnitude 1 gives 33.73. With only B known the reference is 5.44 instead.
// The radius is the root of the luminosity times (5800 / T) squared, which gives 1.003457 for
// 5790. An unknown distance or temperature makes the radius unknown as well.
TEST(CStar, DerivedQuantities)
{
    struct Case {
        int16_t v, b;
        float distance;
        const char* spectralType;
        float absolute, luminosity, temperature, radius;
    } cases[] = {
        {0, 0x7FFF, 10, "A0V", 0, 84.7227f, 9790, NAN},
        {482, 0x7FFF, 10, "G2V", 4.82f, 1, 5790, 1.003457f},
        {0x7FFF, 544, 10, "G2V", 5.44f, 1, 5790, 1.003457f},
        {100, 0x7FFF, INFINITY, "G2V", INFINITY, INFINITY, 5790, INFINITY},
        {100, 0x7FFF, 10, "", 1, 33.7287f, INFINITY, INFINITY},
    };
    for (const Case& c : cases) {
        RecordFixture r(false);
        r.put<uint8_t>(1).put<int8_t>(0).put<int8_t>(0).putAll<float>({1, 0, 0, 0, 0, 0});
        r.put<int16_t>(c.v).put<int16_t>(c.b).put<float>(c.distance).put<float>(0).text(c.spectralType);
        ObjectPtr object = MakeCStar(1);
        object->readRecord(r.data(), r.size(), false);
        CStar* s = AsStar(object.get());
        SCOPED_TRACE(c.spectralType);
        EXPECT_FLOAT_EQ(s->getAbsoluteMagnitude(), c.absolute);
        ExpectNearOrInfinite(s->getLuminosity(), c.luminosity, 1e-3);
        EXPECT_FLOAT_EQ(s->getTemperature(), c.temperature);
        // NAN in the table means that the radius of that row is not checked; it is not an expected
        // result.
        if (!std::isnan(c.radius)) ExpectNearOrInfinite(s->getRadius(), c.radius, 1e-5);
    }
    // Deep-sky objects carry a morphology, not a spectral type: no temperature.
    ObjectPtr galaxy = MakeCStar(17);
    // The same "G2V" gives 5790 for a type 1 star above, so it is the object's type that
    // suppresses the temperature.
    AsStar(galaxy.get())->setSpectralType("G2V");
    EXPECT_TRUE(std::isinf(AsStar(galaxy.get())->getTemperature()));
}

TEST(CStar, LocalizedNameIsLookedUpOnce)
{
    ObjectPtr object = MakeCStar(1);
    CStar* s = AsStar(object.get());
    const char* names[] = {"Unknown Name", "Polaris"};
    s->setNames(names, 2);
    // The translation and the language must be in place before the first call, because its result
    // is kept. The first name has no translation, so the search goes on to the second.
    testbridge::SetTranslation("Polaris", "Estrella Polar");
    SetEngineLanguage(1);
    EXPECT_STREQ(s->getLocalizedName(), "Estrella Polar");
    testbridge::ClearTranslations();
    // The translations are gone by now, so the text can only come from the star itself.
    EXPECT_STREQ(s->getLocalizedName(), "Estrella Polar");
    SetEngineLanguage(0);
    // A new star is needed because the first one keeps the text it found. In language 0 nothing is
    // looked up, and the result is a null pointer rather than the original name.
    ObjectPtr plain = MakeCStar(1);
    AsStar(plain.get())->setNames(names, 2);
    EXPECT_EQ(AsStar(plain.get())->getLocalizedName(), nullptr);
}

}  // namespace
