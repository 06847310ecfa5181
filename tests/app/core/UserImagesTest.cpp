// The user's images on a drawn chart: a large photo becomes a texture 1024 points wide with the
// matching pixel scale and shows at its place in the frame; filling twice adds nothing and the
// loader is asked once per image; with user images off nothing is added; an image whose record
// went is never loaded. The image records of the user profile: their centre, size and photo (in
// the Documents folder's photo library, never outside it).
#include "AppCoreFixture.h"
#include "CSkyChart.h"
#include "Frame.h"
#include "Paths.h"
#include "UserImages.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"
#include "ZNPFObject.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using appfixture::kDegree;

// Each test gets a plain red PNG on disk and a record that places it on the sky. The list of chart
// images is reached through free functions, not through the fixture, so it is emptied both before
// and after a test to keep entries from leaking into the next one.
class UserImagesTest : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        ClearUserImages();
        appfixture::ChartViewFixture::SetUp();
        // Everything below needs the chart and its controller, so without a window the setup ends
        // here.
        if (!window) return;
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("user-images-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        photo = (folder / "m42.png").string();
        // 4000 x 3000 has the same 4:3 shape as the 2 by 1.5 degrees set below, and it is wide
        // enough that loading has to shrink it.
        QImage red(4000, 3000, QImage::Format_RGB32);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(QString::fromStdString(photo)));
        record.uuid = "8C6A1F1E";
        record.photoPath = photo;
        // Angles in the record are radians: 1.0 is about 57.3 degrees and 0.3 about 17.2.
        record.ra = 1.0;
        record.dec = 0.3;
        record.angularWidth = 2 * kDegree;
        record.angularHeight = 1.5 * kDegree;
        chart()->changeDocument([&](ChartDocument& d) { d.showUserImages = true; });
        // The chart draws once it has a selection; Pluto lies far from the field.
        SkyObjectID pluto{};
        ASSERT_EQ(sky.database()->searchByText("Pluto", &pluto, 1), 1);
        chart()->setSelectedObject(&pluto);
        controller->setDisplayFOV(10);
        // The field centred on the image's J2000 place.
        const int system = chart()->mechanics().getDisplayCoordSystem();
        double lon = 0, lat = 0;
        // The display centre is set in the chart's own coordinate system, so the record's place is
        // converted first. This puts the photo in the middle of the frame, where the first test
        // reads its pixel.
        chart()->mechanics().convertLonLat(kCoordFundamental, system, &lon, &lat, record.ra, record.dec);
        controller->setDisplayCenterLon_lat(lon, lat);
        // Laid out in its window, the view draws.
        view->layoutSubviews();
    }
    void TearDown() override
    {
        // Released here because the member's own destructor would run only after the base
        // fixture's TearDown.
        images.reset();
        ClearUserImages();
        appfixture::ChartViewFixture::TearDown();
        fs::remove_all(folder);
    }
    // Both callbacks read the fixture's fields when they are called, so a test can change record
    // or recordDeleted after this and the same UserImages sees it. The list ignores recordDeleted;
    // only the lookup by uuid then finds nothing.
    void makeImages()
    {
        app::UserImages::Source source;
        source.images = [this] { return std::vector<app::UserSkyImage>{record}; };
        source.imageWithUUID = [this](const std::string& uuid) -> std::optional<app::UserSkyImage> {
            if (recordDeleted || uuid != record.uuid) return std::nullopt;
            return record;
        };
        images = std::make_unique<app::UserImages>(source, 1.0);
    }
    // Reading pixels back needs the surface's GL context to be current. If that fails the frame is
    // empty, so callers check for that before they touch a pixel.
    pgl::Frame drawFrame()
    {
        view->drawImmediately(true);
        if (!window->surface().makeCurrent()) return {};
        return pgl::ReadFrame(window->surface());
    }
    fs::path folder;
    std::string photo;
    app::UserSkyImage record;
    bool recordDeleted = false;
    std::unique_ptr<app::UserImages> images;
};

TEST_F(UserImagesTest, LargePhotoBecomesATexture1024PointsWideAtItsPlace)
{
    makeImages();
    images->addUserImagesFromVLParseData(*chart());
    // The repeated call must not lead to another load, which the count of 1 after drawing
    // confirms.
    images->addUserImagesFromVLParseData(*chart());
    UserImage entry;
    ASSERT_TRUE(FindUserImage(record.uuid, &entry));
    EXPECT_FALSE(TextureIsLoaded(&entry.record.texture));

    // Only the second frame is examined, which leaves the first one to set off the load. Drawing
    // twice also shows that a loaded image is not requested again.
    drawFrame();
    const pgl::Frame frame = drawFrame();
    EXPECT_EQ(images->loadsRequested(), 1);
    // Looked up again because the local entry still holds what was found before the texture
    // existed.
    ASSERT_TRUE(FindUserImage(record.uuid, &entry));
    ASSERT_TRUE(TextureIsLoaded(&entry.record.texture));
    // The width goes from 4000 to 1024 and the height by the same factor: 3000 * 1024 / 4000 =
    // 768. The scale is the angular width over the new width, 2 degrees / 1024, about 7 arcseconds
    // per pixel.
    EXPECT_EQ(entry.record.width, 1024);
    EXPECT_EQ(entry.record.height, 768);
    EXPECT_DOUBLE_EQ(entry.record.pixelScale, 2 * kDegree / 1024);
    // The photo covers the centre of the field (2° of 10°).
    ASSERT_FALSE(frame.empty());
    const uint8_t* centre = frame.pixel(frame.width / 2, frame.height / 2);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[1], 60);
    EXPECT_LT(centre[2], 60);
    std::string error;
    fs::create_directories(ZENITHARA_BINARY_DIR "/test-output");
    EXPECT_TRUE(app::WriteFramePNG(frame, ZENITHARA_BINARY_DIR "/test-output/user-image.png", &error)) << error;
}

