// The events finder in the program's window under a real window system (ctest runs it under
// Xvfb, as the event detail screen it opens has an OpenGL preview): opened from the Observe menu,
// its first range, a new range searched on the worker, an event opened in the detail screen and
// left again, the main filter page and each of its five detail pages writing their keys as they
// are toggled, and the range kept through them and for the next opening. Pictures by day and in night vision go to build/pictures/events-finder/.
// Skips without a display.
#include "AppTheme.h"
#include "ChartModel.h"
#include "ChartViewController.h"
#include "ChartWindow.h"
#include "CheckboxTableViewCell.h"
#include "CSkyChart.h"
#include "EventDetailViewController.h"
#include "EventSearchConfiguration.h"
#include "EventsFinderModel.h"
#include "EventsFinderSettingsSubviewController.h"
#include "EventsFinderSettingsViewController.h"
#include "EventsFinderViewController.h"
#include "KVCheckbox.h"
#include "KVDatePicker.h"
#include "KVTableView.h"
#include "KVThemeStyle.h"
#include "MissingPeer.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "ObserveMenuController.h"
#include "QtWarnings.h"
#include "RadioButtonTableViewCell.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenLookup.h"
#include "ScreenPicture.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"

#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace {

using screenlookup::FindScreen;
using screenlookup::StackOf;

constexpr double kMinute = 1.0 / 1440;

// Runs the main loop until the finder has listed its search's events.
bool WaitForList(events::EventsFinderViewController& finder)
{
    return QTest::qWaitFor(
        [&finder] {
            fnd::RunLoop::main().runUntilIdle();
            return !finder.searching();
        },
        60000);
}

// Clicks the row's middle, as the user picks it.
void ClickRow(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

class EventsFinderScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        appfixture::UseProgramBundle();
        // As the program does: the theme's palette and style sheet on every widget.
        kit::KVThemeStyle::install(*qApp);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
        for (const char* key : {events::EventsFinderViewController::kStartKey,
                                events::EventsFinderViewController::kEndKey, "ShowEventsVisibleAnywhere"})
            defaults.removeObjectForKey(key);
        for (const char* key : events::EventSearchConfiguration::resetKeys()) defaults.removeObjectForKey(key);
        ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
        ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2024-04-01T12:00Z", "--lat", "48.85", "--lon", "2.35"}));
        // As the program joins them, on the main chart's model.
        model.attach(program.delegate->chartViewController());
        program.delegate->setEventOpener([this](const SkyEvent& event, QWidget* parent) {
            events::EventDetailViewController::showEvent_parent(&model, event, parent);
        });
        app::ScreenDirectory::shared().setOpener("eventsFinder", [this](QWidget* from) {
            events::EventsFinderViewController::showEventsFinder(
                from, &model, [this] { return program.delegate->chartViewController()->pSkyChart(); },
                program.delegate.get(), app::UserProfile::userProfile());
        });
    }
    void TearDown() override
    {
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        app::ScreenDirectory::shared().setOpener("eventsFinder", nullptr);
        delete menu.data();
        events::EventsFinderViewController::waitUntilSearchesEnd();
        model.attach(nullptr);
        program.delegate.reset();
        program.window.reset();
    }

    // The Observe menu in a dialog over the window, its first row clicked: the finder it opens.
    events::EventsFinderViewController* openFromObserveMenu()
    {
        delete menu.data();
        menu = new QDialog(program.window.get());
        auto* layout = new QVBoxLayout(menu);
        auto* observe = new app::ObserveMenuController(menu);
        layout->addWidget(observe);
        menu->resize(420, 500);
        menu->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu.data()));
        EXPECT_EQ(std::string(app::ObserveMenuController::screenKeyForRow(0)), "eventsFinder");
        QListView* rows = observe->mainTable();
        EXPECT_TRUE(rows->model()->index(0, 0).flags() & Qt::ItemIsEnabled) << "the finder is joined to the menu";
        ClickRow(rows, rows->model()->index(0, 0));
        auto* finder = FindScreen<events::EventsFinderViewController>();
        EXPECT_NE(finder, nullptr);
        if (finder) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(finder->window()));
        }
        return finder;
    }

    void picture(QWidget& screen, const std::string& name, bool night)
    {
        QWidget& shown = *screen.window();
        QApplication::processEvents();
        std::string error;
        EXPECT_TRUE(ui::ScreenPicture::write(
            shown,
            std::string(ZENITHARA_BINARY_DIR "/pictures/events-finder/") + name + (night ? "-night.png" : "-day.png"),
            &error))
            << error;
        if (night) {
            EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(shown))) << name;
        }
    }

    appfixture::ChartWindow program;
    app::ChartModel model;
    QPointer<QDialog> menu;
};

