// The chart screen's orbit mode (its refusals, what it keeps and gives back, the position text),
// its selection commands and menus, and the highlighting of a built-in list with the steps
// through it.
#include "AppCoreFixture.h"
#include "ChartObservingStatusSource.h"
#include "ChartViewController.h"
#include "Client.h"
#include "CSettings.h"
#include "CTelescope.h"
#include "ListMgr.h"
#include "MissingPeer.h"
#include "ObservingList.h"
#include "ObservingSession.h"
#include "ObservingSite.h"
#include "ObservingStatusStatistics.h"
#include "Paths.h"
#include "ProfileCollections.h"
#include "RecordClasses.h"
#include "ScriptedMotionManager.h"
#include "Settings.h"
#include "SkyDatabaseCatalogue.h"
#include "SkyObjectObservation.h"
#include "SkyObjects.h"
#include "User.h"
#include "UserDefaults.h"
#include "UserProfile.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using appfixture::kDegree;

// The chart's date in these tests. It lies after the old probe's last valid day and before the new
// probe's first (2455197.5 < 2461388.5 < 2470000.5), so both probes are out of range at it; moving
// it into either range would take away the refusals the orbit test expects.
constexpr double kJD = 2461388.5;  // 2026-12-14 0h UT
// Record indexes in the test catalogue. The last three depend on the order in which AddMore adds
// its objects: old probe 11, new probe 12, crater 13. An object added before them there would make
// these constants point at the wrong bodies.
constexpr uint16_t kMars = 4, kMoon = 10, kPastProbe = 11, kFutureProbe = 12, kCrater = 13;
constexpr double kPastStart = 2451545.0, kPastEnd = 2455197.5, kFutureStart = 2470000.5;

// A spacecraft with an Earth-like orbit valid between two dates.
void AddProbe(CSkyDataWriter& writer, const char* name, double from, double to)
{
    CSettings* list = new CSettings("CommonName", name);
    CSettings::appendInt(list, "Number", 90001);
    // A bound that is not finite is left out of the record instead of being written as a number.
    // The new probe is added with INFINITY as its end and so has no "Tend", which is why its
    // refusal ends in "the Big Freeze." where the old probe's ends in a date.
    if (std::isfinite(from)) CSettings::appendDouble(list, "Tstart", from);
    if (std::isfinite(to)) CSettings::appendDouble(list, "Tend", to);
    const std::pair<const char*, double> rows[] = {{"T", kJD},   {"Q", 0.983}, {"E", 0.0167}, {"I", 0.0},
                                                   {"W", 102.9}, {"N", 0.0},   {"M", 0.0},    {"MM", 0.9856}};
    for (auto [key, value] : rows) CSettings::appendDouble(list, key, value);
    std::unique_ptr<CSkyObject> probe(CreateSkyObject(kTypeSpacecraft));
    probe->readFromCSettings(list);
    // The list comes from a plain new and its entries were appended to it, so the whole tree is
    // released here, once the object has read it. The object itself belongs to the unique_ptr and
    // dies when this function returns; the writer must be done with the pointer by the end of
    // addObject.
    DeleteCSettingsTree(list);
    writer.addObject(0, probe.get());
}

// Handed to SkyFolder below, which calls it to extend its small catalogue. The order of the three
// additions fixes their indexes, 11 to 13.
void AddMore(CSkyDataWriter& writer)
{
    AddProbe(writer, "Old Probe", kPastStart, kPastEnd);
    AddProbe(writer, "New Probe", kFutureStart, INFINITY);
    CSettings* list = new CSettings("CommonName", "Crater");
    // Three values under one key, read in this order. Together they have length 1: 0.36 + 0.64 + 0
    // = 1.
    for (double c : {0.6, 0.8, 0.0}) CSettings::appendDouble(list, "Pxyz", c);
    // Ties the crater to its body by index. The crater test relies on it: orbiting the crater must
    // make the Moon the home object.
    CSettings::appendInt(list, "Planet_index", kMoon);
    std::unique_ptr<CSkyObject> crater(CreateSkyObject(kTypeFeature));
    crater->readFromCSettings(list);
    DeleteCSettingsTree(list);
    writer.addObject(0, crater.get());
}

// Stands in for the chart screen and records what the controller asks of it, in order of the
// calls. Alerts and messages are kept as "title|text", so an alert without a title starts with
// "|". Nothing is shown or answered, which lets a test compare whole vectors and so also prove
// that nothing more was asked.
struct RecordingScreen : app::ChartScreenHooks {
    void showAlert(const std::string& title, const std::string& message) override
    {
        alerts.push_back(title + "|" + message);
    }
    // Stays true throughout these tests, so the position text the controller sends by itself is
    // the long form with coordinates.
    bool isWideLayout() const override { return wide; }
    void showOrbitPositionText(const std::string& text) override { positionTexts.push_back(text); }
    void openScreen(const std::string& key) override { opened.push_back(key); }
    void showMessage(const std::string& title, const std::string& text, double) override
    {
        messages.push_back(title + "|" + text);
    }
    void selectionMenuShowingChanged(bool showing) override { menuChanges.push_back(showing); }
    std::vector<std::string> alerts, positionTexts, opened, messages;
    std::vector<bool> menuChanges;
    bool wide = true;
};

