/*
 * Dresses a navigation stack for the theme and opens such stacks as secondary windows. Theme
 * colours go into one palette, which is given to the bar and to the labels found in it, so
 * colorize has to run again when the theme changes. The optional border is a child view laid over
 * the whole stack and resized along with it. Screens reach their stack by walking up the parent
 * chain.
 */
#include "KVNavigationController.h"

#include "AppTheme.h"
#include "BorderedView.h"
#include "DialogPlacement.h"
#include "KVViewController.h"
#include "Utility.h"

#include <QAction>
#include <QCoreApplication>

#include <QLabel>
#include <QToolBar>

namespace kit {

KVNavigationController::KVNavigationController(QWidget* root, QWidget* parent) : ui::NavigationController(root, parent)
{
    setProperty("kvController", true);
    navigationBar()->setAutoFillBackground(true);
    // Colours the bar at once, so a new stack needs no theme change before it looks right.
    colorize();
}

KVNavigationController* KVNavigationController::presentModally(QWidget* root, QWidget* parent, const char* objectName,
                                                               std::function<void()> done, QSize size)
{
    // The main window can be missing too, so the search below tests parent once more.
    if (!parent) parent = DialogPlacement::mainWindow();
    // The same screen presented again over the same window takes the place of the one shown.
    if (parent && objectName && *objectName)
        for (auto* shown : parent->findChildren<KVNavigationController*>(objectName, Qt::FindDirectChildrenOnly))
            if (shown->isWindow() && shown->isVisible()) shown->close();
    auto* stack = new KVNavigationController(root, parent);
    stack->setObjectName(objectName);
    DialogPlacement::makeSecondaryWindow(*stack, parent);
    // The window is named after the screen it opens with (untitled, the window system would show
    // the program's name); a caller may name it otherwise afterwards.
    if (root) stack->setWindowTitle(root->windowTitle());
    // Closing destroys the stack, so the pointer returned here must not be used after the window
    // has closed.
    stack->setAttribute(Qt::WA_DeleteOnClose);
    if (done) {
        // The button belongs to the window, whose bar shows it; it calls done for the root screen
        // while that screen lives.
        QAction* button = Utility::tintedDoneButtonWithTarget_action(stack, nullptr);
        QObject::connect(button, &QAction::triggered, root, [done = std::move(done)] { done(); });
        button->setText(QCoreApplication::translate("KVNavigationController", "Done"));
        button->setObjectName("doneButton");
        stack->navigationBar()->addAction(button);
    }
    stack->resize(size);
    stack->show();
    return stack;
}

void KVNavigationController::colorize()
{
    navbarTintColor_ = AppTheme::viewBackgroundColor();
    QPalette bar = navigationBar()->palette();
    bar.setColor(QPalette::Window, navbarTintColor_);
    bar.setColor(QPalette::Button, navbarTintColor_);
    const QColor title = AppTheme::isNightVision() ? QColor::fromRgbF(0.8f, 0, 0, 1) : QColor(Qt::white);
    bar.setColor(QPalette::WindowText, title);
    bar.setColor(QPalette::ButtonText, title);
    navigationBar()->setPalette(bar);
    // The palette is set on each label directly, so that a label which already has its own colours
    // changes as well.
    for (QLabel* label : navigationBar()->findChildren<QLabel*>()) label->setPalette(bar);
    update();
}

void KVNavigationController::setBordered(bool bordered)
{
    // border_ doubles as the on/off state: asking for the state already in force does nothing, so
    // a second setBordered(true) does not stack another view on the first.
    if (bordered && !border_) {
        border_ = new BorderedView(this);
        border_->setGeometry(rect());
        border_->raise();
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        border_->show();
    } else if (!bordered && border_) {
        delete border_;
        // bordered() and resizeEvent both test this pointer, so it must be null once the view is
        // deleted.
        border_ = nullptr;
    }
}

int KVNavigationController::supportedInterfaceOrientations() const
{
    // The top screen may be any widget; one that is not a KVViewController gives null here and so
    // allows all orientations.
    const auto* top = dynamic_cast<const KVViewController*>(topViewController());
    return top ? top->supportedInterfaceOrientations() : kAll;
}

void KVNavigationController::resizeEvent(QResizeEvent* event)
{
    ui::NavigationController::resizeEvent(event);
    if (border_) border_->setGeometry(rect());
}

void KVNavigationController::colorizeStackOf(QWidget* screen)
{
    // The walk starts at the parent, so a stack passed in as the screen does not colour itself. It
    // ends at the nearest stack, leaving outer ones alone, and does nothing when none is found.
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<KVNavigationController*>(up)) {
            stack->colorize();
            return;
        }
}

}  // namespace kit
