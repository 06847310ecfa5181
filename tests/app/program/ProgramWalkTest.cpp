// The program as start-up assembles it (app::Program, the composition root that main() calls),
// walked entry by entry in a window under a real window system (ctest runs this under Xvfb, in a
// home of its own). The entries are read from the program itself: the menu bar's commands, the
// toolbar's buttons, the main menu's and the Observe menu's rows, the settings root's rows, the
// selection panel's buttons and the desktop file's quick actions; the URL commands of the
// program's scheme that the navigator serves are listed below. Each is
// triggered, and what it did is read back: the screen that appeared (its class and title), the
// chart state it changed, or, for a disabled entry, the reason its tooltip gives. The test fails on
// an enabled entry that does nothing, a disabled one that does not say why or whose reason is not
// one for which an entry may stand disabled (an unjoined screen), a screen of the directory that
// no entry opens, a hook that the screens call but the program left unset, and a list area a
// screen shows in mid-grey rather than the theme's colours. The table is printed for the record. The device services are the fixture's: no motion sensors,
// no camera, no Wi-Fi network.
#include "AppTheme.h"
#include "AssembledProgram.h"
#include "CameraSource.h"
#include "ChartCameraStrip.h"
#include "ChartMenuBar.h"
#include "ChartScopeControls.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CustomSplitViewController.h"
#include "EquipmentEditViewController.h"
#include "EquipmentPickerViewController.h"
#include "EquipmentSettingsListViewController.h"
#include "EquipmentUserListViewController.h"
#include "FOVIndicatorEditViewController.h"
#include "FOVIndicatorsViewController.h"
#include "ImageDetailViewController.h"
#include "ImageImport.h"
#include "ImageShareSheet.h"
#include "ImageShareViewController.h"
#include "KVAlertController.h"
#include "KVButton.h"
#include "KVNavigationController.h"
#include "KVRoundedButton.h"
#include "KVTableView.h"
#include "KVTableViewCell.h"
#include "KVTextField.h"
#include "KVToolbarButton.h"
#include "KVViewController.h"
#include "LocationDatabase.h"
#include "LocationViewController.h"
#include "LumisightExplorerSettingsViewController.h"
#include "MainMenuViewController.h"
#include "MissingPeer.h"
#include "MotionManager.h"
#include "ObserveMenuController.h"
#include "PhotoGalleryViewController.h"
#include "Program.h"
#include "SavedSettingsListViewController.h"
#include "ScopeConfigurationViewController.h"
#include "ScreenDirectory.h"
#include "ScreenLookup.h"
#include "SelectionMenuViewController.h"
#include "SettingsViewController.h"
#include "TimeFlowView.h"
#include "TonightAtAGlanceViewController.h"
#include "TonightSections.h"
#include "ToolbarOrderViewController.h"
#include "URLCommands.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"
#include "WebBrowserViewController.h"
#include "ZenitharaAppDelegate.h"

#include <cxxabi.h>
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using screenlookup::FindScreen;

// Known gaps, joined by work under way elsewhere: entries that open nothing yet ("<group> <entry>")
// and directory screens that no entry opens yet, each with what is missing. A gap that is closed
// fails the test until it leaves its list, so the lists only shrink.
const std::map<std::string, std::string> kKnownGapEntries = {};
const std::map<std::string, std::string> kKnownGapScreens = {};

// The reasons for which an entry may stand disabled in this walk: screens the program has no
// destination for, and commands that need what the walk's machine lacks. Any other disabled entry
// is a screen the program left unjoined.
const std::map<std::string, std::string> kDisabledOnPurpose = {
    {"Tonight's Schedule is not available yet.", "the program has no tonight's schedule"},
    {"No telescope is connected.", "the walk connects no telescope"},
};

// Hooks that the screens call and the program does not set yet, with what sets them.
const std::map<std::string, std::string> kKnownUnsetHooks = {};

// Directory entries that open from inside other screens rather than from an entry of the walk,
// with the screen they open from.
const std::map<std::string, std::string> kOpenedInsideScreens = {
    {"dateAndTimeSettings", "the time flow bar's advanced controls"},
    {"lightPollution", "the tonight screen's light-pollution header"},
    {"accountUserNames", "the share composer, when no name is set"},
    {"observingList", "the chart's highlighted-list sheet"},
    {"objectList", "the chart's highlighted-list sheet"},
    {"highlightedListGalaxyView", "the chart's highlighted-list sheet"},
    {"graphView", "the object information's Graph Object"},
    {"featuredEvent", "the chart's special-event button"},
    // These two screens' own entries make them directly, past the directory.
    {"observingListPicker", "the object information's Add To Observing List"},
    {"apolloMissions", "the on-demand data page's Apollo row"},
};

std::string ClassName(const QWidget* widget)
{
    const char* mangled = typeid(*widget).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

int Depth(const QWidget* widget)
{
    int depth = 0;
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) ++depth;
    return depth;
}

std::string Plain(const QString& text)
{
    // A menu title's mnemonic goes; a doubled ampersand stands for one.
    QString t = text;
    t.replace("&&", QChar(1));
    t.remove('&');
    t.replace(QChar(1), '&');
    return t.toStdString();
}

// A disabled action's reason: its tooltip (Qt gives the action's text when none is set) or else
// its status tip.
QString ActionReason(const QAction* action)
{
    return action->toolTip() == action->text() ? action->statusTip() : action->toolTip();
}

// Lets the program answer: the main loop's virtual clock and the toolkit's events.
void Settle(int rounds = 4)
{
    for (int i = 0; i < rounds; ++i) {
        fnd::RunLoop::main().runFor(0.4);
        QCoreApplication::processEvents();
    }
}

// Lets the program answer until the condition holds (work of other threads included); whether it
// held within a minute.
bool SettleUntil(const std::function<bool()>& done)
{
    return fnd::RunLoop::main().runUntil(
        [&done] {
            QCoreApplication::processEvents();
            return done();
        },
        60);
}

