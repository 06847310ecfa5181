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

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

using namespace cloudtest;
using app::ZNPFObject;
using app::ZNPFObjectClass;

namespace {

constexpr const char* kPasswordHostile = "pw-of-the-test";
// The server's codes for a key it does not take and a value of another type than the field's.
constexpr long kInvalidKeyName = 105;
constexpr long kIncorrectType = 111;
// A request the server refuses to read (nesting, U+0000, a place off the globe), and a record over
// its bound.
constexpr long kInvalidJSON = 107;
constexpr long kObjectTooLarge = 116;
constexpr size_t kKB = 1024;
constexpr size_t kMB = 1024 * kKB;

// Observing lists, for the tests that read a class with object-valued fields on a second device.
class TestList : public ZNPFObject {
public:
    static constexpr const char* kClassName = "ObservingList";
    TestList() : ZNPFObject(kClassName) {}
};
class TestListClass : public ZNPFObjectClass {
public:
    TestListClass() : ZNPFObjectClass(TestList::kClassName, [] { return std::make_shared<TestList>(); }) {}
    std::string keyForUserProfile() const override { return "hostileTestLists"; }
    List& arrayForUserProfile(app::UserProfile& profile) const override
    {
        return profile.collectionForKey(keyForUserProfile());
    }
};
const ZNPFObjectClass& lists()
{
    if (!ZNPFObjectClass::isRegistered(TestList::kClassName))
        ZNPFObjectClass::registerClass(std::make_shared<TestListClass>());
    return ZNPFObjectClass::named(TestList::kClassName);
}

// A value nested `levels` deep: {"a": {"a": ... 1}}.
nlohmann::json nested(int levels)
{
    nlohmann::json value = 1;
    for (int i = 0; i < levels; ++i) value = nlohmann::json{{"a", std::move(value)}};
    return value;
}

// Runs SQL in the test server's database; its rows, one a line.
std::string sql(const std::string& statement)
{
    auto env = serverEnv();
    const std::string file = temporaryStore("statement.sql");
    std::ofstream(file) << statement;
    const std::string command =
        "PGPASSWORD=\"$(cat '" + stateFolder() + "/db.password')\" \"$(ls -d /usr/lib/postgresql/*/bin | sort -V | " +
        "tail -1)/psql\" -h '" + (env["ZN_CLOUD_DB_HOST"].empty() ? "127.0.0.1" : env["ZN_CLOUD_DB_HOST"]) + "' -p " +
        env["ZN_CLOUD_DB_PORT"] + " -U zenithara -d zenithara -At -v ON_ERROR_STOP=1 -f '" + file + "'";
    return commandOutput(command);
}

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

        ZNPFObjectClass::List synced = synchronize(sites(), {site});
        EXPECT_NE(std::find(synced.begin(), synced.end(), site), synced.end());
    }

    // Synchronises the records of a class (uploads, then a whole pull); the records afterwards.
    static ZNPFObjectClass::List synchronize(const ZNPFObjectClass& records, const ZNPFObjectClass::List& local)
    {
        bool finished = false;
        std::optional<fnd::Error> syncError;
        ZNPFObjectClass::List synced;
        ZNPFObject::clearCancellationState();
        records.synchronizeObjects_since_pullFromServer_toAndFromServer(
            local, std::nullopt, true,
            [&](const ZNPFObjectClass::List& r, long, long, std::optional<double>, const fnd::Error* e) {
                synced = r;
                if (e) syncError = *e;
                finished = true;
            });
        waitFor([&] { return finished; });
        EXPECT_FALSE(syncError) << syncError->description();
        return synced;
    }

    // From here on the client is a second device of the first user: a datastore of its own, and
    // the user logged in anew.
    void becomeSecondDevice()
    {
        cloud::Client::reset();
        cloud::Client::configure(configuration(temporaryStore()));
        bool finished = false;
        cloud::User::logInWithUsernameInBackground(owner_->username(), kPasswordHostile,
                                                   [&](const cloud::User::Ptr&, const fnd::Error* e) {
                                                       EXPECT_EQ(e, nullptr);
                                                       finished = true;
                                                   });
        waitFor([&] { return finished; });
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

    // 20 wrong passwords for the owner's account: each refused, the account locked after ten, and
    // every answer the one an account that does not exist gets; the owner's session goes on.
    const Rest::Reply missing =
        rest_.send("POST", "login", {{"username", uniqueName("nobody")}, {"password", kPasswordHostile}});
    EXPECT_EQ(missing.code(), cloud::kObjectNotFound);
    for (int i = 0; i < 20; ++i) {
        Rest::Reply r =
            rest_.send("POST", "login", {{"username", owner_->username()}, {"password", "guess" + std::to_string(i)}});
        EXPECT_EQ(r.status, missing.status) << i;
        EXPECT_EQ(r.body, missing.body) << i << ": the locked account answers as one that does not exist";
    }
    Rest::Reply right = rest_.send("POST", "login", {{"username", owner_->username()}, {"password", kPasswordHostile}});
    EXPECT_EQ(right.body, missing.body) << "the right password waits out the lock";

    expectOwnerUnaffected("After the attacks");
}

