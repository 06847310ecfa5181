// The user profile's typed collections through the real object server: references that stop a
// session, a site or a list from going (and the question a list asks), sessions placed at the
// chart's site, default indicators, image removal with the photo library, the share link of a
// settings document, imaging schedules, and ordered maps. Each completion is counted: exactly once.
#include "MissingPeer.h"
#include "RecordsFixture.h"

#include <FOVIndicator.h>
#include <ImagingSchedule.h>
#include <ObservingSession.h>
#include <ObservingSite.h>
#include <SkyObjectImage.h>
#include <SkyObjectObservation.h>
#include <UserDefaults.h>
#include <UserEquipment.h>

#include <Query.h>

using namespace recordstest;
using app::ObservingList;
using app::UserProfile;
using app::ZNPFObject;

namespace {

// A completion that records every call.
struct Outcome {
    // Counts every call rather than noting the first. wait() returns after one call, so a
    // completion that fires twice shows only when the count is compared later.
    int calls = 0;
    bool ok = false;
    // Empty when the completion came without an error, which differs from an error with an empty
    // text. The cancelled list removal relies on that difference.
    std::optional<std::string> message;
    // The returned function keeps a pointer to this object, so the Outcome must stay where it is
    // until the completion has run. Don't copy it or hand it on while a call is pending.
    UserProfile::ResultBlock block()
    {
        return [this](bool success, const fnd::Error* error) {
            ++calls;
            ok = success;
            message = error ? std::optional<std::string>(error->message) : std::nullopt;
        };
    }
    // The condition already holds if the completion ran inside the call that took it, so it suits
    // both immediate and later completions.
    bool wait()
    {
        return cloudtest::waitFor([this] { return calls > 0; });
    }
};

class SavedSettingsRecord : public ZNPFObject {
public:
    SavedSettingsRecord() : ZNPFObject("SavedSettings") {}
};

// The helpers are static and reach the profile through its singleton, which outlives each test.
// Anything a test installs there has to be cleared by set-up or tear-down, or it leaks into the
// next one.
class ProfileRecords : public RecordsTestBase {
protected:
    void SetUp() override
    {
        REQUIRE_CLOUD_SERVER();
        if (fnd::RunLoop::main().usesVirtualClock()) SKIP_MISSING_PEER() << "the main loop runs on a virtual clock";
        RecordsTestBase::SetUp();
        // clearProfile() in the base set-up does not name these four collections. Without this
        // loop, sites or sessions of an earlier test would add to the counts and messages checked
        // here.
        for (const char* key : {"observingSessions", "observingSites", "images", "settingsFiles"})
            profile().collectionForKey(key).clear();
        // The order matters: signing up needs a configured client, and each test gets a temporary
        // store of its own.
        cloud::Client::configure(cloudtest::configuration(cloudtest::temporaryStore()));
        profile().setParseServerConnected(true);
        ASSERT_TRUE(cloudtest::signUp("profile"));
    }
    // GoogleTest also runs this after a skipped set-up, so every step has to work when nothing was
    // installed.
    void TearDown() override
    {
        // The installed functions hold references to local variables of the test body. Those are
        // gone by now, so the functions must be removed before anything can call them again.
        app::records::SetQuestionPresenter(nullptr);
        app::ObservingSession::setChartPlaceProvider(nullptr);
        profile().setPhotoDeleter(nullptr);
        RecordsTestBase::TearDown();
    }
    static UserProfile& profile() { return UserProfile::userProfile(); }