// A click on a row of a list, as the user gives it.
void ClickRow(QAbstractItemView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The flat number of the first row of an equipment list of that kind whose text is the text, or
// (without a text) whose section is the section; -1 when none is.
int RowOf(const equipment::SectionedListPage& page, equipment::ListRow::Kind kind, const QString& text,
          int section = -1)
{
    const std::vector<equipment::ListRow>& rows = page.model()->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == kind && (text.isEmpty() ? rows[i].section == section : rows[i].text == text)) return int(i);
    return -1;
}

// Types into a text field as the user does, over what it held.
void TypeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The new item's editor on top of the stack: typed into (name, then the numbers of its type) and
// added with its Add.
void AddThroughEditor(ui::NavigationController* stack, const char* type, const QString& name,
                      const std::vector<QString>& numbers)
{
    auto* editor = dynamic_cast<equipment::EquipmentEditViewController*>(stack->topViewController());
    ASSERT_NE(editor, nullptr) << "the editor of a new item";
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->equipment()->type(), type);
    TypeInto(editor->nameField(), name);
    ASSERT_EQ(editor->numberFields().size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) TypeInto(editor->numberFields()[i], numbers[i]);
    editor->addToEquipmentButton()->click();
}

// The chart state that commands acting on the chart change.
struct ChartState {
    bool night = false;
    bool fullScreen = false;
    double lon = 0, lat = 0, fov = 0;
    bool flowing = false;
    bool mainMenu = false;
    bool selectionPanel = false;
    bool orbit = false;
};

struct Row {
    std::string group, entry, result;
    bool fault = false;
};

class ProgramWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        appfixture::UseProgramBundle();
        fnd::UserDefaults::standard().setBool("QuickQVHelpShownV7Lite", true);
        app::Program::prepareApplication(appfixture::QtTestApplication());
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        window = std::make_unique<ui::MainWindow>();
        window->setWindowTitle("Zenithara");
        ASSERT_NO_FATAL_FAILURE(appfixture::AssembleProgram(
            *window, 1200, 760, {"--time", "2026-12-16T21:00Z", "--lat", "48.85", "--lon", "2.35"}, &program));
        Settle();
        // The Moon is selected: the selection's entries act on it.
        app::ChartViewController* controller = program->delegate().chartViewController();
        SkyObjectID moon;
        program->delegate().skyData()->fillSkyObjectID(&moon, kSolarSystemFile, 0, 10, 0, "", 0);
        controller->pSkyChart()->setSelectedObject(&moon);
        controller->updateSelectedObject();
        program->menuBar().updateAvailability();
        Settle();
    }

    void TearDown() override
    {
        program.reset();
        window.reset();
    }

    app::ChartScreen& screen() { return program->screen(); }

    ChartState state()
    {
        ChartState s;
        s.night = kit::AppTheme::isNightVision();
        s.fullScreen = window->isFullScreen();
        CSkyChart* chart = program->delegate().chartViewController()->pSkyChart();
        s.lon = chart->mechanics().getDisplayCenterLon();
        s.lat = chart->mechanics().getDisplayCenterLat();
        s.fov = chart->mechanics().getDisplayFOV();
        s.flowing = program->delegate().chartViewController()->timeFlowIsFlowing();
        s.mainMenu = screen().mainMenuShowing();
        s.selectionPanel = screen().selectionMenuShowing();
        s.orbit = chart->isInOrbitMode();
        return s;
    }

    // What changed between two states, in words; empty when nothing did.
    static std::string Changes(const ChartState& a, const ChartState& b, bool closing)
    {
        std::vector<std::string> words;
        if (a.night != b.night) words.push_back(b.night ? "night vision on" : "night vision off");
        if (a.fullScreen != b.fullScreen) words.push_back(b.fullScreen ? "full screen" : "window");
        if (a.lon != b.lon || a.lat != b.lat) words.push_back("chart centre moved");
        if (a.fov != b.fov) words.push_back("field of view changed");
        if (a.flowing != b.flowing) words.push_back(b.flowing ? "time flow started" : "time flow stopped");
        if (a.orbit != b.orbit) words.push_back(b.orbit ? "orbit mode on" : "orbit mode off");
        // A menu or panel that hides as its entry is chosen acts only for its own close entry.
        if (a.mainMenu != b.mainMenu && (b.mainMenu || closing))
            words.push_back(b.mainMenu ? "main menu shown" : "main menu hidden");
        if (a.selectionPanel != b.selectionPanel && (b.selectionPanel || closing))
            words.push_back(b.selectionPanel ? "selection panel shown" : "selection panel hidden");
        std::string text;
        for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w;
        return text;
    }

    // Runs the trigger and says what it did: "<class> “<title>”" of the screen that appeared (the
    // innermost new screen with a title, else the innermost new window or screen, else the
    // outermost new widget), the chart state it changed, and the directory entries it opened.
    std::string observe(const std::string& title, bool closing, const std::function<void()>& trigger,
                        std::vector<std::string>* keys)
    {
        std::set<QWidget*> before;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible()) before.insert(w);
        const ChartState was = state();
        const std::map<std::string, int> counts = program->directory().openCounts();
        trigger();
        Settle();
        std::vector<QPointer<QWidget>> fresh;
        for (QWidget* w : QApplication::allWidgets())
            if (w->isVisible() && !before.count(w) && w->windowType() != Qt::ToolTip) fresh.emplace_back(w);
        const QWidget* best = nullptr;
        int bestRank = -1;
        const QString named = QString::fromStdString(title).remove(QChar(0x2026)).trimmed();
        for (const QPointer<QWidget>& w : fresh) {
            if (!w) continue;
            const bool screenLike = dynamic_cast<const kit::KVViewController*>(w.data()) || w->isWindow();
            const QString own = w->windowTitle();
            const bool same = !own.isEmpty() && own.compare(named, Qt::CaseInsensitive) == 0;
            const bool matches = !own.isEmpty() && !named.isEmpty() &&
                                 (own.contains(named, Qt::CaseInsensitive) || named.contains(own, Qt::CaseInsensitive));
            // The screen titled as the entry first, then one whose title holds the entry's or is
            // held in it, then titled screens, then untitled ones, then any widget (outermost
            // first).
            const int rank = screenLike ? (same             ? 4000
                                           : matches        ? 3000
                                           : !own.isEmpty() ? 2000
                                                            : 1000) +
                                              Depth(w)
                                        : 500 - Depth(w);
            if (rank > bestRank) best = w, bestRank = rank;
        }
        std::string what;
        if (best) {
            what = ClassName(best);
            QString title = best->windowTitle();
            if (title.isEmpty() && best->isWindow()) title = best->window()->windowTitle();
            if (!title.isEmpty()) what += " \u201c" + title.toStdString() + "\u201d";
        }
        // The lists it shows take the theme's colours: their empty corner is never a mid-grey.
        for (const QPointer<QWidget>& w : fresh) {
            auto* view = qobject_cast<QAbstractItemView*>(w.data());
            if (!view || !view->isVisible() || view->viewport()->width() < 20 || view->viewport()->height() < 20)
                continue;
            const QImage shot = view->viewport()->grab().toImage();
            const QColor c = shot.pixelColor(shot.width() - 3, shot.height() - 3);
            const bool grey = std::abs(c.red() - c.green()) < 10 && std::abs(c.green() - c.blue()) < 10;
            if (grey && c.lightness() >= 64 && c.lightness() <= 192)
                greyLists.push_back(title + ": " + ClassName(view) + " " + c.name().toStdString());
        }
        const std::string changed = Changes(was, state(), closing);
        if (!changed.empty()) what += (what.empty() ? "" : "; ") + changed;
        if (keys)
            for (const auto& [key, count] : program->directory().openCounts()) {
                const auto it = counts.find(key);
                if (it == counts.end() || it->second < count) keys->push_back(key);
            }
        undo(was);
        return what;
    }

    // Closes what the last entry opened and turns back what it toggled.
    void undo(const ChartState& was)
    {
        for (int round = 0; round < 3; ++round) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != window.get() && top->isVisible()) top->close();
            screen().hideMenus();
            screen().hideSelectionMenu();
            for (int i = 0; i < 5 && screen().closeFrontmost(); ++i) {}
            if (screen().timeFlowView()->isShown()) screen().timeFlowView()->showTimeFlow(false);
            if (app::ChartScopeControls* controls = program->scopeControls())
                if (controls->scopeControlsVisible()) controls->showScopeControl(false);
            if (app::ChartCameraStrip* strip = program->cameraStrip())
                if (strip->isShown()) strip->toggle();
            Settle(2);
        }
        if (kit::AppTheme::isNightVision() != was.night) screen().toggleNightVision();
        if (window->isFullScreen() != was.fullScreen) window->showNormal();
        if (program->delegate().chartViewController()->timeFlowIsFlowing() != was.flowing)
            app::ChartMenuBar::toggleTimeFlow(screen());
        Settle(2);
    }

    // One entry: disabled with its reason, or triggered and observed.
    void walk(const std::string& group, const std::string& entry, bool enabled, const QString& reason,
              const std::function<void()>& trigger, const std::string& title = {}, bool closing = false)
    {
        Row row{group, entry, {}, false};
        if (!enabled) {
            row.result = disabledResult(reason, &row.fault);
        } else {
            std::vector<std::string> keys;
            row.result = observe(title.empty() ? entry : title, closing, trigger, &keys);
            for (const std::string& key : keys) opened.insert(key);
            const auto gap = kKnownGapEntries.find(group + " " + entry);
            if (row.result.empty()) {
                row.fault = gap == kKnownGapEntries.end();
                row.result = row.fault ? "OPENS NOTHING" : "known gap: " + gap->second;
            } else if (gap != kKnownGapEntries.end()) {
                row.fault = true;
                row.result += " (listed as a known gap: take it off the list)";
            }
        }
        rows.push_back(row);
    }

    // A disabled entry's row: its reason, a fault when it gives none or when the reason is not one
    // for which an entry may stand disabled.
    static std::string disabledResult(const QString& reason, bool* fault)
    {
        const std::string why = reason.trimmed().toStdString();
        *fault = why.empty() || !kDisabledOnPurpose.count(why);
        if (why.empty()) return "disabled without a reason";
        return "disabled: " + why + (*fault ? " (the screen exists: join it, or list the reason)" : "");
    }

    // Opens the Observe menu's row with the title, with a click as the user gives it.
    void chooseObserveRow(const std::string& title)
    {
        screen().showObservingMore();
        Settle();
        auto* observe = FindScreen<app::ObserveMenuController>();
        ASSERT_NE(observe, nullptr);
        QListView* list = observe->mainTable();
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (Plain(list->model()->index(row, 0).data().toString()) == title) {
                ClickRow(list, row);
                Settle();
                return;
            }
        FAIL() << "no Observe menu row " << title;
    }

    void print() const
    {
        std::printf("\n%-14s | %-44s | %s\n", "group", "entry", "screen opened, state changed or reason disabled");
        for (const Row& r : rows)
            std::printf("%-14s | %-44s | %s%s\n", r.group.c_str(), r.entry.c_str(), r.fault ? "FAULT: " : "",
                        r.result.c_str());
        std::fflush(stdout);
    }

    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<app::Program> program;
    std::vector<Row> rows;
    std::set<std::string> opened;
    std::vector<std::string> greyLists;
};

