/*
 * Strokes a single rounded outline just inside the bounds, asking the theme for its colour on each
 * paint, so a repaint is enough to follow a theme change.
 */
#include "BorderedView.h"

#include "AppTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {

BorderedView::BorderedView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

// A 100 x 50 view gives a 98 x 48 rectangle at (1, 1), which leaves room for the outer half of the
// line.
QRectF BorderedView::borderRect() const { return QRectF(rect()).adjusted(1, 1, -1, -1); }

void BorderedView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor stroke = AppTheme::controlBackgroundColor();
    // The theme's colour is 70 % opaque outside night vision, but the line is drawn solid.
    stroke.setAlphaF(1);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(borderRect(), cornerRadius_, cornerRadius_);
}

}  // namespace kit