    // Runs one add and waits for it. ASSERT needs a function returning void, which is why the
    // helpers that return a record call this one. A failure here ends only this function: the
    // calling helper still returns its record and the test goes on.
    template <class Add>
    static void added(const ZNPFObject::Ptr& record, Add add)
    {
        Outcome outcome;
        add(record, outcome.block());
        ASSERT_TRUE(outcome.wait());
        ASSERT_TRUE(outcome.ok) << outcome.message.value_or("");
        // The identifier is needed later: onServer() finds records by it.
        EXPECT_FALSE(record->objectId().empty());
    }
    static ZNPFObject::Ptr site(const std::string& name, double latitude = 48.0, double longitude = 11.0)
    {
        auto site = app::UserObservingSite::create();
        site->initWithLatitudeDegrees_longitudeDegrees_andName(latitude, longitude, name);
        added(site, [](auto& r, auto b) { profile().addObservingSite_withBlock(r, b); });
        return site;
    }
    static ZNPFObject::Ptr session(const std::string& name, const ZNPFObject::Ptr& site)
    {
        auto session = ZNPFObject::object(app::ObservingSession::kClassName);
        session->setObject("name", name);
        // Without a site the field is left unset instead of being given a null pointer.
        if (site) session->setPointer("site", site);
        added(session, [](auto& r, auto b) { profile().addObservingSession_withBlock(r, b); });
        return session;
    }
    // The observed object is always entry(4), so the messages speak of "Star 4". A jd of 0 makes
    // the date in those messages empty.
    static app::SkyObjectObservation::Ptr observation(const ZNPFObject::Ptr& session, const ZNPFObject::Ptr& list,
                                                      double jd)
    {
        auto observation = std::make_shared<app::SkyObjectObservation>();
        observation->setObject("uuid", cloud::makeUUID());
        observation->setSkyObjectDictionary(entry(4));
        if (session) observation->setPointer("session", session);
        if (list) observation->setPointer("observingList", list);
        observation->setBeginJD(jd);
        added(observation, [](auto& r, auto b) { profile().addSkyObjectObservation_withBlock(r, b); });
        return observation;
    }
    // Reads a field from the server instead of from the record in memory. The text "missing" means
    // that the query found no record, while null means that the record exists without a value for
    // the key. The error is not looked at, so a failed query that brings no records also gives
    // "missing".
    static nlohmann::json onServer(const ZNPFObject::Ptr& record, const std::string& key)
    {
        nlohmann::json value;
        bool done = false;
        cloud::Query query(record->parseClassName());
        query.whereKeyEqualTo("objectId", record->objectId());
        query.findObjectsInBackground([&](const auto& found, const fnd::Error*) {
            value = found.empty() ? nlohmann::json("missing") : found.front()->objectForKey(key);
            done = true;
        });
        // The query's function writes to local variables by reference, so the helper waits for it
        // here instead of returning at once.
        cloudtest::waitFor([&] { return done; });
        return value;
    }
};

// Builds a chain in which an observation holds the first session and both sessions hold the site.
// It tries to remove the held records, then takes the chain apart from its free end.
TEST_F(ProfileRecords, SessionsAndSitesStayWhileReferencedAndGoOnceFree)
{
    ZNPFObject::Ptr home = site("Home");
    ZNPFObject::Ptr first = session("Night", home);
    ZNPFObject::Ptr second = session("Morning", home);
    // Only the first session gets an observation. The second stays unreferenced and can be removed
    // without further steps.
    auto seen = observation(first, nullptr, 0);

    struct Case {
        std::function<void(UserProfile::ResultBlock)> remove;
        std::string message;
    };
    // The texts are compared exactly. Two referring sessions are given as a number with a plural,
    // while a single referring record is described by itself, here by its object and date.
    for (const Case& c : std::vector<Case>{
             {[&](auto b) { profile().removeObservingSite_withBlock(home, b); },
              "Cannot Delete Home. It is still referenced by 2 Observing Sessions"},
             // Julian date 0 shows as an empty date.
             {[&](auto b) { profile().removeObservingSession_withBlock(first, b); },
              "Cannot Delete \u201cNight\u201d. It is still referenced by an Observation of Star 4 on "},
         }) {
        Outcome outcome;
        c.remove(outcome.block());
        // There is no wait before this check: a refusal must reach the completion before the
        // remove call returns.
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
    }
    EXPECT_EQ(profile().collectionForKey("observingSites").size(), 1u);
    EXPECT_EQ(profile().collectionForKey("observingSessions").size(), 2u);

    // A deleted session no longer counts.
    Outcome removedSecond;
    // With "Morning" removed, one session still refers to the site, so the next refusal changes
    // from the count to the form that names "Night".
    profile().removeObservingSession_withBlock(second, removedSecond.block());
    ASSERT_TRUE(removedSecond.wait());
    EXPECT_TRUE(removedSecond.ok);
    Outcome refused;
    profile().removeObservingSite_withBlock(home, refused.block());
    EXPECT_EQ(refused.message,
              "Cannot Delete \u201cHome\u201d. It is still referenced by an Observing Session named \u201cNight\u201d");

    Outcome gone, sessionGone, siteGone;
    profile().removeSkyObjectObservation_withBlock(seen, gone.block());
    ASSERT_TRUE(gone.wait());
    // Each removal is waited for before the next starts, because the record in front of it must be
    // gone before the next one is free.
    profile().removeObservingSession_withBlock(first, sessionGone.block());
    ASSERT_TRUE(sessionGone.wait());
    profile().removeObservingSite_withBlock(home, siteGone.block());
    ASSERT_TRUE(siteGone.wait());
    EXPECT_TRUE(siteGone.ok && sessionGone.ok && gone.ok);
    // Removal leaves the record on the server with a mark. If it were erased there, the helper
    // would return "missing".
    EXPECT_EQ(onServer(home, "deleted"), true);
    EXPECT_TRUE(profile().collectionForKey("observingSites").empty());
    cloudtest::waitFor([&] { return removedSecond.calls + gone.calls + sessionGone.calls + siteGone.calls == 4; });
    // Four successful removals and one refusal make 1 + 1 + 1 + 1 + 1 = 5. Any completion called
    // twice would raise the sum to 6.
    EXPECT_EQ(removedSecond.calls + gone.calls + sessionGone.calls + siteGone.calls + refused.calls, 5);
}

// Removes the same list twice, first answering no and then yes. After the first, everything must
// be as before; after the second, the list and its auxiliary list are gone while the observation
// remains.
TEST_F(ProfileRecords, ARemovedListAsksFirstAndKeepsItsObservationsUnlinked)
{
    auto list = ObservingList::create();
    list->setTitle("Autumn");
    // The number is chosen so that the list does not fit in one record: its 450 entries are
    // expected to need exactly one auxiliary list. They are added without saving, and the list is
    // stored as a whole afterwards.
    for (uint16_t i = 0; i < 450; ++i) list->addSkyObject_saveImmediately(entry(i), false);
    Outcome made;
    app::records::AddObservingList(profile(), list, made.block());
    ASSERT_TRUE(made.wait());
    ASSERT_TRUE(made.ok);
    cloudtest::waitFor([&] { return profile().auxListsForList(*list).size() == 1; });
    auto seen = observation(nullptr, list, 0);

    std::vector<std::pair<std::string, std::string>> asked;
    bool answer = false;
    // Replies at once with the current value of answer, which is held by reference. Changing that
    // variable later is enough to turn the no into a yes.
    app::records::SetQuestionPresenter([&](const std::string& title, const std::string& message, const std::string&,
                                           const std::string&, std::function<void(bool)> reply) {
        asked.push_back({title, message});
        reply(answer);
    });

    Outcome cancelled;
    app::records::removeObservingList_withBlock(profile(), list, cancelled.block());
    // This must stop the test on failure, since the next lines read asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "Delete Observing List");
    EXPECT_EQ(asked[0].second,
              "\n\u201cAutumn\u201d is referenced by an observation of Star 4 on . \n\nDeleting the "
              "list will keep the observation but it will no longer reference this list.");
    EXPECT_EQ(cancelled.calls, 1);
    EXPECT_FALSE(cancelled.ok);
    // A cancelled removal is reported as not successful but without an error, so a caller can tell
    // it from a removal that failed.
    EXPECT_EQ(cancelled.message, std::nullopt);
    EXPECT_EQ(profile().findListWithTitle("Autumn"), list);
    // Declining must leave the observation's link alone, so unlinking may only happen after the
    // answer.
    EXPECT_TRUE(ZNPFObject::pointsTo(seen->objectForKey("observingList"), *list));

    answer = true;
    Outcome removed;
    app::records::removeObservingList_withBlock(profile(), list, removed.block());
    ASSERT_TRUE(removed.wait());
    EXPECT_TRUE(removed.ok) << removed.message.value_or("");
    EXPECT_EQ(profile().findListWithIdentifier(list->objectId()), nullptr);
    // Null shows that the observation is still on the server with its link removed. If the
    // observation had gone too, this would be "missing".
    EXPECT_EQ(onServer(seen, "observingList"), nlohmann::json());
    EXPECT_EQ(onServer(list, "deleted"), true);
    // The auxiliary lists are polled for on their own, as the completion of the removal is not
    // taken as proof that they have gone.
    cloudtest::waitFor([&] { return profile().auxListsForList(*list).empty(); });
    EXPECT_EQ(removed.calls + cancelled.calls, 2);
}

// Creates one session on each side of the limit by moving the chart north. The first must reuse
// the existing site; the second must add a site built from the chart's place.
TEST_F(ProfileRecords, ANewSessionTakesTheSiteWithin500MetresOrMakesOne)
{
    ZNPFObject::Ptr home = site("Home", 48.0, 11.0);
    // 0.0027 degrees of latitude is about 300 m, 0.0054 about 600 m.
    double latitude = 48.0027;
    // The latitude is captured by reference, so the later assignment moves the chart without
    // installing a new provider.
    app::ObservingSession::setChartPlaceProvider([&] {
        app::ObservingSession::ChartPlace place;
        place.julianDate = 2461000.5;
        place.latitude = latitude;
        place.longitude = 11.0;
        place.elevation = 520;
        // The zone is given in days, so one twenty-fourth is one hour. The site made from it must
        // read back as 1.
        place.timeZoneDays = 1.0 / 24;
        place.locationName = "Current Location";
        place.latitudeText = "+48\u00b000'19\"";
        place.longitudeText = "+11\u00b000'00\"";
        return place;
    });
    // Checks the premise of the test before using it. Both points share a longitude, so the
    // distance comes from the latitude alone.
    EXPECT_NEAR(app::SurfaceDistanceMetres(48.0, 11.0, latitude, 11.0), 300, 2);

    auto near = app::ObservingSession::createObservingSessionNamed("Near", profile());
    ASSERT_TRUE(near);
    // An existing site is linked by the time the call returns, so no wait is needed here.
    EXPECT_TRUE(ZNPFObject::pointsTo(near->objectForKey("site"), *home));
    EXPECT_EQ(near->objectForKey("startJD"), 2461000.5);

    latitude = 48.0054;
    auto far = app::ObservingSession::createObservingSessionNamed("Far", profile());
    ASSERT_TRUE(far);
    // A new site is linked only later, so the session is returned before its site field is filled
    // and the test has to wait for it.
    ASSERT_TRUE(cloudtest::waitFor([&] { return !far->objectForKey("site").is_null(); }));
    // The new site is appended to the collection, hence the look at its last element.
    auto made = std::dynamic_pointer_cast<app::ObservingSite>(profile().collectionForKey("observingSites").back());
    ASSERT_TRUE(made);
    EXPECT_TRUE(ZNPFObject::pointsTo(far->objectForKey("site"), *made));
    // The name is the location name, two spaces, and the two coordinate texts as the provider gave
    // them. The texts did not change when the latitude moved, which shows that the name is not
    // computed from the numbers.
    EXPECT_EQ(made->name(), "Current Location  +48\u00b000'19\" +11\u00b000'00\"");
    EXPECT_FLOAT_EQ(made->timezone(), 1);
    EXPECT_FLOAT_EQ(made->elevation(), 520);
    EXPECT_EQ(profile().siteWithName("Home"), home);

    // The later of two sites of one name is found.
    ZNPFObject::Ptr second = site("Home", 10, 10);
    EXPECT_EQ(profile().siteWithName("Home"), second);
    EXPECT_EQ(profile().siteWithName(""), nullptr);
}

TEST_F(ProfileRecords, DefaultIndicatorsAreMadeOnceAndOnlyForAUserWithout)
{
    // The flag is kept outside the profile and may be set already, so it is cleared to let the
    // first call do its work.
    fnd::UserDefaults::standard().setBool("DefaultFOVsCreated", false);
    app::records::createDefaultFOVIndicators(profile(), fnd::UserDefaults::standard());
    // A reference to the profile's own collection. The clear() and push_back() further down
    // therefore change the profile itself.
    auto& indicators = profile().collectionForKey("fovIndicators");
    ASSERT_EQ(indicators.size(), 3u);
    std::vector<float> sizes;
    for (const auto& record : indicators) {
        auto indicator = std::dynamic_pointer_cast<app::FOVIndicator>(record);
        sizes.push_back(indicator->getFOV());
        EXPECT_EQ(indicator->objectForKey("fovOn"), false);
    }
    EXPECT_EQ(sizes, (std::vector<float>{5, 2, 1}));
    // Creating the defaults offers no completion to wait for, so the test polls until all three
    // have their server identifiers before it goes on.
    cloudtest::waitFor([&] {
        return std::all_of(indicators.begin(), indicators.end(), [](auto& r) { return !r->objectId().empty(); });
    });
    EXPECT_EQ(profile().indexForFOVIndicator(indicators[1].get()), 1);
    // With three indicators the valid positions are 0 to 2, so 3 is the first one past the end and
    // gives null.
    EXPECT_EQ(profile().fovIndicatorAtIndex(3), nullptr);
    // An equal but distinct indicator is not the one in the collection.
    auto twin = app::FOVIndicator::create();
    twin->makeCustomWithFOV(2).setObject("fovOn", false);
    // The twin has the same size, 2, as the indicator at position 1. The search compares objects,
    // not contents, and reports -1 for one it does not hold.
    EXPECT_EQ(profile().indexForFOVIndicator(twin.get()), -1);

    // Made once per device, and never over indicators the user has.
    indicators.clear();
    // The collection is empty but the flag was set by the first call, so the flag alone must
    // prevent new defaults.
    app::records::createDefaultFOVIndicators(profile(), fnd::UserDefaults::standard());
    EXPECT_TRUE(indicators.empty());
    // Now the other way round: the flag is cleared, and the one indicator present must be enough
    // to prevent the defaults.
    fnd::UserDefaults::standard().setBool("DefaultFOVsCreated", false);
    indicators.push_back(app::FOVIndicator::create());
    app::records::createDefaultFOVIndicators(profile(), fnd::UserDefaults::standard());
    EXPECT_EQ(indicators.size(), 1u);
}

// The record goes first, its photo after: whatever fails, no record is left naming a photo that
// is gone.
// The library is asked first, for every photo in one request: when it keeps them, the images with
// photos stay as they were and only the one without a photo goes; when it deletes them, their
// records go too, with no photo named any more.
TEST_F(ProfileRecords, ImagesGoOnlyOnceTheLibraryHasDeletedTheirPhotos)
{
    app::ZNPFObjectClass::List images;
    // An empty asset identifier means an image without a photo. The other two have photos and must
    // be put to the library together.
    for (const char* asset : {"", "photo-1", "photo-2"}) {
        auto image = ZNPFObject::object(app::SkyObjectImage::kClassName);
        image->setObject("appleAssetID", asset);
        images.push_back(image);
    }
    Outcome add;
    profile().addSkyObjectImages_withBlock(images, add.block());
    ASSERT_TRUE(add.wait());
    ASSERT_TRUE(add.ok) << add.message.value_or("");
    // The test sets no uuid itself, so making or adding the image must have given it one.
    EXPECT_EQ(profile().skyObjectImageWithUUID(images[2]->objectForKey("uuid").get<std::string>()), images[2]);

    std::vector<std::vector<std::string>> asked;
    size_t inCollectionWhenAsked = 0;
    bool libraryDeletes = false;
    profile().setPhotoDeleter([&](const std::vector<std::string>& ids, UserProfile::ResultBlock done) {
        asked.push_back(ids);
        // The size is taken at the moment of the request. A value of 3 proves that no image had
        // been removed yet, not even the one without a photo.
        inCollectionWhenAsked = profile().collectionForKey("images").size();
        // The error lives only as long as this function, so it is passed on within the call and
        // must not be kept by the receiver.
        fnd::Error declined{"test", 1, "declined", {}};
        libraryDeletes ? done(true, nullptr) : done(false, &declined);
    });
    // Plain counters take the place of Outcome, because this completion is expected more than once
    // and its failures have to be counted.
    int calls = 0, failures = 0;
    const auto counted = [&](bool ok, const fnd::Error*) {
        ++calls;
        failures += !ok;
    };
    profile().removeSkyObjectImages_withBlock(images, counted);
    // Three images give two calls: a success for the image without a photo, and a single failure
    // for the refused request that covered both photos.
    ASSERT_TRUE(cloudtest::waitFor([&] { return calls == 2; }));
    EXPECT_EQ(failures, 1) << "one failure for the request the library refused";
    EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{{"photo-1", "photo-2"}}));
    EXPECT_EQ(inCollectionWhenAsked, 3u);
    EXPECT_EQ(profile().collectionForKey("images"), (app::ZNPFObjectClass::List{images[1], images[2]}));
    EXPECT_EQ(images[2]->objectForKey("appleAssetID"), "photo-2");

    libraryDeletes = true;
    calls = failures = 0;
    profile().removeSkyObjectImages_withBlock({images[1], images[2]}, counted);
    // Once the library agrees, each image reports its own removal, so two images again give two
    // calls, this time both successful.
    ASSERT_TRUE(cloudtest::waitFor([&] { return calls == 2; }));
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(profile().collectionForKey("images").empty());
    EXPECT_EQ(onServer(images[2], "appleAssetID"), "");
    EXPECT_EQ(onServer(images[2], "deleted"), true);
}

