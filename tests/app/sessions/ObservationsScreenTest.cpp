// The observations screen over records placed in the profile, without a server: what each
// configuration lists, the stored filter and an unknown stored sort, the empty footer after the
// last row is deleted, and an unresolved object listed in orange and refused with its alert.
#include "ChartModel.h"
#include "InfoScreens.h"
#include "RecordsFixture.h"

#include "QtTestApplication.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <ObservationsViewController.h>
#include <ObservingSession.h>
#include <RunLoop.h>
#include <SkyObjectObservation.h>
#include <UserDefaults.h>

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace recordstest;
using app::UserProfile;
using app::ZNPFObject;
using sessions::ObservationsViewController;

namespace {

// Places observation records straight into the shared user profile, builds the observations screen
// over them and compares its rows, title, create button and empty footer with what the records
// call for. The profile, the user defaults and the cloud client's configuration are shared by the
// whole process, so SetUp brings them to a known state before a test adds anything. A test first
// adds its records and writes the stored sort and filter, and only then constructs the screen.
// Rows are compared by record identity and order, so the order in which records are added matters.
class ObservationsScreenTest : public RecordsTestBase {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is constructed, and the tests
        // below construct screens.
        appfixture::QtTestApplication();
        RecordsTestBase::SetUp();
        profile().collectionForKey("observingSessions").clear();
        // The defaults outlast a test: the first one ends with sort 7 stored. Writing both values
        // here keeps the tests independent of the order they run in.
        stored(0, false);
        // Records are only pinned: no server answers.
        cloud::Client::Configuration c;
        // A loopback address, so a save that tries the server does not leave the machine.
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        cloud::Client::configure(c);
        profile().setParseServerConnected(false);
    }
    void TearDown() override
    {
        profile().collectionForKey("observingSessions").clear();
        RecordsTestBase::TearDown();
    }
    static void stored(long long sort, bool onlyWithSession)
    {
        fnd::UserDefaults::standard().setInteger(sessions::kObservationsSortKey, sort);
        fnd::UserDefaults::standard().setBool(sessions::kObservationsFilterKey, onlyWithSession);
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }
    // Adds a record to the end of the profile's list and hands back the same pointer, so a test
    // can look for that very record on the screen. A null session leaves the pointer unset, which
    // is what an unconfigured screen lists. The file argument is only compared with kMissingFile;
    // with another value the dictionary comes from entry(star).
    static app::SkyObjectObservation::Ptr observation(const ZNPFObject::Ptr& session, uint16_t star, double jd,
                                                      uint16_t file = 2)
    {
        auto observation = std::make_shared<app::SkyObjectObservation>();
        nlohmann::json dict = entry(star)->parseDict();
        // An object of a file that holds nothing, under a name no catalogue knows.
        if (file == kMissingFile)
            dict = {{"file", "999"},
                    {"region", "7"},
                    {"index", std::to_string(star)},
                    {"name", "Lost Nebula"},
                    {"commonNames", "Lost Nebula"},
                    {"type", "1"}};
        observation->setSkyObjectDictionary(app::SkyObjectDictionary::initWithParseDict(dict));
        if (session) observation->setPointer("session", session);
        observation->setBeginJD(jd);
        app::records::Observations(profile()).push_back(observation);
        return observation;
    }
    // The plain pointers own nothing; they serve to compare identity and order while the profile
    // or the test holds the records.
    static std::vector<const ZNPFObject*> listed(const ObservationsViewController& screen)
    {
        std::vector<const ZNPFObject*> out;
        for (const auto& r : screen.observations()) out.push_back(r.get());
        return out;
    }
    // The chart model the screens are handed (no chart: nothing to refresh or select).
    app::ChartModel model;
    // The model is a fixture member, so it outlives the screens, which are locals of the test
    // bodies.
    info::InfoContext context() { return {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}; }
};

