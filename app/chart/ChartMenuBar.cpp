/*
 * Fills the window's menu bar and keeps it in step with the program. The constructor makes each
 * command through add(), which ties the action either to a function of its own or to a
 * screen-directory key, and records it in commands_. Each time a menu is about to open, that list
 * is walked again to enable or disable the keyed commands and, if the tint changed, to redraw
 * icons. The static panChart() and toggleTimeFlow() act on the chart's controller and do nothing
 * while there is none.
 */
#include "ChartMenuBar.h"

#include "AppIcons.h"
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "Localized.h"
#include "ObserveMenuController.h"
#include "ScreenDirectory.h"
#include "SkyConstants.h"
#include "TimeFlowView.h"
#include "ToolbarTags.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cmath>
#include <optional>

namespace app {

namespace {

// The first sequence, then the platform's bindings of the standard key that differ from it: the
// first is the one the menu shows.
QList<QKeySequence> Keys(const QKeySequence& first, std::optional<QKeySequence::StandardKey> standard = {})
{
    // Sequences already in the list are skipped: where the platform also binds Quit to Ctrl+Q, the
    // list stays at that one entry.
    QList<QKeySequence> keys{first};
    if (standard)
        for (const QKeySequence& k : QKeySequence::keyBindings(*standard))
            if (!keys.contains(k)) keys.push_back(k);
    return keys;
}

}  // namespace

// The window is the QObject parent, so it deletes this object. Window and screen are held by
// reference and captured by the actions, so the screen must live as long as the commands can be
// triggered.
ChartMenuBar::ChartMenuBar(QMainWindow& window, ChartScreen& screen)
    : QObject(&window), window_(window), screen_(screen)
{
    QMenuBar* bar = window.menuBar();
    ChartScreen* s = &screen;

    QMenu* file = bar->addMenu(Localized("&File"));
    add(file, "savedSettings", Localized("Saved Settings…"), "savedSettings", 107);
    add(file, "share", Localized("Share Picture…"), {}, 117, [s] { s->shareAction(); });
    add(file, "importImages", Localized("Import Images…"), "importImages");
    file->addSeparator();
    // Closing the window instead of ending the program directly lets the window's close handling
    // run, which may still refuse.
    add(file, "quit", Localized("Quit"), {}, 0, [&window] {
        window.close();
    })->setShortcuts(Keys(QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence::Quit));

    QMenu* edit = bar->addMenu(Localized("&Edit"));
    add(edit, "search", Localized("Search…"), "search", 101)
        ->setShortcuts(Keys(QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence::Find));
    add(edit, "settings", Localized("Settings…"), "settings", 103)
        ->setShortcuts(Keys(QKeySequence(Qt::CTRL | Qt::Key_Comma), QKeySequence::Preferences));
    add(edit, "toolbarOrder", Localized("Configure Toolbar…"), "toolbarOrder");

    QMenu* view = bar->addMenu(Localized("&View"));
    QAction* night = add(view, "nightVision", Localized("Night Vision"), {}, 111, [s] { s->toggleNightVision(); });
    // Qt flips the check mark itself when the action is triggered; the mark is set from the real
    // theme state whenever a menu opens, so changes made elsewhere show up too.
    night->setCheckable(true);
    night->setShortcut(QKeySequence(Qt::Key_N));
    // The exclusive or flips only the full-screen bit, so a maximised window is maximised again on
    // leaving full screen.
    QAction* full = add(view, "fullScreen", Localized("Full Screen"), {}, 0,
                        [&window] { window.setWindowState(window.windowState() ^ Qt::WindowFullScreen); });
    full->setCheckable(true);
    full->setShortcuts(Keys(QKeySequence(Qt::Key_F11), QKeySequence::FullScreen));
    view->addSeparator();
    // The controller and its view are looked up at each trigger, not when the menu is built, since
    // either may be null at that time.
    const auto zoom = [s](bool in) {
        if (ChartView* v = s->controller() ? s->controller()->chartView() : nullptr) in ? v->zoomIn() : v->zoomOut();
    };
    add(view, "zoomIn", Localized("Zoom In"), {}, 0, [zoom] {
        zoom(true);
    })->setShortcuts(Keys(QKeySequence(Qt::Key_Plus), QKeySequence::ZoomIn) << QKeySequence(Qt::Key_Equal));
    add(view, "zoomOut", Localized("Zoom Out"), {}, 0, [zoom] {
        zoom(false);
    })->setShortcuts(Keys(QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut));
    // Screen coordinates grow downward, which is why up is a dy of -1.
    const struct {
        const char* name;
        const char* title;
        Qt::Key key;
        int dx, dy;
    } pans[] = {{"panLeft", "Pan Left", Qt::Key_Left, -1, 0},
                {"panRight", "Pan Right", Qt::Key_Right, 1, 0},
                {"panUp", "Pan Up", Qt::Key_Up, 0, -1},
                {"panDown", "Pan Down", Qt::Key_Down, 0, 1}};
    // The steps are copied into each lambda, because the table is gone once the constructor
    // returns.
    for (const auto& p : pans)
        add(view, p.name, Localized(p.title), {}, 0, [s, dx = p.dx, dy = p.dy] {
            panChart(*s, dx, dy);
        })->setShortcut(QKeySequence(p.key));
    add(view, "centerSelection", Localized("Center"), "centerSelection", 113);
    add(view, "selectionMenu", Localized("Selection"), "selectionMenu", 120);
    view->addSeparator();
    add(view, "timeFlow", Localized("Time Flow"), "timeFlow", 104);
    add(view, "runTimeFlow", Localized("Start or Stop Time Flow"), {}, 0, [s] {
        toggleTimeFlow(*s);
    })->setShortcut(QKeySequence(Qt::Key_Space));
    add(view, "timePanel", Localized("Time and Date…"), "timePanel");
    view->addSeparator();
    add(view, "mainMenu", Localized("Main Menu"), {}, 100, [s] { s->toggleMainMenu(); });

    QMenu* sky = bar->addMenu(Localized("&Sky"));
    add(sky, "tonight", Localized("Tonight"), "tonight", 118);
    add(sky, "calendar", Localized("Calendar"), "calendar", 112);
    add(sky, "objectInfo", Localized("Object Info"), "objectInfo", 102);

    // The Observe menu's rows, in its order, and the menu itself.
    QMenu* observe = bar->addMenu(Localized("&Observe"));
    add(observe, "observeMenu", Localized("Observe Menu…"), {}, 119, [s] { s->showObservingMore(); });
    observe->addSeparator();
    for (int row = 0; row < ObserveMenuController::kRowCount; ++row) {
        // One key serves as the action's object name and as the directory entry to open. The
        // entry's title is read without a check, so each row's key must already be registered when
        // the menu bar is made.
        const std::string key = ObserveMenuController::screenKeyForRow(row);
        add(observe, key.c_str(), ScreenDirectory::shared().entry(key)->title, key);
    }

    QMenu* telescope = bar->addMenu(Localized("&Telescope"));
    add(telescope, "scopeControls", Localized("Scope Controls"), "scopeControls", 105);
    add(telescope, "reCenterTelescope", Localized("Re-Center Telescope"), {}, 0, [s] { s->reCenterOnScope(); });
    add(telescope, "focuser", Localized("Focuser"), "focuser", 126);
    telescope->addSeparator();
    add(telescope, "imagingSchedules", Localized("Imaging Schedules"), "imagingSchedules");
    add(telescope, "tonightsSchedule", Localized("Tonight's Schedule"), "tonightsSchedule");
    add(telescope, "halcyonCamera", Localized("Halcyon Camera"), "halcyonCamera", 127);
    add(telescope, "cameraControl", Localized("Camera Control"), "cameraControl", 130);
    add(telescope, "photoGallery", Localized("Gallery"), "photoGallery", 128);

    QMenu* share = bar->addMenu(Localized("S&haring"));
    add(share, "relayo", Localized("Relayo"), "relayo");
    add(share, "followRelayo", Localized("Follow a Relayo…"), "followRelayo");
    add(share, "coview", Localized("Coview"), "coview");
    add(share, "notificationsSettings", Localized("Notifications…"), "notificationsSettings");

    QMenu* help = bar->addMenu(Localized("&Help"));
    add(help, "help", Localized("Help"), "help", 106)
        ->setShortcuts(Keys(QKeySequence(Qt::Key_F1), QKeySequence::HelpContents));
    add(help, "quickStart", Localized("Quick Start"), "quickStart");

    // This has to follow the last addMenu call, because only menus that exist now are connected.
    // Opening any one of them refreshes the commands of all.
    for (QMenu* menu : bar->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this, night, full] {
            updateAvailability();
            updateIcons();
            night->setChecked(kit::AppTheme::isNightVision());
            full->setChecked(window_.isFullScreen());
        });
    updateAvailability();
    // add() has just drawn the icons in this tint. Without recording it, the first menu to open
    // would find an unset colour here and draw them all again.
    iconTint_ = kit::AppTheme::defaultTintColor();
}

