// The record layer without a server: error classification, record identity and diagnostic names,
// account kinds and the invalid-session mark, the switches, the bulk operations' refusals, and
// the server status check's retries on the run loop's virtual clock against a fake server.
#include "CloudServer.h"
#include "TestRecords.h"

#include <CloudError.h>
#include <CloudErrorClassification.h>
#include <CloudLog.h>
#include <CloudObjectDiagnostics.h>
#include <OrbitraUserAccount.h>
#include <UserDefaults.h>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

using namespace cloudtest;
using app::CloudErrorClassification;
using app::OrbitraUserAccount;
using app::ZNPFObject;

namespace {

// Gives each error the fixed message "m", so that tests can compare whole log lines, such as
// "cancelling because m (209)".
fnd::Error err(const char* domain, long code)
{
    fnd::Error e;
    e.domain = domain;
    e.code = code;
    e.message = "m";
    return e;
}

// Gives each test a new local store and an unreachable server, and collects the record layer's log
// lines instead of printing them. Tests that need a server or a signed-in user set them up on top
// of this.
class RecordLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZENITHARA_HOME", temporaryStore("home").c_str(), 1);
        cloud::Client::Configuration c;
        // Nobody listens on this port, so a request that is sent by mistake fails to connect
        // instead of reaching a real server.
        c.server = "http://127.0.0.1:9/1/";
        c.localDatastorePath = temporaryStore();
        cloud::Client::configure(c);
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
        // The user profile and the cancellation state outlive a single test. Without these two
        // resets, a test would start with the connection result or the cancelled synchronisation
        // of the one before.
        app::UserProfile::userProfile().resetConnectionState();
        ZNPFObject::clearCancellationState();
    }
    void TearDown() override
    {
        // The sink's lambda holds a pointer to this fixture, so it must be gone before the fixture
        // is destroyed.
        app::SetCloudLogSink(nullptr);
        cloud::Client::reset();
    }
    std::vector<std::string> log_;
};

// The domain counts as much as the code: 3840 stops synchronisation in the system domain but not
// in the cloud domain, and 100 stops it in the cloud domain but not in the task domain.
TEST_F(RecordLayer, ClassifiesErrorsIntoStopAndRetryClasses)
{
    struct Case {
        const char* domain;
        long code;
        bool stop;
    };
    const Case cases[] = {
        {cloud::kDomain, 1, true},          {cloud::kDomain, 100, true},   {cloud::kDomain, 140, true},
        {cloud::kDomain, 155, true},        {cloud::kDomain, 206, true},   {cloud::kDomain, 209, true},
        {cloud::kDomain, 101, false},       {cloud::kDomain, 141, false},  {cloud::kDomain, 142, false},
        {cloud::kSystemDomain, 3840, true}, {cloud::kDomain, 3840, false}, {cloud::kTaskDomain, 100, false},
    };
    for (const Case& c : cases) {
        fnd::Error e = err(c.domain, c.code);
        EXPECT_EQ(CloudErrorClassification::shouldStopSynchronize(&e), c.stop) << c.domain << " " << c.code;
        // Both questions have the same answer in each row: an error that stops the present run is
        // one after which a later run may be tried.
        EXPECT_EQ(CloudErrorClassification::canSynchronizeLater(&e), c.stop);
    }
    // A null error means that nothing failed, so it must not stop synchronisation.
    EXPECT_FALSE(CloudErrorClassification::shouldStopSynchronize(nullptr));
    fnd::Error task = err(cloud::kTaskDomain, cloud::kAggregate);
    // Each accessor answers only for its own domain: the same error yields its code as a task
    // error and 0 as a server error.
    EXPECT_EQ(CloudErrorClassification::taskCode(&task), cloud::kAggregate);
    EXPECT_EQ(CloudErrorClassification::parseCode(&task), 0);
}

