// The cloud client without the object server: conditions of local queries, included records that
// the local datastore lacks, dates, and how failed replies become errors (a refused connection
// after its retry, an unreadable reply, a server error with its code).
#include "CloudServer.h"

#include <CloudDate.h>
#include <CloudError.h>
#include <Query.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

using cloud::Object;

namespace {

// Checks the cloud client against a local pin, a small HTTP server in the test process and a port
// where nobody listens. The fixture serves the pin tests: pin() stores records under one pin name,
// findLocal() queries that same name, and both turn a callback call into a blocking one by waiting
// for a flag. The client is shared state, so it is configured before use and reset afterwards, by
// the fixture or by the reply test itself. The date, record and store tests call their functions
// directly and need no configured client.
class CloudOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        cloud::Client::Configuration c;
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = cloudtest::temporaryStore();
        c.retryDelay = 0.05;
        c.timeout = 5;
        cloud::Client::configure(c);
    }
    void TearDown() override { cloud::Client::reset(); }

    // Waits for the callback and hands back what it delivered. A failed query also gives an empty
    // list, so a caller that must tell failure from no match passes error. It is written only on
    // failure and never cleared here.
    std::vector<Object::Ptr> findLocal(cloud::Query& query, std::optional<fnd::Error>* error = nullptr)
    {
        std::vector<Object::Ptr> found;
        bool done = false;
        query.fromPinWithName("Pin").findObjectsInBackground(
            [&](const std::vector<Object::Ptr>& r, const fnd::Error* e) {
                // Copied out because the list is the callback's parameter, while the result is
                // returned after the callback has ended.
                found = r;
                if (error && e) *error = *e;
                done = true;
            });
        cloudtest::waitFor([&] { return done; }, 10);
        return found;
    }

    // Returns after the pin callback has run, so a query that follows finds the records already
    // stored. The pin name must stay the one findLocal() reads.
    void pin(const std::vector<Object::Ptr>& objects)
    {
        bool done = false;
        Object::pinAllInBackground(objects, "Pin", [&](bool ok, const fnd::Error*) {
            EXPECT_TRUE(ok);
            done = true;
        });
        cloudtest::waitFor([&] { return done; }, 10);
    }
};

TEST_F(CloudOffline, LocalQueriesApplyEqualityInequalityAndGreaterThan)
{
    auto owner = Object::objectWithoutData("_User", "owner1");
    std::vector<Object::Ptr> records;
    for (int i = 0; i < 4; ++i) {
        auto r = Object::create("Site");
        r->setObject("n", i);
        // Dates lie one second apart in the order of n, so record 3 is the newest and record 0 the
        // oldest.
        r->setObject("when", cloud::dateJSON(1.7e9 + i));
        if (i % 2 == 0) r->setPointer("user", owner);
        if (i == 3) r->setObject("deleted", true);
        records.push_back(r);
    }
    // The key now has three states: false on record 1, true on record 3, absent on 0 and 2. Only
    // record 3 may fail the "not deleted" condition.
    records[1]->setObject("deleted", false);
    pin(records);
    struct Case {
        const char* what;
        std::function<void(cloud::Query&)> conditions;
        // Values of n in ascending order. For "both", n above 0 leaves 1, 2 and 3, and the deleted
        // condition then drops 3.
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"all", [](cloud::Query&) {}, {0, 1, 2, 3}},
        {"pointer equality", [&](cloud::Query& q) { q.whereKeyEqualTo("user", owner->pointer()); }, {0, 2}},
        {"not deleted (absent counts)", [](cloud::Query& q) { q.whereKeyNotEqualTo("deleted", true); }, {0, 1, 2}},
        {"number above", [](cloud::Query& q) { q.whereKeyGreaterThan("n", 1); }, {2, 3}},
        {"date above", [](cloud::Query& q) { q.whereKeyGreaterThan("when", cloud::dateJSON(1.7e9 + 0.5)); }, {1, 2, 3}},
        {"both", [](cloud::Query& q) { q.whereKeyGreaterThan("n", 0).whereKeyNotEqualTo("deleted", true); }, {1, 2}},
    };
    for (const Case& c : cases) {
        cloud::Query query("Site");
        c.conditions(query);
        auto found = findLocal(query);
        std::vector<int> got;
        for (auto& f : found) got.push_back(f->objectForKey("n").get<int>());
        // These cases judge which records match, not their order, so the result is sorted to
        // compare with the ascending lists.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.what;
        // Compares pointers, not contents: a query must return the pinned objects themselves, not
        // copies decoded from the store.
        for (auto& f : found)
            EXPECT_TRUE(std::find(records.begin(), records.end(), f) != records.end()) << "same objects in memory";
    }
    // Limit and skip page through the pin in pinning order.
    cloud::Query paged("Site");
    // Of the four records, skipping one and taking two gives records 1 and 2.
    paged.setSkip(1);
    paged.setLimit(2);
    auto page = findLocal(paged);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0], records[1]);
    // Orders both ways, before the limit: the first of the newest first is the newest.
    for (const bool newestFirst : {false, true}) {
        cloud::Query ordered("Site");
        if (newestFirst)
            ordered.orderByDescending("when");
        else
            ordered.orderByAscending("when");
        // A limit applied before the sort would keep record 0, the first pinned, and the
        // descending case would fail.
        ordered.setLimit(1);
        auto first = findLocal(ordered);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0], records[newestFirst ? 3 : 0]);
    }
}

