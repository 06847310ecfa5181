// The image screens over a photo library of the test's own home: the viewer's zoom limits, a
// record's picture, its thumbnail and the missing-picture mark (hostile pictures included), the
// metadata table and "Show In Sky", the detail screen's buttons and its online solve against the
// loopback astrometry.net service ending with the picture on a drawn chart, "Import Images…", and
// pictures of the screens day and night.
#include "AppCoreFixture.h"
#include "AstrometryService.h"
#include "ImageDetailViewController.h"
#include "ImageImport.h"
#include "ImageMetadataViewController.h"
#include "ImageShareViewController.h"
#include "ImageViewController.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "SyntheticStarField.h"

#include <AppTheme.h>
#include <Client.h>
#include <CloudServer.h>
#include <ImageFiles.h>
#include <KVAlertController.h>
#include <KVButton.h>
#include <KVLabel.h>
#include <PhotoLibrary.h>
#include <RecordClasses.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using app::ImagePlateSolve;
using app::SkyObjectImage;
using device::PhotoLibrary;
using nlohmann::json;
constexpr double kDeg = M_PI / 180;

gfx::Bitmap Grey(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> rgba(pixels.size() * 4);
    for (size_t k = 0; k < pixels.size(); k++)
        rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = pixels[k], rgba[4 * k + 3] = 255;
    return gfx::Bitmap::fromRGBA(width, height, rgba.data(), gfx::Alpha::Straight);
}