TEST_F(ObservationsScreenTest, ConfigurationsStoredFilterAndUnknownSort)
{
    ZNPFObject::Ptr night = ZNPFObject::object(app::ObservingSession::kClassName);
    night->setObject("name", "Night");
    profile().collectionForKey("observingSessions").push_back(night);
    // Added in the order .1, .9, .5, which is neither rising nor falling by start. The profile's
    // order can therefore be told apart from a sort by start.
    auto first = observation(nullptr, 1, 2460000.1);
    auto inNight = observation(night, 2, 2460000.9);
    auto last = observation(nullptr, 3, 2460000.5);

    {
        ObservationsViewController screen(context(), app::UserProfile::userProfile());
        // The record in a session has the latest start, .9, yet is left out because nothing is
        // configured; of the other two, .5 comes before .1.
        EXPECT_EQ(listed(screen), (std::vector<const ZNPFObject*>{last.get(), first.get()})) << "latest start first";
        EXPECT_EQ(screen.windowTitle(), "2 Observations");
        // This screen has not been shown, so isVisible() would be false whatever the button's
        // state. isVisibleTo() asks whether it would appear along with the screen.
        EXPECT_TRUE(screen.createObservationButton()->isVisibleTo(&screen));
        EXPECT_EQ(screen.filterButton()->iconText(), "Filter & Sort");
    }
    {
        ObservationsViewController screen(context(), app::UserProfile::userProfile());
        screen.setConfiguration({std::nullopt, nullptr, night, false});
        EXPECT_EQ(listed(screen), (std::vector<const ZNPFObject*>{inNight.get()}));
        EXPECT_EQ(screen.windowTitle(), "1 Observation");
        EXPECT_FALSE(screen.createObservationButton()->isVisibleTo(&screen)) << "no create in session mode";
        // Nor after an edit: leaving edit mode does not bring it back.
        screen.setEditing(true);
        screen.setEditing(false);
        EXPECT_FALSE(screen.createObservationButton()->isVisibleTo(&screen)) << "no create after an edit";
    }
    // Only those with a session, on a screen that lists those without: nothing, and the footer.
    stored(0, true);
    {
        // The unconfigured screen gathers the two records without a session, and the stored filter
        // then drops both for lacking one.
        ObservationsViewController screen(context(), app::UserProfile::userProfile());
        screen.show();
        EXPECT_TRUE(screen.observations().empty());
        EXPECT_TRUE(screen.emptyFooter()->isVisible());
        EXPECT_EQ(screen.emptyFooter()->text(), "There are no observations");
    }
    // A sort the screen does not know keeps the profile's order.
    stored(7, false);
    ObservationsViewController screen(context(), app::UserProfile::userProfile());
    screen.show();
    screen.setConfiguration({std::nullopt, nullptr, nullptr, true});
    // By start the order would be .9, .5, .1; the profile's order .1, .9, .5 shows that sort 7
    // moved nothing.
    EXPECT_EQ(listed(screen), (std::vector<const ZNPFObject*>{first.get(), inNight.get(), last.get()}));
    // White space only lists all.
    screen.searchField()->setText(" \t ");
    EXPECT_EQ(screen.observations().size(), 3u);
}

TEST_F(ObservationsScreenTest, DeletingTheLastRowShowsTheEmptyFooter)
{
    observation(nullptr, 1, 2460000.1);
    ObservationsViewController screen(context(), app::UserProfile::userProfile());
    screen.show();
    ASSERT_EQ(screen.mainTable()->model()->rowCount(), 1);
    EXPECT_FALSE(screen.emptyFooter()->isVisible());
    screen.tableView_commitEditingStyle_forRowAtIndexPath(0);
    // The test waits for the list to become empty and does not count on the deletion being
    // finished when the call above returns.
    ASSERT_TRUE(cloudtest::waitFor([&] { return screen.observations().empty(); }));
    EXPECT_EQ(screen.mainTable()->model()->rowCount(), 0);
    EXPECT_TRUE(screen.emptyFooter()->isVisible());
    EXPECT_EQ(screen.windowTitle(), "0 Observations");
}

TEST_F(ObservationsScreenTest, AnUnresolvedObjectIsOrangeAndRefused)
{
    observation(nullptr, 5, 2460000.1, kMissingFile);
    ObservationsViewController screen(context(), app::UserProfile::userProfile());
    bool opened = false;
    // The opener is static and so shared by all screens. This one only notes that it was called;
    // it refers to a local variable, so it has to be taken out again before the test ends.
    ObservationsViewController::setObservationOpener([&](auto*, auto&) {
        opened = true;
        return nullptr;
    });
    screen.show();
    const QModelIndex row = screen.mainTable()->model()->index(0, 0);
    EXPECT_EQ(row.data().toString(), "[Unrecognized] Lost Nebula");
    EXPECT_EQ(row.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 165, 0));
    screen.tableView_didSelectRowAtIndexPath(0);
    EXPECT_FALSE(opened);
    // Gives the run loop one turn before the alert is read.
    fnd::RunLoop::main().runFor(0);
    EXPECT_EQ(alerttest::TakeAlert().first, "Unrecognized Object");
    ObservationsViewController::setObservationOpener(nullptr);
}

}  // namespace
