/*
 * Supplies white pictures by name and recolours them. imageNamed() looks in its own cache, then
 * asks AppIcons, and only for names without a usable SVG draws a shape itself, chosen by how the
 * name begins. Sizes are fractions of the side, so the shapes scale together. tinted() is
 * independent of the cache and is also what AppIcons uses to colour its icons.
 */
#include "ChartArtwork.h"

#include "AppIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace app {

QImage ChartArtwork::imageNamed(const QString& name, int side)
{
    static QHash<QString, QImage> made;
    // The key holds the name as given, so the same name with and without ".png" takes two entries.
    const QString key = name + QLatin1Char('@') + QString::number(side);
    if (auto it = made.constFind(key); it != made.constEnd()) return *it;
    // Names of the icon table are its SVG files; the others are drawn here.
    if (QImage icon = AppIcons::image(name, side); !icon.isNull()) {
        made.insert(key, icon);
        return icon;
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the picture: at side 48 it is 4 pixels wide.
    QPen pen(Qt::white, side / 12.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const double m = side * 0.2;
    QString base = name;
    base.remove(QStringLiteral(".png"));
    if (base.startsWith(QLatin1String("v7-Backward")) || base.startsWith(QLatin1String("v7-Forward"))) {
        // Time flow: two triangles to run, a triangle against a bar to step; backward points left.
        const bool step = base.endsWith(QLatin1String("-step"));
        const bool back = base.startsWith(QLatin1String("v7-Backward"));
        p.setBrush(Qt::white);
        const double top = side * 0.25, bottom = side * 0.75, mid = side * 0.5;
        auto triangle = [&](double from, double to) {
            const QPointF points[3] = {{from, top}, {from, bottom}, {to, mid}};
            p.drawPolygon(points, 3);
        };
        // Forward positions as fractions of the side. At side 100, running draws triangles from 15
        // to 50 and from 50 to 85; a step draws one from 30 to 65 with the bar at 72.
        const double a = step ? side * 0.3 : side * 0.15, b = step ? side * 0.65 : side * 0.5;
        const double c = step ? side * 0.72 : side * 0.85;
        if (back) {
            // Backward mirrors each position as side minus x, so at side 100 the first running
            // triangle has its base at 85 and its tip at 50.
            triangle(side - a, side - b);
            if (step)
                p.drawLine(QPointF(side - c, top), QPointF(side - c, bottom));
            else
                triangle(side - b, side - c);
        } else {
            triangle(a, b);
            if (step)
                p.drawLine(QPointF(c, top), QPointF(c, bottom));
            else
                triangle(b, c);
        }
    } else if (base.startsWith(QLatin1String("Microphone"))) {
        // A capsule on a stand; filled while listening ("MicrophoneOn").
        if (base.endsWith(QLatin1String("On"))) p.setBrush(Qt::white);
        const double w = side * 0.3, top = side * 0.1, bottom = side * 0.58;
        p.drawRoundedRect(QRectF((side - w) / 2, top, w, bottom - top), w / 2, w / 2);
        p.setBrush(Qt::NoBrush);
        const QRectF cup(side * 0.25, side * 0.3, side * 0.5, side * 0.42);
        // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock, so this
        // runs from the left through the bottom to the right: the lower half of the ellipse, a cup
        // under the capsule.
        p.drawArc(cup, 180 * 16, 180 * 16);
        p.drawLine(QPointF(side * 0.5, cup.bottom()), QPointF(side * 0.5, side * 0.88));
        p.drawLine(QPointF(side * 0.35, side * 0.88), QPointF(side * 0.65, side * 0.88));
    } else {
        p.drawEllipse(QRectF(m / 2, m / 2, side - m, side - m));
        // The part after the last hyphen supplies the letter: "v7-Star-map" gives "M". A name
        // without a hyphen gives its own first letter, and an empty name leaves the ring empty.
        const QString word = base.section(QLatin1Char('-'), -1);
        QFont font;
        font.setPixelSize(side / 2);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, word.left(1).toUpper());
    }
    p.end();
    made.insert(key, image);
    return image;
}

QImage ChartArtwork::tinted(const QImage& image, const QColor& color)
{
    // Work happens on a copy, so a cached picture passed in keeps its white.
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn takes the colour from the fill and multiplies its alpha by that of the picture:
    // clear pixels stay clear, and a half-covered edge pixel gets the colour at half strength,
    // which keeps edges smooth.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

}  // namespace app
