#include "EquipmentIcon.h"
#include "SkyConstants.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Every picture is drawn in a box 100 units wide (80 or 100 high) fitted into the image.
constexpr double kStroke = 5.5;
const QColor kInk(255, 255, 255);
const QColor kShade(255, 255, 255, 80);

// A rectangle of the given length and thickness centred on a point and turned by degrees.
QPainterPath Bar(QPointF centre, double length, double thickness, double degrees, double round = 3)
{
    QPainterPath bar;
    bar.addRoundedRect(QRectF(-length / 2, -thickness / 2, length, thickness), round, round);
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    return turn.map(bar);
}

void Shape(QPainter& p, const QPainterPath& path)
{
    p.fillPath(path, kShade);
    p.drawPath(path);
}

// A shape in front of others: what lies behind it is erased first, so that it reads as solid once
// tinted as well.
void Front(QPainter& p, const QPainterPath& path)
{
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(path, Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Shape(p, path);
}

void Telescope(QPainter& p)
{
    // A tube on a tripod.
    Shape(p, Bar({46, 38}, 70, 17, -30));
    Shape(p, Bar({74, 22}, 12, 22, -30, 2));
    p.drawLine(QPointF(50, 48), QPointF(30, 94));
    p.drawLine(QPointF(50, 48), QPointF(70, 94));
    p.drawLine(QPointF(50, 48), QPointF(50, 94));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(50, 46), 4, 4);
}

void ForkMount(QPainter& p)
{
    // A stubby tube between the arms of a fork on a round base.
    Shape(p, Bar({50, 40}, 64, 28, -55, 5));
    QPainterPath fork;
    fork.moveTo(24, 42);
    fork.lineTo(24, 78);
    fork.lineTo(76, 78);
    fork.lineTo(76, 42);
    p.setBrush(Qt::NoBrush);
    p.drawPath(fork);
    QPainterPath base;
    base.addEllipse(QRectF(20, 80, 60, 14));
    Shape(p, base);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(24, 42), 4, 4);
    p.drawEllipse(QPointF(76, 42), 4, 4);
}

void NetworkServer(QPainter& p)
{
    // A device server (80 high): a box with two drive slots before a globe.
    QPainterPath globe;
    globe.addEllipse(QPointF(66, 32), 26, 26);
    Shape(p, globe);
    p.drawEllipse(QPointF(66, 32), 11, 26);
    p.drawLine(QPointF(40, 32), QPointF(92, 32));
    QPainterPath box;
    box.addRoundedRect(QRectF(6, 38, 54, 36), 5, 5);
    Front(p, box);
    p.drawLine(QPointF(14, 50), QPointF(40, 50));
    p.drawLine(QPointF(14, 62), QPointF(40, 62));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(50, 50), 2.5, 2.5);
    p.drawEllipse(QPointF(50, 62), 2.5, 2.5);
}

void DeviceBus(QPainter& p)
{
    // A server above a bus with three devices on it.
    QPainterPath server;
    server.addEllipse(QPointF(50, 22), 14, 14);
    Shape(p, server);
    p.drawLine(QPointF(50, 36), QPointF(50, 54));
    p.drawLine(QPointF(16, 54), QPointF(84, 54));
    for (double x : {16.0, 50.0, 84.0}) {
        p.drawLine(QPointF(x, 54), QPointF(x, 68));
        QPainterPath device;
        device.addRoundedRect(QRectF(x - 11, 68, 22, 20), 4, 4);
        Shape(p, device);
    }
}

void WiFiAdapter(QPainter& p)
{
    // A small adapter box with its cable, sending Wi-Fi waves.
    p.setBrush(Qt::NoBrush);
    for (double r : {12.0, 24.0, 36.0}) p.drawArc(QRectF(50 - r, 48 - r, 2 * r, 2 * r), 50 * 16, 80 * 16);
    QPainterPath box;
    box.addRoundedRect(QRectF(30, 54, 40, 30), 5, 5);
    Shape(p, box);
    p.drawLine(QPointF(50, 84), QPointF(50, 96));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(50, 69), 3.5, 3.5);
}

void DockedPhone(QPainter& p)
{
    // A phone clamped on a telescope tube, its camera looking along the tube.
    Shape(p, Bar({50, 58}, 88, 20, -20));
    QPainterPath phone;
    phone.addRoundedRect(QRectF(36, 10, 30, 62), 6, 6);
    Front(p, phone);
    p.drawLine(QPointF(46, 64), QPointF(56, 64));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(51, 19), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(40, 80), QPointF(40, 72));
    p.drawLine(QPointF(62, 72), QPointF(62, 76));
}

void Camera(QPainter& p)
{
    // A camera (80 high) with a star in its view finder's corner.
    QPainterPath body;
    body.addRoundedRect(QRectF(6, 22, 88, 52), 8, 8);
    body.addRoundedRect(QRectF(28, 10, 28, 12), 3, 3);
    Shape(p, body.simplified());
    QPainterPath lens;
    lens.addEllipse(QPointF(48, 48), 18, 18);
    Front(p, lens);
    p.drawEllipse(QPointF(48, 48), 8, 8);
    QPainterPath star;
    const QPointF c(80, 36);
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPiFull / 4, r = i % 2 ? 2.5 : 8;
        const QPointF point(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    p.fillPath(star, kInk);
}

}  // namespace

QImage EquipmentIcon::drawing(const QString& name, int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const bool wide = name == "ASCOM-icon" || name == "Glimmera";
    const double boxHeight = wide ? 80 : 100;
    const double scale = std::min(image.width() / 100.0, image.height() / boxHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate((image.width() - 100 * scale) / 2, (image.height() - boxHeight * scale) / 2);
    p.scale(scale, scale);
    // Thin pictures stay legible: at least a pixel and a half of stroke.
    p.setPen(QPen(kInk, std::max(kStroke, 1.5 / scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (name == "ASCOM-icon")
        NetworkServer(p);
    else if (name == "indi_logo_black")
        DeviceBus(p);
    else if (name == "Scope-Connection-Wirlo")
        WiFiAdapter(p);
    else if (name == "LumisightIcon")
        DockedPhone(p);
    else if (name == "CorvantaIcon")
        ForkMount(p);
    else if (name == "Glimmera")
        Camera(p);
    else
        Telescope(p);
    return image;
}

}  // namespace app
