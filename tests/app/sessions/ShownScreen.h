// The screen of a kind that is on show, as the user finds it after an action opened it.
#pragma once

#include <QApplication>
#include <QWidget>

namespace sessionstest {

// The last visible widget of the class, or null.
template <class Screen>
Screen* ShownScreen()
{
    Screen* shown = nullptr;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* screen = dynamic_cast<Screen*>(widget); screen && screen->isVisible()) shown = screen;
    return shown;
}

}  // namespace sessionstest
