// The toolbar order (merging a stored order with the default, negative tags, skipped tags), the
// toolbar laid out from it, the reorder screen's move persisted across a restart, and the menus:
// the main menu's geometry on narrow and wide windows, the Observe menu's rows, and entries of
// screens not built yet shown disabled until the program gives them an opener.
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "CSkyDatabase.h"
#include "KVToolbarButton.h"
#include "MainMenuViewController.h"
#include "ObserveMenuController.h"
#include "ScreenDirectory.h"
#include "StatusBar.h"
#include "ToolbarOrdering.h"
#include "ToolbarOrderViewController.h"
#include "UserDefaults.h"

#include <QListView>
#include <QMenu>
#include <QTest>

namespace {

using chartscreen::ChartScreenFixture;
using Order = std::vector<int>;

TEST(ToolbarOrdering, StoredOrdersGainTheMissingDefaultTags)
{
    const struct {
        nlohmann::json stored;
        Order merged;
    } cases[] = {
        {nullptr, app::kDefaultToolbarOrder},
        {"not an array", app::kDefaultToolbarOrder},
        {{104, 100}, {104, 100, 118, 112, 111, 101, 102, 113, 120, 103, 106}},
        {{-104}, {-104, 100, 118, 112, 111, 101, 102, 113, 120, 103, 104, 106}},
        {{999, 106}, {999, 106, 100, 118, 112, 111, 101, 102, 113, 120, 103, 104}},
    };
    for (const auto& c : cases) EXPECT_EQ(app::MergedToolbarOrder(c.stored), c.merged) << c.stored.dump();
}

TEST_F(ChartScreenFixture, ToolbarShowsTheOrder)
{
    showAt(900, 600);
    // First launch: Main Menu, Tonight, Calendar, Night Vision, Search, Info, Center, Selection,
    // Settings, Time Flow, Help.
    EXPECT_EQ(screen->toolbar()->visibleTags(), app::kDefaultToolbarOrder);
    // A negative entry addresses its absolute tag, the later entry deciding the place; tags of
    // removed buttons (share 117, observe 119) and unknown tags are skipped.
    const struct {
        Order order, shown;
    } cases[] = {
        {{-104, 100, 104}, {100, 104}},
        {{106, 117, 119, 999, 101}, {106, 101}},
    };
    for (const auto& c : cases) {
        screen->toolbar()->layoutToolbarIcons(c.order);
        EXPECT_EQ(screen->toolbar()->visibleTags(), c.shown);
    }
}

TEST_F(ChartScreenFixture, ReorderedToolbarSurvivesARestart)
{
    {
        app::ToolbarOrderViewController reorder(*delegate);
        bool changed = false;
        reorder.onOrderChanged = [&] { changed = true; };
        ASSERT_EQ(reorder.table()->model()->rowCount(), 11);
        EXPECT_EQ(reorder.table()->model()->index(10, 0).data().toString().toStdString(), "Help");
        reorder.show();
        reorder.moveRow(10, 0);
        EXPECT_TRUE(changed);
        reorder.hide();
    }
    // The order was written when the screen went away; a new start reads it.
    const nlohmann::json stored = fnd::UserDefaults::standard().objectForKey("ToolbarOrdering2");
    ASSERT_TRUE(stored.is_array());
    EXPECT_EQ(stored.front(), 106);
    screen.reset();
    delegate.reset();
    controller->setDelegate(nullptr);
    delegate =
        std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
    delegate->setChartViewController(controller.get());
    chartWidget = new QLabel;
    screen = std::make_unique<app::ChartScreen>(controller.get(), chartWidget, fnd::UserDefaults::standard());
    showAt(900, 600);
    EXPECT_EQ(screen->toolbar()->visibleTags().front(), 106);
}

TEST_F(ChartScreenFixture, ReorderScreenIconsAreDarkRedInNightVision)
{
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    app::ToolbarOrderViewController reorder(*delegate);
    const QImage icon =
        reorder.table()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(24, 24).toImage();
    bool redOnly = false;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            if (c.alpha() < 250) continue;
            EXPECT_EQ(c.green(), 0);
            EXPECT_EQ(c.blue(), 0);
            EXPECT_NEAR(c.red(), 204, 2);
            redOnly = true;
        }
    EXPECT_TRUE(redOnly);
}

