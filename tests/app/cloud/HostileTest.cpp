// Requests of a hostile second user (and of an anonymous one, and of no user) against the real
// object server, sent as raw REST requests: each is refused with its error, and the first user's
// saves, reads and synchronisations go on as before.
#include "CloudRest.h"
#include "CloudServer.h"
#include "TestRecords.h"

#include <CloudError.h>
#include <CloudLog.h>
#include <Query.h>

#include <gtest/gtest.h>

using namespace cloudtest;
using app::ZNPFObject;
using app::ZNPFObjectClass;

namespace {

constexpr const char* kPasswordHostile = "pw-of-the-test";
// The server's codes for a key it does not take and a value of another type than the field's.
constexpr long kInvalidKeyName = 105;
constexpr long kIncorrectType = 111;

class Hostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        cloud::Client::configure(configuration(temporaryStore()));
        app::UserProfile::userProfile().setParseServerConnected(true);
        app::UserProfile::userProfile().setLoadedForCurrentUser(false);
        app::SetCloudLogSink([](const std::string&) {});
        ZNPFObject::clearCancellationState();
        owner_ = signUp("owner", kPasswordHostile);
        ASSERT_TRUE(owner_);
        intruder_ = rest_.signUp(uniqueName("intruder"), kPasswordHostile);
        anonymous_ = rest_.signUpAnonymously();
        ASSERT_FALSE(intruder_.empty());
        ASSERT_FALSE(anonymous_.empty());
    }
    void TearDown() override
    {
        app::SetCloudLogSink(nullptr);
        cloud::Client::reset();
    }

    // The first user saves a new site, reads it back from the server and synchronises: all of it
    // succeeds and the site comes back as saved.
    void expectOwnerUnaffected(const std::string& title)
    {
        auto site = sites().makeRecord();
        site->setObject("title", title);
        site->setObject("elevation", 512);
        site->setPointer("user", owner_);
        bool finished = false, saved = false;
        std::string failure;
        site->pinAndSaveWithBlock([&](bool ok, const fnd::Error* e) {
            saved = ok;
            if (e) failure = e->description();
            finished = true;
        });
        waitFor([&] { return finished; });
        ASSERT_TRUE(saved) << failure;
        ASSERT_FALSE(site->isDirty());

        cloud::Query query(TestSite::kClassName);
        query.whereKeyEqualTo("title", title);
        std::vector<cloud::Object::Ptr> found;
        finished = false;
        query.findObjectsInBackground([&](const std::vector<cloud::Object::Ptr>& r, const fnd::Error* e) {
            EXPECT_EQ(e, nullptr);
            found = r;
            finished = true;
        });
        waitFor([&] { return finished; });
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->objectForKey("elevation"), 512);

        finished = false;
        std::optional<fnd::Error> syncError;
        ZNPFObjectClass::List synced;
        ZNPFObject::clearCancellationState();
        sites().synchronizeObjects_since_pullFromServer_toAndFromServer(
            {site}, std::nullopt, true,
            [&](const ZNPFObjectClass::List& r, long, long, std::optional<double>, const fnd::Error* e) {
                synced = r;
                if (e) syncError = *e;
                finished = true;
            });
        waitFor([&] { return finished; });
        EXPECT_FALSE(syncError) << syncError->description();
        EXPECT_NE(std::find(synced.begin(), synced.end(), site), synced.end());
    }

    Rest rest_;
    cloud::User::Ptr owner_;
    std::string intruder_, anonymous_;
};

// Saves that would fix a field's type or add fields, from users other than the owner.
TEST_F(Hostile, NoUserChangesTheSchemaOfARecordClass)
{
    nlohmann::json manyFields = nlohmann::json::object();
    for (int i = 0; i < 2000; ++i) manyFields["f" + std::to_string(i)] = i;
    nlohmann::json manyBatch = nlohmann::json::array();
    for (int i = 0; i < 20; ++i)
        manyBatch.push_back({{"method", "POST"},
                             {"path", "/1/classes/UserObservingSite"},
                             {"body", {{"g" + std::to_string(i), i}, {"h" + std::to_string(i), "x"}}}});
    struct Attack {
        const char* name;
        std::string session;
        std::string path;
        nlohmann::json body;
        long code;
    } attacks[] = {
        {"a title of another type", intruder_, "classes/UserObservingSite", {{"title", 7}}, kIncorrectType},
        {"a title of another type, anonymous", anonymous_, "classes/UserObservingSite", {{"title", 7}}, kIncorrectType},
        {"an elevation of another type", intruder_, "classes/ObservingSite", {{"elevation", "high"}}, kIncorrectType},
        {"2,000 new fields", intruder_, "classes/UserObservingSite", manyFields, kInvalidKeyName},
        {"a new field, anonymous", anonymous_, "classes/FOVIndicator", {{"payload", "x"}}, kInvalidKeyName},
        {"a new class", intruder_, "classes/Payload", {{"a", 1}}, cloud::kOperationForbidden},
        {"a new field, no user", "", "classes/UserObservingSite", {{"z", 1}}, cloud::kObjectNotFound},
    };
    for (const Attack& a : attacks) {
        Rest::Reply r = rest_.send("POST", a.path, a.body, a.session);
        EXPECT_EQ(r.code(), a.code) << a.name << ": " << r.body.dump().substr(0, 200);
        EXPECT_FALSE(r.error().empty()) << a.name;
    }
    // The same in batches: every request of the batch is refused on its own.
    Rest::Reply batch = rest_.send("POST", "batch", {{"requests", manyBatch}}, intruder_);
    ASSERT_TRUE(batch.body.is_array()) << batch.body.dump().substr(0, 200);
    for (const nlohmann::json& item : batch.body)
        EXPECT_EQ(item["error"].value("code", 0L), kInvalidKeyName) << item.dump();
    // An unknown field names itself.
    Rest::Reply named = rest_.send("POST", "classes/UserObservingSite", {{"title", "x"}, {"colour", 1}}, intruder_);
    EXPECT_NE(named.error().find("colour"), std::string::npos) << named.error();

    expectOwnerUnaffected("Backyard");
    Rest::Reply schema = rest_.send("GET", "schemas/UserObservingSite", nullptr, intruder_);
    EXPECT_NE(schema.status, 200) << "the schema is the master key's";
}

