// The user's image records and the desktop's photo library they point into: the stored centre,
// capture time and exposure texts, the thumbnail text, favourite mirroring and availability, with
// EXIF fixtures written by exiftool (an independent writer) and hostile pictures.
#include "RecordsFixture.h"

#include <ImageFiles.h>
#include <PhotoLibrary.h>
#include <SkyObjectImage.h>

#include <CSkyChart.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace recordstest;
using app::SkyObjectImage;
using device::PhotoLibrary;

namespace {

namespace fs = std::filesystem;

class Images : public RecordsTestBase {
protected:
    void SetUp() override
    {
        RecordsTestBase::SetUp();
        configureOfflineClient();
        app::UserProfile::userProfile().collectionForKey("images").clear();
        work = fs::path(cloudtest::temporaryStore("pictures"));
        fs::create_directories(work);
    }
    void TearDown() override
    {
        PhotoLibrary::changeQueue().sync([] {});
        std::error_code ec;
        fs::remove_all(work, ec);
        RecordsTestBase::TearDown();
    }

    // A small grey JPEG file, its EXIF block written by exiftool with the given assignments.
    std::string picture(const std::string& name, const std::string& exiftoolArguments = "", int width = 40,
                        int height = 30)
    {
        std::vector<uint8_t> rgba(size_t(width) * height * 4, 128);
        const gfx::Bitmap bitmap = gfx::Bitmap::fromRGBA(width, height, rgba.data(), gfx::Alpha::Straight);
        const std::string path = (work / name).string();
        EXPECT_TRUE(gfx::writeJPEG(bitmap, path, 0.9));
        if (!exiftoolArguments.empty()) {
            const std::string command = "exiftool -q -overwrite_original " + exiftoolArguments + " " + path;
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
        }
        return path;
    }

    static SkyObjectImage::Ptr record(const nlohmann::json& metadata, const std::string& asset = "a.jpg")
    {
        return SkyObjectImage::
            createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
                1, 0.5, 0.01, 0.01, 0, nullptr, metadata, "", asset);
    }

    fs::path work;
};

TEST_F(Images, TheCentreIsAGeographicPointAndAbsentCentresReadAsZero)
{
    struct Case {
        double ra, dec, latitude, longitude;
    };
    // Longitude = right ascension in degrees - 180; the degree factor is the record's own.
    const Case cases[] = {
        {0, 0, 0, -180}, {M_PI, 0, 0, M_PI * 57.29577951309679 - 180}, {1.5, -0.25, -14.3239448782742, -94.05633073}};
    for (const Case& c : cases) {
        auto image = record({});
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->setCenterRA_andDec(c.ra, c.dec));
        const nlohmann::json point = image->objectForKey("centerJ2000");
        EXPECT_EQ(point["__type"], "GeoPoint");
        EXPECT_NEAR(point["latitude"].get<double>(), c.latitude, 1e-9);
        EXPECT_NEAR(point["longitude"].get<double>(), c.longitude, 1e-8);
        double ra = -1, dec = -1;
        EXPECT_TRUE(image->getCenterRA_andDec(&ra, &dec));
        EXPECT_NEAR(ra, c.ra, 1e-13);
        EXPECT_NEAR(dec, c.dec, 1e-13);
    }
    // The origin exactly: latitude 0, longitude -180, read back as 0 and 0.
    auto origin = record({});
    origin->setCenterRA_andDec(0, 0);
    EXPECT_EQ(origin->objectForKey("centerJ2000")["longitude"].get<double>(), -180.0);
    double ra = 1, dec = 1;
    EXPECT_TRUE(origin->getCenterRA_andDec(&ra, &dec));
    EXPECT_EQ(ra, 0.0);
    EXPECT_EQ(dec, 0.0);

    // No centre: false, and zeros written over what the caller had.
    auto none = SkyObjectImage::imageWithUUID("u-1");
    ra = 7, dec = 7;
    EXPECT_FALSE(none->getCenterRA_andDec(&ra, &dec));
    EXPECT_EQ(ra, 0.0);
    EXPECT_EQ(dec, 0.0);
    // A place that is not finite stores nothing.
    EXPECT_FALSE(none->setCenterRA_andDec(NAN, 0));
    EXPECT_FALSE(none->hasCenterKey());
}

