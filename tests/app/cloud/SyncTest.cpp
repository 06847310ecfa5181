// Two-way synchronisation against the real object server: two devices (this process and the
// cloud_sync_peer program) exchange records, edits of different fields merge, deletions travel as
// tombstones, a large pull is paged, own uploads are not fetched back, and neither a killed object
// server nor a restarted database loses anything.
#include "CloudRest.h"
#include "CloudServer.h"
#include "TestRecords.h"

#include <CloudError.h>
#include <CloudErrorClassification.h>
#include <CloudLog.h>
#include <OrbitraUserAccount.h>
#include <Query.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

using namespace cloudtest;
using app::ZNPFObject;
using app::ZNPFObjectClass;

namespace {

// Also passed to the peer inside single quotes on a shell command line, so it must not contain
// one.
constexpr const char* kPassword = "pw-of-the-test";

// What one synchronisation handed to its block. The test reads it after the wait on done; error is
// a copy, so it does not depend on the pointer the block was given.
struct SyncResult {
    bool done = false;
    ZNPFObjectClass::List records;
    long added = 0, modified = 0;
    std::optional<double> newest;
    std::optional<fnd::Error> error;
};

// Blocks the calling thread until the peer exits, and the main loop does not run meanwhile; a test
// that needs both at once calls it from a thread of its own. The single quotes keep a command with
// spaces, such as "set:Alpha:note:clear sky", one argument. It uses EXPECT because ASSERT cannot
// be used in a function that returns a value.
nlohmann::json runPeer(const std::string& store, const std::string& user, const std::vector<std::string>& commands)
{
    std::string line = std::string("'") + CLOUD_SYNC_PEER + "' '" + store + "' '" + user + "' '" + kPassword + "'";
    for (auto& c : commands) line += " '" + c + "'";
    line += " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    // The peer's single line may be far longer than this; fgets hands it over in pieces of up to
    // 4095 characters, which are joined in out.
    std::array<char, 4096> buffer;
    while (pipe && fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << line;
    nlohmann::json json = nlohmann::json::parse(out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << out;
    return json;
}

// Returns JSON null when no record has the title, so is_object() tells whether the peer holds it.
nlohmann::json titled(const nlohmann::json& peer, const std::string& title)
{
    for (auto& r : peer["records"])
        if (r.value("title", "") == title) return r;
    return nullptr;
}

// Gives each test a signed-up user and a datastore of its own, and records the log lines and
// requests that the tests count. The helpers start an asynchronous operation, run the main loop
// until its block has been called and return the result, so a test reads from top to bottom.
class Sync : public ::testing::Test {
protected:
    // The order matters: the client must be configured before the sign-up that goes through it,
    // and the observer is set last, so the sign-up's own requests are not in requests_.
    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        storePath_ = temporaryStore();
        cloud::Client::configure(configuration(storePath_));
        app::UserProfile::userProfile().setParseServerConnected(true);
        app::UserProfile::userProfile().setLoadedForCurrentUser(false);
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
        ZNPFObject::clearCancellationState();
        user_ = signUp("sync", kPassword);
        ASSERT_TRUE(user_);
        cloud::Client::shared().setRequestObserver(
            [this](const std::string& method, const std::string& path, const nlohmann::json& body) {
                requests_.push_back({method, path, body});
                // Looked up at each request, so a test can set or clear its hook while the
                // observer stays in place.
                if (onRequest_) onRequest_(method, path);
            });
    }
    // The log sink captures this fixture, and so does the client's observer; both are let go
    // before the fixture is destroyed.
    void TearDown() override
    {
        app::SetCloudLogSink(nullptr);
        cloud::Client::reset();
    }

    // One synchronisation with a pull, waited for up to 300 seconds. The cancellation state is
    // cleared first, because a failed synchronisation leaves it set and the next would stop on it.
    SyncResult sync(const ZNPFObjectClass::List& local, std::optional<double> since)
    {
        SyncResult r;
        ZNPFObject::clearCancellationState();
        sites().synchronizeObjects_since_pullFromServer_toAndFromServer(
            local, since, true,
            [&r](const ZNPFObjectClass::List& records, long n, long m, std::optional<double> newest,
                 const fnd::Error* e) {
                r.records = records;
                r.added = n;
                r.modified = m;
                r.newest = newest;
                r.error = e ? std::optional<fnd::Error>(*e) : std::nullopt;
                r.done = true;
            });
        waitFor([&] { return r.done; }, 300);
        return r;
    }

    // The record is neither pinned nor saved yet. Its user pointer is what serverCount later
    // counts by.
    ZNPFObject::Ptr newSite(const std::string& title)
    {
        auto site = sites().makeRecord();
        site->setObject("title", title);
        site->setPointer("user", user_);
        return site;
    }

    // Passes the operation a block to finish with and returns the success that block reported;
    // false also when it was not called within 300 seconds.
    bool done(const std::function<void(ZNPFObjectClass::ResultBlock)>& operation)
    {
        bool finished = false, ok = false;
        operation([&](bool s, const fnd::Error*) {
            ok = s;
            finished = true;
        });
        waitFor([&] { return finished; }, 300);
        return ok;
    }

    // Asks for a new load instead of trusting a list in memory, so the tests can check what is
    // really pinned, also after the client was configured with another store.
    ZNPFObjectClass::List loadFromStore()
    {
        ZNPFObjectClass::List list;
        bool finished = false;
        app::UserProfile::userProfile().setLoadedForCurrentUser(false);
        sites().loadForUserProfile_withBlock(app::UserProfile::userProfile(),
                                             [&](const ZNPFObjectClass::List& r, const fnd::Error*) {
                                                 list = r;
                                                 finished = true;
                                             });
        waitFor([&] { return finished; });
        return list;
    }

    // Asks the server itself, so that duplicates show which the device's own list would not
    // reveal. The result stays -1 if no answer came in time.
    long serverCount()
    {
        long count = -1;
        bool finished = false;
        cloud::Query query(TestSite::kClassName);
        query.whereKeyEqualTo("user", user_->pointer());
        query.countObjectsInBackground([&](long c, const fnd::Error*) {
            count = c;
            finished = true;
        });
        waitFor([&] { return finished; });
        return count;
    }

    // Query pages and record refreshes sent to the class since the last look.
    std::pair<int, int> readsOfTheClass(size_t from)
    {
        int pages = 0, refreshes = 0;
        for (size_t i = from; i < requests_.size(); ++i) {
            auto& [method, path, body] = requests_[i];
            if (method != "GET" || path != std::string("classes/") + TestSite::kClassName) continue;
            // A refresh asks for records by a list of values, so its condition contains "$in"; a
            // page of the pull does not. A request without a condition counts as a page.
            std::string where = body.value("where", "");
            (where.find("$in") != std::string::npos ? refreshes : pages)++;
        }
        return {pages, refreshes};
    }

    // Finds the text in any line since the test began or last cleared log_.
    bool logged(const std::string& text) const
    {
        return std::any_of(log_.begin(), log_.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Kept because one test closes this datastore, copies its file and opens both again.
    std::string storePath_;
    cloud::User::Ptr user_;
    std::vector<std::string> log_;
    // Method, path and body in the order sent. Tests remember its size before a step and count
    // from that index on.
    std::vector<std::tuple<std::string, std::string, nlohmann::json>> requests_;
    // Hooks capture variables of the test body, so the tests set this back to null once the
    // synchronisation it was meant for is over.
    std::function<void(const std::string&, const std::string&)> onRequest_;
};

// This process is one device and runPeer the other, both logged in as the same user but with
// separate datastores. Each synchronisation starts from the records and the time that the one
// before returned, as a device would.
TEST_F(Sync, TwoDevicesExchangeRecordsMergeEditsAndPassTombstones)
{
    const std::string peerStore = temporaryStore();
    auto alpha = newSite("Alpha");
    ASSERT_TRUE(done([&](auto b) { alpha->pinAndSaveWithBlock(b); }));

    // The other device finds Alpha as new and adds Beta.
    nlohmann::json b1 = runPeer(peerStore, user_->username(), {"sync", "create:Beta", "sync"});
    // The count covers both synchronisations of the run: Alpha is new in the first, and Beta, the
    // peer's own upload, does not count in the second.
    EXPECT_EQ(b1["new"], 1);
    EXPECT_TRUE(titled(b1, "Alpha").is_object());

    size_t mark = requests_.size();
    SyncResult a1 = sync({alpha}, std::nullopt);
    ASSERT_FALSE(a1.error) << a1.error->message;
    EXPECT_EQ(a1.added, 1);
    EXPECT_EQ(a1.modified, 0) << "Alpha is this device's own upload";
    ASSERT_EQ(a1.records.size(), 2u);
    // Compares pointers: the synchronisation must keep the object it was given, or the later edits
    // through alpha would go to a record no longer in the list.
    EXPECT_EQ(a1.records[0], alpha);
    EXPECT_EQ(a1.records[1]->objectForKey("title"), "Beta");
    EXPECT_EQ(readsOfTheClass(mark).second, 0) << "the pages carry whole records: nothing is fetched again";

    // Both devices change Alpha, in different fields: both changes stay.
    runPeer(peerStore, user_->username(), {"set:Alpha:note:clear sky"});
    // Changed in memory but not saved, while the peer's note is already on the server; the next
    // synchronisation has to upload the one and merge the other.
    alpha->setObject("elevation", 120);
    SyncResult a2 = sync(a1.records, a1.newest);
    ASSERT_FALSE(a2.error);
    EXPECT_EQ(alpha->objectForKey("note"), "clear sky");
    EXPECT_EQ(alpha->objectForKey("elevation"), 120);
    nlohmann::json b2 = runPeer(peerStore, user_->username(), {"sync"});
    EXPECT_EQ(titled(b2, "Alpha")["note"], "clear sky");
    EXPECT_EQ(titled(b2, "Alpha")["elevation"], 120);

    // Beta deleted on the other device: a tombstone removes and unpins it here, and moves no time.
    runPeer(peerStore, user_->username(), {"delete:Beta"});
    SyncResult a3 = sync(a2.records, a2.newest);
    ASSERT_FALSE(a3.error);
    ASSERT_EQ(a3.records.size(), 1u);
    EXPECT_EQ(a3.records[0], alpha);
    EXPECT_EQ(a3.newest, a2.newest);
    // The list and the datastore are checked separately: a record dropped from the list but still
    // pinned would come back at the next load.
    ZNPFObjectClass::List stored = loadFromStore();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->objectForKey("title"), "Alpha");
}

TEST_F(Sync, ALargePullIsPagedAndOwnUploadsAreNotFetchedBack)
{
    ZNPFObjectClass::List many;
    for (int i = 0; i < 1200; ++i) many.push_back(newSite("Site " + std::to_string(i)));
    // Saved together, so that the device configured below has all 1,200 to fetch.
    ASSERT_TRUE(done([&](auto b) { sites().saveAllZNPFInBackground_block(many, b); }));

    // A fresh device of the same user pulls everything.
    std::string name = user_->username();
    // This replaces the client and its datastore, so the login and the request observer have to be
    // set up again.
    cloud::Client::configure(configuration(temporaryStore()));
    bool in = false;
    cloud::User::logInWithUsernameInBackground(name, kPassword, [&](const cloud::User::Ptr& u, const fnd::Error*) {
        user_ = u;
        in = true;
    });
    waitFor([&] { return in; });
    cloud::Client::shared().setRequestObserver(
        [this](const std::string& m, const std::string& p, const nlohmann::json& b) {
            requests_.push_back({m, p, b});
        });
    size_t mark = requests_.size();
    SyncResult pulled = sync({}, std::nullopt);
    ASSERT_FALSE(pulled.error);
    EXPECT_EQ(pulled.added, 1200);
    EXPECT_EQ(pulled.records.size(), 1200u);
    // The third page holds fewer than 500 records, which ends the pull without a further request.
    EXPECT_EQ(readsOfTheClass(mark).first, 3) << "500 + 500 + 200";
    EXPECT_EQ(loadFromStore().size(), 1200u) << "all pinned";

    // Five new records and one changed: one upload, and the pull recognises all six as own.
    ZNPFObjectClass::List local = pulled.records;
    for (int i = 0; i < 5; ++i) local.push_back(newSite("New " + std::to_string(i)));
    local[0]->setObject("title", "Changed");
    mark = requests_.size();
    // Leaves just the lines of the next synchronisation for the check of the upload message.
    log_.clear();
    SyncResult own = sync(local, pulled.newest);
    ASSERT_FALSE(own.error);
    EXPECT_EQ(own.added, 0);
    EXPECT_EQ(own.modified, 0);
    EXPECT_EQ(own.records.size(), 1205u);
    // All 1,205 records are recent enough to be read again: 500 + 500 + 205 makes three pages.
    EXPECT_EQ(readsOfTheClass(mark), std::make_pair(3, 0))
        << "the records of the last minute are read again (and skipped as held), none refreshed";
    EXPECT_TRUE(logged("DATA SYNC - synchronizeObjects 5 new, 1 modified UserObservingSite objects uploaded"));
}

// The server stored an upload but its answer never reached the device (it stopped first): the
// device's datastore still holds the records as never saved, so its next synchronisation sends
// them again. The server keeps one copy of each, and the device takes the stored identifiers.
TEST_F(Sync, AnUploadWhoseAnswerWasLostIsNotStoredTwice)
{
    ZNPFObjectClass::List local;
    for (int i = 0; i < 60; ++i) local.push_back(newSite("Twice " + std::to_string(i)));
    // Pins the records without sending them, which leaves them without an objectId, as after an
    // upload with no answer.
    ASSERT_TRUE(done([&](auto b) { sites().pinAndMarkAll_block(local, b); }));
    local.clear();
    cloud::Client::reset();  // closes the datastore
    const std::string unanswered = temporaryStore();
    // Copied after the client was reset, so the file is closed and complete. It keeps the state
    // before the upload, while the original store goes through it.
    std::filesystem::copy_file(storePath_, unanswered);

    cloud::Client::configure(configuration(storePath_));
    SyncResult first = sync(loadFromStore(), std::nullopt);
    ASSERT_FALSE(first.error) << first.error->description();
    std::set<std::string> stored;
    for (auto& r : first.records) stored.insert(r->objectId());
    ASSERT_EQ(stored.size(), 60u);
    // Needed beside the size: 59 identifiers and one empty string would also make a set of 60.
    ASSERT_FALSE(stored.count(""));

    // The device as it was when the answer was lost.
    cloud::Client::configure(configuration(unanswered));
    ZNPFObjectClass::List again = loadFromStore();
    ASSERT_EQ(again.size(), 60u);
    ASSERT_TRUE(again.front()->objectId().empty());
    SyncResult second = sync(again, std::nullopt);
    ASSERT_FALSE(second.error) << second.error->description();
    EXPECT_EQ(serverCount(), 60);
    std::set<std::string> adopted;
    for (auto& r : second.records) adopted.insert(r->objectId());
    // Equal sets show that the device took over the identifiers of the first upload; a second copy
    // on the server would have brought new ones.
    EXPECT_EQ(adopted, stored);
    ZNPFObjectClass::List reloaded = loadFromStore();
    EXPECT_EQ(reloaded.size(), 60u);
    for (auto& r : reloaded) EXPECT_FALSE(r->objectId().empty() || r->isDirty()) << r->logName();
}

// A failure in the middle of an upload of 300 records (at the second batch), then recovery.
class SyncRecovery : public Sync, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

// Runs once for each pair of commands below, the first breaking a part of the server and the
// second bringing it back. The records are pinned beforehand, so the datastore can show afterwards
// what was and was not saved.
TEST_P(SyncRecovery, LosesNothingAndTheNextSynchronisationCompletes)
{
    const char* const breakCommand = GetParam().first;
    const char* const repairCommand = GetParam().second;
    ZNPFObjectClass::List local;
    for (int i = 0; i < 300; ++i) local.push_back(newSite("Crash " + std::to_string(i)));
    ASSERT_TRUE(done([&](auto b) { sites().pinAndMarkAll_block(local, b); }));
    int batches = 0;
    onRequest_ = [&](const std::string& method, const std::string& path) {
        // Counts the batch uploads and breaks the server at the second, so the first batch can be
        // stored and the rest cannot.
        if (method == "POST" && path == "batch" && ++batches == 2) serverCommand(breakCommand);
    };
    SyncResult broken = sync(local, std::nullopt);
    // The hook refers to the local batches and must not act on the recovery below.
    onRequest_ = nullptr;
    ASSERT_TRUE(broken.error);
    EXPECT_TRUE(app::CloudErrorClassification::shouldStopSynchronize(&*broken.error)) << broken.error->description();
    EXPECT_TRUE(logged("DATA SYNC - cancelling because"));
    EXPECT_TRUE(ZNPFObject::dontAutoSynchronize()) << "the rest of this synchronisation stops";

    ASSERT_TRUE(serverCommand(repairCommand));
    ZNPFObjectClass::List reloaded = loadFromStore();
    ASSERT_EQ(reloaded.size(), 300u) << "every record is still pinned";
    long unsaved = std::count_if(reloaded.begin(), reloaded.end(), [](auto& r) { return r->objectId().empty(); });
    // At most the 50 records of the first batch can have their identifiers: 300 - 50 = 250.
    EXPECT_GE(unsaved, 250) << "the batches after the failure were not saved";

    SyncResult next;
    for (int attempt = 0; attempt < 3; ++attempt) {  // the server may need a moment after its restart
        // Starts from the same reloaded list on each attempt; sync clears the cancellation state
        // that the failure left.
        next = sync(reloaded, std::nullopt);
        if (!next.error) break;
        // The condition never holds, so this is a pause of two seconds in which the main loop
        // keeps running.
        fnd::RunLoop::main().runUntil([] { return false; }, 2);
    }
    ASSERT_FALSE(next.error) << next.error->description();
    EXPECT_EQ(next.records.size(), 300u);
    for (auto& r : next.records) EXPECT_FALSE(r->objectId().empty());
    // The records of the first batch may have been stored before the break and sent again here; a
    // count of exactly 300 shows that none was lost or doubled.
    EXPECT_EQ(serverCount(), 300);
}

// Names the two cases by what fails, since a test name may not contain the hyphens of the
// commands.
INSTANTIATE_TEST_SUITE_P(ServerParts, SyncRecovery,
                         ::testing::Values(std::make_pair("kill-server", "start"),
                                           std::make_pair("stop-database", "start-database")),
                         [](const auto& info) {
                             // Made a string first, because comparing two const char* would
                             // compare their addresses.
                             return std::string(info.param.first) == "kill-server" ? "ObjectServerKilled"
                                                                                   : "DatabaseStopped";
                         });

TEST_F(Sync, DeletionsMadeOfflineAreUploadedLaterAndARefusedSessionIsMarked)
{
    auto site = newSite("Offline");
    ASSERT_TRUE(done([&](auto b) { site->pinAndSaveWithBlock(b); }));
    // Only this process's flag changes and the server keeps running, so the deletion below
    // succeeds locally and stays to be uploaded.
    app::UserProfile::userProfile().setParseServerConnected(false);
    ASSERT_TRUE(done([&](auto b) { site->unpinAndDeleteWithBlock(b); }));
    EXPECT_TRUE(site->isDeleted());
    EXPECT_TRUE(site->isDirty()) << "the tombstone waits in the local datastore";

    app::UserProfile::userProfile().setParseServerConnected(true);
    ZNPFObject::clearCancellationState();
    ASSERT_TRUE(done([&](auto b) { sites().synchronizeDeletionsToServer(b); }));
    EXPECT_TRUE(logged("SUCCESS - synchronizeDeletionsToServer 1 UserObservingSite deletions synchronized"));
    // Once the server has the deletion, the tombstone is no longer pinned on this device.
    EXPECT_TRUE(loadFromStore().empty());
    // The server still has the record, marked as deleted, which is how other devices learn of the
    // deletion.
    cloud::Query tombstones(TestSite::kClassName);
    tombstones.whereKeyEqualTo("deleted", true);
    bool found = false;
    tombstones.findObjectsInBackground([&](const std::vector<cloud::Object::Ptr>& r, const fnd::Error*) {
        EXPECT_EQ(r.size(), 1u);
        found = true;
    });
    waitFor([&] { return found; });

    // The session ends on the server: the next save is refused and marks the current user.
    bool out = false;
    // Sent as a plain request and not through the user object, so this device still holds the
    // session that the server has just ended.
    cloud::Client::shared().request("POST", "logout", nullptr,
                                    [&](const nlohmann::json&, const fnd::Error*) { out = true; });
    waitFor([&] { return out; });
    auto changed = newSite("After logout");
    EXPECT_FALSE(done([&](auto b) { changed->pinAndSaveWithBlock(b); })) << "the server did not take it";
    EXPECT_TRUE(changed->alreadyPinned() && changed->isDirty()) << "it waits for the next synchronisation";
    EXPECT_TRUE(app::OrbitraUserAccount::currentUserHasInvalidToken());
    EXPECT_TRUE(ZNPFObject::dontSynchronize());
    EXPECT_TRUE(logged("DATA SYNC - cancelling because"));
}

// One device uploads 5,000 records in batches while the other synchronises every 200 ms: the
// rows of one batch are stamped before they are stored, some after rows stamped later, and
// none of them may be missed. Both devices end with the same records.
TEST_F(Sync, ADeviceSyncingDuringAnotherDevicesUploadMissesNothing)
{
    constexpr int kCount = 5000;
    const std::string peerStore = temporaryStore();
    // Written by the uploader thread and read by the main loop's thread, hence atomic. The plain
    // peer value is read after join, when the thread can no longer write to it.
    std::atomic<bool> uploaded{false};
    nlohmann::json peer;
    const std::string name = user_->username();
    std::thread uploader([&] {
        peer = runPeer(peerStore, name, {"upload:" + std::to_string(kCount)});
        uploaded = true;
    });
    ZNPFObjectClass::List local;
    std::optional<double> since;
    int syncs = 0;
    // Carries the list and the time from one round into the next. If the time moved past a row not
    // yet stored, that row would be missed for good and show up as a difference in the sets at the
    // end.
    while (!uploaded) {
        SyncResult r = sync(local, since);
        ASSERT_FALSE(r.error) << r.error->description();
        local = r.records;
        since = r.newest;
        ++syncs;
        fnd::RunLoop::main().runUntil([] { return false; }, 0.2);
    }
    uploader.join();
    // Fetches what was stored between the last round and the end of the upload.
    SyncResult last = sync(local, since);
    ASSERT_FALSE(last.error) << last.error->description();
    // Without an overlap the comparison below would pass and prove nothing about it.
    EXPECT_GT(syncs, 2) << "the synchronisations overlapped the upload";

    // Compared by uuid, which a record has on both devices from its creation.
    std::set<std::string> here, there;
    for (auto& r : last.records) here.insert(r->objectForKey("uuid").get<std::string>());
    for (auto& r : peer["records"]) there.insert(r.value("uuid", ""));
    EXPECT_EQ(there.size(), static_cast<size_t>(kCount));
    // The set drops repeats, so equal sizes mean that the list holds no uuid twice.
    EXPECT_EQ(last.records.size(), here.size()) << "no record twice";
    EXPECT_EQ(here, there);
}

// 30,000 records of one class (stored with the master key in batches) reach a new device whole,
// and each is read once.
TEST_F(Sync, AClassOf30000RecordsPullsWholeOnANewDevice)
{
    constexpr int kCount = 30000;
    Rest rest;
    const nlohmann::json owner = user_->pointer();
    // The records are not created through the user's session, so their owner and the user's access
    // are written out; the pull below reads them as that user.
    const nlohmann::json acl = {{user_->objectId(), {{"read", true}, {"write", true}}}};
    // Thirty batches of 1,000, with titles numbered from 0 to 29999.
    for (int first = 0; first < kCount; first += 1000) {
        nlohmann::json requests = nlohmann::json::array();
        for (int i = first; i < first + 1000; ++i)
            requests.push_back({{"method", "POST"},
                                {"path", "/1/classes/UserObservingSite"},
                                {"body",
                                 {{"title", "Bulk " + std::to_string(i)},
                                  {"uuid", cloud::makeUUID()},
                                  {"user", owner},
                                  {"ACL", acl}}}});
        Rest::Reply r = rest.sendAsMaster("POST", "batch", {{"requests", requests}});
        ASSERT_TRUE(r.body.is_array() && r.body.size() == 1000u) << r.body.dump().substr(0, 300);
        ASSERT_TRUE(r.body.back().contains("success")) << r.body.back().dump();
    }
    size_t mark = requests_.size();
    SyncResult pulled = sync({}, std::nullopt);
    ASSERT_FALSE(pulled.error) << pulled.error->description();
    EXPECT_EQ(pulled.added, kCount);
    std::set<std::string> ids;
    for (auto& r : pulled.records) ids.insert(r->objectId());
    // Together with the count of added records this shows that none came twice: 30,000 were added
    // and 30,000 identifiers differ.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kCount));
    // 30000 / 500 + 1 = 61. The sixtieth page is full and so cannot tell that it is the last; it
    // takes an empty one to end the pull.
    EXPECT_EQ(readsOfTheClass(mark), std::make_pair(kCount / 500 + 1, 0)) << "60 full pages and an empty one";
    EXPECT_EQ(loadFromStore().size(), static_cast<size_t>(kCount));
}

// A pull cut short by a failed page fails the synchronisation and keeps its starting time.
TEST_F(Sync, APartialPullFails)
{
    ZNPFObjectClass::List many;
    for (int i = 0; i < 1100; ++i) many.push_back(newSite("Part " + std::to_string(i)));
    ASSERT_TRUE(done([&](auto b) { sites().saveAllZNPFInBackground_block(many, b); }));
    int pages = 0;
    onRequest_ = [&](const std::string& method, const std::string& path) {
        // The 1,100 records need three pages, so the break at the second comes when some records
        // have arrived and others have not.
        if (method == "GET" && path == "classes/UserObservingSite" && ++pages == 2) serverCommand("kill-server");
    };
    SyncResult cut = sync({}, std::nullopt);
    onRequest_ = nullptr;
    // Started again before the checks, so that a failed assertion does not leave the server down
    // for the tests after this one.
    ASSERT_TRUE(serverCommand("start"));
    ASSERT_TRUE(cut.error) << "a partial pull is a failure";
    // No time is returned, so a caller keeps its old one and the next pull covers the missing
    // pages too.
    EXPECT_FALSE(cut.newest);
}

// Records the server refuses: the synchronisation fails naming them, they stay pending in the
// local datastore with their refusal, the others are saved, and once mended the next
// synchronisation sends them.
TEST_F(Sync, RefusedRecordsFailTheSyncStayPendingAndGoWithTheNextOne)
{
    ZNPFObjectClass::List local;
    for (int i = 0; i < 4; ++i) local.push_back(newSite("Good " + std::to_string(i)));
    auto bad1 = newSite("Bad 1");
    // The two are refused for different reasons: here text in a field that otherwise holds a
    // number, below a field that the server does not take.
    bad1->setObject("elevation", "very high");
    auto bad2 = newSite("Bad 2");
    bad2->setObject("colour", "red");
    local.push_back(bad1);
    local.push_back(bad2);

    SyncResult failed = sync(local, std::nullopt);
    ASSERT_TRUE(failed.error) << "a sync with refused records is not a success";
    const std::string message = failed.error->message;
    EXPECT_NE(message.find("refused 2 UserObservingSite records"), std::string::npos) << message;
    EXPECT_NE(message.find("colour"), std::string::npos) << message;
    // Identified by uuid, since a refused record has no objectId to name it by.
    std::set<std::string> named;
    for (auto& r : failed.error->userInfo["records"]) named.insert(r.value("uuid", ""));
    EXPECT_EQ(named, (std::set<std::string>{bad1->objectForKey("uuid").get<std::string>(),
                                            bad2->objectForKey("uuid").get<std::string>()}));
    EXPECT_EQ(serverCount(), 4);
    for (auto& r : {bad1, bad2}) {
        EXPECT_TRUE(r->objectId().empty() && r->isDirty());
        ASSERT_TRUE(r->saveError());
    }
    // Each record keeps its own refusal, not one shared error of the synchronisation.
    EXPECT_EQ(bad1->saveError()->code, 111);
    EXPECT_EQ(bad2->saveError()->code, 105);
    ZNPFObjectClass::List stored = loadFromStore();
    ASSERT_EQ(stored.size(), 6u) << "the refused records stay pinned";
    // Of the six pinned records the four good ones have their identifiers and the two refused ones
    // do not.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](auto& r) { return r->objectId().empty(); }), 2);

    // Mended, they go with the next synchronisation.
    bad1->setObject("elevation", 2900);
    bad2->removeObjectForKey("colour");
    // Goes on from the failed synchronisation's own result, which must still contain the refused
    // records for them to be sent.
    SyncResult next = sync(failed.records, failed.newest);
    ASSERT_FALSE(next.error) << next.error->description();
    EXPECT_EQ(serverCount(), 6);
    // A successful save also clears the refusal kept from the time before.
    EXPECT_FALSE(bad1->isDirty() || bad2->isDirty() || bad1->saveError() || bad2->saveError());
}

// The periodic reconciliation reads every record again and finds one that the incremental pull
// cannot see (here: a starting time past its update).
TEST_F(Sync, AReconciliationFindsWhatIncrementalPullsLeftOut)
{
    // An ordinary synchronisation comes first, so that the one with the future time is not itself
    // due for a full read and its count of 0 means something.
    SyncResult first = sync({}, std::nullopt);
    ASSERT_FALSE(first.error);
    Rest rest;
    // Created straight on the server with the user's session, so this device's list and datastore
    // know nothing of it.
    Rest::Reply made = rest.send("POST", "classes/UserObservingSite",
                                 {{"title", "Hidden"}, {"uuid", cloud::makeUUID()}}, user_->sessionToken());
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const double future = 4.0e9;  // a starting time decades ahead
    SyncResult incremental = sync({}, future);
    ASSERT_FALSE(incremental.error);
    EXPECT_EQ(incremental.added, 0);

    auto* store = cloud::Client::shared().localDatastore();
    // The time of the last full read is kept by user and class; set to "0" it lies far enough back
    // for a new one to be due.
    store->setValue("fullPull/" + user_->objectId() + "/UserObservingSite", "0");
    // Same empty list and same starting time as before, so the one record now found comes from the
    // full read alone.
    SyncResult reconciled = sync({}, future);
    ASSERT_FALSE(reconciled.error);
    EXPECT_EQ(reconciled.added, 1);
}

}  // namespace
