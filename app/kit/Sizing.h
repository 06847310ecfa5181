// Image helpers: resizing, tinting (every night-vision icon is redrawn in red through them),
// and the two numberings of image orientation. Each makes a new image; none changes its input.
// An image's scale is its device pixel ratio.
#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

#include <cstdint>

namespace kit {

class Sizing {
public:
    Sizing() = delete;

    // Image orientation: 0 up, 1 down, 2 left, 3 right, 4..7 the same mirrored. Property
    // orientation: the EXIF values 1..8.
    static uint32_t CGImagePropertyOrientationForUIImageOrientation(long long orientation);
    static long long UIImageOrientationForCGImagePropertyOrientation(uint32_t orientation);

    // The image stretched to size (points) at the screen's scale.
    static QImage resizedImageUsingSize(const QImage& image, QSizeF size);
    static QImage resizedImageUsingScale(const QImage& image, double factor);
    // The image's opaque pixels take the colour (each keeping its alpha), within rect (points).
    static QImage tintedImageUsingColor_inRect(const QImage& image, const QColor& color, const QRectF& rect);
    static QImage tintedImageUsingColor(const QImage& image, const QColor& color);
    // Brightness kept, hue from the colour (multiply), alpha exactly the image's.
    static QImage tintedOpaqueImageUsingColor(const QImage& image, const QColor& color);
    // Redraws an image shown in the given orientation upright (orientation up, scale 1).
    static QImage reOrientIfNeeded(const QImage& image, long long orientation);
    // A Gaussian blur of standard deviation radius (pixels), with transparency beyond the edges,
    // cropped to the input's extent; scale 1.
    static QImage blur_withRadius(const QImage& image, float radius);
    // The bitmap at scale 2 on a screen of scale exactly 2, else at scale 1.
    static QImage scaleIfNeeded(const QImage& bitmap);
};

}  // namespace kit
