// Live queries against the object server: a subscription hears the changes of a record, survives
// the server's crash and restart, and is refused where the session would travel in clear; a
// follower's profile moves with the sharer's saves and stops when sharing stops; the server's
// statistics writer counts observers and their targets and pushes the record to a following
// profile.
#include "ChartlessStatusSource.h"
#include "CloudRest.h"
#include "CloudServer.h"
#include "SharerProcess.h"

#include <CloudLog.h>
#include <LiveQueryClient.h>
#include <ObservingStatus.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

using app::ObservingStatus;
using app::UserProfile;
using cloud::LiveQueryClient;
using cloud::LiveQueryEvent;
using cloudtest::Rest;

namespace {

// What the profile tells the chart while following.
struct FollowerSource : cloudtest::ChartlessStatusSource {
    bool realTime() override { return realTimeFlow; }
    void showFollowedStatus(const ObservingStatus* status) override
    {
        shown.push_back(status != nullptr);
        if (auto coords = status ? status->coordsRaDec() : std::nullopt) fields.push_back(*coords);
    }
    void showAlert(const std::string& title, const std::string&) override { alerts.push_back(title); }
    void updateUIForObservingStatusStatistics() override { ++statisticsShown; }
    // Questions are answered from a script of button texts; an unscripted question is cancelled.
    void ask(const std::string& title, const std::string&, const std::vector<std::string>& buttons,
             std::function<void(int)> chosen) override
    {
        asked.push_back(title);
        std::string answer = answers.empty() ? "" : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i] == answer || buttons[i] == "!" + answer) {
                chosen(int(i));
                return;
            }
        chosen(0);
    }
    void setTimeToNow() override
    {
        realTimeFlow = true;
        ++timeSetToNow;
    }
    bool realTimeFlow = true;
    std::vector<std::string> answers, asked;
    int timeSetToNow = 0;
    std::vector<bool> shown;
    // Each field shown (right ascension and declination in degrees), in order.
    std::vector<std::pair<double, double>> fields;
    std::vector<std::string> alerts;
    int statisticsShown = 0;
};

nlohmann::json GeoPoint(double raDegrees, double decDegrees)
{
    return {{"__type", "GeoPoint"}, {"latitude", decDegrees}, {"longitude", raDegrees - 180}};
}

class Live : public ::testing::Test {
protected:
    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        app::SetCloudLogSink([this](const std::string& line) { log_ << line << '\n'; });
    }
    void TearDown() override
    {
        app::SetCloudLogSink(nullptr);
        cloud::Client::reset();
    }

    bool run(const std::function<void(UserProfile::ResultBlock)>& call, std::optional<fnd::Error>* error = nullptr)
    {
        std::optional<bool> ok;
        call([&](bool success, const fnd::Error* e) {
            ok = success;
            if (error && e) *error = *e;
        });
        cloudtest::waitFor([&] { return ok.has_value(); });
        return ok.value_or(false);
    }
    // A status of a new user made through REST (another device), and that user's session.
    std::pair<std::string, std::string> sharer(nlohmann::json fields)
    {
        const std::string session = rest_.signUp(cloudtest::uniqueName("sharer"), "secret-pw");
        EXPECT_FALSE(session.empty());
        fields["installationId"] = "sharer-device";
        fields["client"] = "Zenithara 7";
        Rest::Reply made = rest_.send("POST", "classes/ObservingStatus", fields, session);
        EXPECT_EQ(made.status, 201) << made.body.dump();
        return {made.body.value("objectId", ""), session};
    }
    void change(const std::string& id, const nlohmann::json& fields, const std::string& session)
    {
        EXPECT_EQ(rest_.send("PUT", "classes/ObservingStatus/" + id, fields, session).status, 200);
    }
    // Neither the server's logs nor the client's log lines hold the session.
    void expectNoSessionInLogs(const std::string& session)
    {
        ASSERT_FALSE(session.empty());
        EXPECT_EQ(log_.str().find(session), std::string::npos);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(cloudtest::stateFolder() + "/logs")) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str().find(session), std::string::npos) << entry.path();
        }
    }

    Rest rest_;
    std::stringstream log_;
};

