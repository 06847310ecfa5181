// The cloud client against the real object server: records saved in batches and read back by
// query and fetch, changes sent field by field, the local datastore across a restart, and two
// users kept apart by every REST call and cloud function.
#include "CloudServer.h"

#include <CloudError.h>
#include <CloudFunction.h>
#include <Object.h>
#include <Query.h>

#include <gtest/gtest.h>

using namespace cloudtest;
using cloud::Object;

namespace {

// Serves both as the class of the records the tests create and, in the restart test, as the name
// they are pinned under.
constexpr const char* kClass = "UserObservingSite";

// What one asynchronous call reported. A block fills only the fields its callback has: saves give
// ok and error, queries add objects, REST calls and cloud functions add result. Until a callback
// runs, ok stays false, so an answer that never comes does not read as success.
struct Outcome {
    bool done = false;
    bool ok = false;
    std::optional<fnd::Error> error;
    std::vector<Object::Ptr> objects;
    nlohmann::json result;
};

// The returned block keeps a reference to the Outcome, which must therefore stay alive until the
// callback has run. The error is copied out of its pointer so that it can be examined after the
// callback has returned.
Object::ResultBlock into(Outcome& o)
{
    return [&o](bool ok, const fnd::Error* e) {
        o.ok = ok;
        o.error = e ? std::optional<fnd::Error>(*e) : std::nullopt;
        o.done = true;
    };
}

Object::ObjectsBlock objectsInto(Outcome& o)
{
    return [&o](const std::vector<Object::Ptr>& objects, const fnd::Error* e) {
        // Objects are kept even when an error comes with them: a batch refresh can hand back the
        // records it found together with the error for those it did not.
        o.objects = objects;
        o.ok = e == nullptr;
        o.error = e ? std::optional<fnd::Error>(*e) : std::nullopt;
        o.done = true;
    };
}

Outcome save(const std::vector<Object::Ptr>& objects)
{
    Outcome o;
    Object::saveAllInBackground(objects, into(o));
    // The save only starts above; this wait blocks until its callback has set done, which lets the
    // tests read as plain sequential steps.
    waitFor([&] { return o.done; });
    return o;
}

Outcome find(const cloud::Query& query)
{
    Outcome o;
    query.findObjectsInBackground(objectsInto(o));
    waitFor([&] { return o.done; });
    return o;
}

Outcome call(const std::string& name, const nlohmann::json& params)
{
    Outcome o;
    cloud::CloudFunction::callFunctionInBackground(name, params, [&o](const nlohmann::json& r, const fnd::Error* e) {
        o.result = r;
        o.ok = e == nullptr;
        o.error = e ? std::optional<fnd::Error>(*e) : std::nullopt;
        o.done = true;
    });
    waitFor([&] { return o.done; });
    return o;
}

// A raw REST call with the given session, outside the record classes.
Outcome rest(const std::string& method, const std::string& path, const nlohmann::json& body, const std::string& token)
{
    // The session token is passed explicitly, so a test can act as Alice while Bob is the current
    // user. The find, save and call helpers take no token.
    Outcome o;
    cloud::Client::shared().request(
        method, path, body,
        [&o](const nlohmann::json& r, const fnd::Error* e) {
            o.result = r;
            o.ok = e == nullptr;
            o.error = e ? std::optional<fnd::Error>(*e) : std::nullopt;
            o.done = true;
        },
        token);
    waitFor([&] { return o.done; });
    return o;
}

class CloudClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        // The path is kept in the fixture because the restart test configures the client again on
        // the same file.
        storePath_ = temporaryStore();
        cloud::Client::configure(configuration(storePath_));
    }
    void TearDown() override { cloud::Client::reset(); }
    std::string storePath_;
};

