// The observing-list screens without a server: the filter and sort screen for both kinds of list,
// editing a list (moves under a sort, duplicates, refusals under a filter), the row menu's
// telescope action, the lists screen with a required object, the list picker, the repository's
// rows, and the object-list cell's imaging states.
#include "ChartModel.h"
#include "InfoTestFixture.h"

#include "CheckboxTableViewCell.h"
#include "CTelescope.h"
#include "halcyon/ObjectImagingInfoType.h"
#include "InfoScreens.h"
#include "KVCheckbox.h"
#include "KVNavigationController.h"
#include "KVSwitch.h"
#include "KVTableViewCellDelegate.h"
#include "KVTextField.h"
#include "ListMgr.h"
#include "ListSettingsViewController.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "ObjectInfoViewController.h"
#include "ObjectList.h"
#include "ObjectListTableViewCell.h"
#include "ObjectListViewController.h"
#include "ObservingList.h"
#include "ObservingListPickerViewController.h"
#include "ObservingListRepository.h"
#include "ObservingListsViewController.h"
#include "ObservingListViewController.h"
#include "ProfileCollections.h"
#include "ScreenDirectory.h"
#include "ScreenPicture.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectObservation.h"
#include "StaticObservingListsViewController.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "VisibleAlert.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <set>

using info::ListSettingsViewController;
using info::ObjectListTableViewCell;
using info::ObservingListViewController;
using infotest::InfoScreenTest;
using infotest::Sky;

namespace {

// Fixture for the tests below. The user profile is one shared object that outlives a test, so
// lists and observations are emptied on both sides of each test body, and the helpers then fill in
// just what a test needs.
class ObservingListEditing : public InfoScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first because it may skip the test. A skip there returns from the base's
        // function alone, so this override has to ask IsSkipped() itself before it touches the
        // records.
        InfoScreenTest::SetUp();
        if (IsSkipped()) return;
        useObservingRecords();
        clearRecords();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when the controller and the chart may not
        // exist; hence the null checks here and below.
        if (controller) {
            controller->highlightList({});
            // The handlers a test installs capture locals of its body by reference, so they must
            // not stay on the controller for whatever runs next.
            controller->setScopeSlewHandlers(nullptr, nullptr, nullptr);
        }
        // The telescope is a local of the test that sets it. The chart holds just the pointer and
        // must not carry it into the next test.
        if (chart()) chart()->setTelescope(nullptr);
        clearRecords();
        InfoScreenTest::TearDown();
    }
    static void clearRecords()
    {
        // The collections are emptied in place, in the profile that the screens read, so a screen
        // opened afterwards starts with no lists and no observations.
        app::UserProfile& profile = app::UserProfile::userProfile();
        profile.collectionForKey("observingLists").clear();
        app::records::Observations(profile).clear();
    }
    // A list of the user's (as if saved: its filter is kept) holding the objects the texts find.
    std::shared_ptr<app::ObservingList> userList(const char* title, std::initializer_list<const char*> objects,
                                                 const char* id = nullptr)
    {
        // Objects go in by the order of the texts, and a text given twice makes two entries. The
        // list is also put in the profile, where the lists screen and the picker look for it.
        auto list = app::ObservingList::create();
        list->setTitle(title);
        for (const char* text : objects) {
            const SkyObjectID object = find(text);
            list->addSkyObjectID_saveImmediately(&object, false);
        }
        // Merging an objectId makes the list count as saved. Without an id it behaves as one never
        // saved, and a filter chosen for it does not stay.
        if (id) list->mergeFromServer({{"objectId", id}}, false);
        app::UserProfile::userProfile().collectionForKey("observingLists").push_back(list);
        return list;
    }
    void observe(const char* text, const std::shared_ptr<app::ObservingList>& list)
    {
        // Adds an observation at the chart's own date, tied to the given list and to no session.
        // The list matters: the filters tell "observed in this list" from "observed in any list".
        app::records::Observations(app::UserProfile::userProfile())
            .push_back(app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
                app::SkyObjectDictionary::initWithSkyObjectID(find(text)), nullptr, list, infotest::kChartJD));
    }
    // The screen inside a navigation stack of its own, shown.
    template <typename Screen>
    static Screen* shown(Screen* screen)
    {
        // The stack's window deletes itself on closing, so the returned pointer must not be used
        // once that window is closed. It keeps the caller's own screen type, which is why this is
        // a template.
        auto* stack = new kit::KVNavigationController(screen);
        stack->setAttribute(Qt::WA_DeleteOnClose);
        stack->resize(480, 700);
        stack->show();
        // Showing and layout are carried out through events. Without this pass, checks of
        // visibility or size right after the call could see the state from before the window was
        // up.
        QApplication::processEvents();
        return screen;
    }
    // A shared repository record as the server gives it.
    static std::shared_ptr<app::StaticObservingList> record(const nlohmann::json& fields)
    {
        auto r = std::make_shared<app::StaticObservingList>();
        nlohmann::json all = fields;
        // The id is derived from the title, "Messier" giving "Messier-id", so records that must
        // differ need different titles.
        all["objectId"] = fields.value("title", std::string()) + "-id";
        r->mergeFromServer(all, false);
        return r;
    }
    static std::vector<std::string> names(const app::ObservingListBase::Entries& entries)
    {
        // Compares orders by the name stored in each entry, so an entry given twice appears twice
        // in the result and nothing has to be looked up in the sky database.
        std::vector<std::string> out;
        for (const auto& entry : entries) out.push_back(entry->getNameForInvalidObject());
        return out;
    }
};

}  // namespace

