#include "TouchableView.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace kit {

TouchableView::TouchableView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_NoMousePropagation);
}

bool TouchableView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        if (const auto reported = delegate.lock()) {
            auto& pointer = static_cast<QPointerEvent&>(*event);
            reported->touchesEnded_withEvent_inView(pointer.points(), pointer, *this);
        }
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchCancel: event->accept(); return true;
    default: return QWidget::event(event);
    }
}

}  // namespace kit