// A status names a small object: one nested (the 197 levels that made the statistics unreadable
// took one level), or with a long member, is refused; the statistics keep only type, catalogue
// number, name and place of what a status names, stay readable by the client, and are written
// quickly.
TEST_F(Hostile, AStatusNamesASmallObjectAndTheStatisticsStayReadable)
{
    const std::string tag = uniqueName("S");
    nlohmann::json deep = {{"type", "GSxx"}, {"catnum", "-1"}, {"name", "Deep" + tag}, {"inner", nested(197)}};
    nlohmann::json wide = {
        {"type", "GSxx"}, {"catnum", "-1"}, {"name", "Wide" + tag}, {"member", std::string(2000, 'x')}};
    nlohmann::json longName = {{"type", "GSxx"}, {"catnum", "-1"}, {"name", std::string(129, 'n')}};
    for (const nlohmann::json& target : {deep, wide, longName, nlohmann::json::array({1})}) {
        Rest::Reply r = rest_.send("POST", "classes/ObservingStatus",
                                   {{"observing", true}, {"observedSkyObject", target}}, anonymous_);
        EXPECT_EQ(r.status, 400) << target.dump().substr(0, 100);
        EXPECT_EQ(r.code(), kInvalidJSON) << r.body.dump().substr(0, 200);
        EXPECT_FALSE(r.error().empty());
    }
    // Accepted, with members the statistics leave out.
    const nlohmann::json target = {{"type", "GSxx"}, {"catnum", "-1"}, {"name", "M 31" + tag},           {"file", "2"},
                                   {"region", "0"},  {"index", "1"},   {"note", std::string(1000, 'x')}, {"ra", "0.19"},
                                   {"dec", "0.72"}};
    Rest::Reply saved =
        rest_.send("POST", "classes/ObservingStatus", {{"observing", true}, {"observedSkyObject", target}}, anonymous_);
    ASSERT_EQ(saved.status, 201) << saved.body.dump();

    const auto start = std::chrono::steady_clock::now();
    Rest::Reply written =
        rest_.sendAsMaster("POST", "functions/writeObservingStatusStatistics", nlohmann::json::object());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(written.status, 200) << written.body.dump();
    std::printf("statistics written in %.0f ms\n", seconds * 1000);
    EXPECT_LT(seconds, 5.0) << "a write of the statistics took " << seconds << " s";

    cloud::Query query("ObservingStatusStatistics");
    query.orderByDescending("updatedAt").setLimit(1);
    std::vector<cloud::Object::Ptr> found;
    std::optional<fnd::Error> error;
    bool finished = false;
    query.findObjectsInBackground([&](const std::vector<cloud::Object::Ptr>& r, const fnd::Error* e) {
        found = r;
        if (e) error = *e;
        finished = true;
    });
    waitFor([&] { return finished; });
    ASSERT_FALSE(error) << error->description();
    ASSERT_EQ(found.size(), 1u) << "the statistics are readable";
    bool listed = false;
    for (const char* list : {"activeObservations", "hourlyObservations", "dailyObservations"})
        for (const nlohmann::json& entry : found[0]->objectForKey(list)) {
            EXPECT_LE(entry.dump().size(), 400u) << entry.dump().substr(0, 200);
            if (entry.value("name", "") != "M 31" + tag) continue;
            listed = true;
            nlohmann::json expected = target;
            for (const char* left : {"note", "ra", "dec"}) expected.erase(left);
            expected["observerCount"] = "1";
            EXPECT_EQ(entry, expected) << list;
        }
    EXPECT_TRUE(listed);
}

