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
    if (color != background_) shape_ = QImage();
    background_ = color;
    update();
}

void StatusBar::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (shape_.size() != pixels || shape_.devicePixelRatio() != ratio) {
        // Filled on a transparent picture and drawn over the chart, the shape blends as if it
        // were filled there: a pixel the shape covers in part holds the colour scaled by its
        // coverage, which goes over the chart as the fill's own blending puts it.
        shape_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        shape_.setDevicePixelRatio(ratio);
        shape_.fill(Qt::transparent);
        QPainter fill(&shape_);
        fill.setRenderHint(QPainter::Antialiasing);
        fill.setPen(Qt::NoPen);
        fill.setBrush(background_);
        fill.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), shape_);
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
