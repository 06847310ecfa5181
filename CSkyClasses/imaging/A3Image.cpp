// The plate solver's image record, its observer and pointing, and the pixel geometry.
#include "A3Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "A3Workspace.h"
#include "Calendars.h"
#include "EngineStrings.h"
#include "Reductions.h"

namespace {

// The grey value of one source pixel.
uint8_t GreyValue(const uint8_t* p, int bytesPerPixel)
{
    // Copied byte by byte because a pixel in the buffer need not be aligned for a 16-bit read; the
    // value is taken in the machine's byte order.
    auto channel16 = [p](int k) {
        uint16_t v;
        std::memcpy(&v, p + 2 * k, 2);
        return double(v);
    };
    switch (bytesPerPixel) {
    case 1: return p[0];
    // Sixteen-bit values are capped, not scaled: 200 stays 200 and 300 becomes 255.
    case 2: return uint8_t(std::min(channel16(0), 255.0));
    case 3:
    // The weights add up to 1, so the sum fits a byte without a cap; the fraction is cut off. A
    // fourth byte or channel is ignored, here and in the 16-bit case below.
    case 4: return uint8_t(0.3 * p[0] + 0.6 * p[1] + 0.1 * p[2]);
    case 6:
    case 8: return uint8_t(std::min(0.3 * channel16(0) + 0.6 * channel16(1) + 0.1 * channel16(2), 255.0));
    default: return 0;
    }
}

}  // namespace

void A3InitImage(A3Image* image, const char* name, int iso, int width, int height, int bytesPerPixel, const void* data,
                 bool mirrorColumns, double exposure, double longitude, double latitude, double julianDate,
                 double centerRA, double centerDec, double fov, bool mirrorRows, bool transpose)
{
    if (!image) return;
    // The arrays and the workspace stay for the next frame; without one they go.
    A3Object* objects = image->objects;
    // These pointers are read, and may be freed, before anything is cleared, so a new record must
    // be zeroed before its first call.
    A3Reference* references = image->references;
    uint8_t** pixels = image->pixels;
    const int32_t objectCapacity = image->objectCapacity, referenceCapacity = image->referenceCapacity;
    size_t pixelCapacity = image->pixelCapacity;
    A3Workspace* workspace = image->workspace;
    // The product is formed in 64 bits so that it cannot overflow before it is compared.
    const bool accepted = data && width > 0 && height > 0 && width <= kA3MaximumSide && height <= kA3MaximumSide &&
                          int64_t(width) * height <= kA3MaximumPixels;
    if (!data) {
        std::free(objects);
        std::free(references);
        A3ReleaseWorkspace(image);
    }
    // A refused frame gives up only its pixel block; the arrays and the workspace survive unless
    // there is no data either.
    if (!accepted) {
        std::free(pixels);
        pixels = nullptr;
        pixelCapacity = 0;
    }
    // Clears the pointers too, so after a call without data nothing refers to the freed blocks.
    // The saved ones are put back below.
    std::memset(image, 0, sizeof *image);
    if (!data) return;
    image->objects = objects;
    image->objectCapacity = objectCapacity;
    image->references = references;
    image->referenceCapacity = referenceCapacity;
    image->workspace = workspace;
    if (name) SafeStrCopy(image->name, name, sizeof image->name);

    image->iso = iso;
    image->exposure = float(exposure);
    // Comes after the clearing, so a place or date that is not finite leaves both matrices all
    // zero here.
    A3SetObserver(image, longitude, latitude, julianDate);
    A3SetCenter(image, centerRA, centerDec, 0.0);
    // The scale is the size of one pixel on a plane at distance 1. A field of 90 degrees over 2000
    // pixels gives 2 * tan(45 degrees) / 2000 = 0.001. Otherwise it stays 0, which the rest of the
    // code takes as unknown.
    if (std::isfinite(fov) && fov > 0 && width > 0 && height > 0)
        image->scale = 2.0 * std::tan(fov / 2.0) / std::max(width, height);

    // A refused frame still has its name, observer, pointing and scale, but no pixels and a width
    // and height of 0.
    if (!accepted) return;
    const int storedWidth = transpose ? height : width;
    const int storedHeight = transpose ? width : height;
    // One block: the row pointers, a null one, then the rows.
    const size_t pointers = (size_t(storedHeight) + 1) * sizeof(uint8_t*);
    // With 8-byte pointers, 2 rows of 3 pixels need 3 * 8 + 2 * 3 = 30 bytes.
    const size_t needed = pointers + size_t(storedHeight) * size_t(storedWidth);
    // The old block is freed before the new one is requested, as its contents are not needed. If
    // the request fails, the cleared record already shows no pixels and a capacity of 0.
    if (needed > pixelCapacity) {
        std::free(pixels);
        pixels = static_cast<uint8_t**>(std::malloc(needed));
        pixelCapacity = pixels ? needed : 0;
        if (!pixels) return;
    }
    uint8_t* rows = reinterpret_cast<uint8_t*>(pixels) + pointers;
    for (int r = 0; r < storedHeight; r++) pixels[r] = rows + size_t(r) * size_t(storedWidth);
    pixels[storedHeight] = nullptr;
    image->pixels = pixels;
    image->pixelCapacity = pixelCapacity;
    image->width = storedWidth;
    image->height = storedHeight;
    // Integer division: a width of 4 and a width of 5 both put the centre at column 2.
    image->centerX = float(storedWidth / 2);
    image->centerY = float(storedHeight / 2);

    const auto* source = static_cast<const uint8_t*>(data);
    for (int i = 0; i < height; i++) {
        // Mirroring works on the buffer's own rows and columns, before any transposition.
        const int r = mirrorRows ? height - 1 - i : i;
        // Rows are expected to follow each other without padding. The offsets are computed in
        // size_t so that large frames do not overflow an int.
        const uint8_t* row = source + size_t(i) * size_t(width) * size_t(bytesPerPixel);
        for (int j = 0; j < width; j++) {
            const int c = mirrorColumns ? width - 1 - j : j;
            const uint8_t grey = GreyValue(row + size_t(j) * size_t(bytesPerPixel), bytesPerPixel);
            if (transpose)
                pixels[c][r] = grey;
            else
                pixels[r][c] = grey;
        }
    }
}