// Builds a chart view and its controller on a headless window, with a recording screen, a
// telescope whose connection is a plain flag and a scripted motion manager. The tests call the
// controller and then look at the chart, at what the screen recorded and at the user defaults.
class OrbitAndSelection : public ::testing::Test {
protected:
    // The window and the catalogue must be there before the view, and the view before the
    // controller that points to it. A failed or skipped start leaves early, with the remaining
    // pointers still null; the test framework calls TearDown even then.
    void SetUp() override
    {
        fnd::RunLoop::main().useVirtualClock();
        app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
        ASSERT_TRUE(sky.ok());
        window = ui::Window::createHeadless(400, 300);
        if (!window) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        view = std::make_unique<app::ChartView>(sky.database(), &window->surface(), 1.0);
        controller = std::make_unique<app::ChartViewController>(view.get(), app::UserProfile::userProfile(),
                                                                fnd::UserDefaults::standard());
        controller->setRealTime(false);
        // Without animation a flight into orbit or a pan is over when the call returns, so the
        // tests can check its result on the next line.
        controller->settings()->showAnimation = false;
        window->setRootView(view.get());
        chart()->setJulianDate(kJD);
        // A value different from the 3 that orbit mode uses, so the landing test can tell that the
        // former system came back.
        chart()->setDisplayCoordSystem(2);
        controller->setDisplayFOV(60);
        controller->setDisplayCenterLon_lat(1.0, 0.3);
        controller->setScreen(&screen);
        chart()->setTelescope(&telescope);
        // ListMgr keeps these pointers outside the fixture, while what they point to belongs to
        // it. TearDown must set them back to null before the view and the catalogue go.
        ListMgr::setSkyDatabase(sky.database());
        ListMgr::setChart(&chart()->editableMechanics());
    }
    // Runs after a skipped or failed SetUp too, hence the null checks. The window lets go of the
    // view before it is destroyed, and the controller goes before the view it was built on.
    // Compass mode is ended explicitly because its state is asked of the class, not of one
    // controller. The last second on the virtual clock gives work still queued on the main loop
    // its turn while the window and the catalogue are alive.
    void TearDown() override
    {
        ListMgr::setChart(nullptr);
        ListMgr::setSkyDatabase(nullptr);
        // The user defaults are shared by the tests of the process, so a highlighted list or a
        // press setting left here would reach the next controller.
        fnd::UserDefaults::standard().removeObjectForKey("HighlightedListName");
        fnd::UserDefaults::standard().removeObjectForKey("CenterSelectionOnLongPress");
        if (window) window->setRootView(nullptr);
        if (controller) controller->stopCompassOrGyro();
        controller.reset();
        view.reset();
        fnd::RunLoop::main().runFor(1);
    }
    CSkyChart* chart() const { return view->chart(); }
    SkyObjectID id(uint16_t index) const { return sky.bodyID(index); }
    // Writes the lock along with the selection, so a lock from an earlier step does not carry over
    // to a selection meant to be unlocked.
    void select(uint16_t index, bool locked = false)
    {
        const SkyObjectID target = id(index);
        chart()->setSelectedObject(&target);
        chart()->setSelectedObjectLocked(locked);
    }
    // The date as the chart itself writes it. The expected refusals are built with it, so they
    // hold whatever format and zone the chart uses.
    std::string label(double jd)
    {
        char text[256];
        chart()->mechanics().formatDateAndTime(text, sizeof text, jd);
        return text;
    }

    // Declared first and therefore destroyed last, after the view that uses its database. The
    // telescope, the screen and the compass are declared after the controller and would be
    // destroyed before it, so TearDown has to reset the controller and the view itself while these
    // still exist.
    chartfixtures::SkyFolder sky{AddMore};
    std::unique_ptr<ui::Window> window;
    std::unique_ptr<app::ChartView> view;
    std::unique_ptr<app::ChartViewController> controller;
    CTelescope telescope;
    RecordingScreen screen;
    app::ScriptedMotionManager compass{true, true};
};

TEST_F(OrbitAndSelection, OrbitRequestsAreRefusedInOrderWithOneAlert)
{
    const std::string notNow =
        "You cannot orbit this spacecraft for your current time.\n\nIts position is only "
        "valid between ";
    struct Case {
        bool connected, relayo;
        int selection;  // -1: an object that does not resolve
        std::string alert;
    };
    // The first row sets both flags and expects the telescope's alert alone, which shows that this
    // check comes before the relay one. The first two rows select Mars, which can be orbited, so
    // the flags alone cause their refusal. The other rows clear both flags and differ in the
    // selection.
    const Case cases[] = {
        {true, true, kMars, "|You can't enter Orbit mode while connected to a telescope."},
        {false, true, kMars, "|You can't enter Orbit mode while Relayoing."},
        {false, false, kPastProbe, "Old Probe|" + notNow + label(kPastStart) + ", and " + label(kPastEnd)},
        {false, false, kFutureProbe, "New Probe|" + notNow + label(kFutureStart) + ", and the Big Freeze."},
        {false, false, -1,
         "|You cannot orbit this object.  Only solar system objects and bright or nearby stars may be orbited."},
    };
    for (const Case& c : cases) {
        // Alerts, both flags and the selection are set anew for each row, so the single alert
        // counted below belongs to that row.
        screen.alerts.clear();
        telescope.connected = c.connected;
        controller->setRelayoing(c.relayo);
        if (c.selection >= 0) {
            select(uint16_t(c.selection));
        } else {
            SkyObjectID missing = id(kMars);  // a record the catalogue does not hold
            missing.index = 999;
            chart()->setSelectedObject(&missing);
        }
        controller->orbitModeTapped();
        ASSERT_EQ(screen.alerts.size(), 1u) << c.alert;
        EXPECT_EQ(screen.alerts[0], c.alert);
        EXPECT_FALSE(chart()->isInOrbitMode());
    }
}

