// The highlighted list's screens: a built-in list in the object-list screen and a user's observing
// list in its own screen, opened from the chart with Done; their rows, order, marks and what a
// row does on the chart.
#include "InfoTestFixture.h"

#include "InfoScreens.h"
#include "KVSearchBar.h"
#include "KVSwitch.h"
#include "ListMgr.h"
#include "NavigationController.h"
#include "NightVisionPicture.h"
#include "ObjectList.h"
#include "ObjectListViewController.h"
#include "ObservingList.h"
#include "ObservingListViewController.h"
#include "ProfileCollections.h"
#include "ScreenPicture.h"
#include "SearchResultsViewController.h"
#include "SearchViewController.h"
#include "SkyObjectDictionary.h"
#include "SkyObjectObservation.h"
#include "SkyObjectResultDelegate.h"
#include "SkyObjectResultsModel.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QToolBar>

using info::ObjectInfoViewController;
using info::ObjectListViewController;
using info::ObservingListViewController;
using info::SkyObjectResultDelegate;
using infotest::InfoScreenTest;

namespace {

// Reads one role from column 0 of every row, in model order. A row whose data is missing or has no
// string form gives an empty string, so the result is as long as the model; callers assert the row
// count before they index into it.
QStringList Column(const QAbstractItemModel& model, int role)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) texts << model.index(row, 0).data(role).toString();
    return texts;
}

ui::NavigationController* StackOf(QWidget* screen) { return info::NavigationControllerOf(screen); }

// Climbs from the widget itself through its parents and returns the nearest dialog, or null when
// the widget sits in none.
QDialog* DialogOf(QWidget* screen)
{
    for (QWidget* w = screen; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) return dialog;
    return nullptr;
}

// The user profile is shared by the whole process, so its observing lists and observations are
// emptied on both sides of each test. Otherwise a list or a check mark from one test would show up
// in the next.
class ListScreens : public InfoScreenTest {
protected:
    void SetUp() override
    {
        InfoScreenTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check
        // useObservingRecords() would reach chart() through a view that was never created.
        if (IsSkipped()) return;
        useObservingRecords();
        app::UserProfile& profile = app::UserProfile::userProfile();
        profile.collectionForKey("observingLists").clear();
        app::records::Observations(profile).clear();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there is no controller. The highlight has
        // to come off here, because the base TearDown destroys the controller and the chart.
        if (controller) controller->highlightList({});
        app::UserProfile::userProfile().collectionForKey("observingLists").clear();
        app::records::Observations(app::UserProfile::userProfile()).clear();
        InfoScreenTest::TearDown();
    }
    // Opens the highlighted list as the chart's list button does.
    template <typename Screen>
    Screen* openCurrentList()
    {
        // ShowCurrentList picks the screen's class from the highlighted list, and Screen is the
        // class the test expects. Any other class makes the cast null and records a failure, but
        // the helper still returns, so callers assert the pointer before using it.
        QWidget* shown = info::ShowCurrentList(context(), nullptr);
        QApplication::processEvents();
        auto* screen = dynamic_cast<Screen*>(shown);
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Builds a list from search texts, each resolved to the first object it finds, and files it in
    // the profile. Entries keep the order given, which the tests rely on when they address rows by
    // number. The list is not highlighted yet; the test does that with listName().
    std::shared_ptr<app::ObservingList> userList(const char* title, std::initializer_list<const char*> objects)
    {
        auto list = app::ObservingList::create();
        list->setTitle(title);
        for (const char* text : objects) {
            const SkyObjectID id = find(text);
            list->addSkyObjectID_saveImmediately(&id, false);
        }
        app::UserProfile::userProfile().collectionForKey("observingLists").push_back(list);
        return list;
    }
};

}  // namespace

