/*
 * Reads and writes the fields of a sky-image record as typed values, and ties the record to a
 * picture in the photo library and to the object it shows. Getters check the kind of each stored
 * value, because a field may be absent or hold something else. The sky object also lives in
 * memory: it is parsed from "skyObject" on demand, may be repaired there by validation, and goes
 * back into the field when the record is prepared for saving. Deleting library pictures and
 * changing their favourite flag run on the library's change queue, while the record itself is
 * changed at once by the caller.
 */
#include "SkyObjectImage.h"

#include "Base64Lines.h"

#include <CloudLog.h>
#include <Context.h>
#include <CSkyChart.h>
#include <DateFormatter.h>
#include <ImageFiles.h>
#include <Locale.h>
#include <TimeZone.h>
#include <User.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace app {

namespace {

// Shared by all records and accessed without a lock, so the setters and the code that uses these
// two must stay on one thread.
double gScreenScale = 1;
SkyObjectImage::ObjectNamer gNamer;

// A missing or non-numeric value reads as 0, so callers cannot tell it from a stored 0.
double number(const nlohmann::json& value) { return value.is_number() ? value.get<double>() : 0.0; }

}  // namespace

SkyObjectImageClass::SkyObjectImageClass()
    : ZNPFObjectClass(SkyObjectImage::kClassName, [] { return std::make_shared<SkyObjectImage>(); })
{}

ZNPFObjectClass::List& SkyObjectImageClass::arrayForUserProfile(UserProfile& profile) const
{
    return profile.collectionForKey(keyForUserProfile());
}

void SkyObjectImage::setScreenScale(double scale)
{
    // NaN, infinity, zero, negative scales and those above 8 leave the previous scale in force. At
    // the limit a 64-point thumbnail is 512 pixels wide.
    if (std::isfinite(scale) && scale > 0 && scale <= 8) gScreenScale = scale;
}

void SkyObjectImage::setObjectNamer(ObjectNamer namer) { gNamer = std::move(namer); }

void SkyObjectImage::setUserToCurrent()
{
    // With nobody signed in the "user" key is left as it is.
    if (cloud::User::Ptr user = cloud::User::currentUser()) setPointer("user", user);
}

SkyObjectImage::Ptr
SkyObjectImage::createImageWithRa_dec_width_height_rotation_skyObjectDictionary_metaData_uuid_appleAssetID(
    double ra, double dec, double width, double height, double rotation, SkyObjectDictionary::Ptr object,
    const nlohmann::json& metadata, const std::string& uuid, const std::string& appleAssetID)
{
    if (appleAssetID.empty()) return nullptr;
    // The record is made by class name, so the cast gives null when the result is not a
    // SkyObjectImage.
    Ptr image = cast(ZNPFObject::object(kClassName));
    if (!image) return nullptr;
    image->setUserToCurrent();
    image->setObject("appleAssetID", appleAssetID);
    if (!uuid.empty()) image->setObject("uuid", uuid);
    // The result is not passed on: a refused place gives a record without a centre, not a null
    // record.
    image->setCenterRA_andDec(ra, dec);
    image->setWidthRadians(width);
    image->setHeightRadians(height);
    image->setRotationRadians(rotation);
    image->setObject("imageMetadata", metadata.is_object() ? metadata : nlohmann::json::object());
    image->setSkyObjectDictionary(std::move(object));
    image->setObject("deleted", false);
    image->setObject("favorite", false);
    return image;
}

SkyObjectImage::Ptr SkyObjectImage::imageWithPHAsset(const device::PhotoAsset& asset)
{
    if (asset.localIdentifier.empty()) return nullptr;
    Ptr image = cast(ZNPFObject::object(kClassName));
    if (!image) return nullptr;
    image->setUserToCurrent();
    // Writes null and marks the object as already made, so skyObjectDictionary() answers null
    // without parsing.
    image->setSkyObjectDictionary(nullptr);
    image->setObject("appleAssetID", asset.localIdentifier);
    image->setObject("imageMetadata", asset.metadata.is_object() ? asset.metadata : nlohmann::json::object());
    image->asset_ = asset;
    image->setObject("deleted", false);
    // The picture's own flag: the record starts as the library has it, so nothing changes there.
    image->setFavorite(asset.favorite);
    return image;
}

