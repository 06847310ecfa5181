/*
 * Keeps pictures as plain files in one folder and builds each asset afresh from its file and the
 * JSON index whenever it is asked for; no asset is cached. Public operations check the
 * authorisation first, then take the lock and work through the methods ending in Locked, which
 * expect it to be held. New pictures pass a size and signature check, get a free name, are written
 * and are then read back as assets. Changes to flags read the index, alter it and write it back
 * under the same lock, so that two changes cannot lose each other's result.
 */
#include "PhotoLibrary.h"
#include "PhotoMetadata.h"

#include <Files.h>
#include <Paths.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace device {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDomain = "PhotoLibrary";

fnd::Error libraryError(long code, const std::string& message)
{
    return {kDomain, code, message, nlohmann::json::object()};
}

// The error is optional for callers. Codes in use: 1 not authorised, 2 too large, 3 not a picture,
// 4 not in the library.
void report(fnd::Error* out, long code, const std::string& message)
{
    if (out) *out = libraryError(code, message);
}

// Looks at the leading signature alone, with the length tested before the bytes are touched; the
// rest of the picture may still be broken.
bool isPicture(const std::string& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;
    return bytes.size() >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0;
}

std::optional<std::string> readHead(const std::string& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(bytes, '\0');
    in.read(head.data(), std::streamsize(bytes));
    // A file shorter than the limit ends the read early, so the buffer is cut to what arrived.
    head.resize(size_t(in.gcount()));
    return head;
}

// Unix seconds of a "yyyy-MM-dd HH:mm:ss Z" text this layer wrote.
std::optional<double> secondsOf(const std::string& text)
{
    if (text.size() != 25) return std::nullopt;
    // stoi throws on text without digits; the texts that reach this point come from captureTime,
    // which has checked the digits at these positions.
    auto number = [&](size_t from, size_t count) { return std::stoi(text.substr(from, count)); };
    const int y = number(0, 4), mo = number(5, 2), d = number(8, 2);
    // Days from the civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
    const int yy = y - (mo <= 2);
    // Years are counted from March, so the leap day falls at the end. For 2024-03-01: era 5, yoe
    // 24, doy 0, doe 8766, which gives 730485 + 8766 - 719468 = 19783 days since 1970.
    const int era = (yy >= 0 ? yy : yy - 399) / 400;
    const int yoe = yy - era * 400;
    const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const double days = double(era) * 146097 + doe - 719468;
    // The offset is subtracted to reach UTC: "+0100" gives 3600, so 21:30 becomes 20:30.
    const int zone = (number(21, 2) * 60 + number(23, 2)) * 60 * (text[20] == '-' ? -1 : 1);
    return days * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2) - zone;
}

// Replaces characters outside letters, digits, '-' and '_', so the name cannot begin with a dot or
// hold a separator. "my photo" becomes "my_photo.jpg", then "my_photo-1.jpg" if that is taken. The
// name stays free only while the caller holds the lock until the file is written.
std::string freeName(const std::string& folder, const std::string& stem, const std::string& extension)
{
    std::string base;
    for (char c : stem) base += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    if (base.empty()) base = "IMG";
    std::string name = base + extension;
    for (int n = 1; fs::exists(fs::path(folder) / name); n++) name = base + "-" + std::to_string(n) + extension;
    return name;
}

}  // namespace

// The folder is worked out on each call, and a changed one replaces the library. The new object
// starts out authorised again, and references to the former one end with it.
PhotoLibrary& PhotoLibrary::shared()
{
    static std::mutex mutex;
    static std::unique_ptr<PhotoLibrary> library;
    std::lock_guard lock(mutex);
    const std::string folder = fnd::Paths::join(fnd::Paths::documentsDirectory(), kFolderName);
    if (!library || library->folder() != folder) library = std::make_unique<PhotoLibrary>(folder);
    return *library;
}

fnd::DispatchQueue& PhotoLibrary::changeQueue()
{
    static const std::shared_ptr<fnd::DispatchQueue> queue = fnd::DispatchQueue::serial("photo library changes");
    return *queue;
}

PhotoLibrary::PhotoLibrary(std::string folder) : folder_(std::move(folder)) {}

