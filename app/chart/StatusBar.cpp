#include "StatusBar.h"

#include "AppTheme.h"

#include <QMouseEvent>
#include <QPainter>

namespace app {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), background_(kit::AppTheme::viewBackgroundColor())
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatusBar::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
}

void StatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

void StatusBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

void StatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    const double x = event->position().x(), w = width();
    if (x < w / 3) {
        if (onLeftThird) onLeftThird();
    } else if (x > 2 * w / 3) {
        if (onRightThird) onRightThird();
    } else if (onMiddle) {
        onMiddle();
    }
}

}  // namespace app