TEST_F(OrbitAndSelection, OrbitKeepsTheSurfaceStateAndGivesItBackOnLanding)
{
    // Compass mode is turned on first so that entering orbit has something to end.
    controller->setMotionManager(&compass);
    controller->toggleCompassOrGyro(true);
    ASSERT_TRUE(app::ChartViewController::compassOrGyroOn());
    // Read after compass mode is on and before orbit is entered. These are the values that the
    // saved settings and the landing must both reproduce.
    const double lon = chart()->mechanics().getDisplayCenterLon(), lat = chart()->mechanics().getDisplayCenterLat();

    select(kMars, true);
    controller->orbitModeTapped();
    ASSERT_TRUE(chart()->isInOrbitMode());
    EXPECT_TRUE(controller->orbitMode());
    EXPECT_FALSE(app::ChartViewController::compassOrGyroOn());  // entering orbit ends compass mode
    EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 3);
    EXPECT_EQ(chart()->mechanics().getDisplayProjection(), kProjectionStereographic);
    EXPECT_TRUE(controller->orbitModeButtonEnabled());  // the (immediate) flight has ended
    // The settings keep the centre in degrees while the chart gives radians: a centre of 1.0 would
    // be stored as 1.0 / 0.0174533 = 57.296. The tolerance of 1e-3 is therefore in degrees, unlike
    // the 1e-5 radians allowed after landing.
    EXPECT_NEAR(controller->settings()->znSaveDisplayCenterLon, lon / kDegree, 1e-3);
    EXPECT_NEAR(controller->settings()->znSaveDisplayCenterLat, lat / kDegree, 1e-3);

    // The position text: distance and body, with the coordinates only on a wide screen.
    const std::string distance = CSkyChart::formatDistance(chart()->mechanics().homeOffsetDistance());
    EXPECT_EQ(controller->orbitModeLocationString(false), distance + " from Mars");
    // Searching backwards from position 0 can match at the start alone, so this is a test for a
    // prefix. The coordinates that follow it are not compared.
    EXPECT_EQ(controller->orbitModeLocationString(true).rfind(distance + " from Mars at Ecliptic Lon ", 0), 0u);
    screen.positionTexts.clear();
    controller->updateOrbitModePositionInfo();
    ASSERT_EQ(screen.positionTexts.size(), 1u);
    EXPECT_EQ(screen.positionTexts[0], controller->orbitModeLocationString(true));

    // Landing has to give back everything the flight replaced: coordinate system 2 instead of 3,
    // the selection of Mars with its lock, and the centre read before the start.
    controller->goHomeToEarth();
    EXPECT_FALSE(chart()->isInOrbitMode());
    EXPECT_FALSE(controller->orbitMode());
    EXPECT_EQ(chart()->mechanics().getDisplayCoordSystem(), 2);
    const SkyObjectID mars = id(kMars);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &mars));
    EXPECT_TRUE(chart()->selectedObjectLocked());
    EXPECT_NEAR(chart()->mechanics().getDisplayCenterLon(), lon, 1e-5);
    EXPECT_NEAR(chart()->mechanics().getDisplayCenterLat(), lat, 1e-5);

    // Outside orbit the home button and the position text do nothing.
    screen.positionTexts.clear();
    // Both calls come with the chart already landed; the cleared texts and the still empty alerts
    // show that they neither report a position nor complain.
    controller->goHomeToEarth();
    controller->updateOrbitModePositionInfo();
    EXPECT_TRUE(screen.positionTexts.empty());
    EXPECT_TRUE(screen.alerts.empty());
}

TEST_F(OrbitAndSelection, ACraterIsOrbitedByItsMoonAndAnEmptyStoredSelectionBecomesTheSun)
{
    // The crater is a feature on a body, so the controller takes the body named by its
    // "Planet_index", here 10, as the home object and not the crater itself.
    select(kCrater);
    controller->orbitModeTapped();
    ASSERT_TRUE(chart()->isInOrbitMode());
    const SkyObjectID moon = id(kMoon);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->mechanics().homeObjectID(), &moon));
    controller->exitOrbitGoHome(false);
    ASSERT_FALSE(chart()->isInOrbitMode());

    SkyObjectID none = {};
    chart()->setSelectedObject(&none);
    // The mode is switched directly, without orbitModeTapped and its refusals. Entering keeps the
    // empty selection, and leaving finds nothing to give back, so the Sun is selected instead,
    // unlocked.
    controller->transitionOrbitMode(true);
    controller->transitionOrbitMode(false);
    SkyObjectID sun;
    MakeSunSkyObjectID(&sun);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &sun));
    EXPECT_FALSE(chart()->selectedObjectLocked());
}

