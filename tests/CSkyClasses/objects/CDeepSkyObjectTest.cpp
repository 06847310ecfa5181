/*
 * Builds binary deep-sky records field by field, reads them into objects, and checks the fields,
 * the outlines and the bytes written back, in both byte orders. A record is a star part, then two
 * sizes, an angle and an outline count, followed by the outlines, each with its point count,
 * points, radius and centre. Objects are also sent through settings lists, and the largest outline
 * is shown to take over the object's position. The last test feeds cut and random bytes to the
 * readers of many object types, which must stay within the length they are given.
 */
#include "CatalogNumbers.h"
#include "CDeepSkyObject.h"
#include "CSettings.h"
#include "ObjectRoundTrip.h"
#include "RecordFixture.h"
#include "SkyObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

ObjectPtr Make(int type) { return MakeObject(type); }

// The star part of a deep-sky record: M 42 at 412 parsecs, then sizes and angle.
RecordFixture& PutDeepSkyHead(RecordFixture& r, int8_t outlines)
{
    // The order and the width of each value form the record layout. The first byte is the object
    // type, the 2 counts the catalog numbers that follow, and the 1 after them counts the names.
    r.put<uint8_t>(13).put<int8_t>(2).put<int64_t>(MakeCatalogNumber(kCatalogMessier, 42));
    // NGC numbers are stored times ten: 19760 is read back as NGC 1976, while the Messier number
    // is plain.
    r.put<int64_t>(MakeCatalogNumber(kCatalogNGC, 19760)).put<int8_t>(1).text("Orion Nebula");
    r.putAll<float>({0.08f, 0.99f, -0.09f, 0, 0, 0}).put<int16_t>(400).put<int16_t>(0x7FFF);
    r.put<float>(412.f).put<float>(INFINITY).text("E");
    // Three 16-bit values and one count byte make up the seven bytes between the star part and the
    // outlines.
    return r.put<uint16_t>(3900).put<uint16_t>(3600).put<uint16_t>(0xFFFF).put<int8_t>(outlines);
}

RecordFixture& PutOutline(RecordFixture& r, std::initializer_list<float> points, float radius, float cx)
{
    // The points are a flat list of x, y, z, so the number of values must be a multiple of 3.
    r.put<int32_t>(static_cast<int32_t>(points.size() / 3));
    for (float p : points) r.put<float>(p);
    return r.put<float>(radius).putAll<float>({cx, 0, 0});
}

TEST(CDeepSkyObject, RecordsWithOutlinesInBothByteOrders)
{
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        RecordFixture r(swap);
        PutDeepSkyHead(r, 2);
        PutOutline(r, {1, 0, 0, 0, 1, 0}, 0.01f, 1);
        PutOutline(r, {0, 0, 1}, 0.02f, 0.5f);
        ObjectPtr object = Make(13);
        CDeepSkyObject* dso = AsDeepSkyObject(object.get());
        // The return value is the number of bytes used. It must equal the whole record, since a
        // caller would find the next record there.
        ASSERT_EQ(object->readRecord(r.data(), r.size(), swap), r.size());
        EXPECT_STREQ(object->getNameText(), "Orion Nebula, Messier 42, NGC 1976");
        EXPECT_EQ(dso->getMajorSize(), 3900);
        EXPECT_EQ(dso->getMinorSize(), 3600);
        EXPECT_EQ(dso->getSizeAngle(), 0xFFFF);
        EXPECT_STREQ(dso->getMorphology(), "E");
        ASSERT_EQ(dso->getContourCount(), 2);
        EXPECT_EQ(dso->getContour(0)->getPointCount(), 2);
        // An index past the last outline gives null.
        EXPECT_EQ(dso->getContour(2), nullptr);
        // The radius decides: 0.02 beats 0.01, although this outline has fewer points.
        EXPECT_EQ(dso->getLargestContour(), dso->getContour(1));
        std::vector<uint8_t> written(r.size());
        EXPECT_EQ(object->writeRecord(written.data(), written.size(), swap), r.size());
        // Writing in the same byte order must reproduce the input byte for byte.
        EXPECT_EQ(written, r.bytes());
    }
    // No outlines (or a negative count): the record ends seven bytes after the star part.
    for (int8_t count : {0, -1}) {
        RecordFixture r(false);
        PutDeepSkyHead(r, count);
        // Without outlines these four bytes must stay unread; a reader that took them for a point
        // count would swallow part of the next record.
        r.put<int32_t>(99);  // the next record
        ObjectPtr object = Make(13);
        EXPECT_EQ(object->readRecord(r.data(), r.size(), false), r.size() - 4);
        EXPECT_EQ(AsDeepSkyObject(object.get())->getContourCount(), 0);
    }
}

