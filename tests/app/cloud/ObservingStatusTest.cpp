// The user's observing status: what the record says for each way of observing (telescope,
// compass, chart alone; night and day; the remote level; sharing), when an update or a telescope
// move sends it, and against the object server how the record of a user and installation is
// found, adopted, saved and forgotten.
#include "CloudServer.h"
#include "TemporaryPaths.h"

#include <CloudError.h>
#include <ObservingStatus.h>
#include <Query.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using app::ObservingStatus;
using app::ObservingStatusSource;
using app::UserProfile;

namespace {

// Drives a UserProfile with a scripted chart and telescope and checks what ends up in its
// ObservingStatus record. The offline tests point the client at a server that does not answer and
// note each request that mentions the record class, so a growing list means a save was tried. The
// server tests save for real and read the records back with a query. In both, a test changes the
// shared source, calls the profile and, where the answer comes later, runs the main loop until the
// callback has fired.
constexpr double kDeg = M_PI / 180;

// The chart and telescope as a test sets them. A target is known by its "name".
struct FakeSource : ObservingStatusSource {
    // The defaults describe a chart alone, in real time, at night with the Sun 10 degrees down, so
    // a test sets only what differs.
    bool telescope = false, compass = false, realTimeFlow = true;
    long long level = 0;
    double interval = 0;
    // Angles here are in radians, as the profile reads them; the record's coordinates come back in
    // degrees.
    double telescopeRa = 10 * kDeg, telescopeDec = 20 * kDeg, sun = -10 * kDeg;
    Target target;
    // One entry for each refresh of the sharing controls, holding its failed flag, so a test sees
    // both that a refresh happened and what it reported.
    std::vector<bool> relayoMarks;

    // Takes radians. The target is cleared first so that nothing of an earlier selection stays
    // behind.
    void select(const std::string& name, double ra, double dec, double altitude, bool daylight = false)
    {
        target = {};
        target.present = target.computed = true;
        target.ra = ra;
        target.dec = dec;
        target.altitude = altitude;
        target.daylightObject = daylight;
        target.dictionary = {{"name", name}, {"file", "1"}, {"region", "0"}, {"index", "0"}};
    }