void ChartMenuBar::updateIcons()
{
    const QColor tint = kit::AppTheme::defaultTintColor();
    // With an unchanged theme the work ends here, so opening a menu normally costs one colour
    // comparison.
    if (tint == iconTint_) return;
    iconTint_ = tint;
    for (const Command& c : commands_)
        if (c.toolbarTag)
            if (const ToolbarTag* tag = FindToolbarTag(c.toolbarTag, true))
                c.action->setIcon(AppIcons::icon(tag->image));
}

// Creates one command and returns its action so that the caller can add shortcuts or a check mark.
// If run is given it is what the action does, and key is then usually empty; otherwise triggering
// opens the directory entry named by key. A toolbarTag of 0 means no icon.
QAction* ChartMenuBar::add(QMenu* menu, const char* name, const QString& title, const std::string& key, int toolbarTag,
                           std::function<void()> run)
{
    auto* action = new QAction(title, &window_);
    // action() finds commands by this name, so it should be unique: the first match wins.
    action->setObjectName(QString::fromLatin1(name));
    if (toolbarTag)
        if (const ToolbarTag* tag = FindToolbarTag(toolbarTag, true)) action->setIcon(AppIcons::icon(tag->image));
    // The shortcut stands beside the title even where the platform's style hides menu icons.
    action->setShortcutVisibleInContextMenu(true);
    menu->addAction(action);
    // The action belongs to the window as well as the menu, so its shortcut does not depend on the
    // menu bar being visible.
    window_.addAction(action);
    ChartScreen* s = &screen_;
    if (run)
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    else
        connect(action, &QAction::triggered, this, [s, key] { ScreenDirectory::shared().open(key, s); });
    commands_.push_back({action, key, toolbarTag});
    return action;
}

