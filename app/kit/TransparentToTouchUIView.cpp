/*
 * Passes mouse events on to another widget. A press picks the target by hit-testing the parent and
 * stores it in hitView_; every handler then ends in forward(), which sends that target a copy of
 * the event, so later events depend on the press having run first.
 */
#include "TransparentToTouchUIView.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace kit {

TransparentToTouchUIView::TransparentToTouchUIView(QWidget* parent) : QWidget(parent) {}

void TransparentToTouchUIView::mousePressEvent(QMouseEvent* event)
{
    hitView_ = nullptr;
    if (QWidget* parent = parentWidget()) {
        // Hit-testing skips widgets that are transparent for the mouse, this one included.
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        QWidget* hit = parent->childAt(mapToParent(event->position().toPoint()));
        // Switched back at once, or this view would itself stop getting mouse events.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        hitView_ = hit ? hit : nullptr;
    }
    forward(event);
}

void TransparentToTouchUIView::mouseMoveEvent(QMouseEvent* event) { forward(event); }

void TransparentToTouchUIView::mouseReleaseEvent(QMouseEvent* event) { forward(event); }

void TransparentToTouchUIView::mouseDoubleClickEvent(QMouseEvent* event) { forward(event); }

void TransparentToTouchUIView::forward(QMouseEvent* event)
{
    if (!hitView_) {
        event->ignore();
        return;
    }
    // The copy needs the position in the target's own coordinates; going through the global
    // position works at any nesting depth.
    const QPointF local = hitView_->mapFromGlobal(event->globalPosition());
    QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers(), event->pointingDevice());
    QCoreApplication::sendEvent(hitView_, &copy);
    event->accept();
}

}  // namespace kit
