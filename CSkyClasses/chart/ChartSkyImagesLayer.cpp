// The sky images layer: photographs laid onto the sky. The deep-sky photograph table read from its
// index (each object in several exposures, of which the one matching the screen resolution is
// shown) and the user's images, whose pixels a loader installed by the application fetches on
// demand, are tables of the process; the single sky image the chart screen places is the layer's
// own. Each is a textured quadrilateral between four corner directions, drawn with the painter's
// texture queue; the chart's image members hand over to the layer.
#include "Calendars.h"
#include "CatalogFileHelpers.h"
#include "ChartLayers.h"
#include "CSkyChart.h"
#include "Reductions.h"
#include "SkyConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace {

// One second of arc in radians, about 4.848e-6. Image scales are held in radians per pixel and are
// turned from or into seconds of arc with it.
constexpr double kArcSecond = kDegToRadFull / 3600;
constexpr double kMaxImageFOV = 45.0 * kDegToRad;  // 45 degrees

// A table of fixed size for the whole process, shared by all charts; the entries below the count
// are the ones in use.
SkyImageRecord gDeepSky[kDeepSkyImageCapacity];
int gDeepSkyCount = 0;

// The user images and the keys whose pixels were requested, guarded by one mutex; the loader is
// called outside it so that it may answer at once through UpdateUserImage.
struct UserImageTable {
    std::mutex mutex;
    std::map<std::string, UserImage> images;
    // A key stays here from the request until UpdateUserImage delivers its pixels, which keeps the
    // loader from being asked again in every frame.
    std::set<std::string> requested;
    UserImageDataLoader loader;
    std::vector<std::string> pending;  // keys to request after the mutex is released
};

UserImageTable& Users()
{
    // The table is made on first use, and the language guarantees that this happens once even when
    // several threads arrive together.
    static UserImageTable table;
    return table;
}

// The next tab-separated field of a line; the line is cut there. Null past the end.
char* NextField(char** cursor)
{
    // Two tabs in a row yield an empty field, so later columns keep their places: "A", tab, tab,
    // "B" gives "A", "" and "B". The fields point into the caller's line, which must outlive them.
    if (!*cursor) return nullptr;
    char* field = *cursor;
    char* tab = std::strchr(field, '\t');
    if (tab) {
        *tab = 0;
        *cursor = tab + 1;
    } else {
        // The last field also loses its line ending, and the cursor becomes null so that further
        // calls return null.
        field[std::strcspn(field, "\r\n")] = 0;
        *cursor = nullptr;
    }
    return field;
}

// A missing or unreadable field counts as 0.
double ScanDouble(const char* field)
{
    double v = 0;
    if (field) std::sscanf(field, "%lf", &v);
    return v;
}

// "h m s" or "d m s"; negative when the field starts with "-" (so that -00 30 00 keeps its sign).
double ScanSexagesimal(const char* field)
{
    short units = 0, minutes = 0;
    double seconds = 0;
    if (!field) return 0;
    // Parts that are missing at the end stay 0, so "12 30" reads as 12.5.
    std::sscanf(field, "%hd%hd%lf", &units, &minutes, &seconds);
    return SexagesimalToDecimal(units, minutes, seconds, field[0] == '-' ? '-' : '+');
}

bool IsFinitePlace(const SkyImageRecord& e)
{
    if (!std::isfinite(e.ra) || !std::isfinite(e.dec)) return false;
    for (const Vector3& c : e.corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
    return true;
}

}  // namespace

// Lays the image on a plane touching the unit sphere, then turns its corners to the given place
// and rotation. An image of 1000 by 500 pixels at 0.001 radians each has half sides of 0.5 and
// 0.25, n is about 1.146, and the first corner starts as (0.873, 0.436, 0.218).
void ImageCornerVectors(int64_t width, int64_t height, Vector3 corners[4], double ra, double dec, double rotation,
                        double pixelScale)
{
    Matrix3 r;
    RotationMatrix(&r, 3, 2, -ra, 1, -dec, 0, -rotation);
    const double a = double(width) * pixelScale / 2, b = double(height) * pixelScale / 2;
    const double n = std::sqrt(1 + a * a + b * b);
    // The corners go round the image in order, so 0 and 2 are opposite. The diagonal, the two
    // triangles and the texture corners used in drawing all depend on this order.
    const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; i++) {
        corners[i] = {1 / n, signs[i][0] * a / n, signs[i][1] * b / n};
        MatrixTransformTransposed(&r, &corners[i]);
    }
}

