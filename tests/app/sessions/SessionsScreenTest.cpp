// The sessions screen over records placed in the profile, without a server: its title, the
// bracketed names of a search, the picker mode, and a deletion the profile refuses.
#include "ChartModel.h"
#include "InfoScreens.h"
#include "RecordsFixture.h"

#include "QtTestApplication.h"
#include "ShownScreen.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <CheckboxTableViewCell.h>
#include <InfoScreens.h>
#include <ObservationEditorOpener.h>
#include <ObservationsViewController.h>
#include <ObservationViewController.h>
#include <ObservingSession.h>
#include <ObservingSessionSummaryViewController.h>
#include <ObservingSessionsViewController.h>
#include <RadioButtonTableViewCell.h>
#include <RunLoop.h>
#include <ScreenDirectory.h>
#include <SessionScreens.h>
#include <SkyObjectObservation.h>
#include <SortFilterViewController.h>
#include <UserDefaults.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace recordstest;
using app::UserProfile;
using app::ZNPFObject;
using sessions::ObservingSessionsViewController;

namespace {

// Fixture that puts sessions and observations straight into the shared profile's collections, so a
// test sets up its records without a save or a wait. The profile and the standard defaults outlive
// a test, so what a test leaves in them has to be cleared or reset here.
class SessionsScreenTest : public RecordsTestBase {
protected:
    void SetUp() override
    {
        // Qt needs its application object before a widget is made, so this comes ahead of the rest
        // of the set-up.
        appfixture::QtTestApplication();
        RecordsTestBase::SetUp();
        profile().collectionForKey("observingSessions").clear();
        // Sort and filter live in the standard defaults, which
        // FilterAndSortScreensStoreWhatTheListsReadAgain leaves at 1 and true. Without this reset
        // a later test could find its rows in another order, or sessions without observations
        // hidden.
        fnd::UserDefaults::standard().setInteger(sessions::kSessionsSortKey, 0);
        fnd::UserDefaults::standard().setBool(sessions::kSessionsFilterKey, false);
    }
    void TearDown() override
    {
        profile().collectionForKey("observingSessions").clear();
        RecordsTestBase::TearDown();
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }
    // Appends the session to the profile and returns the same shared pointer, so a test can
    // compare records by identity, as the picker test does. A screen built earlier is not told of
    // the new record here.
    static ZNPFObject::Ptr session(const std::string& name, double startJD)
    {
        auto session = ZNPFObject::object(app::ObservingSession::kClassName);
        session->setObject("name", name);
        session->setObject("startJD", startJD);
        profile().collectionForKey("observingSessions").push_back(session);
        return session;
    }
    // Places an observation of the given star in the session. The names in its dictionary are
    // replaced by the caller's, so a search has known text to match; several names go in one
    // string, separated by "%%".
    static void observe(const ZNPFObject::Ptr& session, uint16_t star, const std::string& commonNames)
    {
        auto observation = std::make_shared<app::SkyObjectObservation>();
        nlohmann::json dict = entry(star)->parseDict();
        dict["commonNames"] = commonNames;
        observation->setSkyObjectDictionary(app::SkyObjectDictionary::initWithParseDict(dict));
        // This pointer is the only tie between the two records: the session itself is not changed.
        // The observation count, the summary's list and the refused deletion all follow from it.
        observation->setPointer("session", session);
        app::records::Observations(profile()).push_back(observation);
    }
    // The chart model the screens are handed (no chart: nothing to refresh or select).
    app::ChartModel model;
    info::InfoContext context() { return {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}; }
};

TEST_F(SessionsScreenTest, TitleCountsTheUsersSessionsAndRowsShowSearchMatches)
{
    {
        // This screen lives only inside the block, so the one below is built afresh with both
        // sessions already in the profile.
        ObservingSessionsViewController screen(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
        EXPECT_EQ(screen.windowTitle(), "0 Sessions");
        // The bar shows the ampersand (a single one would be taken for a shortcut mark).
        EXPECT_EQ(screen.filterButton()->iconText(), "Filter & Sort");
        EXPECT_EQ(screen.mainTable()->model()->rowCount(), 0);
    }
    session("Dark Night", 2460000.5);
    // Starts one day after "Dark Night". Sorted by date the later session comes first, so row 0
    // below is this one with 2 observations and row 1 is "Dark Night" with 0.
    ZNPFObject::Ptr moon = session("Moonlit", 2460001.5);
    observe(moon, 1, "Andromeda Galaxy%%Great Andromeda Nebula");
    observe(moon, 2, "Pleiades");
    ObservingSessionsViewController screen(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
    EXPECT_EQ(screen.windowTitle(), "2 Sessions");
    // The pointer is kept across the searches below, so the screen has to refill this model rather
    // than replace it.
    QAbstractItemModel* model = screen.mainTable()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data(ObservingSessionsViewController::kCountRole).toString(), "2 Obs.");
    EXPECT_EQ(model->index(1, 0).data(ObservingSessionsViewController::kCountRole).toString(), "0 Obs.");

    // Blanks around the text and its case do not matter: "  NEBULA " finds "Great Andromeda
    // Nebula". Only the matching name goes in the brackets, so "Andromeda Galaxy" and "Pleiades"
    // stay out, and "Dark Night" drops from the list.
    screen.searchField()->setText("  NEBULA ");
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), "Moonlit [Great Andromeda Nebula]");
    EXPECT_EQ(screen.windowTitle(), "2 Sessions") << "the title counts every session";
    // Text of blanks alone counts as no search, so both rows return.
    screen.searchField()->setText("   ");
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(SessionsScreenTest, PickerModeOnlyReturnsTheTappedSession)
{
    ZNPFObject::Ptr night = session("Night", 2460000.5);
    ObservingSessionsViewController screen(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
    screen.setPickerMode(true);
    ZNPFObject::Ptr picked;
    screen.setSessionPickerDelegate([&](const ZNPFObject::Ptr& s) { picked = s; });
    // A child widget is not visible until its window is shown. Without this call the three checks
    // below would pass even if picker mode hid nothing.
    screen.show();
    EXPECT_FALSE(screen.createSessionButton()->isVisible());
    EXPECT_FALSE(screen.editButton()->isVisible());
    EXPECT_FALSE(screen.filterButton()->isVisible());
    // Picker mode has to ignore the request for editing, not just hide the button that makes it.
    screen.setEditing(true);
    EXPECT_FALSE(screen.isEditing());
    EXPECT_FALSE(screen.tableView_canEditRowAtIndexPath(0));
    screen.tableView_didSelectRowAtIndexPath(0);
    // Compares pointers: the delegate gets the profile's own record, not a copy with equal fields.
    EXPECT_EQ(picked, night);
}

TEST_F(SessionsScreenTest, ARefusedDeletionTellsWhyAndKeepsTheRow)
{
    ZNPFObject::Ptr night = session("Night", 2460000.5);
    // The reference that makes the profile refuse the deletion; a session without observations
    // would not show this case.
    observe(night, 4, "Star 4");
    ObservingSessionsViewController screen(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
    screen.show();
    screen.tableView_commitEditingStyle_forRowAtIndexPath(0);
    // Gives the main run loop a turn before the alert is taken, so that work queued by the
    // deletion can run first.
    fnd::RunLoop::main().runFor(0);
    const auto [title, message] = alerttest::TakeAlert();
    EXPECT_EQ(title, "Could Not Delete Observing Session");
    EXPECT_TRUE(message.startsWith("Cannot Delete \u201cNight\u201d. It is still referenced by an Observation"))
        << message.toStdString();
    EXPECT_EQ(screen.mainTable()->model()->rowCount(), 1);
}

TEST_F(SessionsScreenTest, TheSummaryListsTheSessionsOwnObservations)
{
    ZNPFObject::Ptr night = session("Night", 2460000.5);
    ZNPFObject::Ptr other = session("Other", 2460001.5);
    // Belongs to the other session, so the first summary must still count 0 although the profile
    // holds an observation.
    observe(other, 2, "Deneb");
    {
        sessions::ObservingSessionSummaryViewController summary(app::UserProfile::userProfile(), night);
        EXPECT_EQ(summary.windowTitle(), "0 Observations");
        EXPECT_EQ(summary.observationsHeader()->text(), "OBSERVATIONS");
        EXPECT_EQ(summary.sessionRow()->model()->index(0, 0).data().toString(), "Night");
        EXPECT_EQ(summary.mainTable()->model()->rowCount(), 0);
    }
    observe(night, 1, "Vega");
    // A second summary is built after the observation was added, so this checks what a new screen
    // reads, not whether an open one updates.
    sessions::ObservingSessionSummaryViewController summary(app::UserProfile::userProfile(), night);
    EXPECT_EQ(summary.windowTitle(), "1 Observations") << "one word for every number";
    EXPECT_EQ(summary.mainTable()->model()->rowCount(), 1);
}

TEST_F(SessionsScreenTest, TheObserveMenuOpensBothLists)
{
    app::ScreenDirectory& screens = app::ScreenDirectory::shared();
    sessions::JoinScreens(screens, context(), app::UserProfile::userProfile());
    EXPECT_TRUE(screens.isAvailable("observingSessions"));
    EXPECT_TRUE(screens.isAvailable("observations"));
    // Owns the screens opened below as child widgets, so they are destroyed with it at the end of
    // the test, while the fixture's model still exists.
    QWidget parent;
    ASSERT_TRUE(screens.open("observingSessions", &parent));
    ASSERT_TRUE(screens.open("observations", &parent));
    // The search goes by Qt object name, so each screen must carry its class name as its object
    // name, and opening it must make exactly one.
    for (const char* name : {"ObservingSessionsViewController", "ObservationsViewController"})
        EXPECT_EQ(parent.findChildren<QWidget*>(name).size(), 1) << name;
    // The directory is shared by the whole program, so the entries are taken out again; the
    // chart's editor test relies on starting without them.
    sessions::LeaveScreens(screens);
    EXPECT_FALSE(screens.isAvailable("observations"));
}

}  // namespace

namespace {

// The chart's new observation opens its editor once the folder joined the program; without the
// folder the chart falls back to its screen's entry.
TEST_F(SessionsScreenTest, TheChartsNewObservationOpensItsEditor)
{
    auto observation = std::make_shared<app::SkyObjectObservation>();
    observation->setSkyObjectDictionary(entry(4));
    // Nothing has joined yet, so the call reports false, which is the caller's sign to use its
    // fallback.
    EXPECT_FALSE(app::OpenNewObservationEditor(observation));
    sessions::JoinScreens(app::ScreenDirectory::shared(), context(), app::UserProfile::userProfile());
    EXPECT_TRUE(app::OpenNewObservationEditor(observation));
    auto* editor = sessionstest::ShownScreen<sessions::ObservationViewController>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentObservation(), observation);
    EXPECT_TRUE(editor->needsDone());
    info::DismissScreen(editor);
    // The information screen's "Show Observations": the object's observations.
    ASSERT_TRUE(info::CurrentObservationActions().show);
    info::CurrentObservationActions().show(nullptr, recordstest::place(4));
    auto* list = sessionstest::ShownScreen<sessions::ObservationsViewController>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->configuration().skyObjectDict);
    // Compares the sky object, not the pointer, since the list was given a place and not this
    // entry. The temporary entry lives until the end of the expression, so the raw pointer stays
    // valid for the call.
    EXPECT_TRUE(list->configuration().skyObjectDict->isEqualToSkyObject(entry(4).get()));
    info::DismissScreen(list);
    sessions::LeaveScreens(app::ScreenDirectory::shared());
    EXPECT_FALSE(app::OpenNewObservationEditor(observation));
}

// The filter screens write the lists' keys; a list reads them again when it shows.
TEST_F(SessionsScreenTest, FilterAndSortScreensStoreWhatTheListsReadAgain)
{
    using sessions::SortFilterViewController;
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    ObservingSessionsViewController list(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
    list.show();
    EXPECT_EQ(list.sessionsSortType(), sessions::kSessionsByDate);
    {
        SortFilterViewController filters(SortFilterViewController::sessionKeys(), fnd::UserDefaults::standard());
        EXPECT_EQ(filters.windowTitle(), "Filter & Sort Sessions");
        EXPECT_TRUE(filters.sortCell(0)->checked());
        // The row number is what gets stored: row 1 writes 1, which the list later reads as
        // kSessionsByObservationCount.
        filters.sortRowTapped(1);
        filters.filterCell()->setChecked(true);
        EXPECT_FALSE(filters.sortCell(0)->checked());
        EXPECT_TRUE(filters.sortCell(1)->checked());
        // Sessions have two sort rows, 0 and 1, so asking for a third gives null; the
        // observations' screen below does have a row 2.
        EXPECT_EQ(filters.sortCell(2), nullptr);
    }
    EXPECT_EQ(defaults.integerForKey(sessions::kSessionsSortKey), 1);
    EXPECT_TRUE(defaults.boolForKey(sessions::kSessionsFilterKey));
    // The list stayed open while the keys changed. Hiding and showing it is what makes it read
    // them again.
    list.hide();
    list.show();
    EXPECT_EQ(list.sessionsSortType(), sessions::kSessionsByObservationCount);
    EXPECT_EQ(list.sessionsFilters(), sessions::kOnlySessionsWithObservations);

    SortFilterViewController observations(SortFilterViewController::observationKeys(), fnd::UserDefaults::standard());
    EXPECT_EQ(observations.filterCell()->textLabel()->text(), "Only Show Observations With a Session");
    observations.sortRowTapped(2);
    EXPECT_EQ(defaults.integerForKey(sessions::kObservationsSortKey), 2);
    // Reset writes through to the defaults and also moves the check mark: the sort goes from 2
    // back to 0 and row 0 is checked again.
    observations.resetButton()->trigger();
    EXPECT_EQ(defaults.integerForKey(sessions::kObservationsSortKey), 0);
    EXPECT_FALSE(defaults.boolForKey(sessions::kObservationsFilterKey));
    EXPECT_TRUE(observations.sortCell(0)->checked());
}

}  // namespace
