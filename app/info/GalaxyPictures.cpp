#include "GalaxyPictures.h"
#include "SkyConstants.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <random>

namespace info {

namespace {

constexpr double kPicture = 2800;  // the face-on picture's side, points
constexpr double kEdgeOnHeight = 700;
constexpr double kPixelsPerPoint = 0.25;
// Pitch of the arms: tan of 12 degrees.
constexpr double kArmPitch = 0.2126;

// A log spiral through the point that winds outward against the rotation, over half a turn on
// either side of the point.
QPainterPath ArmThrough(QPointF point, QPointF centre)
{
    const double dx = point.x() - centre.x(), dy = point.y() - centre.y();
    const double r0 = std::hypot(dx, dy), phi0 = std::atan2(dy, dx);
    QPainterPath path;
    for (int i = -60; i <= 60; ++i) {
        const double phi = phi0 + i * (kPiFull / 60);
        const double r = r0 * std::exp(-kArmPitch * (phi - phi0));
        const QPointF p = centre + QPointF(r * std::cos(phi), r * std::sin(phi));
        if (i == -60)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    return path;
}

// An image of the picture at a quarter of its point size, drawn by paint.
QImage Rendered(double height, void (*paint)(QPainter&))
{
    QImage image(int(kPicture * kPixelsPerPoint), int(height * kPixelsPerPoint), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kPixelsPerPoint, kPixelsPerPoint);
    paint(painter);
    painter.end();
    image.setDevicePixelRatio(kPixelsPerPoint);
    return image;
}

}  // namespace

void PaintGalaxyFaceOn(QPainter& painter)
{
    const QPointF centre(kPicture / 2, kPicture / 2);
    // The disc's faint glow.
    QRadialGradient disc(centre, 1250);
    disc.setColorAt(0, QColor(90, 85, 110));
    disc.setColorAt(0.6, QColor(30, 32, 50));
    disc.setColorAt(1, Qt::black);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(centre, 1250.0, 1250.0);
    // The arms: soft wide strokes under a bright core line.
    for (const GalaxyArm& arm : kGalaxyArms) {
        const QPainterPath path = ArmThrough(arm.point, centre);
        painter.setBrush(Qt::NoBrush);
        for (const auto& [width, colour] :
             {std::pair{140.0, QColor(80, 100, 160, 60)}, std::pair{70.0, QColor(130, 150, 210, 90)},
              std::pair{24.0, QColor(200, 210, 240, 140)}}) {
            painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(path);
        }
    }
    // Stars scattered along the arms (a fixed seed: the same picture every time).
    std::mt19937 random(7);
    std::normal_distribution<double> spread(0, 30);
    painter.setPen(Qt::NoPen);
    for (const GalaxyArm& arm : kGalaxyArms) {
        const QPainterPath path = ArmThrough(arm.point, centre);
        for (int i = 0; i < 900; ++i) {
            const QPointF p = path.pointAtPercent((i + 0.5) / 900) + QPointF(spread(random), spread(random));
            painter.setBrush(i % 7 == 0 ? QColor(255, 170, 170, 200) : QColor(220, 230, 255, 180));
            painter.drawEllipse(p, 5.0, 5.0);
        }
    }
    // The bar and the bulge.
    painter.save();
    painter.translate(centre);
    painter.rotate(-30);
    QRadialGradient bar(QPointF(0, 0), 260);
    bar.setColorAt(0, QColor(255, 240, 200));
    bar.setColorAt(0.5, QColor(230, 190, 120, 200));
    bar.setColorAt(1, QColor(120, 90, 60, 0));
    painter.setBrush(bar);
    painter.drawEllipse(QPointF(0, 0), 260.0, 110.0);
    painter.restore();
    QRadialGradient bulge(centre, 150);
    bulge.setColorAt(0, QColor(255, 250, 230));
    bulge.setColorAt(1, QColor(255, 220, 160, 0));
    painter.setBrush(bulge);
    painter.drawEllipse(centre, 150.0, 150.0);
}

void PaintGalaxyEdgeOn(QPainter& painter)
{
    const QPointF centre(kPicture / 2, kEdgeOnHeight / 2);
    painter.setPen(Qt::NoPen);
    // The thin disc, brightest towards the centre.
    QRadialGradient disc(centre, 1250);
    disc.setColorAt(0, QColor(200, 195, 210));
    disc.setColorAt(0.7, QColor(70, 75, 100));
    disc.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setBrush(disc);
    painter.drawEllipse(centre, 1250.0, 34.0);
    // The bulge.
    QRadialGradient bulge(centre, 200);
    bulge.setColorAt(0, QColor(255, 245, 215));
    bulge.setColorAt(0.6, QColor(220, 180, 120, 160));
    bulge.setColorAt(1, QColor(120, 90, 60, 0));
    painter.setBrush(bulge);
    painter.drawEllipse(centre, 200.0, 120.0);
    // The dust lane along the plane.
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(centre, 1150.0, 7.0);
}

QSizeF GalaxyFaceOnPictureSize() { return {kPicture, kPicture}; }
QSizeF GalaxyEdgeOnPictureSize() { return {kPicture, kEdgeOnHeight}; }
double GalaxyPicturePixelsPerPoint() { return kPixelsPerPoint; }

const QImage& GalaxyFaceOnPicture()
{
    static const QImage image = Rendered(kPicture, PaintGalaxyFaceOn);
    return image;
}

const QImage& GalaxyEdgeOnPicture()
{
    static const QImage image = Rendered(kEdgeOnHeight, PaintGalaxyEdgeOn);
    return image;
}

}  // namespace info
