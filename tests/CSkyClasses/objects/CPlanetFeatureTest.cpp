/*
 * Checks that a named surface feature survives both storage forms: a binary record in either byte
 * order and a settings list. One fixture record feeds the first two tests, so their expected
 * values must change together with it. Each test creates its object with type 39 and reaches the
 * feature methods through AsPlanetFeature. Lists that a test holds itself are released with
 * DeleteCSettingsTree.
 */
#include "CPlanetFeature.h"
#include "CSettings.h"
#include "ObjectRoundTrip.h"
#include "RecordFixture.h"
#include "SkyMath.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

RecordFixture FeatureRecord(bool swap)
{
    RecordFixture r(swap);
    r.put<uint8_t>(39).put<uint8_t>(10).text("Tycho").text("Tycho Brahe, Danish astronomer");
    return std::move(r.put<uint16_t>(4).put<float>(85.3f).putAll<float>({0.0f, 1.0f, 0.0f}));
}

TEST(CPlanetFeature, RecordsInBothByteOrders)
{
    for (bool swap : {false, true}) {
        RecordFixture r = FeatureRecord(swap);
        ObjectPtr object(CreateSkyObject(39));
        CPlanetFeature* f = AsPlanetFeature(object.get());
        ASSERT_EQ(object->readRecord(r.data(), r.size(), swap), r.size());
        EXPECT_STREQ(f->getNameText(), "Tycho");
        EXPECT_STREQ(f->getNameOrigin(), "Tycho Brahe, Danish astronomer");
        EXPECT_EQ(f->getFeatureType(), 10);
        EXPECT_EQ(f->getPlanetIndex(), 4);
        EXPECT_FLOAT_EQ(f->getDiameter(), 85.3f);
        double lon, lat;
        EXPECT_NEAR(f->getLonLat(&lon, &lat), kHalfPi, 1e-12);  // +y: longitude 90 degrees
        EXPECT_EQ(lat, 0.0);
        // The buffer has exactly the record's length, so writing must manage without a spare byte.
        std::vector<uint8_t> written(r.size());
        EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), r.size());
        EXPECT_EQ(written, r.bytes());
    }
    // Cut inside the name origin: that text is empty and the record ends there.
    RecordFixture r = FeatureRecord(false);
    // Twelve bytes hold the type, the feature type, "Tycho" with its terminator and four letters
    // of the origin: 1 + 1 + 6 + 4. The name was complete before the cut and is kept.
    ObjectPtr cut(CreateSkyObject(39));
    EXPECT_EQ(cut->readRecord(r.data(), 12, false), 12u);
    EXPECT_STREQ(AsPlanetFeature(cut.get())->getNameOrigin(), "");
    EXPECT_STREQ(cut->getNameText(), "Tycho");
}

TEST(CPlanetFeature, SettingsRoundTrip)
{
    RecordFixture r = FeatureRecord(false);
    ObjectPtr object(CreateSkyObject(39));
    object->readRecord(r.data(), r.size(), false);
    CSettings* list = nullptr;
    ObjectPtr copy = SettingsRoundTrip(object.get(), &list);
    EXPECT_EQ(CSettings::countNodes(list, "Pxyz"), 3);  // zeros included
    // The list goes before the copy is examined, so the copy must not depend on strings held by
    // the list.
    DeleteCSettingsTree(list);
    ASSERT_NE(copy, nullptr);
    CPlanetFeature* f = AsPlanetFeature(copy.get());
    EXPECT_STREQ(f->getNameText(), "Tycho");
    EXPECT_STREQ(f->getNameOrigin(), "Tycho Brahe, Danish astronomer");
    EXPECT_EQ(f->getFeatureType(), 10);
    EXPECT_EQ(f->getPlanetIndex(), 4);
    EXPECT_FLOAT_EQ(f->getDiameter(), 85.3f);
    double v[3];
    f->getBodyVector(v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 1.0);

    // Without "Pxyz" reading fails once the name is set.
    list = new CSettings("CommonName", "Copernicus");
    // Reading fills the object step by step, so a false result can leave it partly changed;
    // callers should not expect the old contents back.
    ObjectPtr partial(CreateSkyObject(39));
    EXPECT_FALSE(partial->readFromCSettings(list));
    EXPECT_STREQ(partial->getNameText(), "Copernicus");
    DeleteCSettingsTree(list);
}

TEST(CPlanetFeature, FeatureTypeTable)
{
    EXPECT_STREQ(FeatureTypeName(1), "Albedo Feature");
    EXPECT_STREQ(FeatureTypeName(56), "Virga");
    // Codes 57 and 99 border a gap in the numbering. A code without an entry gives an empty
    // string, not a null pointer.
    EXPECT_STREQ(FeatureTypeName(57), "");
    EXPECT_STREQ(FeatureTypeName(99), "");
    EXPECT_STREQ(FeatureTypeName(100), "City");
    EXPECT_STREQ(FeatureTypeName(103), "Human Visit");
    EXPECT_STREQ(FeatureTypeDescription(12), "Active volcanic center on Io");
    EXPECT_STREQ(FeatureTypeDescription(101), "Uncontrolled spacecraft impact site");
    EXPECT_STREQ(FeatureTypeDescription(0), "");
}

}  // namespace
