// The second chart screen that views a settings document, in the program's window under a real
// window system (ctest runs this under Xvfb): the preview's chart takes the document's field,
// place and switches while the main chart, the current controller and the current settings
// document stay as they were; Done closes it. Pictures by day and in night vision go to
// build/pictures/view-settings-chart/. Skips without a display.
#include "AppTheme.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CSkyChart.h"
#include "Files.h"
#include "Frame.h"
#include "GLWidget.h"
#include "KVNavigationController.h"
#include "MainWindow.h"
#include "MissingPeer.h"
#include "NightVisionPicture.h"
#include "ObservingSession.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ViewSettingsChartScreen.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr double kDegree = 0.017453292519943295;

// Each test runs under a window system with OpenGL ES 3 widgets (skipped otherwise).
class ViewSettingsChartWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
    }

    // The program's window with its chart widget, launched on a December evening in Paris
    // looking at Orion with a field of fov degrees.
    void LaunchProgram(int fov)
    {
        appfixture::UseProgramBundle();
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
        window = program.window.get();
        chart = program.chart;
        const std::string field = std::to_string(fov);
        program.launch({"--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35", "--fov", field.c_str(),
                        "--center", "83.8,-5"});
    }

    appfixture::ChartWindow program;
    ui::MainWindow* window = nullptr;
    ui::GLWidget* chart = nullptr;
    app::ZenitharaAppDelegate& delegate() { return *program.delegate; }
};

TEST_F(ViewSettingsChartWindow, APreviewShowsTheDocumentAndLeavesTheMainChartAlone)
{
    LaunchProgram(60);
    if (HasFatalFailure()) return;
    app::ChartViewController* main = delegate().chartViewController();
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
    mainSky.changeDocument([&](ChartDocument& d) { d.showConstellationNames = false; });
    ASSERT_TRUE(mainSettings.saveToPath(document));
    mainSettings.readFromPath(before, true);
    std::filesystem::remove(before);
    ASSERT_NEAR(mainSky.mechanics().getDisplayFOV() / kDegree, 60, 1e-6);
    ASSERT_TRUE(mainSky.document().showConstellationNames);
    const double mainLatitude = mainSky.mechanics().latitude();

    const std::string current = mainSettings.defaultsPath();
    ASSERT_TRUE(main->saveDefaultSettings());
    const std::optional<std::string> currentText = fnd::Files::read(current, 1 << 20);
    ASSERT_TRUE(currentText);

    QPointer<app::ViewSettingsChartScreen> preview =
        delegate().showSettingsAtPath_parent_title(document, window, "Southern Evening");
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
    EXPECT_NEAR(previewSky.mechanics().getDisplayFOV() / kDegree, 20, 1e-6);
    EXPECT_NEAR(previewSky.mechanics().latitude() / kDegree, -33.87, 1e-3);
    EXPECT_FALSE(previewSky.document().showConstellationNames);
    // The main chart and its screen are untouched.
    EXPECT_NEAR(app::ObservingSession::chartPlace().value().latitude * kDegree, mainSky.mechanics().latitude(), 1e-9)
        << "new sessions keep the main chart's place";
    EXPECT_NEAR(mainSky.mechanics().getDisplayFOV() / kDegree, 60, 1e-6);
    EXPECT_EQ(mainSky.mechanics().latitude(), mainLatitude);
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
    EXPECT_NEAR(app::ObservingSession::chartPlace().value().latitude * kDegree, mainSky.mechanics().latitude(), 1e-9)
        << "new sessions keep the main chart's place";
    main->pSkyChart()->setSkyChanged(true);
    delegate().chartView()->drawImmediately(true);
    EXPECT_NEAR(mainSky.mechanics().getDisplayFOV() / kDegree, 60, 1e-6);
}

// Pixels of a picture well above the night sky: stars, lines and labels.
int LitPixels(const QImage& picture)
{
    int lit = 0;
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++) lit += qGray(picture.pixel(x, y)) > 30;
    return lit;
}

QImage PictureOf(const pgl::Frame& frame)
{
    return QImage(frame.rgba.data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888).copy();
}

// Mean difference of the grey levels of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (a.width() * double(a.height()));
}

