// The observing-site screens against the object server of CTest's fixture, with the server's
// REST interface as a second client that sees every change: a site created from the managing
// list and filled in on the editor, an existing site read-only until Edit, Cancel on a new site
// deleting it, and the refusal to delete a site an observing session uses.
#include "ChartModel.h"
#include "CloudRest.h"
#include "CloudServer.h"
#include "MissingPeer.h"

#include "KVNavigationController.h"
#include "KVRoundedBorderedButton.h"
#include "KVSegmentedControl.h"
#include "KVTextField.h"
#include "LocationDatabase.h"
#include "LocationPickerViewController.h"
#include "LocationViewController.h"
#include "ObservingSession.h"
#include "ObservingSite.h"
#include "RecordClasses.h"
#include "RunLoop.h"
#include "UserProfile.h"
#include "VisibleAlert.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QToolButton>

#include <cstdlib>

namespace {

using app::UserProfile;
using settings::LocationPickerViewController;
using settings::LocationViewController;

QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_SiteRecords";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

class SiteRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        if (fnd::RunLoop::main().usesVirtualClock()) SKIP_MISSING_PEER() << "the main loop runs on a virtual clock";
        Application();
        setenv("ZENITHARA_HOME", cloudtest::temporaryStore("home").c_str(), 1);
        if (GetCityCount() == 0) InitLocationDatabase(false);
        app::RegisterObservingRecordClasses();
        cloud::Client::reset();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        for (const char* key : {"observingSessions", "observingSites"}) profile().collectionForKey(key).clear();
        profile().setParseServerConnected(true);
        user_ = cloudtest::signUp("sites");
        ASSERT_TRUE(user_);
        list_ = new LocationPickerViewController(model_, profile(), 0);
        list_->setStandAlone(true);
        stack_ = new kit::KVNavigationController(list_);
        stack_->resize(420, 640);
        stack_->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete stack_;
        QApplication::processEvents();
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }
    // Waits on the main loop and Qt's events together.
    static bool until(const std::function<bool()>& done)
    {
        return cloudtest::waitFor([&] {
            QApplication::processEvents();
            return done();
        });
    }
    // The record as the second client reads it.
    nlohmann::json onServer(const std::string& objectId) const
    {
        return rest_.send("GET", "classes/ObservingSite/" + objectId, nlohmann::json::object(), user_->sessionToken())
            .body;
    }
    LocationViewController* editor() const
    {
        return dynamic_cast<LocationViewController*>(stack_->topViewController());
    }
    static void type(kit::KVTextField* field, const QString& text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    cloud::User::Ptr user_;
    cloudtest::Rest rest_;
    // The model the site screens are handed (no chart: the sites alone).
    app::ChartModel model_;
    LocationPickerViewController* list_ = nullptr;
    kit::KVNavigationController* stack_ = nullptr;
};