int ReadDeepSkyImageIndex(const char* path, const char* folderPrefix)
{
    // A table that already has entries is kept and reported as success; reading another index
    // takes ClearDeepSkyImageIndex first.
    if (gDeepSkyCount > 0) return 1;
    int64_t position = 0, size = 0;
    FILE* file = path ? OpenFileWithSize(path, "r", &position, &size) : nullptr;
    if (!file) return 0;
    char line[256];
    Matrix3 precession;
    double precessionEpoch = kJ2000;
    MatrixIdentity(&precession);
    // The index may be a stretch within a larger file, so reading stops at its end as well as at
    // the end of the file or when the table is full.
    while (gDeepSkyCount < kDeepSkyImageCapacity && std::ftell(file) < position + size &&
           std::fgets(line, sizeof line, file)) {
        // A line longer than the buffer is refused whole rather than read as two damaged rows.
        if (!std::strchr(line, '\n') && !std::feof(file)) {
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') {}
            continue;
        }
        SkyImageRecord e = {};
        char* cursor = line;
        // Each call takes the next column, so these statements must keep the order of the file:
        // image, name, epoch, right ascension, declination, rotation, scale, width, height.
        const char* image = NextField(&cursor);
        const char* name = NextField(&cursor);
        // The epoch of the coordinates must be given: a missing one would read as year 0 and
        // precess the place by some 30 degrees.
        double epoch = NAN;
        if (const char* field = NextField(&cursor)) std::sscanf(field, "%lf", &epoch);
        // Right ascension is given in hours, and 15 degrees make one hour: "6 0 0" becomes 90
        // degrees, or 1.5708 radians.
        const double ra = ScanSexagesimal(NextField(&cursor)) * 15 * kDegToRadFull;
        const double dec = ScanSexagesimal(NextField(&cursor)) * kDegToRadFull;
        const double rotation = ScanDouble(NextField(&cursor)) * kDegToRadFull;
        const double scale = ScanDouble(NextField(&cursor)) * kArcSecond;
        long width = 0, height = 0;
        if (const char* f = NextField(&cursor)) std::sscanf(f, "%ld", &width);
        if (const char* f = NextField(&cursor)) std::sscanf(f, "%ld", &height);
        // A blank line ends here too, because its first field is empty.
        if (!image || !*image || !std::isfinite(epoch)) continue;
        // The ranges are tested in negated form so that a value that is not a number is refused as
        // well.
        if (!(ra >= 0 && ra < kTwoPi) || !(dec >= -kHalfPi && dec < kHalfPi) ||
            !(rotation >= 0 && rotation < 2 * kPiFull))
            continue;
        // The start of this path is later compared with the exposure's name, so the prefix has a
        // part in deciding which rows are shown.
        if (folderPrefix && *folderPrefix)
            std::snprintf(e.path, sizeof e.path, "%s/%s", folderPrefix, image);
        else
            std::snprintf(e.path, sizeof e.path, "%s", image);
        if (name) std::snprintf(e.object.name, sizeof e.object.name, "%s", name);
        e.ra = ra;
        e.dec = dec;
        e.rotation = rotation;
        e.pixelScale = scale;
        e.width = width;
        e.height = height;
        // The corners are first laid out in the row's own epoch and then carried to J2000 with the
        // same matrix as the centre, which also turns the image correctly.
        ImageCornerVectors(e.width, e.height, e.corners, ra, dec, rotation, scale);
        // Years before 1975 are taken as Besselian and later ones as Julian, so 1950 means B1950
        // and 2000 means J2000, which needs no precession.
        const double jd = epoch < 1975 ? BesselianYearToJD(epoch) : JulianYearToJD(epoch);
        if (jd != kJ2000) {
            // The matrix is kept from row to row and computed anew when the epoch changes, which
            // saves work when neighbouring rows share one.
            if (jd != precessionEpoch) {
                // Catalogue places are mean places: precession only, no nutation.
                PrecessionNutationMatrixIAU1976(&precession, false, jd, kJ2000);
                precessionEpoch = jd;
            }
            Vector3 centre;
            SphericalToCartesian(&centre, ra, dec, 1.0);
            MatrixTransform(&precession, &centre);
            double r;
            CartesianToSpherical(&centre, &e.ra, &e.dec, &r);
            for (Vector3& c : e.corners) MatrixTransform(&precession, &c);
        }
        // An epoch or scale whose place is no number (an epoch beyond any the precession serves)
        // is refused rather than laid nowhere.
        if (!IsFinitePlace(e)) continue;
        gDeepSky[gDeepSkyCount++] = e;
    }
    std::fclose(file);
    return 1;
}

