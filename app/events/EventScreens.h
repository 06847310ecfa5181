// How the event screens open one another: pushed onto the navigation stack that holds the screen
// they come from, or, outside a stack, as the root of a new stack over that screen's window.
#pragma once

#include <QSize>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QStyledItemDelegate;
class QWidget;

namespace ui {
class NavigationController;
}

namespace events {

// The navigation stack holding the widget (itself or one of its parents); null outside one.
ui::NavigationController* StackHolding(QWidget* widget);
// Pushes the screen onto from's stack, or presents it in a new stack of the size over from's
// window (objectName names that stack); the new stack's Done closes it.
void PushOrPresent(QWidget* screen, QWidget* from, const char* objectName, QSize size = QSize(480, 760));
// Closes the stack that holds the screen when it was presented (its Done).
void DismissStackOf(QWidget* screen);
// Paints a list row's background and selection as the view's style does, without its text, for
// delegates that draw the row's texts themselves.
void PaintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

}  // namespace events