TEST(CDeepSkyObject, OutlineCountsAreNotTrusted)
{
    // A point count far beyond the record allocates nothing and consumes the rest of the record.
    for (int32_t claimed : {2, 1000, INT32_MAX}) {
        RecordFixture r(false);
        PutDeepSkyHead(r, 2);
        // Even the claim of 2 points is too large: it needs 24 bytes of points and 16 for radius
        // and centre, 40 in all, but only 28 follow the count.
        r.put<int32_t>(claimed).putAll<float>({1, 0, 0}).put<float>(0.1f).putAll<float>({1, 0, 0});
        ObjectPtr object = Make(13);
        EXPECT_EQ(object->readRecord(r.data(), r.size(), false), r.size()) << claimed;
        CDeepSkyObject* dso = AsDeepSkyObject(object.get());
        // Both outlines announced by the record exist, but neither has points.
        ASSERT_EQ(dso->getContourCount(), 2);
        EXPECT_EQ(dso->getContour(0)->getPointCount(), 0);
        EXPECT_EQ(dso->getContour(1)->getPointCount(), 0);
    }
    // A settings list claiming more outlines and points than it holds.
    CSettings* list = new CSettings("RA", "1");
    CSettings::appendString(list, "Dec", "0");
    // The list claims a million outlines and holds one, which in turn claims 2^30 points and holds
    // four coordinates.
    CSettings::appendInt(list, "Numcontours", 1000000);
    CSettings* outline = new CSettings("", "");
    CSettings::appendInt(outline, "N", 1 << 30);
    for (int i = 0; i < 4; i++) CSettings::appendDouble(outline, "P", i);
    CSettings::appendObject(list, "Contour", outline);
    ObjectPtr object = Make(16);
    ASSERT_TRUE(object->readFromCSettings(list));
    CDeepSkyObject* dso = AsDeepSkyObject(object.get());
    ASSERT_EQ(dso->getContourCount(), 1);
    // Four coordinates make one whole point; the one left over is dropped.
    EXPECT_EQ(dso->getContour(0)->getPointCount(), 1);
    DeleteCSettingsTree(list);
}

TEST(CDeepSkyObject, LargestOutlineGivesThePosition)
{
    ObjectPtr object = Make(14);
    CDeepSkyObject* dso = AsDeepSkyObject(object.get());
    const double computed[3] = {0, 0, 1};
    // With no outlines the object answers with this computed position.
    object->setPosition(computed);
    double p[3];
    object->getPosition(p);
    EXPECT_EQ(p[2], 1.0);
    RecordFixture a(false), b(false);
    // An outline without points is enough here, as only its radius and centre matter.
    PutOutline(a, {}, 0.3f, 1);
    PutOutline(b, {}, 0.3f, -1);
    dso->addContour()->readRecord(a.data(), a.size(), false);
    dso->addContour()->readRecord(b.data(), b.size(), false);
    EXPECT_EQ(dso->getLargestContour(), dso->getContour(1));  // the last of equal radii
    object->getPosition(p);
    EXPECT_EQ(p[0], -1.0);
    float f[3];
    object->getPositionFloat(f);
    EXPECT_EQ(f[0], -1.0f);
    dso->clearContours();
    EXPECT_EQ(dso->getLargestContour(), nullptr);
    object->getPosition(p);
    // The outlines only hid the computed position; it was not overwritten and returns once they
    // are gone.
    EXPECT_EQ(p[2], 1.0);
}

TEST(CDeepSkyObject, SettingsRoundTripWithOutlines)
{
    RecordFixture r(false);
    PutDeepSkyHead(r, 1);
    PutOutline(r, {0, 0.6f, 0.8f, 0, -0.6f, 0.8f}, 0.25f, 0);
    ObjectPtr object = Make(13);
    object->readRecord(r.data(), r.size(), false);
    CSettings* list = nullptr;
    ObjectPtr copy = SettingsRoundTrip(object.get(), &list);
    EXPECT_EQ(CSettings::getInt(list, "Numcontours", 0, 0), 1);
    // The list is deleted before the copy is examined, so the copy must hold its own data.
    DeleteCSettingsTree(list);
    ASSERT_NE(copy, nullptr);
    CDeepSkyObject* dso = AsDeepSkyObject(copy.get());
    EXPECT_EQ(CSkyObject::getType(copy.get()), 13);
    EXPECT_EQ(dso->getMajorSize(), 3900);
    EXPECT_EQ(dso->getSizeAngle(), 0xFFFF);
    ASSERT_EQ(dso->getContourCount(), 1);
    CDeepSkyContour* c = dso->getContour(0);
    ASSERT_EQ(c->getPointCount(), 2);
    double p[3];
    c->getPoint(1, p);
    EXPECT_EQ(p[0], 0.0);  // a zero coordinate keeps its place
    EXPECT_FLOAT_EQ(static_cast<float>(p[1]), -0.6f);
    EXPECT_FLOAT_EQ(static_cast<float>(p[2]), 0.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(c->getRadius()), 0.25f);
}

