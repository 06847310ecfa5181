// The program's screens opened one after the other over its chart in a window under a real window
// system (ctest runs this under Xvfb), by day and in night vision, each shown and painted while a
// handler listens for the toolkit's painter warnings: a painter started inside another's paint is
// a fault, and none may be heard. The screens are joined to the screen directory as the program
// joins them, and every entry that can open is opened, with the pages reached from the screens
// (settings pages, the events finder's event and filter pages, the preset list's editor and the
// set-up wizard's steps). The program is the one start-up assembles (app::Program), screens and
// all. Skips without a display.
#include "AppTheme.h"
#include "AssembledProgram.h"
#include "ChartModel.h"
#include "ChartScreen.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CoachMarksView.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "EquipmentScreens.h"
#include "EquipmentSettings.h"
#include "EquipmentSettingsListViewController.h"
#include "EventDetailViewController.h"
#include "EventsFinderModel.h"
#include "EventsFinderSettingsViewController.h"
#include "EventsFinderViewController.h"
#include "InfoScreens.h"
#include "KVTableView.h"
#include "MissingPeer.h"
#include "NavigationController.h"
#include "PainterWarnings.h"
#include "RunLoop.h"
#include "ScopeConfigurationViewController.h"
#include "ScopeTypeAndMountSettingsViewController.h"
#include "ScreenDirectory.h"
#include "ScreenLookup.h"
#include "SettingsScreens.h"
#include "SettingsViewController.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "ZenitharaAppDelegate.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using screenlookup::FindScreen;
using screenlookup::StackOf;

// Lets the screens open, animate and paint: the loop's virtual clock and the toolkit's events,
// then a paint of every window on show.
void PaintAll()
{
    for (int i = 0; i < 3; ++i) {
        fnd::RunLoop::main().runFor(0.4);
        QCoreApplication::processEvents();
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) top->repaint();
    QCoreApplication::processEvents();
}

bool AWindowBesides(QWidget* main)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible() && !top->isHidden() && top->isWindow() && top->windowType() != Qt::ToolTip)
            return true;
    return false;
}

// Paints the stack's top page when it is not the one before, then goes back to that one.
void PaintPushedPage(ui::NavigationController* stack, QWidget* before, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NE(stack->topViewController(), before) << "a page opened";
    PaintAll();
    while (stack->topViewController() != before && stack->popViewController()) QCoreApplication::processEvents();
}

// The events finder from the directory, a listed event's detail page, the main filter page and
// every filter detail page.
void OpenEventsFinderAndItsPages(QWidget* main)
{
    ASSERT_TRUE(app::ScreenDirectory::shared().open("eventsFinder", main));
    auto* finder = FindScreen<events::EventsFinderViewController>();
    ASSERT_NE(finder, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([finder] { return !finder->searching(); }, 30000));
    PaintAll();
    ui::NavigationController* stack = StackOf(finder);
    ASSERT_NE(stack, nullptr);
    if (finder->model()->rowCount() > 0) {
        finder->tableView_didSelectRowAtIndexPath(0);
        PaintPushedPage(stack, finder, "an event's detail page");
    }
    finder->filterAction()->trigger();
    auto* filters = dynamic_cast<events::EventsFinderSettingsViewController*>(stack->topViewController());
    ASSERT_NE(filters, nullptr);
    PaintAll();
    for (int row = 0; row < filters->tableView()->rowCount(); ++row) {
        filters->selectRow(row);
        if (stack->topViewController() != filters) PaintPushedPage(stack, filters, "a filter detail page");
    }
    filters->resetFiltersTouched();
    stack->popToRootViewController();
    finder->doneTouched();
}

// The preset list from the directory, the editor of a preset, and the set-up wizard: its first
// step, the network device step, the scope type and mount step, and the steps that follow it for
// a serial or network scope, the demo scope and a scope behind a network module.
void OpenPresetListEditorAndWizard(QWidget* main)
{
    ASSERT_TRUE(app::ScreenDirectory::shared().open("telescopeMountConfiguration", main));
    auto* list = FindScreen<app::EquipmentSettingsListViewController>();
    ASSERT_NE(list, nullptr);
    ui::NavigationController* stack = StackOf(list);
    ASSERT_NE(stack, nullptr);
    PaintAll();

    app::EquipmentSettings::Ptr preset = app::EquipmentSettings::createDefaultEquipmentSettings();
    preset->initForOther();
    list->editSettings(preset);
    PaintPushedPage(stack, list, "a preset's editor");

    struct Step {
        int connection;
        int32_t protocol;  // on the scope type and mount step; 0: that step alone
    };
    for (const Step step : {Step{0, 0}, Step{5, 0}, Step{5, 2}, Step{5, 90}, Step{3, 91}}) {
        SCOPED_TRACE(step.protocol);
        list->createButtonTapped();
        auto* first = dynamic_cast<app::ScopeConfigurationViewController*>(stack->topViewController());
        ASSERT_NE(first, nullptr);
        PaintAll();
        first->tableView_didSelectRowAtIndexPath(step.connection, 0);
        auto* types = dynamic_cast<app::ScopeTypeAndMountSettingsViewController*>(stack->topViewController());
        if (types && step.protocol) {
            PaintAll();
            const auto& kinds = types->scopeTypes();
            for (size_t i = 0; i < kinds.size(); ++i)
                if (kinds[i].identifier == step.protocol) types->tableView_didSelectRowAtIndexPath(2, int(i));
            types->nextButtonTapped();
            PaintPushedPage(stack, types, "the step after the scope type");
        }
        PaintPushedPage(stack, first, "the wizard's second step");
        stack->popToRootViewController();
    }
}