    bool hasChart() override { return true; }
    bool telescopeOpen() override { return telescope; }
    bool compassOrGyroOn() override { return compass; }
    bool realTime() override { return realTimeFlow; }
    long long observingStatusLevel() override { return level; }
    double observingStatusInterval() override { return interval; }
    std::pair<double, double> telescopePosition() override { return {telescopeRa, telescopeDec}; }
    double sunAltitude() override { return sun; }
    Target selectedTarget() override { return target; }
    // Targets match by name alone. Presence is tested first, so with nothing selected the answer
    // is false and two missing names do not count as a match. The stored value must be a JSON
    // object, since value() throws on other kinds.
    bool isSelectedTarget(const nlohmann::json& stored) override
    {
        return target.present && stored.value("name", "") == target.dictionary.value("name", "");
    }
    void updateUIForRelayoState(bool failed) override { relayoMarks.push_back(failed); }
    void updateUIForObservingStatusStatistics() override { ++statisticsShown; }
    int statisticsShown = 0;
};

// Builds a user as if the server had returned it, without a request; the id serves as the username
// too. The cast gives null if the object made is not a User.
cloud::User::Ptr serverUser(const std::string& id)
{
    return std::dynamic_pointer_cast<cloud::User>(
        cloud::Object::fromServer("_User", {{"objectId", id}, {"username", id}}));
}

// Without a server: every save fails, but what the record says and which saves were tried show.
class ObservingStatusOffline : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = testpaths::MakeTemporaryFolder("zenithara-status-test");
        // The last argument replaces a value left in the environment by an earlier test.
        setenv("ZENITHARA_HOME", folder_.c_str(), 1);
        cloud::Client::reset();
        cloud::Client::Configuration offline;
        // The tests count on nothing answering here, so each save is tried and then fails.
        offline.server = "http://127.0.0.1:9/1/";
        offline.localDatastorePath = folder_ + "/store.sqlite";
        // Without retries a failed save reports back well within the time the tests wait.
        offline.networkRetryAttempts = 0;
        cloud::Client::configure(offline);
        // The search covers path and body together, so it also catches calls of server functions
        // whose path contains the class name. A batch is noted once, by its own method and path,
        // however many records it carries.
        cloud::Client::shared().setRequestObserver(
            [this](const std::string& method, const std::string& path, const nlohmann::json& body) {
                // Saves go out in batches that name the class in their body.
                if ((path + body.dump()).find("ObservingStatus") != std::string::npos)
                    requests_.push_back(method + " " + path);
            });
        user_ = serverUser("owner1");
        cloud::Client::shared().setCurrentUser(user_);
        profile_.setParseServerConnected(true);
        profile_.setLoadedForCurrentUser(true);
        profile_.setObservingStatusSource(source_);
        // The record is handed to the profile directly, so the tests start with one at hand and
        // need no initialisation, which would have to ask the server.
        status_ = ObservingStatus::createObservingStatusWithUser(user_);
        profile_.setObservingStatus(status_);
    }
    void TearDown() override
    {
        // The observer captures this fixture and must be gone before the fixture is. The folder
        // goes last because the client's local store lies in it.
        cloud::Client::shared().setRequestObserver(nullptr);
        cloud::Client::reset();
        std::filesystem::remove_all(folder_);
    }

    // One update, waited for; true when a save was tried.
    bool update(bool force = false)
    {
        // The answer comes from the number of requests and not from the callback's success flag,
        // which is false for a save that was tried and failed.
        const size_t before = requests_.size();
        bool done = false;
        profile_.observingStatusUpdateInternal_withBlock(force, [&](bool, const fnd::Error*) { done = true; });
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return done; }, 20));
        return requests_.size() > before;
    }
    // The record as after a successful save of what it holds now.
    void saved()
    {
        // The fields are copied out before revert drops the local changes, then put back as server
        // values. In the other order the values to keep would already be lost.
        const nlohmann::json fields = status_->estimatedData();
        status_->revert();
        status_->mergeFromServer(fields, false);
    }
    // A telescope move as the session reports it; true when a save was tried.
    bool telescopeMoved()
    {
        // Unlike update(), this does not run the loop, so a save it starts is still on its way on
        // return. The throttling test relies on that.
        const size_t before = requests_.size();
        // With the record at hand everything up to the request happens within the call.
        profile_.observingStatusSetRaDecToTelescopeRaDec();
        return requests_.size() > before;
    }

    std::string folder_;
    // Method and path of each noted request, such as "POST
    // functions/stopFollowingObservingStatus".
    std::vector<std::string> requests_;
    cloud::User::Ptr user_;
    UserProfile profile_{fnd::UserDefaults::standard()};
    // The profile is given this same object, so a change made through source_ is what it reads at
    // its next call.
    std::shared_ptr<FakeSource> source_ = std::make_shared<FakeSource>();
    ObservingStatus::Ptr status_;
};

TEST_F(ObservingStatusOffline, ANewRecordBelongsToItsUserAndInstallation)
{
    // Without a user there is no record: the result is null, not a record without an owner.
    EXPECT_EQ(ObservingStatus::createObservingStatusWithUser(nullptr), nullptr);
    EXPECT_TRUE(app::ZNPFObject::pointsTo(status_->objectForKey("user"), *user_));
    EXPECT_EQ(status_->objectForKey("installationId"), cloud::Client::shared().installationId());
    EXPECT_EQ(status_->objectForKey("client"), "Zenithara 7");
    const nlohmann::json acl = status_->objectForKey("ACL");
    EXPECT_EQ(acl["owner1"], nlohmann::json({{"read", true}, {"write", true}}));
    // The "*" entry covers everybody. It grants reading but not writing, which lets other users
    // follow a shared record while its owner alone changes it.
    EXPECT_EQ(acl["*"], nlohmann::json({{"read", true}}));
    // A new record is saved only once it has something to say.
    EXPECT_FALSE(status_->needsSaving());
}