SkyObjectImage::Ptr SkyObjectImage::imageWithUUID(const std::string& uuid)
{
    Ptr image = cast(ZNPFObject::object(kClassName));
    if (!image) return nullptr;
    image->setUserToCurrent();
    // No asset identifier is set here, so imageDataAvailable() stays false until the record gets
    // one.
    image->setObject("uuid", uuid);
    image->setObject("deleted", false);
    image->setObject("favorite", false);
    return image;
}

std::string SkyObjectImage::base64EncodedImage(const gfx::Bitmap& image, int points)
{
    if (image.isNull() || points <= 0) return {};
    // 64 points at scale 1.5 give 96 pixels. The lower bound matters for small scales: 1 point at
    // 0.25 rounds to 0 and becomes 1.
    const int side = std::max(1, int(std::lround(points * gScreenScale)));
    gfx::Bitmap square(side, side);
    if (square.isNull()) return {};
    {
        // The inner block ends the drawing context before the pixels are read for encoding.
        gfx::Context context(square);
        context.drawImage(image, gfx::Rect{0, 0, double(side), double(side)});
    }
    const std::vector<uint8_t> jpeg = gfx::encodeJPEG(square, kThumbnailQuality);
    return jpeg.empty() ? std::string() : Base64Lines(jpeg);
}

bool SkyObjectImage::setCenterRA_andDec(double ra, double dec)
{
    if (!std::isfinite(ra) || !std::isfinite(dec)) return false;
    // The fused operation rounds once; a separate product and subtraction could change the last
    // bits of stored centres.
    const double longitude = std::fma(ra, kDegreesPerRadian, -180.0);
    const double latitude = dec * kDegreesPerRadian;
    // Right ascension is not wrapped: -0.1 radians gives a longitude of about -185.7 and is
    // refused, leaving any earlier centre in place.
    if (latitude < -90 || latitude > 90 || longitude < -180 || longitude > 180) return false;
    setObject("centerJ2000", {{"__type", "GeoPoint"}, {"latitude", latitude}, {"longitude", longitude}});
    return true;
}

bool SkyObjectImage::hasCenterKey() const
{
    // The object check must come first, since value() throws on any other kind of JSON.
    const nlohmann::json center = objectForKey("centerJ2000");
    return center.is_object() && center.value("latitude", nlohmann::json()).is_number() &&
           center.value("longitude", nlohmann::json()).is_number();
}

bool SkyObjectImage::getCenterRA_andDec(double* ra, double* dec) const
{
    double r = 0, d = 0;
    const bool has = hasCenterKey();
    if (has) {
        const nlohmann::json center = objectForKey("centerJ2000");
        // Undoes the shift made when storing: longitude -90 becomes 90 degrees, about 1.571
        // radians.
        r = (center["longitude"].get<double>() + 180) * kRadiansPerDegree;
        d = center["latitude"].get<double>() * kRadiansPerDegree;
    }
    if (ra) *ra = r;
    if (dec) *dec = d;
    return has;
}

double SkyObjectImage::widthRadians() const { return number(objectForKey("widthRadians")); }
double SkyObjectImage::heightRadians() const { return number(objectForKey("heightRadians")); }
double SkyObjectImage::rotationRadians() const { return number(objectForKey("rotationRadians")); }

std::string SkyObjectImage::appleAssetID() const
{
    const nlohmann::json id = objectForKey("appleAssetID");
    return id.is_string() ? id.get<std::string>() : std::string();
}

nlohmann::json SkyObjectImage::imageMetadata() const
{
    const nlohmann::json metadata = objectForKey("imageMetadata");
    return metadata.is_object() ? metadata : nlohmann::json::object();
}

