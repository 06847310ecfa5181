#include "Sizing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTransform>

namespace kit {

namespace {

constexpr uint32_t kPropertyForImage[8] = {1, 3, 8, 6, 2, 4, 5, 7};

QSizeF PointSize(const QImage& image) { return QSizeF(image.size()) / image.devicePixelRatio(); }

QImage BlankLike(const QImage& image)
{
    QImage blank(image.size(), QImage::Format_ARGB32_Premultiplied);
    blank.setDevicePixelRatio(image.devicePixelRatio());
    blank.fill(Qt::transparent);
    return blank;
}

}  // namespace

uint32_t Sizing::CGImagePropertyOrientationForUIImageOrientation(long long orientation)
{
    return orientation >= 1 && orientation <= 7 ? kPropertyForImage[orientation] : 1;
}

long long Sizing::UIImageOrientationForCGImagePropertyOrientation(uint32_t orientation)
{
    if (orientation < 2 || orientation > 8) return 0;
    for (long long image = 1; image < 8; ++image) {
        if (kPropertyForImage[image] == orientation) return image;
    }
    return 0;
}

QImage Sizing::resizedImageUsingSize(const QImage& image, QSizeF size)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    QImage resized((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    resized.setDevicePixelRatio(scale);
    resized.fill(Qt::transparent);
    QPainter painter(&resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    return resized;
}

QImage Sizing::resizedImageUsingScale(const QImage& image, double factor)
{
    return resizedImageUsingSize(image, PointSize(image) * factor);
}

QImage Sizing::tintedImageUsingColor_inRect(const QImage& image, const QColor& color, const QRectF& rect)
{
    if (image.isNull()) return image;
    QImage tinted = BlankLike(image);
    QPainter painter(&tinted);
    painter.drawImage(QPointF(0, 0), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(rect, color);
    return tinted;
}

QImage Sizing::tintedImageUsingColor(const QImage& image, const QColor& color)
{
    return tintedImageUsingColor_inRect(image, color, QRectF(QPointF(0, 0), PointSize(image)));
}

QImage Sizing::tintedOpaqueImageUsingColor(const QImage& image, const QColor& color)
{
    if (image.isNull()) return image;
    QImage tinted = BlankLike(image);
    QPainter painter(&tinted);
    const QRectF whole(QPointF(0, 0), PointSize(image));
    painter.drawImage(whole, image);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(whole, color);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(whole, image);
    return tinted;
}

QImage Sizing::reOrientIfNeeded(const QImage& image, long long orientation)
{
    if (orientation == 0 || image.isNull()) return image;
    // The quarter turns (clockwise) that show the stored pixels upright, and whether the result
    // is then mirrored left to right: the mirrored orientations are the plain ones seen in a mirror.
    int degrees = 0;
    switch (orientation) {
    case 1:
    case 5: degrees = 180; break;
    case 2: degrees = 270; break;
    case 3:
    case 6: degrees = 90; break;
    case 7: degrees = 270; break;
    default: break;
    }
    const bool mirrored = orientation >= 4 && orientation <= 7;
    QImage upright = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    upright.setDevicePixelRatio(1);
    if (degrees) upright = upright.transformed(QTransform().rotate(degrees));
    if (mirrored) upright = upright.mirrored(true, false);
    return upright;
}

}  // namespace kit