TEST_F(ListScreens, ABuiltInListOpensInItsScreenInItsSortAndARowSelectsItsObject)
{
    // The highlight must be set before the screen is opened, since openCurrentList() passes no
    // list and ShowCurrentList works from the chart's highlighted one.
    controller->highlightList("Messier Objects");
    ObjectListViewController* screen = openCurrentList<ObjectListViewController>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->needsDone());
    EXPECT_EQ(screen->searchRow(), ListMgr::indexOfTitle("Messier Objects"));
    EXPECT_EQ(screen->windowTitle(), "Messier Objects");
    ASSERT_GE(screen->model()->rowCount(), 100);
    // "Default Order" shows the list's own default: Messier's numbers, in order.
    screen->sortBy(0);
    EXPECT_EQ(screen->headerCellDetails()->text(), "(Sorted by Catalog Number, Highlighted)");
    const QStringList names = Column(*screen->model(), Qt::DisplayRole);
    // Rows 0, 1 and 2 must read "Messier 1", "Messier 2" and "Messier 3". The row count asserted
    // above keeps these lookups and row 30 below in range.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(names[i], QString("Messier %1").arg(i + 1));
    EXPECT_EQ(screen->model()->index(0).data(SkyObjectResultDelegate::kAccessoryRole).toInt(),
              SkyObjectResultDelegate::kDisclosure);

    // A row makes its object the chart's selection and opens its information screen.
    const SkyObjectID chosen = screen->skyObjectIDs()[30];
    // The chosen ID was copied by value beforehand, because this tap empties the vector it was
    // read from.
    screen->tableView_didSelectRowAtIndexPath(30);
    // Under the information screen the list lets go of its copy.
    EXPECT_TRUE(screen->skyObjectIDs().empty());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &chosen));
    ui::NavigationController* stack = StackOf(screen);
    ASSERT_TRUE(stack);
    auto* infoScreen = dynamic_cast<ObjectInfoViewController*>(stack->topViewController());
    ASSERT_TRUE(infoScreen);
    EXPECT_TRUE(SkyObjectIDsEqual(&infoScreen->currentObjID(), &chosen));
    // Back on the list, Done closes it; the bar carries Done while the list shows.
    stack->popViewController();
    // Lets the list screen come back to the front before its bar is inspected.
    QApplication::processEvents();
    QDialog* dialog = DialogOf(screen);
    ASSERT_TRUE(dialog);
    bool doneOnBar = false;
    for (QAction* action : stack->navigationBar()->actions()) doneOnBar |= action->text() == "Done";
    EXPECT_TRUE(doneOnBar);
    // No events are processed between this call and the check, so Done has to hide the dialog at
    // once and not through a posted event.
    screen->doneTouched();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ListScreens, VisibleTonightKeepsWhatTheDarkSkyShows)
{
    // 2008 September 20 with the Sun in Virgo: M31 stands in the dark sky all night; M104, a few
    // degrees east of the Sun, sets in twilight.
    ObjectListViewController screen(context(), ListMgr::getList("Messier Objects"));
    // This screen is built directly and not through ShowCurrentList, so the test fills it itself
    // before counting the unfiltered objects.
    screen.refreshObjects();
    const int all = int(screen.skyObjectIDs().size());
    // Reads the screen's IDs afresh on each call, so the same check serves before and after the
    // filter is switched on.
    const auto shows = [&](const char* text) {
        const SkyObjectID id = find(text);
        for (const SkyObjectID& shown : screen.skyObjectIDs())
            if (SkyObjectIDsEqual(&shown, &id)) return true;
        return false;
    };
    // Proves that M104 is in the unfiltered list; its absence further down can then only come from
    // the filter.
    EXPECT_TRUE(shows("M104"));
    screen.wantsTonightOnly(true);
    EXPECT_LT(int(screen.skyObjectIDs().size()), all);
    EXPECT_TRUE(shows("M31"));
    EXPECT_FALSE(shows("M104"));
    EXPECT_TRUE(screen.headerCellDetails()->text().endsWith(", Visible Tonight)"))
        << screen.headerCellDetails()->text().toStdString();
}

