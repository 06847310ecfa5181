/*
 * Both showing and closing a page rest on one walk up its parent widgets: where it meets a stack
 * the page is pushed or popped, otherwise it is presented modally or its window is closed.
 */
#include "SitePages.h"

#include "KVNavigationController.h"

#include <QSize>

namespace settings {

ui::NavigationController* StackOf(const QWidget* page)
{
    for (QWidget* up = page ? page->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

void ShowOnStackOf(QWidget* page, QWidget* from, const char* objectName)
{
    if (ui::NavigationController* stack = StackOf(from)) return stack->pushViewController(page);
    kit::KVNavigationController::presentModally(page, from ? from->window() : nullptr, objectName, nullptr,
                                                QSize(420, 560));
}

void PopOrClose(QWidget* page)
{
    ui::NavigationController* stack = StackOf(page);
    // Pops only when page is on top, since popping from below would remove another page.
    if (stack && stack->topViewController() == page && stack->popViewController()) return;
    if (QWidget* window = page->window(); window && window != page) window->close();
}

}  // namespace settings