TEST_F(OrbitAndSelection, TheSelectionMenusCommandsAndLongPress)
{
    const auto& actions = controller->selectedObjectMenuActions();
    std::vector<std::string> ids;
    // The order matters as well as the content: the titles checked below are taken by position, 3
    // for the galaxy view and 4 for the observations.
    for (const auto& a : actions) ids.push_back(a.identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"Selection-Center", "Selection-Orbit", "Selection-Info",
                                             "Selection-Galaxy", "Selection-ShowObservations"}));
    EXPECT_TRUE(actions[0].title.empty());  // the radial menu's buttons have images only
    EXPECT_EQ(controller->selectedObjectMenuActionsWithTitles(true)[3].title, "Galaxy View");
    EXPECT_EQ(controller->selectedObjectMenuActionsWithTitles(true)[4].title, "Show Observations");
    EXPECT_DOUBLE_EQ(controller->selectionMenuEndAngle(), 200);

    controller->handleSelectedObjectMenuAction("Selection-Info");
    controller->handleSelectedObjectMenuAction("Selection-Galaxy");
    controller->handleSelectedObjectMenuAction("Selection-ShowObservations");  // no selection: nothing
    controller->handleSelectedObjectMenuAction("Selection-Unknown");
    // Four commands open two screens: the information and the galaxy view open without a
    // selection, the observations need one, and an unknown identifier is passed over without an
    // alert.
    EXPECT_EQ(screen.opened, (std::vector<std::string>{"objectInfo", "galaxyView"}));

    // "Center" pans to the selection and locks it there.
    select(kMars);
    controller->handleSelectedObjectMenuAction("Selection-ShowObservations");
    EXPECT_EQ(screen.opened.back(), "selectionObservations");
    controller->handleSelectedObjectMenuAction("Selection-Center");
    EXPECT_TRUE(chart()->selectedObjectLocked());
    // Draws now, so that the screen position read below belongs to the view after centring. The
    // presses that follow are aimed at that point.
    view->drawImmediately(true);
    ASSERT_GE(chart()->selectedScreenRadius(), 0);
    const ui::Point onIt = {chart()->selectedScreenX(), chart()->selectedScreenY()};

    // A long press: only one finger at its start, on the selection opens the radial menu.
    controller->handleLongPress(onIt, 2, true);
    controller->handleLongPress(onIt, 1, false);
    EXPECT_FALSE(controller->onScreenSelectionMenuShowing());
    // With this setting on, a press on the selection itself still opens the menu; the setting
    // matters for a press elsewhere, as the end of the test shows.
    fnd::UserDefaults::standard().setBool("CenterSelectionOnLongPress", true);
    controller->handleLongPress(onIt, 1, true);
    EXPECT_TRUE(controller->onScreenSelectionMenuShowing());
    controller->hideOnScreenSelectionMenu(true);
    // One opening and one closing were reported, so the two refused presses before them told the
    // screen nothing.
    EXPECT_EQ(screen.menuChanges, (std::vector<bool>{true, false}));
    // The same with a finger held on it in the window.
    window->touchDown(1, onIt);
    // The finger stays down without moving for 0.6 s of the virtual clock, long enough for the
    // window's own recognition of a long press to reach the controller.
    fnd::RunLoop::main().runFor(0.6);
    EXPECT_TRUE(controller->onScreenSelectionMenuShowing());
    window->touchUp(1, onIt);
    controller->hideOnScreenSelectionMenu(true);

    // Away from it, with the key on, the selection is centred again.
    controller->setDisplayCenterLon_lat(chart()->mechanics().getDisplayCenterLon() + 0.3,
                                        chart()->mechanics().getDisplayCenterLat());
    // Unlocked on purpose: the lock found at the end can then come from the press alone.
    chart()->setSelectedObjectLocked(false);
    controller->handleLongPress({20, 20}, 1, true);
    EXPECT_FALSE(controller->onScreenSelectionMenuShowing());
    EXPECT_TRUE(chart()->selectedObjectLocked());
}

TEST_F(OrbitAndSelection, CentringInCompassModePointsInsteadOfMoving)
{
    controller->setMotionManager(&compass);
    controller->toggleCompassOrGyro(true);
    const double lon = chart()->mechanics().getDisplayCenterLon();
    select(kMars);
    controller->centerSelectedObject();
    EXPECT_EQ(chart()->screen().showSelectionPointer, 1);
    // Compared exactly and not within a tolerance, since in compass mode the centring command must
    // leave the view where the device points and show a pointer to the selection instead.
    EXPECT_EQ(chart()->mechanics().getDisplayCenterLon(), lon);
    EXPECT_FALSE(view->panningInProgress());
    // Stopping the mode takes the pointer away.
    controller->stopCompassOrGyro();
    EXPECT_EQ(chart()->screen().showSelectionPointer, 0);
}

TEST_F(OrbitAndSelection, ABuiltInListIsHighlightedAndSteppedThrough)
{
    controller->highlightList("Sun & Planets");
    EXPECT_EQ(fnd::UserDefaults::standard().stringForKey("HighlightedListName").value_or(""), "Sun & Planets");
    const int n = chart()->highlightedCount();
    ASSERT_GE(n, 9);
    // The names are searched and not compared by position, so the test does not depend on the
    // order of the built-in list.
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(chart()->highlightedObjectID(i).name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Jupiter"), names.end());
    EXPECT_FALSE(controller->currentListButtonHidden());
    // "Show List" opens the built-in list's screen; its title is the list's name.
    EXPECT_EQ(controller->highlightedListTitle(), "Sun & Planets");
    controller->showCurrentList();
    EXPECT_EQ(screen.opened, std::vector<std::string>{"objectList"});
    screen.opened.clear();

    // The Moon is not in the list.
    select(kMoon);
    // In a built-in list the selection must be an entry for the step to have a starting point;
    // otherwise an alert is shown and the selection stays. The Coview list, tested further down,
    // starts from its first entry instead.
    controller->selectNextObjectInHighlightedList();
    ASSERT_EQ(screen.alerts.size(), 1u);
    EXPECT_EQ(screen.alerts[0], "Select Next Object|The currently selected object is not in the highlighted list.");

    // In orbit every object counts as above the horizon: the next entry is taken.
    const SkyObjectID mars = sky.bodyID(kMars);
    chart()->setSelectedObject(&mars);
    // Without animation this puts the chart in orbit around Mars before it returns. Orbit takes
    // the horizon out of the test, since at this date some entries could be below it and be passed
    // over.
    view->startPanToSelectedObject_withAnimation(&mars, false);
    ASSERT_TRUE(chart()->isInOrbitMode());
    EXPECT_TRUE(controller->currentListButtonHidden());
    // Copies of the first two entries: the step from index 0 must end at index 1.
    const SkyObjectID first = chart()->highlightedObjectID(0), second = chart()->highlightedObjectID(1);
    chart()->setSelectedObject(&first);
    controller->selectNextObjectInHighlightedList();
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &second));

    // "Surprise Me" whose every draw is the selection changes nothing.
    controller->setRandomSource([] { return 1; });
    // The source gives 1 at each draw, and index 1 is the selection itself. The search for a
    // different entry therefore has to give up after a limited number of draws instead of waiting
    // for another value.
    controller->surpriseMeInHighlightedList();
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &second));
    controller->setRandomSource([] { return 2; });
    // A draw of 2 is the entry at index 2, which differs from the selection and is taken.
    controller->surpriseMeInHighlightedList();
    const SkyObjectID third = chart()->highlightedObjectID(2);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &third));

    // Removes the stored name along with the highlight; a name left in the defaults would still
    // announce a highlighted list.
    controller->unhighlightList();
    EXPECT_EQ(chart()->highlightedCount(), 0);
    EXPECT_FALSE(fnd::UserDefaults::standard().stringForKey("HighlightedListName").has_value());
    EXPECT_TRUE(controller->currentListButtonHidden());
}

