// The chart screen's buttons and menus for device pointing, orbit mode, the selection and the
// highlighted list: the compass offered disabled with the reason on a machine without sensors,
// the camera button in compass mode, the orbit buttons, the radial menu opened by a double tap on
// the centred selection, and pictures of a highlighted list with the menu open
// and the selection panel over the toolbar (build/pictures/chart-screen-iii/).
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "CTelescope.h"
#include "KVToolbarButton.h"
#include "ListMgr.h"
#include "NightVisionPicture.h"
#include "RadialSelectionMenu.h"
#include "ScreenPicture.h"
#include "ScriptedMotionManager.h"
#include "SelectionMenuViewController.h"
#include "Settings.h"
#include "Utility.h"
#include "ZenitharaAppDelegate.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <filesystem>

namespace {

using chartscreen::ChartScreenFixture;
using chartscreen::kDegree;

constexpr double kJD = 2461388.5;  // 2026-12-14 0h UT

class ChartScreenIII : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!window) return;
        controller->settings()->showAnimation = false;
        controller->setJulianDate(kJD);
        ListMgr::setSkyDatabase(sky.database());
        ListMgr::setChart(&chart()->editableMechanics());
    }
    void TearDown() override
    {
        if (controller) {
            controller->stopCompassOrGyro();
            controller->setMotionManager(nullptr);
        }
        ListMgr::setChart(nullptr);
        ListMgr::setSkyDatabase(nullptr);
        fnd::UserDefaults::standard().removeObjectForKey("HighlightedListName");
        ChartScreenFixture::TearDown();
    }
    // The chart's frame laid under the screen's widgets, then the picture of the screen.
    void picture(const std::string& name)
    {
        showChartFrame();
        std::string error;
        const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen-iii/";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(ui::ScreenPicture::write(*screen, folder + name + ".png", &error)) << error;
    }

    app::ScriptedMotionManager compass{true, true};
};

TEST_F(ChartScreenIII, TheCompassIsOfferedOnlyWithSensorsAndBringsTheCameraButton)
{
    showAt(400, 300);
    EXPECT_FALSE(screen->compassButton()->isEnabled());
    EXPECT_EQ(screen->compassButton()->toolTip(), "This computer reports no motion sensors.");
    app::ScriptedMotionManager none(false, false);
    controller->setMotionManager(&none);
    screen->layoutForCurrentOrientation();
    EXPECT_EQ(screen->compassButton()->toolTip(), "This computer has no compass or gyroscope.");

    controller->setMotionManager(&compass);
    screen->layoutForCurrentOrientation();
    ASSERT_TRUE(screen->compassButton()->isEnabled());
    EXPECT_FALSE(screen->arModeButton()->isVisible());
    screen->compassButton()->click();
    EXPECT_TRUE(app::ChartViewController::compassOrGyroOn());
    EXPECT_TRUE(screen->arModeButton()->isVisible());
    EXPECT_EQ(screen->toolbar()->button(113)->text(), "Locate");
    screen->compassButton()->click();
    EXPECT_FALSE(app::ChartViewController::compassOrGyroOn());
    EXPECT_FALSE(screen->arModeButton()->isVisible());
    EXPECT_EQ(screen->toolbar()->button(113)->text(), "Center");
}

TEST_F(ChartScreenIII, OrbitButtonsAndThePositionTextFollowTheFlight)
{
    showAt(1000, 700);
    const SkyObjectID mars = sky.bodyID(4);
    chart()->setSelectedObject(&mars);
    controller->updateSelectedObject();
    controller->showOnScreenSelectionMenu(true);
    // The radial menu's second button is "Orbit".
    ASSERT_EQ(screen->onScreenSelectionMenu()->buttons().size(), 5u);
    screen->onScreenSelectionMenu()->buttons()[1]->click();
    ASSERT_TRUE(chart()->isInOrbitMode());
    EXPECT_FALSE(controller->onScreenSelectionMenuShowing());
    EXPECT_TRUE(screen->homeButton()->isVisible());
    EXPECT_TRUE(screen->flyInButton()->isVisible());
    EXPECT_FALSE(screen->zoomInButton()->isVisible());
    EXPECT_FALSE(screen->compassButton()->isVisible());
    EXPECT_TRUE(screen->centerCoordsLabel()->text().contains(" from Mars at Ecliptic Lon "));
    picture("orbit-mars-wide");
    screen->homeButton()->click();
    EXPECT_FALSE(chart()->isInOrbitMode());
    EXPECT_FALSE(screen->homeButton()->isVisible());
}

