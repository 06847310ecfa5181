// The chart view driven by scripted touches and wheel scrolls: frames on demand, the drag
// threshold, the sky following the finger, momentum after a flick and its end, the latitude
// limit, pinch and wheel zoom within their limits, and animated pans that end on the object.
#include "AppCoreFixture.h"
#include "CTelescope.h"
#include "GestureRecognizer.h"
#include "MouseTouches.h"

#include "SkyMath.h"

#include <cmath>
#include <vector>

namespace {

using appfixture::ChartViewFixture;
using appfixture::kDegree;

TEST_F(ChartViewFixture, ManyRequestsWithinOneRefreshDrawOneFrame)
{
    fnd::RunLoop::main().runFor(0.1);
    const int before = view->frameCount();
    for (int i = 0; i < 10; i++) view->setNeedsDisplay();
    fnd::RunLoop::main().runFor(1.0 / 60);
    EXPECT_EQ(view->frameCount(), before + 1);
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(view->frameCount(), before + 1);  // nothing redraws while nothing changes
}

TEST_F(ChartViewFixture, AFingerThatStaysWithinThreePointsNeverMovesTheSky)
{
    drag({{100, 100}, {102, 100}, {102, 101}, {101, 102}});
    EXPECT_DOUBLE_EQ(chart()->mechanics().getDisplayCenterLon(), 1.0);
    EXPECT_DOUBLE_EQ(chart()->mechanics().getDisplayCenterLat(), 0.3);
}

TEST_F(ChartViewFixture, TheSkyFollowsTheFingerAndAllowsNoMomentumFromRest)
{
    // Along the equator through the middle of the view the step in longitude is exact.
    controller->setDisplayCenterLon_lat(1.0, 0.0);
    const auto before = skyAt({170, 150});
    drag({{170, 150}, {230, 150}, {230, 150}, {230, 150}});
    const auto after = skyAt({230, 150});
    EXPECT_NEAR(NormalizeAnglePi(after.first - before.first), 0, 1e-4);
    EXPECT_NEAR(after.second, before.second, 1e-4);
    EXPECT_FALSE(view->momentumRunning());
    EXPECT_TRUE(view->isMoving());
    fnd::RunLoop::main().runFor(0.6);  // the interaction ends half a second after the lift
    EXPECT_FALSE(view->isMoving());
}

TEST_F(ChartViewFixture, AFlickCoastsAndComesToRest)
{
    drag({{100, 150}, {120, 150}, {140, 150}, {160, 150}, {180, 150}});
    ASSERT_TRUE(view->momentumRunning());
    const double lon = chart()->mechanics().getDisplayCenterLon();
    const float velocity = view->velocityLon();
    EXPECT_NE(velocity, 0.0f);
    fnd::RunLoop::main().runFor(0.1);
    // It keeps going the way the finger went, more slowly.
    EXPECT_GT(NormalizeAnglePi(chart()->mechanics().getDisplayCenterLon() - lon) * velocity, 0);
    EXPECT_LT(std::fabs(view->velocityLon()), std::fabs(velocity));
    fnd::RunLoop::main().runFor(3);
    EXPECT_FALSE(view->momentumRunning());
    EXPECT_FALSE(view->isMoving());
    EXPECT_LT(std::fabs(view->velocityLon()), 0.01 * chart()->mechanics().getDisplayFOV());
}

TEST_F(ChartViewFixture, ATouchStopsMomentum)
{
    drag({{100, 150}, {120, 150}, {140, 150}, {160, 150}, {180, 150}});
    ASSERT_TRUE(view->momentumRunning());
    window->touchDown(1, {50, 50});
    EXPECT_FALSE(view->momentumRunning());
    window->touchUp(1, {50, 50});
}

TEST_F(ChartViewFixture, TheCentreNeverPassesThePole)
{
    controller->setDisplayCenterLon_lat(1.0, 80 * kDegree);
    drag({{200, 20}, {200, 290}, {200, 290}, {200, 290}});
    EXPECT_LE(chart()->mechanics().getDisplayCenterLat(), app::ChartView::kMaxLat);
    EXPECT_GE(chart()->mechanics().getDisplayCenterLat(), -app::ChartView::kMaxLat);
}

TEST_F(ChartViewFixture, OnePinchEventChangesTheFieldByAtMostTenPercent)
{
    window->touchDown(1, {180, 150});
    window->touchDown(2, {220, 150});
    window->touchMove(2, {221, 150});  // first event: the pinch takes its reference points
    window->touchMove(2, {261, 150});  // the spread doubles
    EXPECT_NEAR(fovDegrees(), 60 * 0.9, 1e-9);
    window->touchMove(2, {201, 150});  // and shrinks to a third
    EXPECT_NEAR(fovDegrees(), 60 * 0.9 * 1.1, 1e-9);
    window->touchUp(2, {201, 150});
    window->touchUp(1, {180, 150});
}

// Shift-drag with the mouse is a pinch whose spread follows the vertical movement: the drag's
// direction decides, up narrows the field and down widens it, whatever it does sideways.
TEST_F(ChartViewFixture, AShiftDragUpZoomsInAndDownZoomsOut)
{
    ui::MouseTouches mouse(*window);
    for (const double dy : {-40.0, 40.0}) {
        for (const double dx : {-30.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << "dx " << dx << " dy " << dy);
            controller->setDisplayFOV(60);
            mouse.press({200, 150}, 1, true);
            for (int i = 1; i <= 8; i++) {
                fnd::RunLoop::main().runFor(1.0 / 60);
                mouse.move({200 + dx * i / 8, 150 + dy * i / 8});
            }
            mouse.release({200 + dx, 150 + dy});
            fnd::RunLoop::main().runFor(0.6);
            // The pinch takes its reference at the first move (a spread of 105 or 95 points) and
            // ends with a spread of 140 or 60 points.
            if (dy < 0)
                EXPECT_NEAR(fovDegrees(), 60 * 105 / 140.0, 0.05);
            else
                EXPECT_NEAR(fovDegrees(), 60 * 95 / 60.0, 0.05);
        }
    }
}

TEST_F(ChartViewFixture, WheelDownZoomsOutUpZoomsInAndTheZoomStopsWithTheWheel)
{
    window->scroll(10);
    fnd::RunLoop::main().runFor(0.1);
    const double out = fovDegrees();
    EXPECT_GT(out, 60 * 1.075);
    fnd::RunLoop::main().runFor(0.5);  // the wheel rests: the zoom ends
    const double rest = fovDegrees();
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(fovDegrees(), rest);
    EXPECT_FALSE(view->isMoving());

    window->scroll(-10);
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_LT(fovDegrees(), rest);
}

// A notch zooms as far as one press of the zoom buttons (four steps of 1.075) however fast the
// wheel turns, and a trackpad's fine steps by their fraction: ten tenths make one notch.
TEST_F(ChartViewFixture, AWheelNotchZoomsByOneFactorAndFineStepsByTheirFraction)
{
    const double notch = ui::kPointsPerWheelNotch, press = std::pow(1.075, 4);
    struct Case {
        std::vector<double> scrolls;  // points, one report each
        double fovFactor;
    };
    const Case cases[] = {
        {{-notch}, 1 / press},
        {{notch}, press},
        {{notch, notch, notch}, press * press * press},
        {std::vector<double>(10, notch / 10), press},
        {{notch / 4}, std::pow(press, 0.25)},
        {{notch, -notch}, 1},
    };
    for (const Case& c : cases) {
        controller->setDisplayFOV(60);
        for (double points : c.scrolls) window->scroll(points);
        fnd::RunLoop::main().runFor(0.5);  // the wheel rests
        EXPECT_NEAR(fovDegrees() / 60, c.fovFactor, 1e-9) << c.scrolls.size() << " reports of " << c.scrolls[0];
        EXPECT_FALSE(view->isMoving());
    }
}

TEST_F(ChartViewFixture, ButtonAndWheelZoomStopAtTheFieldLimits)
{
    view->zoomIn();
    EXPECT_NEAR(fovDegrees(), 60 / std::pow(1.075, 4), 1e-4);

    controller->setDisplayFOV(170);
    view->startZoom(-1);
    fnd::RunLoop::main().runFor(1);
    EXPECT_NEAR(chart()->mechanics().getDisplayFOV(), app::ChartView::kMaxFOV, 1e-9);
    EXPECT_FALSE(view->isMoving());  // reaching the limit ended the zoom by itself

    controller->setDisplayFOV(0.0002);
    window->scroll(-10);
    fnd::RunLoop::main().runFor(1);
    EXPECT_GE(chart()->mechanics().getDisplayFOV(), app::ChartView::kMinFOV * (1 - 1e-6));
    EXPECT_LT(chart()->mechanics().getDisplayFOV(), app::ChartView::kMinFOV * 1.01);
}

// The pan to the selected object: its length follows the separation over the field, the
// field widens on long pans and returns, and the pan ends centred on the object, locked.
TEST_F(ChartViewFixture, APanToTheSelectedObjectEndsCentredOnIt)
{
    struct Case {
        double fovDegrees, seconds, midFovDegrees;
    };
    for (const Case c : {Case{60, 1, 60}, Case{1, 3, 10}}) {
        const SkyObjectID mars = sky.bodyID(4);
        chart()->setSelectedObject(&mars);
        ASSERT_NE(chart()->selectedObject(), nullptr);
        double lon, lat;
        ASSERT_TRUE(chart()->getObjectCoordinates(chart()->selectedObject(), 0, &lon, &lat));
        controller->setDisplayCenterLon_lat(NormalizeAngle2Pi(lon + 10 * kDegree / std::cos(lat)), lat);
        controller->setDisplayFOV(c.fovDegrees);
        const double sep = AngularSeparationLonLat(lon, lat, chart()->mechanics().getDisplayCenterLon(), lat);

        ASSERT_TRUE(view->startPanToSelectedObject(true));
        EXPECT_NEAR(view->panLengthSeconds(), std::min(3.0, std::max(1.0, sep / (c.fovDegrees * kDegree))), 1e-9);
        EXPECT_NEAR(view->panLengthSeconds(), c.seconds, 0.01);
        fnd::RunLoop::main().runFor(c.seconds / 2);
        EXPECT_NEAR(fovDegrees(), c.midFovDegrees, 0.1);
        fnd::RunLoop::main().runFor(c.seconds / 2 + 0.1);
        EXPECT_FALSE(view->panningInProgress());
        EXPECT_NEAR(NormalizeAnglePi(chart()->mechanics().getDisplayCenterLon() - lon), 0, 1e-9);
        EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), lat, 1e-9);
        EXPECT_NEAR(fovDegrees(), c.fovDegrees, 1e-6);
        EXPECT_TRUE(chart()->selectedObjectLocked());
    }
}