// Each row runs one update on a new record and a reset source, then checks the way of observing,
// the observing flag, the target and the coordinates.
TEST_F(ObservingStatusOffline, WhatTheRecordSaysForEachWayOfObserving)
{
    struct Case {
        const char* name;
        bool telescope, compass, sharing, realTime;
        long long level;
        double sunDeg;
        // The selection: none, or its distance from the telescope and its altitude (degrees).
        bool selected;
        double offsetDeg, altitudeDeg;
        bool daylight;
        // As the rows show, 1 is a telescope, 2 a compass and 3 the chart alone.
        int type;
        // The two are independent: a telescope 0.6 degree off its object observes without a
        // target, while a chart at level 0 stores the target without counting as observing.
        bool observing, target;
    };
    // Neighbouring rows bracket the limits. A telescope keeps its object at 0.4 degree and loses
    // it at 0.6; a chart target counts at 6.1 degrees altitude but not at 6.0; a compass counts at
    // level 2 but not at level 1. With the Sun at -5 a star is dropped and a daylight object
    // stays. Sharing lifts the conditions on level, altitude, Sun and real time.
    const Case cases[] = {
        {"telescope at level 0 counts", true, false, false, true, 0, 20, true, 0.4, -30, false, 1, true, true},
        {"telescope, object 0.6 deg away", true, false, false, true, 0, -10, true, 0.6, 30, false, 1, true, false},
        {"chart at level 0 never counts", false, false, false, true, 0, -10, true, 5, 30, false, 3, false, true},
        {"chart, 6.0 deg high", false, false, false, true, 3, -10, true, 5, 6.0, false, 3, false, false},
        {"chart, 6.1 deg high", false, false, false, true, 3, -10, true, 5, 6.1, false, 3, true, true},
        {"chart, Sun at -5, a star", false, false, false, true, 3, -5, true, 5, 30, false, 3, false, false},
        {"chart, Sun at -5, a daylight object", false, false, false, true, 3, -5, true, 5, 30, true, 3, true, true},
        {"chart, real time off", false, false, false, false, 3, -10, true, 5, 30, false, 3, false, false},
        {"chart, nothing selected", false, false, false, true, 3, -10, false, 0, 0, false, 3, false, false},
        {"compass at level 2", false, true, false, true, 2, -10, true, 5, 30, false, 2, true, true},
        {"compass at level 1", false, true, false, true, 1, -10, true, 5, 30, false, 2, false, true},
        {"sharing: any selection, day or night", false, false, true, false, 0, 30, true, 5, -20, false, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A record kept from the row before would still hold that row's target and coordinates.
        status_ = ObservingStatus::createObservingStatusWithUser(user_);
        if (c.sharing) status_->setObject("relayoing", true);
        profile_.setObservingStatus(status_);
        *source_ = FakeSource{};
        // The source was overwritten in place, not replaced by a new one, because the profile was
        // given a pointer to this object.
        source_->telescope = c.telescope;
        source_->compass = c.compass;
        source_->realTimeFlow = c.realTime;
        source_->level = c.level;
        source_->sun = c.sunDeg * kDeg;
        // The selection is shifted in declination only, so the shift is also its distance from the
        // telescope: 0.4 puts it at declination 20.4 with the telescope at 20.
        if (c.selected)
            source_->select("M 31", source_->telescopeRa, source_->telescopeDec + c.offsetDeg * kDeg,
                            c.altitudeDeg * kDeg, c.daylight);
        // Whether a save was tried does not matter here; only the contents of the record are
        // checked.
        update();
        EXPECT_EQ(status_->objectForKey("observingType"), c.type);
        EXPECT_EQ(status_->objectForKey("observing"), c.observing);
        EXPECT_EQ(status_->objectForKey("observedSkyObject").is_object(), c.target);
        const auto coords = status_->coordsRaDec();
        // Coordinates may be missing only when neither a telescope nor a target could supply them.
        ASSERT_TRUE(coords || c.type == 1 || !c.target);
        if (c.type == 1) {
            // A telescope user shares where the telescope points.
            ASSERT_TRUE(coords);
            EXPECT_NEAR(coords->first, 10, 1e-9);
            EXPECT_NEAR(coords->second, 20, 1e-9);
        } else if (c.target) {
            // Without a telescope the target's own place is shared: a shift of 5 gives declination
            // 25.
            EXPECT_NEAR(coords->second, 20 + c.offsetDeg, 1e-9);
        } else if (coords) {
            // A removed target leaves latitude 0, longitude -180.
            EXPECT_EQ(status_->objectForKey("coords")["longitude"], -180.0);
            EXPECT_EQ(status_->objectForKey("coords")["latitude"], 0.0);
        }
    }
}

// Longitude is right ascension, brought into 0 to 360, less 180: 350 gives 170, 10 gives -170, and
// -10 becomes 350 and gives 170 again.
TEST_F(ObservingStatusOffline, SkyPositionsTravelAsGeoPoints)
{
    for (const auto& [ra, longitude] : {std::pair{350.0, 170.0}, std::pair{10.0, -170.0}, std::pair{-10.0, 170.0}}) {
        source_->level = 3;
        // The name carries the position, so each pass selects a new target, even for 350 and -10,
        // which are the same place. An altitude of 40 with the Sun down by default keeps the
        // target acceptable.
        source_->select("star " + std::to_string(ra), ra * kDeg, -30 * kDeg, 40 * kDeg);
        update();
        const nlohmann::json point = status_->objectForKey("coords");
        EXPECT_EQ(point["__type"], "GeoPoint");
        EXPECT_NEAR(point["longitude"].get<double>(), longitude, 1e-9) << ra;
        EXPECT_NEAR(point["latitude"].get<double>(), -30, 1e-9);
        // Reading back undoes the shift and yields 0 to 360, so the -10 put in comes out as 350.
        EXPECT_NEAR(status_->coordsRaDec()->first, std::fmod(ra + 360, 360), 1e-9);
    }
}

TEST_F(ObservingStatusOffline, AnUnchangedStatusIsNotSentAgain)
{
    source_->level = 3;
    source_->select("M 31", 10.68 * kDeg, 41.27 * kDeg, 50 * kDeg);
    EXPECT_TRUE(update()) << "a new target";
    // The save just tried has failed, so its changes would still be waiting. Marking them as saved
    // leaves the next update nothing to send.
    saved();
    EXPECT_FALSE(update()) << "same target, same flag";
    EXPECT_TRUE(update(true)) << "forced";
    source_->select("M 42", 83.8 * kDeg, -5.4 * kDeg, 30 * kDeg);
    EXPECT_TRUE(update()) << "another target";
    // Turning real time off ends observing for a chart user, and that change of the flag is itself
    // worth a save.
    source_->realTimeFlow = false;
    EXPECT_TRUE(update()) << "no longer observing";
}

TEST_F(ObservingStatusOffline, TelescopeMovesAreThrottled)
{
    source_->telescope = true;
    // The target sits exactly where the telescope points, so it stays the observed object.
    source_->select("M 31", source_->telescopeRa, source_->telescopeDec, 50 * kDeg);

    // Without a remote interval a user who does not share is not followed.
    EXPECT_FALSE(telescopeMoved());
    // Still null and not false: the move did not even run an update that would have filled the
    // field.
    EXPECT_TRUE(status_->objectForKey("observing").is_null());

    // With one, each move runs an update that saves only what changed.
    source_->interval = 2;
    EXPECT_TRUE(telescopeMoved()) << "now observing";
    saved();
    // The update runs again but finds the target and the flag unchanged, so nothing is sent.
    EXPECT_FALSE(telescopeMoved());

    // While sharing: 5 s and 0.1 degree since the shared position.
    source_->interval = 0;
    status_->setObject("relayoing", true);
    // Degrees here, matching the telescope's starting position, so the distances below are counted
    // from 10 and 20.
    status_->setCoordsRaDec(10, 20);
    saved();
    // Ten seconds meet the time condition, so the refusal that follows can only come from the
    // distance.
    status_->setLastUpdateTime(fnd::RunLoop::main().date() - 10);
    source_->telescopeDec = 20.05 * kDeg;
    // The selection moves along with the telescope so that the target does not change as well.
    source_->select("M 31", source_->telescopeRa, source_->telescopeDec, 50 * kDeg);
    EXPECT_FALSE(telescopeMoved()) << "moved 0.05 degree";
    source_->telescopeDec = 20.2 * kDeg;
    // Now the distance is enough, 0.2 degree, and the four seconds alone hold the save back.
    status_->setLastUpdateTime(fnd::RunLoop::main().date() - 4);
    EXPECT_FALSE(telescopeMoved()) << "4 s after the last save";
    // Nothing more is sent while a save is still on its way.
    fnd::RunLoop::main().runUntil([&] { return !status_->saving(); }, 20);
    // Five seconds are already enough; the limit itself counts as passed.
    status_->setLastUpdateTime(fnd::RunLoop::main().date() - 5);
    EXPECT_TRUE(telescopeMoved()) << "0.2 degree, 5 s";
    EXPECT_TRUE(status_->saving());
    source_->telescopeDec = 20.4 * kDeg;
    // Time and distance, another 0.2 degree, are both met, which leaves the unfinished save as the
    // only reason to refuse.
    status_->setLastUpdateTime(fnd::RunLoop::main().date() - 60);
    EXPECT_FALSE(telescopeMoved()) << "the last save has not finished";
    // A refused move leaves the record alone too: it keeps 20.2 and not the telescope's 20.4.
    EXPECT_NEAR(status_->coordsRaDec()->second, 20.2, 1e-9);
    // A failed save while sharing marks the sharing button.
    fnd::RunLoop::main().runUntil([&] { return !source_->relayoMarks.empty(); }, 20);
    ASSERT_FALSE(source_->relayoMarks.empty());
    EXPECT_TRUE(source_->relayoMarks.back());
}

TEST_F(ObservingStatusOffline, EntryPointsRefuseWithoutServerStorageOrUser)
{
    auto outcome = [&](const std::function<void(UserProfile::ResultBlock)>& call) {
        std::optional<std::pair<bool, long>> result;
        // A missing error is noted as code 0, so a refusal without an error reads as false and 0.
        call([&](bool ok, const fnd::Error* e) { result = std::pair{ok, e ? e->code : 0}; });
        fnd::RunLoop::main().runUntil([&] { return result.has_value(); }, 5);
        // A callback that does not come yields a pair that no expectation below uses, so the
        // comparison fails.
        return result.value_or(std::pair{true, 12345L});
    };
    auto init = [&](UserProfile::ResultBlock b) { profile_.observingStatusInitializeWithBlock(b); };
    auto save = [&](UserProfile::ResultBlock b) { profile_.observingStatusSaveWithBlock(b); };

    profile_.setParseServerConnected(false);
    EXPECT_EQ(outcome(init), (std::pair{false, -999L}));
    EXPECT_EQ(outcome(save), (std::pair{false, -999L}));
    profile_.setParseServerConnected(true);

    fnd::UserDefaults::standard().setBool(UserProfile::kNoBackupKey, true);
    EXPECT_EQ(outcome(init), (std::pair{false, -1L})) << "storage on the server switched off";
    // The standard defaults are shared with the other tests in this process; left set, the key
    // would make them refuse as well.
    fnd::UserDefaults::standard().removeObjectForKey(UserProfile::kNoBackupKey);

    // An anonymous user gets no record.
    profile_.setLoadedForCurrentUser(false);
    cloud::Client::shared().setCurrentUser(nullptr);
    EXPECT_EQ(outcome(init), (std::pair{false, 0L}));
    // The refusals came before any request that mentions the record class.
    EXPECT_TRUE(requests_.empty());
}

// The background: a record that is not shared stops counting; quit: sharing ends, saying so at
// once (no followers), also when the save then fails.
TEST_F(ObservingStatusOffline, TheBackgroundEndsObservingAndQuitEndsSharing)
{
    // The caller takes the count before its call, because the request may go out during the call
    // itself.
    auto sent = [&](size_t before) {
        fnd::RunLoop::main().runUntil([&] { return requests_.size() > before; }, 5);
        return requests_.size() > before;
    };
    status_->setObject("observing", true);
    // Stored as the server's state, so that the switch to false is a real change to send.
    saved();
    size_t before = requests_.size();
    profile_.observingStatusStopObserving();
    EXPECT_EQ(status_->objectForKey("observing"), false);
    EXPECT_TRUE(sent(before));

    status_->setObject("relayoing", true);
    status_->setObject("observing", true);
    status_->setObject("followerCount", 3);
    saved();
    before = requests_.size();
    profile_.observingStatusStopObserving();
    EXPECT_EQ(status_->objectForKey("observing"), true) << "a shared record goes on";
    // Nothing was sent, so the same count also serves the stop below.
    EXPECT_EQ(requests_.size(), before);

    std::optional<bool> stopped;
    profile_.stopRelayoingWithBlock([&](bool ok, const fnd::Error*) { stopped = ok; });
    // Sharing ends and the follower count drops from 3 to 0 within the call, before the save has
    // an outcome.
    EXPECT_FALSE(profile_.isRelayoing());
    EXPECT_EQ(status_->objectForKey("followerCount"), 0);
    EXPECT_TRUE(sent(before));
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return stopped.has_value(); }, 20));
    EXPECT_EQ(stopped, false) << "no server: the save failed";

    stopped.reset();
    before = requests_.size();
    profile_.stopRelayoingWithBlock([&](bool ok, const fnd::Error*) { stopped = ok; });
    // Checked without running the loop: the callback must have come during the call, since an
    // empty optional does not equal true.
    EXPECT_EQ(stopped, true) << "not sharing: done at once";
    EXPECT_EQ(requests_.size(), before);
}

