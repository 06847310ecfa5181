// The speed panels: built once under the status bar and never shown by the toggles; looking
// toward a compass point; the magnitude steps held down (repeating on the run loop's clock, the
// plus steps bounded, the minus steps not); the rings and narrow fields from the user's
// field-of-view indicators; the display toggles and mirroring.
#include "ChartDocument.h"
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "FOVIndicator.h"
#include "KVRoundedBorderedButton.h"
#include "KVSegmentedControl.h"
#include "RecordClasses.h"
#include "Settings.h"
#include "SpeedPanelViewController.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

using app::SpeedPanelViewController;
using chartscreen::ChartScreenFixture;
using chartscreen::kDegree;

class SpeedPanelTest : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!window) return;
        showAt(900, 600);
        screen->loadSpeedPanelViewControllerIfNeeded();
        panel = screen->speedPanelViewController();
        ASSERT_TRUE(panel);
        panel->fovIndicatorAtIndex = [this](int i) {
            return i < int(indicators.size()) ? indicators[size_t(i)] : nullptr;
        };
    }
    // A custom circular indicator of the given field (degrees).
    static app::FOVIndicator::Ptr Indicator(float degrees, bool on)
    {
        app::RegisterObservingRecordClasses();
        auto fov = app::FOVIndicator::create();
        fov->makeCustomWithFOV(degrees);
        fov->setFovOn(on);
        return fov;
    }
    void select(kit::KVSegmentedControl* control, int segment)
    {
        control->setSelectedSegmentIndex(segment);
        panel->segControlChanged(control);
    }

    SpeedPanelViewController* panel = nullptr;
    std::vector<app::FOVIndicator::Ptr> indicators;
};

TEST_F(SpeedPanelTest, BuiltOnceUnderTheStatusBarAndNeverShown)
{
    QWidget *left = panel->leftView(), *right = panel->rightView();
    screen->loadSpeedPanelViewControllerIfNeeded();
    EXPECT_EQ(screen->speedPanelViewController(), panel) << "built once";
    const QRect bar = screen->onScreenStatusBar()->geometry();
    EXPECT_EQ(left->y(), bar.bottom() + 1 + 8);
    EXPECT_EQ(left->x(), bar.x()) << "a wide window lines the panels up with the bar's ends";
    EXPECT_EQ(right->geometry().right(), bar.right());
    // The status bar's thirds toggle the panels, which the show operations never bring up.
    app::StatusBar* status = screen->onScreenStatusBar();
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(status->width() / 6, status->height() / 2));
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(status->width() * 5 / 6, status->height() / 2));
    EXPECT_TRUE(left->isHidden());
    EXPECT_TRUE(right->isHidden());
    // A narrow window centres them.
    showAt(420, 760);
    EXPECT_NEAR(left->geometry().center().x(), screen->width() / 2, 1);
    EXPECT_LE(left->width(), screen->toolbar()->width());
    // Night vision drops them; live adjust keeps the loader from building them.
    screen->toggleNightVision();
    EXPECT_FALSE(screen->speedPanelViewController());
    controller->setDoingLiveAdjust(true);
    screen->loadSpeedPanelViewControllerIfNeeded();
    EXPECT_FALSE(screen->speedPanelViewController());
    controller->setDoingLiveAdjust(false);
}

TEST_F(SpeedPanelTest, LookingTowardACompassPoint)
{
    chart()->setSelectedObjectLocked(true);
    for (int a = 0; a < 4; ++a) {
        select(panel->azSegControl(), a);
        EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 2);
        EXPECT_EQ(panel->coordSystemSegControl()->selectedSegmentIndex(), 0);
        EXPECT_NEAR(fovDegrees(), 90, 1e-6);
        EXPECT_FALSE(chart()->selectedObjectLocked());
        double lon = 0, lat = 0;
        chart()->mechanics().getDisplayCenterLonLat(&lon, &lat);
        EXPECT_NEAR(std::remainder(lon - a * 90 * kDegree, 2 * M_PI), 0, 1e-6) << "azimuth " << a * 90;
        EXPECT_NEAR(lat, 25 * kDegree, 1e-6);
    }
    // The coordinate segments: Local, Equatorial, Ecliptic, Galactic.
    const int systems[] = {2, 1, 3, 4};
    for (int d = 0; d < 4; ++d) {
        select(panel->coordSystemSegControl(), d);
        EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), systems[d]);
    }
}