// The raw client: subscribed, an update, the server killed and started again, the subscription
// sent again on the new connection and the next update heard; unsubscribing ends the events.
TEST_F(Live, ASubscriptionOutlivesTheServersCrashAndRestart)
{
    auto [id, session] = sharer({{"relayoing", true}, {"observingType", 3}});
    auto user = cloudtest::signUp("listener");
    ASSERT_TRUE(user);
    LiveQueryClient::Ptr client = LiveQueryClient::make();
    client->setReconnectionWaits(0.1, 0.5);
    cloud::Query query(ObservingStatus::kClassName);
    query.whereKeyEqualTo("objectId", id);
    auto subscription = client->subscribe(query);
    std::vector<std::pair<LiveQueryEvent, nlohmann::json>> events;
    subscription->handleEvents([&](LiveQueryEvent event, const cloud::Object::Ptr& object) {
        events.emplace_back(event, object ? object->objectForKey("observingType") : nlohmann::json());
    });
    ASSERT_TRUE(cloudtest::waitFor([&] { return subscription->isSubscribed(); }));
    change(id, {{"observingType", 1}}, session);
    ASSERT_TRUE(cloudtest::waitFor([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[1].first, LiveQueryEvent::Update);
    EXPECT_EQ(events[1].second, 1);

    ASSERT_TRUE(cloudtest::serverCommand("kill-server"));
    ASSERT_TRUE(cloudtest::waitFor([&] { return !subscription->isSubscribed(); }));
    ASSERT_TRUE(cloudtest::serverCommand("start"));
    ASSERT_TRUE(cloudtest::waitFor([&] { return subscription->isSubscribed(); }, 120));
    EXPECT_EQ(client->connections(), 2);
    EXPECT_EQ(client->subscriptionCount(), 1u);
    change(id, {{"observingType", 2}}, session);
    ASSERT_TRUE(cloudtest::waitFor([&] { return events.back().second == 2; }));
    EXPECT_EQ(events.back().first, LiveQueryEvent::Update);

    client->unsubscribe(subscription);
    const size_t heard = events.size();
    change(id, {{"observingType", 3}}, session);
    fnd::RunLoop::main().runFor(1.0);
    EXPECT_EQ(events.size(), heard);
    expectNoSessionInLogs(user->sessionToken());
}

// The session goes in the connect message: only a loopback server hears it over ws://.
TEST(LiveQueryEndpoint, ThePlainSchemeIsKeptToLoopback)
{
    struct Case {
        const char* url;
        bool safe;
    } cases[] = {
        {"ws://127.0.0.1:1337/1/", true},       {"ws://127.8.9.10/1/", true},   {"ws://localhost:80/", true},
        {"ws://[::1]:1337/1/", true},           {"wss://example.org/1/", true}, {"ws://192.0.2.7:1337/1/", false},
        {"ws://example.org/1/", false},         {"ws://128.0.0.1/", false},     {"http://127.0.0.1/1/", false},
        {"ws://127.0.0.1.example.org/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveQueryClient::endpointIsSafe(c.url), c.safe) << c.url;
    EXPECT_EQ(LiveQueryClient::endpointForServer("https://a.example/1/"), "wss://a.example/1/");
    EXPECT_EQ(LiveQueryClient::endpointForServer("http://127.0.0.1:1337/1/"), "ws://127.0.0.1:1337/1/");

    // Refused without a connection: the subscription hears an error and nothing is sent.
    auto client = LiveQueryClient::make("ws://192.0.2.7:9/1/", "app", "key", "r:secret-session");
    auto subscription = client->subscribe(cloud::Query("ObservingStatus"));
    std::optional<fnd::Error> error;
    subscription->handleError([&](const fnd::Error& e) { error = e; });
    fnd::RunLoop::main().runUntil([&] { return error.has_value(); }, 5);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message.find("secret"), std::string::npos);
    EXPECT_EQ(client->connections(), 0);
}

// Two users: the follower's record moves with each save of the sharer; following a second user
// stops the first on the server; the sharer stops and the follower is told, once.
TEST_F(Live, AFollowerMovesWithTheSharerUntilSharingStops)
{
    // Named variables, not structured bindings: the lambdas below use them.
    std::string first, firstSession, second, secondSession, quiet, quietSession;
    std::tie(first, firstSession) = sharer({{"relayoing", true}, {"observingType", 1}, {"coords", GeoPoint(10, 20)}});
    std::tie(second, secondSession) =
        sharer({{"relayoing", true}, {"observingType", 2}, {"coords", GeoPoint(200, -5)}, {"screenName", "Deneb"}});
    std::tie(quiet, quietSession) = sharer({{"relayoing", false}, {"observingType", 3}});

    auto user = cloudtest::signUp("follower");
    ASSERT_TRUE(user);
    UserProfile follower{fnd::UserDefaults::standard()};
    auto source = std::make_shared<FollowerSource>();
    follower.setObservingStatusSource(source);
    follower.setParseServerConnected(true);
    follower.setLoadedForCurrentUser(true);

    std::optional<fnd::Error> error;
    EXPECT_FALSE(
        run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(quiet, b); }, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, UserProfile::kNotRelayoingErrorCode);
    EXPECT_EQ(error->domain, "com.vantorel.zenithara");

    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(first, b); }));
    UserProfile::FollowedField field;
    double ra = 0, dec = 0;
    ASSERT_TRUE(follower.isFollowingAndGetFOV_ra_dec(&field, &ra, &dec));
    EXPECT_EQ(field.label, "Relayoer") << "no screen name";
    EXPECT_FLOAT_EQ(field.width, 0.0872664600610733f);
    EXPECT_NEAR(ra, 10 * M_PI / 180, 1e-9);
    EXPECT_NEAR(dec, 20 * M_PI / 180, 1e-9);

    // The sharer's telescope moves: each save reaches the follower.
    for (double step : {11.0, 12.5}) {
        change(first, {{"coords", GeoPoint(step, 21)}}, firstSession);
        ASSERT_TRUE(cloudtest::waitFor([&] {
            follower.isFollowingAndGetFOV_ra_dec(&field, &ra, &dec);
            return std::abs(ra - step * M_PI / 180) < 1e-9;
        }));
        EXPECT_NEAR(dec, 21 * M_PI / 180, 1e-9);
    }

    // A second user: the first is let go on the server (its count drops to 0).
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(second, b); }));
    ASSERT_TRUE(follower.isFollowingAndGetFOV_ra_dec(&field, &ra, &dec));
    EXPECT_EQ(field.label, "Deneb");
    auto followerCount = [&](const std::string& id, const std::string& session) {
        return rest_.send("GET", "classes/ObservingStatus/" + id, nullptr, session).body.value("followerCount", -1);
    };
    ASSERT_TRUE(cloudtest::waitFor([&] {
        fnd::RunLoop::main().runFor(0.05);
        return followerCount(first, firstSession) == 0;
    }));
    EXPECT_EQ(followerCount(second, secondSession), 1);
    // Saves of the first sharer no longer move anything.
    change(first, {{"coords", GeoPoint(50, 50)}}, firstSession);
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(follower.followingUserStatus()->objectId(), second);

    // The second sharer stops: told once, following ends and the field goes.
    change(second, {{"relayoing", false}}, secondSession);
    ASSERT_TRUE(cloudtest::waitFor([&] { return !follower.isFollowingRelayo(); }));
    fnd::RunLoop::main().runFor(0.5);
    EXPECT_EQ(source->alerts, std::vector<std::string>{"Relayo Stopped"});
    ASSERT_FALSE(source->shown.empty());
    EXPECT_FALSE(source->shown.back()) << "the followed field is taken off the chart";
    EXPECT_FALSE(follower.followingSubscribed());
    EXPECT_FALSE(follower.isFollowingAndGetFOV_ra_dec(&field, &ra, &dec));
    expectNoSessionInLogs(user->sessionToken());
    expectNoSessionInLogs(firstSession);
}

