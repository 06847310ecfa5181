// The chart view's clocks and frame bookkeeping: the 1 s real-time tick (which keeps the
// horizon centre's altitude and azimuth, or the star under a deeply zoomed centre), interactions
// pausing it and a gesture that changed the time ending real time, the drawn area's offsets,
// the frame-rate report and frames skipped while the application is inactive.
#include "AppCoreFixture.h"
#include "MissingPeer.h"

#include "CSettings.h"
#include "SkyMath.h"
#include "SkyObjects.h"
#include "Timer.h"

#include <cmath>

namespace {

using appfixture::ChartViewFixture;
using appfixture::kDegree;

constexpr int kHorizon = 2;
constexpr double kJ2000 = 2451545.0;

double RunLoopJulianDate() { return fnd::RunLoop::main().date() / 86400.0 + 2440587.5; }

TEST_F(ChartViewFixture, TheRealTimeTickMovesTheClockAndKeepsWhatTheCentreShows)
{
    struct Case {
        const char* name;
        double fovDegrees;
        bool keepsStar;  // else keeps altitude and azimuth
    };
    // 0.5 degrees over 400 pixels is 4.5 arcseconds a pixel: below 15, the star stays centred.
    for (const Case c : {Case{"wide field", 60, false}, Case{"deep zoom", 0.5, true}}) {
        SCOPED_TRACE(c.name);
        controller->setRealTime(false);
        // Six hours behind the clock: the sky turns a quarter of a day at the first tick.
        chart()->setJulianDate(RunLoopJulianDate() + 1.0 / 86400 - 0.25);
        controller->setDisplayCoordSystem(kHorizon);
        controller->setDisplayFOV(c.fovDegrees);
        controller->setDisplayCenterLon_lat(1.0, 0.5);
        Vector3 before;
        chart()->mechanics().getDisplayCenterVector(&before);
        const int timeChanges = controller->timeChanges();

        controller->setRealTime(true);
        fnd::RunLoop::main().runFor(1.05);
        EXPECT_NEAR(chart()->mechanics().julianDate(), RunLoopJulianDate(), 2.0 / 86400);
        EXPECT_GT(controller->timeChanges(), timeChanges);
        Vector3 after;
        chart()->mechanics().getDisplayCenterVector(&after);
        if (c.keepsStar) {
            EXPECT_LT(AngularSeparation(&before, &after), 1e-9);
            EXPECT_GT(std::fabs(NormalizeAnglePi(chart()->mechanics().getDisplayCenterLon() - 1.0)), 0.3);
        } else {
            EXPECT_NEAR(chart()->mechanics().getDisplayCenterLon(), 1.0, 1e-9);
            EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), 0.5, 1e-9);
            EXPECT_GT(AngularSeparation(&before, &after), 0.3);
        }
    }
}

// At 60 degrees over 400 pixels a pixel is some 500 arcseconds, and the sky turns 15 a second: a
// tick moves the clock read-out and leaves the drawn sky standing until the turn reaches half a
// pixel, some twenty seconds on. At half a degree (4.5 arcseconds a pixel) every tick redraws.
TEST_F(ChartViewFixture, TheRealTimeTickRedrawsTheSkyOnlyOnceItMovesHalfAPixel)
{
    struct Case {
        const char* name;
        int system;
        double fovDegrees;
        int fewest, most;  // sky redraws over 40 ticks
    };
    for (const Case c : {Case{"wide field, horizon", kHorizon, 60, 1, 4}, Case{"wide field, equatorial", 0, 60, 1, 4},
                         Case{"narrow field", 0, 0.5, 40, 41}}) {
        SCOPED_TRACE(c.name);
        controller->setRealTime(false);
        controller->setDisplayCoordSystem(c.system);
        controller->setDisplayFOV(c.fovDegrees);
        controller->setDisplayCenterLon_lat(1.0, 0.5);
        chart()->setJulianDate(RunLoopJulianDate());
        controller->setRealTime(true);
        fnd::RunLoop::main().runFor(0.5);
        ASSERT_GT(view->chartFramesDrawn(), 0);

        const int drawn = view->chartFramesDrawn(), timeChanges = controller->timeChanges();
        const double julianDate = chart()->mechanics().julianDate();
        fnd::RunLoop::main().runFor(1);
        // The read-outs took the new time either way.
        EXPECT_NEAR((chart()->mechanics().julianDate() - julianDate) * 86400, 1, 1e-3);
        EXPECT_EQ(controller->timeChanges(), timeChanges + 1);
        EXPECT_EQ(view->chartFramesDrawn() - drawn, c.fovDegrees < 1 ? 1 : 0);

        fnd::RunLoop::main().runFor(39);
        EXPECT_GE(view->chartFramesDrawn() - drawn, c.fewest);
        EXPECT_LE(view->chartFramesDrawn() - drawn, c.most);
    }
}

TEST_F(ChartViewFixture, TheTickChangesNothingWithRealTimeOffOrWhileMomentumRuns)
{
    chart()->setJulianDate(kJ2000);
    fnd::RunLoop::main().runFor(1.5);
    EXPECT_EQ(chart()->mechanics().julianDate(), kJ2000);  // real time off

    controller->setRealTime(true);
    drag({{100, 150}, {120, 150}, {140, 150}, {160, 150}, {180, 150}});
    ASSERT_TRUE(view->momentumRunning());
    view->updateChart();
    EXPECT_EQ(chart()->mechanics().julianDate(), kJ2000);
}