TEST_F(ListScreens, NameSortedListsOfMoreThanAHundredObjectsAreIndexedByFirstCharacter)
{
    std::shared_ptr<ObjectList> named = ListMgr::getList("Named Stars");
    // More than 101 stars are needed so that the cuts at 100 and 101 have enough entries and the
    // full list is a third, larger case.
    ASSERT_TRUE(named && named->count() > 101);
    const std::vector<SkyObjectID> ids(named->list(), named->list() + named->count());
    // The index starts above 100 objects: 100 gives none, 101 is the first count that has one, and
    // the full list is checked as well.
    for (const int count : {100, 101, int(ids.size())}) {
        auto list = std::make_shared<ObjectList>();
        list->setTitle("Named Stars");
        // setList gets only a pointer to the first ID; setCount tells how many of them belong to
        // this list. The vector is declared outside the loop and outlives each list built on it.
        list->setList(ids.data());
        list->setCount(count);
        list->setSortType(1);
        ObjectListViewController screen(context(), list);
        screen.refreshObjects();
        EXPECT_EQ(screen.indexed(), count > 100) << count;
        if (!screen.indexed()) {
            EXPECT_TRUE(screen.keys().isEmpty());
            continue;
        }
        // Every row sits under the first character of its name, the letters in order.
        int rows = 0;
        // Each key must be strictly less than the next, which also rules out the same letter
        // appearing as two sections.
        for (int section = 0; section < screen.keys().size(); ++section) {
            if (section > 0) {
                EXPECT_LT(screen.keys()[section - 1], screen.keys()[section]);
            }
            for (int row : screen.rowsForKey(section)) {
                const QString name = screen.model()->index(row).data(Qt::DisplayRole).toString();
                // The key is compared with the object's name in style 1, not with the text the row
                // displays. The displayed name only serves to identify the row when the check
                // fails.
                EXPECT_EQ(
                    QString::fromStdString(kit::Utility::nameForObject_style(screen.skyObjectIDs()[size_t(row)], 1))
                        .left(1),
                    screen.keys()[section])
                    << name.toStdString();
                ++rows;
            }
        }
        // A row left out of the index makes the sum fall short of the count, and a row filed twice
        // makes it exceed it.
        EXPECT_EQ(rows, count);
        // Rows of an indexed list carry no accessory, unlike the disclosure mark on the rows of
        // the Messier list.
        EXPECT_EQ(screen.model()->index(0).data(SkyObjectResultDelegate::kAccessoryRole).toInt(),
                  SkyObjectResultDelegate::kNoAccessory);
    }
}

// Needs no fixture: the index is built by a static function from plain strings, without a sky or a
// screen.
TEST(ObjectListIndex, FirstCharactersAreKeysAsTheyAreCapitalsFirstAndAnEmptyNameHasItsOwn)
{
    const auto [keys, rows] =
        ObjectListViewController::indexByFirstCharacter({"andromeda", "Zeta", "Andromeda", "", "zeta", "Alpha"});
    // Keys follow character codes, so "A" (65) and "Z" (90) come before "a" (97) and "z" (122),
    // and the empty key comes before them all. Upper and lower case are not merged.
    EXPECT_EQ(keys, (QStringList{"", "A", "Z", "a", "z"}));
    // Entry n holds the input positions filed under key n. "Andromeda" at 2 and "Alpha" at 5 share
    // "A" and stay in input order, not alphabetical order; the empty name at 3 stands alone under
    // the first key.
    EXPECT_EQ(rows, (std::vector<std::vector<int>>{{3}, {2, 5}, {1}, {0}, {4}}));
}

