// The sessions screens against the real object server, with the test as a second client reading
// and writing the same records over REST: a session made on the sessions screen opens its editor
// half a second later and is saved once when the editor goes, a peer's later change is not
// overwritten by leaving the editor again, and a session that an observation uses is not deleted.
// An observation filled in on its editor (session, list, equipment, conditions, times, comments)
// reaches a second device with every field and every reference as it was saved. Observations made
// on the chart join the latest session within 500 m and 6 h, else start one, and open their editor.
#include "ChartModel.h"
#include "InfoScreens.h"
#include "MissingPeer.h"
#include "RecordsFixture.h"

#include "AppBridge.h"
#include "ChartFixtures.h"
#include "CloudRest.h"
#include "QtTestApplication.h"
#include "ShownScreen.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <ChartView.h>
#include <ChartViewController.h>
#include <CSkyChart.h>
#include <InfoScreens.h>
#include <KVTableViewCell.h>
#include <KVTextField.h>
#include <KVTextView.h>
#include <ObservationViewController.h>
#include <ObservingSession.h>
#include <ObservingSessionsViewController.h>
#include <ObservingSessionViewController.h>
#include <RunLoop.h>
#include <ScreenDirectory.h>
#include <SessionScreens.h>
#include <SkyConstants.h>
#include <SkyDatabaseCatalogue.h>
#include <SkyObjectObservation.h>
#include <UserDefaults.h>
#include <UserEquipment.h>
#include <UserProfile.h>
#include <Window.h>

#include <QApplication>
#include <QLabel>
#include <QListView>

#include <map>
#include <tuple>

using namespace recordstest;
using app::UserProfile;
using app::ZNPFObject;
using sessions::ObservingSessionsViewController;
using sessions::ObservingSessionViewController;