// Without a sink, the record layer's diagnostic lines are debug lines: standard error hears them
// only with ZENITHARA_DEBUG set; failures it always hears.
TEST_F(RecordLayer, DiagnosticLinesReachStandardErrorOnlyWhenDebugging)
{
    // SetUp installed a sink that would take the lines; only without one do they get as far as
    // standard error.
    app::SetCloudLogSink(nullptr);
    const char* kept = std::getenv("ZENITHARA_DEBUG");
    // The value is copied because setenv and unsetenv below may invalidate the pointer from
    // getenv. Afterwards the pointer serves only to tell whether the variable was set.
    const std::string saved = kept ? kept : "";
    struct Case {
        const char* debug;  // null: unset
        const char* line;
        bool heard;
    };
    // The value "0" counts as not debugging, just like an unset variable. The last two rows are
    // failures, recognised by how the line starts, and are heard with the variable unset.
    const Case cases[] = {
        {nullptr, "    thumbnail: iVBORw0KGgo", false},
        {"0", "DATA SYNC - pulled 3", false},
        {"1", "DATA SYNC - pulled 3", true},
        {nullptr, "ERROR: Could not restore equipment", true},
        {nullptr, "FAILURE - saveInBackground x", true},
    };
    for (const Case& c : cases) {
        if (c.debug)
            setenv("ZENITHARA_DEBUG", c.debug, 1);
        else
            unsetenv("ZENITHARA_DEBUG");
        ::testing::internal::CaptureStderr();
        app::CloudLog(c.line);
        const std::string heard = ::testing::internal::GetCapturedStderr();
        // Searches for the line rather than comparing for equality, so a line ending or other text
        // around it does not matter.
        EXPECT_EQ(heard.find(c.line) != std::string::npos, c.heard) << c.line << " with " << (c.debug ? c.debug : "-");
    }
    // An unset variable is removed again rather than set to an empty string, so later tests in
    // this process find the environment as it was.
    if (kept)
        setenv("ZENITHARA_DEBUG", saved.c_str(), 1);
    else
        unsetenv("ZENITHARA_DEBUG");
}

