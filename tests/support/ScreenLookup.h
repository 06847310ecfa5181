// Finding the program's screens in its windows: the screens' classes have no meta-objects of
// their own (findChild would take any widget), so the lookups go by the C++ type.
#pragma once

#include "NavigationController.h"

#include <QApplication>
#include <QWidget>

namespace screenlookup {

// The first screen of that class in any window; null when none is open.
template <typename T>
T* FindScreen()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* screen = dynamic_cast<T*>(widget)) return screen;
    return nullptr;
}

// The navigation stack that holds the screen; null when none does.
inline ui::NavigationController* StackOf(QWidget* screen)
{
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

}  // namespace screenlookup