TEST_F(ObservingListEditing, TheFilterAndSortScreenOffersWhatEachListCanUse)
{
    // Saved, as it has an id, so the filter rows apply to it. The later "Fresh" list has none and
    // shows the difference.
    auto list = userList("Tonight", {"M31"}, "list-1");
    ObservingListViewController observing(context());
    observing.setObservingList(list);
    info::ObjectListViewController meteors(context(), ListMgr::getList("Meteor Showers"));
    info::ObjectListViewController messier(context(), ListMgr::getList("Messier Objects"));
    ASSERT_TRUE(meteors.isMeteorShowerList());

    // What the screen should offer for one delegate. sortRows counts the leading "Default Order"
    // row as well, so a meteor shower list has 15 rows where the others have 14, the extra one
    // being "Date" at the end.
    struct Case {
        info::ListSettingsDelegate* delegate;
        bool meteor;
        const char* title;
        QStringList filters;
        int sortRows;
        const char* lastSort;
    };
    const Case cases[] = {
        {&observing,
         false,
         "Sort: Tonight",
         {"Show All", "Observed in this list", "Unobserved in this list", "Unobserved in any list"},
         14,
         "Transit Time"},
        {&meteors, true, "Filter & Sort Objects", {"Visible Tonight"}, 15, "Date"},
        {&messier, false, "Filter & Sort Objects", {"Visible Tonight"}, 14, "Transit Time"},
    };
    for (const Case& c : cases) {
        // The 2 is the sort the screen opens with, and the check below expects the mark on sort
        // row 2: a sort's number is its row.
        ListSettingsViewController screen(*model, fnd::UserDefaults::standard(), c.delegate, 2, c.meteor, false);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(screen.windowTitle(), c.title);
        EXPECT_EQ(screen.rowTitles(ListSettingsViewController::kFilterSection), c.filters);
        const QStringList sorts = screen.rowTitles(ListSettingsViewController::kSortSection);
        EXPECT_EQ(sorts.size(), c.sortRows);
        EXPECT_EQ(sorts.front(), "Default Order");
        EXPECT_EQ(sorts.back(), c.lastSort);
        EXPECT_EQ(screen.checkedRow(ListSettingsViewController::kSortSection), 2);
        EXPECT_EQ(screen.tableView_titleForHeaderInSection(0), "Filter By");
    }

    // A sort row reaches the presenter at once and moves the mark; the tonight box filters.
    ListSettingsViewController objects(*model, fnd::UserDefaults::standard(), &messier, 0, false, false);
    // Row 4 is the visual magnitude, as the header text further down confirms. The screen was
    // opened on sort 0, so the mark has to move as well as the presenter's sort.
    objects.tableView_didSelectRowAtIndexPath(ListSettingsViewController::kSortSection, 4);
    EXPECT_EQ(messier.objectListObj()->sortType(), 4);
    EXPECT_EQ(objects.checkedRow(ListSettingsViewController::kSortSection), 4);
    // A real click on the box, so the whole way from the checkbox through the settings screen to
    // the list's presenter is covered, not just a setter.
    objects.visibleTonightCheckbox()->checkbox()->click();
    EXPECT_TRUE(messier.tonightOnly());
    EXPECT_TRUE(messier.headerCellDetails()->text().contains("Visible Tonight"));
    // The header's switch follows the chart's highlight of the list.
    messier.highlightList(true);
    // The controller knows the highlighted list by its name, and an empty name means that none is
    // highlighted.
    EXPECT_TRUE(controller->isListHighlighted("Messier Objects"));
    EXPECT_TRUE(messier.headerCellHighlightSwitch()->isOn());
    // The details join the parts in a fixed order: the sort, then the tonight filter, then the
    // highlight.
    EXPECT_EQ(messier.headerCellDetails()->text(), "(Sorted by Visual Magnitude, Visible Tonight, Highlighted)");
    // Calls the switch's handler directly. Turning it off must clear the chart's highlighted name
    // and bring the switch itself back to off.
    messier.highlightListSwitched(false);
    EXPECT_TRUE(controller->highlightedListName().empty());
    EXPECT_FALSE(messier.headerCellHighlightSwitch()->isOn());

    // A list never saved keeps "Show All" whatever is tapped.
    auto fresh = userList("Fresh", {"M31"});
    // The same presenter now serves the unsaved list. Tapping filter row 2 has no lasting effect
    // there, so the mark must still be on row 0.
    observing.setObservingList(fresh);
    ListSettingsViewController unsaved(*model, fnd::UserDefaults::standard(), &observing, 0, false, false);
    unsaved.tableView_didSelectRowAtIndexPath(ListSettingsViewController::kFilterSection, 2);
    EXPECT_EQ(unsaved.checkedRow(ListSettingsViewController::kFilterSection), 0);
}

TEST_F(ObservingListEditing, UnobservedInAnyListNarrowsTheChartsHighlightAtOnce)
{
    // Vega is in both lists but is observed under "Other". That one object separates "unobserved
    // in this list", which keeps it, from "unobserved in any list", which drops it.
    auto list = userList("Autumn", {"M31", "Vega", "Jupiter"}, "list-autumn");
    auto other = userList("Other", {"Vega"}, "list-other");
    observe("Vega", other);
    observe("M31", list);
    // The highlight is set before a filter is chosen, and all three objects are marked. Each later
    // count therefore comes from the filter change alone.
    controller->highlightList(list->listName());
    ASSERT_EQ(chart()->highlightedCount(), 3);
    ObservingListViewController observing(context());
    // The presenter is never shown; it serves as the settings screen's delegate and carries the
    // chosen filter to the list and the chart.
    observing.setObservingList(list);
    ListSettingsViewController screen(*model, fnd::UserDefaults::standard(), &observing, list->sortType(), false,
                                      false);
    // Pairs of filter row and highlighted objects. Row 3, unobserved in any list, leaves Jupiter:
    // 1. Row 1, observed in this list, leaves M31: 1. Row 2, unobserved in this list, leaves Vega
    // and Jupiter: 2. Row 0 shows everything again: 3.
    const std::pair<int, int> cases[] = {{3, 1}, {1, 1}, {2, 2}, {0, 3}};
    for (const auto& [filter, highlighted] : cases) {
        // One tap has three effects to agree on: the filter stored for the list, the marked row,
        // and the chart's count without a new call to highlightList.
        screen.tableView_didSelectRowAtIndexPath(ListSettingsViewController::kFilterSection, filter);
        EXPECT_EQ(list->filterType(fnd::UserDefaults::standard()), filter);
        EXPECT_EQ(screen.checkedRow(ListSettingsViewController::kFilterSection), filter);
        EXPECT_EQ(chart()->highlightedCount(), highlighted) << filter;
    }
}

