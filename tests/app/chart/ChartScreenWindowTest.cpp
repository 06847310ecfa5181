// The chart screen in the program's main window under a real window system (ctest runs this under
// Xvfb): the OpenGL chart widget inside the chart screen, the read-outs over it for the place and
// time given on the command line, narrow and wide, by day and in night vision. The pictures go to
// build/pictures/chart-screen-window/. Skips without a display.
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartWindow.h"
#include "KVLabel.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "UserDefaults.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QBackingStore>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// The chart screen over the live chart in the program's window at the size, launched for Paris on
// a December night toward Orion with the place and date shown; prepare sees the chart widget
// before the window opens.
void OpenChartScreen(appfixture::ChartWindow& program, app::ChartScreen*& screen, int width, int height,
                     const std::function<void(ui::GLWidget*)>& prepare = {})
{
    appfixture::UseProgramBundle();
    fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
    fnd::UserDefaults::standard().setBool("DisplayLocationAndDate", true);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    ASSERT_NO_FATAL_FAILURE(program.open(width, height, [&](ui::GLWidget* chart) {
        if (prepare) prepare(chart);
        return screen = new app::ChartScreen(nullptr, chart, fnd::UserDefaults::standard());
    }));
    ASSERT_NO_FATAL_FAILURE(program.launch(
        {"--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35", "--fov", "60", "--center", "83.8,-5"}));
    screen->setController(program.delegate->chartViewController());
    fnd::RunLoop::main().runFor(1);
}

// The chart screen at 800 x 560 with its frames read back into the raster window.
void OpenReadBackChartScreen(appfixture::ChartWindow& program, app::ChartScreen*& screen)
{
    OpenChartScreen(program, screen, 800, 560,
                    [](ui::GLWidget* chart) { chart->setPresentation(ui::GLWidget::Presentation::Raster); });
}

void CloseChartScreen(appfixture::ChartWindow& program, app::ChartScreen* screen)
{
    screen->setController(nullptr);
    program.delegate.reset();
    fnd::UserDefaults::standard().removeObjectForKey("DisplayLocationAndDate");
}

TEST(ChartScreenWindow, ReadOutsOverTheLiveChart)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenChartScreen(program, screen, 1000, 640));
    ui::MainWindow* window = program.window.get();
    {
        app::ZenitharaAppDelegate& delegate = *program.delegate;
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

// The frame read back into the raster window and the frame composed by Qt with GL show the same
// window as the X server holds it: the chart, the read-outs and the toolbar over it. The pictures
// go to build/pictures/chart-screen-window/shown-*.png.
TEST(ChartScreenWindow, ReadBackAndGLCompositionShowOnePicture)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenReadBackChartScreen(program, screen));
    ui::MainWindow* window = program.window.get();
    ui::GLWidget* chart = program.chart;
    app::ZenitharaAppDelegate& delegate = *program.delegate;

    // Shows a frame the current way and answers the window as the X server shows it.
    auto shown = [&](const char* name) {
        const int presented = chart->presentedFrames();
        delegate.chartView()->drawImmediately(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return chart->shownFrame() > presented; }, 5000)) << name;
        QTest::qWait(100);
        const QImage image =
            window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QString(ZENITHARA_BINARY_DIR "/pictures/chart-screen-window/shown-") + name + ".png");
        return image;
    };
    ASSERT_EQ(chart->presentation(), ui::GLWidget::Presentation::Raster);
    const QImage readBack = shown("read-back");
    chart->setPresentation(ui::GLWidget::Presentation::GL);
    ASSERT_EQ(chart->presentation(), ui::GLWidget::Presentation::GL);
    const QImage composed = shown("gl");
    ASSERT_EQ(readBack.size(), composed.size());
    ASSERT_FALSE(readBack.isNull());
    int differing = 0, lit = 0, largest = 0;
    QRect where;
    for (int y = 0; y < readBack.height(); ++y)
        for (int x = 0; x < readBack.width(); ++x) {
            const QRgb a = readBack.pixel(x, y), b = composed.pixel(x, y);
            const int step =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            largest = std::max(largest, step);
            if (step > 0) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
            if (qGray(composed.pixel(x, y)) > 40) ++lit;
        }
    // Qt blends the translucent controls over the chart in GL on one way and with integers on the
    // other: a level of rounding apart there, and nowhere more.
    EXPECT_LE(largest, 1) << differing << " pixels differ within " << where.x() << "," << where.y() << " "
                          << where.width() << "x" << where.height();
    EXPECT_LT(differing, readBack.width() * readBack.height() / 50);
    // Not two black windows: stars, lines and the controls are drawn.
    EXPECT_GT(lit, 1000);
    // The GL way reads the frame back only when asked for a picture of it.
    const QImage picture = chart->grabFramebuffer();
    EXPECT_EQ(picture.size(), QSize(chart->width(), chart->height()) * chart->devicePixelRatioF());

    CloseChartScreen(program, screen);
}