namespace {

class SessionsServerTest : public ServerRecordsTestBase {
protected:
    void SetUp() override
    {
        appfixture::QtTestApplication();
        ServerRecordsTestBase::SetUp();
        for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
        // New sessions are made at this place and time (no chart in this test).
        app::ObservingSession::setChartPlaceProvider([] {
            app::ObservingSession::ChartPlace place;
            place.julianDate = 2460000.75;
            place.latitude = 51.5;
            place.longitude = -0.1;
            place.locationName = "Test Field";
            return std::optional(place);
        });
    }
    void TearDown() override
    {
        app::ObservingSession::setChartPlaceProvider(nullptr);
        ObservingSessionsViewController::setSessionEditorOpener(nullptr);
        for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
        RecordsTestBase::TearDown();
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }
    // The session as the second client reads it from the server.
    nlohmann::json peerRead(const ZNPFObject& session) const
    {
        return rest_.send("GET", "classes/ObservingSession/" + session.objectId(), nullptr, user_->sessionToken()).body;
    }
    cloudtest::Rest rest_;
    // The chart model the screens are handed (no chart: nothing to refresh or select).
    app::ChartModel model;
    info::InfoContext context() { return {model, app::UserProfile::userProfile(), fnd::UserDefaults::standard()}; }
};

TEST_F(SessionsServerTest, ANewSessionOpensItsEditorAndIsSavedOnceWhenItGoes)
{
    ObservingSessionsViewController screen(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
    screen.show();
    ObservingSessionViewController* editor = nullptr;
    ObservingSessionsViewController::setSessionEditorOpener([&](QWidget*, const ZNPFObject::Ptr& session) {
        editor = new ObservingSessionViewController(model, app::UserProfile::userProfile(), session);
        return editor;
    });
    screen.createSessionTouched();
    ASSERT_TRUE(cloudtest::waitFor([&] { return screen.observingSessions().size() == 1; }));
    EXPECT_EQ(editor, nullptr) << "the editor comes half a second after the session";
    ASSERT_TRUE(cloudtest::waitFor([&] { return editor != nullptr; }));
    std::unique_ptr<ObservingSessionViewController> owned(editor);
    const ZNPFObject::Ptr session = editor->observingSession();
    EXPECT_EQ(session, screen.observingSessions().front());
    ASSERT_TRUE(cloudtest::waitFor([&] { return !session->objectId().empty(); }));
    EXPECT_TRUE(cloudtest::waitFor([&] { return peerRead(*session).value("name", "") == "Untitled Session"; }));

    editor->show();
    editor->sessionNameTF()->setText("Clear Night");
    editor->hide();
    ASSERT_TRUE(cloudtest::waitFor([&] { return peerRead(*session).value("name", "") == "Clear Night"; }));

    // The peer renames it; the editor shown and left again without a change writes nothing.
    ASSERT_EQ(rest_
                  .send("PUT", "classes/ObservingSession/" + session->objectId(), {{"name", "Peer Name"}},
                        user_->sessionToken())
                  .status,
              200);
    editor->show();
    editor->hide();
    fnd::RunLoop::main().runUntil([] { return false; }, 1);
    EXPECT_EQ(peerRead(*session).value("name", ""), "Peer Name");
}

TEST_F(SessionsServerTest, ASessionUsedByAnObservationIsNotDeleted)
{
    auto session = std::make_shared<app::ObservingSession>();
    session->setObject("name", "Busy Night");
    session->setObject("startJD", 2460000.5);
    ASSERT_TRUE(done([&](auto b) { profile().addObservingSession_withBlock(session, b); }));
    auto observation = std::make_shared<app::SkyObjectObservation>();
    observation->setSkyObjectDictionary(entry(4));
    observation->setBeginJD(2460000.6);
    observation->setPointer("session", session);
    ASSERT_TRUE(done([&](auto b) { app::records::AddRecord(profile(), observation, b); }));

    ObservingSessionsViewController screen(app::UserProfile::userProfile(), fnd::UserDefaults::standard(), nullptr);
    screen.show();
    ASSERT_EQ(screen.mainTable()->model()->rowCount(), 1);
    screen.tableView_commitEditingStyle_forRowAtIndexPath(0);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
    const auto [title, message] = alerttest::TakeAlert();
    EXPECT_EQ(title, "Could Not Delete Observing Session");
    EXPECT_TRUE(message.startsWith("Cannot Delete \u201cBusy Night\u201d. It is still referenced by an Observation"))
        << message.toStdString();
    EXPECT_EQ(screen.mainTable()->model()->rowCount(), 1);
    const nlohmann::json stored = peerRead(*session);
    EXPECT_EQ(stored.value("name", ""), "Busy Night");
    EXPECT_FALSE(stored.value("deleted", false));
}

TEST_F(SessionsServerTest, AnObservationWithItsEquipmentAndListReachesASecondDevice)
{
    // First device: a session, a list holding the object, a telescope and an eyepiece.
    auto session = std::make_shared<app::ObservingSession>();
    session->setObject("name", "Clear Night");
    session->setObject("startJD", 2460000.5);
    ASSERT_TRUE(done([&](auto b) { profile().addObservingSession_withBlock(session, b); }));
    auto list = app::ObservingList::create();
    list->setTitle("Winter");
    list->addSkyObject_saveImmediately(entry(1), false);
    list->addSkyObject_saveImmediately(entry(4), false);
    ASSERT_TRUE(done([&](auto b) { app::records::AddObservingList(profile(), list, b); }));
    std::vector<std::shared_ptr<app::UserEquipment>> items;
    for (const auto& [type, make, name] :
         {std::tuple{"telescope", "Acme", "Refractor 102"}, std::tuple{"eyepiece", "", "Plossl 25"}}) {
        auto item = app::Equipment::createUserEquipmentForType(type);
        item->setMake(make);
        item->setName(name);
        ASSERT_TRUE(done([&](auto b) { app::records::AddEquipment(profile(), item, b); }));
        items.push_back(item);
    }
    auto observation = std::make_shared<app::SkyObjectObservation>();
    observation->setSkyObjectDictionary(entry(4));
    observation->setBeginJD(2460000.6);
    observation->setEndJD(2460000.6);
    ASSERT_TRUE(done([&](auto b) { app::records::AddRecord(profile(), observation, b); }));

    // Filled in on its editor, which saves when it goes (the equipment as it is picked).
    {
        sessions::ObservationViewController editor(context(), app::UserProfile::userProfile(), observation);
        editor.show();
        editor.sessionPicked(session);
        editor.observingListPicked(list);
        for (const auto& item : items) editor.equipmentPicked(item);
        editor.timeDatePicked(false, 2460000.65);
        editor.itemPicked_fromTable(2, nullptr);
        editor.faintestStarTF()->setText("6.2");
        editor.faintestStarDidEndEditing();
        editor.skyQualityTF()->setText("21.35");
        editor.skyQualityDidEndEditing();
        editor.commentsTV()->setPlainText("Dust lane with averted vision.");
        editor.hide();
    }
    ASSERT_TRUE(cloudtest::waitFor([&] { return !observation->isDirty() && !observation->objectId().empty(); }));
    const char* const fields[] = {"beginJD", "endJD", "seeing", "faintestStar", "skyQuality", "comments"};
    std::map<std::string, nlohmann::json> saved;
    for (const char* key : fields) saved[key] = observation->objectForKey(key);
    EXPECT_EQ(saved["seeing"], 2);
    EXPECT_EQ(saved["comments"], "Dust lane with averted vision.");
    const std::string observationId = observation->objectId();

    // Second device: nothing in memory or in its store; the profile pulls everything.
    const std::string name = user_->username();
    cloud::Object::forgetAllInstances();
    clearProfile();
    for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
    session.reset();
    list.reset();
    items.clear();
    observation.reset();
    cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
    bool in = false;
    cloud::User::logInWithUsernameInBackground(
        name, "secret-pw", [&](const cloud::User::Ptr& u, const fnd::Error*) { in = u != nullptr; });
    ASSERT_TRUE(cloudtest::waitFor([&] { return in; }));
    ASSERT_TRUE(done([&](auto b) { profile().loadAndSynchronize_block(true, b); }));

    std::shared_ptr<app::SkyObjectObservation> arrived;
    for (const auto& record : app::records::Observations(profile()))
        if (record->objectId() == observationId) arrived = std::dynamic_pointer_cast<app::SkyObjectObservation>(record);
    ASSERT_TRUE(arrived);
    for (const char* key : fields) EXPECT_EQ(arrived->objectForKey(key), saved[key]) << key;
    ASSERT_TRUE(arrived->skyObjectDictionary());
    EXPECT_TRUE(arrived->skyObjectDictionary()->isEqualToSkyObject(entry(4).get()));

    const auto& sessionsThere = profile().collectionForKey("observingSessions");
    ASSERT_EQ(sessionsThere.size(), 1u);
    EXPECT_EQ(sessionsThere.front()->objectForKey("name"), "Clear Night");
    EXPECT_TRUE(app::records::PointsTo(arrived->objectForKey("session"), *sessionsThere.front()));
    const auto& listsThere = profile().collectionForKey(app::UserProfile::kObservingListsKey);
    ASSERT_EQ(listsThere.size(), 1u);
    auto listThere = std::dynamic_pointer_cast<app::ObservingList>(listsThere.front());
    ASSERT_TRUE(listThere);
    EXPECT_EQ(listThere->title(), "Winter");
    EXPECT_TRUE(listThere->contains(entry(4).get()));
    EXPECT_TRUE(app::records::PointsTo(arrived->objectForKey("observingList"), *listThere));

    // The equipment used is the user's own equipment of this device, with its names.
    const struct {
        const char* type;
        const app::SkyObjectObservation::Items& used;
        std::string shown;
    } equipment[] = {{"telescope", arrived->scopes(), "Acme Refractor 102"},
                     {"eyepiece", arrived->eyepieces(), "Plossl 25"}};
    for (const auto& e : equipment) {
        SCOPED_TRACE(e.type);
        const auto* mine = app::records::ArrayForEquipmentType(profile(), e.type);
        ASSERT_TRUE(mine && mine->size() == 1u);
        ASSERT_EQ(e.used.size(), 1u);
        EXPECT_EQ(e.used.front(), mine->front());
        const std::string make = e.used.front()->make();
        EXPECT_EQ(make.empty() ? e.used.front()->name() : make + " " + e.used.front()->name(), e.shown);
    }
}

// The chart screen's controller over the small solar-system sky on a headless surface, its new
// observations' editors opened by this folder's screens.
class ChartObservationsServerTest : public SessionsServerTest {
protected:
    void SetUp() override
    {
        SessionsServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app::SetExecutablePath(ZENITHARA_SOURCE_DIR "/resources/zenithara");
        ASSERT_TRUE(sky_.ok());
        window_ = ui::Window::createHeadless(400, 300);
        if (!window_) SKIP_MISSING_PEER() << "no OpenGL ES surface";
        view_ = std::make_unique<app::ChartView>(sky_.database(), &window_->surface(), 1.0);
        // The controller makes new sessions at its chart's time and place.
        controller_ = std::make_unique<app::ChartViewController>(view_.get(), app::UserProfile::userProfile(),
                                                                 fnd::UserDefaults::standard());
        controller_->setRealTime(false);
        window_->setRootView(view_.get());
        app::SkyDatabaseCatalogue::installFor(sky_.database());
        model.attach(controller_.get());
        sessions::JoinScreens(app::ScreenDirectory::shared(), context(), app::UserProfile::userProfile());
    }
    void TearDown() override
    {
        sessions::LeaveScreens(app::ScreenDirectory::shared());
        for (QWidget* top : QApplication::topLevelWidgets()) top->deleteLater();
        QApplication::processEvents();
        app::SkyDatabaseCatalogue::installFor(nullptr);
        if (window_) window_->setRootView(nullptr);
        model.attach(nullptr);
        controller_.reset();
        view_.reset();
        SessionsServerTest::TearDown();
    }
    CSkyChart* chart() const { return view_->chart(); }
    // The session an observation points to, as the second client reads it ("" for none).
    std::string storedSessionOf(const ZNPFObject& observation) const
    {
        const nlohmann::json body =
            rest_.send("GET", "classes/SkyObjectObservation/" + observation.objectId(), nullptr, user_->sessionToken())
                .body;
        const nlohmann::json pointer = body.is_object() ? body.value("session", nlohmann::json()) : nlohmann::json();
        return pointer.is_object() ? pointer.value("objectId", "") : "";
    }

    chartfixtures::SkyFolder sky_;
    std::unique_ptr<ui::Window> window_;
    std::unique_ptr<app::ChartView> view_;
    std::unique_ptr<app::ChartViewController> controller_;
};

// The chart's new session is saved when the profile adds it and again when its new site has been
// saved: the two saves overlap, and the session must still be stored once and kept by the profile.
TEST_F(ChartObservationsServerTest, ObservationsJoinTheRecentSessionNearbyElseStartOneAndOpenTheirEditor)
{
    constexpr double kJD = 2461388.5, kHour = 1.0 / 24, kSiteLat = 48.0, kSiteLon = 11.0;
    // Metres to degrees of latitude on a sphere of the mean Earth radius (6371.0088 km).
    constexpr double kMetresPerDegree = 6371008.8 * kDegToRadFull;
    const SkyObjectID mars = sky_.bodyID(4);
    chart()->setSelectedObject(&mars);
    // The chart's new observation of its selection, that far north of the site at that time.
    const auto observeAt = [&](double northMetres, double jd) {
        chart()->setJulianDate(jd);
        chart()->setLocation(kSiteLon * kDegToRadFull, (kSiteLat + northMetres / kMetresPerDegree) * kDegToRadFull,
                             500);
        std::shared_ptr<app::SkyObjectObservation> made;
        bool finished = false;
        controller_->createNewObservation([&](std::shared_ptr<app::SkyObjectObservation> o) {
            made = std::move(o);
            finished = true;
        });
        EXPECT_TRUE(cloudtest::waitFor([&] { return finished; }));
        return made;
    };

    // No session yet: a new one at the chart's place, and the observation's editor.
    const auto first = observeAt(0, kJD);
    ASSERT_TRUE(first);
    auto* editor = sessionstest::ShownScreen<sessions::ObservationViewController>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->currentObservation(), first);
    auto& sessionsHere = profile().collectionForKey("observingSessions");
    ASSERT_TRUE(cloudtest::waitFor([&] { return !first->hasNoSession() && sessionsHere.size() == 1; }));
    // The open editor names the session the observation joined once it is saved (not "No Session").
    EXPECT_TRUE(cloudtest::waitFor([&] {
        return editor->sessionCell()->detailTextLabel()->text() == "Untitled Session";
    })) << editor->sessionCell()->detailTextLabel()->text().toStdString();
    info::DismissScreen(editor);
    auto started = std::dynamic_pointer_cast<app::ObservingSession>(sessionsHere.front());
    ASSERT_TRUE(started);
    ASSERT_TRUE(cloudtest::waitFor([&] { return started->site(profile()) != nullptr; }));

    // 300 m away an hour later: the same session, whose end moves along; seven hours after that:
    // a session of its own.
    const auto second = observeAt(300, kJD + kHour);
    const auto third = observeAt(0, kJD + 8 * kHour);
    ASSERT_TRUE(second && third);
    EXPECT_TRUE(app::records::PointsTo(second->objectForKey("session"), *started));
    EXPECT_DOUBLE_EQ(started->endJD(), kJD + kHour);
    ASSERT_TRUE(cloudtest::waitFor([&] { return !third->hasNoSession() && sessionsHere.size() == 2; }));

    // The second client reads the same on the server.
    fnd::RunLoop::main().runUntil(
        [&] {
            return !started->objectId().empty() && storedSessionOf(*first) == started->objectId() &&
                   storedSessionOf(*second) == started->objectId();
        },
        30);
    ASSERT_FALSE(started->objectId().empty());
    EXPECT_EQ(storedSessionOf(*first), started->objectId());
    EXPECT_EQ(storedSessionOf(*second), started->objectId());
    std::string apart;
    ASSERT_TRUE(cloudtest::waitFor([&] { return !(apart = storedSessionOf(*third)).empty(); }));
    EXPECT_NE(apart, started->objectId());
    EXPECT_TRUE(cloudtest::waitFor([&] {
        const nlohmann::json stored = peerRead(*started);
        return stored.value("endJD", 0.0) == kJD + kHour && stored.value("name", "") == "Untitled Session";
    }));
}

}  // namespace