TEST_F(ChartViewFixture, AnInteractionPausesTheClocksAndATimeChangeEndsRealTime)
{
    controller->setRealTime(true);
    ASSERT_TRUE(view->updateTimerRunning());
    ASSERT_TRUE(view->pulsing());
    // A drag that ends with the finger at rest: no momentum, so the interaction ends 0.5 s later.
    drag({{100, 100}, {140, 100}, {140, 100}, {140, 100}}, false);
    EXPECT_FALSE(view->updateTimerRunning());
    EXPECT_FALSE(view->pulsing());
    window->touchUp(1, {140, 100});
    fnd::RunLoop::main().runFor(0.3);
    EXPECT_FALSE(view->updateTimerRunning());
    fnd::RunLoop::main().runFor(0.3);  // half a second after the lift
    EXPECT_TRUE(view->updateTimerRunning());
    EXPECT_TRUE(view->pulsing());
    EXPECT_TRUE(controller->realTime());

    // A move that changed the chart's time (as a drag on the altitude graph does).
    drag({{100, 100}, {140, 100}, {140, 100}, {140, 100}}, false);
    controller->setJulianDate(chart()->mechanics().julianDate() + 0.25);
    window->touchUp(1, {140, 100});
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_FALSE(controller->realTime());
    EXPECT_FALSE(view->updateTimerRunning());
}

TEST_F(ChartViewFixture, AnOffsetMovesOnlyTheLeftOrTopEdgeOfTheDrawnArea)
{
    view->setChartXOffset(100);
    view->drawImmediately();
    EXPECT_FLOAT_EQ(chart()->mechanics().getViewportLeft(), 100);
    EXPECT_FLOAT_EQ(chart()->mechanics().getViewportRight(), 400);
    EXPECT_FLOAT_EQ(chart()->mechanics().getViewportTop(), 0);
    view->setChartXOffset(0);
    view->setChartYOffset(40);
    view->drawImmediately();
    EXPECT_FLOAT_EQ(chart()->mechanics().getViewportLeft(), 0);
    EXPECT_FLOAT_EQ(chart()->mechanics().getViewportTop(), 40);
    EXPECT_FLOAT_EQ(chart()->mechanics().getViewportBottom(), 300);
}

TEST_F(ChartViewFixture, TheFrameRateIsReportedOverWindowsOfTwoSeconds)
{
    auto redraw = fnd::Timer::scheduledTimer(1.0 / 30, true, [this](fnd::Timer&) { view->setNeedsDisplay(); });
    fnd::RunLoop::main().runFor(1.9);
    EXPECT_EQ(controller->fps(), 0);
    fnd::RunLoop::main().runFor(2.5);
    redraw->invalidate();
    EXPECT_NEAR(controller->fps(), 30, 3);
}

TEST_F(ChartViewFixture, InactiveOrCoveredTheViewDrawsOnlyForcedOrLiveAdjustFrames)
{
    const int before = view->frameCount();
    app::ChartView::setApplicationActive(false);
    view->drawImmediately();
    EXPECT_EQ(view->frameCount(), before);
    view->drawImmediately(true);
    EXPECT_EQ(view->frameCount(), before + 1);
    app::ChartView::setApplicationActive(true);

    view->setDrawingDisabled(true);
    view->drawImmediately();
    EXPECT_EQ(view->frameCount(), before + 1);
    controller->setDoingLiveAdjust(true);
    view->drawImmediately();
    EXPECT_EQ(view->frameCount(), before + 2);
}

// The marker's 15 Hz tick runs only while a meteor shower is selected: its meteors move between
// frames, which no revision of the chart counts. Any other selection runs no timer.
TEST(ChartViewMeteors, OnlyASelectedMeteorShowerRunsTheMarkerTick)
{
    fnd::RunLoop::main().useVirtualClock();
    app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
    std::unique_ptr<ui::Window> window = ui::Window::createHeadless(400, 300);
    if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
    // A meteor shower after the small sky's eleven bodies.
    chartfixtures::SkyFolder sky{[](CSkyDataWriter& writer) {
        CSettings* list = new CSettings("CommonName", "Perseids");
        std::unique_ptr<CSkyObject> shower(CreateSkyObject(kTypeMeteorShower));
        shower->readFromCSettings(list);
        DeleteCSettingsTree(list);
        writer.addObject(0, shower.get());
    }};
    ASSERT_TRUE(sky.ok());
    {
        app::ChartView view(sky.database(), &window->surface(), 1.0);
        window->setRootView(&view);
        const SkyObjectID shower = sky.bodyID(11), moon = sky.bodyID(10);
        EXPECT_TRUE(view.pulsing());
        EXPECT_FALSE(view.pulseTimerRunning());

        view.chart()->setSelectedObject(&shower);
        ASSERT_EQ(CSkyObject::getType(view.chart()->selectedObject()), kTypeMeteorShower);
        EXPECT_TRUE(view.pulseTimerRunning());
        const int frames = view.frameCount();
        fnd::RunLoop::main().runFor(1);
        EXPECT_GE(view.frameCount() - frames, 10) << "the meteors are drawn as they move";
        // A pause of the pulse (an interaction) stops the tick; its end starts it again.
        view.stopPulseTimer();
        EXPECT_FALSE(view.pulseTimerRunning());
        view.startPulseTimer();
        EXPECT_TRUE(view.pulseTimerRunning());

        view.chart()->setSelectedObject(&moon);
        EXPECT_FALSE(view.pulseTimerRunning());
        view.chart()->setSelectedObject(&shower);
        EXPECT_TRUE(view.pulseTimerRunning());
        window->setRootView(nullptr);
    }
    fnd::RunLoop::main().runFor(1);
}

}  // namespace