PhotoLibrary::Authorization PhotoLibrary::authorizationStatus() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

void PhotoLibrary::setAuthorizationStatus(Authorization status)
{
    std::lock_guard lock(mutex_);
    status_ = status;
}

// Takes the lock through authorizationStatus, so it must be called before mutex_ is locked: the
// mutex is not recursive.
bool PhotoLibrary::authorized() const
{
    const Authorization status = authorizationStatus();
    return status == Authorization::Authorized || status == Authorization::Limited;
}

// Identifiers are joined to the folder path, so separators of both kinds are refused; the leading
// dot rules out "..", as well as the index file.
bool PhotoLibrary::isAssetIdentifier(const std::string& identifier)
{
    return !identifier.empty() && identifier.front() != '.' && identifier.find_first_of("/\\") == std::string::npos;
}

nlohmann::json PhotoLibrary::readIndexLocked() const
{
    const std::optional<std::string> text = fnd::Files::read(fnd::Paths::join(folder_, kIndexName), 16 << 20);
    if (!text) return nlohmann::json::object();
    // Parsing without exceptions yields a discarded value for broken text, which is not an object,
    // so a damaged index reads as an empty one.
    nlohmann::json index = nlohmann::json::parse(*text, nullptr, false);
    return index.is_object() ? index : nlohmann::json::object();
}

bool PhotoLibrary::writeIndexLocked(const nlohmann::json& index, fnd::Error* error) const
{
    std::error_code ec;
    // The error code is not looked at here; if the folder could not be made, the write below fails
    // and reports it.
    fs::create_directories(folder_, ec);
    return fnd::Files::writeAtomically(fnd::Paths::join(folder_, kIndexName), index.dump(1), error);
}

nlohmann::json PhotoLibrary::imageProperties(const std::string& bytes) { return ReadPhotoMetadata(bytes).properties; }

// Expects mutex_ to be held. A bad identifier or a missing file gives none, while a picture
// without readable metadata is still an asset.
std::optional<PhotoAsset> PhotoLibrary::assetLocked(const std::string& identifier) const
{
    if (!isAssetIdentifier(identifier)) return std::nullopt;
    const std::string path = fnd::Paths::join(folder_, identifier);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    PhotoAsset asset;
    asset.localIdentifier = identifier;
    asset.path = path;
    if (std::optional<std::string> head = readHead(path, kMetadataHeadBytes)) {
        PhotoMetadata read = ReadPhotoMetadata(*head);
        asset.metadata = std::move(read.properties);
        asset.latitude = read.latitude;
        asset.longitude = read.longitude;
    }
    // The capture time wins over the file's modification date, which changes when a file is copied
    // or edited; 0 is the last resort.
    const nlohmann::json& original = asset.metadata.value(kDateTimeOriginal, nlohmann::json());
    if (std::optional<double> taken = original.is_string() ? secondsOf(original.get<std::string>()) : std::nullopt)
        asset.creationDate = *taken;
    else
        asset.creationDate = fnd::Files::modificationDate(path).value_or(0);
    const nlohmann::json index = readIndexLocked();
    // An index whose "assets" is not an object (null once deletions emptied it) names no flags.
    const nlohmann::json assets = index.is_object() ? index.value("assets", nlohmann::json()) : nlohmann::json();
    // value throws when called on something other than an object, hence the test at each level of
    // the index.
    const nlohmann::json entry = assets.is_object() ? assets.value(identifier, nlohmann::json()) : nlohmann::json();
    asset.favorite = entry.is_object() && entry.value("favorite", false) == true;
    return asset;
}

// Identifiers without a file are skipped, so the result can be shorter than the request and
// positions need not match; a repeated identifier gives its asset twice.
std::vector<PhotoAsset> PhotoLibrary::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers)
{
    std::vector<PhotoAsset> assets;
    if (!authorized()) return assets;
    std::lock_guard lock(mutex_);
    for (const std::string& identifier : identifiers)
        if (std::optional<PhotoAsset> asset = assetLocked(identifier)) assets.push_back(std::move(*asset));
    return assets;
}