TEST_F(ProfileRecords, ASharedSettingsDocumentGetsItsLink)
{
    // The registry outlasts the test, so the class is registered only if nothing has done so
    // before.
    if (!app::ZNPFObjectClass::isRegistered("SavedSettings"))
        app::ZNPFObjectClass::registerClass(std::make_shared<app::ZNPFObjectClass>(
            "SavedSettings", [] { return std::make_shared<SavedSettingsRecord>(); }));
    // The synchronised classes at launch include saved settings by their cloud class.
    auto classes = UserProfile::arrayOfClasses();
    EXPECT_TRUE(
        std::any_of(classes.begin(), classes.end(), [](auto* c) { return c->parseClassName() == "SavedSettings"; }));

    // Within this test the name hides the fixture's entry() function.
    auto entry = ZNPFObject::object("SavedSettings");
    entry->setObject("title", "Deep Sky");
    added(entry, [](auto& r, auto b) { profile().addSettingsFile_withBlock(r, b); });
    EXPECT_EQ(profile().settingsFileWithTitle("Deep Sky"), entry);
    // Titles are compared with their case.
    EXPECT_EQ(profile().settingsFileWithTitle("deep sky"), nullptr);
    // The entry is in the collection itself, and its own title counts as a name in use.
    EXPECT_TRUE(profile().settingsNameInUse(entry.get()));
    EXPECT_TRUE(profile().hasSettingsFile(entry.get()));

    fnd::UserDefaults::standard().setObject("AccountWebHost", "https://share.example.test");
    std::optional<std::string> link;
    int calls = 0;
    profile().shareSettingsFile_withBlock(entry, [&](const std::optional<std::string>& l, const fnd::Error* error) {
        ++calls;
        link = l;
        // GoogleTest evaluates the streamed text only when the check fails. The error is then not
        // null, so reading its message is valid.
        EXPECT_EQ(error, nullptr) << error->message;
    });
    ASSERT_TRUE(cloudtest::waitFor([&] { return calls == 1; }));
    ASSERT_TRUE(link);
    const std::string prefix = "https://share.example.test/shared.html#SavedSettings/";
    // Searching backwards from position 0 can match only at the start, so this tests that the link
    // begins with the prefix.
    ASSERT_EQ(link->rfind(prefix, 0), 0u) << *link;
    EXPECT_GT(link->size(), prefix.size());

    // Offline: only the alert, no completion.
    std::vector<std::string> alerts;
    ZNPFObject::setAlertPresenter([&](const std::string& title, const std::string&) { alerts.push_back(title); });
    // The fourth hook reports that there is no connection. These hooks and the alert presenter are
    // not reset by the fixture's tear-down, so the test does it at its end.
    profile().setAppHooks({nullptr, nullptr, nullptr, [] { return true; }});
    profile().shareSettingsFile_withBlock(entry, [&](const auto&, const fnd::Error*) { ++calls; });
    // A completion that should not come cannot be waited for. The loop runs for a short while so
    // that a late one would still raise the count above 1.
    fnd::RunLoop::main().runFor(0.2);
    EXPECT_EQ(alerts, std::vector<std::string>{"No Internet"});
    EXPECT_EQ(calls, 1);
    profile().setAppHooks({});
    ZNPFObject::setAlertPresenter(nullptr);
}

