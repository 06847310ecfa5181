// The second chart screen that views a settings document, in the program's window under a real
// window system (ctest runs this under Xvfb): the preview's chart takes the document's field,
// place and switches while the main chart, the current controller and the current settings
// document stay as they were; Done closes it. Pictures by day and in night vision go to
// build/pictures/view-settings-chart/. Skips without a display.
#include "AppBridge.h"
#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Files.h"
#include "GLWidget.h"
#include "KVNavigationController.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "NightVisionPicture.h"
#include "QtTestApplication.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "Utility.h"
#include "ViewSettingsChartScreen.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <filesystem>

namespace {

constexpr double kDegree = 0.017453292519943295;

TEST(ViewSettingsChartWindow, APreviewShowsTheDocumentAndLeavesTheMainChartAlone)
{
    if (!ui::Application::hasDisplay()) GTEST_SKIP() << "no display (the Xvfb run covers this)";
    appfixture::QtTestApplication();
    std::string why;
    if (!ui::Application::canShowOpenGLWidgets(&why)) GTEST_SKIP() << why;
    const bool built = std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/Stars.skydat");
    app::SetExecutablePath(built ? ZENITHARA_BINARY_DIR "/zenithara" : ZENITHARA_SOURCE_DIR "/resources/zenithara");
    fnd::RunLoop::main().useVirtualClock();
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

    auto window = std::make_unique<ui::MainWindow>();
    auto* chart = new ui::GLWidget;
    window->setCentralWidget(chart);
    window->resize(800, 500);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->isValid(); }, 5000));

    const char* argv[] = {"zenithara", "--time", "2026-12-14T22:00Z", "--lat",  "48.85", "--lon", "2.35",
                          "--fov",     "60",     "--center",          "83.8,-5"};
    app::LaunchOptions options;
    ASSERT_TRUE(app::LaunchOptions::Parse(11, argv, &options, &why)) << why;
    app::ZenitharaAppDelegate delegate;
    delegate.launch(chart->window(), options);
    delegate.connectWindow(*window, *chart);
    app::ChartViewController* main = delegate.chartViewController();
    CSkyChart& mainSky = *main->pSkyChart();
    app::Settings& mainSettings = *main->settings();

    // A document of another evening elsewhere: a narrow field over Sydney, no constellation names.
    const std::string before = kit::Utility::temporaryFilePath() + ".skyset";
    const std::string document = kit::Utility::temporaryFilePath() + ".skyset";
    ASSERT_TRUE(mainSettings.saveToPath(before));
    main->setDisplayFOV(20);
    mainSettings.useLocation(151.21, -33.87, 0, 10.0);
    // A named place (a document at "Current Location" follows the device's place instead).
    mainSettings.locationName = "Sydney";
    mainSky.document().showConstellationNames = false;
    ASSERT_TRUE(mainSettings.saveToPath(document));
    mainSettings.readFromPath(before, true);
    std::filesystem::remove(before);
    ASSERT_NEAR(mainSky.getDisplayFOV() / kDegree, 60, 1e-6);
    ASSERT_TRUE(mainSky.document().showConstellationNames);
    const double mainLatitude = mainSky.latitude();

    const std::string current = mainSettings.defaultsPath();
    ASSERT_TRUE(main->saveDefaultSettings());
    const std::optional<std::string> currentText = fnd::Files::read(current, 1 << 20);
    ASSERT_TRUE(currentText);

    QPointer<app::ViewSettingsChartScreen> preview =
        delegate.showSettingsAtPath_parent_title(document, window.get(), "Southern Evening");
    ASSERT_TRUE(preview);
    // The document is read at once: the caller removes its temporary copy.
    std::filesystem::remove(document);
    kit::KVNavigationController* stack = preview->navigationController();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->isWindow());
    EXPECT_EQ(stack->rootViewController(), preview.data());
    EXPECT_EQ(preview->windowTitle(), "Southern Evening");
    QAction* done = nullptr;
    for (QAction* action : stack->navigationBar()->actions())
        if (action->objectName() == "doneButton") done = action;
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->chartViewController() != nullptr; }, 5000));

    app::ChartViewController* second = preview->chartViewController();
    CSkyChart& previewSky = *second->pSkyChart();
    EXPECT_TRUE(second->viewSettingsMode());
    EXPECT_NE(&previewSky, &mainSky);
    EXPECT_NEAR(previewSky.getDisplayFOV() / kDegree, 20, 1e-6);
    EXPECT_NEAR(previewSky.latitude() / kDegree, -33.87, 1e-3);
    EXPECT_FALSE(previewSky.document().showConstellationNames);
    // The main chart and its screen are untouched.
    EXPECT_EQ(app::ChartViewController::currentController(), main);
    EXPECT_NEAR(mainSky.getDisplayFOV() / kDegree, 60, 1e-6);
    EXPECT_EQ(mainSky.latitude(), mainLatitude);
    EXPECT_TRUE(mainSky.document().showConstellationNames);
    // The preview never writes the current settings document, not even in night vision.
    EXPECT_FALSE(second->saveDefaultSettings());

    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        fnd::RunLoop::main().runFor(0.2);
        preview->chartView()->drawImmediately(true);
        QCoreApplication::processEvents();
        const QImage picture = ui::ScreenPicture::grab(*stack);
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(
            *stack,
            std::string(ZENITHARA_BINARY_DIR "/pictures/view-settings-chart/") + (night ? "night.png" : "day.png"),
            &error))
            << error;
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture));
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    EXPECT_EQ(fnd::Files::read(current, 1 << 20), currentText) << "the current settings document is unchanged";

    done->trigger();
    EXPECT_EQ(preview->chartViewController(), nullptr) << "the chart goes with Done";
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 5000)) << "the stack closes and goes";
    EXPECT_EQ(app::ChartViewController::currentController(), main);
    main->pSkyChart()->setSkyChanged(true);
    delegate.chartView()->drawImmediately(true);
    EXPECT_NEAR(mainSky.getDisplayFOV() / kDegree, 60, 1e-6);
}

}  // namespace