TEST_F(CloudClient, SavesInBatchesAndReadsBackTheSameRecordsChangedFieldByField)
{
    auto user = signUp();
    ASSERT_TRUE(user);
    int batches = 0;
    cloud::Client::shared().setRequestObserver(
        [&](const std::string& method, const std::string& path, const nlohmann::json&) {
            // The comparison counts as 1 or 0, so only POSTs to the batch path are added and the
            // sign-up or any other request leaves the count alone.
            batches += method == "POST" && path == "batch";
        });
    std::vector<Object::Ptr> sites;
    for (int i = 0; i < 120; ++i) {
        auto site = Object::create(kClass);
        site->setObject("title", "Site " + std::to_string(i));
        site->setObject("elevation", i);
        sites.push_back(site);
    }
    ASSERT_TRUE(save(sites).ok);
    EXPECT_EQ(batches, 3);  // 50 + 50 + 20
    for (auto& site : sites) {
        EXPECT_FALSE(site->objectId().empty());
        EXPECT_FALSE(site->isDirty());
        EXPECT_EQ(site->objectForKey("user"), user->pointer()) << "the server sets the owner";
    }
    // One record changed in two fields on two "devices": each save carries only its field.
    auto& first = sites.front();
    // The client shares one instance per identifier, so without this the next line would give back
    // the same object as first. The sites vector still holds the old instance, which leaves two
    // independent copies of one record.
    Object::forgetAllInstances();
    auto other = Object::objectWithoutData(kClass, first->objectId());
    Outcome fetched;
    other->fetchInBackground([&](const Object::Ptr&, const fnd::Error* e) {
        fetched.ok = !e;
        fetched.done = true;
    });
    waitFor([&] { return fetched.done; });
    ASSERT_TRUE(fetched.ok);
    first->setObject("title", "Renamed");
    other->setObject("elevation", 999);
    // The copy in other was fetched before the rename and still holds "Site 0". If saves sent
    // whole records, the second one would put that title back; the checks below expect both
    // "Renamed" and 999.
    ASSERT_TRUE(save({first}).ok);
    ASSERT_TRUE(save({other}).ok);
    cloud::Query query(kClass);
    query.whereKeyEqualTo("objectId", first->objectId());
    Outcome found = find(query);
    ASSERT_EQ(found.objects.size(), 1u);
    // After the instances were forgotten, other is the one registered for this identifier. The
    // query therefore merges the server's values into it, which is how it gets the title that only
    // first had changed.
    EXPECT_EQ(found.objects[0], other) << "the record in memory is the one handed back";
    EXPECT_EQ(other->objectForKey("title"), "Renamed");
    EXPECT_EQ(other->objectForKey("elevation"), 999);

    cloud::Query newer(kClass);
    // The records were created with elevations 0 to 119, so only the one raised to 999 passes the
    // bound of 200.
    newer.whereKeyEqualTo("user", user->pointer()).whereKeyGreaterThan("elevation", 200);
    EXPECT_EQ(find(newer).objects.size(), 1u);
}

TEST_F(CloudClient, KeepsPinnedChangesAndTheSessionAcrossARestart)
{
    auto user = signUp();
    ASSERT_TRUE(user);
    std::string id = user->objectId();
    auto site = Object::create(kClass);
    site->setObject("title", "Dark field");
    site->setObject("uuid", "U-1");
    Outcome pinned;
    // The record is pinned without ever being saved, so the local store holds its only copy, with
    // no server identifier and its changes still to be sent.
    site->pinInBackgroundWithName(kClass, into(pinned));
    waitFor([&] { return pinned.done; });
    ASSERT_TRUE(pinned.ok);

    // A restarted program: nothing in memory, the same file.
    cloud::Client::configure(configuration(storePath_));
    auto restored = cloud::User::currentUser();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->objectId(), id);
    EXPECT_TRUE(restored->isAuthenticated());
    // The whole encoded user is searched as text, so the password would be found under whatever
    // key or depth it was stored.
    EXPECT_EQ(restored->encodeForStore().dump().find("secret-pw"), std::string::npos) << "no password is stored";

    cloud::Query local(kClass);
    // The lookup goes by uuid because the record has no objectId before its first save. The same
    // query is run again after the second restart.
    local.fromPinWithName(kClass).whereKeyEqualTo("uuid", "U-1");
    Outcome found = find(local);
    ASSERT_EQ(found.objects.size(), 1u);
    Object::Ptr record = found.objects[0];
    // The dirty mark has to survive the restart, since it tells that the title and uuid have yet
    // to reach the server.
    EXPECT_TRUE(record->isDirty());
    EXPECT_EQ(record->objectForKey("title"), "Dark field");

    // Saved at last: its stored copy takes the server identifier and loses the dirty mark.
    ASSERT_TRUE(save({record}).ok);
    // A second restart makes the query below read the file again, so it checks what the save wrote
    // to the store and not the instance held in record.
    cloud::Client::configure(configuration(storePath_));
    Outcome again = find(local);
    ASSERT_EQ(again.objects.size(), 1u);
    EXPECT_EQ(again.objects[0]->objectId(), record->objectId());
    EXPECT_FALSE(again.objects[0]->isDirty());
    EXPECT_EQ(again.objects[0]->objectForKey("title"), "Dark field");
}