TEST_F(ChartViewFixture, ATouchDuringAPanFinishesItAtTheObject)
{
    const SkyObjectID mars = sky.bodyID(4);
    chart()->setSelectedObject(&mars);
    double lon, lat;
    ASSERT_TRUE(chart()->getObjectCoordinates(chart()->selectedObject(), 0, &lon, &lat));
    controller->setDisplayCenterLon_lat(NormalizeAngle2Pi(lon + 0.3), lat);
    ASSERT_TRUE(view->startPanToSelectedObject(true));
    fnd::RunLoop::main().runFor(0.2);
    window->touchDown(1, {10, 10});
    EXPECT_FALSE(view->panningInProgress());
    EXPECT_NEAR(NormalizeAnglePi(chart()->mechanics().getDisplayCenterLon() - lon), 0, 1e-9);
    EXPECT_TRUE(chart()->selectedObjectLocked());
    window->touchUp(1, {10, 10});
}

TEST_F(ChartViewFixture, NoSelectionNoPan)
{
    chart()->setSelectedObject(nullptr);
    EXPECT_FALSE(view->startPanToSelectedObject(true));
    EXPECT_FALSE(view->panningInProgress());
}

// The H-R diagram under the finger: inside it moves, near an edge that edge follows the finger,
// never narrower or lower than 200 pixels.
TEST_F(ChartViewFixture, ADragMovesOrResizesTheHRDiagram)
{
    struct Case {
        const char* name;
        ui::Point from, to;
        float left, top, width, height;
    };
    const Case cases[] = {
        {"move", {200, 150}, {230, 130}, 130, 30, 220, 220},
        {"right edge", {300, 150}, {330, 150}, 100, 50, 250, 220},
        {"left edge stops at 200", {110, 150}, {160, 150}, 120, 50, 200, 220},
        {"bottom edge stops at 200", {200, 260}, {200, 200}, 100, 50, 220, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart()->changeDocument([&](ChartDocument& d) { d.showHRDiagram = 1; });
        chart()->setHRDiagramRect(true, 100, 50, 220, 220);
        const double lon = chart()->mechanics().getDisplayCenterLon();
        const ui::Point mid = {(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2};
        drag({c.from, mid, c.to, c.to, c.to});
        float left, top, width, height;
        chart()->getHRDiagramRect(true, &left, &top, &width, &height);
        EXPECT_NEAR(left, c.left, 0.01);
        EXPECT_NEAR(top, c.top, 0.01);
        EXPECT_NEAR(width, c.width, 0.01);
        EXPECT_NEAR(height, c.height, 0.01);
        EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), lon);  // the sky stays
        fnd::RunLoop::main().runFor(0.6);
    }
}

