// The eclipse page from each of its entries in the program's window (ctest runs it under Xvfb):
// the context menu of a solar eclipse's row in the events finder and in the special events list,
// and the "zenithara://eclipse" URL command, with the screens joined to the directory and the
// navigator as the program joins them. A row that is no solar eclipse offers no page. Skips
// without a display.
#include "AppTheme.h"
#include "ChartModel.h"
#include "ChartWindow.h"
#include "EclipsePage.h"
#include "EclipseViewController.h"
#include "EventCountdown.h"
#include "EventsFinderModel.h"
#include "EventsFinderViewController.h"
#include "KVLabel.h"
#include "KVThemeStyle.h"
#include "MissingPeer.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "ScreenLookup.h"
#include "ScreenNavigator.h"
#include "SkyEventScreens.h"
#include "StaticSavedSkyEventsViewController.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <memory>

namespace {

using eclipsepage::CountdownTitle;
using eclipsepage::EclipsePageActionOfRow;
using eclipsepage::ShownEclipsePage;
using screenlookup::FindScreen;

// Each test opens one entry and then asks ShownEclipsePage for the page that came up. The screen
// directory and the user defaults are shared by the whole process, so what SetUp registers there
// has to be taken back in TearDown, or a later test would call into a fixture that is gone.
class EclipsePageEntries : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = appfixture::ChartWindowSkipReason();
        if (!why.empty()) SKIP_MISSING_PEER() << why;
        if (!std::filesystem::exists(ZENITHARA_BINARY_DIR "/SkyData/SolarSystem.skydat"))
            SKIP_MISSING_PEER() << "no built catalogues";
        appfixture::UseProgramBundle();
        kit::KVThemeStyle::install(*qApp);
        kit::AppTheme::setAppTheme(kit::AppTheme::kDefault);
        // Returns from SetUp when the window could not be opened, so the joins below never work on
        // a null window. TearDown still runs after such a return.
        ASSERT_NO_FATAL_FAILURE(program.open(800, 500));
        // As the program joins them: the navigator over the window, the published events' screens
        // and the events finder in the directory.
        navigator = std::make_unique<app::ScreenNavigator>(directory(), [this] { return program.window.get(); });
        // The delegate has to exist before the URL test can hand it a command and before the
        // finder's opener below can reach its chart.
        program.delegate =
            std::make_unique<app::ZenitharaAppDelegate>(app::UserProfile::userProfile(), fnd::UserDefaults::standard());
        program.delegate->setNavigator(navigator.get());
        events::JoinSkyEventScreens(directory(), app::UserProfile::userProfile(), &model);
        // The opener captures this fixture and asks for the chart at the time of opening, so it
        // can be registered here, ahead of launch.
        directory().setOpener("eventsFinder", [this](QWidget* from) {
            events::EventsFinderViewController::showEventsFinder(
                from, &model, [this] { return program.delegate->chartViewController()->pSkyChart(); },
                program.delegate.get(), app::UserProfile::userProfile());
        });
        // The clock stands a week before the eclipse of 8 April 2024.
        ASSERT_NO_FATAL_FAILURE(program.launch({"--time", "2024-04-01T12:00Z", "--lat", "48.85", "--lon", "2.35"}));
        // Comes after launch because the chart view controller is taken from the launched
        // delegate.
        model.attach(program.delegate->chartViewController());
    }
    void TearDown() override
    {
        // Screens still hold the model and the delegate, so they are closed, and pending events
        // handled, while both exist.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget != program.window.get()) widget->close();
        QApplication::processEvents();
        // The directory outlives the fixture, so openers that captured it are emptied by key.
        for (const char* key : {"eventsFinder", "specialEvents", "featuredEvent", "eclipse"})
            directory().setOpener(key, nullptr);
        // Has to come before the model is detached and the delegate destroyed, since both were
        // handed to the finder.
        events::EventsFinderViewController::waitUntilSearchesEnd();
        // The delegate is null when SetUp left early, for example on a skip.
        if (program.delegate) program.delegate->setNavigator(nullptr);
        model.attach(nullptr);
        program.delegate.reset();
        program.window.reset();
    }
    static app::ScreenDirectory& directory() { return app::ScreenDirectory::shared(); }

    appfixture::ChartWindow program;
    app::ChartModel model;
    std::unique_ptr<app::ScreenNavigator> navigator;
};

