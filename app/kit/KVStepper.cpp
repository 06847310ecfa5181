/*
 * Steps a number up or down within a range and paints the two halves of the control. Mouse, repeat
 * timer, keys and wheel all go through step, which checks that a move is possible, wraps or
 * clamps, repaints and then calls the handler. setValue and setRange change the value without
 * calling it. The held direction in pressed_ drives both the repeat and the highlighted half.
 */
#include "KVStepper.h"

#include "AppTheme.h"
#include "KitAccessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kit {

KVStepper::KVStepper(QWidget* parent) : QWidget(parent), tint_(AppTheme::defaultTintColor())
{
    KitAccessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    repeat_.setInterval(150);
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] {
        // The repeat ends by itself once a step fails, for example at the end of the range or when
        // the stepper is disabled while held.
        if (pressed_ == 0 || !step(pressed_)) repeat_.stop();
    });
    colorize();
}

void KVStepper::colorize()
{
    switch (AppTheme::appTheme()) {
    case 2: tint_ = QColor::fromRgbF(0.75f, 0.75f, 0.75f); break;
    case AppTheme::kNightVision: tint_ = QColor(255, 0, 0); break;
    case 4: tint_ = AppTheme::corvantaOrange(); break;
    case 5: tint_ = QColor(Qt::white); break;
    // Themes not listed keep the tint already set, which at construction is the default tint from
    // the initializer.
    default: break;
    }
    // The minus and plus glyphs are drawn in the tint, so a repaint re-tints them.
    update();
}

void KVStepper::setTintColor(const QColor& color)
{
    tint_ = color;
    update();
}

void KVStepper::setValue(double value)
{
    // NaN can't be ordered, so clamp would let it through; infinities are refused too and the old
    // value stays.
    if (!std::isfinite(value)) return;
    value_ = std::clamp(value, minimum_, maximum_);
    update();
}

void KVStepper::setRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum) return;
    minimum_ = minimum;
    maximum_ = maximum;
    // Pulls the present value into the new range: 80 becomes 50 when the range turns to 0 to 50.
    // The handler is not called.
    setValue(value_);
}

void KVStepper::setStepValue(double step)
{
    if (std::isfinite(step) && step > 0) step_ = step;
}

bool KVStepper::canStep(int direction) const
{
    // When wrapping, both directions stay open at the ends, unless the range is a single value and
    // there is nowhere to go.
    if (wraps_) return maximum_ > minimum_;
    return direction > 0 ? value_ < maximum_ : value_ > minimum_;
}

bool KVStepper::step(int direction)
{
    if (!isEnabled() || direction == 0 || !canStep(direction)) return false;
    double next = value_ + (direction > 0 ? step_ : -step_);
    if (wraps_) {
        // The tolerance of a billionth of a step keeps rounding from wrapping too early. From 0 to
        // 0.3 in steps of 0.1, the third step gives slightly more than 0.3; it is clamped to 0.3
        // below, and only the next step wraps to 0.
        if (next > maximum_ + 1e-9 * step_)
            next = minimum_;
        else if (next < minimum_ - 1e-9 * step_)
            next = maximum_;
    }
    // Without wrapping, a last step that is too long stops at the end: 90 plus 30 with a maximum
    // of 100 gives 100. With wrapping, the same step goes to the minimum.
    value_ = std::clamp(next, minimum_, maximum_);
    update();
    if (valueChanged_) valueChanged_(value_);
    return true;
}

void KVStepper::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The control is split in the middle: at a width of 94, x below 47 is minus and the rest is
    // plus.
    pressed_ = event->position().x() < width() / 2.0 ? -1 : 1;
    step(pressed_);
    if (autorepeat_) repeat_.start(500);
    update();
}

void KVStepper::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    pressed_ = 0;
    repeat_.stop();
    repeat_.setInterval(150);
    update();
}

void KVStepper::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Plus:
    case Qt::Key_Right: step(1); break;
    case Qt::Key_Down:
    case Qt::Key_Minus:
    case Qt::Key_Left: step(-1); break;
    default: QWidget::keyPressEvent(event);
    }
}

void KVStepper::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal scroll is left to the base class.
    if (delta == 0) return QWidget::wheelEvent(event);
    // Only the sign counts, so a wheel event makes one step however large its delta. It is
    // accepted even at the end of the range, which keeps a scrolling parent from moving instead.
    step(delta > 0 ? 1 : -1);
    event->accept();
}

void KVStepper::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, 8, 8);
    const bool night = AppTheme::isNightVision();
    painter.fillPath(path, night ? QColor::fromRgbF(0.15f, 0, 0) : QColor(44, 44, 46));
    const double half = frame.width() / 2;
    if (pressed_ != 0) {
        painter.save();
        // The highlight is a plain rectangle; the clip keeps it inside the rounded corners, and
        // restore lifts the clip before the divider and glyphs are drawn.
        painter.setClipPath(path);
        const QRectF pressedRect(pressed_ < 0 ? frame.left() : frame.left() + half, frame.top(), half, frame.height());
        painter.fillRect(pressedRect, night ? QColor::fromRgbF(0.3f, 0, 0) : QColor(72, 72, 74));
        painter.restore();
    }
    QColor divider = tint_;
    divider.setAlphaF(0.35f);
    painter.setPen(QPen(divider, 1));
    painter.drawLine(QPointF(frame.center().x(), frame.top() + 7), QPointF(frame.center().x(), frame.bottom() - 7));
    // The glyphs dim when their direction is used up (or the stepper is disabled).
    for (int direction : {-1, 1}) {
        QColor glyph = tint_;
        if (!isEnabled() || !canStep(direction)) glyph.setAlphaF(0.35f);
        painter.setPen(QPen(glyph, 2, Qt::SolidLine, Qt::RoundCap));
        // Centres the glyph in its half. At 94 wide the frame starts at 0.5 and each half is 46.5,
        // so the centres lie at 23.75 and 70.25.
        const QPointF centre(frame.left() + half * (direction < 0 ? 0.5 : 1.5), frame.center().y());
        painter.drawLine(centre - QPointF(6, 0), centre + QPointF(6, 0));
        // Plus is the minus stroke with a vertical one across it.
        if (direction > 0) painter.drawLine(centre - QPointF(0, 6), centre + QPointF(0, 6));
    }
    if (KitAccessibility::showsFocusRing(*this)) KitAccessibility::drawFocusRing(painter, QRectF(rect()), 8);
}

}  // namespace kit
