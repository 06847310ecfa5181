/*
 * Paints a wrapping QDial entirely by itself: one colour fills the disc, and one pen, dimmed while
 * the dial is disabled, draws both rim and grip.
 */
#include "FocusKnob.h"
#include "SkyConstants.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace app {

FocusKnob::FocusKnob(QWidget* parent) : QDial(parent) { setWrapping(true); }

void FocusKnob::setColors(const QColor& face, const QColor& tint)
{
    face_ = face;
    tint_ = tint;
    update();
}

void FocusKnob::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height()) - 4;
    const QRectF disc((width() - side) / 2, (height() - side) / 2, side, side);
    QColor rim = tint_;
    if (!isEnabled()) rim.setAlphaF(0.4f);
    painter.setPen(QPen(rim, 2));
    painter.setBrush(face_);
    painter.drawEllipse(disc);
    // The grip: a small ring at the dial's angle (a full range is one turn, 0 at the bottom).
    const double turn = double(value() - minimum()) / std::max(1, maximum() - minimum() + 1);
    // Screen y grows downward, so a quarter turn points to the bottom and rising values move
    // clockwise. With a range of 0 to 99, value 25 gives turn 0.25 and puts the grip at the left.
    const double angle = kPiFull / 2 + 2 * kPiFull * turn;
    const double r = side / 2 - side / 8;
    const QPointF grip(disc.center().x() + r * std::cos(angle), disc.center().y() + r * std::sin(angle));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(grip, side / 14, side / 14);
}

}  // namespace app
