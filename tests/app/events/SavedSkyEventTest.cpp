// Saved sky event records without a server: their conversion to the engine's event (times, place,
// elevation, totality) and their small picture in Base64, read back and refused when damaged.
#include "SavedSkyEvent.h"

#include <Context.h>
#include <ImageFiles.h>
#include <Object.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using app::SavedSkyEvent;
using app::StaticSavedSkyEvent;

// Passed to the conversion as the chart's time. It differs from every time stored in the records
// below, so a result equal to it can only be the fallback.
constexpr double kChartJD = 2461025.75;
// Stands for "not set" in the converted event's place, elevation and start of totality.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each case lays its fields over a fresh record that already has a type, subtype and title, then
// converts it at the chart's time. Those three are checked every time, so no fallback may disturb
// them.
TEST(SavedSkyEventRecord, ConversionTable)
{
    // Expected longitude and latitude are in radians, although the record stores degrees. Both
    // must be infinite or both finite, because the check below looks at lonMax alone to choose its
    // comparison.
    struct Case {
        const char* name;
        nlohmann::json fields;
        double jdStart, jdEnd, jdMax, lonMax, latMax, elevationMax;
    };
    // Each time falls back on its own: with only jdMax stored, start and end still become the
    // chart's time. Degrees become radians, so 25.119 gives 25.119 × π / 180 = 0.438409, and west
    // longitude stays negative.
    const Case cases[] = {
        {"times zero", {{"jdStart", 0}, {"jdEnd", 0}, {"jdMax", 0}}, kChartJD, kChartJD, kChartJD, kInf, kInf, kInf},
        {"times absent", nlohmann::json::object(), kChartJD, kChartJD, kChartJD, kInf, kInf, kInf},
        {"only the maximum", {{"jdMax", 2460409.26204}}, kChartJD, kChartJD, 2460409.26204, kInf, kInf, kInf},
        {"null place", {{"latLonMax", nullptr}, {"elevationMax", 0}}, kChartJD, kChartJD, kChartJD, kInf, kInf, kInf},
        // The published example: 25.119 N, 104.136612806 W.
        {"2024 maximum",
         {{"jdStart", 2460409.15417},
          {"jdEnd", 2460409.36597},
          {"jdMax", 2460409.26204},
          {"latLonMax", {{"__type", "GeoPoint"}, {"latitude", 25.119}, {"longitude", -104.136612806}}},
          {"elevationMax", 1}},
         2460409.15417,
         2460409.36597,
         2460409.26204,
         -1.817527,
         0.438409,
         1},
        {"place of the wrong kind", {{"latLonMax", "25,-104"}}, kChartJD, kChartJD, kChartJD, kInf, kInf, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = StaticSavedSkyEvent::create();
        record->setObject("type", 1);
        record->setObject("subType", 16);
        record->setObject("title", "Title");
        // An empty object adds nothing here, which keeps "times absent" distinct from "times
        // zero", where the keys exist and hold 0.
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it) record->setObject(it.key(), it.value());
        const SkyEvent e = record->getNativeSkyEvent(false, kChartJD);
        EXPECT_EQ(e.type, 1u);
        EXPECT_EQ(e.subType, 16u);
        EXPECT_EQ(e.title, "Title");
        EXPECT_DOUBLE_EQ(e.jdStart, c.jdStart);
        EXPECT_DOUBLE_EQ(e.jdEnd, c.jdEnd);
        EXPECT_DOUBLE_EQ(e.jdMax, c.jdMax);
        // Infinity minus infinity is NaN, so an unset place is compared for equality and not by
        // distance.
        if (std::isinf(c.lonMax)) {
            EXPECT_EQ(e.lonMax, kInf);
            EXPECT_EQ(e.latMax, kInf);
        } else {
            EXPECT_NEAR(e.lonMax, c.lonMax, 1e-6);
            EXPECT_NEAR(e.latMax, c.latMax, 1e-6);
        }
        EXPECT_EQ(e.elevationMax, c.elevationMax);
        // Totality comes only from a search at a place.
        EXPECT_EQ(e.jdStartTotal, kInf);
        // Start at plus infinity and end at minus infinity make an empty interval: no time lies
        // within it.
        EXPECT_EQ(e.jdEndTotal, -kInf);
        EXPECT_TRUE(e.timeStr.empty() && e.dateStr.empty());
    }
}

