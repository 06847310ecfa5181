/*
 * Paints a panel around a separately set indicator widget; each paint works the panel out afresh
 * from the indicator's place at that moment.
 */
#include "KVActivityView.h"

#include <QPainter>
#include <QPainterPath>

namespace kit {

KVActivityView::KVActivityView(QWidget* parent) : QWidget(parent) {}

void KVActivityView::setActivityIndicator(QWidget* indicator)
{
    activityIndicator_ = indicator;
    update();
}

QRectF KVActivityView::backdropRect() const
{
    if (!activityIndicator_) return {};
    QRectF frame = activityIndicator_->geometry();
    // geometry() is relative to the indicator's own parent, so under another parent its origin is
    // carried through global coordinates into this view's.
    if (activityIndicator_->parentWidget() != this)
        frame.moveTopLeft(mapFromGlobal(activityIndicator_->mapToGlobal(QPointF(0, 0))));
    return frame.adjusted(-30, -30, 30, 30);
}

void KVActivityView::paintEvent(QPaintEvent* /*event*/)
{
    const QRectF backdrop = backdropRect();
    if (backdrop.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(backdrop, 8, 8);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.45f));
}

}  // namespace kit