// An observing status that is not shared, reached over REST and live query; roles and
// installations; a run of wrong passwords.
TEST_F(Hostile, PrivateStatusesRolesInstallationsAndPasswordsAreRefused)
{
    const std::string ownerSession = owner_->sessionToken();
    Rest::Reply made =
        rest_.send("POST", "classes/ObservingStatus",
                   {{"observing", true}, {"relayoing", false}, {"installationId", "owner-device"}, {"client", "test"}},
                   ownerSession);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string status = made.body.value("objectId", "");

    // A subscriber of the other user hears nothing of the status until it is shared, and then
    // sees neither its installation nor its owner.
    LiveSubscriber listener(rest_.port(), intruder_, "ObservingStatus", status, 1);
    ASSERT_TRUE(listener.subscribed());
    for (int type : {1, 2})
        ASSERT_EQ(
            rest_.send("PUT", "classes/ObservingStatus/" + status, {{"observingType", type}}, ownerSession).status,
            200);

    struct Attack {
        const char* name;
        std::string method, path;
        nlohmann::json body;
        std::string session;
        long code;
    } attacks[] = {
        {"reading the unshared status", "GET", "classes/ObservingStatus/" + status, nullptr, intruder_,
         cloud::kObjectNotFound},
        {"reading it anonymously", "GET", "classes/ObservingStatus/" + status, nullptr, anonymous_,
         cloud::kObjectNotFound},
        {"changing it",
         "PUT",
         "classes/ObservingStatus/" + status,
         {{"observing", false}},
         intruder_,
         cloud::kObjectNotFound},
        {"a role",
         "POST",
         "roles",
         {{"name", "Admins"}, {"ACL", nlohmann::json::object()}},
         intruder_,
         cloud::kOperationForbidden},
        {"a role, no user",
         "POST",
         "roles",
         {{"name", "Admins2"}, {"ACL", nlohmann::json::object()}},
         "",
         cloud::kOperationForbidden},
        {"an installation, no user",
         "POST",
         "installations",
         {{"deviceType", "android"}, {"installationId", cloud::makeUUID()}},
         "",
         cloud::kObjectNotFound},
        {"listing installations", "GET", "installations", nullptr, intruder_, cloud::kOperationForbidden},
        {"a 1-character password",
         "POST",
         "users",
         {{"username", uniqueName("short")}, {"password", "x"}},
         "",
         cloud::kValidationFailed},
    };
    for (const Attack& a : attacks) {
        Rest::Reply r = rest_.send(a.method, a.path, a.body, a.session);
        EXPECT_EQ(r.code(), a.code) << a.name << ": " << r.body.dump().substr(0, 200);
        EXPECT_FALSE(r.error().empty()) << a.name;
    }
    Rest::Reply list = rest_.send("GET",
                                  "classes/ObservingStatus?where=" +
                                      httplib::detail::encode_query_param(nlohmann::json{{"objectId", status}}.dump()),
                                  nullptr, intruder_);
    EXPECT_TRUE(list.body["results"].empty()) << list.body.dump();

    // Shared: readable, without the owner-only fields; the subscriber's first event is this one.
    ASSERT_EQ(
        rest_
            .send("PUT", "classes/ObservingStatus/" + status, {{"relayoing", true}, {"observingType", 3}}, ownerSession)
            .status,
        200);
    nlohmann::json event = listener.nextEvent();
    ASSERT_TRUE(event.is_object()) << "no event after sharing";
    EXPECT_EQ(event["object"].value("observingType", 0), 3) << "an update of the unshared status reached it";
    EXPECT_FALSE(event["object"].contains("installationId")) << event.dump();
    EXPECT_FALSE(event["object"].contains("user")) << event.dump();
    Rest::Reply shared = rest_.send("GET", "classes/ObservingStatus/" + status, nullptr, intruder_);
    EXPECT_EQ(shared.status, 200);
    EXPECT_FALSE(shared.body.contains("installationId") || shared.body.contains("user")) << shared.body.dump();
    Rest::Reply own = rest_.send("GET", "classes/ObservingStatus/" + status, nullptr, ownerSession);
    EXPECT_EQ(own.body.value("installationId", ""), "owner-device") << "the owner reads all of it";

    // 20 wrong passwords for the owner's account: each refused, the account locked after ten;
    // the owner's session goes on.
    for (int i = 0; i < 20; ++i) {
        Rest::Reply r =
            rest_.send("POST", "login", {{"username", owner_->username()}, {"password", "guess" + std::to_string(i)}});
        EXPECT_EQ(r.code(), cloud::kObjectNotFound) << i;
        if (i >= 10) {
            EXPECT_NE(r.error().find("locked"), std::string::npos) << i << ": " << r.error();
        }
    }
    Rest::Reply right = rest_.send("POST", "login", {{"username", owner_->username()}, {"password", kPasswordHostile}});
    EXPECT_NE(right.error().find("locked"), std::string::npos) << "the right password waits out the lock";

    expectOwnerUnaffected("After the attacks");
}

}  // namespace
