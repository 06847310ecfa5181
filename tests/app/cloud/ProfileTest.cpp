// The user profile without a server: listeners told once per change, the state queries around a
// change of user, what counts as an empty data set, the sort order of ordered collections, the
// credentials kept in the secret store, and the synchronisation timer on the run loop's virtual
// clock.
#include "AppGroup.h"
#include "TemporaryPaths.h"
#include "TestRecords.h"

#include <Client.h>
#include <CloudLog.h>
#include <Keychain.h>
#include <OrbitraUserAccount.h>
#include <PFUserSynchronizeTimer.h>
#include <RunLoop.h>
#include <UserDefaults.h>
#include <UserProfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using app::OrbitraUserAccount;
using app::UserProfile;
using app::ZNPFObject;
using app::ZNPFObjectClass;
using cloudtest::TestSite;

namespace {

std::string freshFolder() { return testpaths::MakeTemporaryFolder("zenithara-profile-test"); }

// A user as the server would describe it.
cloud::User::Ptr serverUserProfile(const std::string& id, const std::string& email = "")
{
    // Without an email the id doubles as the username, so serverUserProfile("u1") is a user named
    // "u1" with no "email" key at all. The timer and summary tests below depend on that
    // difference.
    nlohmann::json item = {{"objectId", id}, {"username", email.empty() ? id : email}};
    if (!email.empty()) item["email"] = email;
    // fromServer hands back the base type. The cast yields null if the object built for "_User" is
    // not a cloud::User, and the tests would then sign in nobody.
    return std::dynamic_pointer_cast<cloud::User>(cloud::Object::fromServer("_User", item));
}

// Gives each test its own folder, a reset client, a file-backed secret store and a captured log,
// so that nothing stored by one test is read by the next. UserDefaults and the shared UserProfile
// are not reset here; a test that changes the shared profile has to put it back itself.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = freshFolder();
        // The last argument makes setenv replace an existing value. It is needed because TearDown
        // leaves the variable set, pointing at a folder that has been deleted.
        setenv("ZENITHARA_HOME", folder_.c_str(), 1);
        cloud::Client::reset();
        cloud::Client::Configuration offline;
        // A loopback address keeps requests on this machine.
        offline.server = "http://127.0.0.1:9/1/";
        offline.localDatastorePath = folder_ + "/store.sqlite";
        cloud::Client::configure(offline);
        cloudtest::sites();
        kit::Keychain::setBackend(kit::Keychain::makeFileBackend(folder_ + "/keychain.json"));
        // The sink captures this, so it must be taken away before the fixture dies; TearDown does
        // that first.
        app::SetCloudLogSink([this](const std::string& line) { log_.push_back(line); });
    }
    void TearDown() override
    {
        app::SetCloudLogSink(nullptr);
        kit::Keychain::setBackend(nullptr);
        // The folder goes last, after the secret store that keeps its file there has been
        // replaced.
        std::filesystem::remove_all(folder_);
    }

    // Leaving out order gives a record with no "sortOrder" key, which is not the same as order 0:
    // the ordering test relies on telling the two apart.
    ZNPFObject::Ptr site(const std::string& title, std::optional<long> order = std::nullopt)
    {
        auto record = ZNPFObject::object(TestSite::kClassName);
        record->setObject("title", title);
        if (order) record->setObject("sortOrder", *order);
        return record;
    }

    std::string folder_;
    std::vector<std::string> log_;
};

// Counts calls by event key. A key that was never heard reads as 0, because operator[] creates the
// entry on first access.
struct CountingListener : app::PFObjectUpdateListener {
    std::map<std::string, int> heard;
    void dataUpdatedWithEventKey(const std::string& key) override { ++heard[key]; }
};