void CloseWindowsBut(QWidget* main)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != main && top->isVisible()) top->close();
    QCoreApplication::processEvents();
}

TEST(ScreensWindow, EveryScreenPaintsWithoutPainterWarnings)
{
    const std::string why = appfixture::ChartWindowSkipReason();
    if (!why.empty()) SKIP_MISSING_PEER() << why;
    appfixture::UseProgramBundle();
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    // The program as start-up assembles it, with the fixture's device services.
    ui::MainWindow window;
    std::unique_ptr<app::Program> program;
    ASSERT_NO_FATAL_FAILURE(appfixture::AssembleProgram(
        window, 1024, 700, {"--time", "2026-12-16T21:00Z", "--lat", "48.85", "--lon", "2.35"}, &program));
    app::ChartScreen* screen = &program->screen();
    app::ChartViewController* controller = program->delegate().chartViewController();
    QWidget* main = &window;
    SkyObjectID moon;
    program->delegate().skyData()->fillSkyObjectID(&moon, kSolarSystemFile, 0, 10, 0, "", 0);
    controller->pSkyChart()->setSelectedObject(&moon);
    ASSERT_NE(controller->pSkyChart()->selectedObject(), nullptr);

    painterwarnings::PainterWarnings warnings;
    warnings.heard().clear();
    QPointer<app::CoachMarksView> hints;
    struct Screen {
        const char* name;
        bool ownWindow;
        std::function<void()> open;
    };
    app::ScreenDirectory& directory = program->directory();
    const info::InfoContext context{program->model(), app::UserProfile::userProfile(), fnd::UserDefaults::standard(),
                                    &program->delegate()};

    std::vector<Screen> screens = {
        {"the chart", false, [] {}},
        {"the first-run hints", false, [&] { hints = screen->showCoachMarks(); }},
        {"the main menu", false, [&] { screen->showMainMenu(); }},
        {"the selection menu", false, [&] { screen->showSelectionMenu(); }},
        {"the time panel", false, [&] { screen->showTimePanel(); }},
        {"search", true, [&] { info::ShowSearch(context, main); }},
        {"object information", true, [&] { info::ShowObjectInfo(context, main, moon); }},
        {"the galaxy view", true, [&] { info::ShowGalaxyView(context, main, false); }},
        {"settings, every page", false,
         [&] {
             settings::SettingsViewController* root = settings::SettingsViewController::showSettings(
                 program->model(), app::UserProfile::userProfile(), fnd::UserDefaults::standard(), main);
             for (int s = 0; s < root->numberOfSections(); ++s)
                 for (int r = 0; r < root->numberOfRowsInSection(s); ++r) {
                     root->selectRow(s, r);
                     PaintAll();
                 }
             root->doneTouched();
         }},
        {"the Observe menu", false, [&] { screen->showObservingMore(); }},
        {"the events finder with its event and filter pages", false, [&] { OpenEventsFinderAndItsPages(main); }},
        {"the preset list, its editor and the set-up wizard", false, [&] { OpenPresetListEditorAndWizard(main); }},
    };
    // Every other screen the directory can open (the telescope's controls need a mount).
    for (const app::ScreenDirectory::Entry& entry : directory.entries())
        if (entry.opener)
            screens.push_back(
                {entry.key.c_str(), false, [&directory, &entry, main] { directory.open(entry.key, main); }});
    for (int theme : {kit::AppTheme::kDefault, kit::AppTheme::kNightVision}) {
        kit::AppTheme::setAppTheme(theme);
        for (const Screen& shown : screens) {
            SCOPED_TRACE(shown.name);
            shown.open();
            PaintAll();
            if (shown.ownWindow) {
                EXPECT_TRUE(AWindowBesides(main)) << "the screen opened";
            }
            EXPECT_TRUE(warnings.heard().empty()) << warnings.heard().size() << " like " << warnings.heard().front();
            warnings.heard().clear();
            delete hints;
            screen->hideMenus();
            CloseWindowsBut(main);
        }
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    program.reset();
}

}  // namespace
