/*
 * Turns presses on the two halves of a pad, or tilting of the device, into press and release calls
 * on the delegate. Mouse and key events share the handleTouchBegan(), handleTouchMoved() and
 * releaseTouch() path, which holds one direction in currentMoveDirection_. With tiltToSlew() on, a
 * touch starts a repeating timer instead, whose ticks hold up to one direction per axis in
 * currentMoveDirectionNS_ and currentMoveDirectionEW_. Hiding, disabling or destroying the pad, or
 * deactivating its window, goes through releaseAll(), which ends both kinds of hold.
 */
#include "SplitSlewButtons.h"
#include "SkyConstants.h"

#include <AppTheme.h>
#include <Timer.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace app {

namespace {

// Degrees; a reading of exactly 15 (to rounding of the radian conversion) is within.
constexpr double kTiltThreshold = 15 + 1e-9;
constexpr double kTiltTick = 0.1;  // seconds
constexpr int kArrowSize = 24;

QColor WithAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// An arrow glyph pointing up, down, left or right, filling a square.
void DrawArrow(QPainter& p, const QRectF& box, int direction, const QColor& color)
{
    const QPointF c = box.center();
    const double r = box.width() * 0.3;
    QPolygonF shape;
    switch (direction) {
    case 0:
        shape << QPointF(c.x() - r, c.y() + r / 2) << QPointF(c.x(), c.y() - r / 2)
              << QPointF(c.x() + r, c.y() + r / 2);
        break;
    case 1:
        shape << QPointF(c.x() - r, c.y() - r / 2) << QPointF(c.x(), c.y() + r / 2)
              << QPointF(c.x() + r, c.y() - r / 2);
        break;
    case 2:
        shape << QPointF(c.x() + r / 2, c.y() - r) << QPointF(c.x() - r / 2, c.y())
              << QPointF(c.x() + r / 2, c.y() + r);
        break;
    default:
        shape << QPointF(c.x() - r / 2, c.y() - r) << QPointF(c.x() + r / 2, c.y())
              << QPointF(c.x() - r / 2, c.y() + r);
    }
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(shape);
}

}  // namespace

SplitSlewButtons::SplitSlewButtons(bool isLeftPad, QWidget* parent) : QWidget(parent), isLeftPad_(isLeftPad)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QCoreApplication::translate("SplitSlewButtons", isLeftPad ? "East and west" : "North and south"));
    colorize();
    resize(100, 100);
}

SplitSlewButtons::~SplitSlewButtons()
{
    // The owner hears the releases of whatever the pad still held.
    releaseAll();
}

// The inequality swaps the halves when reverse is set. On the left pad the upper half gives 4
// normally and 8 reversed; on the right pad it gives 1 and then 2.
int SplitSlewButtons::directionOfHalf(bool isLeftPad, bool reverse, bool upper)
{
    const int first = isLeftPad ? 4 : 1;  // east, north
    const int second = isLeftPad ? 8 : 2;  // west, south
    return (upper != reverse) ? first : second;
}

bool SplitSlewButtons::reverse() const
{
    const auto& flag = isLeftPad_ ? sources_.reverseEW : sources_.reverseNS;
    return flag && flag();
}

int SplitSlewButtons::directionAt(QPointF point) const
{
    // Exactly half the height counts as the lower half.
    return directionOfHalf(isLeftPad_, reverse(), point.y() < height() / 2.0);
}

void SplitSlewButtons::send(int direction, bool pressed)
{
    if (delegate_) delegate_->handleMoveButton(direction, pressed);
}

// paintEvent() uses these stored colours, so a theme change reaches them only when this runs
// again.
void SplitSlewButtons::colorize()
{
    const QColor background = kit::AppTheme::controlBackgroundColor();
    strokeColor = WithAlpha(background, 0.6);
    fillColor = WithAlpha(background, 0.5);
    highlightColor = WithAlpha(kit::AppTheme::controlHighlightColor(), 0.8);
    update();
}