TEST_F(ChartScreenIII, AHighlightedListWithTheMenuOpenedByADoubleTapOnTheCentredSelection)
{
    showAt(1000, 700);
    controller->highlightList("Sun & Planets");
    ASSERT_GT(chart()->highlightedCount(), 5);
    EXPECT_TRUE(screen->currentListButton()->isVisible());
    // Jupiter, centred from the toolbar's Center button.
    const SkyObjectID jupiter = sky.bodyID(5);
    chart()->setSelectedObject(&jupiter);
    controller->updateSelectedObject();
    controller->setDisplayFOV(100);
    screen->toolbar()->button(113)->click();
    view->drawImmediately(true);
    ASSERT_GE(chart()->selectedScreenRadius(), 0);
    const ui::Point onIt = {chart()->selectedScreenX(), chart()->selectedScreenY()};
    EXPECT_NEAR(onIt.x, 200, 2);
    EXPECT_NEAR(onIt.y, 150, 2);

    window->touchDown(1, onIt);
    window->touchUp(1, onIt);
    fnd::RunLoop::main().runFor(0.05);
    window->touchDown(1, onIt, 2);
    window->touchUp(1, onIt);
    fnd::RunLoop::main().runFor(0.3);
    ASSERT_TRUE(controller->onScreenSelectionMenuShowing());
    view->drawImmediately(true);
    EXPECT_TRUE(screen->onScreenSelectionMenu()->isVisible());
    // Centred on the selection, where the chart widget shows the chart view's centre.
    EXPECT_EQ(screen->onScreenSelectionMenu()->centre(), chartWidget->geometry().center() + QPoint(1, 1));

    // The selection's label replaces the status bar for 4 s.
    controller->showStatusObjectInfo();
    EXPECT_TRUE(screen->selectedObjectLabel()->isVisible());
    EXPECT_TRUE(screen->selectedObjectLabel()->text().startsWith("Jupiter - "));
    EXPECT_FALSE(screen->onScreenStatusBar()->isVisible());
    picture("highlighted-list-with-menu-day");
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    screen->adjustColorScheme();
    // The label still showing takes the night's colours.
    EXPECT_TRUE(screen->selectedObjectLabel()->styleSheet().contains(kit::AppTheme::themeHighlightColor().name()))
        << screen->selectedObjectLabel()->styleSheet().toStdString();
    picture("highlighted-list-with-menu-night");
    fnd::RunLoop::main().runFor(4.1);
    EXPECT_FALSE(screen->selectedObjectLabel()->isVisible());
}