std::optional<PhotoAsset> PhotoLibrary::assetWithLocalIdentifier(const std::string& identifier)
{
    std::vector<PhotoAsset> found = fetchAssetsWithLocalIdentifiers({identifier});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Lists names without the lock, since the fetch takes it; a file that vanishes in between is
// simply skipped there. A missing folder gives an empty list. Directory order is unspecified,
// hence the sort.
std::vector<PhotoAsset> PhotoLibrary::allAssets()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec))
        if (entry.is_regular_file(ec) && isAssetIdentifier(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return fetchAssetsWithLocalIdentifiers(names);
}

// Expects mutex_ to be held. Size and signature are checked before anything is created on disk.
std::optional<PhotoAsset> PhotoLibrary::storeLocked(const std::string& data, const std::string& stem, fnd::Error* error)
{
    if (data.size() > kMaxPictureBytes) {
        report(error, 2, "The picture is too large.");
        return std::nullopt;
    }
    if (!isPicture(data)) {
        report(error, 3, "The file is not a JPEG or PNG picture.");
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // isPicture has passed, so the data is not empty and its first byte is enough to tell PNG from
    // JPEG.
    const bool png = data[0] == '\x89';
    const std::string name = freeName(folder_, stem, png ? ".png" : ".jpg");
    if (!fnd::Files::writeAtomically(fnd::Paths::join(folder_, name), data, error)) return std::nullopt;
    return assetLocked(name);
}

std::optional<PhotoAsset> PhotoLibrary::importFile(const std::string& source, fnd::Error* error)
{
    if (!authorized()) {
        report(error, 1, "The photo library is not authorised.");
        return std::nullopt;
    }
    // The source is read before the lock is taken, so a slow disk does not hold up other users of
    // the library.
    const std::optional<std::string> data = fnd::Files::read(source, kMaxPictureBytes, error);
    if (!data) return std::nullopt;
    std::lock_guard lock(mutex_);
    return storeLocked(*data, fs::path(source).stem().string(), error);
}

std::optional<PhotoAsset> PhotoLibrary::addImageData(const std::string& data, const std::string& stem,
                                                     fnd::Error* error)
{
    if (!authorized()) {
        report(error, 1, "The photo library is not authorised.");
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    return storeLocked(data, stem, error);
}

bool PhotoLibrary::setFavorite(const std::string& identifier, bool favorite, fnd::Error* error)
{
    if (!authorized()) {
        report(error, 1, "The photo library is not authorised.");
        return false;
    }
    std::lock_guard lock(mutex_);
    std::error_code ec;
    if (!isAssetIdentifier(identifier) || !fs::is_regular_file(fnd::Paths::join(folder_, identifier), ec)) {
        report(error, 4, "The picture is not in the photo library.");
        return false;
    }
    nlohmann::json index = readIndexLocked();
    // Indexing creates a null "assets" when there is none; that, or any other non-object, is
    // replaced before the nested writes below.
    if (!index["assets"].is_object()) index["assets"] = nlohmann::json::object();
    index["assets"][identifier]["favorite"] = favorite;
    return writeIndexLocked(index, error);
}

bool PhotoLibrary::deleteAssets(const std::vector<std::string>& identifiers, fnd::Error* error)
{
    if (!authorized()) {
        report(error, 1, "The photo library is not authorised.");
        return false;
    }
    std::lock_guard lock(mutex_);
    std::error_code ec;
    // All identifiers are checked before the first removal, so one unknown name leaves every
    // picture in place.
    for (const std::string& identifier : identifiers)
        if (!isAssetIdentifier(identifier) || !fs::is_regular_file(fnd::Paths::join(folder_, identifier), ec)) {
            report(error, 4, "The picture is not in the photo library.");
            return false;
        }
    nlohmann::json index = readIndexLocked();
    // An identifier listed twice does no harm: the second removal and erase find nothing.
    for (const std::string& identifier : identifiers) {
        fs::remove(fnd::Paths::join(folder_, identifier), ec);
        // find, not [], which would write a null "assets" into an index that has none.
        if (auto assets = index.find("assets"); assets != index.end() && assets->is_object()) assets->erase(identifier);
    }
    return writeIndexLocked(index, error);
}

}  // namespace device