// --- Touches -----------------------------------------------------------------------------------

void SplitSlewButtons::handleTouchBegan(QPointF point)
{
    if (tiltModeActive()) {
        // The touch that ends tilt mode presses nothing.
        stopTiltToSlew();
        return;
    }
    update();
    currentMoveDirectionNS_ = currentMoveDirectionEW_ = 0;
    // A second touch while a direction is held is dropped here, so the delegate gets no second
    // press before the release.
    if (currentMoveDirection_ != 0) return;
    if (tiltToSlew()) {
        tiltTimerStart();
        return;
    }
    currentMoveDirection_ = directionAt(point);
    update();
    send(currentMoveDirection_, true);
}

void SplitSlewButtons::handleTouchMoved(QPointF point)
{
    if (tiltToSlew()) return;
    const int direction = directionAt(point);
    // A drag within one half sends nothing. Crossing the middle releases the old direction before
    // pressing the new one, so opposite directions are not held together.
    if (direction == currentMoveDirection_) return;
    if (currentMoveDirection_ != 0) send(currentMoveDirection_, false);
    currentMoveDirection_ = direction;
    update();
    send(direction, true);
}

void SplitSlewButtons::handleTouchEnded()
{
    update();
    // Lifting the finger leaves tilt mode running.
    if (tiltToSlew()) return;
    releaseTouch();
}

// Does nothing to the delegate when no direction is held. It sends the stored direction instead of
// working it out from the half, because reverse() may have changed since the press. The field is
// cleared before send(), so a call back into the pad finds nothing left to release.
void SplitSlewButtons::releaseTouch()
{
    keyHeld_ = false;
    if (currentMoveDirection_ == 0) return;
    const int direction = currentMoveDirection_;
    currentMoveDirection_ = 0;
    update();
    send(direction, false);
}

void SplitSlewButtons::releaseAll()
{
    stopTiltToSlew();
    releaseTouch();
}

// --- Tilt mode ---------------------------------------------------------------------------------

bool SplitSlewButtons::tiltModeActive() const { return tiltTimer_ && tiltTimer_->isValid(); }

void SplitSlewButtons::tiltTimerStart()
{
    // The rotation setting is saved only when a timer is created; saving it again while rotation
    // is off would overwrite the value that tiltTimerStop() must restore. Without an allowRotation
    // source, true is saved.
    if (!tiltTimer_) {
        tiltTimer_ = fnd::Timer::scheduledTimer(kTiltTick, true, [this](fnd::Timer&) { tiltTimerReadMotion(); });
        oldAllowRotation_ = sources_.allowRotation ? sources_.allowRotation() : true;
        if (sources_.setAllowRotation) sources_.setAllowRotation(false);
    }
    deviceLeveled_ = false;
    update();
}

void SplitSlewButtons::tiltTimerStop()
{
    if (!tiltTimer_) return;
    tiltTimer_->invalidate();
    tiltTimer_.reset();
    if (sources_.setAllowRotation) sources_.setAllowRotation(oldAllowRotation_);
}

void SplitSlewButtons::showTiltMessage(bool show)
{
    // tiltTimerReadMotion() calls this on each tick until the device is level, so only a change of
    // state goes on to the hook.
    if (show == messageVisible_) return;
    messageVisible_ = show;
    if (!sources_.showMessage) return;
    if (show) {
        const std::string text = QCoreApplication::translate("SplitSlewButtons",
                                                             "\"Tilt to Slew\" will automatically start when you hold "
                                                             "the device flat.  \n\nTap screen to stop.")
                                     .toStdString();
        // The pointer is to a local string, valid only during the call; nullptr takes the message
        // away.
        sources_.showMessage(&text);
    } else {
        sources_.showMessage(nullptr);
    }
}