// A second chart window draws its document as a chart alone draws it (its widget shares the GL
// objects the chart keeps once for the process), the main chart draws without a GL error while
// it is open and after it closed, and after a resize the widget shows a frame drawn at the new
// size.
TEST_F(ViewSettingsChartWindow, ASecondChartDrawsLikeAChartAloneAndTheMainChartStaysClean)
{
    LaunchProgram(40);
    if (HasFatalFailure()) return;
    std::string why;
    app::ChartViewController* main = delegate().chartViewController();
    // Orion at 40 degrees with the Milky Way's picture: a texture the chart keeps once for the
    // process.
    main->pSkyChart()->changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 2; });
    const std::string document = kit::Utility::temporaryFilePath() + ".skyset";
    ASSERT_TRUE(main->settings()->saveToPath(document));
    delegate().chartView()->drawImmediately(true);

    // The document drawn alone, on a surface of its own, as the reference.
    QImage alone;
    {
        std::unique_ptr<ui::Window> surface = ui::Window::createHeadless(800, 468, &why);
        ASSERT_TRUE(surface) << why;
        auto view = std::make_unique<app::ChartView>(delegate().chartView()->database(), &surface->surface(), 1);
        auto controller = std::make_unique<app::ChartViewController>(view.get(), app::UserProfile::userProfile(),
                                                                     fnd::UserDefaults::standard(), true);
        surface->setRootView(view.get());
        controller->settings()->readFromPath(document);
        view->chart()->setSkyChanged(true);
        view->drawImmediately(true);
        alone = PictureOf(pgl::ReadFrame(surface->surface()));
        surface->setRootView(nullptr);
        controller.reset();
        view.reset();
    }
    ASSERT_GT(LitPixels(alone), 200) << "the reference shows stars";

    ::testing::internal::CaptureStderr();
    QPointer<app::ViewSettingsChartScreen> preview =
        delegate().showSettingsAtPath_parent_title(document, window, "Orion");
    ASSERT_TRUE(preview);
    std::filesystem::remove(document);
    kit::KVNavigationController* stack = preview->navigationController();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->chartViewController() != nullptr; }, 5000));
    ui::GLWidget& second = *preview->chartWidget();
    stack->resize(800, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.width() == 800; }, 5000));
    fnd::RunLoop::main().runFor(0.2);
    preview->chartView()->drawImmediately(true);
    QCoreApplication::processEvents();
    const QImage shown = second.grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(shown.size(), alone.size());
    EXPECT_GT(LitPixels(shown), LitPixels(alone) * 9 / 10) << "the second chart shows the stars";
    EXPECT_LT(MeanDifference(shown, alone), 2.0) << "and draws as the chart alone";
    // The main chart draws while the second one is open.
    delegate().chartView()->drawImmediately(true);

    // A resize: the widget then shows a frame drawn at its new size, by day and in night vision.
    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        const int width = night ? 700 : 640;
        const int presented = second.presentedFrames();
        stack->resize(width, 460);
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.width() == width; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_GT(second.presentedFrames(), presented) << "the resize drew a frame";
        const QImage resized = second.grabFramebuffer();
        EXPECT_EQ(resized.width(), width);
        EXPECT_GT(LitPixels(resized), 100) << night;
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(*stack,
                                             std::string(ZENITHARA_BINARY_DIR "/pictures/view-settings-chart/") +
                                                 (night ? "resized-night.png" : "resized-day.png"),
                                             &error))
            << error;
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*stack)));
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);

    preview->doneTouched();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 5000));
    main->pSkyChart()->setSkyChanged(true);
    delegate().chartView()->drawImmediately(true);
    delegate().chartView()->drawImmediately(true);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("Error flushing OpenGL buffer"), std::string::npos) << log;
    EXPECT_EQ(log.find("OpenGL error"), std::string::npos) << log;
    EXPECT_GT(LitPixels(chart->grabFramebuffer()), 200) << "the main chart still shows the sky";
}

// GL objects alive in the widget's share group (the program's chart widgets share one): names up
// to a bound above every name handed out so far.
struct GLObjectCount {
    int textures = 0, buffers = 0, programs = 0;
    bool operator==(const GLObjectCount&) const = default;
};

std::ostream& operator<<(std::ostream& out, const GLObjectCount& n)
{
    return out << n.textures << " textures, " << n.buffers << " buffers, " << n.programs << " programs";
}

GLObjectCount CountGLObjects(ui::GLWidget& widget)
{
    widget.makeCurrent();
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLuint probe = 0;
    gl->glGenTextures(1, &probe);
    gl->glDeleteTextures(1, &probe);
    GLObjectCount n;
    for (GLuint name = 1; name < std::max<GLuint>(20000, 4 * probe); name++) {
        n.textures += gl->glIsTexture(name) ? 1 : 0;
        n.buffers += gl->glIsBuffer(name) ? 1 : 0;
        n.programs += gl->glIsProgram(name) ? 1 : 0;
    }
    return n;
}