// Live queries take the subscriptions the application makes and no others: 50 with a regular
// expression are refused, one session holds at most ten, and the server answers its health check
// at once while a status that those expressions would have to match is saved.
TEST_F(Hostile, LiveQueriesTakeOnlyTheApplicationsSubscriptions)
{
    nlohmann::json patterns = nlohmann::json::array();
    for (int i = 0; i < 50; ++i)
        patterns.push_back({{"screenName", {{"$regex", "^(a|aa)+" + std::to_string(i) + "$"}}}});
    LiveSubscriptions hostile(rest_.port(), intruder_, "ObservingStatus", patterns);
    EXPECT_EQ(hostile.subscribed, 0);
    ASSERT_EQ(hostile.errors.size(), 50u);
    EXPECT_NE(hostile.errors.front().find("identifier"), std::string::npos) << hostile.errors.front();

    // Other conditions than the application's.
    struct Case {
        const char* name;
        const char* className;
        nlohmann::json where;
    } cases[] = {
        {"an owner field", "ObservingStatus", {{"installationId", "x"}}},
        {"an identifier and more", "ObservingStatus", {{"objectId", "x"}, {"observing", true}}},
        {"an operator on the identifier", "ObservingStatus", {{"objectId", {{"$regex", "^a"}}}}},
        {"a condition on the statistics", "ObservingStatusStatistics", {{"totalActiveObservers", 1}}},
    };
    for (const Case& c : cases) {
        LiveSubscriptions one(rest_.port(), intruder_, c.className, nlohmann::json::array({c.where}));
        EXPECT_EQ(one.subscribed, 0) << c.name;
        EXPECT_EQ(one.errors.size(), 1u) << c.name;
    }
    // What the application subscribes to; ten of one session.
    LiveSubscriptions statistics(rest_.port(), anonymous_, "ObservingStatusStatistics",
                                 nlohmann::json::array({nlohmann::json::object()}));
    EXPECT_EQ(statistics.subscribed, 1);
    nlohmann::json identifiers = nlohmann::json::array();
    for (int i = 0; i < 50; ++i) identifiers.push_back({{"objectId", "status" + std::to_string(i)}});
    const std::string session = rest_.signUpAnonymously();
    LiveSubscriptions many(rest_.port(), session, "ObservingStatus", identifiers);
    EXPECT_EQ(many.subscribed, 10);
    ASSERT_EQ(many.errors.size(), 40u);
    EXPECT_NE(many.errors.back().find("at most 10"), std::string::npos) << many.errors.back();

    // The health check while a status the expressions match (slowly) is saved.
    std::atomic<bool> saved{false};
    std::atomic<double> slowest{0};
    std::atomic<int> answers{0};
    std::thread health([&] {
        httplib::Client client("127.0.0.1", rest_.port());
        auto savedAt = std::chrono::steady_clock::time_point::max();
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            auto result = client.Get("/1/health");
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (result && result->status == 200) ++answers;
            if (ms > slowest) slowest = ms;
            if (saved && savedAt == std::chrono::steady_clock::time_point::max()) savedAt = start;
            // Asked on for a second after the save was answered (its events go out after it).
            if (saved && start - savedAt > std::chrono::seconds(1) && answers >= 10) return;
        }
    });
    Rest::Reply made = rest_.send("POST", "classes/ObservingStatus",
                                  {{"observing", true}, {"screenName", std::string(40, 'a') + "!"}}, intruder_);
    saved = true;
    health.join();
    EXPECT_EQ(made.status, 201) << made.body.dump();
    std::printf("slowest health answer while the status was saved: %.1f ms (%d answers)\n", slowest.load(),
                answers.load());
    EXPECT_LT(slowest.load(), 1000.0) << "the server stalled";
}