// Beginning to share: without a server the held record says it is not shared (no followers);
// with one it is marked shared and saved, and the link names it.
TEST_F(ObservingStatusOffline, BeginningToShareMarksTheRecordOrFailsWithoutAServer)
{
    status_->setObject("followerCount", 4);
    // Both attempts add to this list, so it shows how often the callback came as well as with what
    // result.
    std::vector<std::pair<bool, long>> outcomes;
    auto begin = [&] {
        profile_.beginRelayoingWithBlock(
            [&](bool ok, const fnd::Error* e) { outcomes.emplace_back(ok, e ? e->code : 0); });
    };
    profile_.setParseServerConnected(false);
    begin();
    // The refusal arrives within the call, as the loop has not run. It also clears the stale
    // follower count of 4.
    EXPECT_EQ(outcomes, (std::vector<std::pair<bool, long>>{{false, -999}}));
    EXPECT_FALSE(profile_.isRelayoing());
    EXPECT_EQ(status_->objectForKey("followerCount"), 0);

    profile_.setParseServerConnected(true);
    const size_t before = requests_.size();
    begin();
    EXPECT_TRUE(profile_.isRelayoing()) << "marked at once";
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return outcomes.size() == 2; }, 20));
    EXPECT_FALSE(outcomes[1].first) << "the save cannot reach the server";
    EXPECT_GT(requests_.size(), before);

    fnd::UserDefaults::standard().setString("AccountWebHost", "https://web.example/");
    // An id is all the link needs: it is the configured host, a fixed path and the record's id.
    auto named =
        ObservingStatus::cast(cloud::Object::fromServer(ObservingStatus::kClassName, {{"objectId", "st4tus"}}));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->shareURL(app::UserProfile::userProfile()), "https://web.example/relayo/#observing-status/st4tus");
}

