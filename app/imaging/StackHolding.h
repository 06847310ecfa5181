// The navigation stack holding a widget (the widget itself or one of its parents), onto which the
// imaging screens push the screens they open; null outside a stack.
#pragma once

#include <NavigationController.h>

#include <QWidget>

namespace app {

inline ui::NavigationController* StackHolding(QWidget* widget)
{
    for (QWidget* up = widget; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

}  // namespace app