// On the read-back way the frame is read straight into the window's pixels, only where Qt repaints:
// a repaint of a part of the chart (under a widget that changed) puts the frame's own pixels
// there, at their places. The oracle is the window's picture, which paints the chart from an
// image of the whole frame; the part is on odd pixels in the middle of the sky.
TEST(ChartScreenWindow, APartRepaintedShowsTheFrameInPlace)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    appfixture::ChartWindow program;
    app::ChartScreen* screen = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenReadBackChartScreen(program, screen));
    const int presented = program.chart->presentedFrames();
    program.delegate->chartView()->drawImmediately(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.chart->shownFrame() > presented; }, 5000));
    ui::MainWindow* window = program.window.get();
    ui::GLWidget* chart = program.chart;
    // The window's pixels of the part are spoilt, then the part alone is repainted.
    const QRect part(301, 207, 123, 77);
    QImage* store = static_cast<QImage*>(window->backingStore()->paintDevice());
    ASSERT_EQ(store->devType(), QInternal::Image);
    const QPoint at = chart->mapTo(window, part.topLeft());
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) store->setPixel(at.x() + x, at.y() + y, qRgb(255, 0, 255));
    chart->repaint(part);
    QTest::qWait(100);
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size());
    int differing = 0, lit = 0;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x) {
            const QPoint p = at + QPoint(x, y);
            if (shown.pixel(p) != drawn.pixel(p)) ++differing;
            if (qGray(drawn.pixel(p)) > 40) ++lit;
        }
    EXPECT_EQ(differing, 0);
    // The part shows some of the sky's stars and lines, not a uniform black.
    EXPECT_GT(lit, 20);

    CloseChartScreen(program, screen);
}

// Which renderers are software rasterizers (read back) and which are hardware (shown with GL).
TEST(ChartScreenWindow, SoftwareRenderersAreTold)
{
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
                 {"softpipe", true},
                 {"Mesa DRI swrast", true},
                 {"Software Rasterizer", true},
                 {nullptr, true},
                 {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                 {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
                 {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::GLWidget::IsSoftwareRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
}

// The environment forces a way over the user default; anything else leaves the choice to the
// renderer.
TEST(ChartScreenWindow, PresentationForcedByEnvironmentOrSetting)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const char* before = std::getenv("ZENITHARA_CHART_PRESENT");
    const std::string saved = before ? before : "";
    using P = ui::GLWidget::Presentation;
    const struct {
        const char* environment;
        const char* setting;
        P expected;
    } cases[] = {{nullptr, nullptr, P::Automatic}, {nullptr, "gl", P::GL},      {nullptr, "raster", P::Raster},
                 {"GL", "raster", P::GL},          {"raster", "gl", P::Raster}, {"", "raster", P::Raster},
                 {"vulkan", nullptr, P::Automatic}};
    for (const auto& c : cases) {
        if (c.environment)
            setenv("ZENITHARA_CHART_PRESENT", c.environment, 1);
        else
            unsetenv("ZENITHARA_CHART_PRESENT");
        if (c.setting)
            defaults.setString("ChartPresentation", c.setting);
        else
            defaults.removeObjectForKey("ChartPresentation");
        EXPECT_EQ(ui::GLWidget::RequestedPresentation(), c.expected)
            << (c.environment ? c.environment : "-") << " / " << (c.setting ? c.setting : "-");
    }
    defaults.removeObjectForKey("ChartPresentation");
    if (before)
        setenv("ZENITHARA_CHART_PRESENT", saved.c_str(), 1);
    else
        unsetenv("ZENITHARA_CHART_PRESENT");
}

}  // namespace
