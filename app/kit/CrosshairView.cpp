/*
 * Paints two crossing lines computed from the current size, and lets mouse events through to
 * whatever lies beneath.
 */
#include "CrosshairView.h"

#include <QPainter>

#include <algorithm>

namespace kit {

CrosshairView::CrosshairView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

std::array<QLineF, 2> CrosshairView::crossLines(QSizeF size)
{
    const double w = size.width(), h = size.height();
    // For 200 x 100 the arm is 70: the vertical line runs from y 15 to 85 at x 100, the horizontal
    // from x 65 to 135.
    const double arm = 0.7 * std::min(w, h);
    return {QLineF(w / 2, (h - arm) / 2, w / 2, (h + arm) / 2), QLineF((w - arm) / 2, h / 2, (w + arm) / 2, h / 2)};
}

void CrosshairView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
    for (const QLineF& line : crossLines(size())) painter.drawLine(line);
}

}  // namespace kit