// A preview's chart shares the main chart's GL objects: the textures the charts keep once for the
// process (the Milky Way's picture, deep-sky photographs, the planets' maps) are deleted, not
// dropped, when a new chart loads its own, and a closed preview takes its objects with it.
// Opening and closing a preview again and again leaves as many GL objects as the first time.
TEST_F(ViewSettingsChartWindow, OpeningAndClosingPreviewsLeavesNoGLObjectsBehind)
{
    LaunchProgram(40);
    if (HasFatalFailure()) return;
    app::ChartViewController* main = delegate().chartViewController();
    main->pSkyChart()->changeDocument([&](ChartDocument& d) { d.milkyWayStyle = 2; });
    const std::string document = kit::Utility::temporaryFilePath() + ".skyset";
    ASSERT_TRUE(main->settings()->saveToPath(document));
    delegate().chartView()->drawImmediately(true);

    std::vector<GLObjectCount> counts;
    for (int round = 0; round < 4; round++) {
        QPointer<app::ViewSettingsChartScreen> preview =
            delegate().showSettingsAtPath_parent_title(document, window, "Orion");
        ASSERT_TRUE(preview);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview->navigationController()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->chartViewController() != nullptr; }, 5000));
        preview->chartView()->drawImmediately(true);
        delegate().chartView()->drawImmediately(true);
        preview->doneTouched();
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 5000));
        main->pSkyChart()->setSkyChanged(true);
        delegate().chartView()->drawImmediately(true);
        counts.push_back(CountGLObjects(*chart));
    }
    std::filesystem::remove(document);
    ASSERT_GT(counts[0].textures, 0);
    for (size_t i = 1; i < counts.size(); i++) EXPECT_EQ(counts[i], counts[0]) << "after preview " << i + 1;
}

// A chart widget shows what its surface presents: a frame drawn outside any paint (as the
// display link draws) reaches the screen, under the widgets that lie over the chart; a held
// frame is shown again without being drawn again; a resize makes a new framebuffer, and the next
// paint draws a frame into it at the widget's size.
TEST_F(ViewSettingsChartWindow, AChartWidgetShowsItsPresentedFramesUnderTheWidgetsOverIt)
{
    ui::MainWindow host;
    auto* widget = new ui::GLWidget;
    host.setCentralWidget(widget);
    auto* over = new QWidget(widget);
    over->setAutoFillBackground(true);
    over->setPalette(QPalette(QColor(255, 0, 0)));
    over->setGeometry(10, 10, 40, 30);
    int drawn = 0;
    widget->onDraw = [&] {
        ++drawn;
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(0, 1, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        widget->window().surface().present();
    };
    int swapped = 0;
    QObject::connect(widget, &ui::GLWidget::frameSwapped, [&] { ++swapped; });
    host.resize(400, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn > 0 && swapped > 0; }, 5000));
    QCoreApplication::processEvents();
    const int before = drawn;
    widget->update();
    QCoreApplication::processEvents();
    EXPECT_EQ(drawn, before) << "a held frame is shown again, not drawn again";

    // A blue frame drawn outside Qt's paint, as the chart's display link draws.
    ui::Window& window = widget->window();
    ASSERT_TRUE(window.surface().makeCurrent());
    QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
    gl->glClearColor(0, 0, 1, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    const int swappedBefore = swapped;
    window.surface().present();
    ASSERT_TRUE(QTest::qWaitFor([&] { return swapped > swappedBefore; }, 5000));
    const QImage screen = host.screen()->grabWindow(host.winId()).toImage();
    const QPoint chartCentre = widget->mapTo(&host, QPoint(200, 150));
    EXPECT_EQ(screen.pixelColor(chartCentre), QColor(0, 0, 255)) << "the screen shows the presented frame";
    EXPECT_EQ(screen.pixelColor(widget->mapTo(&host, QPoint(30, 25))), QColor(255, 0, 0))
        << "a widget over the chart is shown over the frame";
    EXPECT_EQ(widget->grabFramebuffer().pixelColor(200, 150), QColor(0, 0, 255));
    EXPECT_EQ(drawn, before);

    host.resize(500, 360);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn > before && widget->width() == 500; }, 5000));
    const QImage shown = widget->grabFramebuffer();
    EXPECT_EQ(shown.size(), QSize(500, widget->height()));
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(0, 255, 0));
}

}  // namespace
