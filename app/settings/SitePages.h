// What the site screens share: the navigation stack a page sits on, and showing a page on it (or,
// when there is none, in a stack of its own presented over the window).
#pragma once

class QWidget;

namespace ui {
class NavigationController;
}

namespace settings {

ui::NavigationController* StackOf(const QWidget* page);
void ShowOnStackOf(QWidget* page, QWidget* from, const char* objectName);
// Pops page off its stack; closes its window when it is the stack's root or on no stack.
void PopOrClose(QWidget* page);

}  // namespace settings