// Only the server's message about missing mail settings is reworded; other messages, the empty one
// included, pass through unchanged. The code is 1 in all rows, so the text alone decides.
TEST_F(RecordLayer, ErrorsAreShownInTheUsersTerms)
{
    const std::pair<const char*, const char*> cases[] = {
        {"An appName, publicServerURL, and emailAdapter are required for password reset and email verification "
         "functionality.",
         "The account server cannot send e-mail: no mail service is set up on it."},
        {"Invalid username/password.", "Invalid username/password."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        fnd::Error e = err(cloud::kDomain, 1);
        e.message = message;
        EXPECT_EQ(CloudErrorClassification::parseError(e), shown) << message;
    }
}

TEST_F(RecordLayer, RecordsHaveAnIdentityBeforeTheirFirstSaveAndNameThemselvesInLogs)
{
    auto site = sites().makeRecord();
    std::string uuid = site->objectForKey("uuid");
    // A UUID in text form has 36 characters: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(uuid, site->getUniqueId());
    EXPECT_TRUE(site->matchesId(uuid));
    EXPECT_FALSE(site->matchesId(""));
    // With the uuid gone, the record makes itself a new one on demand and must keep it: a second
    // call that returned another id would break the record's identity.
    site->removeObjectForKey("uuid");
    std::string fresh = site->getUniqueId();
    EXPECT_EQ(fresh.size(), 36u);
    EXPECT_EQ(site->getUniqueId(), fresh);

    site->setObject("title", "T");
    EXPECT_EQ(site->logName(), "UserObservingSite 'T' (local " + fresh + ")");
    // Stands in for the server's reply to a first save. From here on the object id replaces the
    // uuid, both as the unique id and in the log name.
    site->mergeFromServer({{"objectId", "abc123"}}, false);
    site->removeObjectForKey("title");
    EXPECT_EQ(site->logName(), "UserObservingSite abc123");
    EXPECT_EQ(site->getUniqueId(), "abc123");
    auto bare = cloud::Object::objectWithoutData("Other", "");
    EXPECT_EQ(app::CloudObjectDiagnostics::logName(*bare), "Other local only - data unavailable");
    // An unknown class name throws instead of yielding an empty class object, so a misspelt name
    // shows at once.
    EXPECT_THROW(app::ZNPFObjectClass::named("NotARecordClass"), std::logic_error);
}

TEST_F(RecordLayer, AccountKindsAndTheInvalidSessionMarkFollowTheUserObject)
{
    // Builds a user as if its fields had come from the server. An empty id is not merged at all,
    // which leaves the user unsaved.
    auto make = [](const char* id, nlohmann::json fields) {
        auto user = cloud::User::create();
        user->mergeFromServer(fields, false);
        if (*id) user->mergeFromServer({{"objectId", id}}, false);
        return user;
    };
    struct Case {
        cloud::User::Ptr user;
        bool anonymous, opaque, signedUp, verified;
        std::string name;
    };
    // Exactly one of anonymous, opaque and signed up holds for each user. No data or only
    // anonymous authData makes it anonymous, a username without an address opaque, an address
    // signed up; verified comes on top of signed up.
    const Case cases[] = {
        {make("", {}), true, false, false, false, "Anonymous User (unsaved)"},
        {make("a1", {{"authData", {{"anonymous", {{"id", "x"}}}}}}), true, false, false, false, "Anonymous User (a1)"},
        {make("o1", {{"username", "k"}}), false, true, false, false, "Opaque User (o1)"},
        {make("s1", {{"email", "s@example.org"}}), false, false, true, false, "s@example.org (s1)"},
        {make("v1", {{"email", "v@example.org"}, {"emailVerified", true}}), false, false, true, true,
         "v@example.org (v1)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrbitraUserAccount::isAnonymous(c.user.get()), c.anonymous) << c.name;
        EXPECT_EQ(OrbitraUserAccount::isOpaque(c.user.get()), c.opaque) << c.name;
        EXPECT_EQ(OrbitraUserAccount::isSignedUp(c.user.get()), c.signedUp) << c.name;
        EXPECT_EQ(OrbitraUserAccount::isVerified(c.user.get()), c.verified) << c.name;
        EXPECT_EQ(OrbitraUserAccount::logName(c.user.get()), c.name);
    }

    // A refused session marks the current user; another user object is not marked.
    auto first = make("s2", {{"email", "a@example.org"}});
    cloud::Client::shared().setCurrentUser(first);
    // No status check runs in this test, so the connection is declared by hand; the answers below
    // then depend on the user, the mark and the backup switch.
    app::UserProfile::userProfile().setParseServerConnected(true);
    EXPECT_FALSE(ZNPFObject::dontSynchronize());
    fnd::Error invalid = err(cloud::kDomain, cloud::kInvalidSessionToken);
    // Logging the failure is also what acts on it: an invalid session token (209) marks the
    // current user and cancels synchronisation, and the cancellation is logged before the failure
    // itself.
    ZNPFObject::logFailure_error_msg_msgArg("UserObservingSite", false, &invalid, "saveInBackground %@", "X");
    EXPECT_TRUE(OrbitraUserAccount::currentUserHasInvalidToken());
    EXPECT_TRUE(ZNPFObject::dontSynchronize());
    EXPECT_TRUE(ZNPFObject::dontAutoSynchronize());
    // Ends the test here if lines are missing, since indexing past the end of the vector below
    // would be undefined.
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[0], "DATA SYNC - cancelling because m (209)");
    EXPECT_EQ(log_[1], "FAILURE - saveInBackground X Error: m (209)");
    cloud::Client::shared().setCurrentUser(make("s3", {{"email", "b@example.org"}}));
    EXPECT_FALSE(OrbitraUserAccount::currentUserHasInvalidToken());
    EXPECT_FALSE(ZNPFObject::dontSynchronize());
    // The cancellation is a state apart from the mark on the user. Clearing it returns true here,
    // and automatic synchronisation is then allowed again.
    EXPECT_TRUE(ZNPFObject::clearCancellationState());
    EXPECT_FALSE(ZNPFObject::dontAutoSynchronize());

    // Backup switched off, or an anonymous user: nothing is sent.
    fnd::UserDefaults::standard().setBool(app::UserProfile::kNoBackupKey, true);
    EXPECT_TRUE(ZNPFObject::dontSynchronize());
    // Switched back so that the next refusal can come only from the anonymous user, and so that
    // later tests do not inherit the setting.
    fnd::UserDefaults::standard().setBool(app::UserProfile::kNoBackupKey, false);
    cloud::Client::shared().setCurrentUser(make("a2", {{"authData", {{"anonymous", {{"id", "y"}}}}}}));
    EXPECT_TRUE(ZNPFObject::dontSynchronize());
}

TEST_F(RecordLayer, OfflineSavesAndDeletionsStayPinnedAndReportThePin)
{
    // No server reachable (the status check's answer): saves only pin, deletions keep tombstones.
    auto site = sites().makeRecord();
    site->setObject("title", "Offline");
    bool finished = false, ok = false;
    site->pinAndSaveWithBlock([&](bool s, const fnd::Error*) {
        ok = s;
        finished = true;
    });
    waitFor([&] { return finished; }, 10);
    // Success here means that the pin worked: the record still has no object id, so no server has
    // taken it.
    EXPECT_TRUE(ok);
    EXPECT_TRUE(site->alreadyPinned());
    EXPECT_TRUE(site->objectId().empty());

    // Bulk saves and deletions refuse at once while synchronisation is not allowed.
    finished = false;
    // The refusal is not reported as a failure: the block gets success and a null error, though
    // nothing was sent.
    sites().saveAllZNPFInBackground_block({site}, [&](bool s, const fnd::Error* e) {
        EXPECT_TRUE(s);
        EXPECT_EQ(e, nullptr);
        finished = true;
    });
    waitFor([&] { return finished; }, 10);

    // A record that never reached the server is only unpinned.
    finished = false;
    site->unpinAndDeleteWithBlock([&](bool s, const fnd::Error*) {
        ok = s;
        finished = true;
    });
    waitFor([&] { return finished; }, 10);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(site->isDeleted());
    EXPECT_FALSE(cloud::Client::shared().localDatastore()->contains(site->storeKey()));
}

// A fake object server on 127.0.0.1 that answers "Status" with the next status of a script.
class StatusServer {
public:
    // The script must hold at least one status, because its last index is computed as size minus
    // one. The last status repeats once the script is used up, so {500} answers 500 to every
    // request.
    explicit StatusServer(std::vector<int> statuses, std::string body = R"({"result":"ok"})")
        : statuses_(std::move(statuses)), body_(std::move(body))
    {
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // The path is stored before the count rises, so a test that has seen calls() reach 1
            // can read the first path.
            paths_.push_back(req.path);
            size_t i = std::min(calls_++, statuses_.size() - 1);
            res.status = statuses_[i];
            res.set_content(body_, "application/json");
        });
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        // Binding before the thread starts makes the port known to base() as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~StatusServer()
    {
        // Stopping makes the listening call return; without it the join would wait for ever.
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/1/"; }
    size_t calls() const { return calls_; }
    std::vector<std::string> paths_;

private:
    httplib::Server server_;
    std::vector<int> statuses_;
    std::string body_;
    // Raised on the server's thread and read by the test's, hence atomic.
    std::atomic<size_t> calls_{0};
    int port_ = 0;
    std::thread thread_;
};

TEST_F(RecordLayer, ASaveTheServerDidNotTakeReportsFailureAndStaysPinnedForTheNextSynchronisation)
{
    // A signed-in (not anonymous) user and a reachable server, so that the save is sent.
    auto user = cloud::User::create();
    user->mergeFromServer({{"objectId", "u1"}, {"username", "u"}, {"sessionToken", "r:t"}}, false);
    cloud::Client::shared().setCurrentUser(user);
    struct Case {
        int status;
        const char* reply;  // nullptr: nobody listens
        long code;
    };
    // Three ways to fail: an HTTP error, no connection, and a reply with status 200 whose batch
    // entry carries an error. The last would pass for a success if only the HTTP status were
    // looked at.
    const Case cases[] = {
        {500, R"({"code":1,"error":"Internal server error."})", cloud::kInternalServerError},
        {0, nullptr, cloud::kConnectionFailed},
        {200, R"([{"error":{"code":142,"error":"Not valid."}}])", cloud::kValidationFailed},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so each case gets a server and port of its own, or
        // none.
        std::optional<StatusServer> server;
        if (c.reply) server.emplace(std::vector<int>{c.status}, c.reply);
        cloud::Client::Configuration config = cloud::Client::shared().configuration();
        config.server = server ? server->base() : "http://127.0.0.1:9/1/";
        config.retryDelay = 0.01;
        cloud::Client::configure(config);
        // The user belongs to the shared client, which has just been configured anew, so it is set
        // again; without a signed-in user the save would not be sent.
        cloud::Client::shared().setCurrentUser(user);
        app::UserProfile::userProfile().setParseServerConnected(true);
        ZNPFObject::clearCancellationState();

        auto site = sites().makeRecord();
        site->setObject("title", "Refused");
        // Starts with the opposite of the expected result, so a block that is never called fails
        // the test.
        bool finished = false, ok = true;
        long code = 0;
        site->pinAndSaveWithBlock([&](bool s, const fnd::Error* e) {
            ok = s;
            code = e ? e->code : 0;
            finished = true;
        });
        waitFor([&] { return finished; }, 30);
        EXPECT_FALSE(ok) << c.code;
        EXPECT_EQ(code, c.code);
        // Still dirty and without an object id, the record remains due for sending; the pin
        // checked next keeps it in the local store until then.
        EXPECT_TRUE(site->objectId().empty() && site->isDirty()) << c.code;
        EXPECT_TRUE(cloud::Client::shared().localDatastore()->contains(site->storeKey())) << c.code;
    }
}

struct StatusCheck : RecordLayer {
    void useServer(const StatusServer& server)
    {
        cloud::Client::Configuration c;
        c.server = server.base();
        cloud::Client::configure(c);
        // Delays on the run loop now pass only when a test advances the clock, so a wait of 30 s
        // takes no real time.
        fnd::RunLoop::main().useVirtualClock();
        app::UserProfile::userProfile().setAppHooks({[this] { ++syncRequests; }, [this] { return telescopeNetwork; }});
    }
    // Waits (real time) for the answer in flight to be handled.
    void answer(size_t calls, StatusServer& server)
    {
        // The count alone is not enough: it rises when the request arrives, before the profile has
        // handled the reply.
        waitFor(
            [&] { return server.calls() >= calls && app::UserProfile::userProfile().parseServerConnectionUpdated(); },
            20);
        // Runs what the reply has queued, such as the request to synchronise, but does not move on
        // to the retry due in 30 s.
        fnd::RunLoop::main().runUntilIdle();
    }
    int syncRequests = 0;
    bool telescopeNetwork = false;
};

TEST_F(StatusCheck, StatusesOutside200To299CountAsUnreachable)
{
    // Both ends of the accepted range, then a redirection-class status and a server error outside
    // it.
    for (int status : {200, 299, 304, 500}) {
        StatusServer server({status});
        useServer(server);
        auto& profile = app::UserProfile::userProfile();
        profile.resetConnectionState();
        profile.checkParseServerConnection();
        answer(1, server);
        EXPECT_EQ(profile.parseServerConnected(), status == 200 || status == 299) << status;
        // The double slash arises because the configured base already ends in "/1/" and the
        // function's path begins with a slash.
        EXPECT_EQ(server.paths_.front(), "/1//functions/Status");
        // After 304 or 500 a retry is waiting on the run loop; left there, it could fire during
        // the next round against another server.
        fnd::RunLoop::main().cancelPreviousPerformRequests(&profile);
    }
}

TEST_F(StatusCheck, FailuresAreRetriedThreeTimesThirtySecondsApart)
{
    // The first check and its three retries use up the four 500s. The 200 after them would show up
    // as a connection if a fifth request were sent.
    StatusServer server({500, 500, 500, 500, 200, 500, 500});
    useServer(server);
    auto& profile = app::UserProfile::userProfile();
    profile.checkParseServerConnection();
    answer(1, server);
    EXPECT_FALSE(profile.parseServerConnected());
    // Synchronisation is requested after a failed check too, hence one request for each answer and
    // four at the end.
    EXPECT_EQ(syncRequests, 1);
    // A reachability change while the retry waits starts no second request.
    profile.checkParseServerConnection();
    for (size_t n = 2; n <= 4; ++n) {
        // For n = 2, 29 s pass with the count still at 1; another 1.5 s make 30.5 s, just past the
        // delay, and the second request goes out.
        fnd::RunLoop::main().runFor(29);
        EXPECT_EQ(server.calls(), n - 1) << "no retry before 30 s";
        fnd::RunLoop::main().runFor(1.5);
        answer(n, server);
    }
    EXPECT_EQ(syncRequests, 4);
    EXPECT_FALSE(profile.checkUnderWay()) << "the series is given up";
    // Four more retry intervals pass, to show that no further request is waiting.
    fnd::RunLoop::main().runFor(120);
    EXPECT_EQ(server.calls(), 4u);
    profile.resetConnectionState();
}

TEST_F(StatusCheck, AfterASuccessFailuresAreRetriedAgain)
{
    StatusServer server({500, 500, 500, 500, 200, 500, 500});
    useServer(server);
    auto& profile = app::UserProfile::userProfile();
    profile.checkParseServerConnection();
    answer(1, server);
    for (size_t n = 2; n <= 4; ++n) {
        fnd::RunLoop::main().runFor(30.5);
        answer(n, server);
    }
    // The rest of the test relies on this: with a retry still waiting, the check below would start
    // no request of its own and the fifth status would not be fetched.
    ASSERT_FALSE(profile.checkUnderWay()) << "the first series is given up";

    // The counter returns to 0 only with a success; after one, failures get retries again.
    profile.checkParseServerConnection();
    answer(5, server);
    EXPECT_TRUE(profile.parseServerConnected());
    profile.checkParseServerConnection();
    answer(6, server);
    EXPECT_FALSE(profile.parseServerConnected());
    // After the fourth failure of the first series nothing was waiting; that a retry waits now
    // shows that the success gave the new series its own retries.
    EXPECT_TRUE(profile.checkUnderWay()) << "a retry waits";

    // The retry finds the device on a telescope's own network: nothing is sent.
    telescopeNetwork = true;
    // The network is asked about when the retry fires, not when it was scheduled. The retry then
    // ends the check instead of waiting for another turn.
    fnd::RunLoop::main().runFor(31);
    EXPECT_EQ(server.calls(), 6u);
    EXPECT_FALSE(profile.checkUnderWay());
    profile.resetConnectionState();
}

}  // namespace