TEST_F(ProgramWalk, EveryEntryOpensItsScreenOrSaysWhyNot)
{
    app::ChartScreen& chartScreen = screen();

    // The menu bar, menu by menu (Quit comes last, on its own).
    QAction* quit = nullptr;
    program->menuBar().updateAvailability();
    for (QAction* menuAction : window->menuBar()->actions()) {
        QMenu* menu = menuAction->menu();
        if (!menu) continue;
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            if (action->objectName() == "quit") {
                quit = action;
                continue;
            }
            walk(
                "menu bar", Plain(menu->title()) + " \u203a " + Plain(action->text()), action->isEnabled(),
                action->toolTip() == action->text() ? action->statusTip() : action->toolTip(),
                [action] { action->trigger(); }, Plain(action->text()));
        }
    }

    // The toolbar's buttons as laid out.
    chartScreen.layoutToolbarIcons();
    for (int tag : chartScreen.toolbar()->visibleTags()) {
        kit::KVToolbarButton* button = chartScreen.toolbar()->button(tag);
        const QString title = button->text().isEmpty() ? button->toolTip() : button->text();
        walk(
            "toolbar", Plain(title) + " (" + std::to_string(tag) + ")", button->isEnabled(), button->toolTip(),
            [button] { button->click(); }, Plain(title));
    }

    // The main menu's buttons, each on a freshly shown menu.
    chartScreen.showMainMenu();
    Settle();
    app::MainMenuViewController* mainMenu = chartScreen.currentMainMenuController();
    ASSERT_NE(mainMenu, nullptr);
    std::vector<QString> mainTitles;
    for (QPushButton* b : mainMenu->findChildren<QPushButton*>()) mainTitles.push_back(b->text());
    chartScreen.hideMainMenu();
    Settle();
    for (size_t i = 0; i < mainTitles.size(); ++i) {
        chartScreen.showMainMenu();
        Settle();
        QPushButton* b = chartScreen.currentMainMenuController()->findChildren<QPushButton*>().at(int(i));
        walk("main menu", Plain(b->text()), b->isEnabled(), b->toolTip(), [b] { b->click(); });
    }

    // The Observe menu's rows, each on a freshly shown menu.
    for (int row = 0; row < app::ObserveMenuController::kRowCount; ++row) {
        chartScreen.showObservingMore();
        Settle();
        auto* observe = FindScreen<app::ObserveMenuController>();
        ASSERT_NE(observe, nullptr);
        QListView* list = observe->mainTable();
        const QModelIndex item = list->model()->index(row, 0);
        walk("Observe menu", Plain(item.data().toString()), item.flags() & Qt::ItemIsEnabled,
             item.data(Qt::ToolTipRole).toString(), [list, item] {
                 const QRect at = list->visualRect(item);
                 QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
             });
    }

    // The settings root's rows, in one settings window.
    ASSERT_TRUE(program->directory().open("settings", &chartScreen));
    Settle();
    settings::SettingsViewController* root = settings::SettingsViewController::current();
    ASSERT_NE(root, nullptr);
    for (int section = 0; section < root->numberOfSections(); ++section)
        for (int r = 0; r < root->numberOfRowsInSection(section); ++r) {
            kit::KVTableViewCell* cell = root->cellAt(section, r);
            ui::NavigationController* detail = root->splitViewController()->detailNavigationController();
            QWidget* page = detail->topViewController();
            Row row{"settings", root->rowTitle(section, r).toStdString(), {}, false};
            if (!cell->isEnabled()) {
                row.result = disabledResult(cell->toolTip(), &row.fault);
            } else {
                root->selectRow(section, r);
                Settle();
                QWidget* now = detail->topViewController();
                if (now && now != page) {
                    row.result = ClassName(now) + " \u201c" + now->windowTitle().toStdString() + "\u201d";
                } else {
                    row.fault = true;
                    row.result = "OPENS NOTHING";
                }
            }
            rows.push_back(row);
        }
    root->doneTouched();
    Settle();
    undo(state());

    // The selection panel's buttons, each on a freshly shown panel.
    for (int i = 0; i < 4; ++i) {
        chartScreen.showSelectionMenu();
        Settle();
        app::SelectionMenuViewController* panel = chartScreen.currentSelectionMenuController();
        ASSERT_NE(panel, nullptr);
        QPushButton* buttons[] = {panel->objectInfoButton(), panel->centerObjectButton(), panel->addToScheduleButton(),
                                  panel->closeButton()};
        QPushButton* b = buttons[i];
        const char* names[] = {"object info", "centre object", "add to schedule", "close (the object's name)"};
        walk(
            "selection", std::string(names[i]) + ": " + Plain(b->text()), b->isEnabled(), b->toolTip(),
            [b] { b->click(); }, Plain(b->text()), b == panel->closeButton());
    }

    // The URL commands of the program's scheme, and the desktop file's quick actions.
    app::ZenitharaAppDelegate& delegate = program->delegate();
    for (const char* command : {"settings/iap", "settings/orbitra", "featuredevent", "tonight", "tonight/calendar",
                                "tonight/events", "eclipse"}) {
        const std::string url = app::URLCommands::schemes().front() + "://" + command;
        walk("URL", url, true, {}, [&delegate, url] { delegate.applicationHandleOpenURL(url); });
    }
    for (const app::URLCommands::QuickAction& action : app::URLCommands::quickActions())
        walk("quick action", action.title, true, {},
             [&delegate, type = action.type] { delegate.performActionForShortcutItem(type); });

    // The selection's pull-down menu (the toolbar's Selection), each action on a fresh menu; last,
    // as its Orbit leaves the chart in orbit mode.
    const int selectionActions = int(chartScreen.selectionPullDownMenu()->actions().size());
    for (int i = 0; i < selectionActions; ++i) {
        QAction* action = chartScreen.selectionPullDownMenu()->actions().at(i);
        walk(
            "selection menu", Plain(action->text()), action->isEnabled(), ActionReason(action),
            [action] { action->trigger(); }, Plain(action->text()));
    }

    // Quit closes the window.
    ASSERT_NE(quit, nullptr);
    const std::vector<std::string> unset = program->unsetHooks();
    const bool panelMade = program->scopeControls() != nullptr;
    std::map<std::string, bool> directoryKeys;
    for (const app::ScreenDirectory::Entry& e : program->directory().entries())
        if (e.opener) directoryKeys[e.key] = opened.count(e.key) > 0;
    quit->trigger();
    Settle();
    rows.push_back({"menu bar", "File \u203a Quit", window->isVisible() ? "OPENS NOTHING" : "the window closed",
                    window->isVisible()});
    print();

    for (const Row& r : rows) EXPECT_FALSE(r.fault) << r.group << " " << r.entry << ": " << r.result;
    for (const std::string& list : greyLists) ADD_FAILURE() << "a list area in mid-grey, not the theme's: " << list;
    for (const auto& [key, reached] : directoryKeys) {
        if (reached) {
            EXPECT_FALSE(kOpenedInsideScreens.count(key) || kKnownGapScreens.count(key))
                << key << " opens from an entry now: take it off its list";
            continue;
        }
        EXPECT_TRUE(kOpenedInsideScreens.count(key) || kKnownGapScreens.count(key))
            << "no entry opens the directory's \"" << key << "\"";
    }
    for (const std::string& hook : unset)
        EXPECT_TRUE(kKnownUnsetHooks.count(hook)) << "the screens call " << hook << ", which the program never set";
    for (const auto& [hook, why] : kKnownUnsetHooks)
        if (panelMade || hook.rfind("scopePanel.", 0) != 0)
            EXPECT_TRUE(std::find(unset.begin(), unset.end(), hook) != unset.end())
                << hook << " is set now: take it off the list";
    std::printf("\ndirectory screens no walked entry opened:\n");
    for (const auto& [key, reached] : directoryKeys) {
        if (reached) continue;
        const auto inside = kOpenedInsideScreens.find(key);
        const auto gap = kKnownGapScreens.find(key);
        std::printf("  %-28s %s\n", key.c_str(),
                    inside != kOpenedInsideScreens.end() ? ("from " + inside->second).c_str()
                    : gap != kKnownGapScreens.end()      ? ("known gap: " + gap->second).c_str()
                                                         : "NO ENTRY OPENS IT");
    }
    std::printf("\nhooks left unset: %zu (", unset.size());
    for (const std::string& hook : unset) std::printf(" %s", hook.c_str());
    std::printf(" )\n");
}