int DeepSkyImageCount() { return gDeepSkyCount; }

// The pointer leads into the table itself, so what it shows changes when the index is cleared and
// read again.
const SkyImageRecord* DeepSkyImage(int index)
{
    return index >= 0 && index < gDeepSkyCount ? &gDeepSky[index] : nullptr;
}

// Textures are not released here. Their records are wiped along with the rest, so
// releaseDeepSkyImageTextures has to run before this, while the count still covers them.
void ClearDeepSkyImageIndex()
{
    std::fill(std::begin(gDeepSky), std::end(gDeepSky), SkyImageRecord{});
    gDeepSkyCount = 0;
}

// Stores a copy of the image with its corners computed. A key already present is refused and its
// image left as it was; UpdateUserImage is the way to replace one.
bool AddUserImage(const std::string& key, const UserImage& image)
{
    UserImageTable& t = Users();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.images.count(key)) return false;
    UserImage u = image;
    SkyImageRecord& r = u.record;
    // When the pixel size or scale is missing, it is derived from the angular size: 0.02 by 0.01
    // radians becomes 1024 by 512 pixels with a scale of 0.02 / 1024. The floor of 1 keeps a very
    // flat image from having no rows.
    if ((r.width <= 0 || r.height <= 0 || r.pixelScale <= 0) && u.angularWidth > 0) {
        if (u.angularHeight > 0) {
            r.width = 1024;
            r.height = std::max<int64_t>(1, std::llround(u.angularHeight / u.angularWidth * 1024));
            r.pixelScale = u.angularWidth / 1024;
        } else if (r.width > 0) {
            // With an angular width alone, the scale comes from the known pixel width, and the
            // height stays as it was given.
            r.pixelScale = u.angularWidth / double(r.width);
        }
    }
    ImageCornerVectors(r.width, r.height, r.corners, r.ra, r.dec, r.rotation, r.pixelScale);
    t.images.emplace(key, std::move(u));
    return true;
}

void UpdateUserImage(const std::string& key, const UserImage& image)
{
    // An image without a loaded texture changes nothing: its key remains marked as requested and
    // is not asked for again.
    if (!TextureIsLoaded(&image.record.texture)) return;
    UserImageTable& t = Users();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The record is stored as handed over, corners included, since they are computed in
    // AddUserImage alone. A key not yet in the table is added.
    t.images[key] = image;
    t.requested.erase(key);
}

void SetUserImageDataLoader(const UserImageDataLoader& loader)
{
    UserImageTable& t = Users();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.loader = loader;
}

bool FindUserImage(const std::string& key, UserImage* out)
{
    UserImageTable& t = Users();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.images.find(key);
    if (it == t.images.end()) return false;
    // The caller gets a copy made under the lock, so later updates to the table do not reach it.
    if (out) *out = it->second;
    return true;
}

// Empties the table without releasing textures, so releaseUserImageTextures belongs before it. The
// loader goes too and must be installed again before further pixels can be fetched.
void ClearUserImages()
{
    UserImageTable& t = Users();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.images.clear();
    t.requested.clear();
    t.loader = nullptr;
}

// ---- Drawing

void ChartLayers::SkyImages::record(CSkyChart& c, ChartPainter&, const Frame&)
{
    if (c.frameInputs().document.showDeepSkyImages == 1) {
        c.noteFrameStep("drawDeepSkyImages");
        drawDeepSkyImages(c);
    }
    if (c.frameInputs().document.showUserImages == 1) {
        c.noteFrameStep("drawUserImages");
        drawUserImages(c);
    }
    // The single placed image comes last, after the two tables.
    if (image) {
        c.noteFrameStep("drawSkyImage");
        drawSkyImage(c);
    }
}

// Takes ownership of the record. The image held before has its texture released and is deleted
// first, so passing null simply removes it.
void ChartLayers::SkyImages::setImage(CSkyChart& c, SkyImageRecord* record)
{
    if (image) {
        c.releaseTexture(&image->texture);
        delete image;
        image = nullptr;
    }
    // A record without a loaded texture is deleted at once and the layer is left without an image;
    // the caller must not use the record after this call.
    if (record && TextureIsLoaded(&record->texture))
        image = record;
    else
        delete record;
}

