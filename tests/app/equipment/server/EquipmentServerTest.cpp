// "My Equipment" against the real object server: the equipment catalogue is seeded on the server
// with made-up items of every type (as only the server's keepers can write it), fetched and pinned
// for offline use; an eyepiece that an observation made on another device uses cannot be deleted
// from the screen, and an item linked to the catalogue copies into an editable item.
#include "ChartModel.h"
#include "RecordsFixture.h"

#include <EquipmentEditViewController.h>
#include <EquipmentUserListViewController.h>
#include <KVRoundedButton.h>
#include <Query.h>
#include <SkyObjectObservation.h>
#include <StaticEquipment.h>
#include <URLSession.h>
#include <UserEquipment.h>
#include <UserProfile.h>
#include <VisibleAlert.h>

#include <QApplication>

using namespace recordstest;

namespace {

// The one application object of the process, made on the first call and handed out again on later
// ones. QApplication keeps references to argc and argv for as long as it lives, which is why they
// are static and not locals.
QApplication& Application()
{
    static int argc = 1;
    static char name[] = "test_AppEquipmentServer";
    static char* argv[] = {name, nullptr};
    // The last argument 0 keeps a platform that the caller has already set. The variable must be
    // in place before the constructor below, which loads the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The made-up catalogue: two items of each type.
const nlohmann::json kCatalogue = nlohmann::json::array({
    {{"type", "telescope"},
     {"name", "Test Refractor 80"},
     {"make", "Acme"},
     {"properties", {{"aperture", 80}, {"focalLength", 480}}}},
    {{"type", "telescope"},
     {"name", "Test Reflector 200"},
     {"make", "Acme"},
     {"properties", {{"aperture", 200}, {"focalLength", 1000}}}},
    {{"type", "eyepiece"},
     {"name", "Test Wide 20"},
     {"make", "Acme"},
     {"properties", {{"focalLength", 20}, {"apparentFOV", 68}}}},
    {{"type", "eyepiece"},
     {"name", "Test Plossl 10"},
     {"make", "Acme"},
     {"properties", {{"focalLength", 10}, {"apparentFOV", 52}}}},
    {{"type", "binoculars"},
     {"name", "Test 10x50"},
     {"make", "Acme"},
     {"properties", {{"aperture", 50}, {"magnification", 10}, {"fieldOfView", 6.5}}}},
    {{"type", "binoculars"},
     {"name", "Test 8x30 Finder"},
     {"make", "Acme"},
     {"properties", {{"aperture", 30}, {"magnification", 8}, {"fieldOfView", 7}}}},
    {{"type", "camera"},
     {"name", "Test Mono"},
     {"make", "Acme"},
     {"properties",
      {{"sensorWidthInPixels", 4656},
       {"sensorHeightInPixels", 3520},
       {"sensorPixelWidth", 3.8},
       {"sensorPixelHeight", 3.8}}}},
    {{"type", "camera"},
     {"name", "Test Guider"},
     {"make", "Acme"},
     {"properties",
      {{"sensorWidthInPixels", 1280},
       {"sensorHeightInPixels", 960},
       {"sensorPixelWidth", 3.75},
       {"sensorPixelHeight", 3.75}}}},
    {{"type", "barlowReducer"}, {"name", "Test Barlow 2x"}, {"make", "Acme"}, {"properties", {{"magnification", 2}}}},
    {{"type", "barlowReducer"},
     {"name", "Test Reducer 0.63x"},
     {"make", "Acme"},
     {"properties", {{"magnification", 0.63}}}},
});

// Adds the Qt side to the server fixture, so that real screens can run on records that went
// through the server.
class EquipmentServer : public ServerRecordsTestBase {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is constructed; repeated calls
        // from later tests return the same one.
        Application();
        ServerRecordsTestBase::SetUp();
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets()) top->deleteLater();
        QApplication::processEvents();
        ServerRecordsTestBase::TearDown();
    }
    // Writes the catalogue as the server's keepers do; the identifiers in catalogue order.
    static std::vector<std::string> seedCatalogue()
    {
        // The result runs parallel to kCatalogue: ids[i] belongs to entry i, and the test relies
        // on this when it compares types and when it picks ids[2].
        std::vector<std::string> ids;
        for (const auto& item : kCatalogue) ids.push_back(addCatalogueItem(item));
        return ids;
    }
    // Gives the program's run loop and Qt's event queue alternate turns, since work finished in
    // one can queue work in the other. Twenty rounds of 0.01 s take about 0.2 s.
    static void pump()
    {
        for (int i = 0; i < 20; ++i) {
            fnd::RunLoop::main().runFor(0.01);
            QApplication::processEvents();
        }
    }
    // The model the equipment screens are handed (no chart).
    app::ChartModel model_;
};

