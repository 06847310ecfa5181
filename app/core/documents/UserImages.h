// The user's own astro images laid on the chart: the chart keeps a table of user images keyed by
// the image record's uuid and, while it draws, asks the loader installed here for the pixels of
// each image in the field that it has not got. Filling the table offers every image whose photo
// file exists; the loader reads the photo, scales one wider than 1024 points down to 1024 points
// (at the screen's scale), makes a GL texture of it and hands it to the chart. Main thread, with
// the chart's GL context current while the loader runs (the chart calls it while drawing).
#pragma once

#include "SkyObjectID.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CSkyChart;
struct SkyImageRecord;
struct UserImage;

namespace gfx {
class Bitmap;
}

namespace cloud {
class Object;
}

namespace app {

class UserProfile;

// What the chart needs of one image record of the user.
struct UserSkyImage {
    std::string uuid;
    std::string photoPath;  // the photo's file; empty or missing: the photo does not resolve
    std::optional<SkyObjectID> object;  // the pictured object, when the record's reference is valid
    double ra = 0, dec = 0;  // J2000 centre, radians
    double rotation = 0;  // radians
    double angularWidth = 0, angularHeight = 0;  // radians
};

class UserImages {
public:
    static constexpr double kMaxPointWidth = 1024;

    struct Source {
        std::function<std::vector<UserSkyImage>()> images;
        std::function<std::optional<UserSkyImage>(const std::string& uuid)> imageWithUUID;
    };

    // The images' records come from source; points are screenScale pixels.
    UserImages(Source source, double screenScale);
    ~UserImages();
    UserImages(const UserImages&) = delete;
    UserImages& operator=(const UserImages&) = delete;

    // The record's centre stored as a geographic point: its longitude plus 180° is the right
    // ascension, its latitude the declination (degrees in, radians out).
    static double raFromStoredLongitude(double longitudeDegrees);
    // The chart's table entry of a record, without texture.
    static UserImage entryFor(const UserSkyImage& image);

    // The desktop's photo library: the folder "Photos" of the Documents folder. A record's photo
    // asset identifier ("appleAssetID") names a file there; an identifier that is not a plain
    // file name (a folder, "..", a hidden name) resolves to no photo.
    static constexpr const char* kPhotoFolderName = "Photos";
    static std::string photoPathForAsset(const std::string& assetIdentifier);
    // An image record of the user: its "uuid", its centre ("centerJ2000", a geographic point),
    // "widthRadians", "heightRadians", "rotationRadians", the pictured object ("skyObject")
    // when its reference is valid, and its photo. None without a uuid or a centre.
    static std::optional<UserSkyImage> imageFromRecord(const cloud::Object& record);
    // The image records of the user profile's "images" collection (deleted ones left out).
    static Source profileSource(UserProfile& profile);

    // Installs the loader (once), then, when the chart shows user images, offers it every image
    // whose photo resolves; the chart keeps the first entry of each key.
    void addUserImagesFromVLParseData(CSkyChart& chart);
    void addUserImageDataLoadCallback();
    // The loader: the key's photo as a texture, stored in the chart's table; nothing for a key
    // without record, a photo that cannot be read or a texture that cannot be made.
    void loadImage(const std::string& key);
    int loadsRequested() const { return loadsRequested_; }

    // The chart's single sky image for a picture: a texture of it (no wider than 1024 points)
    // whose pixel scale spreads widthRadians over its width, turned by the position angle and
    // centred on the J2000 place (radians). Null for a null picture, a width that is not positive
    // or a texture that cannot be made. The chart's OpenGL context must be current.
    static SkyImageRecord* skyImageForPicture(const gfx::Bitmap& picture, double screenScale, double widthRadians,
                                              double positionAngle, double ra, double dec);

private:
    Source source_;
    double screenScale_;
    bool loaderInstalled_ = false;
    int loadsRequested_ = 0;
};

}  // namespace app
