/*
 * Converts pictures between gfx::Bitmap and QImage as premultiplied RGBA bytes, fills squares and
 * tints photographs. The bitmap side uses packed rows of width * 4 bytes, while a QImage states
 * its own row length, so rows are copied singly unless the two are known to match. A null picture
 * gives a null result in each function.
 */
#include "GalleryPictures.h"

#include <Context.h>

#include <algorithm>
#include <vector>

namespace app::gallery {

QImage ImageOf(const gfx::Bitmap& bitmap)
{
    if (bitmap.isNull()) return {};
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGBA8888_Premultiplied);
    // Qt returns a null image when the pixel memory cannot be allocated.
    if (image.isNull()) return {};
    if (image.bytesPerLine() == bitmap.width() * 4) {
        bitmap.copyRGBA(image.bits(), gfx::Alpha::Premultiplied);
    } else {
        const std::vector<uint8_t> rgba = bitmap.rgba(gfx::Alpha::Premultiplied);
        for (int y = 0; y < bitmap.height(); ++y)
            std::copy_n(rgba.data() + size_t(y) * bitmap.width() * 4, bitmap.width() * 4, image.scanLine(y));
    }
    return image;
}

gfx::Bitmap BitmapOf(const QImage& image)
{
    if (image.isNull()) return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    std::vector<uint8_t> packed(size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        std::copy_n(rgba.constScanLine(y), rgba.width() * 4, packed.data() + size_t(y) * rgba.width() * 4);
    return gfx::Bitmap::fromRGBA(rgba.width(), rgba.height(), packed.data(), gfx::Alpha::Premultiplied);
}

gfx::Bitmap FilledSquare(const gfx::Bitmap& picture, int side)
{
    if (picture.isNull() || side < 1) return {};
    gfx::Bitmap square(side, side);
    gfx::Context context(square);
    // The larger ratio covers both sides: 400 x 200 into a 100 square scales by 0.5 to 200 x 100,
    // drawn at x = -50.
    const double scale = std::max(double(side) / picture.width(), double(side) / picture.height());
    const double w = picture.width() * scale, h = picture.height() * scale;
    context.drawImage(picture, {(side - w) / 2, (side - h) / 2, w, h});
    return square;
}

QImage NightTinted(const QImage& image)
{
    if (image.isNull()) return image;
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        // The grey level cut to four fifths becomes red, so white gives 255 * 4 / 5 = 204; alpha
        // is kept.
        for (int x = 0; x < tinted.width(); ++x) line[x] = qRgba(qGray(line[x]) * 4 / 5, 0, 0, qAlpha(line[x]));
    }
    return tinted;
}

}  // namespace app::gallery