// Fills in the corners with their screen positions, which drawOne then uses, so this must succeed
// first for the same record. An image with even one corner that cannot be projected is treated as
// not visible.
bool ChartLayers::SkyImages::isVisible(const CSkyChart& c, const SkyImageRecord* record, MeshVertex corners[4])
{
    for (int i = 0; i < 4; i++) {
        corners[i] = {};
        corners[i].position = record->corners[i];
        if (!c.mechanics_.projectWithDepth(&corners[i].position, &corners[i].screenX, &corners[i].screenY,
                                           &corners[i].depth))
            return false;
    }
    const double diagonal =
        std::hypot(double(c.mechanics_.getViewportWidth()), double(c.mechanics_.getViewportHeight()));
    const double d =
        std::hypot(double(corners[0].screenX - corners[2].screenX), double(corners[0].screenY - corners[2].screenY));
    // Images whose diagonal is under a twentieth of the viewport's are passed over: 64 pixels for
    // a viewport diagonal of 1280.
    if (d < diagonal / 20) return false;
    return c.triangleInView(&corners[0], &corners[1], &corners[2]) ||
           c.triangleInView(&corners[2], &corners[3], &corners[0]);
}

void ChartLayers::SkyImages::drawOne(CSkyChart& c, const SkyImageRecord* record, MeshVertex corners[4],
                                     double intensity)
{
    const double diagonal =
        std::hypot(double(c.mechanics_.getViewportWidth()), double(c.mechanics_.getViewportHeight()));
    // This is the same twentieth at which isVisible drops an image, so images fade in from nothing
    // instead of popping up. For a viewport diagonal of 1280, e is 64: an image diagonal of 128
    // gives half brightness, and 192 or more gives full.
    const double e = diagonal * 64 / 1280;
    const double d =
        std::hypot(double(corners[0].screenX - corners[2].screenX), double(corners[0].screenY - corners[2].screenY));
    const float g = float(std::min((d - e) / (2 * e), 1.0) * std::clamp(intensity, 0.0, 1.0));
    if (!(g > 0)) return;
    // A right ascension and declination that are both 0 count as no place, and such an image is
    // drawn without the additive flag.
    const bool placed = record->ra != 0 || record->dec != 0;
    TextureBatch batch = {uint16_t(placed ? kBatchAdditive : 0), {g, g, g}, {}};
    c.beginTextureBatch(&batch, &record->texture);
    // Texture corners (0, 0), (1, 0), (1, 1), (0, 1) as pixel positions of the texture.
    const float w = float(record->texture.width), h = float(record->texture.height);
    const float st[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; i++) {
        corners[i].s = st[i][0];
        corners[i].t = st[i][1];
    }
    c.addMeshTriangle(&batch, &corners[0], &corners[1], &corners[2]);
    c.addMeshTriangle(&batch, &corners[2], &corners[3], &corners[0]);
    c.drawTextureBatch(&batch);
}

void ChartLayers::SkyImages::drawDeepSkyImages(CSkyChart& c)
{
    // The daylight is the value the sky background layer computed earlier in the same frame.
    if (c.mechanics_.getDisplayFOV() > kMaxImageFOV || c.layers().sky.state.daylight > 0.5f) return;
    MeshVertex corners[4];
    double intensity = 1;
    // While the single placed image is in view, the photographs are dimmed to a hundredth so that
    // they barely add to it.
    if (image && TextureIsLoaded(&image->texture) && isVisible(c, image, corners)) intensity = 0.01;
    const char* exposure = c.deepSkyImageExposure();
    const size_t exposureLength = std::strlen(exposure);
    for (int i = 0; i < gDeepSkyCount; i++) {
        SkyImageRecord& e = gDeepSky[i];
        if (e.ra == 0 && e.dec == 0) continue;
        // A photograph of another exposure or out of view gives its texture back at once, so
        // zooming or panning away frees the memory. The later return to view loads it again.
        if (std::strncmp(e.path, exposure, exposureLength) != 0 || !isVisible(c, &e, corners)) {
            c.releaseTexture(&e.texture);
            continue;
        }
        if (c.reloadTextures() || !TextureIsLoaded(&e.texture)) {
            c.releaseTexture(&e.texture);
            char path[256];
            const int n = std::snprintf(path, sizeof path, "%s/DeepSky/%s", c.imageDirectory(), e.path);
            // A path cut short would name another file: such an image stays unloaded.
            if (n > 0 && size_t(n) < sizeof path) c.loadTexture(&e.texture, path);
        }
        if (TextureIsLoaded(&e.texture)) drawOne(c, &e, corners, intensity);
    }
}