TEST_F(ObservingListEditing, AMoveUnderASortGivesTheListTheShownOrderAndKeepsDuplicates)
{
    // M31 twice: each entry takes one row, sorted or not, and both reach the stored list.
    auto list = userList("Bright", {"M31", "Vega", "M31", "Jupiter"}, "list-bright");
    // Set before the screen gets the list, so that the rows start in an order other than the
    // stored one and the move below has a sort to replace.
    list->setSortType(4);
    ObservingListViewController* screen = shown(new ObservingListViewController(context()));
    screen->setObservingList(list);
    screen->refreshObjects();
    // The order on the screen before the move, kept as the base for the expected result. It is
    // read from the screen, so the test does not depend on the magnitudes themselves.
    const std::vector<std::string> sorted = names(screen->sortedSkyObjects());
    ASSERT_EQ(sorted.size(), 4u);
    // The first stored entry is M31, and it must be found twice. A sort that matched rows to
    // objects by identity alone could lose or repeat one of the two.
    EXPECT_EQ(std::count(sorted.begin(), sorted.end(), names(list->skyObjectsList())[0]), 2);

    // While editing, the More menu is disabled and the add button is out of sight, leaving the
    // rows and the name to work on.
    screen->setEditing(true);
    EXPECT_EQ(screen->editButton()->text(), "End Edit");
    EXPECT_FALSE(screen->moreButton()->isEnabled());
    EXPECT_FALSE(screen->addObjectButton()->isVisible());
    // Takes the last of the four rows to the top. The sort must fall back to 0, the default order,
    // since an active sort would put the row straight back where it was.
    screen->tableView_moveRowAtIndexPath_toIndexPath(3, 0);
    EXPECT_EQ(list->sortType(), 0);
    std::vector<std::string> expected = sorted;
    // The same move on the copy: rotating by one from the end turns a, b, c, d into d, a, b, c.
    std::rotate(expected.begin(), expected.end() - 1, expected.end());
    EXPECT_EQ(names(screen->sortedSkyObjects()), expected);
    // The table itself must show the moved entry first, not just the screen's array. The stored
    // name is resolved again to get the display name in the style the rows use.
    EXPECT_EQ(screen->mainTable()->model()->index(0, 0).data().toString().toStdString(),
              kit::Utility::nameForObject_style(find(expected[0].c_str()), 1));
    // The stored order is the old one until the screen goes.
    EXPECT_EQ(names(list->sortedObjects()).size(), 4u);
    // Ending the edit does not write the order back; that happens when the screen is dismissed
    // below.
    screen->setEditing(false);
    EXPECT_EQ(screen->editButton()->text(), "Edit");
    // From here on the screen must not be used. The events are run so that its leaving is complete
    // before the list is read; the list itself is kept alive by the test's own pointer.
    info::DismissScreen(screen);
    QApplication::processEvents();
    EXPECT_EQ(names(list->sortedObjects()), expected);
    // Four entries still: neither M31 was merged away when the new order was written.
    EXPECT_EQ(list->count(), 4);
}

// A name of 50,000 characters (from a file or another device) neither widens the list's window nor
// pushes its buttons out of it, in the list and in the lists window: it is cut with "…" where it
// is shown. Where a name is typed it is bounded, and the field shows the bound once it is near.
TEST_F(ObservingListEditing, AVeryLongNameIsElidedAndATypedOneIsBounded)
{
    // W is among the widest letters, so a label that asked for room for the whole name would show
    // up at once in the window's minimum width.
    const std::string longName(50000, 'W');
    auto list = userList(longName.c_str(), {"M31"}, "list-long");
    ObservingListViewController* screen = shown(new ObservingListViewController(context()));
    screen->setObservingList(list);
    QApplication::processEvents();
    QWidget* window = screen->window();
    // The minimum hint is checked as well as the width. A layout that needs more than the 480
    // given in shown() would force the window wider sooner or later.
    EXPECT_LE(window->minimumSizeHint().width(), 480);
    EXPECT_LE(window->width(), 480);
    // The button's rectangle is mapped to window coordinates, because its own position is relative
    // to its parent. The whole rectangle must lie inside, not just a corner.
    const QRect more(screen->moreButton()->mapTo(window, QPoint(0, 0)), screen->moreButton()->size());
    EXPECT_TRUE(window->rect().contains(more)) << "the More button stays inside the window";
    auto* lists = shown(new info::ObservingListsViewController(context()));
    QApplication::processEvents();
    EXPECT_LE(lists->window()->minimumSizeHint().width(), 480);
    EXPECT_LE(lists->window()->width(), 480);

    // Typing (or pasting) a name: at most a hundred characters, with the count shown at the bound.
    screen->setEditing(true);
    QLineEdit* field = screen->observingListNameTF();
    // Emptied first, so that the seven letters typed next are the whole content, far below the
    // bound of a hundred.
    field->clear();
    QTest::keyClicks(field, "Messier");
    auto* counter = field->findChild<QLabel*>("lengthCounter");
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(counter->isVisible()) << "no count far from the bound";
    field->selectAll();
    // QLineEdit puts inserted text in place of the selection, as a paste does, and cuts it to the
    // field's limit. Of the 50,000 letters a hundred stay, and the counter reads 100/100.
    field->insert(QString(50000, QLatin1Char('x')));
    EXPECT_EQ(field->text().size(), kit::KVTextField::kNameMaxLength);
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(counter->text(), QString("100/100"));
    EXPECT_FALSE(field->toolTip().isEmpty());
    // Unlike the order of the rows, the name reaches the list as soon as editing ends. title()
    // counts bytes, which equals the number of characters here because each x takes one byte.
    screen->setEditing(false);
    EXPECT_EQ(list->title().size(), size_t(kit::KVTextField::kNameMaxLength));
    lists->window()->close();
    window->close();
    QApplication::processEvents();
}

TEST_F(ObservingListEditing, EditingUnderAFilterIsRefusedAndADeletionRedrawsTheHighlightOnLeaving)
{
    auto list = userList("Filtered", {"M31", "Vega", "Deneb"}, "list-filtered");
    // Filter 2 keeps what is unobserved in this list. Nothing has been observed, so all three
    // objects are still shown; the refusal must come from the filter being on, not from rows being
    // hidden.
    list->setFilterType(fnd::UserDefaults::standard(), 2);
    controller->highlightList(list->listName());
    ObservingListViewController* screen = shown(new ObservingListViewController(context()));
    screen->setObservingList(list);
    screen->refreshObjects();
    screen->setEditing(true);
    EXPECT_FALSE(screen->isEditing());
    // The comparison is with a list of exactly one alert, so a second message would fail it too.
    EXPECT_EQ(alerts(), QStringList{"Edit List: Please switch to showing all objects before editing this list."});
    closeAlerts();

    // Back to showing everything, and the same call is now accepted.
    list->setFilterType(fnd::UserDefaults::standard(), 0);
    screen->setEditing(true);
    ASSERT_TRUE(screen->isEditing());
    // Deletes the second row. The screen's own rows drop to two at once, while the stored list
    // keeps three until the screen leaves.
    screen->tableView_commitEditingStyle_forRowAtIndexPath(1);
    EXPECT_EQ(screen->sortedSkyObjects().size(), 2u);
    EXPECT_EQ(list->count(), 3);  // written back only when the screen goes
    // A data update under the edit neither reloads the rows nor loses the deletion.
    app::UserProfile::userProfile().callFetchedDataListenersForKey("observingListsComplete");
    EXPECT_EQ(screen->mainTable()->model()->rowCount(), 2);
    // Leaving edit mode must not reload the stored three either: the shown rows stay ahead of the
    // list until the dismissal.
    screen->setEditing(false);
    EXPECT_EQ(screen->sortedSkyObjects().size(), 2u);
    info::DismissScreen(screen);
    QApplication::processEvents();
    EXPECT_EQ(list->count(), 2);
    // The chart was highlighting three objects. Nobody calls highlightList again, so the drop to
    // two shows that writing the list back redraws the highlight.
    EXPECT_EQ(chart()->highlightedCount(), 2);
}