TEST(CDeepSkyObject, PhysicalSizeAndPointEditing)
{
    RecordFixture r(false);
    PutDeepSkyHead(r, 0);
    ObjectPtr object = Make(13);
    object->readRecord(r.data(), r.size(), false);
    CDeepSkyObject* dso = AsDeepSkyObject(object.get());
    // The size is in arc seconds and the distance in parsecs: 412 * 3900 / 206264.8 is about 7.79
    // parsecs. The major size is used without halving.
    EXPECT_NEAR(dso->getRadius(), 412.0 * 3900 / 206264.80624714843, 1e-4);
    ObjectPtr empty = Make(16);
    // An object with nothing read into it answers infinity, not 0.
    EXPECT_TRUE(std::isinf(AsDeepSkyObject(empty.get())->getRadius()));

    CDeepSkyContour* c = dso->addContour();
    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, z[3] = {0, 0, 1};
    uint32_t words[3];
    // Points are inserted as raw 32-bit words. Copying the bits with memcpy avoids reading floats
    // through an integer pointer, which the language does not allow.
    memcpy(words, a, sizeof words);
    EXPECT_TRUE(c->insertPoint(0, words));
    memcpy(words, b, sizeof words);
    // Positions outside the list are moved to its nearest end, so the order becomes b, a, z.
    EXPECT_TRUE(c->insertPoint(-5, words));  // front
    memcpy(words, z, sizeof words);
    EXPECT_TRUE(c->insertPoint(99, words));  // end
    double p[3];
    c->getPoint(0, p);
    EXPECT_EQ(p[1], 1.0);
    c->getPoint(2, p);
    EXPECT_EQ(p[2], 1.0);
    // A marker value: it survives only if the call leaves the output untouched.
    p[0] = 7;
    c->getPoint(3, p);  // outside: ignored
    EXPECT_EQ(p[0], 7.0);
}

}  // namespace

namespace {

// Every record reader of the star, deep-sky, body and feature classes, fed damaged records (cut
// at every length, or random bytes) in both byte orders, consumes no more than it was given; a
// writer given too little room writes no further than its end.
TEST(SkyObjectRecords, DamagedRecordsStayWithinTheirLength)
{
    // A sound record to start from, so that cuts fall inside the head, the point lists and the
    // outline tails alike.
    RecordFixture valid(false);
    PutDeepSkyHead(valid, 2);
    PutOutline(valid, {1, 0, 0, 0, 1, 0}, 0.01f, 1);
    PutOutline(valid, {0, 0, 1}, 0.02f, 0.5f);
    // The fixed seed gives the same random bytes on every run, so a failure can be repeated.
    std::mt19937 random(20261214);
    for (int type : {1, 2, 3, 4, 5, 6, 7, 9, 13, 30, 33, 34, 35, 39}) {
        for (bool swap : {false, true}) {
            for (size_t length = 0; length <= valid.size(); length++) {
                // The copy is exactly as long as the cut, so a memory checker can notice a read
                // past its end.
                std::vector<uint8_t> bytes(valid.bytes().begin(), valid.bytes().begin() + length);
                // The type byte is set to match the object, while the rest keeps the deep-sky
                // layout; for other types the contents are therefore wrong as well as cut short.
                // An empty record has no byte to set.
                if (length) bytes[0] = static_cast<uint8_t>(type);
                ObjectPtr object = Make(type);
                EXPECT_LE(object->readRecord(bytes.data(), bytes.size(), swap), length) << type;
            }
            ObjectPtr full = Make(13);
            full->readRecord(valid.data(), valid.size(), false);
            // Stops short of the full size, so each buffer is too small for the record, down to no
            // room at all.
            for (size_t length = 0; length < valid.size(); length++) {
                std::vector<uint8_t> out(length);
                EXPECT_LE(full->writeRecord(out.data(), out.size(), swap), length);
            }
            for (int trial = 0; trial < 200; trial++) {
                // Lengths run from 0 to 299 bytes. Here the type byte is random too and need not
                // match the object.
                std::vector<uint8_t> bytes(random() % 300);
                for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
                ObjectPtr object = Make(type);
                EXPECT_LE(object->readRecord(bytes.data(), bytes.size(), swap), bytes.size()) << type;
            }
        }
    }
}

}  // namespace
