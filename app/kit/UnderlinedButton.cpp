/*
 * Draws a KVButton and, when switched on, a bar over it in the theme's tint.
 */
#include "UnderlinedButton.h"

#include "AppTheme.h"

#include <QPainter>

namespace kit {

UnderlinedButton::UnderlinedButton(const QString& title, QWidget* parent) : KVButton(title, parent) {}

void UnderlinedButton::setDrawUnderline(bool draw)
{
    drawUnderline_ = draw;
    update();
}

QRectF UnderlinedButton::underlineRect() const { return QRectF(30, height() - 5, width() - 60, 2); }

void UnderlinedButton::paintEvent(QPaintEvent* event)
{
    KVButton::paintEvent(event);
    // The insets take 60 points: at width 100 the bar is 40 wide, at 60 nothing remains.
    if (!drawUnderline_ || width() <= 60) return;
    QPainter painter(this);
    painter.fillRect(underlineRect(), AppTheme::defaultTintColor());
}

}  // namespace kit