TEST_F(ObservingListEditing, TheRowMenuEndsWithTheTelescopeActionOnlyWithATelescopeAndGoesToTheChosenEntry)
{
    auto list = userList("Scope", {"M31", "Vega"}, "list-scope");
    // M31 alone has an observation, which is why "View/Edit Observation" is in the menu of row 0
    // and missing from that of row 1.
    observe("M31", list);
    ObservingListViewController* screen = shown(new ObservingListViewController(context()));
    screen->setObservingList(list);
    screen->refreshObjects();
    const QStringList base = {"Show Object Info", "Create Observation", "View/Edit Observation", "Center Object"};
    EXPECT_EQ(screen->rowMenuTitles(0), base);
    EXPECT_EQ(screen->rowMenuTitles(1), QStringList({"Show Object Info", "Create Observation", "Center Object"}));

    // A bare telescope object marked as connected by hand; the menu looks at its fields and no
    // device is involved. It has to outlive its use by the chart.
    CTelescope scope;
    scope.connected = true;
    chart()->setTelescope(&scope);
    struct Case {
        uint16_t scopeId, mountType;
        const char* action;
    };
    // With scopeId 1, mount type 1 gives "GoTo Object" and types 0, 3 and 4 give "Push To Object".
    // With scopeId 93 there is no action, even for mount type 1, so the id is decisive before the
    // mount type.
    for (const Case& c : {Case{1, 1, "GoTo Object"}, Case{1, 0, "Push To Object"}, Case{1, 3, "Push To Object"},
                          Case{1, 4, "Push To Object"}, Case{93, 1, nullptr}}) {
        scope.scopeId = c.scopeId;
        scope.mountType = c.mountType;
        // Row 0 has the full base menu, so the telescope action, when there is one, is expected
        // after its four entries.
        QStringList expected = base;
        if (c.action) expected << c.action;
        EXPECT_EQ(screen->rowMenuTitles(0), expected) << c.scopeId << " " << c.mountType;
    }

    // The go to happens a second after the screen closes, to the row's object even when the
    // selection moved on meanwhile.
    scope.scopeId = 1;
    scope.mountType = 1;
    std::vector<SkyObjectID> slewedTo;
    // The slew handler gets no argument, so it notes which object the chart has selected at the
    // moment of the call. That is how the test learns where the telescope would go.
    controller->setScopeSlewHandlers([&] { slewedTo.push_back(chart()->selectedObjectID()); }, nullptr, nullptr);
    const SkyObjectID m31 = find("M31"), vega = find("Vega");
    // Closes the screen and starts the wait. After 0.5 s nothing may have been slewed; after 1.5 s
    // in all there must be exactly one slew.
    screen->goToObjectAtIndexPath(0);
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_TRUE(slewedTo.empty());
    // Moves the selection to Vega during the wait. M31 is still expected, so the delayed action
    // has to select its own object again before it slews.
    chart()->setSelectedObject(&vega);
    fnd::RunLoop::main().runFor(1.0);
    ASSERT_EQ(slewedTo.size(), 1u);
    EXPECT_TRUE(SkyObjectIDsEqual(&slewedTo[0], &m31));
}

// Picking an object for a list from its information screen: a new object goes in without a
// word; one the list holds already is not added again, and the user is told.
TEST_F(ObservingListEditing, AnObjectTheListHoldsIsNotAddedTwiceAndTheUserIsTold)
{
    auto list = userList("Planets", {"Jupiter"}, "list-planets");
    struct Case {
        const char* object;
        int count;
        const char* alert;
    };
    // The cases share one list and depend on their order. Vega takes it from 1 to 2 without an
    // alert; Jupiter, there from the start, and Vega the second time both leave it at 2 and raise
    // the alert.
    for (const Case& c : {Case{"Vega", 2, ""}, Case{"Jupiter", 2, "Object Already in List"},
                          Case{"Vega", 2, "Object Already in List"}}) {
        const SkyObjectID id = find(c.object);
        chart()->setSelectedObject(&id);
        info::ObjectInfoViewController* screen = shown(info::ObjectInfoViewController::create(context()));
        screen->setObjectID(id);
        // Names the list the screen adds to, and so must come before addToObservingList().
        screen->setObservingListToEdit(list);
        screen->addToObservingList();
        QApplication::processEvents();
        EXPECT_EQ(list->count(), c.count) << c.object;
        // Takes the pending alert as title and text. An empty title stands for no alert, which is
        // what the first case expects.
        const std::pair<QString, QString> alert = alerttest::TakeAlert();
        EXPECT_EQ(alert.first.toStdString(), c.alert) << c.object;
        // True for a title that is not empty, so the text is checked just where an alert is due.
        // It must name the list, so the user knows which one already holds the object.
        if (*c.alert) {
            EXPECT_TRUE(alert.second.contains("is already in the observing list \"Planets\""))
                << alert.second.toStdString();
        }
        if (screen->window()) screen->window()->close();
        QApplication::processEvents();
    }
}