TEST_F(EventsFinderScreen, FromTheObserveMenuToAnEventAndTheFiltersAndBack)
{
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    QPointer<events::EventsFinderViewController> finder = openFromObserveMenu();
    ASSERT_TRUE(finder);
    QAbstractItemModelTester tester(finder->model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // The first opening: from now to seven days later.
    const double now = kit::Utility::JulianDateFromNSDate(kit::Utility::currentTimeInSeconds());
    EXPECT_NEAR(finder->startJulianDate(), now, 2 * kMinute);
    EXPECT_NEAR(finder->endJulianDate() - finder->startJulianDate(), 7.0, kMinute);
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_NE(finder->refreshControl()->maximum(), 0) << "idle, the indicator stands still";

    // April 2024 from anywhere: the total solar eclipse of the 8th is listed.
    defaults.setBool("ShowEventsVisibleAnywhere", true);
    const CSkyChart* chart = program.delegate->chartViewController()->pSkyChart();
    const double chartTime = chart->mechanics().julianDate();
    finder->startDateTime()->setDateTime(QDateTime(QDate(2024, 4, 1), QTime(0, 0), Qt::UTC));
    finder->endDateTime()->setDateTime(QDateTime(QDate(2024, 4, 30), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(finder->searching());
    EXPECT_EQ(finder->refreshControl()->maximum(), 0) << "the indicator runs while the worker searches";
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_EQ(chart->mechanics().julianDate(), chartTime) << "the search leaves the chart's time";
    int eclipseRow = -1;
    for (int row = 0; row < int(finder->events().size()); row++)
        if (finder->events()[size_t(row)].type == kEventEclipse && finder->events()[size_t(row)].subType == 0x10)
            eclipseRow = row;
    ASSERT_GE(eclipseRow, 0) << finder->events().size() << " events";
    EXPECT_EQ(finder->model()->rowCount(), int(finder->events().size()));
    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        fnd::RunLoop::main().runUntilIdle();
        finder->mainTable()->scrollTo(finder->model()->index(eclipseRow));
        picture(*finder, "finder", night);
    }
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    fnd::RunLoop::main().runUntilIdle();

    // The eclipse's row opens the detail screen on the finder's stack.
    const SkyEvent eclipse = finder->events()[size_t(eclipseRow)];
    ClickRow(finder->mainTable(), finder->model()->index(eclipseRow));
    ui::NavigationController* stack = StackOf(finder);
    ASSERT_NE(stack, nullptr);
    auto* detail = dynamic_cast<events::EventDetailViewController*>(stack->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->event().description, eclipse.description);
    EXPECT_EQ(detail->event().jdMax, eclipse.jdMax);
    EXPECT_TRUE(QTest::qWaitFor([detail] { return detail->chartViewController() != nullptr; }, 5000));
    // Back: the finder lists the same range again.
    ASSERT_TRUE(stack->popViewController());
    QApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), finder.data());
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_EQ(finder->events().size() > size_t(eclipseRow), true);

    // The filter pages: every row writes its key as it is toggled.
    finder->filterAction()->trigger();
    auto* filters = dynamic_cast<events::EventsFinderSettingsViewController*>(stack->topViewController());
    ASSERT_NE(filters, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(finder->isVisible());
    filters->currentLocationCell()->setFocus();
    filters->tableView()->pickRowOfCell(filters->currentLocationCell());
    EXPECT_FALSE(defaults.boolForKey("ShowEventsVisibleAnywhere"));
    EXPECT_TRUE(filters->currentLocationCell()->checked());
    EXPECT_FALSE(filters->fromAnywhereCell()->checked());
    for (const char* key : {"ShowEventsMeteor", "ShowEventsJupiterGRS"}) {
        const bool before = defaults.boolForKey(key);
        kit::CheckboxTableViewCell* cell = filters->cellForKey(key);
        ASSERT_NE(cell, nullptr) << key;
        QTest::mouseClick(cell->checkbox(), Qt::LeftButton);
        EXPECT_EQ(defaults.boolForKey(key), !before) << key;
        filters->tableView()->pickRowOfCell(cell);
        EXPECT_EQ(stack->topViewController(), filters) << key << " opens no page";
    }
    for (bool night : {false, true}) {
        kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        fnd::RunLoop::main().runUntilIdle();
        picture(*filters, "filters", night);
    }
    // Reset from the bar: the rows on screen show what it stored.
    filters->resetAction()->trigger();
    EXPECT_TRUE(defaults.boolForKey("ShowEventsMeteor"));
    EXPECT_TRUE(filters->cellForKey("ShowEventsMeteor")->checked());
    EXPECT_TRUE(filters->currentLocationCell()->checked());
    kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
    fnd::RunLoop::main().runUntilIdle();

    // Each detail page edits the finder's own keys: one of its rows toggled stores the unsuffixed
    // key, and back on the finder the search runs again over the same range.
    const double rangeStart = finder->startJulianDate(), rangeEnd = finder->endJulianDate();
    const struct {
        const char *row, *title, *key, *picture;
    } pages[] = {
        {"ShowEventsLunarPhase", "Lunar Phases", "ShowMoonEventsFullMoon", "lunar-phase-filters"},
        {"ShowEventsSolsticeEquinox", "Solstice and Equinox", "ShowSolsticeEquinoxEventsJuneSolstice",
         "season-filters"},
        {"ShowEventsLunarSolarEclipses", "Lunar & Solar Eclipses", "ShowEventsEclipsesSolarHybrid", "eclipse-filters"},
        {"ShowEventsPlanetaryMoon", "Planetary Moon Events", "ShowPlanetaryMoonEventsSaturnian",
         "planetary-moon-filters"},
        {"ShowEventsPlanetary", "Planetary Events", "ShowPlanetaryEventTargetPluto", "planetary-filters"},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.title);
        filters->tableView()->pickRowOfCell(filters->cellForKey(page.row));
        auto* detail = dynamic_cast<events::EventsFinderSettingsSubviewController*>(stack->topViewController());
        ASSERT_NE(detail, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(detail->windowTitle(), page.title);
        EXPECT_FALSE(detail->prefsSuffix().has_value());
        kit::CheckboxTableViewCell* cell = detail->cellForKey(page.key);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->defaultsKey(), page.key);
        const bool before = defaults.boolForKey(page.key);
        EXPECT_EQ(cell->checked(), before);
        QTest::mouseClick(cell->checkbox(), Qt::LeftButton);
        EXPECT_EQ(defaults.boolForKey(page.key), !before);
        for (bool night : {false, true}) {
            kit::AppTheme::setAppTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
            fnd::RunLoop::main().runUntilIdle();
            picture(*detail, page.picture, night);
        }
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        fnd::RunLoop::main().runUntilIdle();
        ASSERT_TRUE(stack->popViewController());
        QApplication::processEvents();
        EXPECT_EQ(stack->topViewController(), filters);
    }
    EXPECT_FALSE(defaults.boolForKey("ShowEventsEclipsesSolarHybrid"));
    ASSERT_TRUE(stack->popViewController());
    QApplication::processEvents();
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_EQ(finder->startJulianDate(), rangeStart);
    EXPECT_EQ(finder->endJulianDate(), rangeEnd);

    // Closed and opened again: the range is the one left.
    const double start = finder->startJulianDate(), end = finder->endJulianDate();
    finder->doneTouched();
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&finder] { return finder.isNull(); }, 2000)) << "Done closes the finder";
    finder = openFromObserveMenu();
    ASSERT_TRUE(finder);
    EXPECT_NEAR(finder->startJulianDate(), start, 1e-6);
    EXPECT_NEAR(finder->endJulianDate(), end, 1e-6);
    EXPECT_NEAR(start, 2460401.5, 1e-6);
    ASSERT_TRUE(WaitForList(*finder));
    finder->doneTouched();
}