A3Workspace& A3ImageWorkspace(A3Image* image)
{
    // Made on first use; the reference stays good until A3ReleaseWorkspace deletes the workspace.
    if (!image->workspace) image->workspace = new A3Workspace;
    return *image->workspace;
}

void A3ReleaseWorkspace(A3Image* image)
{
    delete image->workspace;
    image->workspace = nullptr;
}

void A3SetObserver(A3Image* image, double longitude, double latitude, double julianDate)
{
    image->longitude = longitude;
    image->latitude = latitude;
    image->julianDate = julianDate;
    image->siderealTime = LocalSiderealTime(julianDate, longitude);
    // Keeps a NaN or an infinity out of the matrices; the plain fields above are stored
    // regardless.
    if (std::isfinite(longitude) && std::isfinite(latitude) && std::isfinite(julianDate)) {
        PrecessionNutationMatrixIAU1976(&image->precessionMatrix, false, 2451545.0, julianDate);
        HorizonMatrix(&image->horizonMatrix, 1, image->siderealTime, latitude);
    }
}

void A3SetCenter(A3Image* image, double centerRA, double centerDec, double positionAngle)
{
    image->centerRA = centerRA;
    image->centerDec = centerDec;
    image->positionAngle = positionAngle;
    A3CenterMatrix(image, &image->imageMatrix);
}

void A3CenterMatrix(const A3Image* image, Matrix3* matrix)
{
    // Axis 2 takes the right ascension, axis 1 the declination and axis 0 the position angle, the
    // same axis order as the pointing in A3SetCenterFromHorizon.
    RotationMatrix(matrix, 3, 2, -image->centerRA, 1, -image->centerDec, 0, image->positionAngle);
}

void A3CenterFromImageMatrix(A3Image* image)
{
    // A fitted matrix comes from least squares, so its rows need not have unit length; the centre
    // row is therefore normalised before it is turned into angles. The matrix itself is not
    // changed.
    const Matrix3& m = image->imageMatrix;
    Vector3 center = {m[0][0], m[0][1], m[0][2]};
    Vector3 up = {m[2][0], m[2][1], m[2][2]};
    VectorNormalize(&center);
    CartesianToSpherical(&center, &image->centerRA, &image->centerDec, nullptr);
    image->positionAngle = PositionAngle(&center, &up);
}

double A3SetCenterFromHorizon(A3Image* image, double azimuth, double altitude, double roll)
{
    // Works on a copy, building up J2000 to date, then to the horizon, then to the camera.
    // A3SetObserver must have filled both matrices first.
    Matrix3 m = image->precessionMatrix;
    MatrixPreMultiply(&image->horizonMatrix, &m);
    // The horizon frame runs north, east, zenith; with east turned to west the frame is
    // right-handed and azimuth turns the way the rotations below expect.
    for (int j = 0; j < 3; j++) m[1][j] = -m[1][j];
    Matrix3 pointing;
    RotationMatrix(&pointing, 3, 2, azimuth, 1, -altitude, 0, roll);
    MatrixPreMultiply(&pointing, &m);
    image->imageMatrix = m;
    A3CenterFromImageMatrix(image);
    return image->positionAngle;
}

void A3PixelToVector(const A3Image* image, double x, double y, double vector[3])
{
    // The point where the pixel's ray meets the plane at x = 1. At scale 0.001 and centre column
    // 1000, column 900 gives y = 0.1.
    Vector3 v = {1.0, image->scale * (image->centerX - x), image->scale * (image->centerY - y)};
    VectorNormalize(&v);
    vector[0] = v.x;
    vector[1] = v.y;
    vector[2] = v.z;
}

bool A3VectorToPixel(const A3Image* image, const double vector[3], double* x, double* y)
{
    const double u = vector[0] * image->scale;
    // Written as negated comparisons so that a NaN is refused as well. The vector need not have
    // unit length, since only ratios of its components are used.
    if (!(vector[0] > 0) || !(image->scale > 0)) return false;
    *x = image->centerX - vector[1] / u;
    *y = image->centerY - vector[2] / u;
    return true;
}

double A3PixelToHorizon(const A3Image* image, double x, double y, double* azimuth, double* altitude)
{
    double d[3];
    A3PixelToVector(image, x, y, d);
    Vector3 v = {d[0], d[1], d[2]};
    // The transpose undoes the image matrix, taking the direction back to J2000; precession and
    // horizon then follow in the order A3SetCenterFromHorizon composes them.
    MatrixTransformTransposed(&image->imageMatrix, &v);
    MatrixTransform(&image->precessionMatrix, &v);
    MatrixTransform(&image->horizonMatrix, &v);
    double az, alt;
    CartesianToSpherical(&v, &az, &alt, nullptr);
    if (azimuth) *azimuth = az;
    if (altitude) *altitude = alt;
    return alt;
}

// Reverses the scale formula of A3InitImage: 2000 pixels at 0.001 give 2 * atan(1), or 90 degrees.
double A3FieldAngle(double scale, double pixelCount) { return 2.0 * std::atan(scale * pixelCount / 2.0); }