// Two processes: a sharer whose telescope slews at 10 Hz saves its position at most every five
// seconds, and the follower's field moves to each saved position, in order, and stays on the last;
// the sharer stops and the follower is told and drops the field. The fields are those the profile
// showed: on a loaded machine two saves' events may arrive in one pass of the loop, and the field
// moves on before a look at the profile between passes would see it.
TEST_F(Live, ASecondProcessSlewsAndTheFollowerMovesWithEachSave)
{
    const std::string store = cloudtest::temporaryStore("sharer.sqlite");
    cloudtest::SharerProcess sharerProcess(RELAYO_SHARER_PEER, store, cloudtest::uniqueName("slewer"), 12);
    const std::string first = sharerProcess.next();
    ASSERT_EQ(first.rfind("id ", 0), 0u) << first;
    const std::string id = first.substr(3);

    ASSERT_TRUE(cloudtest::signUp("follower"));
    UserProfile follower{fnd::UserDefaults::standard()};
    auto source = std::make_shared<FollowerSource>();
    follower.setObservingStatusSource(source);
    follower.setParseServerConnected(true);
    follower.setLoadedForCurrentUser(true);
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(id, b); }));

    int saves = 0;
    size_t reached = 0;  // the fields shown up to the last saved position found
    auto at = [](const std::pair<double, double>& field, double ra, double dec) {
        return std::abs(field.first - ra) < 1e-6 && std::abs(field.second - dec) < 1e-6;
    };
    double raDegrees = 0, decDegrees = 0;
    for (std::string line = sharerProcess.next(); line.rfind("saved ", 0) == 0; line = sharerProcess.next()) {
        ASSERT_EQ(std::sscanf(line.c_str(), "saved %lf %lf", &raDegrees, &decDegrees), 2) << line;
        ++saves;
        EXPECT_TRUE(cloudtest::waitFor([&] {
            for (size_t i = reached; i < source->fields.size(); ++i)
                if (at(source->fields[i], raDegrees, decDegrees)) {
                    reached = i + 1;
                    return true;
                }
            return false;
        })) << line;
    }
    // No read answered before a save takes the field back: the last one shown is the last saved.
    ASSERT_FALSE(source->fields.empty());
    EXPECT_TRUE(at(source->fields.back(), raDegrees, decDegrees));
    // Twelve seconds of slewing: the first save when sharing begins the move, then one each five
    // seconds at most.
    EXPECT_GE(saves, 2);
    EXPECT_LE(saves, 4);
    ASSERT_TRUE(cloudtest::waitFor([&] { return !follower.isFollowingRelayo(); }));
    EXPECT_EQ(source->alerts, std::vector<std::string>{"Relayo Stopped"});
    ASSERT_FALSE(source->shown.empty());
    EXPECT_FALSE(source->shown.back());
    EXPECT_EQ(sharerProcess.finish(), 0);
}