TEST_F(OrbitAndSelection, AUserListIsHighlightedTheSelectionAddedAndANewObservationStarted)
{
    // Needed before any record is made: the record classes must be known to create lists and
    // observations, and the catalogue gives the objects their names.
    app::RegisterObservingRecordClasses();
    app::SkyDatabaseCatalogue::installFor(sky.database());
    app::UserProfile& profile = app::UserProfile::userProfile();
    auto& lists = profile.collectionForKey("observingLists");
    // The profile is shared by the whole process, so its lists are emptied here and again at the
    // end.
    lists.clear();
    auto list = app::ObservingList::create();
    list->setTitle("Tonight");
    // The cast gives both elements the type uint16_t; with a plain 5 the braced list would mix two
    // types and not compile.
    for (uint16_t index : {kMars, uint16_t(5)}) {
        const SkyObjectID body = id(index);
        list->addSkyObjectID_saveImmediately(&body, false);
    }
    lists.push_back(list);

    // The list is found by its list name, not by its title, and has to be in the profile already.
    // A name that no list there has highlights nothing, as "gone.skylist" shows below.
    controller->highlightList(list->listName());
    EXPECT_EQ(controller->highlightedObservingList(), list);
    EXPECT_EQ(chart()->highlightedCount(), 2);
    EXPECT_EQ(controller->highlightedListTitle(), "Tonight");
    controller->showCurrentList();
    EXPECT_EQ(screen.opened, std::vector<std::string>{"observingList"});
    screen.opened.clear();
    // The objects resolve in the sky database and carry its names for validation.
    const std::optional<app::SkyObjectCatalogue::Names> names = app::SkyObjectCatalogue::installed()->names(id(6));
    ASSERT_TRUE(names);
    EXPECT_EQ(names->commonNames, "Saturn");

    // Saturn goes in once; the highlight follows the list.
    select(6);
    // Returns whether the object was added. The second call finds Saturn already there and returns
    // false, leaving the count at 3; as neither call is silent, both tell the user what happened.
    EXPECT_TRUE(controller->addCurrentSelectionToObservingList_silent(*list, false));
    EXPECT_EQ(chart()->highlightedCount(), 3);
    EXPECT_FALSE(controller->addCurrentSelectionToObservingList_silent(*list, false));
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(screen.messages,
              (std::vector<std::string>{
                  "Object Added to List|The object \"Saturn\" was added to the observing list \"Tonight\".",
                  "Object Already in List|The object \"Saturn\" is already in the observing list \"Tonight\"."}));

    // A new observation of the selection: at the chart's date, in the highlighted list that holds it.
    const std::shared_ptr<app::SkyObjectObservation> made =
        controller->createNewObservationFor(app::SkyObjectDictionary::initWithSkyObjectID(id(6)));
    // The record exists as soon as the call returns; nothing has been stored yet. Storing goes
    // through createNewObservation below, which answers later.
    ASSERT_TRUE(made);
    EXPECT_DOUBLE_EQ(made->beginJD(), kJD);
    EXPECT_TRUE(app::records::PointsTo(made->objectForKey("observingList"), *list));
    // Stored in the local store, the observation opens its editor; without a store the failure
    // is shown with its reason and nothing opens.
    const auto store = [&] {
        // Turns the answer by callback into a return value: the main loop runs until the callback
        // has come, for at most 30 s of its clock. A failed attempt gives null.
        bool finished = false;
        std::shared_ptr<app::SkyObjectObservation> stored;
        controller->createNewObservation([&](std::shared_ptr<app::SkyObjectObservation> o) {
            stored = std::move(o);
            finished = true;
        });
        fnd::RunLoop::main().runUntil([&] { return finished; }, 30);
        return stored;
    };
    // An empty configuration has neither a server nor a local store, so there is nowhere to keep
    // the observation. The failure must raise an alert and leave the editor closed.
    cloud::Client::configure(cloud::Client::Configuration{});
    EXPECT_FALSE(store());
    ASSERT_FALSE(screen.alerts.empty());
    EXPECT_EQ(screen.alerts.back().rfind("Could Not Create Observation For Saturn|", 0), 0u);
    EXPECT_TRUE(screen.opened.empty());

    cloud::Client::Configuration local;
    local.server = "http://127.0.0.1:9/1/";
    // Each of the three tests that store records names a database file of its own in the
    // preferences folder, so they do not find one another's records.
    local.localDatastorePath = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "observations-test.sqlite");
    cloud::Client::configure(local);
    profile.setParseServerConnected(false);
    // Remembered because the failed attempt has already left an alert; an unchanged count shows
    // that the successful one added none.
    const size_t alerts = screen.alerts.size();
    const std::shared_ptr<app::SkyObjectObservation> stored = store();
    ASSERT_TRUE(stored);
    EXPECT_EQ(screen.alerts.size(), alerts);
    EXPECT_EQ(screen.opened, std::vector<std::string>{"observation"});
    const auto& observations = app::records::Observations(profile);
    // Compares the pointers: the profile must hold the very record that was handed to the
    // callback, not a copy of it.
    EXPECT_NE(std::find(observations.begin(), observations.end(), stored), observations.end());
    EXPECT_TRUE(stored->isSkyObjectDictionaryValid());
    cloud::Client::configure(cloud::Client::Configuration{});

    // A user list that is gone shows nothing and has no title.
    controller->highlightList("gone.skylist");
    EXPECT_EQ(chart()->highlightedCount(), 0);
    EXPECT_EQ(controller->highlightedListTitle(), "");
    // From here on the shared state is put back: the highlight, the profile's lists and
    // observations, and the installed catalogue, which refers to a database that goes with the
    // fixture.
    controller->unhighlightList();
    lists.clear();
    app::records::Observations(profile).clear();
    app::SkyDatabaseCatalogue::installFor(nullptr);
}