class ImageScreens : public appfixture::ChartViewFixture {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        appfixture::ChartViewFixture::SetUp();
        if (!window) return;
        app::RegisterObservingRecordClasses();
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        cloud::Client::shared().setCurrentUser(cloud::User::create());
        app::UserProfile::userProfile().setParseServerConnected(false);
        app::UserProfile::userProfile().collectionForKey("images").clear();
        app::UserProfile::userProfile().setPhotoDeleter(&SkyObjectImage::deleteLibraryPhotos);
        ImagePlateSolve::chartProvider = [this] { return controller.get(); };
        fnd::UserDefaults::standard().setString(ImagePlateSolve::kBaseURLKey, service.baseURL());
        fnd::UserDefaults::standard().setString(ImagePlateSolve::kAPIKeyKey, "abcdefghijklmnop");
        work = fs::path(cloudtest::temporaryStore("pictures"));
        fs::create_directories(work);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    }
    void TearDown() override
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) delete widget;
        PhotoLibrary::changeQueue().sync([] {});
        ImagePlateSolve::chartProvider = nullptr;
        app::UserProfile::userProfile().setPhotoDeleter(nullptr);
        app::UserProfile::userProfile().collectionForKey("images").clear();
        fnd::UserDefaults::standard().removeObjectForKey(ImagePlateSolve::kBaseURLKey);
        fnd::UserDefaults::standard().removeObjectForKey(ImagePlateSolve::kAPIKeyKey);
        appfixture::ChartViewFixture::TearDown();
    }

    // Runs the main loop (and Qt's events) until the condition holds; replies of other threads
    // arrive in real time, the client's repeats wait on the virtual clock.
    bool settle(const std::function<bool()>& condition)
    {
        fnd::RunLoop& loop = fnd::RunLoop::main();
        for (int pass = 0; pass < 1200 && !condition(); pass++) {
            QApplication::processEvents();
            loop.runUntil([&] { return condition() || loop.scheduledTimerCount() > 0; }, 0.05);
            while (clockHeld) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!condition() && loop.scheduledTimerCount() > 0) loop.runFor(0.25);
        }
        QApplication::processEvents();
        return condition();
    }
    // Lets the posted work run out (nothing of other threads is awaited).
    static void idle()
    {
        for (int pass = 0; pass < 10; pass++) {
            QApplication::processEvents();
            fnd::RunLoop::main().runUntilIdle();
        }
    }

    // A picture file of the test folder (a grey gradient unless pixels are given).
    std::string pictureFile(const std::string& name, int width, int height, const gfx::Bitmap* pixels = nullptr)
    {
        std::vector<uint8_t> grey(size_t(width) * height);
        for (size_t k = 0; k < grey.size(); k++) grey[k] = uint8_t(40 + (k % size_t(width)) * 150 / width);
        const gfx::Bitmap made = pixels ? gfx::Bitmap() : Grey(width, height, grey);
        const std::string path = (work / name).string();
        EXPECT_TRUE(gfx::writeJPEG(pixels ? *pixels : made, path, 0.9));
        return path;
    }
    // A record of a picture imported into the library, with its thumbnail, in the collection.
    SkyObjectImage::Ptr libraryRecord(const std::string& file)
    {
        std::optional<device::PhotoAsset> asset = PhotoLibrary::shared().importFile(file);
        EXPECT_TRUE(asset);
        if (!asset) return nullptr;
        SkyObjectImage::Ptr image = SkyObjectImage::imageWithPHAsset(*asset);
        image->setThumbnailWithUIImage(gfx::readImageFile(asset->path));
        bool added = false;
        app::UserProfile::userProfile().addSkyObjectImage_withBlock(image,
                                                                    [&](bool, const fnd::Error*) { added = true; });
        settle([&] { return added; });
        return image;
    }
    template <class Screen>
    void waitForPicture(Screen& screen)
    {
        bool answered = false;
        screen.onPictureAnswered = [&] { answered = true; };
        screen.resize(420, 640);
        screen.show();
        EXPECT_TRUE(settle([&] { return answered; }));
        screen.onPictureAnswered = nullptr;
    }
    // The alert on screen that has not been answered, if any.
    static kit::KVAlertController* openAlert()
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* alert = dynamic_cast<kit::KVAlertController*>(widget))
                if (alert->isVisible() && !alert->answered()) return alert;
        return nullptr;
    }
    static void choose(kit::KVAlertController* alert, const QString& title)
    {
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) return button->click();
        ADD_FAILURE() << "no action " << title.toStdString();
    }
    // The detail screen of a record in a stack of its own, its picture loaded.
    app::ImageDetailViewController* openDetail(const SkyObjectImage::Ptr& image)
    {
        app::ImageDetailViewController* screen = app::ImageDetailViewController::showImage_parent(
            app::UserProfile::userProfile(), fnd::UserDefaults::standard(), image, nullptr);
        QWidget* stack = screen->window();
        stack->resize(420, 680);
        // A record whose picture is gone shows its thumbnail at once; others wait for the picture.
        bool answered = !(image->asset() || image->resolveAsset());
        screen->onPictureAnswered = [&] { answered = true; };
        stack->show();
        EXPECT_TRUE(settle([&] { return answered; }));
        screen->onPictureAnswered = nullptr;
        return screen;
    }

    astrometrytest::FakeService service;
    std::atomic<bool> clockHeld{false};
    fs::path work;
};

