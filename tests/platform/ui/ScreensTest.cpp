// The phone toolkit's notions on Qt, driven with Qt Test on the offscreen platform: the
// navigation stack pushes screens and goes back with its back action (button and key), and a
// screen's picture (QWidget::grab) is written as PNG with what the screen shows.
#include "NavigationController.h"
#include "ScreenPicture.h"

#include "TestApplication.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>

namespace {

using uitest::TestApplication;

QWidget* Screen(const char* title)
{
    auto* screen = new QLabel(title);
    screen->setWindowTitle(title);
    return screen;
}

TEST(NavigationController, PushesScreensAndGoesBackToTheRoot)
{
    TestApplication();
    ui::NavigationController navigation(Screen("Settings"));
    navigation.resize(320, 240);
    navigation.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigation));
    EXPECT_EQ(navigation.depth(), 1);
    EXPECT_FALSE(navigation.backAction()->isEnabled()) << "nothing to go back to at the root";
    EXPECT_FALSE(navigation.backAction()->isVisible()) << "nor a Back button";
    EXPECT_FALSE(navigation.popViewController());

    QPointer<QWidget> display = Screen("Display");
    navigation.pushViewController(display);
    navigation.pushViewController(Screen("Stars"));
    EXPECT_EQ(navigation.depth(), 3);
    EXPECT_EQ(navigation.topViewController()->windowTitle(), "Stars");
    EXPECT_TRUE(navigation.topViewController()->isVisible());
    EXPECT_FALSE(display->isVisible());
    EXPECT_TRUE(navigation.backAction()->isEnabled());
    EXPECT_TRUE(navigation.backAction()->isVisible());

    // The bar's back button, then the Back key sequence (Alt+Left here).
    auto* back = qobject_cast<QToolButton*>(navigation.navigationBar()->widgetForAction(navigation.backAction()));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(navigation.topViewController(), display.data());
    EXPECT_TRUE(display->isVisible());
    navigation.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigation));
    navigation.setFocus();
    QTest::keyClick(&navigation, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigation.depth(), 1);
    EXPECT_EQ(navigation.topViewController(), navigation.rootViewController());
    // A popped screen is deleted once the event that popped it is done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(display.isNull());

    navigation.pushViewController(Screen("A"));
    navigation.pushViewController(Screen("B"));
    navigation.popToRootViewController();
    EXPECT_EQ(navigation.depth(), 1);
    EXPECT_FALSE(navigation.backAction()->isEnabled());
    EXPECT_FALSE(navigation.backAction()->isVisible());
}

// A screen that retitles itself after it was pushed (a wizard step learning its step count) is
// shown with its new title; a screen underneath retitles unseen until it comes back on top.
TEST(NavigationController, BarFollowsTheTopScreensTitle)
{
    TestApplication();
    ui::NavigationController navigation(Screen("Presets"));
    auto* title = navigation.navigationBar()->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    QWidget* below = Screen("Step 2");
    navigation.pushViewController(below);
    QWidget* top = Screen("Step 3");
    navigation.pushViewController(top);
    top->setWindowTitle("Step 3 of 4");
    EXPECT_EQ(title->text(), "Step 3 of 4");
    below->setWindowTitle("Step 2 of 4");
    EXPECT_EQ(title->text(), "Step 3 of 4");
    navigation.popViewController();
    EXPECT_EQ(title->text(), "Step 2 of 4");
}

TEST(ScreenPicture, WritesWhatTheScreenShows)
{
    TestApplication();
    QWidget screen;
    screen.resize(60, 40);
    screen.setAutoFillBackground(true);
    QPalette palette = screen.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    screen.setPalette(palette);
    auto* patch = new QWidget(&screen);
    patch->setGeometry(10, 10, 20, 10);
    patch->setAutoFillBackground(true);
    palette.setColor(QPalette::Window, QColor(20, 220, 60));
    patch->setPalette(palette);

    const std::string path = ZENITHARA_TEST_OUTPUT_DIR "/screen-picture.png";
    std::filesystem::remove(path);
    std::string error;
    ASSERT_TRUE(ui::ScreenPicture::write(screen, path, &error)) << error;
    QImage written(QString::fromStdString(path));
    ASSERT_EQ(written.size(), QSize(60, 40));
    EXPECT_EQ(written.pixelColor(2, 2), QColor(200, 30, 40));
    EXPECT_EQ(written.pixelColor(15, 15), QColor(20, 220, 60)) << "children as shown";
    EXPECT_FALSE(ui::ScreenPicture::write(screen, "/proc/no-such-folder/picture.png", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
