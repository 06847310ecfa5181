/*
 * Sets up a black bar once, at construction, with dark red for its buttons if night vision is on
 * then, and asks the theme again at each paint before laying the translucent red fill.
 */
#include "KVToolbar.h"

#include "AppTheme.h"

#include <QPainter>

namespace kit {

KVToolbar::KVToolbar(QWidget* parent) : QToolBar(parent) { kvToolbarCommonInit(); }

void KVToolbar::kvToolbarCommonInit()
{
    setAutoFillBackground(true);
    QPalette bar = palette();
    bar.setColor(QPalette::Window, Qt::black);
    if (AppTheme::isNightVision()) bar.setColor(QPalette::Button, QColor::fromRgbF(0.3f, 0, 0, 1));
    setPalette(bar);
}

void KVToolbar::paintEvent(QPaintEvent* event)
{
    QToolBar::paintEvent(event);
    if (!AppTheme::isNightVision()) return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.1f, 0, 0, 0.8f));
}

}  // namespace kit