TEST_F(ListScreens, AUserListShowsItsEntriesWithMarksAndUnresolvedEntriesWithTheirStoredPlace)
{
    auto list = userList("Autumn", {"Jupiter", "M31", "Vega"});
    // One entry no longer resolves but keeps its place; another keeps nothing.
    auto lostWithPlace = app::SkyObjectDictionary::initWithParseDict({{"file", "99"},
                                                                      {"region", "0"},
                                                                      {"index", "7"},
                                                                      {"catnum", "0"},
                                                                      {"type", "1"},
                                                                      {"name", "Lost One"},
                                                                      {"ra", "1.5"},
                                                                      {"dec", "-0.25"}});
    auto lostWithout = app::SkyObjectDictionary::initWithParseDict(
        {{"file", "99"}, {"region", "0"}, {"index", "8"}, {"catnum", "0"}, {"type", "1"}, {"name", "Lost Two"}});
    // Appended after the three resolved objects, so the two lost entries become rows 3 and 4.
    list->addSkyObject_saveImmediately(lostWithPlace, false);
    list->addSkyObject_saveImmediately(lostWithout, false);
    // M31 was observed in this list; Vega is the chart's selection.
    auto m31 = app::SkyObjectDictionary::initWithSkyObjectID(find("M31"));
    // The observation has no session and is tied to this list; it is what earns row 1 its check
    // mark below.
    app::records::Observations(app::UserProfile::userProfile())
        .push_back(app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
            m31, nullptr, list, infotest::kChartJD));
    const SkyObjectID vega = find("Vega");
    // Selected before the screen opens, so that its rows are built with Vega already marked as the
    // selection.
    chart()->setSelectedObject(&vega);

    controller->highlightList(list->listName());
    ObservingListViewController* screen = openCurrentList<ObservingListViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->windowTitle(), "Observing List");
    // The label shows the title in capitals: "Autumn" was stored.
    EXPECT_EQ(screen->observingListNameLabel()->text(), "AUTUMN");
    EXPECT_EQ(screen->filterTypeLabel()->text(), "( Showing all objects in this list )");
    // A user's list reports row 0, where a built-in list reports its index in ListMgr.
    EXPECT_EQ(screen->searchRow(), 0);
    EXPECT_TRUE(screen->highlightObjectsSwitch()->isOn());
    EXPECT_FALSE(screen->emptyFooterView()->isVisible());

    // Taken from the table and not from the screen's own data, so the checks see the rows as the
    // view gets them.
    const QAbstractItemModel& rows = *screen->mainTable()->model();
    ASSERT_EQ(rows.rowCount(), 5);
    const QStringList names = Column(rows, Qt::DisplayRole);
    EXPECT_TRUE(names[0].contains("Jupiter"));
    EXPECT_TRUE(names[1].contains("Andromeda Galaxy"));
    EXPECT_TRUE(names[2].contains("Vega"));
    EXPECT_EQ(names[3], "[Unrecognized] Lost One");
    EXPECT_EQ(names[4], "[Unrecognized] Lost Two");
    const QStringList details = Column(rows, info::SkyObjectResultsModel::kDetailRole);
    // The expected text comes from the chart's own formatters, applied to the numbers stored in
    // the entry as "1.5" and "-0.25". The test thus checks the values and the layout of the line
    // without fixing the coordinate format.
    char ra[256], dec[256];
    chart()->mechanics().formatRA(ra, sizeof ra, 1.5);
    chart()->mechanics().formatDec(dec, sizeof dec, -0.25);
    EXPECT_EQ(details[3], QString("RA: %1;   Dec: %2").arg(ra, dec));
    EXPECT_EQ(details[4], "RA/Dec unknown");
    // Unresolved entries are named in orange.
    EXPECT_EQ(rows.index(3, 0).data(SkyObjectResultDelegate::kTextColorRole).value<QColor>(), QColor(255, 165, 0));
    EXPECT_FALSE(rows.index(0, 0).data(SkyObjectResultDelegate::kTextColorRole).isValid());
    // The summary has neither magnitude nor rise and set.
    EXPECT_FALSE(details[1].isEmpty());
    EXPECT_FALSE(details[1].contains('\n'));
    const auto accessory = [&](int row) {
        return rows.index(row, 0).data(SkyObjectResultDelegate::kAccessoryRole).toInt();
    };
    EXPECT_EQ(accessory(0), SkyObjectResultDelegate::kDisclosure);
    EXPECT_EQ(accessory(1), SkyObjectResultDelegate::kCheckmark);
    // The selection has two marks, one for an object above the horizon and one for an object below
    // it. The expected mark is taken from the row's own horizon role, so the test does not have to
    // know where Vega stands.
    const bool vegaUp = rows.index(2, 0).data(info::SkyObjectResultsModel::kAboveHorizonRole).toBool();
    EXPECT_EQ(accessory(2),
              vegaUp ? SkyObjectResultDelegate::kSelectedVisible : SkyObjectResultDelegate::kSelectedNotVisible);

    // An unresolved entry has no menu and answers a tap with the unrecognised-object alert.
    EXPECT_TRUE(screen->rowMenuTitles(3).isEmpty());
    // The tap must leave the list on top of its stack: an entry without an object has no
    // information screen to push.
    screen->tableView_didSelectRowAtIndexPath(3);
    EXPECT_EQ(alerts().size(), 1);
    // Closed here so that the alert is gone before the stack is examined.
    closeAlerts();
    EXPECT_EQ(StackOf(screen)->topViewController(), screen);
}

