// The program's main window on Qt under a real window system (ctest runs these under Xvfb, on the
// run loop's virtual clock): start-up builds the chart in the window's OpenGL widget, whose first
// frames fade in from black; Qt's mouse, wheel, touch and key events drag, flick, zoom and
// select; Escape leaves the window open, and closing it ends Qt's event loop. The window's picture is written to
// build/test-output/window-frame.png. Skips without a display.
#include "ChartView.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CPlanet.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "Frame.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "SkyObjects.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kDegree = 0.017453292519943295;

class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        // The build tree is the program's bundle once the default catalogues are built there.
        built = appfixture::UseProgramBundle();
        ASSERT_NO_FATAL_FAILURE(program.open(640, 400));
    }
    void launch(std::initializer_list<const char*> arguments) { program.launch(arguments); }
    // Runs the loop's virtual clock on, then Qt's events.
    void run(double seconds)
    {
        loop.runFor(seconds);
        QCoreApplication::processEvents();
    }
    CSkyChart& sky() { return *delegate->chartView()->chart(); }
    double fovDegrees() { return sky().mechanics().getDisplayFOV() / kDegree; }
    // A mouse drag through the points, one display refresh apart.
    void drag(const std::vector<QPoint>& points, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(chart, Qt::LeftButton, modifiers, points.front());
        for (size_t i = 1; i < points.size(); i++) {
            run(1.0 / 60);
            QTest::mouseMove(chart, points[i]);
        }
        QTest::mouseRelease(chart, Qt::LeftButton, modifiers, points.back());
    }
    int brightnessAtCentre()
    {
        EXPECT_TRUE(chart->window().surface().makeCurrent());
        const pgl::Frame frame = pgl::ReadFrame(chart->window().surface());
        const uint8_t* p = frame.pixel(frame.width / 2, frame.height / 2);
        return p ? p[0] + p[1] + p[2] : -1;
    }

    fnd::RunLoop& loop = fnd::RunLoop::main();
    bool built = false;
    appfixture::ChartWindow program;
    std::unique_ptr<ui::MainWindow>& window = program.window;
    ui::GLWidget*& chart = program.chart;
    std::unique_ptr<app::ZenitharaAppDelegate>& delegate = program.delegate;
};

TEST_F(ProgramWindow, TheFirstFramesFadeInFromBlack)
{
    if (!built) SKIP_MISSING_PEER() << "no built catalogues";
    // Paris at noon in June: a bright daylight sky toward the south.
    launch({"--time", "2026-06-21T12:00Z", "--lat", "48.85", "--lon", "2.35"});
    delegate->chartViewController()->setDisplayCoordSystem(2);
    delegate->chartViewController()->setDisplayCenterLon_lat(3.14159, 0.6);
    // Daylight is off in a new chart; this test needs the bright sky it draws.
    delegate->chartView()->chart()->changeDocument([&](ChartDocument& d) { d.showDaylight = true; });
    ASSERT_NE(delegate->blackView(), nullptr);
    run(0.11);  // the forced first frame, under the cover
    EXPECT_GE(delegate->chartView()->frameCount(), 1);
    EXPECT_EQ(brightnessAtCentre(), 0);
    run(0.25);  // halfway through the fade
    const int halfway = brightnessAtCentre();
    run(0.4);
    EXPECT_EQ(delegate->blackView(), nullptr) << "the cover is gone after the fade";
    const int daylight = brightnessAtCentre();
    EXPECT_GT(daylight, 300);
    EXPECT_NEAR(halfway, daylight / 2, daylight / 6);
    EXPECT_GT(chart->presentedFrames(), 0);
}