void SkyObjectImage::deleteLibraryPhotos(const std::vector<std::string>& assetIDs, UserProfile::ResultBlock done)
{
    // The error is held by a shared pointer so that it outlives this task and reaches the main
    // queue. The callback gets a bare pointer, valid only during the call.
    device::PhotoLibrary::changeQueue().async([assetIDs, done = std::move(done)] {
        auto error = std::make_shared<fnd::Error>();
        const bool deleted = device::PhotoLibrary::shared().deleteAssets(assetIDs, error.get());
        fnd::DispatchQueue::main().async([deleted, error, done] {
            if (done) done(deleted, deleted ? nullptr : error.get());
        });
    });
}

void SkyObjectImage::setFavorite(bool favorite)
{
    setObject("favorite", favorite);
    if (!asset_ || asset_->favorite == favorite) return;
    // The attached copy takes the new flag before the library does, so a repeated call with the
    // same value queues nothing.
    asset_->favorite = favorite;
    // The task captures values and opens its own library object, so it does not depend on this
    // record still existing when it runs.
    device::PhotoLibrary::changeQueue().async(
        [folder = device::PhotoLibrary::shared().folder(), id = asset_->localIdentifier, favorite] {
            device::PhotoLibrary library(folder);
            library.setFavorite(id, favorite);
        });
}

// Returns a reference to the member, so a later resolveAsset() or setAsset() changes what the
// caller sees.
const std::optional<device::PhotoAsset>& SkyObjectImage::resolveAsset()
{
    if (imageDataAvailable())
        if (std::optional<device::PhotoAsset> found =
                device::PhotoLibrary::shared().assetWithLocalIdentifier(appleAssetID()))
            asset_ = std::move(found);
    return asset_;
}

void SkyObjectImage::setThumbnailWithUIImage(const gfx::Bitmap& image)
{
    if (image.isNull()) return;
    setObject("thumbnail", base64EncodedImage(image, kThumbnailPoints));
}

gfx::Bitmap SkyObjectImage::getThumbnailAsUIImage() const
{
    if (!isDataAvailable()) return {};
    const nlohmann::json text = objectForKey("thumbnail");
    if (!text.is_string() || text.get<std::string>().empty()) return {};
    const std::vector<uint8_t> jpeg = DecodeBase64Leniently(text.get<std::string>());
    return gfx::decodeImage(jpeg);
}

const SkyObjectDictionary::Ptr& SkyObjectImage::skyObjectDictionary()
{
    // The flag tells "not parsed yet" from "parsed, but no object". Without it a record with no
    // dictionary would be parsed again on each call.
    if (!object_ && !objectMade_) {
        object_ = SkyObjectDictionary::initWithParseDict(objectForKey("skyObject"));
        objectMade_ = true;
    }
    return object_;
}

void SkyObjectImage::setSkyObjectDictionary(SkyObjectDictionary::Ptr object)
{
    objectMade_ = true;
    if (object) {
        // Names and designations are added before the dictionary is stored, so the field includes
        // them. The caller's own dictionary is changed, as the pointer is shared and not copied.
        if (object->needsValidationInfo()) {
            CloudLog("createImageWithRa: calling addValidationInfo");
            object->addValidationInfo();
        }
        object_ = std::move(object);
        setObject("skyObject", object_->parseDict());
    } else {
        object_.reset();
        setObject("skyObject", nullptr);
    }
}