TEST_F(Profile, ListenersAreToldOncePerChangeAndGlobalEventsOncePerListener)
{
    UserProfile profile{fnd::UserDefaults::standard()};
    auto both = std::make_shared<CountingListener>();
    auto twice = std::make_shared<CountingListener>();
    profile.addFetchedDataListener_forKeys(both, {"observingSites", "settingsFiles"});
    profile.addFetchedDataListener_forKeys(twice, {"observingSites"});
    // The same listener under the same key once more. The repeat is kept as a second registration,
    // as the count of 2 further down shows.
    profile.addFetchedDataListener_forKeys(twice, {"observingSites"});

    // A global event goes to listeners, not to registrations: "both" sits under two keys and
    // "twice" is entered two times, yet each hears it once.
    profile.callAllDataListenersWithKey(UserProfile::kDataLoadFinished);
    EXPECT_EQ(both->heard[UserProfile::kDataLoadFinished], 1);
    EXPECT_EQ(twice->heard[UserProfile::kDataLoadFinished], 1);

    // Installing the records notifies "observingSites" by itself. That one call accounts for the
    // counts checked below, since only "settingsFiles" is called by hand.
    cloudtest::sites().installObjects_intoUserProfile({site("A")}, profile);
    profile.callFetchedDataListenersForKey("settingsFiles");
    EXPECT_EQ(both->heard["observingSites"], 1);
    EXPECT_EQ(both->heard["settingsFiles"], 1);
    EXPECT_EQ(twice->heard["observingSites"], 2) << "registered twice, told twice";

    // One removal drops both registrations of this listener: its count stays at 2 after the next
    // call, while "both" goes from 1 to 2.
    profile.removeFetchedDataListener_forKeys(twice.get(), {"observingSites"});
    profile.callFetchedDataListenersForKey("observingSites");
    EXPECT_EQ(twice->heard["observingSites"], 2);
    EXPECT_EQ(both->heard["observingSites"], 2);

    // A listener that went away without unregistering is not called.
    auto gone = std::make_shared<CountingListener>();
    profile.addFetchedDataListener_forKeys(gone, {"observations"});
    // This drops the test's only reference, leaving the registration behind. No expectation
    // follows; the calls below pass by returning normally, the last of them with a key nobody
    // listens to.
    gone.reset();
    profile.callFetchedDataListenersForKey("observations");
    profile.callAllDataListenersWithKey(UserProfile::kDataFetchFinished);
    profile.callFetchedDataListenersForKey("nobody");
}