TEST_F(CloudClient, OneUserCannotReadChangeOrDeleteAnothersRecords)
{
    auto alice = signUp("alice");
    ASSERT_TRUE(alice);
    // Taken before Bob signs up, because from then on he is the current user and Alice's later
    // requests need her token passed by hand.
    std::string aliceToken = alice->sessionToken();
    auto record = Object::create(kClass);
    record->setObject("title", "Alice's site");
    ASSERT_TRUE(save({record}).ok);
    const std::string id = record->objectId();
    const std::string path = std::string("classes/") + kClass + "/" + id;

    auto bob = signUp("bob");
    ASSERT_TRUE(bob);
    const std::string bobToken = bob->sessionToken();
    // The expected code is "not found" and not "forbidden", the same one a missing record gives in
    // the batch refresh test, so the reply does not tell Bob that the identifier exists.
    EXPECT_EQ(rest("GET", path, nullptr, bobToken).error->code, cloud::kObjectNotFound);
    cloud::Query all(kClass);
    all.whereKeyEqualTo("user", alice->pointer());
    EXPECT_TRUE(find(all).objects.empty());
    EXPECT_EQ(rest("PUT", path, {{"title", "Bob was here"}}, bobToken).error->code, cloud::kObjectNotFound);
    // An attempt to take the record over by rewriting its owner; it must fail just as a change to
    // an ordinary field does.
    EXPECT_EQ(rest("PUT", path, {{"user", bob->pointer()}}, bobToken).error->code, cloud::kObjectNotFound);
    EXPECT_EQ(rest("DELETE", path, nullptr, bobToken).error->code, cloud::kObjectNotFound);
    // A record made for someone else, or with an open access list, is refused or made private.
    EXPECT_EQ(rest("POST", std::string("classes/") + kClass, {{"user", alice->pointer()}}, bobToken).error->code,
              cloud::kOperationForbidden);
    // The create itself succeeds, with the open access list in its body. What shows that the list
    // was not honoured is Alice's read just below, which must not find the record.
    Outcome open = rest("POST", std::string("classes/") + kClass,
                        {{"title", "open"}, {"ACL", {{"*", {{"read", true}, {"write", true}}}}}}, bobToken);
    ASSERT_TRUE(open.ok);
    EXPECT_EQ(rest("GET", std::string("classes/") + kClass + "/" + open.result["objectId"].get<std::string>(), nullptr,
                   aliceToken)
                  .error->code,
              cloud::kObjectNotFound);
    // Nothing without a session, and no other user's data through the users' class.
    EXPECT_FALSE(rest("GET", path, nullptr, "").ok);
    EXPECT_FALSE(rest("GET", "users/" + alice->objectId(), nullptr, bobToken).result.contains("username"));

    // Cloud functions act for the caller only, whatever identifiers and class names it sends.
    struct Case {
        const char* function;
        nlohmann::json params;
        long code;
    };
    // The Share and deletion rows carry Alice's real identifiers, so their refusal cannot be put
    // down to the record or user being unknown.
    const Case cases[] = {
        {"Share", {{"className", kClass}, {"objectId", id}}, cloud::kObjectNotFound},
        {"Share", {{"className", "_User"}, {"objectId", alice->objectId()}}, 103},
        {"deleteUserAndAssociatedData", {{"userId", alice->objectId()}}, cloud::kOperationForbidden},
        {"hasChangesSinceUpdatedAt", {{"_Session", ""}}, 103},
        {"ResendVerifyEmail", {{"email", "alice@example.org"}}, cloud::kOperationForbidden},
    };
    for (const Case& c : cases) {
        Outcome o = call(c.function, c.params);
        // An assertion and not an expectation, because the next line dereferences the error, which
        // a successful call would leave empty.
        ASSERT_FALSE(o.ok) << c.function;
        EXPECT_EQ(o.error->code, c.code) << c.function << " " << c.params.dump();
    }
    Outcome changes = call("hasChangesSinceUpdatedAt", {{kClass, ""}});
    ASSERT_TRUE(changes.ok);
    EXPECT_EQ(changes.result, true) << "Bob's own open record counts";

    // Alice still has her record, unchanged.
    Outcome mine = rest("GET", path, nullptr, aliceToken);
    ASSERT_TRUE(mine.ok);
    EXPECT_EQ(mine.result["title"], "Alice's site");
}