// Fields of the owner alone are no condition (or order) of anyone else's query, over REST; the
// owner's own query names them.
TEST_F(Hostile, OwnerFieldsAreNoConditionOfAnyoneElse)
{
    const std::string ownerSession = owner_->sessionToken();
    Rest::Reply made =
        rest_.send("POST", "classes/ObservingStatus",
                   {{"observing", true}, {"relayoing", true}, {"installationId", "owner-device"}}, ownerSession);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const nlohmann::json ownerPointer = owner_->pointer();
    auto find = [&](const nlohmann::json& where, const std::string& session, const std::string& order = "") {
        std::string path = "classes/ObservingStatus?where=" + httplib::detail::encode_query_param(where.dump());
        if (!order.empty()) path += "&order=" + order;
        return rest_.send("GET", path, nullptr, session);
    };
    const nlohmann::json probes[] = {
        {{"installationId", "owner-device"}},
        {{"installationId", {{"$regex", "^o"}}}},
        {{"user", ownerPointer}, {"objectId", made.body["objectId"]}},
        {{"$or", nlohmann::json::array({{{"installationId", {{"$gt", "n"}}}}, {{"observing", false}}})}},
        {{"user.objectId", owner_->objectId()}},
    };
    for (const std::string& session : {intruder_, anonymous_}) {
        for (const nlohmann::json& where : probes) {
            Rest::Reply r = find(where, session);
            EXPECT_EQ(r.code(), cloud::kOperationForbidden) << where.dump() << ": " << r.body.dump().substr(0, 200);
            EXPECT_FALSE(r.body.contains("results")) << where.dump();
        }
        EXPECT_EQ(find({{"objectId", made.body["objectId"]}}, session, "installationId").code(),
                  cloud::kOperationForbidden);
        EXPECT_EQ(find({{"objectId", made.body["objectId"]}}, session).body["results"].size(), 1u);
    }
    Rest::Reply own = find({{"user", ownerPointer}, {"installationId", "owner-device"}}, ownerSession);
    ASSERT_EQ(own.status, 200) << own.body.dump();
    EXPECT_EQ(own.body["results"].size(), 1u);
}

// Requests the server could not store answer 400 with a message, not 500: a text with U+0000, a
// latitude of 200, nesting far beyond any record.
TEST_F(Hostile, WhatTheServerCannotStoreIsRefusedWithItsMessage)
{
    // The deep list is sent as text: a JSON value of it would be written out level by level.
    const std::string deep = "{\"skyObjects\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    struct Case {
        const char* name;
        const char* className;
        std::string body;
    } cases[] = {
        {"U+0000", "UserObservingSite", nlohmann::json{{"title", std::string("a\0b", 3)}}.dump()},
        {"latitude 200", "UserObservingSite",
         nlohmann::json{{"location", {{"__type", "GeoPoint"}, {"latitude", 200}, {"longitude", 0}}}}.dump()},
        {"nesting 5,000 levels", "ObservingList", deep},
    };
    for (const Case& c : cases) {
        Rest::Reply r = rest_.sendText("POST", std::string("classes/") + c.className, c.body, intruder_);
        EXPECT_EQ(r.status, 400) << c.name << ": " << r.body.dump().substr(0, 200);
        EXPECT_EQ(r.code(), kInvalidJSON) << c.name;
        EXPECT_FALSE(r.error().empty()) << c.name;
    }
    Rest::Reply condition = rest_.send(
        "GET", "classes/UserObservingSite?where=" + httplib::detail::encode_query_param(R"({"title":"a\u0000"})"),
        nullptr, intruder_);
    EXPECT_EQ(condition.status, 400) << condition.body.dump();
    expectOwnerUnaffected("After unstorable requests");
}