TEST_F(ImageScreens, ZoomStopsAtTenAndAtOne)
{
    app::ImageViewController viewer;
    viewer.resize(400, 600);
    viewer.show();
    viewer.setImage(app::ImageViewController::imageFromBitmap(Grey(300, 200, std::vector<uint8_t>(300 * 200, 90))));
    // Ctrl+wheel steps in and out through the scroll area's viewport.
    QWidget* viewport = viewer.imageScrollView()->viewport();
    const auto wheel = [&](int steps) {
        for (int k = 0; k < std::abs(steps); k++) {
            QWheelEvent event(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(),
                              QPoint(0, steps > 0 ? 120 : -120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(viewport, &event);
        }
    };
    const int fitted = viewer.imageView()->width();
    wheel(40);
    EXPECT_EQ(viewer.zoomScale(), 10.0);
    EXPECT_NEAR(viewer.imageView()->width(), 10 * fitted, 10);
    wheel(-80);
    EXPECT_EQ(viewer.zoomScale(), 1.0);
    for (double asked : {0.0, -3.0, 1e9, std::nan("")}) {
        viewer.setZoomScale(asked);
        EXPECT_GE(viewer.zoomScale(), 1.0);
        EXPECT_LE(viewer.zoomScale(), 10.0);
    }
}

// A record's picture loads from the library; a record without a thumbnail key gets one from it (a
// thumbnail that is the empty text stays); a picture removed from the folder, and hostile files,
// show the thumbnail and the mark.
TEST_F(ImageScreens, ARecordShowsItsPictureOrItsThumbnailAndTheMark)
{
    SkyObjectImage::Ptr image = libraryRecord(pictureFile("m42.jpg", 4000, 3000));
    ASSERT_TRUE(image);
    image->removeObjectForKey("thumbnail");
    {
        app::SkyObjectImageViewController viewer(app::UserProfile::userProfile());
        viewer.setSkyObjectImage(image);
        waitForPicture(viewer);
        EXPECT_EQ(viewer.assetImage().width(), 4000);
        EXPECT_EQ(viewer.image().size(), QSize(4000, 3000));
        EXPECT_FALSE(viewer.exclamationMarkShown());
        EXPECT_TRUE(viewer.loadingProgress()->isHidden());
        ASSERT_TRUE(image->hasThumbnailKey());
        EXPECT_EQ(image->getThumbnailAsUIImage().width(), 64);
    }
    image->setObject("thumbnail", "");
    {
        app::SkyObjectImageViewController viewer(app::UserProfile::userProfile());
        viewer.setSkyObjectImage(image);
        waitForPicture(viewer);
        EXPECT_EQ(image->objectForKey("thumbnail"), "");
    }

    image->setThumbnailWithUIImage(Grey(40, 30, std::vector<uint8_t>(40 * 30, 200)));
    fs::remove(image->asset()->path);
    image->setAsset(std::nullopt);
    {
        app::SkyObjectImageViewController viewer(app::UserProfile::userProfile());
        viewer.setSkyObjectImage(image);
        viewer.resize(420, 640);
        viewer.show();
        idle();
        EXPECT_TRUE(viewer.exclamationMarkShown());
        EXPECT_EQ(viewer.image().size(), QSize(64, 64)) << "the stored thumbnail";
    }

    // Hostile files in the folder: a truncated JPEG, a PNG claiming 100000 x 100000 pixels, and a
    // JPEG whose EXIF entries point past the block.
    const std::string folder = PhotoLibrary::shared().folder();
    std::string jpeg;
    {
        std::ifstream in(pictureFile("whole.jpg", 64, 48), std::ios::binary);
        jpeg.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(folder + "/truncated.jpg", std::ios::binary) << jpeg.substr(0, jpeg.size() / 2);
    const unsigned char png[] = {0x89, 'P',  'N',  'G', 13, 10,   26,   10, 0, 0, 0, 13, 'I',  'H',  'D',  'R', 0,
                                 1,    0x86, 0xa0, 0,   1,  0x86, 0xa0, 8,  6, 0, 0, 0,  0x2b, 0xe1, 0x0c, 0x5d};
    std::ofstream(folder + "/huge.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    // APP1 "Exif" with a little-endian TIFF header whose first directory lies far outside.
    const std::string exif = std::string(
        "\xff\xe1\x00\x16"
        "Exif\0\0"
        "II*\0"
        "\xff\xff\xff\x7f"
        "\x01\x00"
        "\x0f\x01\x02\x00",
        22);
    std::ofstream(folder + "/badexif.jpg", std::ios::binary) << jpeg.substr(0, 2) + exif + jpeg.substr(2, 40);
    for (const char* name : {"truncated.jpg", "huge.png", "badexif.jpg"}) {
        SCOPED_TRACE(name);
        std::optional<device::PhotoAsset> asset = PhotoLibrary::shared().assetWithLocalIdentifier(name);
        ASSERT_TRUE(asset);
        SkyObjectImage::Ptr hostile = SkyObjectImage::imageWithPHAsset(*asset);
        app::SkyObjectImageViewController viewer(app::UserProfile::userProfile());
        viewer.setSkyObjectImage(hostile);
        waitForPicture(viewer);
        EXPECT_TRUE(viewer.exclamationMarkShown());
        EXPECT_TRUE(viewer.assetImage().isNull());
    }
}

// Two sections: six rows about the record and one per image property. "Show In Sky" waits for the
// picture and a centre (right ascension 0 and declination 0 are a centre), then lays the picture
// on the chart with a field 1.5 times its width.
TEST_F(ImageScreens, MetadataSectionsAndShowInSky)
{
    SkyObjectImage::Ptr image = libraryRecord(pictureFile("field.jpg", 800, 600));
    ASSERT_TRUE(image);
    image->setObject("imageMetadata", json{{"DateTimeOriginal", "2024-03-01 21:30:00 +0000"},
                                           {"ExposureTime", 300},
                                           {"SourceImageNumberOfCompositeImage", {30, 30}},
                                           {"Make", "Zenithara"},
                                           {"Model", "Synthetic"}});
    {
        app::ImageMetadataViewController page;
        page.setSkyObjectImage(image);
        waitForPicture(page);
        app::ImageMetadataModel* model = page.model();
        ASSERT_EQ(model->rowCount(), 2);
        EXPECT_EQ(model->rowCount(model->index(0, 0)), 6);
        EXPECT_EQ(model->rowCount(model->index(1, 0)), 5);
        EXPECT_EQ(model->index(2, 0, model->index(0, 0)).data().toString(), "Exposure");
        EXPECT_EQ(model->index(2, 1, model->index(0, 0)).data().toString(), "exposed 300 secs (30x10s)");
        EXPECT_FALSE(page.showButton()->isEnabled()) << "no centre";
    }

    image->setCenterRA_andDec(0, 0);
    image->setWidthRadians(0.02);
    image->setHeightRadians(0.015);
    app::ImageMetadataViewController page;
    page.setSkyObjectImage(image);
    waitForPicture(page);
    ASSERT_TRUE(page.showButton()->isEnabled());
    page.showButton()->click();
    EXPECT_NEAR(fovDegrees(), 0.02 * 57.29577951309679 * 1.5, 1e-9);
    EXPECT_NEAR(fovDegrees(), 1.7189, 1e-4);
    view->drawImmediately(true);
    ASSERT_NE(chart()->skyImage(), nullptr);
    EXPECT_EQ(chart()->skyImage()->ra, 0);
    EXPECT_EQ(chart()->skyImage()->dec, 0);
}

TEST_F(ImageScreens, DetailButtonsFollowTheRecord)
{
    // Without a picture: favourite, share and solve are off; the replay button is hidden.
    SkyObjectImage::Ptr bare = SkyObjectImage::imageWithUUID("D1");
    bare->setObject("appleAssetID", "gone.jpg");
    app::ImageDetailViewController* screen = openDetail(bare);
    for (kit::KVButton* button : {screen->favoriteButton(), screen->shareButton(), screen->editImageButton()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(screen->videoReplayButton()->isHidden());
    EXPECT_TRUE(screen->videoReplayLabel()->isHidden());
    EXPECT_TRUE(screen->exclamationMarkShown());
    screen->window()->close();

    SkyObjectImage::Ptr image = libraryRecord(pictureFile("m31.jpg", 400, 300));
    ASSERT_TRUE(image);
    screen = openDetail(image);
    EXPECT_TRUE(screen->favoriteButton()->isEnabled());
    EXPECT_TRUE(screen->shareButton()->isEnabled());
    EXPECT_TRUE(screen->editImageButton()->isEnabled());
    EXPECT_EQ(screen->favoriteButtonLabel()->text(), "FAVORITE");
    EXPECT_EQ(screen->favoriteButton()->text(), QString::fromUtf8("\u2661"));
    screen->favoriteButton()->click();
    EXPECT_TRUE(image->favorite());
    EXPECT_EQ(screen->favoriteButton()->text(), QString::fromUtf8("\u2665"));
    PhotoLibrary::changeQueue().sync([] {});
    EXPECT_TRUE(PhotoLibrary::shared().assetWithLocalIdentifier("m31.jpg")->favorite);

    // Share opens the composer on the record.
    app::ImageShareViewController::setOnlineCheck([] { return true; });
    screen->shareButton()->click();
    idle();
    app::ImageShareViewController* composer = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == "ImageShareDialog")
            composer = top->findChild<app::ImageShareViewController*>();
    ASSERT_NE(composer, nullptr) << "the share composer";
    EXPECT_EQ(composer->skyObjectImage(), image);
    composer->window()->close();
    app::ImageShareViewController::setOnlineCheck(nullptr);

    // Delete: the picture leaves the library, then its record the collection; the screens close.
    QPointer<QWidget> stack = screen->window();
    screen->trashButton()->click();
    settle([&] { return stack.isNull() || !stack->isVisible(); });
    PhotoLibrary::changeQueue().sync([] {});
    idle();
    EXPECT_TRUE(stack.isNull() || !stack->isVisible());
    EXPECT_FALSE(image->imageDataAvailable());
    EXPECT_TRUE(app::UserProfile::userProfile().collectionForKey("images").empty());
    EXPECT_FALSE(PhotoLibrary::shared().assetWithLocalIdentifier("m31.jpg"));
}

// The Pleiades from the default catalogue, imported as a picture and solved by solve-field behind
// the loopback service (canned replies with the frame's truth where solve-field is missing):
// "Update and Display" lays the picture on the chart at the solved place, writes the record and
// closes the screens.
TEST_F(ImageScreens, SolveThenUpdateAndDisplay)
{
    const auto& catalog = starfield::DefaultCatalog(ZENITHARA_BUILD_DIR);
    if (catalog.empty()) SKIP_MISSING_PEER() << "default sky data not built";
    const starfield::FieldPlan plan = astrometrytest::PleiadesFrame();
    const starfield::Field field = starfield::Render(plan, catalog);
    double ra, dec;
    starfield::PixelToSky(plan, field.scale, plan.width / 2.0 - 0.5, plan.height / 2.0 - 0.5, &ra, &dec);
    const gfx::Bitmap frame = Grey(plan.width, plan.height, field.pixels);
    SkyObjectImage::Ptr image = libraryRecord(pictureFile("pleiades.jpg", plan.width, plan.height, &frame));
    ASSERT_TRUE(image);

    astrometrytest::SolveFieldService solving(
        service,
        json{{"ra", ra / kDeg}, {"dec", dec / kDeg}, {"orientation", 90}, {"pixscale", field.scale / kDeg * 3600}},
        clockHeld);
    app::ImageDetailViewController* screen = openDetail(image);
    bool ended = false;
    screen->onSolveEnded = [&] { ended = true; };
    screen->editImageButton()->click();
    EXPECT_EQ(screen->objectNameLabel()->text(), "Plate Solving Image...");
    ASSERT_TRUE(settle([&] { return ended; }));
    solving.join();
    std::printf("solved by %s\n", solving.peer() ? "solve-field behind the loopback service" : "canned replies");
    EXPECT_NE(screen->objectNameLabel()->text(), "Plate Solving Image...");
    settle([] { return openAlert() != nullptr; });
    kit::KVAlertController* alert = openAlert();
    ASSERT_NE(alert, nullptr) << "no solution alert";
    EXPECT_TRUE(alert->text().contains("Successful Solve!")) << alert->text().toStdString();
    EXPECT_TRUE(alert->informativeText().startsWith("Update this image with these new center coodinates?\nRA: 56.7"))
        << alert->informativeText().toStdString();
    EXPECT_EQ(alert->actionTitles(), QStringList({"Cancel", "Update Image Metadata", "Update and Display"}));
    QPointer<QWidget> stack = screen->window();
    choose(alert, "Update and Display");
    settle([&] { return stack.isNull() || !stack->isVisible(); });
    EXPECT_TRUE(stack.isNull() || !stack->isVisible()) << "the image screens closed";

    double recordRA = 0, recordDec = 0;
    ASSERT_TRUE(image->getCenterRA_andDec(&recordRA, &recordDec));
    const auto separation = [](double a1, double d1, double a2, double d2) {
        return std::acos(std::min(1.0, std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(a1 - a2)));
    };
    EXPECT_LT(separation(ra, dec, recordRA, recordDec) / field.scale, 1.0) << "centre off by more than a pixel";
    EXPECT_NEAR(image->widthRadians() / (plan.width * field.scale), 1, 0.01);
    EXPECT_NEAR(fovDegrees(), image->widthRadians() / kDeg * 1.5, 1e-9);
    view->drawImmediately(true);
    ASSERT_NE(chart()->skyImage(), nullptr);
    EXPECT_NEAR(chart()->skyImage()->ra, recordRA, 1e-12);
    EXPECT_EQ(chart()->skyImage()->rotation, image->rotationRadians());
}

// A failing service shows "Failed Solve" with its description and leaves the record; a reply
// without a result ends quietly; a solve whose screen closed touches nothing.
TEST_F(ImageScreens, FailedAndQuietSolves)
{
    SkyObjectImage::Ptr image = libraryRecord(pictureFile("m13.jpg", 200, 150));
    ASSERT_TRUE(image);
    const json before = image->estimatedData();
    app::ImageDetailViewController* screen = openDetail(image);
    bool ended = false;
    screen->onSolveEnded = [&] { ended = true; };

    service.script("/api/login", {R"({"status": "error", "errormessage": "bad apikey"})"});
    screen->platesolveButtonTouched();
    ASSERT_TRUE(settle([&] { return ended; }));
    settle([] { return openAlert() != nullptr; });
    kit::KVAlertController* alert = openAlert();
    ASSERT_NE(alert, nullptr);
    // The client's description of the failed login follows the title line.
    const QString message = alert->text() + alert->informativeText();
    EXPECT_TRUE(message.startsWith("Failed Solve\n")) << message.toStdString();
    EXPECT_GT(message.size(), QString("Failed Solve\n").size() + 4) << message.toStdString();
    choose(alert, "OK");
    EXPECT_EQ(image->estimatedData(), before);

    ended = false;
    service.script("/api/login", {R"({"status": "success", "session": "s"})"});
    service.script("/api/upload", {R"({"status": "error"})"});
    screen->platesolveButtonTouched();
    ASSERT_TRUE(settle([&] { return ended; }));
    idle();
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(screen->objectNameLabel()->text(), "m13.jpg") << "a picture of no known object goes by its name";
    EXPECT_TRUE(screen->editImageButton()->isEnabled());

    // Closed while solving: the answer finds the screen gone.
    service.script("/api/login", {R"({"status": "success", "session": "s"})"});
    service.script("/api/upload", {R"({"status": "error"})"});
    screen->platesolveButtonTouched();
    delete screen->window();
    idle();
    fnd::RunLoop::main().runFor(30);
    EXPECT_EQ(openAlert(), nullptr);
}

// A picture not yet in the library is saved into the photo folder as a new picture (the screen
// closes), or thrown away; without access the photo-access alert shows and nothing is written.
TEST_F(ImageScreens, SaveOrDeleteAPicture)
{
    const QImage raw = app::ImageViewController::imageFromBitmap(Grey(120, 80, std::vector<uint8_t>(120 * 80, 150)));
    PhotoLibrary::shared().setAuthorizationStatus(PhotoLibrary::Authorization::Denied);
    {
        app::SaveDeleteImageViewController screen;
        screen.setRawImage(raw);
        screen.show();
        EXPECT_EQ(screen.saveImageLabel()->text(), "SAVE");
        EXPECT_EQ(screen.trashButtonLabel()->text(), "DELETE");
        screen.saveImageButton()->click();
        settle([] { return openAlert() != nullptr; });
        ASSERT_NE(openAlert(), nullptr);
        EXPECT_TRUE(openAlert()->text().contains("Photo Access Required"));
        choose(openAlert(), "OK");
    }
    PhotoLibrary::shared().setAuthorizationStatus(PhotoLibrary::Authorization::Authorized);
    EXPECT_TRUE(PhotoLibrary::shared().allAssets().empty());

    auto* screen = new app::SaveDeleteImageViewController;
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->setRawImage(raw);
    screen->show();
    QPointer<QWidget> alive = screen;
    screen->saveImageButton()->click();
    idle();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    const std::vector<device::PhotoAsset> saved = PhotoLibrary::shared().allAssets();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(gfx::readImageFile(saved[0].path).width(), 120);
}

// "Import Images…": pictures copied into the library become records in the collection with their
// metadata and thumbnail; a file that is no picture is refused by name and leaves nothing behind.
TEST_F(ImageScreens, ImportMakesRecordsFromPictures)
{
    const std::string good = pictureFile("orion.jpg", 640, 480);
    const std::string command =
        "exiftool -q -overwrite_original -DateTimeOriginal='2024:03:01 21:30:00' "
        "-ExposureTime=120 " +
        good;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bad = (work / "notes.jpg").string();
    std::ofstream(bad) << "not a picture";
    std::optional<app::ImageImport::Result> result;
    app::ImageImport::importFiles(app::UserProfile::userProfile(), {good, bad},
                                  [&](const app::ImageImport::Result& r) { result = r; });
    ASSERT_TRUE(settle([&] { return result.has_value(); }));
    ASSERT_EQ(result->images.size(), 1u);
    ASSERT_EQ(result->failures.size(), 1u);
    EXPECT_EQ(result->failures[0].rfind("notes.jpg: ", 0), 0u) << result->failures[0];
    const SkyObjectImage::Ptr image = result->images[0];
    EXPECT_EQ(app::UserProfile::userProfile().collectionForKey("images").size(), 1u);
    EXPECT_TRUE(image->imageDataAvailable());
    EXPECT_EQ(image->imageCaptureExposureTime(true).value_or(""), "exposed 120 secs");
    EXPECT_EQ(image->imageCapturedDate().value_or(0), 1709328600);
    EXPECT_EQ(image->getThumbnailAsUIImage().width(), 64);
    EXPECT_EQ(PhotoLibrary::shared().allAssets().size(), 1u);
}

// Pictures of the viewer with its mark, the metadata page and the detail screen; night vision
// shows only red on black.
TEST_F(ImageScreens, PicturesDayAndNight)
{
    SkyObjectImage::Ptr image = libraryRecord(pictureFile("m45.jpg", 600, 400));
    ASSERT_TRUE(image);
    image->setObject(
        "imageMetadata",
        json{{"DateTimeOriginal", "2024-03-01 21:30:00 +0000"}, {"ExposureTime", 120}, {"Make", "Zenithara"}});
    image->setCenterRA_andDec(56.75 * kDeg, 24.12 * kDeg);
    image->setWidthRadians(0.02);
    image->setHeightRadians(0.0133);
    SkyObjectImage::Ptr missing = SkyObjectImage::imageWithUUID("M1");
    missing->setObject("appleAssetID", "gone.jpg");
    missing->setThumbnailWithUIImage(gfx::readImageFile(image->asset()->path));
    const std::string dir = ZENITHARA_BUILD_DIR "/pictures/images/";
    fs::create_directories(dir);
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        const bool night = theme == kit::AppTheme::kNightVision;
        const std::string suffix = night ? "-night.png" : "-day.png";
        app::ImageDetailViewController* detail = openDetail(image);
        QImage picture = detail->window()->grab().toImage();
        EXPECT_TRUE(picture.save(QString::fromStdString(dir + "detail" + suffix)));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << "detail";
        }
        detail->window()->close();

        app::SkyObjectImageViewController viewer(app::UserProfile::userProfile());
        viewer.setSkyObjectImage(missing);
        viewer.resize(420, 640);
        viewer.show();
        idle();
        picture = viewer.grab().toImage();
        EXPECT_TRUE(picture.save(QString::fromStdString(dir + "viewer-missing" + suffix)));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << "viewer";
        }

        app::ImageMetadataViewController page;
        page.setSkyObjectImage(image);
        waitForPicture(page);
        picture = page.grab().toImage();
        EXPECT_TRUE(picture.save(QString::fromStdString(dir + "metadata" + suffix)));
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << "metadata";
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
}

}  // namespace
