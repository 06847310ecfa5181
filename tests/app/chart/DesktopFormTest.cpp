// The chart screen in a main window as a desktop user drives it: Escape closes what is in front
// and never the program; the menu bar's commands open what their toolbar, main-menu and
// Observe-menu twins open; each shortcut does what its command does; and every image name the
// screens use resolves to an SVG icon that renders.
#include "AppIcons.h"
#include "ChartMenuBar.h"
#include "ChartScreenFixture.h"
#include "ChartScreenToolbar.h"
#include "CoachMarksView.h"
#include "DialogPlacement.h"
#include "KVNavigationController.h"
#include "KVSearchBar.h"
#include "KVToolbarButton.h"
#include "MainMenuViewController.h"
#include "MainWindow.h"
#include "ObserveMenuController.h"
#include "ScreenDirectory.h"
#include "TimeFlowView.h"
#include "TimeViewController.h"
#include "ToolbarTags.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPointer>
#include <QSvgRenderer>
#include <QTest>

#include <map>

namespace {

using chartscreen::ChartScreenFixture;
using chartscreen::kDegree;

// The chart screen as the main window's central widget with the menu bar, shown and active, and
// every directory entry opening into a record of keys (the entries' own openers come back after).
class DesktopForm : public ChartScreenFixture {
protected:
    void SetUp() override
    {
        ChartScreenFixture::SetUp();
        if (!screen) return;
        for (const app::ScreenDirectory::Entry& e : app::ScreenDirectory::shared().entries())
            saved.emplace(e.key, e.opener);
        for (const auto& [key, opener] : saved)
            app::ScreenDirectory::shared().setOpener(key, [this, key = key](QWidget*) { opened.push_back(key); });
        mainWindow = std::make_unique<ui::MainWindow>();
        mainWindow->setCentralWidget(screen.get());
        menuBar = new app::ChartMenuBar(*mainWindow, *screen);
        mainWindow->onEscape = [this] { screen->closeFrontmost(); };
        mainWindow->resize(1000, 700);
        mainWindow->show();
        mainWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        screen->updateButtonAvailability();
        fnd::RunLoop::main().runFor(0.1);
        QCoreApplication::sendPostedEvents();
    }
    void TearDown() override
    {
        if (mainWindow) {
            mainWindow->takeCentralWidget();
            mainWindow.reset();
        }
        for (const auto& [key, opener] : saved) app::ScreenDirectory::shared().setOpener(key, opener);
        ChartScreenFixture::TearDown();
    }
    void settle()
    {
        fnd::RunLoop::main().runFor(0.5);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // What the commands that act themselves change.
    struct State {
        bool night, mainMenu, flowing, fullScreen;
        double fov, lon, lat;
    };
    State state() const
    {
        CSkyChart* sky = controller->pSkyChart();
        return {kit::AppTheme::isNightVision(),        screen->mainMenuShowing(),
                controller->timeFlowIsFlowing(),       mainWindow->isFullScreen(),
                sky->mechanics().getDisplayFOV(),      sky->mechanics().getDisplayCenterLon(),
                sky->mechanics().getDisplayCenterLat()};
    }

    std::map<std::string, app::ScreenDirectory::Opener> saved;
    std::vector<std::string> opened;
    std::unique_ptr<ui::MainWindow> mainWindow;
    app::ChartMenuBar* menuBar = nullptr;
};

TEST_F(DesktopForm, EscapeClosesWhatIsInFrontAndNeverTheProgram)
{
    // The main menu open: Escape closes it and the window stays.
    screen->showMainMenu();
    settle();
    ASSERT_TRUE(screen->mainMenuShowing());
    QTest::keyClick(mainWindow.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(screen->mainMenuShowing());
    EXPECT_TRUE(mainWindow->isVisible());
    // A focused button of the menu passes Escape on just the same.
    screen->showMainMenu();
    settle();
    screen->currentMainMenuController()->helpButton()->setFocus();
    QTest::keyClick(screen->currentMainMenuController()->helpButton(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(screen->mainMenuShowing());
    // The front-most first: the hints over the open time-flow bar, then the bar.
    screen->timeFlowView()->showTimeFlow(true);
    QPointer<app::CoachMarksView> hints = screen->showCoachMarks();
    settle();
    settle();
    settle();
    ASSERT_TRUE(hints && hints->isVisible());
    QTest::keyClick(mainWindow.get(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(!hints || hints->isHidden());
    EXPECT_TRUE(screen->timeFlowView()->isShown());
    QTest::keyClick(mainWindow.get(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(screen->timeFlowView()->isShown());
    // The time panel, a window of its own: Escape there closes it.
    QPointer<app::TimeViewController> panel = screen->showTimePanel();
    ASSERT_TRUE(panel);
    settle();
    ASSERT_TRUE(panel->isVisible());
    QTest::keyClick(panel.data(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_TRUE(mainWindow->isVisible());
    // Nothing open: nothing happens, and the program keeps running.
    EXPECT_FALSE(screen->closeFrontmost());
    QTest::keyClick(mainWindow.get(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(mainWindow->isVisible());
    // Quit closes the window.
    menuBar->action("quit")->trigger();
    EXPECT_FALSE(mainWindow->isVisible());
}

TEST_F(DesktopForm, MenuBarCommandsOpenWhatTheirTwinsOpen)
{
    const auto opens = [this](const std::function<void()>& act) {
        opened.clear();
        act();
        settle();
        return opened;
    };
    int compared = 0;
    // Toolbar twins: the same directory entry, or for the two buttons that act themselves the
    // same change.
    for (const app::ChartMenuBar::Command& c : menuBar->commands()) {
        kit::KVToolbarButton* button = c.toolbarTag ? screen->toolbar()->button(c.toolbarTag) : nullptr;
        if (!button) continue;
        SCOPED_TRACE(c.action->objectName().toStdString());
        if (c.key.empty()) {
            const State before = state();
            button->click();
            settle();
            const State twin = state();
            button->click();
            settle();
            c.action->trigger();
            settle();
            const State mine = state();
            EXPECT_EQ(mine.night, twin.night);
            EXPECT_EQ(mine.mainMenu, twin.mainMenu);
            EXPECT_TRUE(mine.night != before.night || mine.mainMenu != before.mainMenu);
            c.action->trigger();
            settle();
        } else {
            const auto twin = opens([button] { button->click(); });
            EXPECT_EQ(twin, std::vector<std::string>{c.key});
            EXPECT_EQ(opens([&c] { c.action->trigger(); }), twin);
        }
        ++compared;
    }
    EXPECT_GE(compared, 12);
    // Main-menu twins.
    screen->showMainMenu();
    settle();
    app::MainMenuViewController* menu = screen->currentMainMenuController();
    const std::pair<QPushButton*, const char*> mainMenu[] = {
        {menu->notificationsButton(), "notificationsSettings"},
        {menu->helpButton(), "help"},
        {menu->settingsButton(), "settings"},
        {menu->imagingListsButton(), "imagingSchedules"},
        {menu->tonightsListButton(), "tonightsSchedule"},
        {menu->scopeControlsButton(), "scopeControls"},
        {menu->shareAndSpecialEventsButton(), "specialEvents"},
        {menu->relayoButton(), "relayo"},
        {menu->coviewButton(), "coview"},
    };
    for (const auto& [button, name] : mainMenu) {
        SCOPED_TRACE(name);
        menu->updateLabelsAndIcons();
        const auto twin = opens([button = button] { button->click(); });
        ASSERT_EQ(twin.size(), 1u);
        QAction* action = menuBar->action(name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(opens([action] { action->trigger(); }), twin);
    }
    // The Observe menu's rows, each in the menu bar under the same entry.
    app::ObserveMenuController observe;
    for (int row = 0; row < app::ObserveMenuController::kRowCount; ++row) {
        const std::string key = app::ObserveMenuController::screenKeyForRow(row);
        SCOPED_TRACE(key);
        const auto twin =
            opens([&] { emit observe.mainTable()->clicked(observe.mainTable()->model()->index(row, 0)); });
        EXPECT_EQ(twin, std::vector<std::string>{key});
        QAction* action = menuBar->action(QString::fromStdString(key));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), observe.labelForRow(row));
        EXPECT_EQ(opens([action] { action->trigger(); }), twin);
    }
    // And the Observe menu itself, which the toolbar does not offer.
    menuBar->action("observeMenu")->trigger();
    settle();
    app::ObserveMenuController* observeMenu = nullptr;
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (auto* m = dynamic_cast<app::ObserveMenuController*>(w)) observeMenu = m;
    ASSERT_NE(observeMenu, nullptr);
    EXPECT_TRUE(observeMenu->isVisible());
    observeMenu->window()->close();
    // An entry without a screen is a disabled command with the directory's tooltip.
    app::ScreenDirectory::shared().setOpener("coview", nullptr);
    menuBar->updateAvailability();
    EXPECT_FALSE(menuBar->action("coview")->isEnabled());
    EXPECT_EQ(menuBar->action("coview")->toolTip(), app::ScreenDirectory::unavailableTooltip("Coview"));
}

TEST_F(DesktopForm, ShortcutsDoWhatTheirCommandsDo)
{
    const auto press = [this](const QKeySequence& keys) {
        const QKeyCombination k = keys[0];
        QTest::keyClick(mainWindow.get(), k.key(), k.keyboardModifiers());
        settle();
    };
    // The listed keys stand beside their commands.
    const std::pair<const char*, QKeySequence> listed[] = {
        {"search", QKeySequence(Qt::CTRL | Qt::Key_F)}, {"settings", QKeySequence(Qt::CTRL | Qt::Key_Comma)},
        {"quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},   {"help", QKeySequence(Qt::Key_F1)},
        {"fullScreen", QKeySequence(Qt::Key_F11)},      {"nightVision", QKeySequence(Qt::Key_N)},
        {"runTimeFlow", QKeySequence(Qt::Key_Space)},   {"panLeft", QKeySequence(Qt::Key_Left)},
        {"panRight", QKeySequence(Qt::Key_Right)},      {"panUp", QKeySequence(Qt::Key_Up)},
        {"panDown", QKeySequence(Qt::Key_Down)},        {"zoomIn", QKeySequence(Qt::Key_Plus)},
        {"zoomOut", QKeySequence(Qt::Key_Minus)},
    };
    for (const auto& [name, keys] : listed) {
        QAction* action = menuBar->action(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), keys) << name;
    }
    // Every command with a shortcut: the key does what the command does.
    for (const app::ChartMenuBar::Command& c : menuBar->commands()) {
        const QKeySequence keys = c.action->shortcut();
        const QString name = c.action->objectName();
        if (keys.isEmpty() || name == "quit") continue;
        SCOPED_TRACE(name.toStdString());
        if (!c.key.empty()) {
            opened.clear();
            press(keys);
            EXPECT_EQ(opened, std::vector<std::string>{c.key});
            continue;
        }
        const State before = state();
        press(keys);
        const State byKey = state();
        const bool toggles = name == "nightVision" || name == "runTimeFlow" || name == "fullScreen";
        if (toggles) {
            // The key changed the state; the command changes it back.
            EXPECT_TRUE(byKey.night != before.night || byKey.flowing != before.flowing ||
                        byKey.fullScreen != before.fullScreen);
            c.action->trigger();
            settle();
            const State back = state();
            EXPECT_EQ(back.night, before.night);
            EXPECT_EQ(back.flowing, before.flowing);
            EXPECT_EQ(back.fullScreen, before.fullScreen);
            continue;
        }
        // Zoom and pan: from the same start the key and the command reach the same view.
        controller->setDisplayFOV(before.fov / kDegree);
        controller->setDisplayCenterLon_lat(before.lon, before.lat);
        c.action->trigger();
        settle();
        const State byCommand = state();
        EXPECT_TRUE(byKey.fov != before.fov || byKey.lon != before.lon || byKey.lat != before.lat);
        EXPECT_NEAR(byCommand.fov, byKey.fov, 1e-9);
        EXPECT_NEAR(byCommand.lon, byKey.lon, 1e-9);
        EXPECT_NEAR(byCommand.lat, byKey.lat, 1e-9);
        controller->setDisplayFOV(before.fov / kDegree);
        controller->setDisplayCenterLon_lat(before.lon, before.lat);
    }
    // A text field keeps its letters: N typed into it is no night vision.
    auto* field = new QLineEdit(screen.get());
    field->show();
    field->setFocus();
    const bool night = kit::AppTheme::isNightVision();
    QTest::keyClick(field, Qt::Key_N);
    EXPECT_EQ(field->text(), "n");
    EXPECT_EQ(kit::AppTheme::isNightVision(), night);
    delete field;
    // One rule for quitting, whatever was used before: a screen opened and closed with Escape
    // (which closes the front-most screen, never the window), the chart clicked, then Escape and
    // a plain Q on the main window leave it open; Ctrl+Q quits.
    QPointer<kit::KVNavigationController> stack = kit::KVNavigationController::presentModally(
        new QLabel("Tonight"), screen.get(), "escapeStack", {}, QSize(200, 150));
    settle();
    ASSERT_TRUE(stack && stack->isVisible());
    QTest::keyClick(stack.data(), Qt::Key_Escape);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(stack.isNull()) << "Escape closed the screen";
    EXPECT_TRUE(mainWindow->isVisible());
    // The window system gives the main window back its activation when the screen closes.
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    QTest::mouseClick(screen->chartWidget(), Qt::LeftButton, {}, screen->chartWidget()->rect().center());
    settle();
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Q)}) {
        press(keys);
        EXPECT_TRUE(mainWindow->isVisible()) << keys.toString().toStdString();
    }
    press(QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(mainWindow->isVisible());
}

TEST(AppIcons, EveryImageNameResolvesToAnIcon)
{
    appfixture::QtTestApplication();
    // The names the screens use: the toolbar's tags, the Observe menu's rows, the main menu's,
    // the orbit, list and camera buttons' and the selection actions'.
    QStringList used;
    for (int tag = 100; tag <= 130; ++tag)
        for (bool compass : {true, false})
            if (const app::ToolbarTag* t = app::FindToolbarTag(tag, compass)) used << t->image;
    app::ObserveMenuController observe;
    for (int row = 0; row < app::ObserveMenuController::kRowCount; ++row)
        if (!observe.imageNameForRow(row).isEmpty()) used << observe.imageNameForRow(row);
    used << "v7-Close-outlined"
         << "v7-Relayo"
         << "v7-Relayo-connected"
         << "v7-Home"
         << "v7-Fly-in"
         << "v7-Fly-out"
         << "v7-List"
         << "v7-AR"
         << "v7-AR-off"
         << "v7-Telescope-duotone"
         << "v7-Galaxy"
         << "v7-Pronounce"
         << "v7-Sound"
         << "v7-Sound-mute";
    for (const QString& name : used) EXPECT_FALSE(app::AppIcons::fileFor(name).isEmpty()) << name.toStdString();
    // Every name of the table: its file exists, is valid SVG and draws something in white.
    for (const QString& name : app::AppIcons::names()) {
        SCOPED_TRACE(name.toStdString());
        const QString file = app::AppIcons::fileFor(name);
        const QImage image = app::AppIcons::image(name, 48).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_TRUE(QSvgRenderer(file).isValid());
        int drawn = 0, notWhite = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) < 100) continue;
                ++drawn;
                notWhite += qRed(p) < 240 || qGreen(p) < 240 || qBlue(p) < 240;
            }
        EXPECT_GT(drawn, 48) << "an icon of a few strokes";
        EXPECT_EQ(notWhite, 0) << "drawn in white, for the theme to tint";
    }
    EXPECT_TRUE(app::AppIcons::fileFor("no such image").isEmpty());
    EXPECT_EQ(app::AppIcons::image("v7-Search", 96).size(), QSize(96, 96));
}

}  // namespace

namespace {

// Whether a placed label (centre and half sizes) overlaps the rectangle.
bool Overlaps(const float* label, const CSkyChart::ExcludedRect& r)
{
    return label[0] + label[2] > r.x && label[0] - label[2] < r.x + r.width && label[1] + label[3] > r.y &&
           label[1] - label[3] < r.y + r.height;
}

TEST_F(ChartScreenFixture, LabelsStandClearOfTheBars)
{
    // A wide field toward the ecliptic, where the planets' labels crowd the view's edges.
    showAt(900, 600);
    screen->timeFlowView()->showTimeFlow(true);
    showAt(900, 600);
    const std::vector<CSkyChart::ExcludedRect> bars = screen->labelExclusionRects();
    ASSERT_GE(bars.size(), 3u) << "the toolbar, the read-out, the time button and the time-flow bar";
    EXPECT_EQ(chart()->labelExclusionRects(), bars);
    int placed = 0, underBars = 0;
    for (double lon = 0; lon < 360; lon += 15) {
        controller->setDisplayFOV(120);
        controller->setDisplayCenterLon_lat(lon * kDegree, 0);
        view->drawImmediately(true);
        const float* label = chart()->painter().labels.rects.get();
        for (int i = 0; i < chart()->painter().labels.rectCount; ++i, label += 4) {
            ++placed;
            for (const CSkyChart::ExcludedRect& bar : bars) underBars += Overlaps(label, bar);
        }
    }
    EXPECT_GT(placed, 20);
    EXPECT_EQ(underBars, 0);
    // Without the bars' rectangles (the screen let go of the chart) the same views put labels
    // under them: the test reaches them.
    screen->setController(nullptr);
    chart()->setLabelExclusionRects({});
    int wouldBeUnder = 0;
    for (double lon = 0; lon < 360; lon += 15) {
        controller->setDisplayCenterLon_lat(lon * kDegree, 0);
        view->drawImmediately(true);
        const float* label = chart()->painter().labels.rects.get();
        for (int i = 0; i < chart()->painter().labels.rectCount; ++i, label += 4)
            for (const CSkyChart::ExcludedRect& bar : bars) wouldBeUnder += Overlaps(label, bar);
    }
    EXPECT_GT(wouldBeUnder, 0);
    screen->setController(controller.get());
}

// The search field's clear button is the clear mark: a disc in the text's colour with a cross cut
// out of it, by day and in night vision.
TEST(SearchFieldClearButton, IsADiscWithACrossCutOut)
{
    appfixture::QtTestApplication();
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        kit::KVSearchBar bar;
        kit::KVSearchBar::colorize(&bar);
        auto* clear = bar.searchTextField()->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
        ASSERT_NE(clear, nullptr);
        const QImage mark = clear->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(mark.size(), QSize(32, 32));
        const QColor text = bar.searchTextField()->palette().color(QPalette::Text);
        EXPECT_LT(qAlpha(mark.pixel(16, 16)), 40) << "the cross's centre is cut out";
        const QRgb disc = mark.pixel(16, 6);
        EXPECT_GT(qAlpha(disc), 200) << "the disc around it";
        EXPECT_EQ(QColor(disc).rgb(), text.rgb());
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
}

// Dialogs fit the screen's available area less a margin and stand centred on their window,
// moved inside the area where the window is near its edge.
TEST(DialogPlacement, FitsTheAvailableAreaAndCentresOnTheWindow)
{
    const QRect screen(0, 0, 1280, 800), tall(0, 0, 1920, 1080);
    const struct {
        QSize size;
        QRect parent, available, frame;
    } cases[] = {
        // The information screen, taller than an 800-pixel screen: as tall as the area allows.
        {{520, 760}, screen, screen, {380, 24, 520, 752}},
        // Small enough: its own size, centred on the window.
        {{900, 640}, screen, screen, {190, 80, 900, 640}},
        {{480, 640}, {0, 0, 1000, 700}, tall, {260, 30, 480, 640}},
        // A window near the area's right edge: the dialog moves inside the area.
        {{480, 640}, {1500, 100, 400, 500}, tall, {1416, 30, 480, 640}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::DialogPlacement::placed(c.size, c.parent, c.available), c.frame)
            << c.size.width() << "x" << c.size.height();
}

}  // namespace