// Each bound of a record and an account: just under it the record is stored and a second device
// reads it; just over it the save is refused with the bound in its message.
TEST_F(Hostile, EachBoundTakesJustUnderAndRefusesJustOver)
{
    const std::string session = owner_->sessionToken();
    std::vector<std::string> stored;
    auto save = [&](const std::string& className, const nlohmann::json& body) {
        Rest::Reply r = rest_.send("POST", "classes/" + className, body, session);
        if (r.status == 201) stored.push_back(className + "/" + r.body.value("objectId", ""));
        return r;
    };
    struct Bound {
        const char* name;
        const char* className;
        nlohmann::json under, over;
        long code;
        const char* message;
    } bounds[] = {
        // The record's own level and 63 of its list: 64 levels.
        {"nesting",
         "ObservingList",
         {{"skyObjects", nested(63)}},
         {{"skyObjects", nested(64)}},
         kInvalidJSON,
         "at most 64 levels"},
        {"a site's size",
         "UserObservingSite",
         {{"title", std::string(63 * kKB, 't')}},
         {{"title", std::string(64 * kKB, 't')}},
         kObjectTooLarge,
         "at most 64 KB"},
        {"a list's size",
         "ObservingList",
         {{"listDescription", std::string(kMB - 2 * kKB, 'd')}},
         {{"listDescription", std::string(kMB, 'd')}},
         kObjectTooLarge,
         "at most 1 MB"},
    };
    for (const Bound& b : bounds) {
        Rest::Reply under = save(b.className, b.under);
        EXPECT_EQ(under.status, 201) << b.name << ": " << under.body.dump().substr(0, 200);
        Rest::Reply over = save(b.className, b.over);
        EXPECT_EQ(over.status, 400) << b.name;
        EXPECT_EQ(over.code(), b.code) << b.name;
        EXPECT_NE(over.error().find(b.message), std::string::npos) << b.name << ": " << over.error();
    }
    // The account's 25 MB: lists of just under 1 MB until the next would pass the bound.
    const nlohmann::json page = {{"listDescription", std::string(kMB - 8 * kKB, 'p')}};
    int filled = 0;
    Rest::Reply last;
    for (; filled < 30; ++filled) {
        last = save("ObservingList", page);
        if (last.status != 201) break;
    }
    EXPECT_EQ(filled, 24) << "records of about 1 MB stored before the bound";
    EXPECT_EQ(last.code(), kObjectTooLarge) << last.body.dump().substr(0, 200);
    EXPECT_NE(last.error().find("at most 25 MB"), std::string::npos) << last.error();
    EXPECT_EQ(save("UserObservingSite", {{"title", "small"}}).status, 201) << "what still fits is stored";

    // A second device of the owner reads every stored record.
    becomeSecondDevice();
    bool finished = false;
    std::set<std::string> read;
    for (const char* className : {"ObservingList", "UserObservingSite"}) {
        cloud::Query query(className);
        query.setLimit(1000);
        finished = false;
        query.findObjectsInBackground([&](const std::vector<cloud::Object::Ptr>& r, const fnd::Error* e) {
            EXPECT_EQ(e, nullptr) << className << ": " << (e ? e->description() : "");
            for (auto& object : r) read.insert(std::string(className) + "/" + object->objectId());
            finished = true;
        });
        waitFor([&] { return finished; });
    }
    EXPECT_EQ(read, std::set<std::string>(stored.begin(), stored.end()));
}

