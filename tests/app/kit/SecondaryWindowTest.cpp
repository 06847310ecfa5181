// Screens presented over the main window are secondary windows of it: of a dialog type, so that
// the window system marks them transient for the main window and keeps them above it, and they
// block nothing (the main window still takes a click while one is shown). A parentless
// presentation goes over the main window, the same screen presented twice over the same window
// replaces the first rather than piling up, and Escape closes the screen.
#include "DialogPlacement.h"
#include "KitTestSupport.h"
#include "KVNavigationController.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

class SecondaryWindow : public kittest::ThemedTest {};

TEST_F(SecondaryWindow, APresentedScreenIsTransientForTheMainWindowAndBlocksNothing)
{
    QMainWindow main;
    auto* button = new QPushButton("Night", &main);
    main.setCentralWidget(button);
    main.resize(400, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    struct Case {
        const char* name;
        QWidget* parent;
    };
    for (const Case& c : {Case{"overTheCentralWidget", button}, Case{"withoutParent", nullptr}}) {
        SCOPED_TRACE(c.name);
        QPointer<kit::KVNavigationController> stack =
            kit::KVNavigationController::presentModally(new QLabel("Tonight"), c.parent, c.name, {}, QSize(200, 150));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.data()));
        EXPECT_TRUE(stack->isWindow());
        EXPECT_EQ(stack->windowType(), Qt::Dialog);
        EXPECT_EQ(stack->windowModality(), Qt::NonModal);
        ASSERT_NE(stack->windowHandle(), nullptr);
        EXPECT_EQ(stack->windowHandle()->transientParent(), main.windowHandle());
        const int before = clicks;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, before + 1) << "the main window answers while the screen is shown";
        EXPECT_TRUE(stack->isVisible());

        // The same screen again over the same window takes the first one's place.
        QPointer<kit::KVNavigationController> again =
            kit::KVNavigationController::presentModally(new QLabel("Tonight"), c.parent, c.name, {}, QSize(200, 150));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(stack.isNull());
        ASSERT_FALSE(again.isNull());
        EXPECT_TRUE(again->isVisible());
        // Escape closes the screen, never the main window.
        QTest::keyClick(again.data(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(again.isNull());
        EXPECT_TRUE(main.isVisible());
    }
}

// A window is named after the screen it opens with, never left to the window system's default
// (the program's name).
TEST_F(SecondaryWindow, AWindowIsNamedAfterItsScreen)
{
    auto* screen = new QLabel("Events");
    screen->setWindowTitle("Events");
    QPointer<kit::KVNavigationController> stack =
        kit::KVNavigationController::presentModally(screen, nullptr, "namedStack", {}, QSize(200, 150));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->windowTitle(), "Events");
    delete stack.data();
}

}  // namespace