TEST_F(ListScreens, AUserListRowSelectsCentresAndTheSwitchHighlights)
{
    auto list = userList("Tonight", {"M31", "Vega"});
    controller->highlightList(list->listName());
    ObservingListViewController* screen = openCurrentList<ObservingListViewController>();
    ASSERT_TRUE(screen);

    // A row selects its object and opens its information screen.
    screen->tableView_didSelectRowAtIndexPath(1);
    const SkyObjectID vega = find("Vega");
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &vega));
    ui::NavigationController* stack = StackOf(screen);
    // The information screen has to be on top before the pop; otherwise the pop would act on the
    // list itself.
    ASSERT_TRUE(dynamic_cast<ObjectInfoViewController*>(stack->topViewController()));
    stack->popViewController();
    QApplication::processEvents();

    // The row menu centres the object on the chart and closes the screen.
    EXPECT_EQ(screen->rowMenuTitles(0), QStringList({"Show Object Info", "Create Observation", "Center Object"}));
    // Fetched before centring, because that call closes the screen and the test still needs the
    // dialog to see that it is hidden.
    QDialog* dialog = DialogOf(screen);
    const SkyObjectID m31 = find("M31");
    screen->centerObjectAtIndexPath(0);
    // Gives the dismissal and the chart's move time to finish. The run loop is on its virtual
    // clock, so this does not wait in real time.
    fnd::RunLoop::main().runFor(3);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &m31));
    // Draws the chart after the move, so that the position asked for next belongs to the view as
    // it now stands.
    view->drawImmediately();
    float x = 0, y = 0;
    ASSERT_TRUE(chart()->selectedObjectScreenPosition(&x, &y));
    // The headless window is 400 by 300, so its centre is (200, 150); two units either way are
    // allowed.
    EXPECT_NEAR(x, 200, 2);
    EXPECT_NEAR(y, 150, 2);

    // The switch takes the highlight off and puts it back.
    screen = openCurrentList<ObservingListViewController>();
    ASSERT_TRUE(screen);
    // Switching off clears the controller's highlighted name. The screen keeps its own list, which
    // is how switching on again can restore the same name.
    screen->highlightSwitchChanged(false);
    EXPECT_TRUE(controller->highlightedListName().empty());
    EXPECT_FALSE(screen->highlightObjectsSwitch()->isOn());
    screen->highlightSwitchChanged(true);
    EXPECT_EQ(controller->highlightedListName(), list->listName());
    // Both entries, M31 and Vega, are highlighted on the chart again.
    EXPECT_EQ(chart()->highlightedCount(), 2);
}