TEST_F(CloudOffline, AnIncludedRecordMissingFromTheLocalDatastoreIsACacheMiss)
{
    auto site = Object::create("Site");
    auto session = Object::create("Session");
    // The pointer names an id that was never pinned. The include cannot be resolved, and the whole
    // query must fail rather than return the session without its site.
    session->setPointer("site", Object::objectWithoutData("Site", "notStored"));
    pin({session});
    cloud::Query query("Session");
    query.includeKey("site");
    std::optional<fnd::Error> error;
    EXPECT_TRUE(findLocal(query, &error).empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, cloud::kCacheMiss);

    session->setPointer("site", site);
    // The session is pinned a second time, now with its site. The single result below also shows
    // that pinning again adds no duplicate.
    pin({session, site});
    // Needed because findLocal() leaves error alone on success, so the earlier miss would still be
    // there.
    error.reset();
    EXPECT_EQ(findLocal(query, &error).size(), 1u);
    EXPECT_FALSE(error);
}

TEST(CloudDate, ReadsAndWritesTheServersForm)
{
    // 2026-12-15T01:13:55.791Z is 1797297235.791 s after 1970 (date -u -d ... +%s).
    auto t = cloud::parseDate("2026-12-15T01:13:55.791Z");
    ASSERT_TRUE(t);
    // A double near 1.8e9 has steps of about 2.4e-7, so the tolerance allows a few steps but still
    // catches a lost millisecond.
    EXPECT_NEAR(*t, 1797297235.791, 1e-6);
    EXPECT_EQ(cloud::formatDate(*t), "2026-12-15T01:13:55.791Z");
    // 55.9996 s rounds to 1000 ms, which must carry into the seconds and not be printed as a
    // four-digit fraction.
    EXPECT_EQ(cloud::formatDate(1797297235.9996), "2026-12-15T01:13:56.000Z");
    // In turn: empty text, a month 13, no date at all, and an offset in place of the Z.
    for (const char* bad : {"", "2026-13-01T00:00:00Z", "yesterday", "2026-12-15T01:13:55.791+0200"})
        EXPECT_FALSE(cloud::parseDate(bad)) << bad;
}

// One record is one object: a server state older than the one held (a read answered before a
// change whose live-query event came first) leaves it as it is; the same or a newer state is taken.
TEST(CloudRecords, ARecordNeverGoesBackToAnOlderServerState)
{
    auto state = [](const char* updatedAt, int position) {
        return nlohmann::json{{"objectId", "followedRecord"}, {"updatedAt", updatedAt}, {"position", position}};
    };
    const Object::Ptr pushed = Object::fromServer("Followed", state("2026-12-15T01:13:55.791Z", 2));
    ASSERT_TRUE(pushed);
    // About 5.8 s older than the state held. The call still returns the one shared object, but
    // position stays 2.
    const Object::Ptr read = Object::fromServer("Followed", state("2026-12-15T01:13:50.004Z", 1));
    EXPECT_EQ(read, pushed);
    EXPECT_EQ(pushed->objectForKey("position"), 2);
    EXPECT_NEAR(pushed->updatedAt().value_or(0), 1797297235.791, 1e-6);
    // An equal date is not older, so position 3 replaces 2.
    Object::fromServer("Followed", state("2026-12-15T01:13:55.791Z", 3));
    EXPECT_EQ(pushed->objectForKey("position"), 3);
    Object::fromServer("Followed", state("2026-12-15T01:14:00.120Z", 4));
    EXPECT_EQ(pushed->objectForKey("position"), 4);
    Object::fromServer("Followed", {{"objectId", "followedRecord"}, {"position", 5}});
    EXPECT_EQ(pushed->objectForKey("position"), 5) << "a state without a date is taken";
}