TEST_F(SiteRecords, CreateEditCancelAndARefusedDelete)
{
    // Create: the list adds an "Untitled Site" and opens it on the editor, where every edit is saved,
    // and only an edit that changes something.
    std::vector<std::string> saves;
    cloud::Client::shared().setRequestObserver(
        [&](const std::string& method, const std::string& path, const nlohmann::json& body) {
            // A save goes alone or in a batch of requests.
            const auto note = [&](const std::string& m, const std::string& p) {
                if (m != "GET" && p.find("classes/ObservingSite") != std::string::npos) saves.push_back(m + " " + p);
            };
            if (path == "batch" && body.contains("requests"))
                for (const nlohmann::json& request : body["requests"])
                    note(request.value("method", ""), request.value("path", ""));
            else
                note(method, path);
        });
    list_->createNewSite();
    ASSERT_TRUE(until([&] { return editor() != nullptr; }));
    LocationViewController* page = editor();
    const std::shared_ptr<app::ObservingSite> site = page->observingSite();
    ASSERT_TRUE(site);
    ASSERT_FALSE(site->objectId().empty());
    EXPECT_EQ(page->windowTitle(), "New Observing Site");
    EXPECT_FALSE(stack_->backAction()->isVisible()) << "Cancel is the one way back from a new site";
    EXPECT_EQ(onServer(site->objectId())["name"], "Untitled Site");
    type(page->locationNameTF(), "Hilltop");
    page->northSouthControl()->setSelectedSegmentIndex(1);
    type(page->latitudeTF(), "33 30");
    // Every change on the server and none left to send: the store is idle.
    ASSERT_TRUE(until([&] {
        const nlohmann::json seen = onServer(site->objectId());
        return seen.value("name", "") == "Hilltop" && seen["location"].value("latitude", 0.0) == -33.5 &&
               !site->isDirty();
    }));
    // At most the creation, the name and the latitude (two saves close together may go as one).
    EXPECT_GE(saves.size(), 2u) << ::testing::PrintToString(saves);
    EXPECT_LE(saves.size(), 3u) << ::testing::PrintToString(saves);
    saves.clear();
    // Fields left unchanged and segments set to what they show commit nothing new: the record
    // holds no change to send.
    type(page->locationNameTF(), "Hilltop");
    type(page->latitudeTF(), page->latitudeTF()->text());
    page->northSouthControl()->setSelectedSegmentIndex(1);
    EXPECT_FALSE(site->isDirty());
    ASSERT_TRUE(until([&] { return !site->isDirty(); }));
    EXPECT_TRUE(saves.empty()) << ::testing::PrintToString(saves);
    // A real change is then the one save sent since the store was idle.
    type(page->altitudeTF(), "250");
    ASSERT_TRUE(until([&] { return onServer(site->objectId()).value("elevation", 0.0) == 250.0 && !site->isDirty(); }));
    EXPECT_EQ(saves.size(), 1u) << ::testing::PrintToString(saves);
    cloud::Client::shared().setRequestObserver(nullptr);
    page->saveTouched();
    ASSERT_TRUE(until([&] { return stack_->depth() == 1; }));
    EXPECT_EQ(list_->windowTitle(), "1 Site");

    // Open: read-only until Edit; Save (the same button) writes and makes it read-only again.
    list_->didSelectRow(0, 0);
    ASSERT_TRUE(until([&] { return editor() != nullptr; }));
    page = editor();
    EXPECT_FALSE(page->latitudeTF()->isEnabled());
    EXPECT_FALSE(page->currentLocationBtn()->isVisible());
    EXPECT_EQ(page->rightBarButton()->text(), "Edit");
    EXPECT_TRUE(stack_->backAction()->isVisible());
    page->rightBarButton()->click();
    EXPECT_TRUE(page->latitudeTF()->isEnabled());
    EXPECT_EQ(page->rightBarButton()->text(), "Save");
    page->altitudeTF()->setText("1200");
    page->rightBarButton()->click();
    EXPECT_FALSE(page->altitudeTF()->isEnabled());
    EXPECT_TRUE(until([&] { return onServer(site->objectId()).value("elevation", 0.0) == 1200.0; }));
    stack_->popViewController();

    // Cancel on a new site deletes it.
    list_->createNewSite();
    ASSERT_TRUE(until([&] { return editor() != nullptr; }));
    const std::shared_ptr<app::ObservingSite> doomed = editor()->observingSite();
    editor()->cancelTouched();
    ASSERT_TRUE(until([&] { return stack_->depth() == 1; }));
    EXPECT_TRUE(until([&] { return onServer(doomed->objectId()).value("deleted", false); }));

    // A site that a session uses stays, and the list says why.
    auto session = app::ZNPFObject::object(app::ObservingSession::kClassName);
    session->setObject("name", "Night 1");
    session->setPointer("site", site);
    bool added = false;
    profile().addObservingSession_withBlock(session, [&](bool success, const fnd::Error*) { added = success; });
    ASSERT_TRUE(until([&] { return added; }));
    list_->buildNameIndex();
    list_->deleteRow(0, 0);
    std::pair<QString, QString> alert;
    ASSERT_TRUE(until([&] { return !(alert = alerttest::TakeAlert()).first.isEmpty(); }));
    EXPECT_EQ(alert.first, "Could Not Delete Hilltop");
    EXPECT_EQ(
        alert.second.toStdString(),
        "Cannot Delete \u201cHilltop\u201d. It is still referenced by an Observing Session named \u201cNight 1\u201d");
    EXPECT_FALSE(onServer(site->objectId()).value("deleted", false));
}

}  // namespace