TEST_F(ChartScreenIII, TheSelectionPanelStandsAboveTheToolbarAndItsCentreButtonFollowsTheTelescope)
{
    CTelescope telescope;
    chart()->setTelescope(&telescope);
    // Names come through the kit's chart seam, as the program joins it.
    kit::Utility::ChartHooks hooks;
    hooks.chart = [this] { return chart(); };
    kit::Utility::setChartHooks(hooks);
    int slews = 0, cancels = 0;
    controller->setScopeSlewHandlers([&] { ++slews; }, [&] { ++cancels; });
    const SkyObjectID jupiter = sky.bodyID(5);
    chart()->setSelectedObject(&jupiter);
    controller->updateSelectedObject();

    // Narrow windows centre the panel; wide ones align it with the main menu button.
    for (const bool wide : {false, true}) {
        showAt(wide ? 1000 : 390, 700);
        screen->toggleSelectionMenu();
        fnd::RunLoop::main().runFor(0.4);
        app::SelectionMenuViewController* panel = screen->currentSelectionMenuController();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->isVisible());
        EXPECT_TRUE(screen->selectionMenuShowing());
        EXPECT_EQ(panel->geometry().bottom() + 1, screen->toolbar()->y() - 8) << wide;
        const int x = wide ? screen->mainMenuButton()->mapTo(screen.get(), QPoint(0, 0)).x()
                           : (screen->width() - panel->width()) / 2;
        EXPECT_EQ(panel->x(), x) << wide;
        EXPECT_TRUE(panel->closeButton()->text().startsWith("Jupiter")) << panel->closeButton()->text().toStdString();
        if (wide) break;
        // A touch on the chart closes it; it slides below the chart and hides.
        EXPECT_TRUE(screen->hideMenus());
        fnd::RunLoop::main().runFor(0.4);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_FALSE(screen->selectionMenuShowing());
    }
    app::SelectionMenuViewController* panel = screen->currentSelectionMenuController();

    // The centre button: disabled without a connected telescope or a smart telescope's state;
    // with a slew in progress it cancels.
    struct Case {
        bool connected, slewing;
        bool enabled;
        const char* title;
    };
    for (const Case& c : {Case{false, false, false, "Center Object"}, Case{true, false, false, "Center Object"},
                          Case{true, true, false, "Cancel Centering"}}) {
        telescope.connected = c.connected;
        telescope.isSlewing = c.slewing;
        panel->selectionMenuShown();
        EXPECT_EQ(panel->centerObjectButton()->isEnabled(), c.enabled) << c.connected << c.slewing;
        EXPECT_EQ(panel->centerObjectButton()->text().toStdString(), c.title);
    }
    picture("selection-panel-day");
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    screen->adjustColorScheme();
    panel->selectionMenuShown();
    picture("selection-panel-night");
    // The panel's own pixels (its antialiased rim blends with whatever lies under it).
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(
        ui::ScreenPicture::grab(*screen).copy(panel->geometry().adjusted(2, 2, -2, -2))));

    // The shortcut itself: a GoTo of the selection, or the cancel while slewing; nothing
    // without a connected telescope.
    controller->slewScopeOrCancelInProgress();
    telescope.isSlewing = false;
    controller->slewScopeOrCancelInProgress();
    telescope.connected = false;
    controller->slewScopeOrCancelInProgress();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(slews, 1);

    // Object Info closes the panel and opens the selection's information.
    telescope.connected = false;
    const int infos = controller->infoRequests();
    panel->objectInfoButton()->click();
    EXPECT_FALSE(screen->selectionMenuShowing());
    EXPECT_EQ(controller->infoRequests(), infos + 1);
    chart()->setTelescope(nullptr);
    kit::Utility::setChartHooks({});
}

// With a pronunciation and an audio tour for the selection, the radial menu (seven buttons, 40
// degrees apart) and the toolbar's selection menu offer both; pictures day and night.
TEST_F(ChartScreenIII, TheSelectionMenusOfferThePronunciationAndTheTour)
{
    // Every designation has both files, as far as the menus ask.
    app::ZenitharaAppDelegate::setSoundFileFinder(
        [](const std::string& designation, const std::string& folder, const std::string& extension) {
            return std::optional<std::string>("/sounds/" + folder + "/" + designation + "." + extension);
        });
    showAt(1000, 700);
    const SkyObjectID jupiter = sky.bodyID(5);
    chart()->setSelectedObject(&jupiter);
    controller->updateSelectedObject();
    controller->setDisplayFOV(100);
    screen->toolbar()->button(113)->click();
    controller->showOnScreenSelectionMenu(true);
    view->drawImmediately(true);
    ASSERT_EQ(screen->onScreenSelectionMenu()->buttons().size(), 7u);
    EXPECT_DOUBLE_EQ(controller->selectionMenuEndAngle(), 120);
    QStringList titles;
    for (QAction* action : screen->selectionPullDownMenu()->actions()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Center", "Orbit", "Info", "Galaxy View", "Show Observations", "Pronounce Object",
                                   "Audio Tour"}));
    // This program has no observations screens: the entry says so instead of doing nothing.
    QAction* observations = screen->selectionPullDownMenu()->actions()[4];
    EXPECT_FALSE(observations->isEnabled());
    EXPECT_EQ(observations->toolTip(), "Show Observations is not available yet.");
    picture("selection-menus-with-sounds-day");
    const std::string folder = ZENITHARA_BINARY_DIR "/pictures/chart-screen-iii/";
    ASSERT_TRUE(ui::ScreenPicture::write(*screen->selectionPullDownMenu(), folder + "selection-pull-down-day.png"));

    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    screen->adjustColorScheme();
    picture("selection-menus-with-sounds-night");
    screen->selectionChanged();  // the pull-down menu is made again in the night colours
    ASSERT_TRUE(ui::ScreenPicture::write(*screen->selectionPullDownMenu(), folder + "selection-pull-down-night.png"));
    EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(
        ui::ScreenPicture::grab(*screen).copy(screen->onScreenSelectionMenu()->geometry().adjusted(2, 2, -2, -2))));
    app::ZenitharaAppDelegate::setSoundFileFinder(nullptr);
}

}  // namespace