// Travels into orbit and back: their lengths, and the viewpoint's arrival.
TEST_F(ChartViewFixture, TravelsTakeSixSecondsOrThreeBetweenAPlanetAndItsMoon)
{
    const SkyObjectID earth = sky.bodyID(3), mars = sky.bodyID(4), moon = sky.bodyID(10);

    // From the Earth's surface to the Moon.
    chart()->setSelectedObject(&moon);
    ASSERT_TRUE(view->startPanToSelectedObject_withAnimation(&moon, true));
    EXPECT_DOUBLE_EQ(view->panLengthSeconds(), 6);
    EXPECT_TRUE(controller->orbitMode());
    fnd::RunLoop::main().runFor(6.1);
    ASSERT_FALSE(view->panningInProgress());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->mechanics().homeObjectID(), &moon));
    const double moonRadius = chart()->objectRadiusAU(chart()->mechanics().homeObject());
    EXPECT_NEAR(chart()->mechanics().homeOffsetDistance(), 4 * moonRadius, 1e-12);

    // From orbit around the Moon to its planet.
    chart()->setSelectedObject(&earth);
    ASSERT_TRUE(view->startPanToSelectedObject_withAnimation(&earth, true));
    EXPECT_DOUBLE_EQ(view->panLengthSeconds(), 3);
    fnd::RunLoop::main().runFor(3.1);

    // From orbit around Mars home to the Earth's surface.
    chart()->setSelectedObject(&mars);
    ASSERT_TRUE(view->startPanToSelectedObject_withAnimation(&mars, true));
    fnd::RunLoop::main().runFor(6.1);
    ASSERT_TRUE(SkyObjectIDsEqual(&chart()->mechanics().homeObjectID(), &mars));
    ASSERT_TRUE(view->startPanToSelectedObject_withAnimation(nullptr, true));
    EXPECT_DOUBLE_EQ(view->panLengthSeconds(), 6);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &earth));
    fnd::RunLoop::main().runFor(6.1);
    EXPECT_TRUE(chart()->mechanics().usesDefaultHome());
    EXPECT_FALSE(controller->orbitMode());
}

