// How the help screens put a screen in front: on the navigation stack the screen from which it
// is opened sits on, or, without one, in a stack of its own presented over that screen's window.
#pragma once

class QWidget;

namespace ui {
class NavigationController;
}

namespace help {

// The stack that holds the screen, or null.
ui::NavigationController* StackOf(QWidget* screen);
// Pushes the screen on from's stack, else presents it (with Done) over from's window.
void ShowScreen(QWidget* from, QWidget* screen);
// Closes the presented stack that holds the screen (or the screen's window).
void DismissScreen(QWidget* screen);

}  // namespace help
