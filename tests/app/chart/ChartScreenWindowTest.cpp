// The chart screen in the program's main window under a real window system (ctest runs this under
// Xvfb): the OpenGL chart widget inside the chart screen, the read-outs over it for the place and
// time given on the command line, narrow and wide, by day and in night vision. The pictures go to
// build/pictures/chart-screen-window/. Skips without a display.
#include "AppBridge.h"
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "GLWidget.h"
#include "KVLabel.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>

#include <filesystem>

namespace {

TEST(ChartScreenWindow, ReadOutsOverTheLiveChart)
{
    if (!ui::Application::hasDisplay()) GTEST_SKIP() << "no display (the Xvfb run covers this)";
    appfixture::QtTestApplication();
    std::string why;
    if (!ui::Application::canShowOpenGLWidgets(&why)) GTEST_SKIP() << why;
    const bool built = std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat");
    app::SetExecutablePath(built ? ZENITHARA_BINARY_DIR "/zenithara" : ZENITHARA_SOURCE_DIR "/resources/zenithara");
    fnd::RunLoop::main().useVirtualClock();
    fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
    fnd::UserDefaults::standard().setBool("DisplayLocationAndDate", true);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

    auto window = std::make_unique<ui::MainWindow>();
    auto* chart = new ui::GLWidget;
    auto* screen = new app::ChartScreen(nullptr, chart);
    window->setCentralWidget(screen);
    window->resize(1000, 640);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->isValid(); }, 5000));
    {
        const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat",  "48.85", "--lon", "2.35",
                              "--fov",     "60",     "--center",          "83.8,-5"};
        app::LaunchOptions options;
        ASSERT_TRUE(app::LaunchOptions::Parse(11, argv, &options, &why)) << why;
        app::ZenitharaAppDelegate delegate;
        delegate.launch(chart->window(), options);
        delegate.connectWindow(*window, *chart);
        screen->setController(delegate.chartViewController());
        fnd::RunLoop::main().runFor(1);
        const struct {
            const char* name;
            int w, h;
            bool night;
        } shots[] = {{"wide-day", 1000, 640, false}, {"narrow-night", 420, 740, true}};
        for (const auto& shot : shots) {
            kit::AppTheme::setAppTheme(shot.night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
            screen->adjustColorScheme();
            window->resize(shot.w, shot.h);
            QTest::qWait(50);
            fnd::RunLoop::main().runFor(0.2);
            delegate.chartView()->drawImmediately(true);
            QCoreApplication::processEvents();
            EXPECT_EQ(screen->chartWidget()->geometry(), screen->rect()) << shot.name;
            EXPECT_TRUE(screen->fovLabel()->text().contains("°")) << screen->fovLabel()->text().toStdString();
            EXPECT_FALSE(screen->locationLabel()->text().isEmpty());
            EXPECT_FALSE(screen->toolbar()->visibleTags().empty());
            std::string error;
            EXPECT_TRUE(ui::ScreenPicture::write(
                *window, std::string(ZENITHARA_BINARY_DIR "/pictures/chart-screen-window/") + shot.name + ".png",
                &error))
                << error;
        }
        screen->setController(nullptr);
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    fnd::UserDefaults::standard().removeObjectForKey("DisplayLocationAndDate");
}

}  // namespace