// File › Saved Settings… and Edit › Configure Toolbar… open their pages inside the settings.
TEST_F(ProgramWalk, SavedSettingsAndConfigureToolbarOpenTheirPages)
{
    for (const auto& [name, page] :
         {std::pair{"savedSettings", "Saved Settings"}, {"toolbarOrder", "Configure Toolbar"}}) {
        SCOPED_TRACE(name);
        QAction* action = program->menuBar().action(name);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << action->toolTip().toStdString();
        action->trigger();
        Settle();
        settings::SettingsViewController* root = settings::SettingsViewController::current();
        ASSERT_NE(root, nullptr);
        QWidget* top = root->splitViewController()->detailNavigationController()->topViewController();
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->isVisible());
        EXPECT_EQ(top->windowTitle().toStdString(), page);
        if (std::string(name) == "savedSettings") {
            EXPECT_NE(dynamic_cast<settings::SavedSettingsListViewController*>(top), nullptr) << ClassName(top);
        } else {
            auto* order = dynamic_cast<app::ToolbarOrderViewController*>(top);
            ASSERT_NE(order, nullptr) << ClassName(top);
            // The toolbar's order is the delegate's, one row per entry.
            EXPECT_EQ(size_t(order->table()->model()->rowCount()), program->delegate().toolbarIconTags().size());
        }
        root->doneTouched();
        Settle();
        EXPECT_EQ(settings::SettingsViewController::current(), nullptr);
    }
}

// The tonight screen's picture-of-the-day header opens the picture site's archive in the in-app
// browser, on the tonight screen's stack.
TEST_F(ProgramWalk, TheTonightPictureHeaderOpensThePictureArchive)
{
    ASSERT_TRUE(program->directory().open("tonight", &screen()));
    Settle();
    auto* tonight = FindScreen<tonightscreen::TonightAtAGlanceViewController>();
    ASSERT_NE(tonight, nullptr);
    QAbstractButton* header = tonight->headerButton(tonightscreen::Section::PictureOfTheDay);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->isEnabled()) << header->toolTip().toStdString();
    header->click();
    Settle();
    ui::NavigationController* stack = screenlookup::StackOf(tonight);
    ASSERT_NE(stack, nullptr);
    auto* browser = dynamic_cast<tonight::WebBrowserViewController*>(stack->topViewController());
    ASSERT_NE(browser, nullptr) << ClassName(stack->topViewController());
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->home(), "http://127.0.0.1:9/iotd/archive/?r=VANTRO");
    EXPECT_EQ(browser->windowTitle().toStdString(), "AstroBin Image of the Day");
}

// The light-pollution map, opened as the tonight screen opens it, closes with its Done.
TEST_F(ProgramWalk, TheLightPollutionMapsDoneClosesIt)
{
    ASSERT_TRUE(program->directory().open("lightPollution", &screen()));
    Settle();
    QWidget* map = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == "LightPollutionStack") map = top;
    ASSERT_NE(map, nullptr);
    QAction* done = map->findChild<QAction*>("doneButton");
    ASSERT_NE(done, nullptr);
    QPointer<QWidget> held(map);
    done->trigger();
    Settle();
    EXPECT_TRUE(!held || !held->isVisible()) << "Done closes the map";
}

