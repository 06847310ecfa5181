/*
 * Finds the navigation stack around a help screen by climbing its parent widgets, and lets that
 * answer decide both how a new screen is shown (pushed or presented) and what is closed when one
 * is dismissed.
 */
#include "HelpNavigation.h"

#include "KVNavigationController.h"

#include <QSize>
#include <QWidget>

namespace help {

ui::NavigationController* StackOf(QWidget* screen)
{
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

void ShowScreen(QWidget* from, QWidget* screen)
{
    if (ui::NavigationController* stack = StackOf(from)) {
        stack->pushViewController(screen);
        return;
    }
    kit::KVNavigationController::presentModally(
        screen, from ? from->window() : nullptr, "helpStack", [screen] { DismissScreen(screen); }, QSize(640, 720));
}

void DismissScreen(QWidget* screen)
{
    // The outermost stack is the presented one.
    ui::NavigationController* outer = nullptr;
    // Each round searches above the stack just found, so with nested stacks the last one kept is
    // the outermost.
    for (ui::NavigationController* stack = StackOf(screen); stack; stack = StackOf(stack)) outer = stack;
    if (outer)
        outer->close();
    else if (screen)
        screen->window()->close();
}

}  // namespace help
