/*
 * Puts an event screen on an existing navigation stack or into a new modal one, and paints row
 * backgrounds for delegates. Opening and closing both find the stack by walking up the parents
 * with StackHolding, so a screen opened from a stacked one lands on the same stack.
 */
#include "EventScreens.h"

#include "KVNavigationController.h"
#include "NavigationController.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace events {

ui::NavigationController* StackHolding(QWidget* widget)
{
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

void PushOrPresent(QWidget* screen, QWidget* from, const char* objectName, QSize size)
{
    if (ui::NavigationController* stack = StackHolding(from)) {
        stack->pushViewController(screen);
        return;
    }
    // A menu shown as a pop-up closes once another window takes the mouse: the screen goes over
    // the window under it.
    QWidget* over = from ? from->window() : nullptr;
    // Qt::Popup contains the Qt::Window bit, so all its bits are compared; a plain non-zero test
    // would also skip ordinary windows.
    while (over && (over->windowFlags() & Qt::Popup) == Qt::Popup)
        over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
    kit::KVNavigationController::presentModally(
        screen, over, objectName, [screen] { DismissStackOf(screen); }, size);
}

void DismissStackOf(QWidget* screen)
{
    // A stack embedded in another widget is not a window and stays open.
    if (ui::NavigationController* stack = StackHolding(screen))
        if (stack->isWindow()) stack->close();
}

void PaintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    QStyleOptionViewItem plain = option;
    plain.index = index;
    plain.text.clear();
    plain.icon = QIcon();
    // Works on the copy; the caller's option keeps its text.
    plain.features &= ~QStyleOptionViewItem::HasDisplay;
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, view);
}

}  // namespace events