// A place picked on the location page moves the observer and keeps the view on the part of the
// sky it showed (its azimuth and altitude), also in a chart that looks in the equatorial frame:
// from Paris looking north 30 degrees up to Sydney, where that part of the equatorial sky is below
// the horizon.
TEST_F(ProgramWalk, APlaceChangeKeepsTheViewAboveTheHorizon)
{
    CSkyChart* chart = program->delegate().chartViewController()->pSkyChart();
    const auto horizonOfCentre = [chart](double* azimuth, double* altitude) {
        Vector3 centre, horizon;
        chart->mechanics().getDisplayCenterVector(&centre);
        chart->mechanics().convertVector(kCoordFundamental, kCoordHorizon, &centre, &horizon);
        double r = 0;
        CartesianToSpherical(&horizon, azimuth, altitude, &r);
    };
    // On the ground (a walk before may have left the stored chart in orbit), nothing locked.
    chart->editableMechanics().setHomeObject(nullptr);
    ASSERT_FALSE(chart->isInOrbitMode());
    chart->setSelectedObjectLocked(false);
    chart->setDisplayCoordSystem(kCoordEquatorial);
    Vector3 north, centre;
    SphericalToCartesian(&north, 0, 30 * kDegToRadFull, 1);
    chart->mechanics().convertVector(kCoordHorizon, kCoordFundamental, &north, &centre);
    chart->setDisplayCenterVector(&centre);
    double azimuth = 0, altitude = 0;
    horizonOfCentre(&azimuth, &altitude);
    ASSERT_NEAR(altitude / kDegToRadFull, 30, 1e-6);

    // The settings' location page, as its row shows it.
    auto page = std::make_unique<settings::LocationViewController>(program->model(), app::UserProfile::userProfile());
    page->show();
    Settle();
    ASSERT_TRUE(page->isInitialized());
    Location sydney{};
    sydney.name = "Sydney";
    sydney.longitude = 151.21f;
    sydney.latitude = -33.87f;
    sydney.timeZone = 10;
    page->locationPicked(&sydney);
    Settle();
    EXPECT_NEAR(chart->mechanics().latitude() / kDegToRadFull, -33.87, 0.01);  // the page keeps whole arc minutes
    EXPECT_EQ(chart->mechanics().getDisplayCoordSystem(), kCoordEquatorial) << "the chart's frame stays";
    double azimuthAfter = 0, altitudeAfter = 0;
    horizonOfCentre(&azimuthAfter, &altitudeAfter);
    EXPECT_NEAR(altitudeAfter / kDegToRadFull, 30, 1e-3) << "the view stays above the horizon";
    EXPECT_NEAR(std::remainder(azimuthAfter - azimuth, 2 * M_PI) / kDegToRadFull, 0, 1e-3);
}

// Sharing › Follow a Relayo… takes a shared link, in its web form or the program's own scheme,
// and asks whether to follow, as a link handed to the program does.
TEST_F(ProgramWalk, FollowARelayoAsksToFollowTheLinksUser)
{
    for (const std::string& link :
         {app::URLCommands::accountWebHost(fnd::UserDefaults::standard()) + "/relayo/#observing-status/u42",
          std::string("zenithara://relayo/u42")}) {
        SCOPED_TRACE(link);
        QAction* follow = program->menuBar().action("followRelayo");
        ASSERT_NE(follow, nullptr);
        ASSERT_TRUE(follow->isEnabled());
        follow->trigger();
        Settle();
        QInputDialog* ask = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->objectName() == "followRelayoDialog") ask = qobject_cast<QInputDialog*>(top);
        ASSERT_NE(ask, nullptr);
        ask->setTextValue(QString::fromStdString(link));
        ask->accept();
        Settle();
        const auto [title, message] = alerttest::TakeAlert();
        EXPECT_EQ(title.toStdString(), "Follow Relayo?") << message.toStdString();
    }
}

// My Equipment (the Observe menu's row) adds an item from a section header's Add: the editor of a
// new item of the section's type, whose Add puts it into the user's equipment and the list.
TEST_F(ProgramWalk, MyEquipmentAddsAnItemFromASectionHeader)
{
    chooseObserveRow("My Equipment");
    auto* list = FindScreen<equipment::EquipmentUserListViewController>();
    ASSERT_TRUE(list && list->isVisible()) << "My Equipment";
    ui::NavigationController* stack = screenlookup::StackOf(list);
    ASSERT_NE(stack, nullptr);
    const int before = list->numberOfRowsForSection(0);
    const int header = RowOf(*list, equipment::ListRow::Kind::Header, {}, 0);
    ASSERT_GE(header, 0);
    EXPECT_EQ(list->model()->rows()[size_t(header)].text, "Telescopes");
    EXPECT_EQ(list->model()->rows()[size_t(header)].detail, "Add");
    ClickRow(list->tableView(), header);
    Settle();
    ASSERT_NO_FATAL_FAILURE(AddThroughEditor(stack, "telescope", "Walk Dobsonian", {"200", "1200"}));
    ASSERT_TRUE(SettleUntil([&] {
        return stack->topViewController() == list && list->numberOfRowsForSection(0) > before;
    })) << "back at My Equipment with the new telescope";
    const app::Equipment::Ptr added = list->equipmentForSection_andIndex(0, before);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name(), "Walk Dobsonian");
    // Listed under the make a new item takes, with its numbers.
    const int row = RowOf(*list, equipment::ListRow::Kind::Record, "Custom Walk Dobsonian");
    ASSERT_NE(row, -1) << "listed";
    EXPECT_EQ(list->model()->rows()[size_t(row)].detail, "Aperture = 200.0 mm, FL = 1200.0 mm");
}