TEST_F(CloudClient, ABatchWithSeveralRefusedRecordsReportsAnAggregateError)
{
    auto alice = signUp("alice");
    // Signing up second makes Bob the caller of the save below, so records that name Alice as
    // owner belong to someone else.
    auto bob = signUp("bob");
    ASSERT_TRUE(alice && bob);
    std::vector<Object::Ptr> records;
    for (int i = 0; i < 3; ++i) {
        auto r = Object::create(kClass);
        r->setObject("title", "R" + std::to_string(i));
        if (i > 0) r->setPointer("user", alice);  // not the caller: refused
        records.push_back(r);
    }
    Outcome o = save(records);
    EXPECT_FALSE(o.ok);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->domain, cloud::kTaskDomain);
    EXPECT_EQ(o.error->code, cloud::kAggregate);
    // Of the three records, number 0 has no foreign owner and is stored; numbers 1 and 2 are
    // refused, and each adds one entry to the list.
    EXPECT_EQ(o.error->userInfo["errors"].size(), 2u);
    EXPECT_FALSE(records[0]->objectId().empty()) << "the good record was saved";
    // A refused record keeps its unsent changes, which is what allows it to be saved again on its
    // own below.
    EXPECT_TRUE(records[1]->isDirty());

    // One failed record reports its own error.
    Outcome single = save({records[1]});
    ASSERT_TRUE(single.error);
    EXPECT_EQ(single.error->code, cloud::kOperationForbidden);

    // Records the server lacks make a batch refresh fail with 101 after the others came back.
    auto gone = Object::objectWithoutData(kClass, "NoSuchId00");
    Outcome fetched;
    Object::fetchAllInBackground({records[0], gone}, objectsInto(fetched));
    waitFor([&] { return fetched.done; });
    ASSERT_TRUE(fetched.error);
    EXPECT_EQ(fetched.error->code, cloud::kObjectNotFound);
    ASSERT_EQ(fetched.objects.size(), 1u);
    EXPECT_EQ(fetched.objects[0], records[0]);
}

TEST_F(CloudClient, TwoSavesOfOneNewRecordAtOnceStoreItOnceAndBothComplete)
{
    auto user = signUp();
    ASSERT_TRUE(user);
    std::vector<std::string> methods;
    cloud::Client::shared().setRequestObserver(
        [&](const std::string& method, const std::string& path, const nlohmann::json& body) {
            if (method != "POST" || path != "batch") return;
            // Each save travels as a POST to the batch path, so the outer method says nothing
            // about creating or updating. The method of each request inside the body does, and
            // those are collected in the order sent.
            for (const nlohmann::json& request : body["requests"])
                methods.push_back(request["method"].get<std::string>());
        });
    auto site = Object::create(kClass);
    site->setObject("title", "Twice");
    std::vector<char> finished;
    Outcome first, second;
    Object::saveAllInBackground({site}, [&](bool ok, const fnd::Error* e) {
        into(first)(ok, e);
        finished.push_back('1');
    });
    // Changed and saved again before the first save has answered.
    site->setObject("elevation", 812);
    // The record has no identifier yet when this save is asked for. It has to wait for the first
    // one's answer and then go out as an update; sent at once, it would be a second create and
    // leave two records on the server.
    site->saveInBackground([&](bool ok, const fnd::Error* e) {
        into(second)(ok, e);
        finished.push_back('2');
    });
    ASSERT_TRUE(waitFor([&] { return first.done && second.done; }));
    EXPECT_TRUE(first.ok) << (first.error ? first.error->description() : "");
    EXPECT_TRUE(second.ok) << (second.error ? second.error->description() : "");
    // The callbacks must also run in the order the saves were asked for.
    EXPECT_EQ(finished, (std::vector<char>{'1', '2'}));
    EXPECT_EQ(methods, (std::vector<std::string>{"POST", "PUT"})) << "one create, then an update";
    EXPECT_FALSE(site->isDirty());

    cloud::Query mine(kClass);
    mine.whereKeyEqualTo("user", user->pointer());
    // With the instances forgotten, the query has to build a new object from the server's reply,
    // so the title and the 812 checked below are stored values and not those still held by site.
    Object::forgetAllInstances();
    Outcome found = find(mine);
    ASSERT_EQ(found.objects.size(), 1u);
    EXPECT_EQ(found.objects[0]->objectId(), site->objectId());
    EXPECT_EQ(found.objects[0]->objectForKey("title"), "Twice");
    EXPECT_EQ(found.objects[0]->objectForKey("elevation"), 812);
}

}  // namespace