TEST_F(Images, FactoriesAndAvailability)
{
    EXPECT_FALSE(record({}, ""));
    auto image = record({{"k", 1}}, "m31.jpg");
    EXPECT_EQ(image->appleAssetID(), "m31.jpg");
    EXPECT_EQ(image->objectForKey("deleted"), false);
    EXPECT_EQ(image->objectForKey("favorite"), false);
    EXPECT_EQ(image->imageMetadata(), (nlohmann::json{{"k", 1}}));
    EXPECT_TRUE(image->imageDataAvailable());

    auto removed = record({}, "gone.jpg");
    removed->setObject("appleAssetID", "");
    EXPECT_FALSE(removed->imageDataAvailable());
    auto deleted = record({}, "kept.jpg");
    deleted->setObject("deleted", true);
    EXPECT_FALSE(deleted->imageDataAvailable());
    EXPECT_EQ(SkyObjectImage::imageWithUUID("u-2")->objectForKey("uuid"), "u-2");

    // The chart's entry: uuid, size, rotation and centre; pixel scale and size not yet known.
    auto placed =
        SkyObjectImage::createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
            2.5, -0.5, 0.02, 0.015, 0.3, entry(12), {}, "u-3", "p.jpg");
    const UserImage chart = placed->userDeepSkyImageData();
    EXPECT_EQ(chart.title, "u-3");
    EXPECT_EQ(chart.angularWidth, 0.02);
    EXPECT_EQ(chart.angularHeight, 0.015);
    EXPECT_EQ(chart.record.rotation, 0.3);
    EXPECT_NEAR(chart.record.ra, 2.5, 1e-13);
    EXPECT_NEAR(chart.record.dec, -0.5, 1e-13);
    EXPECT_EQ(chart.record.pixelScale, -1);
    EXPECT_EQ(chart.record.width, -1);
    EXPECT_EQ(chart.record.height, -1);
    EXPECT_EQ(chart.record.object.index, 12);
    EXPECT_EQ(placed->targetName(), "Star 12");
}

TEST_F(Images, TargetNameFallsBackToTheDesignation)
{
    SkyObjectImage::setObjectNamer(
        [](const SkyObjectID& id, int style) { return style == 4 ? std::string() : "HR " + std::to_string(id.index); });
    auto image =
        SkyObjectImage::createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
            0, 0, 0, 0, 0, entry(5), {}, "", "x.jpg");
    EXPECT_EQ(image->targetName(), "HR 5");
    SkyObjectImage::setObjectNamer(nullptr);
    auto missing =
        SkyObjectImage::createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
            0, 0, 0, 0, 0, app::SkyObjectDictionary::initWithSkyObjectID(place(4, kMissingFile)), {}, "", "y.jpg");
    EXPECT_EQ(missing->targetName(), "Star 4");
    EXPECT_EQ(record({})->targetName(), "");
}