TEST_F(ChartViewFixture, FlyingInStopsOneMetreFromTheHomeBody)
{
    const SkyObjectID mars = sky.bodyID(4);
    chart()->editableMechanics().setHomeObject(&mars);
    ASSERT_TRUE(chart()->isInOrbitMode());
    chart()->editableMechanics().setHomeOffsetDistance(1e-10);
    const double fov = chart()->mechanics().getDisplayFOV();
    view->startZoom(2);
    fnd::RunLoop::main().runFor(0.03 * 5 + 0.001);
    EXPECT_NEAR(chart()->mechanics().homeOffsetDistance(), 1e-10 / std::pow(1.075, 6), 1e-16);
    fnd::RunLoop::main().runFor(2);
    EXPECT_DOUBLE_EQ(chart()->mechanics().homeOffsetDistance(), app::ChartView::kMinHomeDistance);
    EXPECT_DOUBLE_EQ(chart()->mechanics().getDisplayFOV(), fov);
    view->stopZoom();
    view->startZoom(-2);
    view->stopZoom();
    EXPECT_DOUBLE_EQ(chart()->mechanics().homeOffsetDistance(), app::ChartView::kMinHomeDistance * 1.075);
}

TEST_F(ChartViewFixture, APanToTheTelescopeEndsOnItsLastPosition)
{
    struct Case {
        double offsetDegrees, seconds;
    };
    // 20 degrees at a 60 degree field: three seconds; a hundredth of a pixel: a tenth of one.
    for (const Case c : {Case{20, 3}, Case{0.0001, 0.1}}) {
        controller->setDisplayCenterLon_lat(1.0, 0.3);
        chart()->setTelescopePosition(1.0 + c.offsetDegrees * kDegree, 0.3);
        ASSERT_TRUE(view->startPanToTelescope());
        EXPECT_DOUBLE_EQ(view->panLengthSeconds(), c.seconds);
        fnd::RunLoop::main().runFor(c.seconds + 0.05);
        EXPECT_FALSE(view->panningInProgress());
        EXPECT_NEAR(chart()->mechanics().getDisplayCenterLon(), chart()->telescopeState().ra, 1e-9);
        EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), 0.3, 1e-9);
        EXPECT_NEAR(fovDegrees(), 60, 1e-6);
    }
}

