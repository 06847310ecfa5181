// The ground below the horizon: a flat colour or a full-sphere panorama photograph laid on a
// 5-degree altitude-azimuth grid, the glow band above the horizon, whether a direction is hidden
// by the ground, and which panorama files can be used.
#include "ChartLayers.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <GLES3/gl3.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPressure = 1010.0;  // millibars
constexpr double kTemperature = 10.0;  // degrees Celsius
constexpr double kGridStep = kPiFull / 36;  // 5 degrees
constexpr int kHorizonRow = 18;
constexpr int kGlowTopRow = 9;  // 45 degrees
constexpr int kPanoramaTopRow = 3;  // 75 degrees
constexpr char kDocumentsPrefix[] = "${Documents}/";
constexpr size_t kDocumentsPrefixLength = sizeof kDocumentsPrefix - 1;

// True when path names an existing file whose canonical path lies inside the folder's: a name
// from a settings document opens nothing outside the program's own folders, by ".." or by a link.
bool FileInsideFolder(const char* path, const char* folder)
{
    char* file = realpath(path, nullptr);
    char* root = realpath(folder, nullptr);
    const size_t length = root ? strlen(root) : 0;
    const bool inside = file && root && strncmp(file, root, length) == 0 && file[length] == '/';
    free(file);
    free(root);
    return inside;
}

// The directions of the grid change only with time, place and view; the projection runs every
// frame. One grid for the process: only one chart draws its horizon at a time.
MeshVertex gHorizonGrid[CSkyChart::kHorizonGridRows][CSkyChart::kHorizonGridColumns];

// A file that is not a usable panorama is answered with false, without a message.
void QuietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietPngWarning(png_structp, png_const_charp) {}

}  // namespace

void CSkyChart::releaseHorizonTextures(bool)
{
    releaseTexture(&layers_->horizon.state.glowTexture);
    releaseTexture(&layers_->horizon.state.panoramaTexture);
}

void CSkyChart::addMeshCell(const TextureBatch* batch, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                            const MeshVertex& d)
{
    if (!a.visible || !b.visible || !c.visible || !d.visible) return;
    addMeshTriangle(batch, &a, &b, &c);
    addMeshTriangle(batch, &c, &d, &a);
}

bool CSkyChart::isBelowHorizon(const Vector3* direction)
{
    if (getDisplayCoordSystem() != kCoordHorizon || document_.showHorizon != 1 || document_.horizonStyle < 3)
        return false;
    Vector3 v;
    fundamentalToHorizon(direction, &v);
    double lon, h, r;
    CartesianToSpherical(&v, &lon, &h, &r);
    if (refractionOn()) h += Refraction(1, h, kPressure, kTemperature);
    double limit = 0;
    if (!isObserverNearSurface()) {
        // The dip of the horizon seen from height H above a body of radius R.
        double radius = kEarthRadiusKm;
        if (CPlanet* home = AsPlanet(homeObject_)) radius = home->getDiameter() / 2;
        const double height = altitude_ / 1000;
        limit = AngularRadius(radius, radius + height) - kHalfPi;
    }
    return h < limit;
}

bool CSkyChart::isValidHorizonImage(const char* name) const
{
    if (!name) return false;
    char path[kHorizonTextureSize];
    SafeStrCopy(path, imageDirectory_, sizeof path);
    SafeStrCat(path, name, sizeof path);
    FILE* file = fopen(path, "rb");
    if (!file) file = fopen(name, "rb");
    if (!file) return false;

    bool valid = false;
    unsigned char signature[8];
    png_structp png = nullptr;
    png_infop info = nullptr;
    if (fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0 &&
        (png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietPngError, QuietPngWarning)) &&
        (info = png_create_info_struct(png))) {
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, file);
            png_set_sig_bytes(png, 8);
            png_read_info(png, info);
            const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
            valid = width <= static_cast<png_uint_32>(painter_.maxTextureSize) && width == 2 * height && width != 0 &&
                    (width & (width - 1)) == 0 && png_get_bit_depth(png, info) == 8 &&
                    png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA;
        }
    }
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    fclose(file);
    return valid;
}

bool CSkyChart::horizonGlowColor(CSkyObject* body, float* out) const
{
    SetColorRGB(out, 0, 0, 0);
    const int type = CSkyObject::getType(body);
    CPlanet* planet = AsPlanet(body);
    const int number = planet ? planet->getNumber() : -1;
    const bool glows =
        !body || (type == kTypePlanet && number >= 2 && number <= 8) || (type == kTypeMoon && number == 606);
    if (!glows) return false;
    SetColorRGB(out, 0.25f, 0.25f, 0.25f);
    if (document_.showDaylight == 1) {
        // Toward an orange glow by day.
        const float day[3] = {1.0f, 0.25f, 0.0f};
        BlendColors(out, out, day, layers_->sky.state.daylight);
    }
    return true;
}