std::optional<double> SkyObjectImage::imageCapturedDate() const
{
    const nlohmann::json metadata = imageMetadata();
    if (metadata.contains(device::PhotoLibrary::kDateTimeOriginal)) {
        const nlohmann::json& text = metadata[device::PhotoLibrary::kDateTimeOriginal];
        // A capture date that is present but unusable gives none; the fallbacks below serve only
        // when the key is absent.
        if (!text.is_string()) return std::nullopt;
        // The fixed locale keeps parsing independent of the user's settings. The pattern expects
        // text such as "2024-03-01 22:15:00 +0000".
        fnd::DateFormatter formatter(fnd::Locale("en_US_POSIX"), fnd::TimeZone::utc());
        formatter.setDateFormat("yyyy-MM-dd HH:mm:ss Z");
        return formatter.dateFromString(text.get<std::string>());
    }
    if (createdAt()) return createdAt();
    if (asset_) return asset_->creationDate;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<std::string> SkyObjectImage::imageCaptureExposureTime(bool withFrames) const
{
    const nlohmann::json metadata = imageMetadata();
    const nlohmann::json exposure = metadata.value(device::PhotoLibrary::kExposureTime, nlohmann::json());
    if (!exposure.is_number()) return std::nullopt;
    const double seconds = exposure.get<double>();
    char text[96];
    std::snprintf(text, sizeof text, "exposed %.0f secs", seconds);
    std::string result = text;
    const nlohmann::json frames = metadata.value(device::PhotoLibrary::kCompositeImageCount, nlohmann::json());
    if (withFrames && frames.is_array() && !frames.empty() && frames[0].is_number()) {
        const double n = std::trunc(frames[0].get<double>());
        // Rules out division by zero and NaN, and keeps the count within int for the cast below.
        if (n >= 1 && n <= 1e9) {
            // The time per frame is rounded down: 100 seconds over 7 frames gives "exposed 100
            // secs (7x14s)".
            const double each = std::trunc(seconds / n);
            if (std::isfinite(each) && std::fabs(each) < 2e9) {
                std::snprintf(text, sizeof text, " (%dx%ds)", int(n), int(each));
                result += text;
            }
        }
    }
    return result;
}

std::string SkyObjectImage::targetName()
{
    const SkyObjectDictionary::Ptr& object = skyObjectDictionary();
    if (!object) return {};
    // Validation comes first because it may find the object at another place and rewrite the
    // reference read below.
    if (!object->isValid()) return object->getNameForInvalidObject();
    SkyObjectID id{};
    if (!object->getSkyObjectID(&id)) return object->getNameForInvalidObject();
    const auto name = [&](int style) {
        if (gNamer) return gNamer(id, style);
        // Without a namer only style 4 can answer. The length is bounded because the name field
        // may have no terminator.
        return style == 4 ? std::string(id.name, strnlen(id.name, sizeof id.name)) : std::string();
    };
    std::string own = name(4);
    return own.empty() ? name(3) : own;
}

bool SkyObjectImage::imageDataAvailable() const { return isDataAvailable() && !isDeleted() && !appleAssetID().empty(); }

UserImage SkyObjectImage::userDeepSkyImageData()
{
    UserImage entry;
    const nlohmann::json uuid = objectForKey("uuid");
    entry.title = uuid.is_string() ? uuid.get<std::string>() : std::string();
    entry.angularWidth = widthRadians();
    entry.angularHeight = heightRadians();
    SkyImageRecord& r = entry.record;
    // An object that fails validation leaves the entry's object at its default; size, rotation and
    // centre are still filled in.
    if (const SkyObjectDictionary::Ptr& object = skyObjectDictionary(); object && object->isValid()) {
        SkyObjectID id{};
        if (object->getSkyObjectID(&id)) r.object = id;
    }
    r.rotation = rotationRadians();
    getCenterRA_andDec(&r.ra, &r.dec);
    r.pixelScale = -1;
    r.width = r.height = -1;
    return entry;
}

void SkyObjectImage::finalizeForUserProfile(UserProfile& profile)
{
    // Replaces the dictionary in memory with one parsed from the field, dropping its validation
    // state and any changes not yet written back.
    object_ = SkyObjectDictionary::initWithParseDict(objectForKey("skyObject"));
    objectMade_ = true;
    ZNPFObject::finalizeForUserProfile(profile);
}

void SkyObjectImage::clearSkyObjectValidationForUserProfile(UserProfile& profile)
{
    // A dictionary not parsed yet needs no reset, since it starts out unvalidated.
    if (object_) object_->clearValidation();
    ZNPFObject::clearSkyObjectValidationForUserProfile(profile);
}

void SkyObjectImage::prepareAuxToPersistForUserProfile_withBlock(UserProfile&, ResultBlock block)
{
    // Repairs made by validation change only the dictionary in memory, and this step carries them
    // into the record. If none was parsed, the stored field stays untouched.
    if (object_) {
        setObject("skyObject", object_->parseDict());
        object_->setIsDirty(false);
    }
    if (block) block(true, nullptr);
}

}  // namespace app