// New observations and the observing sessions: an observation joins the user's most recent
// session when it is made within 500 m of the session's site and less than six hours after the
// session's end (which then moves to the observation), and starts an "Untitled Session" otherwise.
TEST_F(OrbitAndSelection, AnObservationJoinsTheRecentSessionAtTheSamePlaceOrStartsANewOne)
{
    app::RegisterObservingRecordClasses();
    app::SkyDatabaseCatalogue::installFor(sky.database());
    app::UserProfile& profile = app::UserProfile::userProfile();
    auto& sites = profile.collectionForKey(app::UserProfile::kObservingSitesKey);
    auto& sessions = profile.collectionForKey(app::UserProfile::kObservingSessionsKey);
    sites.clear();
    sessions.clear();
    cloud::Client::Configuration local;
    local.server = "http://127.0.0.1:9/1/";
    local.localDatastorePath = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "sessions-test.sqlite");
    cloud::Client::configure(local);
    profile.setParseServerConnected(false);
    // Sessions and sites belong to an account: one not yet known to the server, as on a first launch.
    cloud::Client::shared().setCurrentUser(cloud::User::create());

    constexpr double kSiteLat = 48.0, kSiteLon = 11.0;
    // Metres to degrees of latitude on a sphere of the mean Earth radius (6371.0088 km).
    constexpr double kMetresPerDegree = 6371008.8 * M_PI / 180;
    auto home = app::UserObservingSite::create();
    home->initWithLatitudeDegrees_longitudeDegrees_andName(kSiteLat, kSiteLon, "Home");
    sites.push_back(home);
    // Adds a session with the given end to the profile, after those already there. The cast to
    // ObservingSession is valid because the record classes were registered above, so the class
    // name yields that type. Without a site the pointer is left unset, as for a session whose site
    // has not arrived.
    const auto makeSession = [&](double end, const std::shared_ptr<app::ObservingSite>& site) {
        auto session =
            std::static_pointer_cast<app::ObservingSession>(app::ZNPFObject::object(app::ObservingSession::kClassName));
        session->setObject("name", "Evening");
        session->setEndJD(end);
        if (site) session->setPointer("site", site);
        sessions.push_back(session);
        return session;
    };
    // Makes an observation of Saturn at the given date and distance north of the site. The chart's
    // date and place have to be set first, since the observation takes them from there. Moving
    // along the meridian makes the distance on the sphere equal to northMetres.
    const auto observeAt = [&](double northMetres, double jd) {
        chart()->setJulianDate(jd);
        // One degree of latitude is 6371008.8 * pi / 180 = 111195.08 m, so 495 m is 0.004452
        // degrees and 505 m is 0.004542, on either side of the 0.004497 that make 500 m.
        chart()->setLocation(kSiteLon * kDegree, (kSiteLat + northMetres / kMetresPerDegree) * kDegree, 500);
        return controller->createNewObservationFor_observingList(app::SkyObjectDictionary::initWithSkyObjectID(id(6)),
                                                                 nullptr);
    };
    // Julian dates count days, so an hour is 1/24 and a minute 1/1440.
    constexpr double kHour = 1.0 / 24, kMinute = kHour / 60;
    struct Case {
        const char* what;
        double northMetres, afterEnd;
        bool joins;
    };
    // The rows test one limit at a time: 495 m and 505 m with an hour passed, then 359 and 361
    // minutes at no distance. In days the latter are 0.25 - 0.000694 and 0.25 + 0.000694. An
    // observation at the very end of the session still joins it.
    const Case cases[] = {
        {"495 m away, an hour later", 495, kHour, true},
        {"505 m away, an hour later", 505, kHour, false},
        {"at the site, 5 h 59 min later", 0, 6 * kHour - kMinute, true},
        {"at the site, 6 h 1 min later", 0, 6 * kHour + kMinute, false},
        {"at the site, at the session's end", 0, 0, true},
        {"100 km away, an hour later", 100000, kHour, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A session that is joined gets a new end and one that is refused gains a neighbour, so
        // each row starts again with a single session ending at kJD.
        sessions.clear();
        const auto session = makeSession(kJD, home);
        const double jd = kJD + c.afterEnd;
        const std::shared_ptr<app::SkyObjectObservation> made = observeAt(c.northMetres, jd);
        ASSERT_TRUE(made);
        EXPECT_DOUBLE_EQ(made->beginJD(), jd);
        if (c.joins) {
            EXPECT_TRUE(app::records::PointsTo(made->objectForKey("session"), *session));
            EXPECT_DOUBLE_EQ(session->endJD(), jd);
            EXPECT_EQ(sessions.size(), 1u);
            continue;
        }
        // A session that was not joined keeps its end.
        EXPECT_DOUBLE_EQ(session->endJD(), kJD);
        // A new session is stored at the chart's time and place; the observation is attached to
        // it once it is stored.
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return !made->hasNoSession(); }, 30));
        // The new session was added after the old one, so it is the last of the two.
        ASSERT_EQ(sessions.size(), 2u);
        auto fresh = std::dynamic_pointer_cast<app::ObservingSession>(sessions.back());
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->objectForKey("name"), "Untitled Session");
        EXPECT_DOUBLE_EQ(fresh->endJD(), jd);
        EXPECT_TRUE(app::records::PointsTo(made->objectForKey("session"), *fresh));
        // The next observation an hour later at the same place joins the new session once its
        // site is known.
        ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return fresh->site(profile) != nullptr; }, 30));
        // Without the site there would be nothing to measure the distance from, hence the wait
        // above. This observation is at the new session's place and an hour after its end, so it
        // joins and moves the end once more.
        const std::shared_ptr<app::SkyObjectObservation> next = observeAt(c.northMetres, jd + kHour);
        EXPECT_TRUE(app::records::PointsTo(next->objectForKey("session"), *fresh));
        EXPECT_DOUBLE_EQ(fresh->endJD(), jd + kHour);
    }

    // The most recent session: the latest end at or before the chart's date; equal ends keep the
    // first; deleted sessions and those ending at Julian date 0 never count.
    sessions.clear();
    // Set again because observeAt has moved the chart's date; the sessions below are placed around
    // kJD.
    chart()->setJulianDate(kJD);
    EXPECT_EQ(controller->mostRecentSession(), nullptr);
    makeSession(0, home);
    EXPECT_EQ(controller->mostRecentSession(), nullptr);
    const auto first = makeSession(kJD - 1, home);
    makeSession(kJD - 1, home);
    // Ends one minute after the chart's date and must be passed over, although it is closer to it
    // than the two that ended a day before.
    makeSession(kJD + kMinute, home);
    EXPECT_EQ(controller->mostRecentSession(), first);
    // Ends an hour before the chart's date, later than the first session's day before, so it would
    // be chosen if it were not marked as deleted.
    const auto deleted = makeSession(kJD - kHour, home);
    deleted->setObject("deleted", true);
    EXPECT_EQ(controller->mostRecentSession(), first);
    // A session whose site has not arrived takes no observation.
    sessions.clear();
    // Time and place would both fit, one minute after the end and at no distance, so the missing
    // site is the one reason left for not joining.
    const auto siteless = makeSession(kJD, nullptr);
    const std::shared_ptr<app::SkyObjectObservation> alone = observeAt(0, kJD + kMinute);
    EXPECT_FALSE(app::records::PointsTo(alone->objectForKey("session"), *siteless));
    EXPECT_DOUBLE_EQ(siteless->endJD(), kJD);
    // Lets the new session that this observation starts be stored before the client loses its
    // local store below.
    fnd::RunLoop::main().runUntil([&] { return !alone->hasNoSession(); }, 30);

    cloud::Client::configure(cloud::Client::Configuration{});
    sessions.clear();
    sites.clear();
    app::records::Observations(profile).clear();
    app::SkyDatabaseCatalogue::installFor(nullptr);
}

