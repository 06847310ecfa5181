#include "Sizing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// Normalised weights of a Gaussian of standard deviation sigma, out to three deviations.
std::vector<double> GaussianKernel(double sigma)
{
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> weights(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) sum += weights[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double& weight : weights) weight /= sum;
    return weights;
}

// One pass of the separable blur over premultiplied channels, along rows (dx 1) or columns.
void BlurPass(const std::vector<double>& in, std::vector<double>& out, int width, int height, bool alongRows,
              const std::vector<double>& weights)
{
    const int reach = static_cast<int>(weights.size() / 2);
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    for (int line = 0; line < lines; ++line) {
        for (int at = 0; at < length; ++at) {
            double sum[4] = {0, 0, 0, 0};
            // Pixels beyond the edge are transparent: they add nothing.
            for (int k = std::max(-reach, -at); k <= reach && at + k < length; ++k) {
                const int x = alongRows ? at + k : line;
                const int y = alongRows ? line : at + k;
                const double* pixel = &in[(static_cast<size_t>(y) * width + x) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += weights[k + reach] * pixel[c];
            }
            const int x = alongRows ? at : line;
            const int y = alongRows ? line : at;
            for (int c = 0; c < 4; ++c) out[(static_cast<size_t>(y) * width + x) * 4 + c] = sum[c];
        }
    }
}

}  // namespace

QImage Sizing::blur_withRadius(const QImage& image, float radius)
{
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    source.setDevicePixelRatio(1);
    if (source.isNull() || !(radius > 0)) return source;
    const int width = source.width();
    const int height = source.height();
    std::vector<double> channels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            double* pixel = &channels[(static_cast<size_t>(y) * width + x) * 4];
            pixel[0] = qAlpha(row[x]);
            pixel[1] = qRed(row[x]);
            pixel[2] = qGreen(row[x]);
            pixel[3] = qBlue(row[x]);
        }
    }
    const std::vector<double> weights = GaussianKernel(radius);
    std::vector<double> across(channels.size());
    BlurPass(channels, across, width, height, true, weights);
    BlurPass(across, channels, width, height, false, weights);
    QImage blurred(width, height, QImage::Format_ARGB32_Premultiplied);
    const auto toByte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(blurred.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double* pixel = &channels[(static_cast<size_t>(y) * width + x) * 4];
            const int alpha = toByte(pixel[0]);
            // Premultiplied: no channel may exceed the alpha after rounding.
            row[x] = qRgba(std::min(toByte(pixel[1]), alpha), std::min(toByte(pixel[2]), alpha),
                           std::min(toByte(pixel[3]), alpha), alpha);
        }
    }
    return blurred;
}

QImage Sizing::scaleIfNeeded(const QImage& bitmap)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    QImage scaled = bitmap;
    scaled.setDevicePixelRatio(screen && screen->devicePixelRatio() == 2.0 ? 2.0 : 1.0);
    return scaled;
}

}  // namespace kit
