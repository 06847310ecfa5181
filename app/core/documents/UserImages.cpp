/*
 * Turns the user's image records into entries of the chart's table and, when the chart asks for
 * one, into GL textures. Entries are first offered without pixels, their sizes set to -1; a later
 * load looks the record up again by uuid, makes the texture and hands over an entry with real
 * sizes and corners. The loader reaches its instance through one file-level pointer, which the
 * destructor clears. The same texture step also serves a single bitmap that bypasses the table.
 */
#include "UserImages.h"

#include "CSkyChart.h"
#include "GImage.h"
#include "Object.h"
#include "Paths.h"
#include "SkyConstants.h"
#include "SkyObjectDictionary.h"
#include "UserProfile.h"
#include "ZNPFObject.h"

#include <Bitmap.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace app {

namespace {
// Radians in one degree: records store the centre in degrees, the chart takes radians.
constexpr double kDegree = kPiFull / 180;

// The chart's table is process-wide: the loader reaches the one set of images that installed it.
UserImages* gInstalled = nullptr;
}  // namespace

UserImages::UserImages(Source source, double screenScale) : source_(std::move(source)), screenScale_(screenScale) {}

UserImages::~UserImages()
{
    // Another instance may have installed its loader since; then the loader is that one's and
    // stays. Otherwise it is removed, so that the chart cannot call into a destroyed object.
    if (gInstalled == this) {
        SetUserImageDataLoader(nullptr);
        gInstalled = nullptr;
    }
}

double UserImages::raFromStoredLongitude(double longitudeDegrees)
{
    // fmod keeps the sign of its first operand, so a negative sum needs one full turn added: a
    // longitude of -190 gives -10 degrees, returned as 350 degrees (about 6.109 radians).
    const double ra = std::fmod((longitudeDegrees + 180) * kDegree, 2 * kPiFull);
    return ra < 0 ? ra + 2 * kPiFull : ra;
}

UserImage UserImages::entryFor(const UserSkyImage& image)
{
    UserImage entry;
    entry.title = image.uuid;
    entry.angularWidth = image.angularWidth;
    entry.angularHeight = image.angularHeight;
    SkyImageRecord& r = entry.record;
    if (image.object) r.object = *image.object;
    r.ra = image.ra;
    r.dec = image.dec;
    r.rotation = image.rotation;
    // The -1 in scale and sizes stands until loadImage fills in the values of a finished texture.
    r.pixelScale = -1;
    r.width = r.height = -1;
    return entry;
}

std::string UserImages::photoPathForAsset(const std::string& assetIdentifier)
{
    // With both separators and a leading dot refused, the joined path names a direct child of the
    // photo folder: "m31.jpg" passes, "../m31.jpg" gives an empty path.
    if (assetIdentifier.empty() || assetIdentifier.front() == '.' ||
        assetIdentifier.find_first_of("/\\") != std::string::npos)
        return {};
    return fnd::Paths::join(fnd::Paths::join(fnd::Paths::documentsDirectory(), kPhotoFolderName), assetIdentifier);
}

std::optional<UserSkyImage> UserImages::imageFromRecord(const cloud::Object& record)
{
    const nlohmann::json uuid = record.objectForKey("uuid");
    const nlohmann::json center = record.objectForKey("centerJ2000");
    // The uuid becomes the table key, so it must not be empty. The centre must be an object
    // because value() below throws on other JSON types.
    if (!uuid.is_string() || uuid.get<std::string>().empty() || !center.is_object()) return std::nullopt;
    const auto number = [](const nlohmann::json& value) { return value.is_number() ? value.get<double>() : 0.0; };
    // Checked apart from the helper above, which would turn a missing coordinate into 0 and so
    // into a plausible but false place. It also ensures that both keys exist for the const
    // operator[] below.
    if (!center.value("latitude", nlohmann::json()).is_number() ||
        !center.value("longitude", nlohmann::json()).is_number())
        return std::nullopt;
    UserSkyImage image;
    image.uuid = uuid.get<std::string>();
    image.ra = raFromStoredLongitude(number(center["longitude"]));
    image.dec = number(center["latitude"]) * kDegree;
    // A missing or non-numeric size or rotation becomes 0 and does not reject the record.
    image.angularWidth = number(record.objectForKey("widthRadians"));
    image.angularHeight = number(record.objectForKey("heightRadians"));
    image.rotation = number(record.objectForKey("rotationRadians"));
    if (SkyObjectDictionary::Ptr object = SkyObjectDictionary::initWithParseDict(record.objectForKey("skyObject"))) {
        SkyObjectID id{};
        if (object->getSkyObjectID(&id)) image.object = id;
    }
    const nlohmann::json asset = record.objectForKey("appleAssetID");
    if (asset.is_string()) image.photoPath = photoPathForAsset(asset.get<std::string>());
    return image;
}

// Both functions hold the profile by reference, so it must outlive the source and the UserImages
// that owns it. The collection is read at each call, so later changes to it are seen.
UserImages::Source UserImages::profileSource(UserProfile& profile)
{
    Source source;
    source.images = [&profile] {
        std::vector<UserSkyImage> images;
        for (const ZNPFObject::Ptr& record : profile.collectionForKey("images"))
            if (record && !record->isDeleted())
                if (std::optional<UserSkyImage> image = imageFromRecord(*record)) images.push_back(std::move(*image));
        return images;
    };
    source.imageWithUUID = [&profile](const std::string& uuid) -> std::optional<UserSkyImage> {
        // The first undeleted record with this uuid decides: if it has no usable centre, the
        // search ends with no image.
        for (const ZNPFObject::Ptr& record : profile.collectionForKey("images"))
            if (record && !record->isDeleted() && record->objectForKey("uuid") == uuid) return imageFromRecord(*record);
        return std::nullopt;
    };
    return source;
}