TEST_F(ObservingListEditing, TheListsScreenWithARequiredObjectChangesNothingAndARefreshThatCannotStartEnds)
{
    // Two of the three lists hold M31, the first and the third, with one that does not in between.
    // Rows and stored positions therefore differ once the required object is set.
    userList("Galaxies", {"M31", "M33"}, "list-a");
    userList("Stars", {"Vega"}, "list-b");
    userList("More Galaxies", {"M81", "M31"}, "list-c");
    // Opened as the program opens it: the window is named, the screen's bar counts.
    {
        info::ObservingListsViewController* opened = info::ShowObservingLists(context(), nullptr, nullptr);
        EXPECT_EQ(opened->windowTitle(), "3 Lists");
        EXPECT_EQ(opened->window()->windowTitle(), "Observing Lists");
        // Deletes the whole window and the screen with it, so the checks below meet one lists
        // screen.
        delete opened->window();
    }
    auto* screen = shown(new info::ObservingListsViewController(context()));
    EXPECT_EQ(screen->windowTitle(), "3 Lists");
    // The detail text counts the entries and has a singular form: "2 Objects" for M31 and M33, "1
    // Object" for Vega alone.
    EXPECT_EQ(screen->mainTable()->model()->index(0, 0).data(kit::KVTableViewCellDelegate::kDetailRole).toString(),
              "2 Objects");
    EXPECT_EQ(screen->mainTable()->model()->index(1, 0).data(kit::KVTableViewCellDelegate::kDetailRole).toString(),
              "1 Object");

    // From here the screen shows a selection of the lists, and its title names the object in place
    // of the count.
    screen->setRequiredObject(app::SkyObjectDictionary::initWithSkyObjectID(find("M31")));
    EXPECT_EQ(screen->windowTitle().toStdString(),
              "Lists containing " + kit::Utility::nameForObject_style(find("M31"), 1));
    ASSERT_EQ(screen->observingLists().size(), 2u);
    // Editing is refused because a row no longer gives the position in the profile: row 1 is "More
    // Galaxies", which is stored third.
    screen->setEditing(true);
    EXPECT_FALSE(screen->isEditing());
    EXPECT_FALSE(screen->tableView_canEditRowAtIndexPath(0));
    // The move, the deletion and the creation are called directly, past the controls that would be
    // disabled. Each must refuse by itself, so the profile still has three lists and "Galaxies" is
    // still first.
    screen->tableView_moveRowAtIndexPath_toIndexPath(1, 0);
    screen->tableView_commitEditingStyle_forRowAtIndexPath(0);
    screen->createListTouched();
    // Gives anything started with a delay the time to act before the count is taken.
    fnd::RunLoop::main().runFor(1);
    EXPECT_EQ(app::UserProfile::userProfile().collectionForKey("observingLists").size(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<app::ObservingList>(screen->observingLists()[0])->title(), "Galaxies");

    // Nobody is signed in: no load starts, and the refresh ends at once.
    EXPECT_FALSE(screen->refreshData());
    EXPECT_FALSE(screen->isRefreshing());
}

TEST_F(ObservingListEditing, ThePickerSplitsTheListsByTheRequiredObjectAndTellsItsDelegateLater)
{
    // Two lists hold M31 and three do not, one of them empty, so both sections have more than one
    // row and their order can be checked.
    userList("One", {"M31"});
    userList("Two", {"Vega"});
    userList("Three", {"M31", "Vega"});
    userList("Four", {});
    userList("Five", {"Deneb"});
    // Notes the calls in the order they arrive; the test is about that order and its timing as
    // much as about the list picked.
    struct Picked : info::ObservingListPickerDelegate {
        std::vector<std::string> events;
        void observingListPicked(const std::shared_ptr<app::ObservingList>& list) override
        {
            events.push_back("picked " + list->title());
        }
        void pickerDismissed() override { events.push_back("dismissed"); }
    };
    // Kept in a variable for the whole test because the picker takes a weak pointer. A delegate
    // owned by nobody else would be gone before it could be told.
    auto delegate = std::make_shared<Picked>();

    const auto titles = [](const app::ZNPFObjectClass::List& lists) {
        std::vector<std::string> out;
        for (const auto& l : lists) out.push_back(std::dynamic_pointer_cast<app::ObservingList>(l)->title());
        return out;
    };
    // The 1.0 is the wait, in seconds, before the delegate hears of the picked list. The last
    // argument is the object by which the lists are split.
    auto* picker =
        shown(new info::ObservingListPickerViewController(app::UserProfile::userProfile(), delegate, true, 1.0,
                                                          app::SkyObjectDictionary::initWithSkyObjectID(find("M31"))));
    EXPECT_EQ(picker->windowTitle(), "Choose Observing List");
    // Within each section the lists keep the profile's order.
    EXPECT_EQ(titles(picker->observingListsWithObject()), (std::vector<std::string>{"One", "Three"}));
    EXPECT_EQ(titles(picker->observingLists()), (std::vector<std::string>{"Two", "Four", "Five"}));
    EXPECT_FALSE(picker->noListsLabel()->isVisible());
    const QAbstractItemModel& rows = *picker->mainTable()->model();
    EXPECT_EQ(rows.index(0, 0).data().toString(), "LISTS CONTAINING OBJECT");
    EXPECT_EQ(rows.index(1, 0).data().toString(), "LISTS WITHOUT OBJECT");
    // The model is a tree, with sections at the top and lists beneath. Row 1 under the first
    // section is "Three", with two objects; row 1 under the second is "Four", which is empty and
    // takes the plural.
    EXPECT_EQ(rows.index(1, 0, rows.index(0, 0)).data(kit::KVTableViewCellDelegate::kDetailRole).toString(),
              "2 Objects");
    EXPECT_EQ(rows.index(1, 0, rows.index(1, 0)).data(kit::KVTableViewCellDelegate::kDetailRole).toString(),
              "0 Objects");

    // Picked: the picker is gone at once, the delegate hears a second later.
    picker->tableView_didSelectRowAtIndexPath(1, 0);
    QApplication::processEvents();
    EXPECT_EQ(delegate->events, std::vector<std::string>{"dismissed"});
    // At 0.9 s the picked list is still held back; with the further 0.2 s the one-second wait is
    // over. The margins on both sides keep the check from depending on exact timing.
    fnd::RunLoop::main().runFor(0.9);
    EXPECT_EQ(delegate->events.size(), 1u);
    fnd::RunLoop::main().runFor(0.2);
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"dismissed", "picked Two"}));

    // An object no list holds: every list in the second section, and the footer.
    info::ObservingListPickerViewController none(app::UserProfile::userProfile(), delegate, false, 0,
                                                 app::SkyObjectDictionary::initWithSkyObjectID(find("M81")));
    EXPECT_TRUE(none.observingListsWithObject().empty());
    EXPECT_EQ(none.observingLists().size(), 5u);
    // This picker is never shown, so isVisible() would be false for any of its labels. isHidden()
    // tells whether the label itself was hidden.
    EXPECT_FALSE(none.noListsLabel()->isHidden());
    EXPECT_EQ(none.noListsLabel()->text(), "No Lists Contain This Object");
}