// With the application's telescope the pan heads for the mount's last reported position, ends
// centred on it with the chart locked there, and a drag lets go.
TEST_F(ChartViewFixture, APanToTheTelescopeLocksTheChartOnItUntilADrag)
{
    CTelescope scope;
    scope.lastRA = 1.0 + 5 * kDegree;
    scope.lastDec = 0.25;
    chart()->setTelescope(&scope);
    chart()->setSelectedObjectLocked(true);
    ASSERT_TRUE(view->startPanToTelescope());
    EXPECT_FALSE(chart()->selectedObjectLocked());
    fnd::RunLoop::main().runFor(view->panLengthSeconds() + 0.05);
    EXPECT_FALSE(view->panningInProgress());
    EXPECT_TRUE(chart()->telescopeLocked());
    EXPECT_EQ(chart()->telescopeState().ra, scope.lastRA);
    EXPECT_NEAR(chart()->mechanics().getDisplayCenterLon(), scope.lastRA, 1e-9);
    EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), 0.25, 1e-9);
    drag({{200, 150}, {220, 150}, {240, 150}, {260, 150}});
    EXPECT_FALSE(chart()->telescopeLocked());
    chart()->setTelescope(nullptr);
}

TEST_F(ChartViewFixture, InCameraModeAPanAcrossTheViewTurnsTheChartByOneFieldWidth)
{
    controller->setARMode(true);
    view->setIgnoreTouch(true);  // the camera mode takes the touches from the chart
    const double lon = chart()->mechanics().getDisplayCenterLon();
    window->touchDown(1, {0, 150});
    for (int x = 40; x <= 400; x += 40) {
        fnd::RunLoop::main().runFor(1.0 / 60);
        window->touchMove(1, {double(x), 150});
    }
    EXPECT_NEAR(view->cameraChartAzmOffset(), -chart()->mechanics().getFieldWidth(), 1e-6);
    window->touchUp(1, {400, 150});
    EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), lon);
}

}  // namespace

namespace {

using appfixture::ChartViewFixture;

// Mars selected in the middle of the view, drawn once so that its marker's place is known.
void SelectMarsInTheMiddle(ChartViewFixture& f, CSkyChart* chart, app::ChartViewController* controller,
                           app::ChartView* view, const SkyObjectID& mars)
{
    chart->setSelectedObject(&mars);
    double lon, lat;
    ASSERT_TRUE(chart->getObjectCoordinates(chart->selectedObject(), 0, &lon, &lat));
    controller->setDisplayCenterLon_lat(lon, lat);
    view->drawImmediately();
    (void)f;
}

TEST_F(ChartViewFixture, ADoubleTapOnTheSelectionOpensItsMenuAndKeepsIt)
{
    const SkyObjectID mars = sky.bodyID(4);
    SelectMarsInTheMiddle(*this, chart(), controller.get(), view.get(), mars);
    window->touchDown(1, {200, 150});
    window->touchUp(1, {200, 150});
    fnd::RunLoop::main().runFor(0.1);
    window->touchDown(1, {200, 150}, 2);
    window->touchUp(1, {200, 150});
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_TRUE(controller->onScreenSelectionMenuShowing());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));

    // The next tap only closes the menu.
    window->touchDown(1, {20, 20});
    window->touchUp(1, {20, 20});
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_FALSE(controller->onScreenSelectionMenuShowing());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));
}

TEST_F(ChartViewFixture, InMeasureModeTheFingerPlacesTheTargetAndAFarTapLeaves)
{
    const SkyObjectID mars = sky.bodyID(4);
    SelectMarsInTheMiddle(*this, chart(), controller.get(), view.get(), mars);
    chart()->setMeasureMode(true);
    const double lon = chart()->mechanics().getDisplayCenterLon();
    drag({{200, 150}, {230, 160}, {260, 170}});
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), lon);  // the sky stays
    float x = 0, y = 0;
    // The anchor is where the finger lifted, or on the object under it when there is one.
    ASSERT_TRUE(chart()->getMeasureAnchorScreenPoint(&x, &y));
    EXPECT_NEAR(x, 260, app::ChartView::kTapTolerance);
    EXPECT_NEAR(y, 170, app::ChartView::kTapTolerance);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));

    window->touchDown(1, {260, 210});  // 40 points from the anchor
    window->touchUp(1, {260, 210});
    EXPECT_FALSE(chart()->measureMode());
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));  // that tap selects nothing
}

TEST_F(ChartViewFixture, DraggingAlongTheAltitudeGraphMovesTimeAndEndsRealTime)
{
    chart()->setGraphMode(true);
    chart()->setGraphRect(0, 200, 400, 100);
    chart()->setGraphTimeSpan(1);
    controller->setRealTime(true);
    const double jd = chart()->mechanics().julianDate();
    const double lon = chart()->mechanics().getDisplayCenterLon();
    // 100 pixels to the left over a 400-pixel graph of one day: six hours later.
    drag({{300, 250}, {250, 250}, {200, 250}, {200, 250}, {200, 250}});
    EXPECT_NEAR(chart()->mechanics().julianDate() - jd, 0.25, 1e-6);
    EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), lon);
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_FALSE(controller->realTime());
}

}  // namespace
