// What the gallery and composer tests share: the Qt application, a home folder of the process's
// own, a cloud client whose server is never reached (records are only pinned), the user's image
// collection emptied, and pictures written into the desktop's photo library with records naming
// them.
#pragma once

#include "CloudServer.h"
#include "QtTestApplication.h"

#include <Bitmap.h>
#include <Context.h>
#include <ImageFiles.h>
#include <PhotoLibrary.h>
#include <RecordClasses.h>
#include <SkyObjectImage.h>
#include <UserProfile.h>

#include <DispatchQueue.h>
#include <RunLoop.h>

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace gallerytest {

// "yyyy-MM-dd HH:mm:ss +0000" of a time in Unix seconds, as the library writes capture times.
inline std::string CaptureText(double seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return text;
}

// An object known by its common names ("M 31%%Andromeda Galaxy"), shown by the first of them.
inline app::SkyObjectDictionary::Ptr Object(const std::string& commonNames)
{
    return app::SkyObjectDictionary::initWithParseDict({{"file", "4"},
                                                        {"region", "0"},
                                                        {"index", "31"},
                                                        {"type", "12"},
                                                        {"name", commonNames.substr(0, commonNames.find("%%"))},
                                                        {"commonNames", commonNames},
                                                        {"catalogNumbers", ""}});
}

// A record of a picture (not attached to it), captured at a time, showing an object or none.
inline app::SkyObjectImage::Ptr Record(const std::string& asset, double captured,
                                       app::SkyObjectDictionary::Ptr object = nullptr,
                                       nlohmann::json metadata = nlohmann::json::object())
{
    metadata[device::PhotoLibrary::kDateTimeOriginal] = CaptureText(captured);
    return app::SkyObjectImage::
        createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
            0.2, 0.7, 0.01, 0.01, 0, std::move(object), metadata, "", asset);
}

// A picture of a colour with a lighter square in one corner, so that scaling and cropping show.
inline gfx::Bitmap Picture(int width, int height, gfx::Color colour)
{
    gfx::Bitmap bitmap(width, height);
    gfx::Context c(bitmap);
    c.setFillColor(colour);
    c.fillRect({0, 0, double(width), double(height)});
    c.setFillColor(gfx::Color::white());
    c.fillRect({0, 0, width / 4.0, height / 4.0});
    return bitmap;
}

class GalleryTest : public ::testing::Test {
protected:
    GalleryTest() { appfixture::QtTestApplication(); }
    void SetUp() override
    {
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
        app::RegisterObservingRecordClasses();
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        profile().setParseServerConnected(false);
        profile().collectionForKey(app::UserProfile::kImagesKey).clear();
        library().setAuthorizationStatus(device::PhotoLibrary::Authorization::Authorized);
    }
    void TearDown() override
    {
        device::PhotoLibrary::changeQueue().sync([] {});
        settle();
        profile().collectionForKey(app::UserProfile::kImagesKey).clear();
        profile().setPhotoDeleter(nullptr);
        cloud::Client::reset();
    }
    static app::UserProfile& profile() { return app::UserProfile::userProfile(); }
    static device::PhotoLibrary& library() { return device::PhotoLibrary::shared(); }

    // Stores a JPEG picture in the library; its identifier.
    static std::string addPicture(const std::string& stem, gfx::Color colour = {0.2, 0.3, 0.6, 1}, int width = 160,
                                  int height = 120)
    {
        const std::vector<uint8_t> jpeg = gfx::encodeJPEG(Picture(width, height, colour), 0.9);
        fnd::Error error;
        auto asset = library().addImageData(std::string(jpeg.begin(), jpeg.end()), stem, &error);
        EXPECT_TRUE(asset) << error.message;
        return asset ? asset->localIdentifier : std::string();
    }
    static void add(const app::SkyObjectImage::Ptr& image)
    {
        profile().collectionForKey(app::UserProfile::kImagesKey).push_back(image);
    }
    // Runs the main loop's posted work and Qt's events until both are idle.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            fnd::RunLoop::main().runUntilIdle();
            QApplication::processEvents();
        }
    }
};

}  // namespace gallerytest
