// The desktop's photo library: the pictures in the folder "Photos" of the Documents folder, each
// an asset whose local identifier is its file name. A desktop has no system photo library, so
// this small layer gives the imaging screens what they need of one: assets by identifier, their
// creation date, place and image properties (from the picture's EXIF block through libexif, else
// from the file), the favourite flag and deletion. Flags live in a JSON index beside the pictures
// (".library.json", hidden, so no asset can be named after it), written atomically.
//
// Pictures are outside input: the EXIF block is read from a bounded head of the file, every entry
// is checked for its format and size before it is read, and nothing here decodes pixels.
//
// Thread-safe: every operation takes the library's lock; callers on the window's thread hand the
// writing operations to a background queue (the records do).
#pragma once

#include <DispatchQueue.h>
#include <Error.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace device {

struct PhotoAsset {
    std::string localIdentifier;
    std::string path;
    double creationDate = 0;  // Unix seconds
    std::optional<double> latitude, longitude;  // degrees, from the picture's GPS entries
    bool favorite = false;
    // The image properties: the EXIF entries this layer knows under the names below.
    nlohmann::json metadata = nlohmann::json::object();
};

class PhotoLibrary {
public:
    // Authorisation states, numbered as the imaging screens test them.
    enum class Authorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

    // Image property keys. The capture time is written "yyyy-MM-dd HH:mm:ss Z" (the EXIF text
    // with its offset, "+0000" when the picture names none); the exposure time is a number of
    // seconds; the composite image count is the EXIF pair [source images, images used].
    static constexpr const char* kDateTimeOriginal = "DateTimeOriginal";
    static constexpr const char* kExposureTime = "ExposureTime";
    static constexpr const char* kCompositeImageCount = "SourceImageNumberOfCompositeImage";
    static constexpr const char* kMake = "Make";
    static constexpr const char* kModel = "Model";
    static constexpr const char* kISOSpeed = "ISOSpeedRatings";
    static constexpr const char* kFNumber = "FNumber";
    static constexpr const char* kFocalLength = "FocalLength";

    static constexpr const char* kFolderName = "Photos";
    static constexpr const char* kIndexName = ".library.json";
    // Largest head of a file searched for its EXIF block.
    static constexpr size_t kMetadataHeadBytes = size_t(4) << 20;
    // Largest picture imported or added.
    static constexpr size_t kMaxPictureBytes = size_t(256) << 20;

    // The library of the Documents folder as it is now (ZENITHARA_HOME moves it in tests).
    static PhotoLibrary& shared();
    explicit PhotoLibrary(std::string folder);

    const std::string& folder() const { return folder_; }

    // Always authorised on a desktop; tests script the other states.
    Authorization authorizationStatus() const;
    void setAuthorizationStatus(Authorization status);
    bool authorized() const;

    // The assets with those identifiers that exist, in the order asked; none unless authorised.
    std::vector<PhotoAsset> fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers);
    std::optional<PhotoAsset> assetWithLocalIdentifier(const std::string& identifier);
    // Every picture of the folder, by name.
    std::vector<PhotoAsset> allAssets();

    // Copies a picture file into the folder under a free name made from its own; the new asset,
    // or none (with the reason) when the file cannot be read, is too large or is not a picture.
    std::optional<PhotoAsset> importFile(const std::string& source, fnd::Error* error = nullptr);
    // Stores encoded picture data (JPEG or PNG) as a new asset under a free name from the stem.
    std::optional<PhotoAsset> addImageData(const std::string& data, const std::string& stem,
                                           fnd::Error* error = nullptr);
    bool setFavorite(const std::string& identifier, bool favorite, fnd::Error* error = nullptr);
    // Deletes the pictures and their index entries; false (and nothing deleted) when one is not
    // in the library or the library is not authorised.
    bool deleteAssets(const std::vector<std::string>& identifiers, fnd::Error* error = nullptr);

    // The image properties of an encoded picture's EXIF block; empty for none or a broken one.
    static nlohmann::json imageProperties(const std::string& bytes);
    // The serial queue that changes asked for on the window's thread run on (favourite flags,
    // deletions), in order; tests wait for it with sync.
    static fnd::DispatchQueue& changeQueue();

    // The identifier is a plain file name of a picture (not hidden, no folder part).
    static bool isAssetIdentifier(const std::string& identifier);

private:
    std::optional<PhotoAsset> assetLocked(const std::string& identifier) const;
    nlohmann::json readIndexLocked() const;
    bool writeIndexLocked(const nlohmann::json& index, fnd::Error* error) const;
    std::optional<PhotoAsset> storeLocked(const std::string& data, const std::string& name, fnd::Error* error);

    std::string folder_;
    mutable std::mutex mutex_;
    Authorization status_ = Authorization::Authorized;
};

}  // namespace device