TEST_F(SpeedPanelTest, HeldStepsRepeatEveryQuarterSecond)
{
    controller->setDisplayFOV(60);
    const float field = float(chart()->mechanics().getDisplayFOV());
    chart()->setStarMagLimit(6.0f);
    panel->viewWillAppear();
    // The plus step's bound: the larger of the limit now and min(limit of the field for 9, 9.5).
    const float bound = std::max(6.0f, std::min(MagLimitForFOV(9, field, 1), 9.5f));
    EXPECT_FLOAT_EQ(panel->starLimit(), bound);
    EXPECT_EQ(panel->starMagLabel()->text().toStdString(), "6.0");

    // Held: once at once, then every 0.25 s.
    QTest::mousePress(panel->stepButton(SpeedPanelViewController::kStarPlus), Qt::LeftButton);
    EXPECT_NEAR(chart()->getStarMagLimit(), 6.1f, 1e-4);
    EXPECT_EQ(panel->starMagSegControl()->selectedSegmentIndex(), 2);
    fnd::RunLoop::main().runFor(0.26);
    EXPECT_NEAR(chart()->getStarMagLimit(), 6.2f, 1e-4);
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_NEAR(chart()->getStarMagLimit(), 6.4f, 1e-4);
    EXPECT_EQ(panel->starMagLabel()->text().toStdString(), "6.4");
    // ... up to the bound and no further.
    fnd::RunLoop::main().runFor(60);
    EXPECT_GE(chart()->getStarMagLimit(), bound);
    EXPECT_LT(chart()->getStarMagLimit(), bound + 0.1f + 1e-4);
    QTest::mouseRelease(panel->stepButton(SpeedPanelViewController::kStarPlus), Qt::LeftButton);
    EXPECT_EQ(panel->buttonTag(), 0);
    EXPECT_EQ(panel->starMagSegControl()->selectedSegmentIndex(), -1);
    const float released = chart()->getStarMagLimit();
    fnd::RunLoop::main().runFor(1);
    EXPECT_FLOAT_EQ(chart()->getStarMagLimit(), released) << "letting go ends the repeat";

    // The minus step has no lower bound.
    chart()->setStarMagLimit(-25.0f);
    panel->touchDownOnSegControl(SpeedPanelViewController::kStarMinus);
    fnd::RunLoop::main().runFor(0.3);
    panel->touchUpOnSegControl();
    EXPECT_NEAR(chart()->getStarMagLimit(), -25.2f, 1e-3);

    // A deep-sky limit that runs off to minus infinity starts again from the field's own.
    chart()->setDeepSkyMagLimit(-INFINITY);
    panel->touchDownOnSegControl(SpeedPanelViewController::kDeepSkyMinus);
    panel->touchUpOnSegControl();
    EXPECT_NEAR(chart()->getDeepSkyMagLimit(), MagLimitForFOV(12, chart()->mechanics().getDisplayFOV(), 1), 1e-3);
}

TEST_F(SpeedPanelTest, RingsAndNarrowFieldsFollowTheIndicators)
{
    indicators = {Indicator(1.5f, true), Indicator(0.25f, true), Indicator(3.0f, false)};
    controller->settings()->scopeDrawWhenDisconnected = false;
    panel->viewWillAppear();
    kit::KVSegmentedControl* narrow = panel->narrowFovSegControl();
    EXPECT_EQ(narrow->segmentAt(1)->text().toStdString(), "1.50°");
    EXPECT_EQ(narrow->segmentAt(2)->text().toStdString(), "0.25°");
    // Not drawn without a telescope: every ring reads "-".
    for (int j = 0; j < 3; ++j) EXPECT_EQ(panel->ringsSegControl()->segmentAt(j)->text().toStdString(), "-");

    // Switching ring 2 on switches the first three off first: of those only the tapped one is on,
    // and the rings are now drawn without a telescope.
    panel->ringSegControlTapped(2);
    EXPECT_FALSE(indicators[0]->fovOn());
    EXPECT_FALSE(indicators[1]->fovOn());
    EXPECT_TRUE(indicators[2]->fovOn());
    EXPECT_TRUE(controller->settings()->scopeDrawWhenDisconnected);
    EXPECT_EQ(panel->ringsSegControl()->segmentAt(2)->text().toStdString(), SpeedPanelViewController::kRingOn);
    // Off again: nothing is on, and the rings go unless the Telrad is drawn.
    panel->ringSegControlTapped(2);
    EXPECT_FALSE(indicators[2]->fovOn());
    EXPECT_FALSE(controller->settings()->scopeDrawWhenDisconnected);

    // The narrow fields: 10 degrees, an indicator's field, and nothing for a missing indicator.
    select(narrow, 0);
    EXPECT_NEAR(fovDegrees(), 10, 1e-4);
    select(narrow, 1);
    EXPECT_NEAR(fovDegrees(), 1.5, 1e-4);
    indicators.resize(1);
    panel->viewWillAppear();
    EXPECT_EQ(narrow->segmentAt(3)->text().toStdString(), "-");
    select(narrow, 3);
    EXPECT_NEAR(fovDegrees(), 1.5, 1e-4);
    // The wide fields.
    const double wide[] = {180, 90, 45, 20};
    for (int e = 0; e < 4; ++e) {
        select(panel->wideFovSegControl(), e);
        EXPECT_NEAR(fovDegrees(), wide[e], 1e-4);
    }
}

TEST_F(SpeedPanelTest, TogglesAndMirrors)
{
    const ChartDocument& document = chart()->document();
    chart()->changeDocument([](ChartDocument& d) {
        d.showMeridian = false;
        d.showConstellations = true;
    });
    panel->viewWillAppear();
    EXPECT_FALSE(panel->meridianButton()->isSelected());
    EXPECT_TRUE(panel->constellationsButton()->isSelected());
    panel->meridianButton()->click();
    panel->constellationsButton()->click();
    EXPECT_TRUE(document.showMeridian);
    EXPECT_FALSE(document.showConstellations);

    const struct {
        int segment;
        bool horizontal, vertical;
    } flips[] = {{1, true, false}, {2, false, true}, {3, true, true}, {0, false, false}};
    for (const auto& f : flips) {
        select(panel->flipSegControl(), f.segment);
        EXPECT_EQ(chart()->mechanics().isFlippedHoriz(), f.horizontal) << f.segment;
        EXPECT_EQ(chart()->mechanics().isFlippedVert(), f.vertical) << f.segment;
        panel->viewWillAppear();
        EXPECT_EQ(panel->flipSegControl()->selectedSegmentIndex(), f.segment);
    }
}

}  // namespace
