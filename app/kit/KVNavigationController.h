// The navigation stack every screen stack is shown in: the bar in the theme's view background
// with a white title (dim red in night vision), and an optional rounded border over it.
#pragma once

#include "NavigationController.h"

#include <QColor>
#include <QSize>

#include <functional>

namespace kit {

class BorderedView;

class KVNavigationController : public ui::NavigationController {
public:
    explicit KVNavigationController(QWidget* root, QWidget* parent = nullptr);

    // A new stack with root as its screen, presented over parent (the main window when null) as
    // a secondary window that stays above it without blocking it and is deleted when it closes; a
    // stack of the same object name shown over the same parent closes first. With a done action,
    // a Done button on the right of its bar calls it. The stack is shown at the given size.
    static KVNavigationController* presentModally(QWidget* root, QWidget* parent, const char* objectName,
                                                  std::function<void()> done, QSize size);

    // Paints the bar for the current theme; screens call it after a theme change.
    void colorize();
    // Colorizes the stack that holds the screen, when there is one.
    static void colorizeStackOf(QWidget* screen);
    const QColor& navbarTintColor() const { return navbarTintColor_; }
    bool bordered() const { return border_ != nullptr; }
    void setBordered(bool bordered);
    BorderedView* borderView() const { return border_; }
    // The orientations of the top screen (all when it does not say).
    int supportedInterfaceOrientations() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor navbarTintColor_;
    BorderedView* border_ = nullptr;
};

}  // namespace kit
