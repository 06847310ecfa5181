// What the chart answers of its horizon: whether a direction is hidden by the ground, which
// panorama files can be used and the colour of the glow above the horizon. The horizon layer
// draws the ground (ChartHorizonLayer.cpp).
#include "ChartLayers.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyObject.h"
#include "EngineStrings.h"
#include "Photometry.h"
#include "Reductions.h"
#include "SkyConstants.h"
#include "SkyObjects.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A file that is not a usable panorama is answered with false, without a message.
void QuietPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void QuietPngWarning(png_structp, png_const_charp) {}

}  // namespace

void CSkyChart::addMeshCell(const TextureBatch* batch, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                            const MeshVertex& d)
{
    if (!a.visible || !b.visible || !c.visible || !d.visible) return;
    addMeshTriangle(batch, &a, &b, &c);
    addMeshTriangle(batch, &c, &d, &a);
}

bool CSkyChart::isBelowHorizon(const Vector3* direction)
{
    if (mechanics_.getDisplayCoordSystem() != kCoordHorizon || document_.showHorizon != 1 || document_.horizonStyle < 3)
        return false;
    Vector3 v;
    mechanics_.fundamentalToHorizon(direction, &v);
    double lon, h, r;
    CartesianToSpherical(&v, &lon, &h, &r);
    if (mechanics_.refractionOn()) h += Refraction(1, h, kChartRefractionPressure, kChartRefractionTemperature);
    double limit = 0;
    if (!isObserverNearSurface()) {
        // The dip of the horizon seen from height H above a body of radius R.
        double radius = kEarthRadiusKm;
        if (CPlanet* home = AsPlanet(mechanics_.homeObject_)) radius = home->getDiameter() / 2;
        const double height = mechanics_.altitude_ / 1000;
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
