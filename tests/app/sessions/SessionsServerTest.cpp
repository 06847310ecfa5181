// The sessions screens against the real object server, with the test as a second client reading
// and writing the same records over REST: a session made on the sessions screen opens its editor
// half a second later and is saved once when the editor goes, a peer's later change is not
// overwritten by leaving the editor again, and a session that an observation uses is not deleted.
#include "RecordsFixture.h"

#include "CloudRest.h"
#include "QtTestApplication.h"
#include "VisibleAlert.h"

#include <KVTextField.h>
#include <ObservingSession.h>
#include <ObservingSessionsViewController.h>
#include <ObservingSessionViewController.h>
#include <RunLoop.h>
#include <SkyObjectObservation.h>
#include <UserProfile.h>

#include <QListView>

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
};

TEST_F(SessionsServerTest, ANewSessionOpensItsEditorAndIsSavedOnceWhenItGoes)
{
    ObservingSessionsViewController screen;
    screen.show();
    ObservingSessionViewController* editor = nullptr;
    ObservingSessionsViewController::setSessionEditorOpener([&](QWidget*, const ZNPFObject::Ptr& session) {
        editor = new ObservingSessionViewController(session);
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

    ObservingSessionsViewController screen;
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

}  // namespace