TEST_F(Profile, StateFollowsTheCurrentUserObject)
{
    UserProfile profile{fnd::UserDefaults::standard()};
    auto first = serverUserProfile("u1");
    cloud::Client::shared().setCurrentUser(first);
    EXPECT_FALSE(profile.isLoading());
    EXPECT_FALSE(profile.isLoadedForCurrentUser());
    EXPECT_FALSE(profile.currentUserHasNoData());
    EXPECT_TRUE(profile.userNeedsRefresh());
    // Asking for an existing collection gives null and creates nothing, whereas collectionForKey
    // below makes the collection on first use.
    EXPECT_EQ(profile.existingCollectionForKey("observingSites"), nullptr);

    // Being loaded is tied to the user who is current now, u1. That is why switching to u2 below
    // turns the answer to false with no further call on the profile.
    profile.setLoadedForCurrentUser(true);
    profile.collectionForKey("observingSites").push_back(site("Kept"));
    EXPECT_TRUE(profile.isLoadedForCurrentUser());
    EXPECT_FALSE(profile.userNeedsRefresh());

    cloud::Client::shared().setCurrentUser(serverUserProfile("u2"));
    EXPECT_FALSE(profile.isLoadedForCurrentUser());
    EXPECT_TRUE(profile.userNeedsRefresh());
    EXPECT_EQ(profile.collectionForKey("observingSites").size(), 1u) << "nothing changes until it is emptied";

    // Copying needs the loaded user to be another than the current one.
    int calls = 0;
    // Starts as true so that the false delivered by the completion can be told from a completion
    // that never ran.
    bool copied = true;
    // The source passed is the current user itself, so the copy is refused. The completion runs
    // before the call returns: calls is checked without turning the run loop.
    profile.copyDataToCurrentUserFromUser_withBlock(cloud::User::currentUser(), [&](bool s, const fnd::Error*) {
        ++calls;
        copied = s;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(copied);

    // The records belong to u1 while u2 is current, so they are dropped and no user counts as
    // loaded any more.
    profile.unloadNonCurrentUserData();
    EXPECT_TRUE(profile.collectionForKey("observingSites").empty());
    EXPECT_EQ(profile.loadedUser(), nullptr);
}

TEST_F(Profile, EmptyMeansNothingWorthCopying)
{
    struct Case {
        const char* name;
        std::map<std::string, int> counts;
        // Puts one entry into the first observing list, so it needs a count of at least 1 for
        // "observingLists".
        bool listWithObject;
        bool empty;
    };
    // The rows fix the limits from both sides. Exactly three indicators count as the defaults,
    // while one or four are user data; one list without objects and one page are tolerated, a
    // second of either is not. A single eyepiece or observation is enough to make the profile
    // non-empty.
    const Case cases[] = {
        {"nothing", {}, false, true},
        {"default indicators, one empty list, one page",
         {{"fovIndicators", 3}, {"observingLists", 1}, {"observingListAuxLists", 1}},
         false,
         true},
        {"four indicators", {{"fovIndicators", 4}}, false, false},
        {"one indicator", {{"fovIndicators", 1}}, false, false},
        {"two lists", {{"observingLists", 2}}, false, false},
        {"one list with an object", {{"observingLists", 1}}, true, false},
        {"two pages", {{"observingListAuxLists", 2}}, false, false},
        {"an eyepiece", {{"eyepieces", 1}}, false, false},
        {"an observation", {{"observations", 1}}, false, false},
        {"presets and schedules do not count",
         {{"equipmentSettings", 2}, {"imagingSchedules", 1}, {"userClientInfos", 1}},
         false,
         true},
    };
    for (const Case& c : cases) {
        // A new profile per row, otherwise the counts of earlier rows would add up.
        UserProfile profile{fnd::UserDefaults::standard()};
        // The records are plain test sites whatever the key; only their number per collection
        // matters here.
        for (auto& [key, n] : c.counts)
            for (int i = 0; i < n; ++i) profile.collectionForKey(key).push_back(site(key));
        if (c.listWithObject)
            profile.collectionForKey("observingLists")
                .front()
                ->setObject("objects", nlohmann::json::array({{{"name", "M31"}}}));
        EXPECT_EQ(profile.isEmpty(), c.empty) << c.name;
    }
    EXPECT_EQ(UserProfile::displayNameForClass("UserObservingSite"), "Observing Sites");
    EXPECT_EQ(UserProfile::displayNameForClass("StaticEquipment"), "Equipment");
    EXPECT_EQ(UserProfile::displayNameForClass("UserClientInfo"), "User Preferences");
    // An unknown class gives an empty name, not the class name.
    EXPECT_EQ(UserProfile::displayNameForClass("Unknown"), "");
}

TEST_F(Profile, OrderedCollectionsStayNumberedByPosition)
{
    UserProfile profile{fnd::UserDefaults::standard()};
    auto a = site("A", 0), b = site("B", 1), c = site("C", 2);
    ZNPFObjectClass::List list{a, b, c};
    // The target index is the final position: taking A out leaves B, C, and putting it in at 2
    // gives B, C, A. The stored numbers then change from 1, 2, 0 to 0, 1, 2.
    EXPECT_TRUE(profile.moveOrderedObjectFromIndex_toIndex_inArray(0, 2, &list));
    EXPECT_EQ(list, (ZNPFObjectClass::List{b, c, a}));
    for (long i = 0; i < 3; ++i) EXPECT_EQ(UserProfile::sortOrderForObject(list[i].get()), i);
    // An index equal to the size is already out of range, so a move "to the end" must use 2 here.
    // Refused moves leave the list as it was.
    EXPECT_FALSE(profile.moveOrderedObjectFromIndex_toIndex_inArray(0, 3, &list));
    EXPECT_FALSE(profile.moveOrderedObjectFromIndex_toIndex_inArray(5, 0, &list));
    EXPECT_EQ(list, (ZNPFObjectClass::List{b, c, a}));

    // Sorting follows the stored numbers, then renumbers.
    ZNPFObjectClass::List shuffled{site("x", 9), site("y", 2), site("z", 5)};
    EXPECT_TRUE(profile.sortArrayToMatchObjectsOrder(&shuffled));
    EXPECT_EQ(shuffled[0]->objectForKey("title"), "y");
    EXPECT_EQ(shuffled[2]->objectForKey("title"), "x");
    EXPECT_EQ(UserProfile::sortOrderForObject(shuffled[2].get()), 2);

    // The last element decides: one without a number gives false.
    ZNPFObjectClass::List mixed{site("n", 4), site("none")};
    // False does not mean that nothing happened: the first record is still renumbered from 4 to 0.
    EXPECT_FALSE(profile.reconcileObjectsOrderInArray(&mixed));
    EXPECT_EQ(UserProfile::sortOrderForObject(mixed[0].get()), 0);
}

TEST_F(Profile, AddAndRemoveRefuseWhatTheyCannotDoWithOneCompletion)
{
    UserProfile profile{fnd::UserDefaults::standard()};
    int calls = 0;
    std::string message;
    // Shared by the four refusals below. Each one overwrites message, so it has to be compared
    // before the next call; this works because refusals complete before the call returns.
    auto block = [&](bool s, const fnd::Error* e) {
        ++calls;
        EXPECT_FALSE(s);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->domain, "ZenitharaParse");
        EXPECT_EQ(e->code, -1);
        message = e->message;
    };
    // Both the user and the array are missing here, and the message names the user: that check
    // comes first. The later calls need a signed-in user to get past it.
    profile.addUserObject_toArray_withBlock(site("A"), nullptr, block);
    EXPECT_EQ(message, "Cannot add object to your saved data. No current user.");
    cloud::Client::shared().setCurrentUser(serverUserProfile("u1"));
    profile.addUserObject_toArray_withBlock(nullptr, &profile.collectionForKey("observingSites"), block);
    EXPECT_EQ(message, "Cannot add empty object to your saved data.");
    profile.addUserObjects_toArray_withBlock({}, &profile.collectionForKey("observingSites"), block);
    EXPECT_EQ(message, "Cannot add empty objects to your saved data.");
    profile.removeUserObject_fromArray_withBlock(site("A"), nullptr, block);
    EXPECT_EQ(message, "Cannot remove object from a null array in your saved data.");
    // Four refused calls, four completions: none was skipped or reported twice.
    EXPECT_EQ(calls, 4);

    // Offline, an addition is pinned and numbered after the last record.
    auto& sites = profile.collectionForKey("observingSites");
    auto first = site("First", 7);
    // Added directly to the collection, past the profile, so the record keeps its number 7 until
    // the addition below renumbers the list.
    sites.push_back(first);
    auto added = site("Added", 0);
    bool ok = false;
    int done = 0;
    profile.addUserObject_toArray_withBlock(added, &sites, [&](bool s, const fnd::Error*) {
        ok = s;
        ++done;
    });
    // Unlike the refusals, a real addition finishes on the run loop. The block refers to local
    // variables, so the test must wait for it before leaving.
    ASSERT_TRUE(fnd::RunLoop::main().runUntil([&] { return done > 0; }, 30));
    EXPECT_TRUE(ok);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(sites.size(), 2u);
    // The 0 that the new record came with is not kept. It gets 7 + 1 = 8 to sort last, then the
    // list becomes 0, 1.
    EXPECT_EQ(UserProfile::sortOrderForObject(added.get()), 1) << "8, then renumbered by position";
    EXPECT_TRUE(added->alreadyPinned());
}

TEST_F(Profile, CredentialsStoreRefusesWhatCannotBeStoredAndReadsDamagedItemsSafely)
{
    const std::string service = OrbitraUserAccount::service();
    EXPECT_EQ(service, "org.zenithara.Zenithara.ZenitharaAppLoginCredentials");
    auto store = kit::Keychain::backend();

    // No current user, an anonymous one, no password: refused, nothing written, nothing thrown.
    cloud::Client::shared().setCurrentUser(nullptr);
    EXPECT_FALSE(OrbitraUserAccount::storeCurrentUsernameAndPasswordInKeychain("pw"));
    // A newly created user has no username, so there is nothing to file a password under.
    cloud::Client::shared().setCurrentUser(cloud::User::create());
    EXPECT_FALSE(OrbitraUserAccount::storeCurrentUsernameAndPasswordInKeychain("pw"));
    EXPECT_FALSE(OrbitraUserAccount::storeCurrentUsernameAndPasswordInKeychain(""));
    EXPECT_FALSE(store->find(service, OrbitraUserAccount::kCredentialsItem));

    cloud::Client::shared().setCurrentUser(serverUserProfile("u1", "me@example.org"));
    EXPECT_TRUE(OrbitraUserAccount::storeCurrentUsernameAndPasswordInKeychain("s3cret-Pass"));
    EXPECT_EQ(OrbitraUserAccount::getCredentialsFromKeychain(),
              (nlohmann::json{{"username", "me@example.org"}, {"password", "s3cret-Pass"}}));
    // The fixture's sink has collected the log lines so far; none may contain the password just
    // stored.
    for (auto& line : log_) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;

    struct Case {
        const char* name;
        std::string item;
        std::optional<nlohmann::json> expected;
    };
    // The stored item uses the key "account", the result "username". A missing or non-text
    // password still gives credentials, with an empty password, but without a usable account there
    // are none.
    const Case cases[] = {
        {"no password", R"({"account":"me@example.org"})",
         nlohmann::json{{"username", "me@example.org"}, {"password", ""}}},
        {"empty account", R"({"account":"","password":"pw"})", std::nullopt},
        {"not a dictionary", "garbage", std::nullopt},
        {"password of another type", R"({"account":"me@example.org","password":42})",
         nlohmann::json{{"username", "me@example.org"}, {"password", ""}}},
    };
    for (const Case& c : cases) {
        // Overwrites the item stored above with raw text, bypassing the checks made when storing.
        ASSERT_EQ(store->update(service, OrbitraUserAccount::kCredentialsItem, c.item), kit::Keychain::kSuccess);
        EXPECT_EQ(OrbitraUserAccount::getCredentialsFromKeychain(), c.expected) << c.name;
    }
    // A password that is not UTF-8 is not stored (it could not be read back as text).
    EXPECT_FALSE(OrbitraUserAccount::storeUsername_andPasswordInKeychain("me@example.org", "bad\xff"));
    EXPECT_TRUE(OrbitraUserAccount::resetKeychainItem());
    EXPECT_FALSE(OrbitraUserAccount::getCredentialsFromKeychain());
}

TEST_F(Profile, SynchronisationTimerRunsEvery60SecondsSignedUpAnd300Otherwise)
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    // Time moves only through runFor, so minutes pass without waiting. It is switched on before
    // the timer is made, so that start and last synchronisation are measured on the same clock.
    loop.useVirtualClock();
    int synchronisations = 0;
    app::PFUserSynchronizeTimer timer(app::UserProfile::userProfile(), [&] { ++synchronisations; });

    cloud::Client::shared().setCurrentUser(serverUserProfile("u1", "me@example.org"));
    timer.startPFUserSynchronizeTimer();
    EXPECT_EQ(timer.pFUserBackupFrequency(), 60);
    // Second 59 is before the first tick at 60; two more seconds bring the clock to 61 and the
    // count to 1.
    loop.runFor(59);
    EXPECT_EQ(synchronisations, 0);
    loop.runFor(2);
    EXPECT_EQ(synchronisations, 1) << "due: nothing synchronised since the start";
    // A synchronisation finished for another reason postpones the next one.
    timer.setPFUserLastSynchronizeTime(loop.date());
    loop.runFor(60);
    EXPECT_EQ(synchronisations, 1);
    loop.runFor(60);
    EXPECT_EQ(synchronisations, 2);

    // An opaque account: every 300 s, after a restart.
    cloud::Client::shared().setCurrentUser(serverUserProfile("u2"));
    timer.startPFUserSynchronizeTimer();
    EXPECT_EQ(timer.pFUserBackupFrequency(), 300) << "stored at once";
    // Kept for the end of the test, where it serves as the timer that has been replaced.
    const auto running = timer.pFUserSynchronizeTimer();
    EXPECT_EQ(running->timeInterval(), 60) << "a second start keeps the running timer";
    // Only a restart puts the new frequency into effect: the replacement ticks every 300 seconds.
    timer.restartPFUserSynchronizeTimer();
    // Clears the recorded time so that the first tick is not postponed as above. It is therefore
    // due at 300, between the checks at 299 and 301.
    timer.setPFUserLastSynchronizeTime(0);
    const int before = synchronisations;
    loop.runFor(299);
    EXPECT_EQ(synchronisations, before);
    loop.runFor(2);
    EXPECT_EQ(synchronisations, before + 1);

    // A tick of a timer that is no longer the current one does nothing.
    timer.synchronizePFUser(running.get());
    timer.synchronizePFUser(nullptr);
    EXPECT_EQ(synchronisations, before + 1);
    timer.stopPFUserSynchronizeTimer();
    // Long enough for three ticks at 300 seconds, had the timer not been stopped.
    loop.runFor(1000);
    EXPECT_EQ(synchronisations, before + 1);
}