// One UserImages goes through the cases in turn. The first two must leave no entry, or the later
// lookups would prove nothing.
TEST_F(UserImagesTest, NothingAddedWhileOffOrWithoutPhotoAndADeletedRecordIsNeverLoaded)
{
    makeImages();
    chart()->changeDocument([&](ChartDocument& d) { d.showUserImages = false; });
    images->addUserImagesFromVLParseData(*chart());
    EXPECT_FALSE(FindUserImage(record.uuid, nullptr));

    chart()->changeDocument([&](ChartDocument& d) { d.showUserImages = true; });
    const std::string kept = record.photoPath;
    // No file is ever written under this name, so the record is complete except that its photo is
    // missing.
    record.photoPath = (folder / "gone.png").string();
    images->addUserImagesFromVLParseData(*chart());
    EXPECT_FALSE(FindUserImage(record.uuid, nullptr));

    record.photoPath = kept;
    images->addUserImagesFromVLParseData(*chart());
    // The record goes after its image was added but before anything is drawn. Drawing still asks
    // for the load once, the lookup by uuid returns nothing, and the entry stays without a
    // texture. The second frame shows that the failed load is not tried again.
    recordDeleted = true;
    drawFrame();
    drawFrame();
    EXPECT_EQ(images->loadsRequested(), 1);
    UserImage entry;
    ASSERT_TRUE(FindUserImage(record.uuid, &entry));
    EXPECT_FALSE(TextureIsLoaded(&entry.record.texture));
}

TEST_F(UserImagesTest, ImageRecordsOfTheUserProfile)
{
    const fs::path library = fs::path(fnd::Paths::documentsDirectory()) / app::UserImages::kPhotoFolderName;
    fs::create_directories(library);
    fs::copy_file(photo, library / "IMG_0042.png", fs::copy_options::overwrite_existing);
    const auto makeRecord = [](const std::string& uuid, const std::string& asset, bool centred) {
        auto image = std::make_shared<app::ZNPFObject>("SkyObjectImage");
        image->setObject("uuid", uuid);
        image->setObject("appleAssetID", asset);
        // Stored as a geographic point: longitude = right ascension - 180 degrees.
        if (centred)
            image->setObject("centerJ2000", {{"__type", "GeoPoint"}, {"latitude", -5.39}, {"longitude", -96.18}});
        image->setObject("widthRadians", 2 * kDegree);
        image->setObject("heightRadians", 1.5 * kDegree);
        image->setObject("rotationRadians", 0.25);
        return image;
    };
    app::UserProfile::List& records = app::UserProfile::userProfile().collectionForKey("images");
    // The profile is shared and records is a reference into it, so the list is copied here and put
    // back at the end.
    const app::UserProfile::List kept = records;
    // Only the first record is usable. The second names a path that climbs out of the library, the
    // third has no centre, and the fourth is marked deleted below.
    records = {makeRecord("M42-1", "IMG_0042.png", true), makeRecord("M42-2", "../m42.png", true),
               makeRecord("M42-3", "IMG_0042.png", false), makeRecord("M42-4", "IMG_0042.png", true)};
    records[3]->setObject("deleted", true);

    const std::optional<app::UserSkyImage> image = app::UserImages::imageFromRecord(*records[0]);
    ASSERT_TRUE(image);
    // The stored longitude gives -96.18 + 180 = 83.82 degrees, which is then turned into radians.
    // Sizes and rotation are stored in radians already and come through unchanged.
    EXPECT_NEAR(image->ra, 83.82 * kDegree, 1e-9);
    EXPECT_NEAR(image->dec, -5.39 * kDegree, 1e-9);
    EXPECT_DOUBLE_EQ(image->angularWidth, 2 * kDegree);
    EXPECT_DOUBLE_EQ(image->rotation, 0.25);
    EXPECT_EQ(image->photoPath, (library / "IMG_0042.png").string());
    // A refused path still yields an image, only with an empty photoPath, while a missing centre
    // yields no image at all. Neither ends up on the chart.
    EXPECT_EQ(app::UserImages::imageFromRecord(*records[1])->photoPath, "") << "no photo outside the library";
    EXPECT_FALSE(app::UserImages::imageFromRecord(*records[2])) << "no place on the sky";

    images = std::make_unique<app::UserImages>(app::UserImages::profileSource(app::UserProfile::userProfile()), 1.0);
    images->addUserImagesFromVLParseData(*chart());
    EXPECT_TRUE(FindUserImage("M42-1", nullptr));
    for (const char* absent : {"M42-2", "M42-3", "M42-4"}) EXPECT_FALSE(FindUserImage(absent, nullptr)) << absent;
    // loadImage is called directly here, not from a draw, so the GL context has to be made current
    // first for the texture to be created.
    ASSERT_TRUE(window->surface().makeCurrent());
    images->loadImage("M42-1");
    UserImage entry;
    ASSERT_TRUE(FindUserImage("M42-1", &entry));
    EXPECT_TRUE(TextureIsLoaded(&entry.record.texture));
    records = kept;
    fs::remove_all(library);
}

}  // namespace
