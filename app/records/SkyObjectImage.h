// One of the user's sky images (cloud class "SkyObjectImage"): a picture of the desktop's photo
// library (found again by its identifier, "appleAssetID"; the empty text once the record has been
// removed), the object it shows ("skyObject", a stored sky-object dictionary), where it lies on the
// sky ("centerJ2000", "widthRadians", "heightRadians", "rotationRadians"), the picture's image
// properties ("imageMetadata"), a 64 x 64 JPEG thumbnail as base64 text ("thumbnail") so that
// lists draw before the library answers, and the favourite flag ("favorite", mirrored to the
// library). The user profile's "images" collection owns the records; screens hold them without
// owning them. Main thread.
//
// The centre is stored as a geographic point: latitude = declination in degrees, longitude =
// right ascension in degrees - 180, so right ascensions 0 .. 2 pi become longitudes -180 .. 180.
#pragma once

#include "SkyObjectDictionary.h"

#include <Bitmap.h>
#include <PhotoLibrary.h>
#include <SkyConstants.h>
#include <UserProfile.h>
#include <ZNPFObject.h>

#include <functional>
#include <optional>

struct UserImage;

namespace app {

class SkyObjectImage : public ZNPFObject {
public:
    using Ptr = std::shared_ptr<SkyObjectImage>;
    static constexpr const char* kClassName = "SkyObjectImage";
    static constexpr int kThumbnailPoints = 64;
    static constexpr double kThumbnailQuality = 0.7;
    // The record's own conversions (the stored centres of every earlier record use them).
    static constexpr double kDegreesPerRadian = kImageRecordRadToDeg;
    static constexpr double kRadiansPerDegree = kImageRecordDegToRad;

    SkyObjectImage() : ZNPFObject(kClassName) {}
    static Ptr cast(const cloud::Object::Ptr& object) { return std::dynamic_pointer_cast<SkyObjectImage>(object); }

    // Factories: none of them saves, pins or adds the record to the user's collection.
    // None for an empty asset identifier.
    static Ptr createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
        double ra, double dec, double width, double height, double rotation, SkyObjectDictionary::Ptr object,
        const nlohmann::json& metadata, const std::string& uuid, const std::string& appleAssetID);
    // A record of a library picture. It keeps the picture's favourite flag (the library is not
    // changed by making a record), and its image properties as the record's metadata.
    static Ptr imageWithPHAsset(const device::PhotoAsset& asset);
    static Ptr imageWithUUID(const std::string& uuid);

    // The thumbnail text of a picture drawn stretched into a square of `points` points at the
    // screen scale: JPEG at quality 0.7, base64 with CR LF after every 64 characters; empty for a
    // null picture.
    static std::string base64EncodedImage(const gfx::Bitmap& image, int points);
    // The screen scale thumbnails are drawn at (pixels per point; 1 unless the program sets it).
    static void setScreenScale(double scale);
    // Names an object for targetName: style 4 its own name, style 3 its catalogue designation.
    // The program installs the interface kit's; without one, the reference's own name.
    using ObjectNamer = std::function<std::string(const SkyObjectID& object, int style)>;
    static void setObjectNamer(ObjectNamer namer);

    // Deletes pictures from the shared photo library on its change queue and reports on the main
    // loop: the deleter the program gives the user profile for removed records.
    static void deleteLibraryPhotos(const std::vector<std::string>& assetIDs, UserProfile::ResultBlock done);

    // The centre in radians; false (and nothing stored) for a place that is not finite.
    bool setCenterRA_andDec(double ra, double dec);
    // False, with 0 and 0 written, when the record has no centre.
    bool getCenterRA_andDec(double* ra, double* dec) const;
    bool hasCenterKey() const;

    double widthRadians() const;
    double heightRadians() const;
    double rotationRadians() const;
    void setWidthRadians(double value) { setObject("widthRadians", value); }
    void setHeightRadians(double value) { setObject("heightRadians", value); }
    void setRotationRadians(double value) { setObject("rotationRadians", value); }
    std::string appleAssetID() const;
    nlohmann::json imageMetadata() const;
    bool favorite() const { return objectForKey("favorite") == true; }

    // Stores the flag and, when the attached picture's own flag differs, changes the library's
    // (on a background queue; a failure there is not reported). Does not save the record.
    void setFavorite(bool favorite);
    // Finds the picture again when the record's data is available and names one; the attached
    // picture (unchanged when the search did not run or found nothing).
    const std::optional<device::PhotoAsset>& resolveAsset();
    const std::optional<device::PhotoAsset>& asset() const { return asset_; }
    void setAsset(std::optional<device::PhotoAsset> asset) { asset_ = std::move(asset); }

    // Stores the thumbnail of a non-null picture; does not save the record.
    void setThumbnailWithUIImage(const gfx::Bitmap& image);
    bool hasThumbnailKey() const { return objectForKey("thumbnail").is_string(); }
    // The decoded thumbnail; null without data, for an empty text or one that does not decode.
    gfx::Bitmap getThumbnailAsUIImage() const;

    const SkyObjectDictionary::Ptr& skyObjectDictionary();
    void setSkyObjectDictionary(SkyObjectDictionary::Ptr object);

    // The capture time (Unix seconds): the metadata's "DateTimeOriginal" when present (none when
    // it does not parse), else the record's creation time, the picture's, or now.
    std::optional<double> imageCapturedDate() const;
    // "exposed 300 secs", with " (30x10s)" for a stack when frames are asked for; none without an
    // exposure time.
    std::optional<std::string> imageCaptureExposureTime(bool withFrames) const;
    std::string targetName();
    bool imageDataAvailable() const;
    // The chart's user-image entry of the record (no texture; pixel scale and size unknown).
    UserImage userDeepSkyImageData();

    void finalizeForUserProfile(UserProfile& profile) override;
    void clearSkyObjectValidationForUserProfile(UserProfile& profile) override;
    void prepareAuxToPersistForUserProfile_withBlock(UserProfile& profile, ResultBlock block) override;

private:
    void setUserToCurrent();

    SkyObjectDictionary::Ptr object_;
    bool objectMade_ = false;
    std::optional<device::PhotoAsset> asset_;
};

class SkyObjectImageClass : public ZNPFObjectClass {
public:
    SkyObjectImageClass();
    std::string keyForUserProfile() const override { return UserProfile::kImagesKey; }
    List& arrayForUserProfile(UserProfile& profile) const override;
};

}  // namespace app