TEST_F(Profile, LaunchReachesTheServerOnlyWhenReadyAndTheSummaryKeepsOtherApplications)
{
    // The shared profile, which outlives this test; its collection and both flags are put back at
    // the end.
    UserProfile& profile = UserProfile::userProfile();
    cloud::Client::shared().setCurrentUser(serverUserProfile("u3"));
    std::map<std::string, int> calls;
    app::PFUserSynchronizeTimer timer(app::UserProfile::userProfile(), [] {});
    app::PFUserSynchronizeTimer::Hooks hooks;
    hooks.isCloudConfigured = [] { return true; };
    hooks.directoryChanged = [&] { ++calls["directory"]; };
    hooks.updateUIForRelayoState = [&] { ++calls["relayo"]; };
    hooks.updateUIForObservingStatusStatistics = [&] { ++calls["statistics"]; };
    hooks.updateCurrentConfigFromRemote = [&] { ++calls["config"]; };
    // Calls done at once, so the end of the log-in is handled inside synchronizePFUserWithServer
    // and can be checked right after it returns.
    hooks.autoLogin = [&](std::function<void()> done) {
        ++calls["login"];
        done();
    };
    timer.setHooks(hooks);

    // Not before the server check answered and the user's data are known.
    profile.setParseServerConnectionUpdated(false);
    profile.setLoadedForCurrentUser(true);
    timer.synchronizePFUserWithServer();
    profile.setParseServerConnectionUpdated(true);
    profile.setLoadedForCurrentUser(false);
    timer.synchronizePFUserWithServer();
    EXPECT_EQ(calls["login"], 0);
    profile.setLoadedForCurrentUser(true);
    timer.synchronizePFUserWithServer();
    EXPECT_EQ(calls["login"], 1);
    EXPECT_EQ(calls["config"], 1);
    ASSERT_TRUE(timer.pFUserSynchronizeTimer()) << "the log-in's end starts the timer";
    // While the timer runs the server is not tried again.
    timer.synchronizePFUserWithServer();
    EXPECT_EQ(calls["login"], 1);

    fnd::UserDefaults* shared = fnd::AppGroup::suite();
    ASSERT_TRUE(shared);
    // Another application's entry is put in first, so that a summary written over the whole
    // dictionary, and not merged into it, would be noticed.
    shared->setObject(app::PFUserSynchronizeTimer::kSummariesKey, {{"org.example.other", {{"email", "x@y.z"}}}});
    // Links the class name "ObservingSession" to the profile's "observingSessions" collection, so
    // that the summary can count its records under the class's display name.
    class Sessions : public ZNPFObjectClass {
    public:
        Sessions() : ZNPFObjectClass("ObservingSession", [] { return std::make_shared<TestSite>(); }) {}
        std::string keyForUserProfile() const override { return "observingSessions"; }
        List& arrayForUserProfile(UserProfile& p) const override { return p.collectionForKey(keyForUserProfile()); }
    };
    // The registry is static and outlasts the test, so the class is registered only if it is not
    // there yet.
    if (!ZNPFObjectClass::isRegistered("ObservingSession"))
        ZNPFObjectClass::registerClass(std::make_shared<Sessions>());
    profile.collectionForKey("observingSessions") = {site("a"), site("b")};

    // Data events: a fetch refreshes the chart's controls, a load scans the documents and writes
    // the summary; other keys do nothing.
    for (const char* key : {"DATA_FETCH_FINISHED", "observingListsComplete", "DATA_LOAD_FINISHED"})
        timer.dataUpdatedWithEventKey(key);
    EXPECT_EQ(calls["relayo"], 1);
    EXPECT_EQ(calls["statistics"], 1);
    EXPECT_EQ(calls["directory"], 1);
    nlohmann::json summaries = shared->objectForKey(app::PFUserSynchronizeTimer::kSummariesKey);
    EXPECT_EQ(summaries["org.example.other"]["email"], "x@y.z");
    nlohmann::json own = summaries[app::PFUserSynchronizeTimer::kBundleIdentifier];
    // u3 has no email; the summary holds an empty string for it, not null.
    EXPECT_EQ(own["email"], "");
    EXPECT_EQ(own["isVerified"], false);
    EXPECT_EQ(own["parseDataSummary"]["Observing Sessions"], 2);

    cloud::Client::shared().setCurrentUser(serverUserProfile("u4", "me@example.org"));
    // Written directly, with no data event: the user's own entry must now carry the new user's
    // email.
    timer.writePFUserSummaryToSharedUserDefaults();
    // own is a copy of the earlier summary, so it has to be read again from the shared defaults.
    own = shared->objectForKey(
        app::PFUserSynchronizeTimer::kSummariesKey)[app::PFUserSynchronizeTimer::kBundleIdentifier];
    EXPECT_EQ(own["email"], "me@example.org");

    profile.collectionForKey("observingSessions").clear();
    profile.setLoadedForCurrentUser(false);
    profile.setParseServerConnectionUpdated(false);
}

}  // namespace
