#include "DraggableView.h"

#include <QMouseEvent>

#include <cmath>

namespace kit {

DraggableView::DraggableView(QWidget* parent) : QWidget(parent) {}

void DraggableView::touchesBegan(QPointF locationInParent)
{
    // A move from outside (a layout, the program) sets the position; drags keep their fractions.
    if (pos() != QPoint(static_cast<int>(std::lround(position_.x())), static_cast<int>(std::lround(position_.y())))) {
        position_ = pos();
    }
    lastTouch_ = locationInParent;
}

void DraggableView::touchesMoved(QPointF locationInParent)
{
    const auto dx = static_cast<float>(locationInParent.x() - lastTouch_.x());
    const auto dy = static_cast<float>(locationInParent.y() - lastTouch_.y());
    const QPointF moved = position_ + QPointF(dx, dy);
    lastTouch_ = locationInParent;
    move(qRound(moved.x()), qRound(moved.y()));
    position_ = moved;
}

void DraggableView::mousePressEvent(QMouseEvent* event)
{
    touchesBegan(mapToParent(event->position()));
    event->accept();
}

void DraggableView::mouseMoveEvent(QMouseEvent* event)
{
    touchesMoved(mapToParent(event->position()));
    event->accept();
}

void DraggableView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

}  // namespace kit