// The list of what others observe: while the profile holds the statistics its objects are
// highlighted with their observer counts as badges, "Select Next Object" walks it cyclically, and
// without statistics the highlight goes.
TEST_F(OrbitAndSelection, TheCoviewListShowsWhatOthersObserveWithTheirCounts)
{
    app::RegisterObservingRecordClasses();
    app::SkyDatabaseCatalogue::installFor(sky.database());
    app::UserProfile& profile = app::UserProfile::userProfile();
    profile.setParseServerConnected(true);
    // As in the program, the profile shows each new version through the chart screen's source.
    profile.setObservingStatusSource(
        std::make_shared<app::ChartObservingStatusSource>(*chart(), nullptr, controller.get()));
    fnd::UserDefaults::standard().removeObjectForKey("CoviewShowLabels");
    // Builds statistics from pairs of body index and observer count and hands them to the profile,
    // which shows them through the source set above. An entry is the object's own dictionary with
    // the count added, and the count is text, not a number.
    const auto statisticsOf = [&](std::vector<std::pair<uint16_t, const char*>> counts) {
        auto statistics = std::make_shared<app::ObservingStatusStatistics>();
        nlohmann::json active = nlohmann::json::array();
        for (auto [index, count] : counts) {
            nlohmann::json dict = app::SkyObjectDictionary::initWithSkyObjectID(id(index))->parseDict();
            dict["observerCount"] = count;
            active.push_back(dict);
        }
        statistics->setObject("activeObservations", active);
        app::ObservingStatusStatistics::updateObservingStatusStatistics(profile, statistics);
    };
    statisticsOf({{kMars, "3"}, {5, "0"}, {6, "12"}});
    controller->highlightList(app::ChartViewController::kCoviewListName);
    // The entry with the count "0" is highlighted and labelled like the others, and the highlight
    // keeps the order of the statistics, so index 2 is Saturn.
    EXPECT_EQ(chart()->highlightedCount(), 3);
    EXPECT_EQ(chart()->highlightLabelCount(), 3);
    EXPECT_TRUE(chart()->showHighlightBadges());
    EXPECT_EQ(chart()->highlightedObjectID(2).name, std::string("Saturn"));
    // The labels follow "CoviewShowLabels", written on when absent.
    EXPECT_TRUE(fnd::UserDefaults::standard().boolForKey("CoviewShowLabels"));
    EXPECT_EQ(chart()->document().showHighlightedObjectLabels, 1);
    fnd::UserDefaults::standard().setBool("CoviewShowLabels", false);
    // A change of the setting alone is not what is tested here: the labels are checked after the
    // list has been refreshed.
    controller->refreshHighlightedList();
    EXPECT_EQ(chart()->document().showHighlightedObjectLabels, 0);
    EXPECT_TRUE(controller->currentListButtonHidden());

    // In orbit every object is above the horizon: the walk goes on after the selection's entry,
    // cyclically, and after the first entry when the selection is not among them.
    const SkyObjectID mars = id(kMars);
    chart()->setSelectedObject(&mars);
    view->startPanToSelectedObject_withAnimation(&mars, false);
    ASSERT_TRUE(chart()->isInOrbitMode());
    // The entries are Mars, 5, 6. From Mars the walk goes to 5, and from 6, the last, back to
    // Mars. The Moon is not an entry and counts as if the first one were selected, which also
    // leads to 5.
    const struct {
        uint16_t from, to;
    } steps[] = {{kMars, 5}, {6, kMars}, {kMoon, 5}};
    for (auto step : steps) {
        select(step.from);
        controller->selectNextObjectInHighlightedList();
        const SkyObjectID expected = id(step.to);
        EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &expected)) << step.from;
    }
    EXPECT_TRUE(screen.alerts.empty());
    // Fewer than two objects: nothing to step to.
    statisticsOf({{kMars, "3"}});
    // The highlight has followed the new statistics without another call of highlightList, from
    // three objects to one.
    EXPECT_EQ(chart()->highlightedCount(), 1);
    controller->selectNextObjectInHighlightedList();
    ASSERT_EQ(screen.alerts.size(), 1u);
    EXPECT_EQ(screen.alerts[0], "|There are no other non-observed objects above the horizon.");

    // Following ended: the list is no longer highlighted.
    profile.stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    // With the statistics gone from the profile, the update finds nothing to show and drops both
    // the highlight and the list's name.
    controller->updateUIForObservingStatusStatistics();
    EXPECT_EQ(controller->highlightedListName(), "");
    EXPECT_EQ(chart()->highlightedCount(), 0);
    fnd::UserDefaults::standard().removeObjectForKey("CoviewShowLabels");
    // The source was given this fixture's chart and controller, while the profile outlives them,
    // so it must let go of the source before TearDown destroys them.
    profile.setObservingStatusSource(nullptr);
    profile.setParseServerConnected(false);
    app::SkyDatabaseCatalogue::installFor(nullptr);
}

}  // namespace