// A share link opened: the questions asked, in order, with the answers given, and the outcome.
TEST_F(Live, AnOpenedShareLinkAsksBeforeFollowing)
{
    auto [shared, sharedSession] = sharer({{"relayoing", true}, {"observingType", 1}, {"coords", GeoPoint(10, 20)}});
    auto [quiet, quietSession] = sharer({{"relayoing", false}, {"observingType", 3}});
    ASSERT_TRUE(cloudtest::signUp("follower"));
    using Texts = std::vector<std::string>;
    const struct Case {
        const char* name;
        std::string identifier;
        bool sharing, realTime;
        Texts answers, asked, alerts;
        bool following;
    } cases[] = {
        {"declined", shared, false, true, {"Cancel"}, {"Follow Relayo?"}, {}, false},
        {"not shared", quiet, false, true, {"Follow"}, {"Follow Relayo?"}, {"User Not Relayoing"}, false},
        {"unknown record",
         "noSuchStatus",
         false,
         true,
         {"Follow"},
         {"Follow Relayo?"},
         {"Could Not Follow Relayo"},
         false},
        {"keeps sharing", shared, true, true, {"Don't Follow"}, {"Cannot Follow while Relayoing"}, {}, false},
        {"stops sharing, sets the time",
         shared,
         true,
         false,
         {"Stop Relayoing", "Follow", "Change Time to Now"},
         {"Cannot Follow while Relayoing", "Follow Relayo?", "Real-Time Flow Required"},
         {},
         true},
        {"keeps the time",
         shared,
         false,
         false,
         {"Follow", "Cancel"},
         {"Follow Relayo?", "Real-Time Flow Required"},
         {},
         false},
    };
    for (const Case& c : cases) {
        UserProfile follower{fnd::UserDefaults::standard()};
        auto source = std::make_shared<FollowerSource>();
        follower.setObservingStatusSource(source);
        follower.setParseServerConnected(true);
        follower.setLoadedForCurrentUser(true);
        if (c.sharing) ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.beginRelayoingWithBlock(b); }));
        source->realTimeFlow = c.realTime;
        source->answers = c.answers;
        follower.askToBeginFollowingObservingStatus(c.identifier);
        // Until the expected end (a refusal ends synchronously), then a little longer for anything more.
        cloudtest::waitFor(
            [&] {
                if (c.following) return follower.isFollowingRelayo();
                return source->asked.size() >= c.asked.size() && source->alerts.size() >= c.alerts.size();
            },
            20);
        fnd::RunLoop::main().runFor(0.3);
        EXPECT_EQ(source->asked, c.asked) << c.name;
        EXPECT_EQ(source->alerts, c.alerts) << c.name;
        EXPECT_EQ(follower.isFollowingRelayo(), c.following) << c.name;
        EXPECT_EQ(source->timeSetToNow, c.realTime ? 0 : int(c.following)) << c.name;
        if (c.following) EXPECT_FALSE(follower.isRelayoing()) << c.name;
        follower.stopFollowingObservingStatusWithBlock(nullptr);
        follower.unsubscribeAndResetFollowing();
    }
}