// Scope Display (the Observe menu's row) makes an indicator from equipment the user has just
// added: Create FOV, From Equipment, the indicator's equipment, a type's "Create Custom …" row,
// the new item's editor; the new item is picked into the indicator, which is then valid and joins
// the user's indicators when its editor goes.
TEST_F(ProgramWalk, ScopeDisplayMakesAnIndicatorFromNewlyAddedEquipment)
{
    chooseObserveRow("Scope Display");
    auto* display = FindScreen<equipment::FOVIndicatorsViewController>();
    ASSERT_TRUE(display && display->isVisible()) << "Scope Display";
    ui::NavigationController* stack = screenlookup::StackOf(display);
    ASSERT_NE(stack, nullptr);
    const size_t indicatorsBefore = app::UserProfile::userProfile().collectionForKey("fovIndicators").size();
    ClickRow(display->tableView(), display->model()->rowCount() - 1);  // Create FOV, in the last row
    Settle();
    kit::KVAlertController* sheet = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* alert = dynamic_cast<kit::KVAlertController*>(w); alert && alert->isVisible()) sheet = alert;
    ASSERT_NE(sheet, nullptr) << "the FOV type sheet";
    QAbstractButton* fromEquipment = nullptr;
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == "From Equipment") fromEquipment = b;
    ASSERT_NE(fromEquipment, nullptr) << sheet->actionTitles().join(", ").toStdString();
    fromEquipment->click();
    Settle();

    auto* editor = dynamic_cast<equipment::FOVIndicatorEditViewController*>(stack->topViewController());
    ASSERT_NE(editor, nullptr) << "the indicator editor";
    const app::FOVIndicator::Ptr indicator = editor->fovIndicator();
    ASSERT_NE(editor->equipmentCell(), nullptr);
    int equipmentRow = -1;
    for (int r = 0; r < editor->tableView()->rowCount(); ++r)
        if (editor->tableView()->cellAtRow(r) == editor->equipmentCell()) equipmentRow = r;
    ClickRow(editor->tableView(), equipmentRow);
    Settle();
    auto* picker = dynamic_cast<equipment::EquipmentPickerViewController*>(stack->topViewController());
    ASSERT_NE(picker, nullptr) << "the equipment picker";
    ClickRow(picker->tableView(), RowOf(*picker, equipment::ListRow::Kind::Header, {}, 2));  // binoculars
    Settle();
    auto* binoculars = dynamic_cast<equipment::EquipmentPickerSingleTypeViewController*>(stack->topViewController());
    ASSERT_NE(binoculars, nullptr) << "the list of one type";
    const QString create = QString::fromStdString(app::Equipment::equipmentTypeCreateCustomLabelForType("binoculars"));
    const int createRow = RowOf(*binoculars, equipment::ListRow::Kind::Header, create);
    ASSERT_EQ(createRow, 0) << "the type's list begins with its Create Custom row";
    ClickRow(binoculars->tableView(), createRow);
    Settle();
    ASSERT_NO_FATAL_FAILURE(AddThroughEditor(stack, "binoculars", "Walk 10x50", {"50", "10", "6.5"}));
    int added = -1;
    ASSERT_TRUE(SettleUntil([&] {
        added = RowOf(*binoculars, equipment::ListRow::Kind::Record, "Custom Walk 10x50");
        return stack->topViewController() == binoculars && added >= 0;
    })) << "back at the type's list, with the new item";
    ClickRow(binoculars->tableView(), added);
    ASSERT_TRUE(SettleUntil([&] { return stack->topViewController() == picker; }));
    ASSERT_NE(indicator->binoculars(), nullptr);
    EXPECT_EQ(indicator->binoculars()->name(), "Walk 10x50");
    EXPECT_TRUE(indicator->validEquipmentCombination());
    EXPECT_TRUE(picker->fovWarningValid());

    // Back to Scope Display: the indicator is one of the user's now.
    for (int i = 0; i < 2; ++i) {
        stack->backAction()->trigger();
        Settle();
    }
    ASSERT_EQ(stack->topViewController(), display);
    ASSERT_TRUE(SettleUntil([&] {
        return app::UserProfile::userProfile().collectionForKey("fovIndicators").size() == indicatorsBefore + 1;
    })) << "the indicator joined the user's indicators";
    EXPECT_TRUE(indicator->belongsToUserProfile(app::UserProfile::userProfile()));
}

// Telescope Mount Configuration (the Observe menu's row) makes a phone-dock preset: its Create
// button opens the wizard, whose phone-dock type ends on the dock's page, which says why the dock
// cannot connect on this machine (it has no camera) and saves the preset with Save Preset.
TEST_F(ProgramWalk, APhoneDockPresetIsMadeOnTheDocksPage)
{
    chooseObserveRow("Telescope Mount Configuration");
    auto* presets = FindScreen<app::EquipmentSettingsListViewController>();
    ASSERT_TRUE(presets && presets->isVisible()) << "the preset list";
    ui::NavigationController* stack = screenlookup::StackOf(presets);
    ASSERT_NE(stack, nullptr);
    const size_t before = presets->filteredSettings().size();
    ClickRow(presets->tableView(), presets->tableView()->model()->rowCount() - 1);  // Add Device, in the last row
    app::ScopeConfigurationViewController* types = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        return (types = dynamic_cast<app::ScopeConfigurationViewController*>(stack->topViewController())) != nullptr;
    })) << "the wizard's connection types";
    int dockRow = -1;
    for (int r = 0; r < types->tableView()->rowCount(); ++r)
        if (types->tableView()->cellAtRow(r) == types->cellForSection(2)) dockRow = r;
    ClickRow(types->tableView(), dockRow);
    Settle();
    auto* dock = dynamic_cast<app::LumisightExplorerSettingsViewController*>(stack->topViewController());
    ASSERT_NE(dock, nullptr) << "the dock's page";
    ASSERT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->scopeModelField()->text().isEmpty()) << "the preset has a name";
    const std::string reason = "The phone dock needs a camera, and this computer has none.";
    EXPECT_FALSE(dock->connectCell()->textLabel()->isEnabled());
    EXPECT_EQ(dock->connectCell()->detailTextLabel()->text().toStdString(), reason);
    EXPECT_EQ(dock->connectCell()->toolTip().toStdString(), reason);

    TypeInto(dock->scopeModelField(), "Walk Explorer");
    dock->checkNowButton()->click();
    ASSERT_TRUE(SettleUntil([&] { return stack->topViewController() == presets; })) << "back at the preset list";
    ASSERT_TRUE(SettleUntil([&] { return presets->filteredSettings().size() == before + 1; }));
    bool listed = false;
    for (const app::EquipmentSettings::Ptr& preset : presets->filteredSettings())
        listed |= preset->isLumisightExplorerSettings() && preset->name() == "Walk Explorer" && !preset->editing();
    EXPECT_TRUE(listed) << "the saved phone-dock preset";
}