TEST_F(ObservingStatusOffline, AFollowedRecordIsPausedResumedAndStopped)
{
    std::optional<bool> resumed;
    auto resume = [&] {
        resumed.reset();
        profile_.resumeFollowingObservingStatusWithBlock([&](bool ok, const fnd::Error*) { resumed = ok; });
    };
    resume();
    // With no followed record the callback reports failure during the call itself.
    EXPECT_EQ(resumed, false) << "nothing to resume";

    auto followed = ObservingStatus::cast(cloud::Object::fromServer(
        ObservingStatus::kClassName, {{"objectId", "shared1"}, {"relayoing", true}, {"screenName", "Vega"}}));
    ASSERT_TRUE(followed);
    profile_.updateFollowingWithObservingStatus(followed);
    EXPECT_TRUE(profile_.isFollowingRelayo());
    // A single refresh, and its false means that nothing failed.
    EXPECT_EQ(source_->relayoMarks, std::vector<bool>{false}) << "the sharing controls are refreshed";

    profile_.pauseFollowingObservingStatusWithBlock(nullptr);
    EXPECT_FALSE(profile_.followingSubscribed());
    EXPECT_TRUE(profile_.isFollowingRelayo()) << "paused, the record is kept";
    resume();
    // True already before the read is answered, as the loop has not run yet.
    EXPECT_TRUE(profile_.followingSubscribed()) << "the record is read again";
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return resumed.has_value(); }, 20));
    EXPECT_EQ(resumed, false) << "no server";
    // A failed read does not end following; the record held before the pause stays in use.
    EXPECT_TRUE(profile_.isFollowingRelayo());

    // A record whose owner no longer shares is not followed.
    followed->mergeFromServer({{"relayoing", false}}, false);
    // The profile holds this same object, so the answer follows the record's sharing field at
    // once. Setting it back below gives the stop something to end.
    EXPECT_FALSE(profile_.isFollowingRelayo());
    followed->mergeFromServer({{"relayoing", true}}, false);

    const size_t before = requests_.size();
    profile_.stopFollowingObservingStatusWithBlock(nullptr);
    EXPECT_FALSE(profile_.isFollowingRelayo());
    EXPECT_FALSE(profile_.followingSubscribed());
    ASSERT_GT(requests_.size(), before);
    EXPECT_EQ(requests_.back(), "POST functions/stopFollowingObservingStatus") << "the server is told";
}

