// The dock engine's view of the chart as the program joins it: the dock mode on the program's
// chart view (a headless surface, not a recording chart), fed by the dock engine's motion
// readings with the dock telescope open. The first reading pans the chart to the telescope, the
// reticle takes the engine's colour (red while unsolved, green on target with the on-target
// crosshair and the corner brackets), push-to guidance draws the dock's orange guide arrow toward
// the selection (as does the dock preset's GoTo on the telescope panel), and the chart's own
// reticle returns when the mode ends.
#include "DockFixture.h"
#include "UserDefaults.h"

#include <ChartView.h>
#include <CradloCameraUtility.h>
#include <CSkyChart.h>
#include <Frame.h>
#include <ReticlePixels.h>
#include <ScopeControlViewController.h>
#include <ScopePanelChartHooks.h>
#include <SkyMath.h>

#include <QPushButton>

#include <cmath>
#include <functional>
#include <memory>

using namespace docktest;

namespace {

constexpr double kDegreeOnChart = M_PI / 180;

class DockOnTheChart : public DockFixture {
protected:
    pgl::Frame drawFrame() { return reticletest::DrawFrame(*window, *view); }
};

TEST_F(DockOnTheChart, FirstPanReticleColoursAndGuideArrow)
{
    connectTelescope();
    auto owned = std::make_unique<app::CradloCameraUtility>(chart()->editableMechanics(), *mode, telescope.get(),
                                                            fnd::UserDefaults::standard());
    app::CradloCameraUtility& engine = *owned;
    engine.setSyncTelescope([this](double ra, double dec) { session->syncPhoneDock(ra, dec); });
    // The phone's top looks 53 degrees up.
    const std::array<double, 9> attitude = {0, 1, 0, -0.6, 0, 0.8, 0.8, 0, 0.6};
    const std::array<double, 3> still = {0, 0, 0};
    const float violet[3] = {chart()->style().telescopeColor[0], chart()->style().telescopeColor[1],
                             chart()->style().telescopeColor[2]};

    // The first reading: the telescope's place on the chart, and the pan toward it.
    engine.processMotionWithRotationMatrix(attitude, still);
    const double ra = engine.telescopeRA(), dec = engine.telescopeDec();
    ASSERT_TRUE(std::isfinite(ra) && std::isfinite(dec));
    EXPECT_DOUBLE_EQ(chart()->telescopeState().ra, ra);
    EXPECT_TRUE(view->panningInProgress()) << "the first reading pans the chart to the telescope";
    // Unsolved: red, neither on target nor with a known position.
    EXPECT_EQ(chart()->style().telescopeColor[0], 1.0f);
    EXPECT_EQ(chart()->style().telescopeColor[1], 0.0f);
    EXPECT_FALSE(telescope->drawCrosshairs);
    EXPECT_FALSE(telescope->markerExtra);

    // The dock telescope takes the place (its polls run on the loop) and the pan ends locked on
    // the telescope; the next reading centres the chart there without panning again.
    const auto synced = [&] {
        double r = 0, d = 0;
        telescope->getLastRaDec(&r, &d);
        return std::abs(r - ra) < 1e-9 && std::abs(d - dec) < 1e-9;
    };
    for (int i = 0; i < 600 && (!synced() || view->panningInProgress()); ++i) {
        fnd::RunLoop::main().runFor(0.1);
        fnd::RunLoop::main().runUntil(synced, 0.05);
    }
    ASSERT_TRUE(synced());
    EXPECT_FALSE(view->panningInProgress());
    EXPECT_TRUE(chart()->telescopeLocked());
    engine.processMotionWithRotationMatrix(attitude, still);
    EXPECT_FALSE(view->panningInProgress());
    double lon = 0, lat = 0, centreRA = 0, centreDec = 0;
    chart()->mechanics().getDisplayCenterLonLat(&lon, &lat);
    chart()->mechanics().convertLonLat(chart()->mechanics().getDisplayCoordSystem(), 0, &centreRA, &centreDec, lon,
                                       lat);
    EXPECT_LT(AngularSeparationLonLat(centreRA, centreDec, ra, dec) / kDegreeOnChart, 0.5);

    // The reticle at the centre, in the engine's red.
    const float cx = chart()->mechanics().getViewportCenterX(), cy = chart()->mechanics().getViewportCenterY();
    SkyObjectID sun;
    sky.database()->fillSkyObjectID(&sun, kSolarSystemFile, 0, 0, 0, "", 0);
    chart()->setSelectedObject(&sun);
    const pgl::Frame unsolved = drawFrame();
    EXPECT_GT(reticletest::CountNear(unsolved, cx, cy, 40, reticletest::IsRed), 20) << "the unsolved reticle is red";
    EXPECT_EQ(reticletest::CountNear(unsolved, cx, cy, 40, reticletest::IsGreen), 0);

    // On target: green, with the on-target crosshair and the corner brackets.
    mode->setTelescopeMarker(0, 1, 0, true, true);
    EXPECT_TRUE(telescope->drawCrosshairs);
    EXPECT_TRUE(telescope->markerExtra);
    const pgl::Frame onTarget = drawFrame();
    EXPECT_GT(reticletest::CountNear(onTarget, cx, cy, 40, reticletest::IsGreen), 20)
        << "the reticle on target is green";
    EXPECT_EQ(reticletest::CountNear(onTarget, cx, cy, 40, reticletest::IsRed), 0);

    // Push-to guidance: the orange chevrons from the centre toward the selection (the Sun), seen
    // from 15 degrees beside it.
    double sunRA = 0, sunDec = 0;
    ASSERT_TRUE(mode->selectedObject(&sunRA, &sunDec));
    chart()->setTelescopeLocked(false);
    controller->setDisplayCenterLon_lat(sunRA + 15 * kDegreeOnChart / std::cos(sunDec), sunDec);
    const pgl::Frame unguided = drawFrame();
    mode->setPushToGuidance(true);
    EXPECT_TRUE(chart()->screen().showSelectionPointer);
    const pgl::Frame guided = drawFrame();
    EXPECT_GT(reticletest::CountInFrame(guided, reticletest::IsOrange),
              reticletest::CountInFrame(unguided, reticletest::IsOrange) + 20)
        << "the dock's guide arrow";
    mode->setPushToGuidance(false);
    EXPECT_FALSE(chart()->screen().showSelectionPointer);

    // The dock preset's GoTo on the telescope panel, joined to the chart as the program joins it,
    // toggles the same guide.
    app::ScopeControlViewController panel(
        *session, [this] { return preset; }, host.get(), host.get());
    app::ScopeControlViewController::ChartHooks hooks;
    app::JoinScopePanelToChart(hooks, *controller);
    panel.setChartHooks(std::move(hooks));
    panel.updateScopeController();
    ASSERT_TRUE(panel.goToButton()->isEnabled());
    panel.goToButton()->click();
    EXPECT_TRUE(chart()->screen().showSelectionPointer);
    EXPECT_GT(reticletest::CountInFrame(drawFrame(), reticletest::IsOrange),
              reticletest::CountInFrame(unguided, reticletest::IsOrange) + 20)
        << "the guide arrow from GoTo";
    panel.goToButton()->click();
    EXPECT_FALSE(chart()->screen().showSelectionPointer);

    // The mode's end gives the chart its own reticle back.
    owned.reset();
    mode.reset();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chart()->style().telescopeColor[i], violet[i]);
    EXPECT_TRUE(telescope->drawCrosshairs);
    EXPECT_FALSE(telescope->markerExtra);
}

}  // namespace