void UserImages::addUserImageDataLoadCallback()
{
    if (loaderInstalled_) return;
    loaderInstalled_ = true;
    gInstalled = this;
    // The instance is looked up when the chart calls, so a cleared pointer makes the call do
    // nothing.
    SetUserImageDataLoader([](const std::string& key, float) {
        if (gInstalled) gInstalled->loadImage(key);
    });
}

void UserImages::addUserImagesFromVLParseData(CSkyChart& chart)
{
    addUserImageDataLoadCallback();
    if (!chart.document().showUserImages || !source_.images) return;
    for (const UserSkyImage& image : source_.images()) {
        std::error_code error;
        // The overload with an error code returns false where the other would throw, so one
        // unreadable path skips its image and the rest still load.
        if (image.photoPath.empty() || !std::filesystem::is_regular_file(image.photoPath, error)) continue;
        AddUserImage(image.uuid, entryFor(image));
    }
}

namespace {

// The photo as a texture no wider than 1024 points (at the screen's scale), keeping its aspect
// ratio; false when it cannot be made.
bool MakeTexture(QImage photo, double screenScale, TextureData* texture)
{
    if (photo.isNull()) return false;
    const double pointWidth = photo.width() / screenScale;
    // At scale 2, a photo of 6000 x 4000 pixels is 3000 points wide, so it shrinks to 2048 x 1365
    // pixels.
    if (pointWidth > UserImages::kMaxPointWidth) {
        const int width = int(std::lround(UserImages::kMaxPointWidth * screenScale));
        // A very flat strip could round to no height: 10000 x 2 pixels at scale 1 gives 0.2,
        // raised to 1.
        const int height = std::max(1, int(std::lround(photo.height() * double(width) / photo.width())));
        photo = photo.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // This gives four bytes a pixel in R, G, B, A order, which the row copy below counts on.
    photo = photo.convertToFormat(QImage::Format_RGBA8888);
    GImage* pixels = GImageNew(photo.width(), photo.height(), 32);
    if (!pixels) return false;
    // Copied row by row, as the two images may pad their rows differently.
    for (int y = 0; y < photo.height(); y++)
        std::memcpy(GImageRow(pixels, y), photo.constScanLine(y), size_t(photo.width()) * 4);
    const GLuint name = GImageCreateTexture(pixels);
    // Freed before the name is tested, so the pixels are released on failure too.
    GImageFree(pixels);
    if (!name) return false;
    *texture = {name, uint64_t(photo.width()), uint64_t(photo.height())};
    return true;
}

}  // namespace

void UserImages::loadImage(const std::string& key)
{
    // Counts requests, including those that end without a texture.
    loadsRequested_++;
    const std::optional<UserSkyImage> image = source_.imageWithUUID ? source_.imageWithUUID(key) : std::nullopt;
    if (!image) return;
    UserImage entry = entryFor(*image);
    SkyImageRecord& r = entry.record;
    // Returning before UpdateUserImage leaves the table as it was.
    if (!MakeTexture(QImage(QString::fromStdString(image->photoPath)), screenScale_, &r.texture)) return;
    r.width = int64_t(r.texture.width);
    r.height = int64_t(r.texture.height);
    // Uses the width after any shrinking, so the texture still spans the full angle: 0.02 radians
    // over 2048 pixels is about 0.00000977 a pixel. The corners below depend on this scale and
    // must come after it.
    r.pixelScale = image->angularWidth / double(r.width);
    ImageCornerVectors(r.width, r.height, r.corners, r.ra, r.dec, r.rotation, r.pixelScale);
    UpdateUserImage(key, entry);
}

SkyImageRecord* UserImages::skyImageForPicture(const gfx::Bitmap& picture, double screenScale, double widthRadians,
                                               double positionAngle, double ra, double dec)
{
    // The negated comparison also turns away NaN, which a plain "<= 0" would let through.
    if (picture.isNull() || !(widthRadians > 0) || !std::isfinite(widthRadians)) return nullptr;
    const std::vector<uint8_t> rgba = picture.rgba(gfx::Alpha::Straight);
    // This QImage borrows the buffer of rgba, which must stay alive until copy() below has made
    // pixels of its own. Straight alpha matches the format, which is not premultiplied.
    const QImage photo(rgba.data(), picture.width(), picture.height(), picture.width() * 4, QImage::Format_RGBA8888);
    TextureData texture{};
    if (!MakeTexture(photo.copy(), screenScale, &texture)) return nullptr;
    // Allocated with new and not kept here, so the record passes to the caller.
    auto* r = new SkyImageRecord{};
    r->texture = texture;
    r->width = int64_t(texture.width);
    r->height = int64_t(texture.height);
    r->pixelScale = widthRadians / double(r->width);
    r->rotation = positionAngle;
    r->ra = ra;
    r->dec = dec;
    ImageCornerVectors(r->width, r->height, r->corners, r->ra, r->dec, r->rotation, r->pixelScale);
    return r;
}

}  // namespace app