TEST_F(ObservingStatusOffline, StatisticsAreFollowedWhileTheyCanBeRead)
{
    std::vector<std::pair<bool, long>> outcomes;
    auto begin = [&] {
        profile_.beginFollowingObservingStatusStatisticsWithBlock(
            [&](bool ok, const fnd::Error* e) { outcomes.emplace_back(ok, e ? e->code : 0); });
    };
    profile_.setParseServerConnected(false);
    begin();
    EXPECT_EQ(outcomes, (std::vector<std::pair<bool, long>>{{false, -999}}));
    EXPECT_FALSE(profile_.queryingForObservingStatusStatistics());

    profile_.setParseServerConnected(true);
    // Emptied so that the wait below counts only the two calls that follow.
    outcomes.clear();
    begin();
    // A second call while the first is under way still gets its own callback.
    begin();
    EXPECT_TRUE(profile_.queryingForObservingStatusStatistics());
    EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return outcomes.size() == 2; }, 20));
    for (const auto& [ok, code] : outcomes) EXPECT_FALSE(ok) << code;
    // Unlike a followed status, which survives a failed read, the statistics have to be begun
    // again.
    EXPECT_FALSE(profile_.queryingForObservingStatusStatistics()) << "a failed read ends following";
    EXPECT_EQ(source_->statisticsShown, 0);

    auto statistics = cloud::Object::fromServer(UserProfile::kObservingStatusStatisticsClassName,
                                                {{"objectId", "stats1"}, {"totalActiveObservers", 4}});
    // A record handed in is kept and shown even though nothing is being queried at this moment.
    profile_.updateObservingStatusStatistics(statistics);
    EXPECT_TRUE(profile_.hasObservingStatusStatistics());
    EXPECT_EQ(source_->statisticsShown, 1);
    profile_.stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    EXPECT_FALSE(profile_.hasObservingStatusStatistics());
    EXPECT_FALSE(profile_.queryingForObservingStatusStatistics());
}

