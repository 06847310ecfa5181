// A navigation stack of screens: a bar with the back action and the top screen's title (its
// windowTitle) over a QStackedWidget that shows the top screen. Pushing puts a screen on top;
// the back action (the bar's button, the Back key, Alt+Left) pops it, which deletes it, and is
// enabled only above the root screen. The bar follows the top screen's title when it changes.
// The stack owns its screens. Screens put actions of their own in the bar while they are shown: a
// screen that leaves the stack (popped, replaced, or with the stack when it is deleted) is hidden
// first and its actions are taken out of the bar, so that the bar never holds an action of a
// deleted screen and a deleted window never touches one.
#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QStackedWidget;
class QToolBar;

namespace ui {

class NavigationController : public QWidget {
public:
    explicit NavigationController(QWidget* root, QWidget* parent = nullptr);
    ~NavigationController() override;
    NavigationController(const NavigationController&) = delete;
    NavigationController& operator=(const NavigationController&) = delete;

    void pushViewController(QWidget* screen);
    // Pops the top screen unless it is the root; false at the root.
    bool popViewController();
    void popToRootViewController();
    // Replaces the whole stack by one screen (the screens it held are deleted).
    void setRootViewController(QWidget* screen);
    QWidget* topViewController() const;
    QWidget* rootViewController() const;
    int depth() const;
    // The screen at a level of the stack (0: the root), or null.
    QWidget* viewControllerAt(int level) const;
    QAction* backAction() const { return back_; }
    // The bar holds the back button, the title and actions a screen adds.
    QToolBar* navigationBar() const { return bar_; }
    // A screen that offers its own way out (Cancel, Close) hides the bar's Back button while it is
    // on top, so that two buttons do not stand for the same step.
    static void setHidesBackButton(QWidget* screen, bool hides);

private:
    void stackChanged();
    // Takes the screen out of the stack (which hides it) and its actions out of the bar.
    void release(QWidget* screen);
    void watchTitle(QWidget* screen);

    QStackedWidget* stack_;
    QToolBar* bar_;
    QAction* back_;
    QLabel* title_;
};

}  // namespace ui
