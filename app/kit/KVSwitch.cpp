/*
 * Draws a checkable button as a sliding switch: the checked state picks the track colour and the
 * thumb's side. colorize stores the theme's colours, and painting adds the night vision and
 * disabled variants.
 */
#include "KVSwitch.h"

#include "AppTheme.h"
#include "KitAccessibility.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

KVSwitch::KVSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    colorize();
}

void KVSwitch::colorize()
{
    if (AppTheme::isNightVision()) {
        // No filled area brighter than the theme's darkest text: on is a track of that red under a
        // dark thumb, off a dark track under a thumb of that red.
        thumbTint_ = QColor::fromRgbF(0.4f, 0, 0);
        onTint_ = QColor::fromRgbF(0.4f, 0, 0);
    } else {
        // An empty thumb tint is painted white.
        thumbTint_.reset();
        onTint_ = AppTheme::themeHighlightColor();
    }
    update();
}

void KVSwitch::setOnTintColor(const QColor& color)
{
    onTint_ = color;
    update();
}

void KVSwitch::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const bool night = AppTheme::isNightVision();
    QColor off = night ? QColor::fromRgbF(0.12f, 0, 0) : QColor(80, 80, 84);
    QColor fill = isChecked() ? onTint_ : off;
    // A disabled switch keeps its position and colours but is drawn partly transparent, the track
    // here and the thumb below.
    if (!isEnabled()) fill.setAlphaF(0.5f);
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, fill);
    // Leaves 2 pixels around the thumb: at a height of 30 the track is 28 high and the thumb 24
    // across.
    const double d = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    // In night vision the stored thumb tint equals the on tint, so a checked switch needs this
    // darker thumb to stand out from its track.
    QColor thumb = night && isChecked() ? QColor::fromRgbF(0.08f, 0, 0) : thumbTint_.value_or(QColor(Qt::white));
    if (!isEnabled()) thumb.setAlphaF(0.6f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (KitAccessibility::showsFocusRing(*this))
        KitAccessibility::drawFocusRing(painter, QRectF(rect()), height() / 2.0);
}

void KVSwitch::keyPressEvent(QKeyEvent* event)
{
    // Keys that clickOnEnter does not take go to the base class, which handles Space.
    if (!KitAccessibility::clickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

}  // namespace kit