// A picture imported with File › Import Images… shows in Telescope › Gallery; the detail its cell
// opens shares it through the share composer, whose Share hands on the captioned copy (the
// library's picture unchanged), which the share sheet saves into a folder.
TEST_F(ProgramWalk, AnImportedPictureIsSharedFromTheGallerysDetail)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QImage source(480, 320, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x / 4, y / 4, 60));
    const QString file = work.filePath("walk-nebula.jpg");
    ASSERT_TRUE(source.save(file, "JPG"));
    app::ImageImport::chooseFiles = [file](QWidget*) { return QStringList{file}; };
    app::ImageShareViewController::setOnlineCheck([] { return true; });
    const QString folder = work.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    app::ImageShareSheet::chooseFolder = [folder](QWidget*) { return folder; };
    struct Reset {
        ~Reset()
        {
            app::ImageImport::chooseFiles = nullptr;
            app::ImageShareViewController::setOnlineCheck(nullptr);
            app::ImageShareSheet::chooseFolder = nullptr;
        }
    } reset;

    // The import opens the new record's detail; it is closed again.
    QAction* import = program->menuBar().action("importImages");
    ASSERT_NE(import, nullptr);
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    ASSERT_TRUE(SettleUntil([] { return FindScreen<app::ImageDetailViewController>() != nullptr; }))
        << "the imported picture's detail";
    const app::SkyObjectImage::Ptr imported = FindScreen<app::ImageDetailViewController>()->skyObjectImage();
    ASSERT_NE(imported, nullptr);
    const std::string libraryPicture = imported->asset()->path;
    const QByteArray libraryBytes = [&] {
        QFile f(QString::fromStdString(libraryPicture));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(libraryBytes.isEmpty());
    undo(state());

    // The gallery lists it; a click on its cell opens the detail on the gallery's stack.
    QAction* gallery = program->menuBar().action("photoGallery");
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(gallery->isEnabled()) << ActionReason(gallery).toStdString();
    gallery->trigger();
    app::PhotoGalleryViewController* grid = nullptr;
    int row = -1;
    ASSERT_TRUE(SettleUntil([&] {
        grid = FindScreen<app::PhotoGalleryViewController>();
        if (!grid || !grid->isVisible()) return false;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->imageAt(r) == imported) row = r;
        return row >= 0;
    })) << "the gallery lists the imported picture";
    QListView* cells = grid->imagesCollectionView();
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->visualRect(grid->model()->index(row)).center());
    app::ImageDetailViewController* detail = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        detail = FindScreen<app::ImageDetailViewController>();
        return detail && detail->isVisible() && detail->shareButton()->isEnabled();
    })) << "the cell opens the detail, whose Share is on once the picture is read";
    EXPECT_EQ(detail->skyObjectImage(), imported);
    EXPECT_EQ(screenlookup::StackOf(detail), screenlookup::StackOf(grid));
    EXPECT_TRUE(screenlookup::StackOf(detail)->backAction()->isVisible());
    EXPECT_FALSE(detail->doneButton()->isVisible()) << "Back is the way out, with no Close beside it";

    // Share opens the composer on the record, with the picture and its caption.
    ASSERT_TRUE(detail->shareButton()->isVisible());
    detail->shareButton()->click();
    app::ImageShareViewController* composer = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        composer = FindScreen<app::ImageShareViewController>();
        return composer && composer->isVisible() && !composer->assetImage().isNull();
    })) << "the share composer with the record's picture";
    EXPECT_EQ(composer->skyObjectImage(), imported);
    EXPECT_EQ(composer->window()->windowTitle().toStdString(), "Share Image");
    EXPECT_FALSE(composer->shownImage().isNull());

    // Its Share hands on one picture: the copy at the picture's size with the caption bar drawn on
    // it; the sheet saves it into the chosen folder.
    composer->shareButton()->click();
    app::ImageShareSheet* sheet = nullptr;
    ASSERT_TRUE(SettleUntil([&] {
        sheet = FindScreen<app::ImageShareSheet>();
        return sheet && sheet->isVisible();
    })) << "the share sheet";
    ASSERT_EQ(sheet->pictures().size(), 1u);
    const QImage copy = sheet->pictures().front().image;
    EXPECT_EQ(copy.size(), source.size());
    const QImage original(QString::fromStdString(libraryPicture));
    int changed = 0;
    for (int x = 0; x < copy.width(); x += 8)
        changed += copy.pixelColor(x, copy.height() - 4) != original.pixelColor(x, original.height() - 4);
    EXPECT_GT(changed, copy.width() / 16) << "the caption bar runs along the copy's bottom";
    auto* save = sheet->findChild<QPushButton*>("saveButton");
    ASSERT_NE(save, nullptr);
    save->click();
    Settle();
    const QStringList written = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1) << written.join(", ").toStdString();
    EXPECT_TRUE(written.front().endsWith(".png"));
    EXPECT_EQ(QImage(QDir(folder).filePath(written.front())).size(), source.size());
    QFile after(QString::fromStdString(libraryPicture));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), libraryBytes) << "the library's picture is not changed";
}

}  // namespace
