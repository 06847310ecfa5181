#include "OpaqueToTouchView.h"

#include <QEvent>

namespace kit {

OpaqueToTouchView::OpaqueToTouchView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setAttribute(Qt::WA_AcceptTouchEvents);
}

bool OpaqueToTouchView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Wheel: event->accept(); return true;
    default: return QWidget::event(event);
    }
}

}  // namespace kit