void SplitSlewButtons::tiltTimerReadMotion()
{
    const std::optional<Attitude> attitude = sources_.motion ? sources_.motion() : std::nullopt;
    if (!attitude) return;
    const double roll = attitude->roll * kRadToDeg, pitch = attitude->pitch * kRadToDeg;
    double ns = 0, ew = 0;
    // With no orientation source, case 1 applies. There, without reversal, a pitch of 20 degrees
    // gives ns = -20, below the threshold of -15, so north (1) is wanted; a roll of 20 gives ew =
    // 20, so east (4).
    switch (sources_.deviceOrientation ? sources_.deviceOrientation() : 1) {
    case 1: ns = -pitch, ew = roll; break;
    case 2: ns = pitch, ew = -roll; break;
    case 3: ns = -roll, ew = -pitch; break;
    default: ns = roll, ew = pitch;
    }
    // No direction is sent until one reading has both angles within 15 degrees. The tick that
    // finds the device level also returns, so the first press comes on a later tick.
    if (!deviceLeveled_) {
        if (std::fabs(ns) > kTiltThreshold || std::fabs(ew) > kTiltThreshold) {
            showTiltMessage(true);
        } else {
            deviceLeveled_ = true;
            showTiltMessage(false);
        }
        return;
    }
    if (sources_.reverseNS && sources_.reverseNS()) ns = -ns;
    if (sources_.reverseEW && sources_.reverseEW()) ew = -ew;
    const int wantNS = ns < -kTiltThreshold ? 1 : ns > kTiltThreshold ? 2 : 0;
    const int wantEW = ew < -kTiltThreshold ? 8 : ew > kTiltThreshold ? 4 : 0;
    // Brings one axis to its wanted direction, release first. Going from 1 to 2 sends 1 released,
    // then 2 pressed; going from 1 to 0 sends only the release. Inside this method the name hides
    // QWidget::update().
    auto update = [this](int& stored, int wanted) {
        if (wanted == stored) return;
        if (stored != 0) {
            const int old = stored;
            stored = 0;
            send(old, false);
        }
        if (wanted != 0) {
            stored = wanted;
            send(wanted, true);
        }
    };
    // The axes are independent, so tilting toward a corner holds two directions at once, such as 1
    // and 4.
    update(currentMoveDirectionNS_, wantNS);
    update(currentMoveDirectionEW_, wantEW);
}

bool SplitSlewButtons::stopTiltToSlew()
{
    // Read before the timer goes, since tiltTimerStop() drops it. The timer stops before the
    // releases below are sent, so no later tick can press again after them.
    const bool wasActive = tiltModeActive();
    showTiltMessage(false);
    tiltTimerStop();
    for (int* stored : {&currentMoveDirectionNS_, &currentMoveDirectionEW_}) {
        if (*stored == 0) continue;
        const int old = *stored;
        *stored = 0;
        send(old, false);
    }
    if (wasActive) update();
    return wasActive;
}

void SplitSlewButtons::connectionChanged()
{
    // A telescopeOpen source that is not set counts as closed.
    if (tiltModeActive() && !(sources_.telescopeOpen && sources_.telescopeOpen())) stopTiltToSlew();
}

// --- Qt events ---------------------------------------------------------------------------------

void SplitSlewButtons::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    handleTouchBegan(event->position());
}

void SplitSlewButtons::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) handleTouchMoved(event->position());
}

void SplitSlewButtons::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) handleTouchEnded();
}

// Gives 1 for the upper half, 0 for the lower and -1 for a key this pad does not use. On the left
// pad the Left key stands for the upper half, matching the arrow painted there.
int SplitSlewButtons::halfOfKey(int key) const
{
    if (key == (isLeftPad_ ? Qt::Key_Left : Qt::Key_Up)) return 1;
    if (key == (isLeftPad_ ? Qt::Key_Right : Qt::Key_Down)) return 0;
    return -1;
}