TEST_F(ListScreens, EmptyListsAndListsThatNoLongerExist)
{
    auto list = userList("Nothing Yet", {});
    list->mergeFromServer({{"objectId", "list-empty"}}, false);
    // listName() is read after the merge, so the highlight uses the name the list has once it
    // carries a server ID.
    controller->highlightList(list->listName());
    ObservingListViewController* screen = openCurrentList<ObservingListViewController>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->emptyFooterView()->isVisible());
    EXPECT_TRUE(screen->emptyFooterView()->text().startsWith("To add an object to an observing list:"));
    // Under a filter an empty result shows a blank space, without the instructions.
    list->setFilterType(fnd::UserDefaults::standard(), 1);
    // The screen is already open, so it has to reload before the new filter shows in its rows,
    // footer and label.
    screen->refreshObjects();
    EXPECT_TRUE(screen->emptyFooterView()->isVisible());
    EXPECT_TRUE(screen->emptyFooterView()->text().isEmpty());
    EXPECT_EQ(screen->filterTypeLabel()->text(), "( Showing objects observed in this list only )");
    // The filter is kept through the process-wide user defaults, so it is put back before the
    // screen closes.
    list->setFilterType(fnd::UserDefaults::standard(), 0);
    screen->doneTouched();

    // The list goes away while it is highlighted: the object-list screen opens without a list.
    app::UserProfile::userProfile().collectionForKey("observingLists").clear();
    // The controller still holds the name of a list that the profile no longer has. The local
    // pointer keeps the list object alive, so it is the failed lookup that leads to this screen,
    // not a destroyed list.
    ObjectListViewController* empty = openCurrentList<ObjectListViewController>();
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->objectListObj());
    EXPECT_EQ(empty->model()->rowCount(), 0);
}

TEST_F(ListScreens, PicturesOfTheListScreens)
{
    auto list = userList("Autumn", {"Jupiter", "M31", "Vega", "Deneb"});
    list->setListDescription("Objects for the first clear night of October.");
    list->addSkyObject_saveImmediately(
        app::SkyObjectDictionary::initWithParseDict(
            {{"file", "99"}, {"region", "0"}, {"index", "7"}, {"catnum", "0"}, {"type", "1"}, {"name", "Lost One"}}),
        false);
    app::records::Observations(app::UserProfile::userProfile())
        .push_back(app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
            app::SkyObjectDictionary::initWithSkyObjectID(find("M31")), nullptr, list, infotest::kChartJD));
    const SkyObjectID vega = find("Vega");
    chart()->setSelectedObject(&vega);
    // Two themes times two lists give four pictures, from "observing-list-day.png" to
    // "object-list-night.png". The theme is set before each screen is opened, so the screen is
    // built in its colours; the base TearDown restores the default theme.
    for (bool night : {false, true}) {
        setTheme(night ? kit::AppTheme::kNightVision : kit::AppTheme::kDefault);
        for (const std::string& name : {list->listName(), std::string("Sun & Planets")}) {
            controller->highlightList(name);
            QWidget* screen = info::ShowCurrentList(context(), nullptr);
            ASSERT_TRUE(screen);
            QWidget* window = screen->window();
            // A fixed size keeps the pictures comparable from run to run and from theme to theme.
            window->resize(480, 700);
            QApplication::processEvents();
            const std::string file =
                std::string(name == "Sun & Planets" ? "object-list" : "observing-list") + (night ? "-night" : "-day");
            const QImage picture = ui::ScreenPicture::grab(*window);
            std::string error;
            EXPECT_TRUE(
                ui::ScreenPicture::write(*window, std::string(ZENITHARA_TEST_OUTPUT_DIR) + "/" + file + ".png", &error))
                << error;
            // Only the night theme limits the colours, so the day pictures are written without a
            // check of their content.
            if (night) {
                EXPECT_TRUE(nighttest::ShowsOnlyRedOnBlack(picture)) << file;
            }
            // Each screen is dismissed and its events handled before the next list is highlighted,
            // so only one list screen is open at a time.
            info::DismissScreen(screen);
            QApplication::processEvents();
        }
    }
}