TEST_F(ProfileRecords, TheCurrentScheduleIsTheNewestNotRunOrANewOneFromTheLastRun)
{
    auto schedule = [](const std::string& title, bool run, std::vector<uint16_t> objects) {
        auto s = std::static_pointer_cast<app::ImagingSchedule>(ZNPFObject::object(app::ImagingSchedule::kClassName));
        s->setTitle(title);
        s->setObject("hasAlreadyBeenRun", run);
        for (uint16_t i : objects) s->addSkyObject_saveImmediately(entry(i), false);
        added(s, [](auto& r, auto b) { profile().addImagingSchedule_withBlock(r, b); });
        return s;
    };
    // The order of adding decides which is newest. The schedule not yet run sits in the middle, so
    // it is found by its state and not by being last, while the newer of the two that have run
    // must win over the older.
    auto oldRun = schedule("Old run", true, {1});
    auto notRun = schedule("Waiting", false, {2});
    auto newRun = schedule("New run", true, {3, 4});
    EXPECT_EQ(app::records::mostRecentScheduleNotYetExecuted(profile()), notRun);
    EXPECT_EQ(app::records::mostRecentScheduleAlreadyExecuted(profile()), newRun);
    // Despite its name, the look-up also accepts the server identifier.
    EXPECT_EQ(profile().imagingScheduleWithUUID(notRun->objectId()), notRun);

    Outcome removed;
    profile().removeImagingSchedule_withBlock(notRun, removed.block());
    ASSERT_TRUE(removed.wait());
    ASSERT_TRUE(removed.ok);
    // No schedule is waiting any more, so this call makes one and adds it to the profile. It takes
    // over the objects of the latest run, 3 and 4, and not object 1 of the older one.
    auto current = app::records::mostRecentScheduleNotYetExecuted(profile());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->title(), "Current Imaging Schedule");
    EXPECT_EQ(current->objectForKey("sortType"), 15);
    std::vector<std::string> names;
    for (const auto& e : current->skyObjectsList()) names.push_back(e->parseDict().value("name", ""));
    EXPECT_EQ(names, (std::vector<std::string>{"Star 3", "Star 4"}));
    EXPECT_EQ(profile().collectionForKey("imagingSchedules").back(), current);
    (void)oldRun;
}