void SplitSlewButtons::keyPressEvent(QKeyEvent* event)
{
    const int upper = halfOfKey(event->key());
    if (upper < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->isAutoRepeat()) return;
    // The key of a half presses like a touch on that half; the other key switches halves.
    const QPointF point(width() / 2.0, upper ? 0 : height());
    if (currentMoveDirection_ != 0 && keyHeld_) {
        handleTouchMoved(point);
    } else {
        handleTouchBegan(point);
        // handleTouchBegan() may have started or stopped tilt mode instead of pressing; then no
        // direction is held and the key has nothing to release.
        keyHeld_ = currentMoveDirection_ != 0;
    }
}

void SplitSlewButtons::keyReleaseEvent(QKeyEvent* event)
{
    const int upper = halfOfKey(event->key());
    if (upper < 0) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // On the left pad, with Left held and Right then pressed, the hold moves to the lower half;
    // letting go of Left then does nothing, and letting go of Right sends the release.
    if (event->isAutoRepeat() || !keyHeld_) return;
    // Only the key of the half that is held releases it.
    if (directionOfHalf(isLeftPad_, reverse(), upper) == currentMoveDirection_) releaseTouch();
}

void SplitSlewButtons::focusOutEvent(QFocusEvent* event)
{
    // The key's release event would go to whichever widget has the focus next, so a key hold must
    // end here.
    if (keyHeld_) releaseTouch();
    QWidget::focusOutEvent(event);
}

void SplitSlewButtons::hideEvent(QHideEvent* event)
{
    releaseAll();
    QWidget::hideEvent(event);
}

void SplitSlewButtons::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) releaseAll();
    QWidget::changeEvent(event);
}

bool SplitSlewButtons::event(QEvent* event)
{
    // A window that loses the focus, or a grab taken by a dialog, ends a press.
    switch (event->type()) {
    case QEvent::WindowDeactivate:
    case QEvent::UngrabMouse:
    case QEvent::TouchCancel: releaseAll(); break;
    default: break;
    }
    return QWidget::event(event);
}

// --- Drawing -----------------------------------------------------------------------------------

void SplitSlewButtons::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    const QRectF bounds(0, 0, w, h);
    const QRectF inset = bounds.adjusted(1, 1, -1, -1);
    QPainterPath whole, inner;
    whole.addRoundedRect(bounds, 8, 8);
    inner.addRoundedRect(inset, 8, 8);
    p.fillPath(whole, QColor(0, 0, 0, 204));
    p.fillPath(inner, fillColor);
    if (tiltModeActive()) p.fillPath(inner, highlightColor);
    p.setPen(QPen(strokeColor, 1));
    p.drawPath(inner);
    const QColor tint = kit::AppTheme::defaultTintColor();
    if (tiltToSlew()) {
        // The tilt glyph: a small phone outline with arrows to its four sides.
        const QRectF phone(w / 2 - 7, h / 2 - 11, 14, 22);
        p.setPen(QPen(tint, 2));
        p.drawRoundedRect(phone, 3, 3);
        return;
    }
    // The divider uses the stroke pen set above, so it comes before DrawArrow(), which sets its
    // own pen.
    p.drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
    const double shift = isLeftPad_ ? -2 : 2;
    const double x = (w - kArrowSize) / 2 + shift;
    DrawArrow(p, QRectF(x, 16, kArrowSize, kArrowSize), isLeftPad_ ? 2 : 0, tint);
    DrawArrow(p, QRectF(x, h - kArrowSize - 16, kArrowSize, kArrowSize), isLeftPad_ ? 3 : 1, tint);
    if (currentMoveDirection_ == 0) return;
    // Maps the held direction back to its half under the current reversal: on a reversed left pad,
    // 4 lights the lower half.
    const bool upper = currentMoveDirection_ == directionOfHalf(isLeftPad_, reverse(), true);
    p.setClipRect(upper ? QRectF(0, 0, w, h / 2) : QRectF(0, h / 2, w, h / 2));
    p.fillPath(whole, highlightColor);
}

}  // namespace app
