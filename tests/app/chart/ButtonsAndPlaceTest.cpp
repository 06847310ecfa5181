// Where the zoom, fly, list and home buttons stand for each shape of window and state of the
// panels above the toolbar; what a change of place does (the daylight-saving rule, a
// disconnected telescope's site, the redraw and the time hook); and the hints that circle the
// object at the centre of the chart where it is drawn.
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "CoachMarksView.h"
#include "CSkyDatabase.h"
#include "CTelescope.h"
#include "KVRoundedButton.h"
#include "LocationDatabase.h"
#include "RunLoop.h"
#include "ScreenPicture.h"
#include "Settings.h"
#include "TimeFlowView.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

namespace {

using app::ChartScreen;
using chartscreen::ChartScreenFixture;
using chartscreen::kDegree;

TEST(ZoomAndFlyButtons, PlacementTable)
{
    using Scope = ChartScreen::ScopePanelState;
    const Scope closed{}, noConnect{true, false, false}, connectHidden{true, true, true},
        connectShown{true, true, false};
    const struct {
        const char* what;
        bool phone, portrait, toolbar;
        Scope scope;
        bool timeFlow, inset;
        ChartScreen::ButtonPlacement at;
    } cases[] = {
        {"phone upright", true, true, true, closed, false, false, {88, 96, 92, 92, 20, 20, 10}},
        {"phone upright, time flow", true, true, true, closed, true, false, {176, 184, 180, 180, 20, 20, 10}},
        {"phone upright, panel, connect hidden",
         true,
         true,
         true,
         connectHidden,
         true,
         false,
         {188, 196, 192, 192, 20, 20, 10}},
        {"phone upright, panel, connect shown",
         true,
         true,
         true,
         connectShown,
         false,
         false,
         {138, 146, 142, 142, 20, 20, 10}},
        {"phone upright without toolbar", true, true, false, closed, true, false, {88, 96, 180, 180, 20, 20, 10}},
        {"phone lying, inset, slew pads",
         true,
         false,
         true,
         connectHidden,
         false,
         true,
         {88, 96, 192, 192, 100, 30, 20}},
        {"phone lying, inset, panel closed", true, false, true, closed, false, true, {88, 96, 92, 92, 30, 30, 20}},
        {"phone lying, no inset, slew pads",
         true,
         false,
         true,
         connectHidden,
         false,
         false,
         {88, 96, 192, 192, 60, 30, 20}},
        {"phone lying, no inset, no connect button",
         true,
         false,
         true,
         noConnect,
         false,
         false,
         {88, 96, 92, 92, 20, 30, 20}},
        {"tablet upright, time flow", false, true, true, closed, true, false, {88, 96, 180, 180, 20, 20, 10}},
        {"tablet lying, inset, slew pads",
         false,
         false,
         true,
         connectHidden,
         false,
         true,
         {88, 96, 192, 192, 20, 20, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartScreen::zoomAndFlyButtonPlacement(c.phone, c.portrait, c.toolbar, c.scope, c.timeFlow, c.inset),
                  c.at)
            << c.what;
}

TEST_F(ChartScreenFixture, ZoomButtonsMakeRoomForTheTimeFlowBar)
{
    fnd::UserDefaults::standard().setBool("DisplayZoomButtons", true);
    showAt(420, 760);
    const auto bottomGap = [&] { return screen->height() - screen->zoomOutButton()->geometry().bottom() - 1; };
    // 88 points up, or 8 above the toolbar when a scrolling toolbar stands higher.
    const int low = std::max(88, screen->height() - screen->toolbar()->y() + 8);
    EXPECT_EQ(bottomGap(), low);
    EXPECT_EQ(screen->zoomOutButton()->geometry().right() + 1, screen->width() - 20);
    screen->timeFlowView()->showTimeFlow(true);
    EXPECT_GE(bottomGap(), 176);
    EXPECT_LT(screen->zoomOutButton()->geometry().bottom(), screen->timeFlowView()->geometry().top())
        << "above the bar";
    screen->timeFlowView()->showTimeFlow(false);
    EXPECT_EQ(bottomGap(), low);
    // A wide window keeps them low whatever shows above the toolbar.
    showAt(1000, 640);
    screen->timeFlowView()->showTimeFlow(true);
    EXPECT_EQ(bottomGap(), std::max(88, screen->height() - screen->toolbar()->y() + 8));
    screen->timeFlowView()->showTimeFlow(false);
}

TEST_F(ChartScreenFixture, ANewPlaceReachesTheDaylightRuleAndAnIdleTelescope)
{
    // Paris on 2025-07-01 12:00 UT: Central European Summer Time, UTC+2.
    if (GetCityCount() == 0) InitLocationDatabase(false);
    CTelescope scope;
    chart()->setTelescope(&scope);
    chart()->setTimeZone(1.0 / 24);
    chart()->editableMechanics().setAutoDST(true);
    chart()->setLocation(2.35 * kDegree, 48.85 * kDegree, 0);
    controller->setJulianDate(2460858.0);
    chart()->editableMechanics().setDSTRule(0);  // as if the rule had been lost
    const int times = controller->timeChanges(), places = controller->locationChanges();
    controller->locationChanged();
    EXPECT_EQ(chart()->mechanics().dstRule(), DSTRuleForLocation(2.35 * kDegree, 48.85 * kDegree));
    EXPECT_NE(chart()->mechanics().dstRule(), 0);
    EXPECT_TRUE(chart()->mechanics().dstInEffect());
    EXPECT_DOUBLE_EQ(scope.longitude, 2.35 * kDegree);
    EXPECT_DOUBLE_EQ(scope.latitude, 48.85 * kDegree);
    EXPECT_NEAR(scope.timeZone * 24, 2.0, 1e-9);
    EXPECT_EQ(controller->timeChanges(), times + 1);
    EXPECT_EQ(controller->locationChanges(), places + 1);

    // Without automatic daylight saving the rule is left alone.
    chart()->editableMechanics().setAutoDST(false);
    chart()->editableMechanics().setDSTRule(0);
    controller->locationChanged();
    EXPECT_EQ(chart()->mechanics().dstRule(), 0);
    EXPECT_NEAR(scope.timeZone * 24, 1.0, 1e-9);
    chart()->setTelescope(nullptr);
}

TEST_F(ChartScreenFixture, HintsCircleTheObjectAtTheCentreWhereItIsDrawn)
{
    // The chart view and the screen the same size, so that the centre of one is that of the other.
    showAt(400, 300);
    double lon = 0, lat = 0;
    ASSERT_TRUE(chart()->getObjectCoordinates(sky.database()->getSun(), kCoordEquatorial, &lon, &lat));
    // The Sun just off the centre, large enough that the centre falls on it: once centred, the
    // marks circle it in the middle rather than the square below.
    controller->setDisplayCenterLon_lat(lon + 0.5 * kDegree, lat);
    chart()->screen().symbolSize = 600;
    controller->settings()->showAnimation = false;
    std::vector<app::CoachMark> marks = screen->coachMarks();
    ASSERT_EQ(chart()->selectedObject(), sky.database()->getSun());
    EXPECT_EQ(marks[3].rect, QRect(200 - 30, 150 - 30, 60, 60));
    EXPECT_EQ(marks[4].rect, marks[3].rect);
    EXPECT_EQ(marks[3].shape, app::CoachMark::Shape::Circle);

    // Nothing under the centre: the square below the centre.
    SkyObjectID none;
    ClearSkyObjectID(&none);
    none.file = 4000;
    none.region = none.index = 0;
    chart()->setSelectedObject(&none);
    chart()->screen().symbolSize = 1;
    // Toward the north ecliptic pole, far from every body of the solar system.
    controller->setDisplayCenterLon_lat(270 * kDegree, 66.56 * kDegree);
    marks = screen->coachMarks();
    ASSERT_EQ(chart()->selectedObject(), nullptr);
    EXPECT_EQ(marks[3].rect, QRect(200 - 30, 150 + 15, 60, 60));
}

// The first-run hints centre the selection only where it stands above the horizon. On a new
// install the Sun is selected: by day the fourth hint turns the view to it; at night (the Sun 64
// degrees down) the start view toward the sky stays. The pictures of both are written to look at.
TEST_F(ChartScreenFixture, FirstRunHintsCentreOnlyASelectionAboveTheHorizon)
{
    showAt(400, 300);
    chart()->setLocation(2.35 * kDegree, 48.85 * kDegree, 0);
    controller->settings()->showAnimation = false;
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/first-run/";
    std::filesystem::create_directories(folder);
    // 2026-12-16 at 00:00 UT and at 12:00 UT (the Sun 18 degrees up in the south).
    for (const auto& [name, jd] : {std::pair{"night", 2461390.5}, {"day", 2461391.0}}) {
        SCOPED_TRACE(name);
        controller->setJulianDate(jd);
        chart()->setDisplayCoordSystem(kCoordHorizon);
        // The start view: south, 30 degrees up, with the Sun selected.
        controller->setDisplayCenterLon_lat(180 * kDegree, 30 * kDegree);
        const SkyObjectID sun = sky.bodyID(0);
        chart()->setSelectedObject(&sun);
        double sunAzimuth = 0, sunAltitude = 0;
        ASSERT_TRUE(chart()->getObjectCoordinates(sky.database()->getSun(), kCoordHorizon, &sunAzimuth, &sunAltitude));
        QPointer<app::CoachMarksView> hints = screen->showCoachMarks();
        for (int i = 0; i < 3; ++i) hints->next();  // to the hint of the selected object
        fnd::RunLoop::main().runFor(2);
        ASSERT_EQ(chart()->selectedObject(), sky.database()->getSun());
        if (sunAltitude > 0) {
            EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), sunAltitude, 1 * kDegree) << "centred on the Sun";
            EXPECT_EQ(hints->marks()[3].rect, QRect(200 - 30, 150 - 30, 60, 60)) << "the hint circles it";
        } else {
            EXPECT_LT(sunAltitude, -50 * kDegree);
            EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), 30 * kDegree, 1 * kDegree)
                << "the view stays toward the sky";
        }
        showChartFrame();
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(*screen, folder + name + ".png", &error)) << error;
        delete hints;
    }
}

}  // namespace