struct Reply {
    long status;
    std::string body;
};

TEST(CloudReplies, BecomeTheErrorsTheRecordLayerJudges)
{
    httplib::Server server;
    Reply reply{200, "{}"};
    // One handler answers every POST with the current reply, captured by reference so that the
    // loop below can change the answer without restarting the server.
    server.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        res.status = static_cast<int>(reply.status);
        res.set_content(reply.body, "application/json");
    });
    // Bound before the thread starts, because the client's address needs the port number.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    cloud::Client::Configuration c;
    c.server = "http://127.0.0.1:" + std::to_string(port) + "/1/";
    c.retryDelay = 0.05;
    cloud::Client::configure(c);
    struct Case {
        Reply reply;
        std::string domain;
        long code;
    };
    // A code in a JSON error body wins over the HTTP status. An unreadable body is judged by the
    // status: with 200 it is an unreadable reply, with 502 a failed connection.
    const Case cases[] = {
        {{200, "not json"}, cloud::kSystemDomain, cloud::kUnreadableReply},
        {{400, R"({"code":209,"error":"Invalid session token"})"}, cloud::kDomain, cloud::kInvalidSessionToken},
        {{500, R"({"code":1,"error":"Internal server error."})"}, cloud::kDomain, cloud::kInternalServerError},
        {{502, "<html>bad gateway</html>"}, cloud::kDomain, cloud::kConnectionFailed},
    };
    for (const Case& k : cases) {
        reply = k.reply;
        std::optional<fnd::Error> error;
        bool done = false;
        cloud::Client::shared().request("POST", "functions/Status", nullptr,
                                        [&](const nlohmann::json&, const fnd::Error* e) {
                                            if (e) error = *e;
                                            done = true;
                                        });
        cloudtest::waitFor([&] { return done; }, 20);
        ASSERT_TRUE(error) << k.reply.body;
        EXPECT_EQ(error->domain, k.domain) << k.reply.body;
        EXPECT_EQ(error->code, k.code) << k.reply.body;
    }
    // Stopping makes the listening call return, so the thread can be joined. It also closes the
    // port, which the refused connection below depends on.
    server.stop();
    thread.join();

    // Nobody listens any more: the request is tried twice (one retry), then fails with 100.
    int sent = 0;
    // Counts attempts rather than calls: the one request below must raise it to 2.
    cloud::Client::shared().setRequestObserver(
        [&](const std::string&, const std::string&, const nlohmann::json&) { ++sent; });
    std::optional<fnd::Error> error;
    bool done = false;
    cloud::Client::shared().request("GET", "classes/Site", nullptr, [&](const nlohmann::json&, const fnd::Error* e) {
        if (e) error = *e;
        done = true;
    });
    cloudtest::waitFor([&] { return done; }, 20);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, cloud::kConnectionFailed);
    EXPECT_EQ(sent, 2);
    // This test has no fixture, so it drops its own configuration, which still points at the
    // stopped server.
    cloud::Client::reset();
}

}  // namespace

TEST(CloudStore, TheStoredTextIsTheStoredRecordWritten)
{
    // The text the datastore keeps is written field by field: it must be what writing the stored
    // record gives, for a new record, one with server fields, dates, unsaved changes and a removal,
    // and one whose data is not there yet.
    Object::Ptr fresh = Object::create("Site");
    // A non-ASCII letter, quotes and a newline make the hand-written text prove its escaping.
    fresh->setObject("title", "Jardín \"Nord\"\n");
    // The two dates come in different forms, a plain string and a date object, and both must be
    // stored alike by the two writers.
    Object::Ptr saved = Object::fromServer("Site", {{"objectId", "a1"},
                                                    {"createdAt", cloud::formatDate(1797297235.791)},
                                                    {"updatedAt", cloud::dateJSON(1797297295.5)},
                                                    {"title", "Backyard"},
                                                    {"latitude", 52.5},
                                                    {"tags", {"dark", "south"}},
                                                    {"owner", {{"__type", "Pointer"}, {"className", "_User"}}}});
    ASSERT_TRUE(saved);
    // Changed after the server state was taken, so the record holds server values together with an
    // unsaved value and an unsaved removal.
    saved->setObject("latitude", -33.25);
    saved->removeObjectForKey("tags");
    Object::Ptr empty = Object::objectWithoutData("Site", "b2");
    for (const Object::Ptr& record : {fresh, saved, empty})
        EXPECT_EQ(record->storeText(), record->encodeForStore().dump());
}