void ChartLayers::SkyImages::drawUserImages(CSkyChart& c)
{
    if (!c.frameInputs().document.showUserImages || c.mechanics_.getDisplayFOV() > kMaxImageFOV) return;
    UserImageTable& t = Users();
    bool hasLoader = false;
    {
        // The lock is held while the images are drawn and missing keys are collected, but no
        // loader is called inside it: UpdateUserImage takes the same mutex and would block.
        std::lock_guard<std::mutex> lock(t.mutex);
        hasLoader = bool(t.loader);
        t.pending.clear();
        MeshVertex corners[4];
        for (auto& [key, userImage] : t.images) {
            SkyImageRecord& r = userImage.record;
            if (!isVisible(c, &r, corners)) {
                c.releaseTexture(&r.texture);
                continue;
            }
            // Once released, the texture no longer counts as loaded, so the branch below asks the
            // loader for the pixels again.
            if (c.reloadTextures()) c.releaseTexture(&r.texture);
            if (TextureIsLoaded(&r.texture)) {
                drawOne(c, &r, corners, 1);
            } else if (hasLoader && !t.requested.count(key)) {
                // The key is marked as requested even before the loader is called, so the next
                // frame does not queue it a second time.
                t.requested.insert(key);
                t.pending.push_back(key);
            }
        }
    }
    if (!hasLoader) return;
    // The list is taken out of the table so that a loader answering at once finds it free.
    std::vector<std::string> keys;
    UserImageDataLoader loader;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        keys.swap(t.pending);
        loader = t.loader;
    }
    // The loader is told the present scale in radians per pixel, without the sign, so that it can
    // choose a suitable resolution.
    const float resolution = float(std::fabs(c.mechanics_.getScaleX()));
    for (const std::string& key : keys) loader(key, resolution);
}

void ChartLayers::SkyImages::drawSkyImage(CSkyChart& c)
{
    MeshVertex corners[4];
    if (image && TextureIsLoaded(&image->texture) && isVisible(c, image, corners)) drawOne(c, image, corners, 1);
}

// ---- The chart's image members

const char* CSkyChart::deepSkyImageExposure() const
{
    // The scale in seconds of arc per pixel picks the exposure: 10 passes the limits 4 and 8 and
    // gives "15s". drawDeepSkyImages shows the rows whose path starts with this name.
    const double s = std::fabs(mechanics_.getScaleX()) / kArcSecond;
    if (s < 4) return "4s";
    if (s < 8) return "8s";
    if (s < 15) return "15s";
    if (s < 30) return "30s";
    if (s < 60) return "60s";
    return "120s";
}

void CSkyChart::setSkyImage(SkyImageRecord* record) { layers_->skyImages.setImage(*this, record); }

const SkyImageRecord* CSkyChart::skyImage() const { return layers_->skyImages.image; }

bool CSkyChart::hasSkyImage() const { return layers_->skyImages.image != nullptr; }

void CSkyChart::drawDeepSkyImages() { layers_->skyImages.drawDeepSkyImages(*this); }

void CSkyChart::drawUserImages() { layers_->skyImages.drawUserImages(*this); }

void CSkyChart::drawSkyImage() { layers_->skyImages.drawSkyImage(*this); }

// Also removes the single placed image, which is deleted, whereas the table's rows stay and load
// their textures again when next drawn.
void CSkyChart::releaseDeepSkyImageTextures(bool)
{
    for (int i = 0; i < gDeepSkyCount; i++) releaseTexture(&gDeepSky[i].texture);
    setSkyImage(nullptr);
}

void CSkyChart::releaseUserImageTextures(bool)
{
    UserImageTable& t = Users();
    std::lock_guard<std::mutex> lock(t.mutex);
    // The entries remain in the table, so drawUserImages can request their pixels again through
    // the loader.
    for (auto& entry : t.images) releaseTexture(&entry.second.record.texture);
}