// One piece of equipment is looked up by both of its identifiers, and each must lead to the same
// object.
TEST_F(ProfileRecords, EquipmentIsFoundByServerAndDeviceIdentifier)
{
    auto scope = app::Equipment::createUserEquipmentForType("telescope");
    Outcome add;
    app::records::AddEquipment(profile(), scope, add.block());
    ASSERT_TRUE(add.wait());
    ASSERT_FALSE(scope->objectId().empty());
    EXPECT_EQ(app::records::FindEquipmentWithIdentifier(profile(), scope->objectId()), scope);
    EXPECT_EQ(app::records::FindEquipmentWithIdentifier(profile(), scope->objectForKey("uuid").get<std::string>()),
              scope);
    // An empty identifier must match nothing, or it could pick out an item whose identifier is not
    // set yet.
    EXPECT_EQ(app::records::FindEquipmentWithIdentifier(profile(), ""), nullptr);
}

// Entries of an ordered map are moved by their numeric keys, not their text order.
// Without a current user (no client configured, or one reset) there are no local data to look
// for: the completion comes once, without data, and nothing is left running (the look-up used to
// start over without end, keeping the main loop busy for good).
class ProfileWithoutUser : public RecordsTestBase {};

// Builds on the plain base fixture, so it needs no server and signs nobody up.
TEST_F(ProfileWithoutUser, LoadingLocalDataEndsAtOnce)
{
    cloud::Client::reset();
    Outcome outcome;
    UserProfile::userProfile().loadLocalDataIfItExists(outcome.block());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.ok);
    // The loop is emptied before the count is checked, so a second completion still queued would
    // be run and noticed.
    EXPECT_TRUE(fnd::RunLoop::main().runUntilIdle()) << "no work renews itself";
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(UserProfile::userProfile().isLoading());
}