TEST_F(ObservingListEditing, TheRepositoryShowsFoldersFirstAndCopiesAListEachTimeItIsPicked)
{
    // Records as the server gives them, by title: two folders and two lists at the top, a list in
    // a folder, a list in a folder that does not exist.
    const nlohmann::json entry = {{"0", {{"file", "2"}, {"region", "7"}, {"index", "5"}, {"commonNames", "Star 5"}}}};
    // Already in title order, with folders and lists mixed, so the folders-first order expected
    // below has to come from the repository or the screen.
    std::vector<cloud::Object::Ptr> records = {
        record({{"title", "A"}, {"listDescription", " \tFirst lines\n"}, {"skyObjects", entry}}),
        record({{"title", "Caldwell"}, {"isAGroup", true}}),
        record({{"title", "M"}, {"listDescription", "Second"}}),
        record({{"title", "M 1-10"}, {"parentGroupName", "Messier"}}),
        record({{"title", "Messier"}, {"isAGroup", true}}),
        record({{"title", "Orphan"}, {"parentGroupName", "Gone"}}),
    };
    auto repository = std::make_shared<app::ObservingListRepository>(app::UserProfile::userProfile());
    // Stands in for the server's query and answers within the call. The records are captured by
    // reference and must live as long as the repository may ask for them.
    repository->setQuery([&](cloud::Object::ObjectsBlock block) { block(records, nullptr); });
    // Fetching a picked list hands back the same record, with no error, as if its contents had
    // just arrived.
    repository->setFetcher([](const auto& shared, cloud::Object::ObjectBlock block) { block(shared, nullptr); });
    auto* screen = shown(new info::StaticObservingListsViewController(context(), repository));
    // Reads one role of the top rows. It asks the screen for its model on each call, so the same
    // helper serves after a folder has been opened or left.
    const auto column = [&](int role) {
        QStringList texts;
        const QAbstractItemModel& rows = *screen->mainTable()->model();
        for (int row = 0; row < rows.rowCount(); ++row) texts << rows.index(row, 0).data(role).toString();
        return texts;
    };
    EXPECT_EQ(screen->windowTitle(), "Observing List Repository");
    // Folders by title, then lists by title. "M 1-10" waits inside its folder, and "Orphan", whose
    // folder does not exist, is not shown at this level.
    EXPECT_EQ(column(Qt::DisplayRole), QStringList({"Caldwell", "Messier", "A", "M"}));
    // Row 2 is "A". The blanks before its description are dropped and the newline at its end is
    // kept.
    EXPECT_EQ(column(kit::KVTableViewCellDelegate::kDetailRole)[2], "First lines\n");

    // Row 1 is the folder "Messier": picking it opens it in the same screen, with its title and
    // its one list, and nothing is copied.
    screen->tableView_didSelectRowAtIndexPath(1);
    EXPECT_EQ(screen->windowTitle(), "Messier");
    EXPECT_EQ(column(Qt::DisplayRole), QStringList({"M 1-10"}));
    EXPECT_TRUE(screen->backButton()->isVisible());
    screen->backTouched();
    EXPECT_EQ(screen->windowTitle(), "Observing List Repository");

    // Picking a list twice gives two lists of that title (the save fails without a server, the
    // copies are made all the same).
    const size_t before = app::UserProfile::userProfile().collectionForKey("observingLists").size();
    // After going back, row 2 is the list "A" again. Each pick must make a copy of its own, even
    // when one of that title exists.
    screen->tableView_didSelectRowAtIndexPath(2);
    fnd::RunLoop::main().runFor(1);
    // The failed save raises an alert; it is closed so that it does not stand in the way of the
    // second pick.
    closeAlerts();
    screen->tableView_didSelectRowAtIndexPath(2);
    fnd::RunLoop::main().runFor(1);
    closeAlerts();
    int copies = 0;
    for (const auto& l : app::UserProfile::userProfile().collectionForKey("observingLists"))
        copies += std::dynamic_pointer_cast<app::ObservingList>(l)->title() == "A";
    EXPECT_EQ(app::UserProfile::userProfile().collectionForKey("observingLists").size(), before + 2);
    EXPECT_EQ(copies, 2);

    // More records than the query's limit: the first 2000 by title.
    std::vector<cloud::Object::Ptr> many;
    // Runs up to and including the limit, so there is one record too many: 2001, from L0000 to
    // L2000. The padding to four digits makes the order by title the same as the order by number.
    for (int i = 0; i <= app::ObservingListRepository::kQueryLimit; ++i)
        many.push_back(record({{"title", QString("L%1").arg(i, 4, 10, QChar('0')).toStdString()}}));
    auto large = std::make_shared<app::ObservingListRepository>(app::UserProfile::userProfile());
    large->setQuery([&](cloud::Object::ObjectsBlock block) { block(many, nullptr); });
    auto* full = shown(new info::StaticObservingListsViewController(context(), large));
    const QAbstractItemModel& rows = *full->mainTable()->model();
    ASSERT_EQ(rows.rowCount(), 2000);
    // The last row is L1999, so the one left out is L2000, the last by title.
    EXPECT_EQ(rows.index(1999, 0).data().toString(), "L1999");
}