TEST_F(EventsFinderScreen, NewerSearchReplacesAnOlderOneAndAReversedRangeListsNothing)
{
    QPointer<events::EventsFinderViewController> finder = openFromObserveMenu();
    ASSERT_TRUE(finder);
    ASSERT_TRUE(WaitForList(*finder));
    // A year, then at once a range that ends before it starts: only the newer search is listed.
    finder->startDateTime()->setDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    finder->endDateTime()->setDateTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    finder->endDateTime()->setDateTime(QDateTime(QDate(2023, 12, 1), QTime(0, 0), Qt::UTC));
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_TRUE(finder->events().empty());
    EXPECT_EQ(finder->model()->rowCount(), 0);
    // The empty list says why, and the note goes once the range is right again.
    EXPECT_FALSE(finder->noteLabel()->isHidden());
    EXPECT_EQ(finder->noteLabel()->text(), "The end date is before the start date: no events are listed.");
    finder->endDateTime()->setDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_TRUE(finder->noteLabel()->isHidden());

    // Solstice and Equinox switched on with none of its four events chosen adds nothing: the
    // finder says so until one is chosen.
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    const char* const seasons[] = {"ShowSolsticeEquinoxEventsMarchEquinox", "ShowSolsticeEquinoxEventsJuneSolstice",
                                   "ShowSolsticeEquinoxEventsSeptemberEquinox",
                                   "ShowSolsticeEquinoxEventsDecemberSolstice"};
    std::vector<std::pair<std::string, bool>> kept;
    for (const char* key : {"ShowEventsSolsticeEquinox", seasons[0], seasons[1], seasons[2], seasons[3]})
        kept.emplace_back(key, defaults.boolForKey(key));
    defaults.setBool("ShowEventsSolsticeEquinox", true);
    for (const char* key : seasons) defaults.setBool(key, false);
    finder->refreshEvents();
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_FALSE(finder->noteLabel()->isHidden());
    EXPECT_TRUE(finder->noteLabel()->text().startsWith("Solstice and Equinox is on, but none of its four events"));
    defaults.setBool(seasons[0], true);
    finder->refreshEvents();
    ASSERT_TRUE(WaitForList(*finder));
    EXPECT_TRUE(finder->noteLabel()->isHidden());
    for (const auto& [key, value] : kept) defaults.setBool(key, value);
    finder->doneTouched();
}

}  // namespace