TEST_F(ChartScreenFixture, MainMenuStandsAboveTheToolbar)
{
    for (const QSize size : {QSize(420, 760), QSize(1000, 700)}) {
        showAt(size.width(), size.height());
        EXPECT_FALSE(screen->hideMenus()) << "nothing was showing";
        screen->toggleMainMenu();
        ASSERT_TRUE(screen->mainMenuShowing());
        app::MainMenuViewController* menu = screen->currentMainMenuController();
        // The slide runs on the run loop's clock.
        fnd::RunLoop::main().runFor(app::ChartScreen::kMenuSlideSeconds / 2);
        EXPECT_NE(menu->geometry(), screen->mainMenuFrameAboveToolbar()) << "half way up";
        fnd::RunLoop::main().runFor(app::ChartScreen::kMenuSlideSeconds);
        ASSERT_EQ(menu->geometry(), screen->mainMenuFrameAboveToolbar());
        const QRect frame = menu->geometry(), toolbar = screen->toolbar()->geometry();
        EXPECT_EQ(frame.bottom() + 1 + 8, toolbar.top());
        EXPECT_LE(frame.width(), toolbar.width());
        if (screen->isWide())
            EXPECT_EQ(frame.x(), screen->mainMenuButton()->mapTo(screen.get(), QPoint()).x());
        else
            EXPECT_NEAR(frame.center().x(), screen->width() / 2, 1);
        EXPECT_TRUE(screen->hideMenus());
        EXPECT_FALSE(menu->isHidden()) << "it slides out first";
        fnd::RunLoop::main().runFor(app::ChartScreen::kMenuSlideSeconds * 1.5);
        EXPECT_TRUE(menu->isHidden());
    }
}

// The toolbar's Selection drop-down opens above its button at the window's foot, over the window.
TEST_F(ChartScreenFixture, TheSelectionDropDownStaysOverTheWindow)
{
    showAt(420, 760);
    kit::KVToolbarButton* button = screen->toolbar()->button(120);
    ASSERT_NE(button, nullptr) << "the Selection button is on the toolbar";
    ASSERT_TRUE(app::ScreenDirectory::shared().open("selectionMenu", button));
    QMenu* menu = screen->selectionPullDownMenu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    const QRect window(screen->window()->mapToGlobal(QPoint(0, 0)), screen->window()->size());
    EXPECT_LE(menu->geometry().bottom(), button->mapToGlobal(QPoint(0, 0)).y()) << "above the button";
    EXPECT_TRUE(window.contains(menu->geometry()))
        << "menu " << menu->geometry().y() << "+" << menu->geometry().height() << ", window to " << window.bottom();
    menu->hide();
}

// The menu's schedules have no screen yet: their buttons are disabled and say why, never enabled
// and silent.
TEST_F(ChartScreenFixture, MainMenuButtonsWithoutAScreenSayWhy)
{
    showAt(1000, 700);
    screen->toggleMainMenu();
    app::MainMenuViewController* menu = screen->currentMainMenuController();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->imagingListsButton()->isEnabled());
    EXPECT_EQ(menu->imagingListsButton()->toolTip(), "Imaging Schedules is not available yet.");
    EXPECT_FALSE(menu->tonightsListButton()->isEnabled());
    EXPECT_EQ(menu->tonightsListButton()->toolTip(), "Tonight's Schedule is not available yet.");
}

TEST_F(ChartScreenFixture, ATapOnTheChartClosesTheMainMenuAndSelectsNothing)
{
    // The Sun in the middle, drawn large enough that a tap there would select it.
    double lon, lat;
    ASSERT_TRUE(chart()->getObjectCoordinates(sky.database()->getSun(), kCoordEquatorial, &lon, &lat));
    controller->setDisplayCenterLon_lat(lon, lat);
    chart()->screen().symbolSize = 600;
    showAt(900, 600);
    screen->showMainMenu();
    const auto tap = [&] {
        window->touchDown(1, {200, 150});
        window->touchUp(1, {200, 150});
        fnd::RunLoop::main().runFor(1);
    };
    tap();
    EXPECT_FALSE(screen->mainMenuShowing());
    EXPECT_TRUE(IsSkyObjectIDEmpty(&chart()->selectedObjectID())) << "the tap only closed the menu";
    tap();
    EXPECT_FALSE(IsSkyObjectIDEmpty(&chart()->selectedObjectID())) << "with no menu open the tap selects";
}

