/*
 * Supplies the kit's small control images by name. A PNG from the bundle is preferred, and a white
 * shape drawn here stands in when there is none. Results stay in a cache for the life of the
 * process; it has no lock, so calls belong on one thread.
 */
#include "KitArtwork.h"

#include "KVUtility.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace kit {

namespace {

constexpr int kSide = 56;  // drawn at twice the 28-point control size

QImage Canvas()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn.
    image.fill(Qt::transparent);
    return image;
}

QImage Draw(const QString& name)
{
    QImage image = Canvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == "Disclosure") {
        painter.drawPolyline(QPolygonF({QPointF(22, 14), QPointF(36, 28), QPointF(22, 42)}));
    } else if (name == "Checkmark") {
        painter.drawPolyline(QPolygonF({QPointF(12, 29), QPointF(23, 40), QPointF(44, 16)}));
    } else if (name == "v7-Radio-button-checked" || name == "v7-Radio-button-unchecked") {
        painter.drawEllipse(QRectF(6, 6, 44, 44));
        // The hyphen keeps "-unchecked" from matching, as there the letter before "checked" is an
        // n.
        if (name.endsWith("-checked")) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QRectF(16, 16, 24, 24));
        }
    } else if (name == "v7-Check-box-checked" || name == "v7-Check-box-unchecked") {
        painter.drawRoundedRect(QRectF(6, 6, 44, 44), 8, 8);
        if (name.endsWith("-checked")) {
            painter.drawPolyline(QPolygonF({QPointF(15, 29), QPointF(24, 38), QPointF(41, 18)}));
        }
    } else if (name == "v7-Add") {
        painter.drawLine(QPointF(28, 10), QPointF(28, 46));
        painter.drawLine(QPointF(10, 28), QPointF(46, 28));
    } else if (name == "v7-Handle") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(4, 4, 48, 48));
    } else {
        painter.end();
        return {};
    }
    painter.end();
    // Set only after drawing, as the shapes use pixel coordinates: at ratio 2 the point (36, 28)
    // would land at (72, 56), off the canvas.
    image.setDevicePixelRatio(2);
    return image;
}

}  // namespace

QImage KitArtwork::imageNamed(const QString& name)
{
    static QHash<QString, QImage> made;
    // "Checkmark.png" and "Checkmark" share one cache entry.
    const QString base = name.endsWith(".png") ? name.chopped(4) : name;
    if (auto it = made.constFind(base); it != made.constEnd()) return *it;
    QImage image = KVUtility::imageNamed_ofType(base.toStdString(), "png");
    if (image.isNull()) image = Draw(base);
    // A null image is stored as well, so an unknown name is looked up only once.
    made.insert(base, image);
    return image;
}

}  // namespace kit