TEST_F(Images, CaptureTimeAndExposureTexts)
{
    // 2024-03-01T21:30:00Z as Unix seconds (date -u -d).
    constexpr double kInstant = 1709328600;
    EXPECT_EQ(record({{"DateTimeOriginal", "2024-03-01 21:30:00 +0000"}})->imageCapturedDate(), kInstant);
    EXPECT_EQ(record({{"DateTimeOriginal", "2024-03-01 22:30:00 +0100"}})->imageCapturedDate(), kInstant);
    // The EXIF form does not parse, and the later rules are not tried.
    auto colons = record({{"DateTimeOriginal", "2024:03:01 21:30:00"}});
    colons->setAsset(device::PhotoAsset{"a.jpg", "", 1000});
    EXPECT_EQ(colons->imageCapturedDate(), std::nullopt);
    // Without metadata or creation time, the picture's creation date.
    auto fromAsset = record({});
    fromAsset->setAsset(device::PhotoAsset{"a.jpg", "", 1234567});
    EXPECT_EQ(fromAsset->imageCapturedDate(), 1234567.0);

    struct Case {
        nlohmann::json metadata;
        bool frames;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {{{"ExposureTime", 120}}, true, "exposed 120 secs"},
        {{{"ExposureTime", 300}, {"SourceImageNumberOfCompositeImage", {30, 30}}}, true, "exposed 300 secs (30x10s)"},
        {{{"ExposureTime", 300}, {"SourceImageNumberOfCompositeImage", {30, 30}}}, false, "exposed 300 secs"},
        {{{"ExposureTime", 100}, {"SourceImageNumberOfCompositeImage", {7}}}, true, "exposed 100 secs (7x14s)"},
        {{{"ExposureTime", 300}, {"SourceImageNumberOfCompositeImage", {0}}}, true, "exposed 300 secs"},
        {{{"ExposureTime", 300}, {"SourceImageNumberOfCompositeImage", nlohmann::json::array()}},
         true,
         "exposed 300 secs"},
        {{{"ExposureTime", 300}, {"SourceImageNumberOfCompositeImage", 30}}, true, "exposed 300 secs"},
        {{{"ExposureTime", "300"}}, true, std::nullopt},
        {nlohmann::json::object(), true, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record(c.metadata)->imageCaptureExposureTime(c.frames), c.text) << c.metadata.dump();
}

TEST_F(Images, ExifWrittenByExiftoolBecomesTheRecordsMetadata)
{
    PhotoLibrary library((work / "Photos").string());
    const auto stacked = library.importFile(
        picture("m42.jpg",
                "-DateTimeOriginal='2024:03:01 22:30:00' -OffsetTimeOriginal='+01:00' -ExposureTime=300 "
                "-CompositeImageCount='30 30' -GPSLatitude=51.5 -GPSLatitudeRef=N -GPSLongitude=0.25 "
                "-GPSLongitudeRef=W -Model='Test Camera'"));
    ASSERT_TRUE(stacked);
    EXPECT_EQ(stacked->localIdentifier, "m42.jpg");
    EXPECT_EQ(stacked->metadata["DateTimeOriginal"], "2024-03-01 22:30:00 +0100");
    EXPECT_EQ(stacked->metadata["SourceImageNumberOfCompositeImage"], (nlohmann::json{30, 30}));
    EXPECT_EQ(stacked->metadata["Model"], "Test Camera");
    EXPECT_EQ(stacked->creationDate, 1709328600);
    ASSERT_TRUE(stacked->latitude && stacked->longitude);
    EXPECT_NEAR(*stacked->latitude, 51.5, 1e-6);
    EXPECT_NEAR(*stacked->longitude, -0.25, 1e-6);
    auto image = SkyObjectImage::imageWithPHAsset(*stacked);
    EXPECT_EQ(image->imageCaptureExposureTime(true), "exposed 300 secs (30x10s)");
    EXPECT_EQ(image->imageCapturedDate(), 1709328600);

    // A single exposure without an offset: the capture time is taken as UTC.
    const auto single =
        library.importFile(picture("m42.jpg", "-DateTimeOriginal='2024:03:01 21:30:00' -ExposureTime=120"));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->localIdentifier, "m42-1.jpg");  // a free name beside the first
    EXPECT_EQ(single->metadata["DateTimeOriginal"], "2024-03-01 21:30:00 +0000");
    EXPECT_EQ(SkyObjectImage::imageWithPHAsset(*single)->imageCaptureExposureTime(true), "exposed 120 secs");
    EXPECT_FALSE(single->latitude);

    // No EXIF: the file's time; a file that is not a picture is refused.
    const auto plain = library.importFile(picture("plain.jpg"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->metadata.empty());
    EXPECT_GT(plain->creationDate, 1.7e9);
    std::ofstream(work / "notes.jpg") << "not a picture";
    fnd::Error error;
    EXPECT_FALSE(library.importFile((work / "notes.jpg").string(), &error));
    EXPECT_EQ(library.allAssets().size(), 3u);
}

TEST_F(Images, FavouritesFollowThePictureAndDeletionNeedsAuthorisation)
{
    PhotoLibrary& library = PhotoLibrary::shared();
    const auto imported = library.importFile(picture("ngc7000.jpg"));
    ASSERT_TRUE(imported);
    ASSERT_TRUE(library.setFavorite(imported->localIdentifier, true));
    // A record of a favourite picture keeps the flag and changes nothing in the library.
    auto image = SkyObjectImage::imageWithPHAsset(*library.assetWithLocalIdentifier(imported->localIdentifier));
    EXPECT_TRUE(image->favorite());
    const auto indexTime = fs::last_write_time(fs::path(library.folder()) / PhotoLibrary::kIndexName);
    image->setFavorite(true);
    PhotoLibrary::changeQueue().sync([] {});
    EXPECT_EQ(fs::last_write_time(fs::path(library.folder()) / PhotoLibrary::kIndexName), indexTime);
    // A change is mirrored to the picture.
    image->setFavorite(false);
    PhotoLibrary::changeQueue().sync([] {});
    EXPECT_FALSE(library.assetWithLocalIdentifier(imported->localIdentifier)->favorite);

    // The index is hidden: no identifier reaches it or leaves the folder.
    for (const char* name : {PhotoLibrary::kIndexName, "../ngc7000.jpg", "", "a/b.jpg"})
        EXPECT_FALSE(library.assetWithLocalIdentifier(name)) << name;

    // The record finds its picture again; once the picture is gone it keeps what it had.
    image->setAsset(std::nullopt);
    EXPECT_TRUE(image->resolveAsset());
    library.setAuthorizationStatus(PhotoLibrary::Authorization::Denied);
    EXPECT_FALSE(library.deleteAssets({imported->localIdentifier}));
    EXPECT_FALSE(library.assetWithLocalIdentifier(imported->localIdentifier));
    library.setAuthorizationStatus(PhotoLibrary::Authorization::Limited);
    EXPECT_FALSE(library.deleteAssets({imported->localIdentifier, "missing.jpg"}));
    EXPECT_TRUE(library.deleteAssets({imported->localIdentifier}));
    library.setAuthorizationStatus(PhotoLibrary::Authorization::Authorized);
    image->setAsset(std::nullopt);
    EXPECT_FALSE(image->resolveAsset());
}

TEST_F(Images, TheThumbnailIsA64PointSquareJPEGInBase64Lines)
{
    std::vector<uint8_t> rgba(size_t(4000) * 3000 * 4);
    for (size_t k = 0; k < rgba.size(); k += 4) rgba[k] = 200, rgba[k + 1] = 40, rgba[k + 2] = 90, rgba[k + 3] = 255;
    const gfx::Bitmap large = gfx::Bitmap::fromRGBA(4000, 3000, rgba.data(), gfx::Alpha::Straight);
    auto image = record({});
    EXPECT_FALSE(image->hasThumbnailKey());
    image->setThumbnailWithUIImage(gfx::Bitmap());
    EXPECT_FALSE(image->hasThumbnailKey());
    image->setThumbnailWithUIImage(large);
    const std::string text = image->objectForKey("thumbnail").get<std::string>();
    // Lines of 64 characters joined by CR LF, the last one shorter or equal.
    size_t start = 0, lines = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, lines++)
        EXPECT_EQ(end - start, 64u);
    EXPECT_GT(lines, 1u);
    EXPECT_LE(text.size() - start, 64u);
    const gfx::Bitmap thumbnail = image->getThumbnailAsUIImage();
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.width(), 64);
    EXPECT_EQ(thumbnail.height(), 64);
    const gfx::Rgba8 middle = thumbnail.straightPixel(32, 32);
    EXPECT_NEAR(middle.r, 200, 6);
    EXPECT_NEAR(middle.g, 40, 6);

    image->setObject("thumbnail", "");
    EXPECT_TRUE(image->getThumbnailAsUIImage().isNull());
    image->setObject("thumbnail", "%%%% not base64 at all");
    EXPECT_TRUE(image->getThumbnailAsUIImage().isNull());
}