// "Center Most Popular" picks the entry with the most observers (the first of equals, never one
// the catalogues lack), and "Make into list" saves the statistics' objects as one list, reported
// once.
TEST_F(OrbitAndSelection, TheMostObservedObjectIsCentredAndTheCoviewObjectsMadeIntoAList)
{
    app::RegisterObservingRecordClasses();
    app::SkyDatabaseCatalogue::installFor(sky.database());
    app::UserProfile& profile = app::UserProfile::userProfile();
    auto& lists = profile.collectionForKey("observingLists");
    lists.clear();
    cloud::Client::Configuration local;
    local.server = "http://127.0.0.1:9/1/";
    // A local store is set up because "Make into list" has to save its list somewhere, with the
    // server not connected.
    local.localDatastorePath = fnd::Paths::join(fnd::Paths::preferencesDirectory(), "coview-list-test.sqlite");
    cloud::Client::configure(local);
    profile.setParseServerConnected(false);
    cloud::Client::shared().setCurrentUser(cloud::User::create());

    // In orbit every object is above the horizon, so the counts alone decide.
    const SkyObjectID mars = id(kMars);
    chart()->setSelectedObject(&mars);
    view->startPanToSelectedObject_withAnimation(&mars, false);
    ASSERT_TRUE(chart()->isInOrbitMode());
    SkyObjectID gone = id(kMars);
    // Mars's ID with the index of a record the catalogue does not hold, so the object cannot be
    // found there.
    gone.index = 500;
    // Like the entries made by statisticsOf in the test above, but from a whole ID, so that the
    // missing object can be described as well.
    const auto entry = [](const SkyObjectID& body, const char* count) {
        nlohmann::json dict = app::SkyObjectDictionary::initWithSkyObjectID(body)->parseDict();
        dict["observerCount"] = count;
        return dict;
    };
    // The expected choices: 9 beats 2 and 4; of the two entries with 7 the earlier one wins, not
    // the later; and the 40 observers of the missing object do not count, so Saturn is taken with
    // 3.
    const struct {
        const char* name;
        nlohmann::json active;
        uint16_t selected;
    } cases[] = {
        {"most observed", {entry(id(5), "2"), entry(id(6), "9"), entry(id(kMars), "4")}, 6},
        {"first of equals", {entry(id(kMars), "1"), entry(id(5), "7"), entry(id(6), "7")}, 5},
        {"not in the catalogues", {entry(gone, "40"), entry(id(6), "3")}, 6},
    };
    for (const auto& c : cases) {
        auto statistics = std::make_shared<app::ObservingStatusStatistics>();
        statistics->setObject("activeObservations", c.active);
        app::ObservingStatusStatistics::updateObservingStatusStatistics(profile, statistics);
        controller->highlightList(app::ChartViewController::kCoviewListName);
        // The Moon is in none of the statistics, so the selection checked below cannot be left
        // over from the row before.
        select(kMoon);
        controller->selectMostPopularCoviewObject();
        const SkyObjectID expected = id(c.selected);
        EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &expected)) << c.name;
    }
    // Only the Coview list's objects are centred that way.
    controller->unhighlightList();
    // The profile still holds the last statistics at this point, so it is the missing highlight
    // that keeps the command from changing the selection.
    select(kMoon);
    controller->selectMostPopularCoviewObject();
    const SkyObjectID moon = id(kMoon);
    EXPECT_TRUE(SkyObjectIDsEqual(&chart()->selectedObjectID(), &moon));

    screen.alerts.clear();
    controller->makeCoviewIntoObservingList();
    fnd::RunLoop::main().runUntil([&] { return !screen.alerts.empty(); }, 30);
    // The loop runs on for another second after the first alert, so that a second report of the
    // same list would arrive before the count is checked.
    fnd::RunLoop::main().runFor(1);
    ASSERT_EQ(screen.alerts.size(), 1u);
    EXPECT_EQ(screen.alerts[0].rfind("Observing List Created|The observing list \"Coview Objects On ", 0), 0u)
        << screen.alerts[0];
    ASSERT_EQ(lists.size(), 1u);
    auto made = std::dynamic_pointer_cast<app::ObservingList>(lists.front());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title().rfind("Coview Objects On ", 0), 0u);
    // The list takes both entries, including the object that the catalogues lack and that centring
    // passed over.
    EXPECT_EQ(made->count(), 2) << "the last statistics' two objects";

    lists.clear();
    cloud::Client::configure(cloud::Client::Configuration{});
    profile.stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    app::SkyDatabaseCatalogue::installFor(nullptr);
}
