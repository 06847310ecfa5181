#include "DraggableView.h"

#include <QMouseEvent>

#include <cmath>

namespace kit {

namespace {

// The value rounded to single precision. The float is stored through a volatile: with both
// deltas converted side by side, g++ 12's vectoriser at -O2 drops the double-float-double round
// trip and the step comes out unrounded.
double RoundToSingle(double value)
{
    volatile float single = static_cast<float>(value);
    return single;
}

}  // namespace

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
    const double dx = RoundToSingle(locationInParent.x() - lastTouch_.x());
    const double dy = RoundToSingle(locationInParent.y() - lastTouch_.y());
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