TEST(OrderedDictionary, MovesByPositionAndRenumbers)
{
    using Map = UserProfile::OrderedDictionary<app::SkyObjectDictionary>;
    auto make = [] {
        Map map;
        // Eleven entries are the fewest that bring in a two-digit key. As text, "10" sorts between
        // "1" and "2", so a move that followed text order would give a wrong result.
        for (uint16_t i = 0; i < 11; ++i) map[std::to_string(i)] = entry(i);
        return map;
    };
    Map map = make();
    // The last entry moves to the front and the others shift up by one: the former 0 is now at 1,
    // and the former 9 at 10.
    ASSERT_TRUE(UserProfile::moveOrderedObjectFromIndex_toIndex_inDictionary(10, 0, &map));
    EXPECT_EQ(map["0"]->parseDict()["name"], "Star 10");
    EXPECT_EQ(map["1"]->parseDict()["name"], "Star 0");
    EXPECT_EQ(map["10"]->parseDict()["name"], "Star 9");
    // A move must renew the sort order stored in every entry, not just the keys, so that the two
    // agree.
    for (const auto& [key, value] : map) EXPECT_EQ(std::to_string(value->sortOrder()), key);

    // Eleven entries allow positions 0 to 10. One past the end, on either side, and a negative
    // position are refused, and the map must stay as it was.
    for (auto [from, to] : std::vector<std::pair<long, long>>{{0, 11}, {11, 0}, {-1, 0}}) {
        Map unchanged = make();
        EXPECT_FALSE(UserProfile::moveOrderedObjectFromIndex_toIndex_inDictionary(from, to, &unchanged));
        EXPECT_EQ(unchanged["0"]->parseDict()["name"], "Star 0");
    }
    // The entry type is written out because it cannot be deduced from a null pointer.
    EXPECT_FALSE(UserProfile::moveOrderedObjectFromIndex_toIndex_inDictionary<app::SkyObjectDictionary>(0, 0, nullptr));
}

}  // namespace