// EXIF blocks whose offsets and counts point outside the block, in a JPEG and as loose bytes:
// nothing is read from outside, and the properties are simply absent.
TEST_F(Images, HostileExifBlocksGiveNoProperties)
{
    auto exifJPEG = [](const std::string& tiff) {
        std::string app1 = "Exif" + std::string(2, '\0') + tiff;
        const size_t length = app1.size() + 2;
        return std::string("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) + app1 + "\xFF\xD9";
    };
    auto le16 = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    auto le32 = [](unsigned v) {
        return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24)};
    };
    const std::string header = "II" + le16(42);
    const std::string hostile[] = {
        // IFD0 far beyond the block.
        exifJPEG(header + le32(0x7FFFFFF0)),
        // An ExposureTime of a billion rationals at an offset out of range.
        exifJPEG(header + le32(8) + le16(1) + le16(0x829A) + le16(5) + le32(1000000000) + le32(0xFFFFFF00) + le32(0)),
        // The EXIF sub-IFD pointing at itself, and a date whose text runs past the block.
        exifJPEG(header + le32(8) + le16(2) + le16(0x8769) + le16(4) + le32(1) + le32(8) + le16(0x9003) + le16(2) +
                 le32(4000) + le32(30) + le32(0)),
        // Truncated in the middle of the first entry.
        exifJPEG(header + le32(8) + le16(5) + le16(0x829A)),
        std::string("\xFF\xD8\xFF\xE1\xFF\xFF", 6),
        std::string(),
    };
    for (const std::string& bytes : hostile) {
        const nlohmann::json properties = PhotoLibrary::imageProperties(bytes);
        EXPECT_FALSE(properties.contains("ExposureTime"));
        EXPECT_FALSE(properties.contains("DateTimeOriginal"));
    }
    // Imported as pictures, they are assets without properties.
    PhotoLibrary library((work / "Photos").string());
    std::ofstream(work / "hostile.jpg", std::ios::binary) << hostile[1];
    const auto asset = library.importFile((work / "hostile.jpg").string());
    ASSERT_TRUE(asset);
    EXPECT_FALSE(asset->metadata.contains("ExposureTime"));
}

}  // namespace