// One process plays both devices. The first saves an eyepiece and an observation that uses it;
// then the instances, the profile and the local store are replaced, so what the second device
// knows has to come from the server. The deletion and the copy are tried on that second state.
TEST_F(EquipmentServer, TheCatalogueIsFetchedAndPinnedAndAnItemInUseOnAnotherDeviceStays)
{
    app::UserProfile& profile = app::UserProfile::userProfile();
    const std::vector<std::string> ids = seedCatalogue();
    ASSERT_EQ(ids.size(), kCatalogue.size());

    // Every catalogue item arrives and is pinned under its class.
    for (size_t i = 0; i < ids.size(); ++i) {
        // The object starts with only its class and identifier, so the type compared at the end of
        // the loop has to come from the fetch.
        auto item = std::dynamic_pointer_cast<app::StaticEquipment>(
            cloud::Object::objectWithoutData("StaticEquipment", ids[i]));
        ASSERT_TRUE(item);
        // The optional separates two states that a plain pointer would mix up: empty means no
        // answer yet, while a held nullptr means an answer without error.
        std::optional<const fnd::Error*> answered;
        item->fetchAndPin(app::UserProfile::userProfile(),
                          [&](const std::shared_ptr<app::StaticEquipment>& got, const fnd::Error* error) {
                              EXPECT_EQ(got, item);
                              answered = error;
                          });
        ASSERT_TRUE(cloudtest::waitFor([&] { return answered.has_value(); }));
        EXPECT_EQ(*answered, nullptr);
        EXPECT_TRUE(item->isDataAvailable());
        EXPECT_TRUE(item->alreadyPinned());
        EXPECT_EQ(item->type(), kCatalogue[i]["type"]);
    }
    std::vector<cloud::Object::Ptr> pinned;
    // Set by the callback even when nothing is found, so an empty result fails the count below
    // instead of looking like a query that never answered.
    bool read = false;
    cloud::Query local("StaticEquipment");
    // Reads the pin that carries the class name, so the count of ten shows that every fetched item
    // was kept there.
    local.fromPinWithName("StaticEquipment");
    local.findObjectsInBackground([&](const auto& found, const fnd::Error*) {
        pinned = found;
        read = true;
    });
    ASSERT_TRUE(cloudtest::waitFor([&] { return read; }));
    EXPECT_EQ(pinned.size(), kCatalogue.size());

    // First device: an eyepiece linked to the catalogue, used by an observation.
    auto eyepiece = app::Equipment::createUserEquipmentForType("eyepiece");
    // Entry 2 of the catalogue is "Test Wide 20" with an apparent field of 68 degrees; the alert
    // text, the copy's name and the copy's field checked below all rest on this choice.
    eyepiece->setAndApplyStaticEquipment(
        std::dynamic_pointer_cast<app::Equipment>(cloud::Object::objectWithoutData("StaticEquipment", ids[2])));
    ASSERT_TRUE(done([&](auto b) { app::records::AddEquipment(profile, eyepiece, b); }));
    SkyObjectID id = place(1);
    auto observation = app::SkyObjectObservation::createObservationFor_session_observingList_julianDate(
        app::SkyObjectDictionary::initWithSkyObjectID(id), nullptr, nullptr, 2460000.5);
    // With false the observation is left to be saved by the call below, after the eyepiece it
    // refers to has been added to the profile.
    observation->addEquipment_saveImmediately(eyepiece, false);
    ASSERT_TRUE(done([&](auto b) { profile.addSkyObjectObservation_withBlock(observation, b); }));

    // Second device: nothing in memory or in its store; the profile pulls everything.
    const std::string name = user_->username();
    // The user name was copied into a string first, because the login below needs it after the
    // instances are forgotten.
    cloud::Object::forgetAllInstances();
    clearProfile();
    // A new temporary store keeps the second device from finding the first one's records on disk.
    cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
    bool in = false;
    cloud::User::logInWithUsernameInBackground(
        name, "secret-pw", [&](const cloud::User::Ptr& u, const fnd::Error*) { in = u != nullptr; });
    ASSERT_TRUE(cloudtest::waitFor([&] { return in; }));
    ASSERT_TRUE(done([&](auto b) { profile.loadAndSynchronize_block(true, b); }));
    // Waits for the name as well as the row, since the alert checked below quotes it. The array
    // can be null before the eyepieces are there, hence the test before its size. A timeout is not
    // checked here but shows in the assertions that follow.
    cloudtest::waitFor([&] {
        auto* eyepieces = app::records::ArrayForEquipmentType(profile, "eyepiece");
        return eyepieces && eyepieces->size() == 1 &&
               std::dynamic_pointer_cast<app::Equipment>(eyepieces->front())->name() == "Test Wide 20";
    });

    auto* list = new equipment::EquipmentUserListViewController(model_, profile);
    list->resize(420, 640);
    list->show();
    pump();
    // Section 1 holds the eyepieces; the row must exist before deleteItem addresses it.
    ASSERT_EQ(list->numberOfRowsForSection(1), 1);
    list->deleteItem(1, 0);
    std::pair<QString, QString> alert;
    // The refusal comes later than the call, so the loop keeps Qt running and takes alerts until
    // one has a title. The 1 in its message is the observation saved on the first device.
    cloudtest::waitFor([&] {
        QApplication::processEvents();
        alert = alerttest::TakeAlert();
        return !alert.first.isEmpty();
    });
    EXPECT_EQ(alert.first, "Could Not Delete EYEPIECE");
    EXPECT_EQ(alert.second.toStdString(),
              "Cannot Delete \u201cTest Wide 20\u201d. It is still referenced by 1 Observation Logs");
    EXPECT_EQ(list->numberOfRowsForSection(1), 1);

    // The linked eyepiece copies into an editable item of the user.
    auto* editor = equipment::EquipmentEditViewController::viewControllerForObject(
        model_, profile,
        app::records::ArrayForEquipmentType(profile, "eyepiece")->front()
            ? std::dynamic_pointer_cast<app::Equipment>(
                  app::records::ArrayForEquipmentType(profile, "eyepiece")->front())
            : nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->addToEquipmentButton()->text(), "Create Editable Copy");
    editor->addToEquipmentClicked();
    // The copy is added asynchronously. Two eyepieces mean that the linked one stayed and the copy
    // joined it at the end, where back() finds it.
    ASSERT_TRUE(
        cloudtest::waitFor([&] { return app::records::ArrayForEquipmentType(profile, "eyepiece")->size() == 2; }));
    auto copy =
        std::dynamic_pointer_cast<app::UserEquipment>(app::records::ArrayForEquipmentType(profile, "eyepiece")->back());
    EXPECT_EQ(copy->name(), "(Copy) Test Wide 20");
    EXPECT_TRUE(copy->isEditableEquipment());
    // The 68 degrees of the catalogue entry must have become the copy's own value, not been lost
    // with the link.
    EXPECT_FLOAT_EQ(copy->apparentFOV(), 68.0f);
    delete editor;
}

}  // namespace