namespace {

// The stored form of a reference: texts for every number, the type as its text, a placeholder
// place for an entry that names only its type, and names that fit the 32-byte field.
TEST(SkyObjectDictionaryForm, ReadsBackWhatItStoresAndPlaceholdersByType)
{
    SkyObjectID id{};
    id.file = 4;
    // The region and index are the largest values of 32 and 16 bits, so the stored texts must
    // cover the full unsigned range.
    id.region = 4294967295u;
    id.index = 65535;
    id.type = 11;
    std::strcpy(id.name, "NGC 869");
    auto stored = app::SkyObjectDictionary::initWithSkyObjectID(id);
    EXPECT_EQ(stored->parseDict()["region"], "4294967295");
    EXPECT_EQ(stored->parseDict()["index"], "65535");
    EXPECT_EQ(stored->parseDict()["type"], "KOxx");

    struct Case {
        nlohmann::json dict;
        uint16_t file;
        uint32_t region;
        uint16_t index;
        uint8_t type;
        std::string name;
    };
    // A type without a place gives the highest region and index, and a file that depends on the
    // type: 4 for "KOxx", 2 for "Sxxx", 1 for "sCxx". If a place is given, as with "Ndxx", it is
    // kept. Without a type there is no placeholder, and all numbers stay 0.
    for (const Case& c : std::vector<Case>{
             {stored->parseDict(), 4, 4294967295u, 65535, 11, "NGC 869"},
             {nlohmann::json::object(), 0, 0, 0, 0, ""},
             {{{"type", "KOxx"}}, 4, 4294967295u, 65535, 11, ""},
             {{{"type", "Sxxx"}, {"name", "Vega"}}, 2, 4294967295u, 65535, 1, "Vega"},
             {{{"type", "sCxx"}}, 1, 4294967295u, 65535, 34, ""},
             {{{"type", "Ndxx"}, {"file", "4"}, {"region", "3"}, {"index", "9"}}, 4, 3, 9, 14, ""},
             // Unknown type text: code 0, still a placeholder of the solar-system file.
             {{{"type", "ZZZZ"}}, 1, 4294967295u, 65535, 0, ""},
             // A name too long for the field, or not ASCII, is not read back.
             {{{"name", std::string(32, 'x')}}, 0, 0, 0, 0, ""},
             {{{"name", "Pl\u00e9iades"}}, 0, 0, 0, 0, ""},
         }) {
        auto entry = app::SkyObjectDictionary::initWithParseDict(c.dict);
        entry->setIsDirty(false);
        SkyObjectID read{};
        // No catalogue: read the stored place as it is.
        app::SkyObjectCatalogue::install(nullptr);
        // Reading succeeds even for an empty dictionary; missing fields are not an error.
        ASSERT_TRUE(entry->getSkyObjectID(&read)) << c.dict;
        EXPECT_EQ(read.file, c.file) << c.dict;
        EXPECT_EQ(read.region, c.region) << c.dict;
        EXPECT_EQ(read.index, c.index) << c.dict;
        EXPECT_EQ(read.type, c.type) << c.dict;
        EXPECT_EQ(std::string(read.name), c.name) << c.dict;
    }
    // A damaged number never reads as some other place.
    SkyObjectID read{};
    // The text starts with a valid digit, but it must be refused as a whole and not read as file
    // 4.
    EXPECT_FALSE(app::SkyObjectDictionary::initWithParseDict({{"file", "4x"}})->getSkyObjectID(&read));
    // A name that is not ASCII is not stored.
    std::strcpy(id.name, "Pl\xc3\xa9iades");
    // The name takes only 9 bytes and would fit the field, so it is its two non-ASCII bytes that
    // keep it out.
    EXPECT_FALSE(app::SkyObjectDictionary::initWithSkyObjectID(id)->parseDict().contains("name"));
}

}  // namespace