// Against the object server.
class ObservingStatusServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        PREPARE_REAL_CLOCK_CLOUD_TEST();
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        user_ = cloudtest::signUp("observer");
        ASSERT_TRUE(user_);
        profile_.setParseServerConnected(true);
        profile_.setLoadedForCurrentUser(true);
        profile_.setObservingStatusSource(source_);
    }
    void TearDown() override { cloud::Client::reset(); }

    bool run(const std::function<void(UserProfile::ResultBlock)>& call)
    {
        std::optional<bool> ok;
        call([&](bool success, const fnd::Error*) { ok = success; });
        cloudtest::waitFor([&] { return ok.has_value(); });
        // False stands both for a reported failure and for a callback that did not come in time.
        return ok.value_or(false);
    }
    // The records of this user and installation on the server.
    std::vector<cloud::Object::Ptr> onServer()
    {
        // User and installation together identify a device's record, so the same user's records
        // from other devices are left out. A query without an answer gives an empty list.
        cloud::Query query(ObservingStatus::kClassName);
        query.whereKeyEqualTo("user", user_->pointer())
            .whereKeyEqualTo("installationId", cloud::Client::shared().installationId());
        std::optional<std::vector<cloud::Object::Ptr>> found;
        query.findObjectsInBackground(
            [&](const std::vector<cloud::Object::Ptr>& objects, const fnd::Error*) { found = objects; });
        cloudtest::waitFor([&] { return found.has_value(); });
        return found.value_or(std::vector<cloud::Object::Ptr>{});
    }

    cloud::User::Ptr user_;
    UserProfile profile_{fnd::UserDefaults::standard()};
    std::shared_ptr<FakeSource> source_ = std::make_shared<FakeSource>();
};

TEST_F(ObservingStatusServer, TheNewestRecordIsAdoptedAndTheOthersDeleted)
{
    std::vector<ObservingStatus::Ptr> made;
    for (int i = 0; i < 2; ++i) {
        made.push_back(ObservingStatus::createObservingStatusWithUser(user_));
        // A new record has nothing to save until a field is set.
        made.back()->setObject("observing", false);
        // Each save is waited for before the next record is made, so the second one is the newest.
        ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { made.back()->saveInBackground(b); }));
    }
    ASSERT_EQ(onServer().size(), 2u);

    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { profile_.observingStatusInitializeWithBlock(b); }));
    ASSERT_TRUE(profile_.observingStatus());
    EXPECT_EQ(profile_.observingStatus()->objectId(), made[1]->objectId());
    // The surplus record may still be on the server when initialisation reports back, so the count
    // is polled.
    cloudtest::waitFor([&] { return onServer().size() == 1; });
    EXPECT_EQ(onServer().front()->objectId(), made[1]->objectId());
}