// The finder's window deleted directly, not through its Done: with the finder alone, with the
// detail screen and with the filter page on its stack, and with the program's window (which the
// finder's window is presented over) deleted under it; the detail screen presented on its own
// too. No screen or bar touches a deleted action, and Qt warns of nothing.
TEST_F(EventsFinderScreen, WindowsShowingTheEventScreensDeletedDirectly)
{
    qtwarnings::QtWarnings warnings{&qtwarnings::IsProgramWarning};
    warnings.heard().clear();
    const SkyEvent eclipse = [] {
        SkyEvent event;
        event.type = kEventEclipse;
        event.subType = 0x10;
        event.description = "Total Solar Eclipse";
        event.jdStart = event.jdMax = event.jdEnd = 2460409.25;
        return event;
    }();
    enum class Top { Finder, Detail, Filters, ProgramWindow };
    for (const Top top : {Top::Finder, Top::Detail, Top::Filters, Top::ProgramWindow}) {
        SCOPED_TRACE(int(top));
        QPointer<events::EventsFinderViewController> finder = openFromObserveMenu();
        ASSERT_TRUE(finder);
        ASSERT_TRUE(WaitForList(*finder));
        ui::NavigationController* stack = StackOf(finder);
        ASSERT_NE(stack, nullptr);
        if (top == Top::Detail) {
            events::EventDetailViewController::showEvent_parent(&model, eclipse, finder);
            EXPECT_TRUE(QTest::qWaitFor([stack] { return stack->depth() == 2; }, 5000));
        } else if (top == Top::Filters) {
            finder->filterAction()->trigger();
        }
        QApplication::processEvents();
        QPointer<QWidget> window(finder->window());
        if (top == Top::ProgramWindow) {
            model.attach(nullptr);
            program.delegate.reset();
            program.window.reset();
        } else {
            delete window.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(finder.isNull());
        events::EventsFinderViewController::waitUntilSearchesEnd();
        fnd::RunLoop::main().runUntilIdle();
    }
    // The detail screen in a window of its own.
    ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
    ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2024-04-01T12:00Z", "--lat", "48.85", "--lon", "2.35"}));
    model.attach(program.delegate->chartViewController());
    QPointer<events::EventDetailViewController> detail =
        events::EventDetailViewController::showEvent_parent(&model, eclipse, program.window.get());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(detail->window()));
    delete detail->window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(detail.isNull());
    EXPECT_EQ(warnings.heard(), std::vector<std::string>{});
}
