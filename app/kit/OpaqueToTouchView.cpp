/*
 * Ends mouse, touch and wheel events at this widget by accepting them in event(), and offers
 * subclasses a rounded background to paint.
 */
#include "OpaqueToTouchView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

OpaqueToTouchView::OpaqueToTouchView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoMousePropagation);
    // Without this attribute Qt does not deliver touch events to the widget.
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
    // Returning here bypasses QWidget::event, so handlers such as mousePressEvent are not called
    // for these events.
    case QEvent::Wheel: event->accept(); return true;
    default: return QWidget::event(event);
    }
}

void OpaqueToTouchView::paintRoundedBackground(QPainter& painter, const QColor& color) const
{
    constexpr double kCornerRadius = 8;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(rounded, color);
}

}  // namespace kit