// A record that the client cannot read (stored before the server refused such nesting) is left out
// of a pull on a second device and named in the log; the other ten lists arrive.
TEST_F(Hostile, ARecordTheClientCannotReadIsLeftOutAndNamed)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 11; ++i) {
        Rest::Reply r = rest_.send("POST", "classes/ObservingList",
                                   {{"title", "List " + std::to_string(i)},
                                    {"uuid", cloud::makeUUID()},
                                    {"skyObjects", {{"0", {{"name", "M " + std::to_string(i + 1)}}}}}},
                                   owner_->sessionToken());
        ASSERT_EQ(r.status, 201) << r.body.dump();
        ids.push_back(r.body.value("objectId", ""));
    }
    const std::string unreadable = ids[6];
    ASSERT_EQ(sql("UPDATE \"ObservingList\" SET \"skyObjects\" = '" + nested(250).dump() +
                  "'::jsonb WHERE \"objectId\" = '" + unreadable + "' RETURNING 1;"),
              "1\nUPDATE 1\n");

    std::vector<std::string> log;
    app::SetCloudLogSink([&](const std::string& line) { log.push_back(line); });
    becomeSecondDevice();
    const ZNPFObjectClass::List synced = synchronize(lists(), {});
    std::set<std::string> arrived;
    for (auto& r : synced) arrived.insert(r->objectId());
    std::set<std::string> expected(ids.begin(), ids.end());
    expected.erase(unreadable);
    EXPECT_EQ(arrived, expected);
    const bool named = std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.rfind("FAILURE - ", 0) == 0 && line.find(unreadable) != std::string::npos;
    });
    EXPECT_TRUE(named) << "the unreadable record is named in the log";
}

// Following and stopping change the follower records only: the shared status keeps its update time
// (and so its place in the statistics); follows sent twice at once count once; the count forgets a
// follower whose account was deleted.
TEST_F(Hostile, FollowingChangesTheFollowerRecordsOnly)
{
    const std::string ownerSession = owner_->sessionToken();
    Rest::Reply made =
        rest_.send("POST", "classes/ObservingStatus", {{"observing", true}, {"relayoing", true}}, ownerSession);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string id = made.body.value("objectId", "");
    auto status = [&] { return rest_.send("GET", "classes/ObservingStatus/" + id, nullptr, ownerSession).body; };
    const std::string updated = status().value("updatedAt", "");
    const nlohmann::json params = {{"observingStatusID", id}};

    // Follows of one user sent at once, and a second follower.
    std::vector<std::thread> follows;
    for (int i = 0; i < 4; ++i)
        follows.emplace_back([&] { rest_.send("POST", "functions/beginFollowingObservingStatus", params, intruder_); });
    for (auto& t : follows) t.join();
    Rest::Reply second = rest_.send("POST", "functions/beginFollowingObservingStatus", params, anonymous_);
    ASSERT_EQ(second.status, 200) << second.body.dump();
    EXPECT_EQ(second.body["result"].value("followerCount", -1), 2);
    EXPECT_EQ(status().value("followerCount", -1), 2);
    EXPECT_EQ(status().value("updatedAt", ""), updated) << "following saved the status";

    ASSERT_EQ(rest_.send("POST", "functions/stopFollowingObservingStatus", params, intruder_).status, 200);
    EXPECT_EQ(status().value("followerCount", -1), 1);
    EXPECT_EQ(status().value("updatedAt", ""), updated) << "stopping saved the status";

    // The anonymous follower deletes its account.
    const std::string anonymousId = rest_.send("GET", "users/me", nullptr, anonymous_).body.value("objectId", "");
    ASSERT_EQ(rest_.send("POST", "functions/deleteUserAndAssociatedData", {{"userId", anonymousId}}, anonymous_).status,
              200);
    EXPECT_EQ(status().value("followerCount", -1), 0);
}

