/*
 * Paints the reticle from two relative marker coordinates into the rectangle it is given. Rings
 * and crosshair scale with the smaller side, while the labels and the marker keep fixed pixel
 * sizes.
 */
#include "PolarAlignCrosshairView.h"

#include <AppTheme.h>

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace app {

namespace {

struct Ring {
    double fraction;  // diameter as a fraction of the smaller side
    int degrees;
};
// The outermost ring comes first because the marker's scale reads element 0. Each degree adds 0.3,
// so a degree has the same length across the reticle.
constexpr Ring kRings[] = {{0.9, 3}, {0.6, 2}, {0.3, 1}};
constexpr double kMarkerRadius = 11;

}  // namespace

PolarAlignCrosshairView::PolarAlignCrosshairView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void PolarAlignCrosshairView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter, rect());
}

void PolarAlignCrosshairView::drawRect(QPainter& p, const QRectF& rect) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const double s = std::min(rect.width(), rect.height());
    const QPointF c = rect.center();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    for (const Ring& ring : kRings) {
        const double r = s * ring.fraction / 2;
        p.drawEllipse(c, r, r);
    }
    p.drawLine(QPointF(c.x() - s / 2, c.y()), QPointF(c.x() + s / 2, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - s / 2), QPointF(c.x(), c.y() + s / 2));

    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (const Ring& ring : kRings) {
        const double r = s * ring.fraction / 2;
        const QString label = QString("%1\u00B0").arg(ring.degrees);
        // Above the horizontal line right of the ring, and right of the vertical line above it.
        p.drawText(QPointF(c.x() + r + 4, c.y() - metrics.height() + metrics.ascent()), label);
        p.drawText(QPointF(c.x() + 4, c.y() - r - 14 + metrics.ascent()), label);
    }

    const double outer = s * kRings[0].fraction / 2;
    // Widget y grows downward, hence the minus. In a 200 pixel square the outer radius is 90, so a
    // relative x of 0.5 puts the marker 45 pixels right of the centre.
    const QPointF m(c.x() + dotXRelative_ * outer, c.y() - dotYRelative_ * outer);
    p.setPen(QPen(kit::AppTheme::corvantaOrange(), 1));
    p.drawEllipse(m, kMarkerRadius, kMarkerRadius);
    p.drawLine(QPointF(m.x() - kMarkerRadius, m.y()), QPointF(m.x() + kMarkerRadius, m.y()));
    p.drawLine(QPointF(m.x(), m.y() - kMarkerRadius), QPointF(m.x(), m.y() + kMarkerRadius));
}

}  // namespace app