TEST_F(ObservingStatusServer, ATelescopeUserIsSavedAndARecordTheServerLostIsReplaced)
{
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { profile_.observingStatusInitializeWithBlock(b); }));
    ObservingStatus::Ptr first = profile_.observingStatus();
    ASSERT_TRUE(first);
    // An empty id means that the server does not know the record yet.
    EXPECT_TRUE(first->objectId().empty()) << "made on the device, saved once it says something";

    source_->telescope = true;
    source_->select("M 31", source_->telescopeRa, source_->telescopeDec, 50 * kDeg);
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { profile_.observingStatusUpdateInternal_withBlock(false, b); }));
    EXPECT_TRUE(first->lastUpdateTime());
    auto stored = onServer();
    ASSERT_EQ(stored.size(), 1u);
    // With the known instances dropped, the next query builds its objects from what the server
    // holds, not from the one this device filled in.
    cloud::Object::forgetAllInstances();
    stored = onServer();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->objectForKey("observing"), true);
    EXPECT_EQ(stored[0]->objectForKey("observingType"), 1);
    EXPECT_EQ(stored[0]->objectForKey("client"), "Zenithara 7");
    EXPECT_EQ(stored[0]->objectForKey("observedSkyObject")["name"], "M 31");
    // Right ascension 10 less 180.
    EXPECT_NEAR(stored[0]->objectForKey("coords")["longitude"].get<double>(), -170, 1e-9);

    // Deleted on the server behind the device's back: the next save forgets it, and the next
    // initialisation makes a new one.
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { stored[0]->deleteInBackground(b); }));
    // Gives the save something to send. The deletion went through another instance, so this one
    // does not know of it.
    first->setObject("observing", false);
    EXPECT_FALSE(run([&](UserProfile::ResultBlock b) { profile_.observingStatusSaveWithBlock(b); }));
    EXPECT_EQ(profile_.observingStatus(), nullptr);
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { profile_.observingStatusInitializeWithBlock(b); }));
    ASSERT_TRUE(profile_.observingStatus());
    // Compares the objects themselves: the lost record is not taken up again.
    EXPECT_NE(profile_.observingStatus(), first);
}

// A second user follows the shared record (the server counts the follower), pauses, resumes
// (the record is read again) and stops (the server forgets the follower); a record that is not
// shared cannot be followed.
TEST_F(ObservingStatusServer, AFollowerFollowsPausesResumesAndStops)
{
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { profile_.observingStatusInitializeWithBlock(b); }));
    // Kept in a variable because the test goes on using the owner's record while a second profile
    // follows it.
    ObservingStatus::Ptr shared = profile_.observingStatus();
    shared->setObject("relayoing", true);
    shared->setObject("screenName", "Owner");
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { shared->saveInBackground(b); }));
    // The server assigns the id, so it can be read only after the save.
    const std::string id = shared->objectId();
    // Reads the count from the server afresh, since other users' actions change it there. The
    // fetch reports an object and an error; here success means that there was no error.
    auto followers = [&] {
        EXPECT_TRUE(run([&](UserProfile::ResultBlock b) {
            shared->fetchInBackground([b](const cloud::Object::Ptr&, const fnd::Error* e) { b(!e, e); });
        }));
        return shared->objectForKey("followerCount");
    };

    ASSERT_TRUE(cloudtest::signUp("follower"));
    // Both profiles share one process and one client, so the owner's record is from now on fetched
    // as the second user, which its public read access allows.
    UserProfile follower{fnd::UserDefaults::standard()};
    follower.setParseServerConnected(true);
    follower.setLoadedForCurrentUser(true);
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(id, b); }));
    EXPECT_TRUE(follower.isFollowingRelayo());
    // A name set by the owner shows that the follower holds the record as the server stores it.
    EXPECT_EQ(follower.followingUserStatus()->objectForKey("screenName"), "Owner");
    EXPECT_EQ(followers(), 1);

    follower.pauseFollowingObservingStatusWithBlock(nullptr);
    EXPECT_FALSE(follower.followingSubscribed());
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { follower.resumeFollowingObservingStatusWithBlock(b); }));
    EXPECT_TRUE(follower.followingSubscribed());
    EXPECT_TRUE(follower.isFollowingRelayo());

    follower.stopFollowingObservingStatusWithBlock(nullptr);
    EXPECT_FALSE(follower.isFollowingRelayo());
    // The server is told in the background: its count follows soon.
    nlohmann::json count = followers();
    // Up to 50 rounds of a tenth of a second, about five seconds plus the fetches. A missing count
    // also differs from 0 and keeps the loop going.
    for (int i = 0; i < 50 && count != 0; ++i) {
        fnd::RunLoop::main().runFor(0.1);
        count = followers();
    }
    EXPECT_EQ(count, 0);

    // This profile was not initialised explicitly, yet by now it has a record of its own.
    ObservingStatus::Ptr own = follower.observingStatus();
    ASSERT_TRUE(own);
    // Setting a field lets the record be saved and get an id. Sharing was not switched on, so
    // following it is refused.
    own->setObject("observing", false);
    ASSERT_TRUE(run([&](UserProfile::ResultBlock b) { own->saveInBackground(b); }));
    EXPECT_FALSE(
        run([&](UserProfile::ResultBlock b) { follower.beginFollowingObservingStatus_withBlock(own->objectId(), b); }));
    EXPECT_FALSE(follower.isFollowingRelayo());
}

}  // namespace