// An installation belongs to the user who registered it.
TEST_F(Hostile, AnInstallationBelongsToItsUser)
{
    const std::string installationId = cloud::makeUUID();
    Rest::Reply made =
        rest_.send("POST", "installations", {{"deviceType", "android"}, {"installationId", installationId}},
                   owner_->sessionToken());
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string path = "installations/" + made.body.value("objectId", "");
    for (const std::string& session : {intruder_, anonymous_}) {
        Rest::Reply r = rest_.send("PUT", path, {{"badge", 7}}, session);
        EXPECT_NE(r.status, 200) << r.body.dump();
        Rest::Reply again =
            rest_.send("POST", "installations",
                       {{"deviceType", "android"}, {"installationId", installationId}, {"badge", 8}}, session);
        EXPECT_NE(again.status / 100, 2) << again.body.dump();
    }
    EXPECT_EQ(rest_.send("PUT", path, {{"badge", 1}}, owner_->sessionToken()).status, 200);
    Rest::Reply stored = rest_.sendAsMaster("GET", path, nullptr);
    EXPECT_EQ(stored.body.value("badge", -1), 1) << stored.body.dump();
}

// Sign-ups in a batch answer alike whether the name or the address is taken.
TEST_F(Hostile, SignUpsInABatchAnswerAlike)
{
    const std::string name = uniqueName("taken"), address = uniqueName("taken") + "@zenithara.test";
    ASSERT_EQ(
        rest_.send("POST", "users", {{"username", name}, {"password", kPasswordHostile}, {"email", address}}).status,
        201);
    auto signUpInBatch = [&](const std::string& username, const std::string& email) {
        nlohmann::json request = {{"method", "POST"},
                                  {"path", "/1/users"},
                                  {"body", {{"username", username}, {"password", kPasswordHostile}, {"email", email}}}};
        Rest::Reply r = rest_.send("POST", "batch", {{"requests", nlohmann::json::array({request})}});
        return r.body.is_array() && !r.body.empty() ? r.body[0] : r.body;
    };
    const nlohmann::json byName = signUpInBatch(name, uniqueName("free") + "@zenithara.test");
    const nlohmann::json byAddress = signUpInBatch(uniqueName("free"), address);
    ASSERT_TRUE(byName.contains("error")) << byName.dump();
    EXPECT_EQ(byName, byAddress);
}

// A retried upload whose first copy reached the server takes its own stored record, never another
// user's readable one with the same uuid.
TEST_F(Hostile, ARetriedUploadAdoptsOnlyItsOwnRecord)
{
    const std::string uuid = cloud::makeUUID();
    // Another user's shared status with the uuid the owner's device made (readable by everybody),
    // and the owner's own copy that the server stored when the answer was lost.
    Rest::Reply theirs = rest_.send("POST", "classes/ObservingStatus",
                                    {{"uuid", uuid}, {"relayoing", true}, {"observing", true}}, intruder_);
    ASSERT_EQ(theirs.status, 201) << theirs.body.dump();
    Rest::Reply mine =
        rest_.send("POST", "classes/ObservingStatus", {{"uuid", uuid}, {"observing", true}}, owner_->sessionToken());
    ASSERT_EQ(mine.status, 201) << mine.body.dump();

    struct Status : ZNPFObject {
        Status() : ZNPFObject("ObservingStatus") {}
    };
    auto status = std::make_shared<Status>();
    status->setObject("uuid", uuid);
    status->setObject("observing", true);
    status->setPointer("user", owner_);
    bool finished = false;
    cloud::Object::saveAllInBackground({status}, [&](bool, const fnd::Error*) { finished = true; });
    waitFor([&] { return finished; });
    EXPECT_EQ(status->objectId(), mine.body.value("objectId", "")) << "took " << status->objectId();
    EXPECT_NE(status->objectId(), theirs.body.value("objectId", ""));
}

// The index a device's pull reads by orders by user, update time and identifier.
TEST_F(Hostile, PullIndexesOrderByUserUpdateTimeAndIdentifier)
{
    const std::string definition =
        sql("SELECT indexdef FROM pg_indexes WHERE indexname = 'UserObservingSite_user_updatedAt';");
    EXPECT_NE(definition.find("(\"user\", \"updatedAt\", \"objectId\")"), std::string::npos) << definition;
}

}  // namespace
