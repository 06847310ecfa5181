// The chart screen in the program's main window under a real window system (ctest runs this under
// Xvfb): the OpenGL chart widget inside the chart screen, the read-outs over it for the place and
// time given on the command line, narrow and wide, by day and in night vision. The pictures go to
// build/pictures/chart-screen-window/. Skips without a display.
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartWindow.h"
#include "KVLabel.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QScreen>
#include <QTest>

namespace {

TEST(ChartScreenWindow, ReadOutsOverTheLiveChart)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) GTEST_SKIP() << why;
    appfixture::UseProgramBundle();
    fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
    fnd::UserDefaults::standard().setBool("DisplayLocationAndDate", true);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(
        program.open(1000, 640, [&](ui::GLWidget* chart) { return screen = new app::ChartScreen(nullptr, chart); }));
    ui::MainWindow* window = program.window.get();
    {
        ASSERT_NO_FATAL_FAILURE(program.launch(
            {"--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35", "--fov", "60", "--center", "83.8,-5"}));
        app::ZenitharaAppDelegate& delegate = *program.delegate;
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
            // What the X server shows is the window's own picture: the chart with the read-outs
            // and the translucent toolbar over it.
            const QImage shown =
                window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(shown.size(), drawn.size());
            int differing = 0;
            for (int y = 0; y < shown.height(); y += 2)
                for (int x = 0; x < shown.width(); x += 2)
                    if (shown.pixel(x, y) != drawn.pixel(x, y)) ++differing;
            EXPECT_EQ(differing, 0) << shot.name << ": the window on screen differs from its picture";
            std::string error;
            EXPECT_TRUE(ui::ScreenPicture::write(
                *window, std::string(ZENITHARA_BINARY_DIR "/pictures/chart-screen-window/") + shot.name + ".png",
                &error))
                << error;
        }
        screen->setController(nullptr);
        program.delegate.reset();
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    fnd::UserDefaults::standard().removeObjectForKey("DisplayLocationAndDate");
}

}  // namespace