TEST_F(ProgramWindow, AnswersMouseWheelTouchAndKeysAndQuits)
{
    // Paris on a December night, the horizon toward Orion.
    launch({"--time", "2026-12-14T22:00Z", "--lat", "48.85", "--lon", "2.35", "--fov", "60"});
    app::ChartViewController& controller = *delegate->chartViewController();
    app::ChartView& view = *delegate->chartView();
    controller.setDisplayCoordSystem(2);
    controller.setDisplayCenterLon_lat(125 * kDegree, 35 * kDegree);
    run(0.7);
    EXPECT_GE(view.frameCount(), 1);
    EXPECT_EQ(delegate->blackView(), nullptr);

    // A slow drag moves the centre, and no momentum follows a mouse at rest.
    double lon = sky().mechanics().getDisplayCenterLon();
    int frames = view.frameCount();
    drag({{300, 200}, {320, 200}, {340, 200}, {360, 200}, {380, 200}, {380, 200}, {380, 200}, {380, 200}});
    run(0.7);
    EXPECT_GT(std::fabs(sky().mechanics().getDisplayCenterLon() - lon), 0.01);
    EXPECT_GT(view.frameCount(), frames);
    EXPECT_FALSE(view.momentumRunning());
    EXPECT_FALSE(view.isMoving());
    // A flick coasts on and comes to rest.
    drag({{200, 200}, {230, 200}, {260, 200}, {290, 200}, {320, 200}});
    EXPECT_TRUE(view.momentumRunning());
    lon = sky().mechanics().getDisplayCenterLon();
    run(3);
    EXPECT_FALSE(view.momentumRunning());
    EXPECT_NE(sky().mechanics().getDisplayCenterLon(), lon);

    // The wheel turned toward the user widens the field, and the zoom ends with the wheel.
    double fov = fovDegrees();
    QWheelEvent wheel(QPointF(320, 200), chart->mapToGlobal(QPointF(320, 200)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart, &wheel);
    run(0.6);
    EXPECT_GT(fovDegrees(), fov);
    EXPECT_FALSE(view.isMoving());

    // Two fingers of a touch screen spreading apart narrow the field.
    fov = fovDegrees();
    const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
    QTest::touchEvent(chart, screen.get()).press(0, {280, 200}).press(1, {360, 200});
    for (int step = 1; step <= 4; step++) {
        run(1.0 / 60);
        QTest::touchEvent(chart, screen.get()).move(0, {280 - 5 * step, 200}).move(1, {360 + 5 * step, 200});
    }
    QTest::touchEvent(chart, screen.get()).release(0, {260, 200}).release(1, {380, 200});
    run(0.6);
    EXPECT_LT(fovDegrees(), fov * 0.9);

    // Shift-drag: up narrows the field, down widens it (the pinch's spread goes from 110 to 150
    // points, then from 90 to 50).
    fov = fovDegrees();
    drag({{320, 200}, {321, 190}, {322, 180}, {323, 170}, {324, 160}, {325, 150}}, Qt::ShiftModifier);
    run(0.6);
    EXPECT_LT(fovDegrees(), fov * 0.8);
    fov = fovDegrees();
    drag({{320, 200}, {319, 210}, {318, 220}, {317, 230}, {316, 240}, {315, 250}}, Qt::ShiftModifier);
    run(0.6);
    EXPECT_GT(fovDegrees(), fov * 1.2);

    // The + and - keys zoom by four steps.
    fov = fovDegrees();
    QTest::keyClick(chart, Qt::Key_Plus);
    EXPECT_NEAR(fovDegrees(), fov / std::pow(1.075, 4), fov * 1e-4);
    QTest::keyClick(chart, Qt::Key_Minus);
    EXPECT_NEAR(fovDegrees(), fov, fov * 1e-4);

    // A click on Jupiter at the centre of the view selects it.
    if (built) {
        CPlanet* jupiter = delegate->skyData()->findPlanetByNumber(5);
        ASSERT_NE(jupiter, nullptr);
        double ra, dec;
        ASSERT_TRUE(sky().getObjectCoordinates(jupiter, 0, &ra, &dec));
        controller.setDisplayCenterLon_lat_coordinateSystem(ra, dec, 0);
        controller.setDisplayFOV(0.1);
        run(0.1);
        QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, {320, 200});
        run(0.3);
        CPlanet* selected = AsPlanet(sky().selectedObject());
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->getNumber(), 5);
    }

    // The window's picture: the chart as shown.
    controller.setDisplayCoordSystem(2);
    controller.setDisplayCenterLon_lat(125 * kDegree, 35 * kDegree);
    controller.setDisplayFOV(90);
    run(0.2);
    std::string error;
    EXPECT_TRUE(ui::ScreenPicture::write(*window, ZENITHARA_BINARY_DIR "/test-output/window-frame.png", &error))
        << error;
    const QImage picture = ui::ScreenPicture::grab(*window);
    ASSERT_EQ(picture.width(), 640);
    int lit = 0;
    for (int y = 0; y < picture.height(); y++)
        for (int x = 0; x < picture.width(); x++) {
            const QRgb p = picture.pixel(x, y);
            lit += qRed(p) + qGreen(p) + qBlue(p) > 300;
        }
    if (built) {
        EXPECT_GT(lit, 10) << "stars of the default catalogues";
    }

    // Escape with nothing open does nothing; closing the window ends Qt's event loop.
    QTest::keyClick(chart, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace
