// The chart view driven by scripted touches and wheel scrolls: frames on demand, the drag
// threshold, the sky following the finger, momentum after a flick and its end, the latitude
// limit, pinch and wheel zoom within their limits, and animated pans that end on the object.
#include "AppCoreFixture.h"

#include "SkyMath.h"

#include <cmath>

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
    EXPECT_DOUBLE_EQ(chart()->getDisplayCenterLon(), 1.0);
    EXPECT_DOUBLE_EQ(chart()->getDisplayCenterLat(), 0.3);
}

TEST_F(ChartViewFixture, TheSkyFollowsTheFingerAndAllowsNoMomentumFromRest)
{
    // Along the equator through the middle of the view the step in longitude is exact.
    view->setDisplayCenter(1.0, 0.0);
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
    const double lon = chart()->getDisplayCenterLon();
    const float velocity = view->velocityLon();
    EXPECT_NE(velocity, 0.0f);
    fnd::RunLoop::main().runFor(0.1);
    // It keeps going the way the finger went, more slowly.
    EXPECT_GT(NormalizeAnglePi(chart()->getDisplayCenterLon() - lon) * velocity, 0);
    EXPECT_LT(std::fabs(view->velocityLon()), std::fabs(velocity));
    fnd::RunLoop::main().runFor(3);
    EXPECT_FALSE(view->momentumRunning());
    EXPECT_FALSE(view->isMoving());
    EXPECT_LT(std::fabs(view->velocityLon()), 0.01 * chart()->getDisplayFOV());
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
    view->setDisplayCenter(1.0, 80 * kDegree);
    drag({{200, 20}, {200, 290}, {200, 290}, {200, 290}});
    EXPECT_LE(chart()->getDisplayCenterLat(), app::ChartView::kMaxLat);
    EXPECT_GE(chart()->getDisplayCenterLat(), -app::ChartView::kMaxLat);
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

TEST_F(ChartViewFixture, ButtonAndWheelZoomStopAtTheFieldLimits)
{
    view->zoomIn();
    EXPECT_NEAR(fovDegrees(), 60 / std::pow(1.075, 4), 1e-4);

    view->setDisplayFOVDegrees(170);
    view->startZoom(-1);
    fnd::RunLoop::main().runFor(1);
    EXPECT_NEAR(chart()->getDisplayFOV(), app::ChartView::kMaxFOV, 1e-9);
    EXPECT_FALSE(view->isMoving());  // reaching the limit ended the zoom by itself

    view->setDisplayFOVDegrees(0.0002);
    window->scroll(-10);
    fnd::RunLoop::main().runFor(1);
    EXPECT_GE(chart()->getDisplayFOV(), app::ChartView::kMinFOV * (1 - 1e-6));
    EXPECT_LT(chart()->getDisplayFOV(), app::ChartView::kMinFOV * 1.01);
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
        view->setDisplayCenter(NormalizeAngle2Pi(lon + 10 * kDegree / std::cos(lat)), lat);
        view->setDisplayFOVDegrees(c.fovDegrees);
        const double sep = AngularSeparationLonLat(lon, lat, chart()->getDisplayCenterLon(), lat);

        ASSERT_TRUE(view->startPanToSelectedObject(true));
        EXPECT_NEAR(view->panLengthSeconds(), std::min(3.0, std::max(1.0, sep / (c.fovDegrees * kDegree))), 1e-9);
        EXPECT_NEAR(view->panLengthSeconds(), c.seconds, 0.01);
        fnd::RunLoop::main().runFor(c.seconds / 2);
        EXPECT_NEAR(fovDegrees(), c.midFovDegrees, 0.1);
        fnd::RunLoop::main().runFor(c.seconds / 2 + 0.1);
        EXPECT_FALSE(view->panningInProgress());
        EXPECT_NEAR(NormalizeAnglePi(chart()->getDisplayCenterLon() - lon), 0, 1e-9);
        EXPECT_NEAR(chart()->getDisplayCenterLat(), lat, 1e-9);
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
    view->setDisplayCenter(NormalizeAngle2Pi(lon + 0.3), lat);
    ASSERT_TRUE(view->startPanToSelectedObject(true));
    fnd::RunLoop::main().runFor(0.2);
    window->touchDown(1, {10, 10});
    EXPECT_FALSE(view->panningInProgress());
    EXPECT_NEAR(NormalizeAnglePi(chart()->getDisplayCenterLon() - lon), 0, 1e-9);
    EXPECT_TRUE(chart()->selectedObjectLocked());
    window->touchUp(1, {10, 10});
}

TEST_F(ChartViewFixture, NoSelectionNoPan)
{
    chart()->setSelectedObject(nullptr);
    EXPECT_FALSE(view->startPanToSelectedObject(true));
    EXPECT_FALSE(view->panningInProgress());
}

}  // namespace