TEST_F(ObservingListEditing, TheCellShowsTheSmartTelescopesImagingStates)
{
    // Stands in for the pictures stored on the device: an image counts as downloaded when its uuid
    // is in this set.
    std::set<std::string> onDevice = {"kept"};
    const ObjectListTableViewCell::ImageOnDevice check = [&](const std::string& uuid) {
        return onDevice.count(uuid) > 0;
    };
    // Builds an imaging record whose fields are each a value with a flag that says it is set. An
    // omitted depth or time stays unset, which is not the same input as a depth of 0.
    const auto state = [](int status, std::optional<int> depth, const char* uuid = "img",
                          std::optional<double> time = std::nullopt) {
        Halcyon::ObjectImagingInfoType info;
        info.filled = true;
        info.objectName = {"M 31", true};
        info.uuid = {uuid, true};
        info.stackingStatus = {status, true};
        if (depth) info.stackDepth = {*depth, true};
        if (time) info.totalTime = {*time, true};
        return info;
    };
    struct Case {
        Halcyon::ObjectImagingInfoType info;
        const char* status;
        const char* icon;
        bool download;
    };
    // Status 3 can be downloaded even without a stack depth. Statuses 5 and 9 need a depth above
    // 0: a depth of 3 gives the download, and an unset depth and 0 both refuse it. The last case,
    // a record never filled, reads like an unknown status.
    const Case cases[] = {
        {state(0, {}), "Waiting to image", "clock.fill", false},
        {state(1, {}), "Moving to M 31", "circle.dotted", false},
        {state(2, {}), "Focusing and moving to M 31", "circle.dashed", false},
        {state(3, {}), "Imaging Successful", "checkmark.circle", true},
        {state(3, {}, "kept"), "Imaging Successful - Already Downloaded", "checkmark.circle", true},
        {state(4, {}), "Imaging M 31", "camera.circle", false},
        {state(5, 3), "Imaging Failed", "checkmark.circle.triangle", true},
        {state(5, {}), "Imaging Failed", "exclamationmark.octagon", false},
        {state(5, 0), "Imaging Failed", "exclamationmark.octagon", false},
        {state(9, 2), "Unknown imaging status", "questionmark.app", true},
        {state(9, {}), "Unknown imaging status", "questionmark.app", false},
        {Halcyon::ObjectImagingInfoType{}, "Unknown imaging status", "questionmark.app", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The text alone takes the device check. The icon and the download answer ignore it, so
        // the "kept" picture still counts as downloadable here, and the cell has to disable the
        // button itself.
        EXPECT_EQ(ObjectListTableViewCell::statusStringForObjectInfo(&c.info, check), c.status);
        EXPECT_EQ(ObjectListTableViewCell::iconForForObjectInfo(&c.info), c.icon);
        EXPECT_EQ(ObjectListTableViewCell::canDownloadImageForObjectInfo(&c.info), c.download);
    }

    // One cell goes through all the states that follow, as a reused table cell does. Each update
    // must therefore also undo what the state before it left behind.
    ObjectListTableViewCell cell(*model, check);
    // Completed and on the device: a disabled check-mark button and a disclosure.
    Halcyon::ObjectImagingInfoType kept = state(3, 4, "kept", 3725.7);
    cell.updateUIForCurrentlyRunningImagingSchedule_andObjectImagingState(nullptr, &kept);
    EXPECT_EQ(cell.downloadButtonImageName(), "checkmark.square");
    EXPECT_FALSE(cell.downloadImageButton()->isEnabled());
    EXPECT_FALSE(cell.downloadImageButton()->isHidden());
    EXPECT_EQ(cell.accessoryType(), kit::KVTableViewCell::kDisclosureIndicator);
    EXPECT_EQ(cell.imageTimingLabel()->text(), "Total Imaging Time: 1:02:05");
    EXPECT_EQ(cell.imageSettingsLabel()->text(), "Stack Depth: 4");
    // Failed with a stack: downloadable; without: a disabled button.
    Halcyon::ObjectImagingInfoType failed = state(5, 3);
    // The button was disabled and the disclosure shown a moment ago; both have to be reset for
    // this state, not just the icon.
    cell.updateUIForCurrentlyRunningImagingSchedule_andObjectImagingState(nullptr, &failed);
    EXPECT_EQ(cell.downloadButtonImageName(), "square.and.arrow.down");
    EXPECT_TRUE(cell.downloadImageButton()->isEnabled());
    EXPECT_EQ(cell.accessoryType(), kit::KVTableViewCell::kAccessoryNone);
    Halcyon::ObjectImagingInfoType failedBare = state(5, {});
    cell.updateUIForCurrentlyRunningImagingSchedule_andObjectImagingState(nullptr, &failedBare);
    EXPECT_FALSE(cell.downloadImageButton()->isEnabled());
    EXPECT_FALSE(cell.downloadImageButton()->isHidden());
    // With no depth in the record a dash takes the place of the settings, and the depth of the
    // state before must not linger.
    EXPECT_EQ(cell.imageSettingsLabel()->text(), " - ");
    // Running without a time: " - " in its place, and the spinner turns.
    Halcyon::ObjectImagingInfoType running = state(4, {});
    cell.updateUIForCurrentlyRunningImagingSchedule_andObjectImagingState(nullptr, &running);
    // While imaging runs the caption changes from "Total" to "Current". The two spaces are the
    // caption's own and the one that begins the dash.
    EXPECT_EQ(cell.imageTimingLabel()->text(), "Current Imaging Time:  - ");
    EXPECT_FALSE(cell.imagingActivitySpinner()->isHidden());
    // The line that otherwise tells of rising and setting carries the imaging status while there
    // is one.
    EXPECT_EQ(cell.riseSetLabel()->text(), "Imaging M 31");
    EXPECT_EQ(cell.statusIconName(), "camera.circle");

    // A reference that no longer resolves and keeps no place; an object below the horizon.
    auto lost = app::SkyObjectDictionary::initWithParseDict(
        {{"file", "99"}, {"region", "0"}, {"index", "8"}, {"catnum", "0"}, {"type", "1"}, {"name", "Lost Two"}});
    cell.setSkyObjectDict_forImagingSchedule_andMinAltitude(lost, nullptr, 0);
    EXPECT_EQ(cell.nameLabel()->text(), "[Unrecognized] Lost Two");
    EXPECT_EQ(cell.detailLabel()->text(), "RA/Dec unknown");
    EXPECT_TRUE(cell.riseSetLabel()->text().isEmpty());
    for (const char* text : {"Vega", "Sirius"}) {
        const SkyObjectID id = find(text);
        char summary[256];
        // Only the result counts here, not the summary text: 1 is taken as above the horizon.
        // Asking the engine keeps the expectation right for whatever date and place the fixture
        // sets; below the horizon the labels are drawn at half strength.
        const bool above =
            chart()->objectInfo().getObjectSummaryForID(&id, summary, sizeof summary, true, true, true) == 1;
        cell.setSkyObjectID(&id);
        EXPECT_DOUBLE_EQ(cell.labelAlpha(), above ? 1.0 : 0.5) << text;
    }
}

TEST_F(ObservingListEditing, TonightsBestByRightAscensionStartsJustEastOfTheSun)
{
    info::ObjectListViewController screen(context(), ListMgr::getList("Tonight's Best"));
    // Sort 6 is right ascension, as the header text at the end confirms.
    screen.sortBy(6);
    const std::vector<SkyObjectID> shown = screen.skyObjectIDs();
    ASSERT_GT(shown.size(), 5u);
    CSkyDatabase* database = Sky::shared().database();
    double sunRA = 0, lat = 0;
    // The Sun is taken at the chart's date, the same for which the list was made. The second
    // coordinate is required by the call and not used.
    ASSERT_TRUE(chart()->getObjectCoordinates(database->getSun(), 0, &sunRA, &lat));
    // Each object's right ascension east of the Sun's, 0 to 2π: never decreasing down the list.
    double last = -1;
    for (const SkyObjectID& id : shown) {
        bool resident = false;
        CSkyObject* object = database->getSkyObject(&id, &resident);
        ASSERT_TRUE(object);
        double ra = 0;
        ASSERT_TRUE(chart()->getObjectCoordinates(object, 0, &ra, &lat));
        // An object that is not resident was made for this call and belongs to the caller. It is
        // deleted after its coordinates have been read, and a resident one must be left to the
        // database.
        if (!resident) delete object;
        // fmod keeps the sign of its first argument, so 4π is added to make it positive. With the
        // Sun at 3.0 and an object at 0.5, -2.5 becomes 10.07 and then 3.78, the way east through
        // zero.
        const double east = std::fmod(ra - sunRA + 4 * M_PI, 2 * M_PI);
        // The start value of -1 lets the first object pass, and the small tolerance allows for
        // rounding between equal values.
        EXPECT_GE(east, last - 1e-9);
        last = east;
    }
    EXPECT_TRUE(screen.headerCellDetails()->text().startsWith("(Sorted by Right Ascension"));
}

TEST_F(ObservingListEditing, TheObserveMenusEntriesOpenTheListsAndThePickerAndTheMailBodyIsEscaped)
{
    app::ScreenDirectory& screens = app::ScreenDirectory::shared();
    // Registers the information screens under their keys; the directory can open them by key after
    // this.
    info::JoinScreens(screens, context());
    userList("Galaxies", {"M31"}, "list-a");
    for (const char* key : {"observingLists", "observingListPicker"}) {
        ASSERT_TRUE(screens.isAvailable(key)) << key;
        ASSERT_TRUE(screens.open(key, nullptr)) << key;
        QApplication::processEvents();
    }
    bool lists = false, picker = false;
    // The screens sit inside navigation windows, so all widgets are searched, not just the
    // top-level ones, and a screen counts only when it is visible.
    for (QWidget* w : QApplication::allWidgets()) {
        lists = lists || (dynamic_cast<info::ObservingListsViewController*>(w) && w->isVisible());
        picker = picker || (dynamic_cast<info::ObservingListPickerViewController*>(w) && w->isVisible());
    }
    EXPECT_TRUE(lists);
    EXPECT_TRUE(picker);

    // The address holds the characters that HTML gives a meaning: &, the quote, < and >.
    // Unescaped, the quote would end the href early. The link's text is the host alone.
    const std::string body =
        ObservingListViewController::mailBody("https://portal.test/u/a&b?\"x\"<y>", fnd::UserDefaults::standard());
    EXPECT_NE(body.find(R"(<a href="https://portal.test/u/a&amp;b?&quot;x&quot;&lt;y&gt;">portal.test</a>)"),
              std::string::npos)
        << body;
    // The raw form must not turn up anywhere else in the body either.
    EXPECT_EQ(body.find("<y>"), std::string::npos);
}

TEST_F(ObservingListEditing, PicturesOfTheListScreensDayAndNight)
{
    // The lists cover several objects, a single one and none, so the pictures show the different
    // row texts, and the highlighted list adds its mark.
    auto autumn = userList("Autumn Galaxies", {"M31", "M33", "NGC 7331"}, "list-a");
    userList("Planets", {"Jupiter"}, "list-b");
    userList("Doubles", {}, "list-c");
    controller->highlightList(autumn->listName());
    std::vector<cloud::Object::Ptr> records = {
        record({{"title", "Caldwell"}, {"isAGroup", true}, {"listDescription", "The Caldwell catalogue by season"}}),
        record({{"title", "Messier"}, {"isAGroup", true}}),
        record({{"title", "Best of Autumn"}, {"listDescription", "Twenty showpieces for a dark autumn night"}}),
    };
    for (bool night : {false, true}) {
        // The theme is set before the screens are made, so each is built in the colours it is
        // pictured in.
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        auto repository = std::make_shared<app::ObservingListRepository>(app::UserProfile::userProfile());
        repository->setQuery([&](cloud::Object::ObjectsBlock block) { block(records, nullptr); });
        // Serves as the settings screen's delegate and so has to live until that window is closed
        // at the end of this round.
        ObservingListViewController observing(context());
        observing.setObservingList(autumn);
        std::vector<std::pair<std::string, QWidget*>> shots = {
            {"observing-lists", shown(new info::ObservingListsViewController(context()))},
            {"list-settings",
             shown(new ListSettingsViewController(*model, fnd::UserDefaults::standard(), &observing, 4, false, false))},
            {"list-picker", shown(new info::ObservingListPickerViewController(
                                app::UserProfile::userProfile(), std::weak_ptr<info::ObservingListPickerDelegate>(),
                                true, 0, app::SkyObjectDictionary::initWithSkyObjectID(find("M31"))))},
            {"list-repository", shown(new info::StaticObservingListsViewController(context(), repository))},
        };
        // Made apart from the others because it has to be put into edit mode before its picture is
        // taken.
        auto* editing = shown(new ObservingListViewController(context()));
        editing->setObservingList(autumn);
        editing->refreshObjects();
        editing->setEditing(true);
        shots.emplace_back("observing-list-editing", editing);
        for (const auto& [name, screen] : shots) {
            QWidget* window = screen->window();
            // Lets layout and painting finish, so the picture shows the final state of the window.
            QApplication::processEvents();
            const std::string file = name + (night ? "-night" : "-day");
            std::string error;
            EXPECT_TRUE(
                ui::ScreenPicture::write(*window, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + file + ".png", &error))
                << error;
            if (night) {
                // The night theme is there to spare dark-adapted eyes, so a single pixel of
                // another colour counts as a failure. The window is grabbed again for this, not
                // read back from the file.
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(ui::ScreenPicture::grab(*window))) << file;
            }
        }
        // Edit mode is left before the windows close, so the list's screen is not closed in the
        // middle of an edit and the next round starts from the same list.
        editing->setEditing(false);
        for (const auto& [name, screen] : shots) screen->window()->close();
        QApplication::processEvents();
    }
}