void CSkyChart::drawHorizonPanorama()
{
    const float brightness = 0.25f + 0.75f * layers_->sky.state.daylight;
    if (frame_.reloadTextures || layers_->horizon.state.textureChanged)
        releaseTexture(&layers_->horizon.state.panoramaTexture);

    bool attempted = false;
    if (!TextureIsLoaded(&layers_->horizon.state.panoramaTexture) && document_.horizonTexture[0]) {
        attempted = true;
        char path[kHorizonTextureSize];
        if (strncmp(document_.horizonTexture, kDocumentsPrefix, kDocumentsPrefixLength) == 0) {
            char folder[kHorizonTextureSize];
            GetDocumentsDirectory(folder, sizeof folder);
            SafeStrCopy(path, folder, sizeof path);
            SafeStrCat(path, "/", sizeof path);
            SafeStrCat(path, document_.horizonTexture + kDocumentsPrefixLength, sizeof path);
            if (FileInsideFolder(path, folder)) loadTexture(&layers_->horizon.state.panoramaTexture, path);
        } else {
            char folder[kHorizonTextureSize];
            SafeStrCopy(folder, imageDirectory_, sizeof folder);
            SafeStrCat(folder, "/Horizons", sizeof folder);
            SafeStrCopy(path, folder, sizeof path);
            SafeStrCat(path, "/", sizeof path);
            if (!observerIsOnEarth() && homeObject_) {
                const int type = CSkyObject::getType(homeObject_);
                char name[128];
                const char* homeName = type == kTypePlanet || type == kTypeMoon
                                           ? homeObject_->getNameText()
                                           : homeObject_->getName(name, sizeof name);
                SafeStrCat(path, homeName, sizeof path);
                SafeStrCat(path, "/", sizeof path);
            }
            SafeStrCat(path, document_.horizonTexture, sizeof path);
            if (FileInsideFolder(path, folder)) loadTexture(&layers_->horizon.state.panoramaTexture, path);
        }
        layers_->horizon.state.textureChanged = 0;
    }
    const bool panorama = TextureIsLoaded(&layers_->horizon.state.panoramaTexture) && document_.horizonStyle == 4;

    const double lst = localSiderealTime(), lat = latitude();
    const bool redirect = lst != layers_->horizon.state.gridSiderealTime ||
                          lat != layers_->horizon.state.gridLatitude || attempted || frame_.skyChanged;
    const auto width = static_cast<unsigned>(layers_->horizon.state.panoramaTexture.width);
    const auto height = static_cast<unsigned>(layers_->horizon.state.panoramaTexture.height);
    for (int r = 0; r < kHorizonGridRows; r++) {
        double altitude = kPiFull / 2 - r * kGridStep;
        if (r == kHorizonRow && refractionOn()) altitude -= Refraction(0, 0, kPressure, kTemperature);
        for (int c = 0; c < kHorizonGridColumns; c++) {
            MeshVertex& v = gHorizonGrid[r][c];
            if (redirect) {
                Vector3 local;
                SphericalToCartesian(&local, c * kGridStep, altitude, 1);
                horizonToFundamental(&local, &v.position);
                v.s = static_cast<float>(width * unsigned(c) / 72);
                v.t = static_cast<float>(height * unsigned(r) / 36);
            }
            v.visible = projectWithDepth(&v.position, &v.screenX, &v.screenY, &v.depth);
        }
    }
    layers_->horizon.state.gridSiderealTime = lst;
    layers_->horizon.state.gridLatitude = lat;

    float glow[3];
    if (document_.showHorizonGlow == 1 && horizonGlowColor(homeObject_, glow)) {
        static const float kWhite[3] = {1, 1, 1};
        if (!TextureIsLoaded(&layers_->horizon.state.glowTexture))
            makeGlowTexture(kWhite, &layers_->horizon.state.glowTexture, 2);
        if (TextureIsLoaded(&layers_->horizon.state.glowTexture)) {
            TextureBatch batch = {kBatchAdditive, {0, 0, 0}, {}};
            beginTextureBatch(&batch, &layers_->horizon.state.glowTexture);
            styleColor(glow, batch.tint);
            // The ramp rises from texel 1 at 45 degrees to texel 255 on the horizon; +0.5 picks
            // the texel's centre.
            for (int r = kGlowTopRow; r < kHorizonRow; r++) {
                const float top = float(255 * (r - kGlowTopRow) / 9 + 1) + 0.5f;
                const float bottom = float(255 * (r - kGlowTopRow + 1) / 9) + 0.5f;
                for (int c = 0; c + 1 < kHorizonGridColumns; c++) {
                    MeshVertex q[4] = {gHorizonGrid[r][c], gHorizonGrid[r][c + 1], gHorizonGrid[r + 1][c + 1],
                                       gHorizonGrid[r + 1][c]};
                    q[0].s = q[1].s = top;
                    q[2].s = q[3].s = bottom;
                    for (MeshVertex& v : q) v.t = 0.5f;
                    addMeshCell(&batch, q[0], q[1], q[2], q[3]);
                }
            }
            drawTextureBatch(&batch);
        }
    }

    TextureBatch ground = {kBatchAlpha, {brightness, brightness, brightness}, {}};
    beginTextureBatch(&ground, &layers_->horizon.state.panoramaTexture);
    for (int r = panorama ? kPanoramaTopRow : kHorizonRow; r + 1 < kHorizonGridRows; r++)
        for (int c = 0; c + 1 < kHorizonGridColumns; c++)
            addMeshCell(&ground, gHorizonGrid[r][c], gHorizonGrid[r][c + 1], gHorizonGrid[r + 1][c + 1],
                        gHorizonGrid[r + 1][c]);
    if (panorama) {
        drawTextureBatch(&ground);
        return;
    }
    float flat[3], shown[3];
    ScaleColorClamped(flat, style_.horizonColor, 0.5f + 0.5f * layers_->sky.state.daylight);
    styleColor(flat, shown);
    setColor(shown[0], shown[1], shown[2], 1);
    useFlatShading();
    drawPositions(GL_TRIANGLES, painter_.vertices.count, false);
    painter_.vertices.count = 0;
}
