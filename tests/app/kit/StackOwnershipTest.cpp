// A window that holds a navigation stack goes away directly (deleted, not through its Done): the
// actions its screens put in the stack's bar, and the Done button of a presented stack, are taken
// out before anything is deleted, so that neither the bar nor a screen touches a deleted action
// and Qt warns of nothing. The screens here add their own action to the bar while shown and take
// it out when hidden, as the application's screens do.
#include "KitTestSupport.h"
#include "KVNavigationController.h"
#include "KVViewController.h"
#include "QtWarnings.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

ui::NavigationController* StackOf(QWidget* screen)
{
    for (QWidget* up = screen ? screen->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* stack = dynamic_cast<ui::NavigationController*>(up)) return stack;
    return nullptr;
}

// A screen with an action of its own in the bar of the stack that shows it.
class ScreenWithBarAction : public kit::KVViewController {
public:
    explicit ScreenWithBarAction(const QString& title) : action_(new QAction(title + " action", this))
    {
        setWindowTitle(title);
    }
    QAction* action() const { return action_; }

protected:
    void showEvent(QShowEvent* event) override
    {
        kit::KVViewController::showEvent(event);
        if (ui::NavigationController* stack = StackOf(this)) stack->navigationBar()->addAction(action_);
    }
    void hideEvent(QHideEvent* event) override
    {
        if (ui::NavigationController* stack = StackOf(this)) stack->navigationBar()->removeAction(action_);
        kit::KVViewController::hideEvent(event);
    }

private:
    QAction* action_;
};

class StackOwnership : public kittest::ThemedTest {
protected:
    void SetUp() override
    {
        kittest::ThemedTest::SetUp();
        warnings.heard().clear();
    }
    qtwarnings::QtWarnings warnings{&qtwarnings::IsProgramWarning};
};

TEST_F(StackOwnership, APresentedStackDeletedDirectlyTouchesNoDeletedAction)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    int doneCalls = 0;
    for (const bool pushed : {false, true}) {
        SCOPED_TRACE(pushed ? "a second screen pushed" : "the root screen alone");
        auto* root = new ScreenWithBarAction("Root");
        QPointer<ScreenWithBarAction> watchedRoot(root);
        QPointer<kit::KVNavigationController> stack = kit::KVNavigationController::presentModally(
            root, &owner, "ownedStack", [&doneCalls] { ++doneCalls; }, QSize(320, 240));
        QApplication::processEvents();
        QPointer<QAction> watchedDone;
        for (QAction* action : stack->navigationBar()->actions())
            if (action->objectName() == "doneButton") watchedDone = action;
        ASSERT_FALSE(watchedDone.isNull());
        QPointer<ScreenWithBarAction> top;
        if (pushed) {
            top = new ScreenWithBarAction("Pushed");
            stack->pushViewController(top);
            QApplication::processEvents();
            EXPECT_TRUE(stack->navigationBar()->actions().contains(top->action()));
            EXPECT_FALSE(stack->navigationBar()->actions().contains(root->action()));
        } else {
            EXPECT_TRUE(stack->navigationBar()->actions().contains(root->action()));
        }
        delete stack.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watchedRoot.isNull());
        EXPECT_TRUE(top.isNull());
        EXPECT_TRUE(watchedDone.isNull()) << "the Done button goes with its window";
    }
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(warnings.heard(), std::vector<std::string>{});
}

// The Done button still ends the presented stack's root screen, and does nothing once that screen
// was replaced (the window's Done belongs to the window, the call to the screen).
TEST_F(StackOwnership, DoneCallsTheRootScreenOnlyWhileItLives)
{
    QWidget owner;
    int doneCalls = 0;
    auto* root = new ScreenWithBarAction("Root");
    QPointer<kit::KVNavigationController> stack = kit::KVNavigationController::presentModally(
        root, &owner, "ownedStack", [&doneCalls] { ++doneCalls; }, QSize(320, 240));
    QPointer<QAction> done;
    for (QAction* action : stack->navigationBar()->actions())
        if (action->objectName() == "doneButton") done = action;
    ASSERT_FALSE(done.isNull());
    done->trigger();
    EXPECT_EQ(doneCalls, 1);
    stack->setRootViewController(new ScreenWithBarAction("Other"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(done.isNull()) << "the window keeps its Done when its root screen is replaced";
    EXPECT_TRUE(stack->navigationBar()->actions().contains(done.data()));
    done->trigger();
    EXPECT_EQ(doneCalls, 1);
    delete stack.data();
    QApplication::processEvents();
    EXPECT_EQ(warnings.heard(), std::vector<std::string>{});
}

// A window (a dialog) that holds a stack in its layout, deleted while its screens are shown; and a
// screen deleted directly while its stack lives leaves no action of its in the bar.
TEST_F(StackOwnership, AWindowHoldingAStackAndAScreenDeletedInsideOne)
{
    auto* window = new QWidget;
    auto* root = new ScreenWithBarAction("Root");
    auto* stack = new kit::KVNavigationController(root);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(stack);
    window->resize(320, 240);
    window->show();
    QApplication::processEvents();
    auto* pushed = new ScreenWithBarAction("Pushed");
    stack->pushViewController(pushed);
    QApplication::processEvents();
    QPointer<QToolBar> bar(stack->navigationBar());
    QAction* pushedAction = pushed->action();
    delete pushed;
    QApplication::processEvents();
    ASSERT_FALSE(bar.isNull());
    EXPECT_FALSE(bar->actions().contains(pushedAction));
    EXPECT_EQ(stack->topViewController(), root);
    QPointer<ScreenWithBarAction> watchedRoot(root);
    delete window;
    QApplication::processEvents();
    EXPECT_TRUE(watchedRoot.isNull());
    EXPECT_EQ(warnings.heard(), std::vector<std::string>{});
}

}  // namespace