QAction* ChartMenuBar::action(const QString& name) const
{
    for (const Command& c : commands_)
        if (c.action->objectName() == name) return c.action;
    return nullptr;
}

void ChartMenuBar::updateAvailability()
{
    const ScreenDirectory& directory = ScreenDirectory::shared();
    for (const Command& c : commands_) {
        // A command without a key is never disabled here; functions such as panChart() check for
        // themselves whether they can act.
        if (c.key.empty()) continue;
        const bool available = directory.isAvailable(c.key);
        c.action->setEnabled(available);
        // Clearing the tooltip makes Qt fall back to the action's own text, so the unavailable
        // message does not linger once the screen can open.
        c.action->setToolTip(available ? QString() : ScreenDirectory::unavailableTooltip(c.action->text()));
    }
}

// Measures how far the sky moves between two screen points, the middle and one a step to the side,
// and adds that difference to the display centre. Working from the difference keeps the step right
// at any zoom.
void ChartMenuBar::panChart(ChartScreen& screen, int dx, int dy)
{
    ChartViewController* controller = screen.controller();
    ChartView* view = controller ? controller->chartView() : nullptr;
    CSkyChart* chart = controller ? controller->pSkyChart() : nullptr;
    if (!view || !chart) return;
    // The sky point a tenth of the view away from the centre comes to the centre, as a drag of
    // the sky from there to the centre would bring it.
    const double s = view->scaleFactor();
    // With bounds of 800 by 600 and a scale factor of 2, w is 1600, h is 1200 and the step is 120,
    // so panning left looks up the point (680, 600). Taking the smaller dimension gives the same
    // step in both directions.
    const double w = view->bounds().width * s, h = view->bounds().height * s;
    const double step = std::min(w, h) / 10;
    double lon0, lat0, lon1, lat1;
    // Either point may have no sky position; the pan is then dropped before anything changes, and
    // the telescope lock stays as it was.
    if (!chart->mechanics().screenToLonLat(&lon0, &lat0, w / 2, h / 2) ||
        !chart->mechanics().screenToLonLat(&lon1, &lat1, w / 2 + dx * step, h / 2 + dy * step))
        return;
    chart->setTelescopeLocked(false);
    // The centre is held just short of the poles: from 89.5 degrees, a step of 2 degrees stops at
    // 89.9.
    constexpr double kMaxLat = 89.9 * kDegToRad;
    double lon = chart->mechanics().getDisplayCenterLon() + (lon1 - lon0);
    // fmod keeps the sign of its input, so a negative result needs one more turn: a centre of 0.05
    // moved by -0.15 gives -0.10 and ends at kTwoPiFull - 0.10. This also absorbs the jump of a
    // full turn when the two points lie on either side of longitude zero.
    lon = std::fmod(lon, kTwoPiFull);
    if (lon < 0) lon += kTwoPiFull;
    controller->setDisplayCenterLon_lat(
        lon, std::clamp(chart->mechanics().getDisplayCenterLat() + (lat1 - lat0), -kMaxLat, kMaxLat));
    controller->requestFrame();
}

void ChartMenuBar::toggleTimeFlow(ChartScreen& screen)
{
    ChartViewController* controller = screen.controller();
    if (!controller) return;
    // A standing flow starts forward whichever way it ran before. The screen is told after either
    // branch, once the controller has its new state.
    if (controller->timeFlowIsFlowing())
        controller->timeFlowStopTapped();
    else
        controller->timeFlowForwardTapped();
    screen.timeFlowChanged();
}

}  // namespace app