TEST(SavedSkyEventRecord, RecordWithoutDataConvertsAtTheChartsTime)
{
    auto record = SavedSkyEvent::cast(cloud::Object::objectWithoutData(StaticSavedSkyEvent::kClassName, "absent1"));
    // The cast can give null while the class has not been loaded, for instance when this test runs
    // alone. The second attempt uses another identifier, so it does not depend on the object made
    // by the first.
    if (!record) {
        StaticSavedSkyEvent::load();
        record = SavedSkyEvent::cast(cloud::Object::objectWithoutData(StaticSavedSkyEvent::kClassName, "absent2"));
    }
    ASSERT_TRUE(record);
    // Shows that the record holds no fields, so the values checked next come from fallbacks.
    EXPECT_EQ(record->count(), 0u);
    const SkyEvent e = record->getNativeSkyEvent(true, kChartJD);
    EXPECT_TRUE(e.skyObjectIds.empty());
    EXPECT_DOUBLE_EQ(e.jdMax, kChartJD);
    EXPECT_EQ(record->resolvedImage(), nullptr);
}

// A 300 x 200 picture: left half red, right half blue.
gfx::Bitmap TwoColourPicture()
{
    // The colours meet at the middle, so each keeps its own side of the square thumbnail.
    gfx::Bitmap picture(300, 200);
    gfx::Context context(picture);
    context.setFillColor(gfx::Color{1, 0, 0, 1});
    context.fillRect(gfx::Rect{0, 0, 150, 200});
    context.setFillColor(gfx::Color{0, 0, 1, 1});
    context.fillRect(gfx::Rect{150, 0, 150, 200});
    return picture;
}

TEST(SavedSkyEventRecord, PictureRoundTripsThroughBase64Jpeg)
{
    auto record = StaticSavedSkyEvent::create();
    record->setResolvedImage(gfx::Bitmap());  // nothing
    EXPECT_TRUE(record->objectForKey("image").is_null());
    record->setResolvedImage(TwoColourPicture());
    const std::string text = record->objectForKey("image").get<std::string>();
    // Lines of 64 characters ended by CR LF; the bytes are a JPEG.
    ASSERT_GT(text.size(), 66u);
    // The size check before this keeps the offset within the text; substr throws when its start
    // lies past the end.
    EXPECT_EQ(text.substr(64, 2), "\r\n");
    const std::vector<uint8_t> bytes = SavedSkyEvent::decodeBase64Leniently(text);
    EXPECT_EQ(gfx::sniffImageFormat(bytes), gfx::ImageFormat::JPEG);

    // Read back by another record holding the same text.
    auto other = StaticSavedSkyEvent::create();
    // A separate record has only the text, so its picture must come from decoding and not from the
    // bitmap given to the first.
    other->setObject("image", text);
    auto picture = other->resolvedImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), SavedSkyEvent::kImageSide);
    EXPECT_EQ(picture->height(), SavedSkyEvent::kImageSide);
    // Both samples lie well away from the colour boundary, where JPEG blurs the edge. The columns
    // need kImageSide to be greater than 54.
    const auto left = picture->straightPixel(10, 32), right = picture->straightPixel(54, 32);
    // JPEG is lossy, so the channels are held to loose bounds instead of exactly 255 and 0.
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.b, 60);
    EXPECT_GT(right.b, 200);
    EXPECT_LT(right.r, 60);
    EXPECT_EQ(other->resolvedImage(), picture);  // cached
}

TEST(SavedSkyEventRecord, DamagedPictureTextGivesNone)
{
    // The first text has characters outside the Base64 alphabet. The other two stay within it, so
    // checking the alphabet alone would not refuse them.
    for (const char* text : {"!!!! ####", "aGVsbG8gd29ybGQ=", "/9j/4AAQSkZJRgABAQ"}) {
        SCOPED_TRACE(text);
        auto record = StaticSavedSkyEvent::create();
        record->setObject("image", text);
        EXPECT_EQ(record->resolvedImage(), nullptr);
    }
}

TEST(SavedSkyEventRecord, Base64MatchesPublishedVectors)
{
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : vectors) {
        const std::vector<uint8_t> bytes(plain, plain + std::strlen(plain));
        // One leftover byte is padded with two "=" and two bytes with one. Text this short must
        // also come out without a closing CR LF.
        EXPECT_EQ(SavedSkyEvent::base64Lines(bytes), encoded);
        // The added space and line ending must be skipped without changing the bytes.
        EXPECT_EQ(SavedSkyEvent::decodeBase64Leniently(std::string(" ") + encoded + "\r\n"), bytes);
    }
}

}  // namespace