TEST_F(EclipsePageEntries, TheEventsFindersEclipseRow)
{
    // A range holding the total solar eclipse of 8 April 2024.
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    // Julian dates begin at noon, so the .5 is midnight: the range runs from 3 April to 17 April
    // 2024, 0h, and is stored before the finder opens.
    defaults.setDouble(events::EventsFinderViewController::kStartKey, 2460403.5);
    defaults.setDouble(events::EventsFinderViewController::kEndKey, 2460417.5);
    ASSERT_TRUE(directory().open("eventsFinder", program.window.get()));
    events::EventsFinderViewController* finder = nullptr;
    // The predicate drives the program's own run loop as well, since qWaitFor by itself handles
    // only Qt events. It holds once the finder is visible and no longer searching, within a
    // minute.
    ASSERT_TRUE(QTest::qWaitFor(
        [&finder] {
            fnd::RunLoop::main().runUntilIdle();
            finder = FindScreen<events::EventsFinderViewController>();
            return finder && finder->isVisible() && !finder->searching();
        },
        60000));
    auto* list = finder->findChild<QListView*>("mainTable");
    ASSERT_TRUE(list);
    // -1 means no such row. The first row of either kind is kept; the subtype mask puts an eclipse
    // that is not solar among the others.
    int eclipse = -1, other = -1;
    for (int row = 0; row < finder->model()->rowCount(); ++row) {
        const SkyEvent* event = finder->model()->eventAt(row);
        const bool solar = event->type == kEventEclipse && (event->subType & kSolarEclipseKinds) != 0;
        if (solar && eclipse < 0) eclipse = row;
        if (!solar && other < 0) other = row;
    }
    ASSERT_GE(eclipse, 0) << "the range lists the eclipse";
    const std::string name = finder->model()->eventAt(eclipse)->description;

    if (other >= 0) EXPECT_FALSE(EclipsePageActionOfRow(list, other)) << "only a solar eclipse offers the page";
    QAction* open = EclipsePageActionOfRow(list, eclipse);
    ASSERT_TRUE(open);
    open->trigger();
    events::EclipseViewController* page = ShownEclipsePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->windowTitle(), "Eclipse");
    EXPECT_EQ(page->geocentricSkyEvent()->title(), name);
    EXPECT_TRUE(CountdownTitle(*page).contains(QString::fromStdString(name).toUpper()));
    // The tolerance is about a tenth of a millisecond, near the finest step a double holds at this
    // size of Julian date.
    EXPECT_NEAR(page->geocentricSkyEvent()->jdStart(), finder->model()->eventAt(eclipse)->jdStart, 1e-9);
}

TEST_F(EclipsePageEntries, TheSpecialEventsList)
{
    // Offline the list holds the built-in record of the 2024 eclipse.
    ASSERT_TRUE(directory().open("specialEvents", program.window.get()));
    events::StaticSavedSkyEventsViewController* list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&list] {
            fnd::RunLoop::main().runFor(0.1);
            list = FindScreen<events::StaticSavedSkyEventsViewController>();
            return list && list->isVisible() && list->model()->rowCount() > 0;
        },
        30000));
    QAction* open = EclipsePageActionOfRow(list->mainTable(), 0);
    ASSERT_TRUE(open);
    const std::string title = list->model()->events().front()->title();
    open->trigger();
    events::EclipseViewController* page = ShownEclipsePage();
    ASSERT_TRUE(page);
    // The page shows the list's own record, whereas the finder's test can compare just the title
    // and start of its row.
    EXPECT_EQ(page->geocentricSkyEvent(), list->model()->events().front());
    EXPECT_EQ(CountdownTitle(*page), QString::fromStdString(title + " Countdown").toUpper());
}

TEST_F(EclipsePageEntries, TheURLCommand)
{
    // No screen is opened first: the command alone has to bring up the page, with the built-in
    // record's title in the countdown.
    program.delegate->applicationHandleOpenURL("zenithara://eclipse");
    events::EclipseViewController* page = ShownEclipsePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->windowTitle(), "Eclipse");
    EXPECT_EQ(CountdownTitle(*page), "2024 TOTAL ECLIPSE COUNTDOWN");
}

}  // namespace