TEST_F(ChartScreenFixture, ScreensNotBuiltAreDisabledUntilTheProgramJoinsThem)
{
    app::ScreenDirectory& directory = app::ScreenDirectory::shared();
    showAt(900, 600);
    screen->showMainMenu();
    app::MainMenuViewController* menu = screen->currentMainMenuController();
    EXPECT_FALSE(menu->settingsButton()->isEnabled());
    EXPECT_EQ(menu->settingsButton()->toolTip().toStdString(), "Settings is not available yet.");
    EXPECT_TRUE(menu->nightVisionButton()->isEnabled());
    kit::KVToolbarButton* search = screen->toolbar()->button(101);
    EXPECT_FALSE(search->isEnabled());
    EXPECT_EQ(search->toolTip().toStdString(), "Search is not available yet.");

    QWidget* openedFrom = nullptr;
    directory.setOpener("settings", [&](QWidget* from) { openedFrom = from; });
    screen->hideMainMenu();
    screen->showMainMenu();
    ASSERT_TRUE(menu->settingsButton()->isEnabled());
    menu->settingsButton()->click();
    EXPECT_EQ(openedFrom, screen.get());
    EXPECT_FALSE(screen->mainMenuShowing()) << "the menu slides out before the screen opens";
    directory.setOpener("settings", nullptr);

    // A screen joined after the chart screen was made is enabled when the screen shows again.
    int searches = 0;
    directory.setOpener("search", [&](QWidget*) { ++searches; });
    screen->hide();
    screen->show();
    ASSERT_TRUE(search->isEnabled());
    search->click();
    EXPECT_EQ(searches, 1);
    directory.setOpener("search", nullptr);

    // Night vision from the menu: the title changes, the menu goes.
    screen->showMainMenu();
    menu->nightVisionButton()->click();
    EXPECT_TRUE(kit::AppTheme::isNightVision());
    EXPECT_EQ(menu->nightVisionButton()->text().toStdString(), "Turn off Night Vision");
    EXPECT_FALSE(screen->mainMenuShowing());
}

TEST_F(ChartScreenFixture, ObserveMenuRows)
{
    kit::AppTheme::setAppTheme(kit::AppTheme::kNightVision);
    app::ObserveMenuController menu;
    const QAbstractItemModel* rows = menu.mainTable()->model();
    ASSERT_EQ(rows->rowCount(), app::ObserveMenuController::kRowCount);
    EXPECT_EQ(menu.labelForRow(0).toStdString(), "Event Finder");
    EXPECT_EQ(menu.labelForRow(10).toStdString(), "Observing Conditions");
    EXPECT_TRUE(menu.imageNameForRow(10).isEmpty());
    EXPECT_TRUE(menu.imageNameForRow(11).isEmpty());
    // Named rows are 24-point images tinted in night vision, and so is the weather symbol, which
    // keeps its own colours by day.
    const QImage named = menu.imageForRow(0), weather = menu.imageForRow(10);
    EXPECT_EQ(named.size(), QSize(24, 24));
    const QColor tint = kit::AppTheme::defaultTintColor();
    bool tinted = false, coloured = false;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QColor n = named.pixelColor(x, y), w = weather.pixelColor(x, y);
            if (n.alpha() == 255) tinted = n.rgb() == tint.rgb();
            if (w.alpha() == 255 && w.green() > 0) coloured = true;
        }
    EXPECT_TRUE(tinted);
    EXPECT_FALSE(coloured);
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    const QImage dayWeather = menu.imageForRow(10);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (dayWeather.pixelColor(x, y).alpha() == 255 && dayWeather.pixelColor(x, y).green() > 150)
                coloured = true;
    EXPECT_TRUE(coloured);
    // A row whose screen is not built is disabled with the tooltip.
    EXPECT_FALSE(rows->index(1, 0).flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(rows->index(1, 0).data(Qt::ToolTipRole).toString().toStdString(), "Planner is not available yet.");
}

TEST_F(ChartScreenFixture, SearchScrollPointsOutsideTheTablesAreNotKept)
{
    using Point = app::ChartViewController::ScrollPoint;
    const struct {
        int index, type;
        bool kept;
    } cases[] = {{0, 0, true},   {19, 0, true},   {20, 0, false}, {-1, 0, false},
                 {255, 1, true}, {256, 1, false}, {3, 2, false}};
    for (const auto& c : cases) {
        controller->setLastSubSearchScrollPoint_forIndex_type(Point{5, 7}, c.index, c.type);
        const Point expected = c.kept ? Point{5, 7} : Point{};
        EXPECT_EQ(controller->lastSubSearchScrollPointForIndex_type(c.index, c.type), expected)
            << c.index << " type " << c.type;
    }
    // The two tables are apart.
    EXPECT_EQ(controller->lastSubSearchScrollPointForIndex_type(0, 1), Point{});
}

TEST_F(ChartScreenFixture, StatusBarThirds)
{
    showAt(900, 600);
    int infoOpened = 0;
    app::ScreenDirectory::shared().setOpener("objectInfo", [&](QWidget*) { ++infoOpened; });
    app::StatusBar* bar = screen->onScreenStatusBar();
    const int w = bar->width(), y = bar->height() / 2;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(w / 6, y));
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(w - w / 6, y));
    EXPECT_EQ(infoOpened, 0) << "the side thirds toggle the speed panels, which are never built";
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(w / 2, y));
    EXPECT_EQ(infoOpened, 1);
    app::ScreenDirectory::shared().setOpener("objectInfo", nullptr);
}

}  // namespace