// Sharing ended while the follower was paused (the window hidden): the return reads the record
// once, and following ends with the same message.
TEST_F(Live, ASharerWhoStoppedWhileTheFollowerWasAwayEndsFollowingOnReturn)
{
    std::string id, session;
    std::tie(id, session) = sharer({{"relayoing", true}, {"observingType", 1}, {"coords", GeoPoint(10, 20)}});
    ASSERT_TRUE(cloudtest::signUp("follower"));
    UserProfile follower{fnd::UserDefaults::standard()};
    auto source = std::make_shared<FollowerSource>();
    follower.setObservingStatusSource(source);
    follower.setParseServerConnected(true);
    follower.setLoadedForCurrentUser(true);
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(id, b); }));
    follower.pauseFollowingObservingStatusWithBlock(nullptr);
    change(id, {{"relayoing", false}}, session);
    run([&](UserProfile::ResultBlock b) { follower.resumeFollowingObservingStatusWithBlock(b); });
    EXPECT_FALSE(follower.isFollowingRelayo());
    EXPECT_EQ(source->alerts, std::vector<std::string>{"Relayo Stopped"});
}

// The statistics writer: observers of the last minutes, each user once, targets with their
// counts, an excluded user left out; the following profile hears each written version, and
// beginning twice leaves one subscription.
TEST_F(Live, TheServersStatisticsArePushedToTheFollowingProfile)
{
    const std::string tag = cloudtest::uniqueName("T");
    auto target = [&](const std::string& name) {
        return nlohmann::json{{"type", "GSxx"}, {"catnum", "-1"}, {"name", name + tag}};
    };
    auto [a, aSession] = sharer({{"observing", true}, {"observedSkyObject", target("M 31")}});
    auto [b, bSession] = sharer({{"observing", true}, {"observedSkyObject", target("M 31")}});
    auto [c, cSession] = sharer({{"observing", true}, {"observedSkyObject", target("M 33")}});
    // A fourth observer who chose to be left out.
    auto [d, dSession] = sharer({{"observing", true}, {"observedSkyObject", target("M 101")}});
    ASSERT_EQ(rest_.send("POST", "classes/UserClientInfo", {{"excludeFromStatistics", true}}, dSession).status, 201);
    auto write = [&] {
        Rest::Reply r =
            rest_.sendAsMaster("POST", "functions/writeObservingStatusStatistics", nlohmann::json::object());
        ASSERT_EQ(r.status, 200) << r.body.dump();
    };
    write();
    EXPECT_NE(rest_.send("POST", "functions/writeObservingStatusStatistics", nlohmann::json::object(), aSession).status,
              200)
        << "only the server writes them";

    ASSERT_TRUE(cloudtest::signUp("coview"));
    UserProfile profile{fnd::UserDefaults::standard()};
    auto source = std::make_shared<FollowerSource>();
    profile.setObservingStatusSource(source);
    profile.setParseServerConnected(true);
    profile.beginFollowingObservingStatusStatisticsWithBlock(nullptr);
    ASSERT_TRUE(
        run([&](UserProfile::ResultBlock done) { profile.beginFollowingObservingStatusStatisticsWithBlock(done); }));
    ASSERT_TRUE(profile.observingStatusStatisticsLiveQueryClient());
    EXPECT_EQ(profile.observingStatusStatisticsLiveQueryClient()->subscriptionCount(), 1u);

    auto countOf = [&](const std::string& name) -> long {
        const auto stats = profile.observingStatusStatistics();
        if (!stats) return -2;
        for (const auto& entry : stats->objectForKey("activeObservations"))
            if (entry.value("name", "") == name + tag) return std::stol(entry.value("observerCount", "0"));
        return 0;
    };
    EXPECT_EQ(countOf("M 31"), 2);
    EXPECT_EQ(countOf("M 33"), 1);
    EXPECT_EQ(countOf("M 101"), 0) << "left out";
    EXPECT_GE(profile.observingStatusStatistics()->objectForKey("totalActiveObservers").get<double>(), 3.0);

    // B turns to M 33 and C stops: the next write is pushed.
    const int shown = source->statisticsShown;
    change(b, {{"observedSkyObject", target("M 33")}}, bSession);
    change(c, {{"observing", false}}, cSession);
    write();
    ASSERT_TRUE(cloudtest::waitFor([&] { return countOf("M 31") == 1 && countOf("M 33") == 1; }));
    EXPECT_GT(source->statisticsShown, shown);
    // The hourly list still counts C's M 33 and B's two targets.
    long hourly33 = 0;
    for (const auto& entry : profile.observingStatusStatistics()->objectForKey("hourlyObservations"))
        if (entry.value("name", "") == "M 33" + tag) hourly33 = std::stol(entry.value("observerCount", "0"));
    EXPECT_EQ(hourly33, 2);

    profile.stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    EXPECT_FALSE(profile.queryingForObservingStatusStatistics());
    EXPECT_FALSE(profile.hasObservingStatusStatistics());
}

}  // namespace