// Qt's model checks run on every list model of these screens while the screens fill, sort,
// filter, reload and empty them: the search's live matches and results, a built-in list (its
// rows and the "Visible Tonight" filter over them) and a user's observing list.
TEST_F(ListScreens, ListModelsPassQtsModelChecks)
{
    // In Fatal mode the first broken model rule ends the process. A tester watches only while it
    // lives, so each one is kept in a variable; declared after its screen, it is destroyed before
    // the model it watches.
    const auto check = [](QAbstractItemModel* model) {
        return std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    };

    info::SearchViewController search(context());
    auto liveChecks = check(search.liveResultsModel());
    // The live matches are filled, replaced by those of another text and finally emptied, so that
    // the tester sees each kind of change.
    search.searchBar()->setText("NGC 22");
    search.searchBar()->setText("M3");
    search.searchBar()->setText("");
    std::vector<SkyObjectID> ids = info::SearchViewController::searchText(chart(), "NGC 22");
    const int found = static_cast<int>(ids.size());
    // Without a match the loop over the result rows would check nothing and still pass.
    ASSERT_GT(found, 0);
    info::SearchResultsViewController results(context());
    auto resultChecks = check(results.model());
    results.setObjectIDs_count(ids.data(), found);
    results.model()->refresh();
    for (int row = 0; row < found; ++row) EXPECT_FALSE(results.model()->index(row).data().toString().isEmpty());
    // A count of zero empties the results even though the pointer is still valid.
    results.setObjectIDs_count(ids.data(), 0);

    ObjectListViewController objects(context(), ListMgr::getList("Messier Objects"));
    auto rowChecks = check(objects.model());
    // The unfiltered rows and the filtered ones are separate models, so each gets its own tester.
    auto filterChecks = check(objects.shownRows());
    objects.refreshObjects();
    const int all = objects.shownRows()->rowCount();
    // The sort reorders the rows before the filter goes on, so the filter is tried on an order
    // other than the initial one.
    objects.sortBy(2);
    objects.wantsTonightOnly(true);
    EXPECT_LT(objects.shownRows()->rowCount(), all);
    EXPECT_EQ(objects.mainTable()->model(), objects.shownRows());
    objects.wantsTonightOnly(false);
    // Taking the filter off must bring back every row it hid.
    EXPECT_EQ(objects.shownRows()->rowCount(), all);

    auto list = userList("Checked", {"Jupiter", "M31", "Vega"});
    ObservingListViewController observing(context());
    observing.setObservingList(list);
    // Attached before refreshObjects(), so that the tester watches the rows arrive.
    auto observingChecks = check(observing.mainTable()->model());
    observing.refreshObjects();
    EXPECT_EQ(observing.mainTable()->model()->rowCount(), 3);
    // A screen without a list is a valid state: after the refresh it has no rows.
    observing.setObservingList(nullptr);
    observing.refreshObjects();
    EXPECT_EQ(observing.mainTable()->model()->rowCount(), 0);
}

// A row of the filtered list opens the object the row shows, not the one at that place in the
// unfiltered list.
TEST_F(ListScreens, APickedRowOfTheFilteredListOpensTheObjectItShows)
{
    controller->highlightList("Messier Objects");
    ObjectListViewController* screen = openCurrentList<ObjectListViewController>();
    ASSERT_TRUE(screen);
    screen->wantsTonightOnly(true);
    // A copy, because the tap below makes the screen give up its own IDs.
    const std::vector<SkyObjectID> shown = screen->skyObjectIDs();
    ASSERT_GT(shown.size(), 3u);
    const SkyObjectID chosen = shown[2];
    // The row counts within the filtered list. If the filter hides only the first object, for
    // example, filtered row 2 is row 3 of the full list, and taking the number as a place in the
    // full list would select the wrong object.
    screen->tableView_didSelectRowAtIndexPath(2);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &chosen));
}
