// The owner of the signed-in user's cloud records: their collections by listener key, the data
// listeners, which cloud user the collections belong to, the loading of the local records and the
// two-way synchronisation of the synchronised classes, the copy of one user's records to another
// account, the generic add and remove operations with the sort order of ordered collections, the
// client-info accessors, and the check that the cloud server answers (parseServerConnected),
// which gates everything that needs the server.
//
// The application delegate's part (asking for a synchronisation after each answer, telling
// whether the device may be on a telescope's own network, the last synchronisation time) comes in
// through setAppHooks. Main thread only.
#pragma once

#include "PFObjectUpdateListener.h"
#include "ZNPFObjectClass.h"

#include <Error.h>
#include <LiveQueryClient.h>
#include <User.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cloud {
class Query;
}  // namespace cloud

namespace fnd {
class UserDefaults;
}

namespace app {

class ObservingStatus;

// What the user's observing status reports, as the chart screen and the telescope see it now. The
// program installs it (UserProfile::setObservingStatusSource); without one nothing is reported.
class ObservingStatusSource {
public:
    // The chart's selected object, unless it is the Earth or a feature of the Earth.
    struct Target {
        bool present = false;
        // Its J2000 right ascension and declination (radians); computed false when unknown.
        bool computed = false;
        double ra = 0, dec = 0;
        double altitude = 0;  // radians, now
        // The Sun, Venus, the Moon or the International Space Station.
        bool daylightObject = false;
        // Its stored form (the sky-object dictionary with validation info).
        nlohmann::json dictionary;
    };

    virtual ~ObservingStatusSource() = default;
    virtual bool hasChart() = 0;
    virtual bool telescopeOpen() = 0;
    virtual bool compassOrGyroOn() = 0;
    virtual bool realTime() = 0;
    // The remote configuration's "observingStatusLevel" and "observingStatusInterval" (seconds).
    virtual long long observingStatusLevel() = 0;
    virtual double observingStatusInterval() = 0;
    // The telescope's position kept by the chart: J2000 right ascension and declination (radians).
    virtual std::pair<double, double> telescopePosition() = 0;
    virtual double sunAltitude() = 0;  // radians
    virtual Target selectedTarget() = 0;
    // Whether a stored target dictionary names the chart's selected object (same place).
    virtual bool isSelectedTarget(const nlohmann::json& stored) = 0;
    // Marks the sharing button as failed (true) or clears the mark.
    virtual void updateUIForRelayoState(bool /*failed*/) {}
    // A new version of the observers' statistics arrived, or following them ended.
    virtual void updateUIForObservingStatusStatistics() {}
    // The followed record changed (none: following ended): the chart shows the followed field
    // with its arrow, and selects the target of a sharer who uses the chart alone.
    virtual void showFollowedStatus(const ObservingStatus* /*status*/) {}
    // An alert with one button, on the window.
    virtual void showAlert(const std::string& /*title*/, const std::string& /*message*/) {}
    // A question on the window: buttons[0] cancels, a button whose text begins with '!' is
    // destructive (the mark is not shown); chosen hears the index of the button pressed. Without a
    // window nothing is asked and nothing is chosen.
    virtual void ask(const std::string& /*title*/, const std::string& /*message*/,
                     const std::vector<std::string>& /*buttons*/, std::function<void(int)> /*chosen*/)
    {}
    // Sets the chart to the current time with real-time flow on.
    virtual void setTimeToNow() {}
};

class UserProfile {
public:
    using ResultBlock = ZNPFObjectClass::ResultBlock;
    using Ptr = ZNPFObjectClass::Ptr;
    using List = ZNPFObjectClass::List;

    struct AppHooks {
        std::function<void()> synchronizePFUserWithServer;
        std::function<bool()> isPossiblyATelescopeNetworkConnection;
        std::function<void(double)> setPFUserLastSynchronizeTime;
        // The device has no network (sharing then only tells the user).
        std::function<bool()> isOffline;
    };

    // The user default that switches cloud backup off.
    static constexpr const char* kNoBackupKey = "PFUserNoBackup";
    static constexpr const char* kSuccessfulBackupKey = "PREFS_SUCCESSFUL_BACKUP";
    static constexpr double kRetryDelay = 30;
    static constexpr double kStatusTimeout = 5;
    static constexpr int kMaxRetries = 3;

    // The global events every listener hears.
    static constexpr const char* kDataFetchStarted = "DATA_FETCH_STARTED";
    static constexpr const char* kDataFetchFinished = "DATA_FETCH_FINISHED";
    static constexpr const char* kDataFetchCancelled = "DATA_FETCH_CANCELLED";
    static constexpr const char* kDataLoadFinished = "DATA_LOAD_FINISHED";

    static UserProfile& userProfile();
    // The profile keeps its backup switch and the times of its last pulls in the settings store.
    explicit UserProfile(fnd::UserDefaults& defaults) : defaults_(defaults) {}
    fnd::UserDefaults& defaults() const { return defaults_; }
    UserProfile(const UserProfile&) = delete;
    UserProfile& operator=(const UserProfile&) = delete;

    void setAppHooks(AppHooks hooks) { hooks_ = std::move(hooks); }

    // Cloud backup switched off by the user.
    bool pFUserNotBackingUp() const;

    // The server status check.
    bool parseServerConnected() const { return parseServerConnected_; }
    void setParseServerConnected(bool connected) { parseServerConnected_ = connected; }
    bool parseServerConnectionUpdated() const { return parseServerConnectionUpdated_; }
    void setParseServerConnectionUpdated(bool updated) { parseServerConnectionUpdated_ = updated; }
    void checkParseServerConnection(std::optional<bool> retry = std::nullopt);
    void checkParseServerConnectionAfterDelay();
    static fnd::Error noServerConnectionError();
    // For tests: a check under way, the retry counter.
    bool checkUnderWay() const { return checkUnderWay_; }
    int retryCount() const { return retryCount_; }
    void resetConnectionState();

    // Collections: collectionForKey makes the collection when it does not exist yet;
    // existingCollectionForKey gives none until then.
    List& collectionForKey(const std::string& key) { return collections_[key]; }
    List* existingCollectionForKey(const std::string& key);

    // Which user the data set belongs to.
    cloud::User::Ptr loadedUser() const { return loadedUser_; }
    cloud::User::Ptr loadingUser() const { return loadingUser_; }
    cloud::User::Ptr userWithNoData() const { return userWithNoData_; }
    bool isLoading() const { return loadingUser_ != nullptr; }
    bool isLoadingCancelling() const { return isLoadingCancelling_; }
    bool isSynchronizedSuccessfully() const { return isSynchronizedSuccessfully_; }
    bool isPendingFullSync() const { return isPendingFullSync_; }
    bool isLoadedForCurrentUser() const;
    bool currentUserHasNoData() const;
    bool userNeedsRefresh() const;
    // Marks the data set as the current user's (true) or nobody's (false) without loading.
    void setLoadedForCurrentUser(bool loaded);
    // Nothing worth copying to another account.
    bool isEmpty();
    // The text shown for a record class ("Observing Sites"); empty for a class of no kind.
    static std::string displayNameForClass(const std::string& className);

    // Data listeners.
    void addFetchedDataListener_forKeys(const std::shared_ptr<PFObjectUpdateListener>& listener,
                                        const std::vector<std::string>& keys);
    void removeFetchedDataListener_forKeys(const PFObjectUpdateListener* listener,
                                           const std::vector<std::string>& keys);
    void callFetchedDataListenersForKey(const std::string& key);
    void callAllDataListenersWithKey(const std::string& key);

    // Loading and synchronisation of the synchronised classes (saved settings, observing sites,
    // client info, in that order, then the further classes in the order they were added; classes
    // not registered in this program are left out).
    static std::vector<const ZNPFObjectClass*> arrayOfClasses();
    // Adds record classes (by cloud class name) to the end of the synchronised classes, so that
    // the user's records of those classes are loaded, synchronised, copied and emptied with the
    // others; a name already there is not added again.
    static void addSynchronizedClasses(const std::vector<std::string>& classNames);
    static bool loadCurrentUserDataForcingFullRefresh(bool fullRefresh);
    bool loadAndSynchronize_block(bool fullRefresh, ResultBlock block);
    bool loadLocalDataIfItExists(ResultBlock block);
    void currentUserHasAnyData(std::function<void(bool hasData, const fnd::Error* error)> block);
    static void currentUserHasAnyDataIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes,
                                             std::function<void(bool hasData, const fnd::Error* error)> block);
    void load(ResultBlock block);
    void synchronize(ResultBlock block);
    void shouldPullNewDataFromServer_block(bool full, std::function<void(bool pull, const fnd::Error* error)> block);
    void unloadNonCurrentUserData();
    void cancelLoading();
    static std::string lastUpdatedAtDictKeyForClass(const ZNPFObjectClass& recordClass);
    const std::optional<std::map<std::string, double>>& updatedAtDict() const { return updatedAtDict_; }
    std::optional<double> getDataLastSynchronized() const;
    long countDirtyObjects();
    void clearSkyObjectValidations();
    // Copies the loaded records of user to the current user (new records owned by the current
    // user, references between them rewired to the copies).
    void copyDataToCurrentUserFromUser_withBlock(const cloud::User::Ptr& user, ResultBlock block);

    // Generic add and remove of records, and the sort order of ordered collections.
    void addUserObject_toArray_withBlock(const Ptr& record, List* array, ResultBlock block);
    void addUserObjects_toArray_withBlock(const List& records, List* array, ResultBlock block);
    void removeUserObject_fromArray_withBlock(const Ptr& record, List* array, ResultBlock block);
    static bool hasSortOrder(const ZNPFObject* record);
    static long sortOrderForObject(const ZNPFObject* record);
    bool reconcileObjectsOrderInArray(List* array);
    bool sortArrayToMatchObjectsOrder(List* array);
    bool moveOrderedObjectFromIndex_toIndex_inArray(long from, long to, List* array);

    // Ordered maps (position as decimal text -> entry) of entries that keep their own sort order
    // (sortOrder, setSortOrder), such as the sky objects of a list.
    template <class T>
    using OrderedDictionary = std::map<std::string, std::shared_ptr<T>>;
    template <class T>
    static bool moveOrderedObjectFromIndex_toIndex_inDictionary(long from, long to, OrderedDictionary<T>* dict);
    template <class T>
    static bool repopulateOrderedDictionary_withOrderedArray(OrderedDictionary<T>* dict,
                                                             const std::vector<std::shared_ptr<T>>* list);
    // Moves an entry within a list of such entries (the rows of a list screen) and renumbers every
    // entry to its new place; false, with the list unchanged, for an index outside the list.
    template <class T>
    static bool moveOrderedObjectFromIndex_toIndex_inArray(long from, long to, std::vector<std::shared_ptr<T>>* array);

    // Typed collections of the observing records. Each add makes its collection when missing and
    // goes through addUserObject_toArray_withBlock; each remove through
    // removeUserObject_fromArray_withBlock.
    static constexpr const char* kObservingListsKey = "observingLists";
    static constexpr const char* kObservingListAuxListsKey = "observingListAuxLists";
    static constexpr const char* kObservationsKey = "observations";
    static constexpr const char* kObservingSessionsKey = "observingSessions";
    static constexpr const char* kObservingSitesKey = "observingSites";
    static constexpr const char* kFOVIndicatorsKey = "fovIndicators";
    static constexpr const char* kImagesKey = "images";
    static constexpr const char* kImagingSchedulesKey = "imagingSchedules";

    void addObservingList_withBlock(const Ptr& list, ResultBlock block);
    // The first list whose data is available with that "title"; none when there is none.
    Ptr findListWithTitle(const std::string& title);
    Ptr findListWithIdentifier(const std::string& identifier);
    void addObservingListAuxList_withBlock(const Ptr& page, ResultBlock block);
    void removeObservingListAuxList_withBlock(const Ptr& page, ResultBlock block);
    // The pages of the list whose data is available, in collection order (empty: none).
    List auxListsForList(const ZNPFObject& list);

    void addSkyObjectObservation_withBlock(const Ptr& observation, ResultBlock block);
    void addSkyObjectObservations_withBlock(const List& observations, ResultBlock block);
    void removeSkyObjectObservation_withBlock(const Ptr& observation, ResultBlock block);

    void addObservingSession_withBlock(const Ptr& session, ResultBlock block);
    // Refused ((false, error) with the reason) while observations refer to the session.
    void removeObservingSession_withBlock(const Ptr& session, ResultBlock block);
    void addObservingSite_withBlock(const Ptr& site, ResultBlock block);
    // Refused while sessions refer to the site.
    void removeObservingSite_withBlock(const Ptr& site, ResultBlock block);
    // The last site with that "name"; none for an empty name.
    Ptr siteWithName(const std::string& name);
    // How an observation names what it observed and when ("M 31", the date and time of its start
    // or the empty text); the observing records install it. Used in the texts of refusals.
    using ObservationDescriber = std::function<std::pair<std::string, std::string>(ZNPFObject& observation)>;
    static void setObservationDescriber(ObservationDescriber describer);
    static std::pair<std::string, std::string> describeObservation(ZNPFObject& observation);
    // The records of a collection whose data is available, not deleted, whose pointer field
    // names the record.
    List recordsReferencing(const std::string& collectionKey, const std::string& field, const ZNPFObject& record);

    void addFOVIndicator_withBlock(const Ptr& indicator, ResultBlock block);
    void removeFOVIndicator_withBlock(const Ptr& indicator, ResultBlock block);
    Ptr fovIndicatorAtIndex(size_t index);
    // The position of that very indicator; -1 when absent.
    long indexForFOVIndicator(const ZNPFObject* indicator);

    // Images. An image has a photo in the desktop's photo library when its "appleAssetID" is set;
    // removing such an image removes the record first and then asks the photo library (the seam
    // below) to delete its photo.
    Ptr skyObjectImageWithUUID(const std::string& uuid);
    Ptr skyObjectImageAtIndex(size_t index);
    void addSkyObjectImage_withBlock(const Ptr& image, ResultBlock block);
    void addSkyObjectImages_withBlock(const List& images, ResultBlock block);
    void removeSkyObjectImages_withBlock(const List& images, ResultBlock block);
    void removeSkyObjectImage_withBlock(const Ptr& image, ResultBlock block);
    using PhotoDeleter = std::function<void(const std::vector<std::string>& assetIDs, ResultBlock done)>;
    void setPhotoDeleter(PhotoDeleter deleter) { photoDeleter_ = std::move(deleter); }

    // The user's saved settings, in their stored order (the collection "settingsFiles", made when
    // missing); add appends a record and saves it, remove deletes it.
    static constexpr const char* kSettingsFilesKey = "settingsFiles";
    List& settingsFiles() { return collectionForKey(kSettingsFilesKey); }
    void addSettingsFile_withBlock(const Ptr& record, ResultBlock block)
    {
        addUserObject_toArray_withBlock(record, &settingsFiles(), std::move(block));
    }
    void removeSettingsFile_withBlock(const Ptr& record, ResultBlock block)
    {
        removeUserObject_fromArray_withBlock(record, &settingsFiles(), std::move(block));
    }
    // Exact comparison of titles ("Deep Sky" is not "deep sky").
    Ptr settingsFileWithTitle(const std::string& title);
    bool settingsNameStrInUse(const std::string& title) { return settingsFileWithTitle(title) != nullptr; }
    bool settingsNameInUse(const ZNPFObject* entry);
    bool hasSettingsFile(const ZNPFObject* entry);
    // Makes the entry readable by everyone, saves it and asks the server for a copy to share:
    // the link "https://<account web host>/shared.html#SavedSettings/<identifier>". Offline, only
    // the "No Internet" alert.
    using LinkBlock = std::function<void(const std::optional<std::string>& link, const fnd::Error* error)>;
    void shareSettingsFile_withBlock(const Ptr& entry, LinkBlock block);
    // The account service's web site ("AccountWebHost" of the profile's settings store).
    std::string accountWebHost() const;

    // Imaging schedules.
    void addImagingSchedule_withBlock(const Ptr& schedule, ResultBlock block);
    // Saves the images first (their objects may point into the schedule), then removes it; when
    // saving the images fails, nothing is removed and the block hears of the failure.
    void removeImagingSchedule_withBlock(const Ptr& schedule, ResultBlock block);
    void _removeImagingSchedule_withBlock(const Ptr& schedule, ResultBlock block);
    Ptr imagingScheduleWithUUID(const std::string& identifier);

    // The client-info accessors (on the first record of "userClientInfos").
    void setProtectedName(const std::string& name);
    std::optional<std::string> getProtectedName();
    void setHomeSite(const cloud::Object::Ptr& site);
    cloud::Object::Ptr getHomeSite();
    void setExcludeFromStatistics(bool exclude);
    bool getExcludeFromStatistics();
    std::optional<std::vector<std::string>> getClientsArray();

    // The own observing-status record of this user and installation (none until found or made).
    std::shared_ptr<ObservingStatus> observingStatus() const { return observingStatus_; }
    void setObservingStatus(std::shared_ptr<ObservingStatus> status) { observingStatus_ = std::move(status); }
    void setObservingStatusSource(std::shared_ptr<ObservingStatusSource> source) { statusSource_ = std::move(source); }
    // Finds (or makes) the record of the user and installation: adopts the newest one on the
    // server and deletes older ones; anonymous users get none.
    void observingStatusInitializeWithBlock(ResultBlock block);
    // Initialises, then a forced update (a change of selection or of compass mode).
    void observingStatusUpdate();
    // Decides the observing flag, type, target and position, and saves when something changed or
    // when forced.
    void observingStatusUpdateInternal_withBlock(bool force, ResultBlock block);
    // After each telescope position update: throttled, and only when the remote interval allows.
    void observingStatusSetRaDecToTelescopeRaDec();
    // Saves the record when needed; a record the server no longer has is forgotten.
    void observingStatusSaveWithBlock(ResultBlock block);
    bool isRelayoing() const;
    // The application goes to the background: a record that is not shared stops counting as
    // observing (saved without completion); a shared one goes on.
    void observingStatusStopObserving();
    // Sharing begins: the record (found or made) is marked shared with no followers and saved.
    // Without a server the held record says it is not shared and the call fails.
    void beginRelayoingWithBlock(ResultBlock block);
    // Sharing ends: the record says so (follower count 0) and is saved; success at once when not
    // sharing.
    void stopRelayoingWithBlock(ResultBlock block);
    ObservingStatusSource* observingStatusSource() const { return statusSource_.get(); }

    // Following another user's shared record. The followed record is read once when following
    // starts or resumes, and then its changes are pushed through a live query. Paused keeps the
    // record and drops the subscription with its live-query client.
    bool isFollowingRelayo() const;
    std::shared_ptr<ObservingStatus> followingUserStatus() const { return followingUserStatus_; }
    bool followingSubscribed() const { return observingStatusQuery_ != nullptr; }
    const cloud::LiveQueryClient::Ptr& observingStatusLiveQueryClient() const
    {
        return observingStatusLiveQueryClient_;
    }
    // The followed field for the chart: 5 degrees across, labelled with the sharer's screen
    // name ("Relayoer" when empty), at the shared position (J2000, radians); false when not
    // following.
    static constexpr float kFollowedFieldSize = 0.0872664600610733f;
    struct FollowedField {
        float width = 0;
        std::string label;
    };
    bool isFollowingAndGetFOV_ra_dec(FollowedField* field, double* ra, double* dec) const;
    // Follows the shared record of the identifier: needs the user's own record, stops following
    // anyone else, tells the server ("beginFollowingObservingStatus") and reads the record. A
    // record that is not shared fails with kNotRelayoingErrorCode.
    static constexpr long kNotRelayoingErrorCode = -737;
    void beginFollowingObservingStatus_withBlock(const std::string& identifier, ResultBlock block);
    // A share link was opened: asks the user (through the status source) whether to follow,
    // offers to stop sharing first and to set the chart to now, then follows and tells a failure.
    void askToBeginFollowingObservingStatus(const std::string& identifier);
    // Reads the record of the identifier and follows it; (no error, error) once read.
    void establishObservingStatusLiveQuerySubscriptionForID_withBlock(const std::string& identifier, ResultBlock block);
    // Keeps the followed record (none ends following) and refreshes the chart screen's sharing
    // controls.
    void updateFollowingWithObservingStatus(std::shared_ptr<ObservingStatus> status);
    void pauseFollowingObservingStatusWithBlock(ResultBlock block);
    // Follows the kept record again; without one following stops and the call fails.
    void resumeFollowingObservingStatusWithBlock(ResultBlock block);
    // Tells the server (result ignored) and forgets the followed record.
    void stopFollowingObservingStatusWithBlock(ResultBlock block);
    void unsubscribeFromLiveQuery();
    void unsubscribeAndResetFollowing();

    // The observers' statistics (Coview): the newest "ObservingStatusStatistics" record, read when
    // following begins, then every record the server creates or updates, pushed through a live
    // query; the newest by "updatedAt" is kept. Every begin stops first, so at most one
    // subscription is held.
    void beginFollowingObservingStatusStatisticsWithBlock(ResultBlock block);
    void stopFollowingObservingStatusStatisticsWithBlock(ResultBlock block);
    void updateObservingStatusStatistics(cloud::Object::Ptr statistics);
    bool queryingForObservingStatusStatistics() const { return observingStatusStatisticsQuery_ != nullptr; }
    bool hasObservingStatusStatistics() const { return parseServerConnected() && observingStatusStatistics_; }
    cloud::Object::Ptr observingStatusStatistics() const { return observingStatusStatistics_; }
    static constexpr const char* kObservingStatusStatisticsClassName = "ObservingStatusStatistics";
    const cloud::LiveQueryClient::Ptr& observingStatusStatisticsLiveQueryClient() const
    {
        return observingStatusStatisticsLiveQueryClient_;
    }

private:
    void observingStatusInitializeForUser(const cloud::User::Ptr& user, ResultBlock block);
    void finishCheck(bool reachable);
    bool userIsCurrent(const cloud::User::Ptr& user) const;
    void setLastSynchronizeTime(double seconds);
    void afterLocalLoadForSynchronize(bool fullRefresh, ResultBlock block);
    void finishPass(double started, bool success, const fnd::Error* error, ResultBlock block);
    void loadIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes, ResultBlock block);
    void synchronizeIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes, bool pull, ResultBlock block);
    void synchronizeDeletionsToServer(long index, std::vector<const ZNPFObjectClass*> classes, ResultBlock block);
    void rebuildUpdatedAtDict();
    void copyDataIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes, cloud::User::Ptr target,
                         std::shared_ptr<std::vector<cloud::Object::Ptr>> from,
                         std::shared_ptr<std::vector<cloud::Object::Ptr>> to, ResultBlock block);
    std::shared_ptr<ZNPFObject> clientInfo();

    AppHooks hooks_;
    PhotoDeleter photoDeleter_;
    bool parseServerConnected_ = false;
    bool parseServerConnectionUpdated_ = false;
    bool checkUnderWay_ = false;
    int retryCount_ = 0;
    cloud::User::Ptr userWithNoData_;
    cloud::User::Ptr loadingUser_;
    cloud::User::Ptr loadedUser_;
    bool isLoadingCancelling_ = false;
    bool isSynchronizedSuccessfully_ = false;
    // The first failure of a class in the running synchronisation pass.
    std::optional<fnd::Error> syncFailure_;
    bool isPendingFullSync_ = false;
    fnd::UserDefaults& defaults_;
    std::optional<std::map<std::string, double>> updatedAtDict_;
    std::map<std::string, List> collections_;
    std::shared_ptr<ObservingStatus> observingStatus_;
    std::shared_ptr<ObservingStatusSource> statusSource_;
    std::shared_ptr<ObservingStatus> followingUserStatus_;
    std::shared_ptr<cloud::Query> observingStatusQuery_;
    cloud::Object::Ptr observingStatusStatistics_;
    std::shared_ptr<cloud::Query> observingStatusStatisticsQuery_;
    cloud::LiveQueryClient::Ptr observingStatusLiveQueryClient_, observingStatusStatisticsLiveQueryClient_;
    std::shared_ptr<cloud::LiveQuerySubscription> observingStatusLiveQuerySubscription_,
        observingStatusStatisticsLiveQuerySubscription_;
    // The followed user stopped sharing: told once, following ends.
    void followedUserStoppedRelayoing();
    // Reads the followed record once (when following starts or resumes, and each time the
    // subscription stands anew) and takes what it says.
    void readFollowedStatus(const std::shared_ptr<cloud::Query>& query, ResultBlock block);
    // The same for the newest statistics record.
    void readNewestStatistics(const std::shared_ptr<cloud::Query>& query, ResultBlock block);
    // Listeners by key, in registration order; held weakly, so that a screen that goes away
    // without unregistering is simply no longer called.
    std::vector<std::pair<std::string, std::vector<std::weak_ptr<PFObjectUpdateListener>>>> listeners_;
};

template <class T>
bool UserProfile::repopulateOrderedDictionary_withOrderedArray(OrderedDictionary<T>* dict,
                                                               const std::vector<std::shared_ptr<T>>* list)
{
    if (!dict || !list) return false;
    dict->clear();
    for (size_t i = 0; i < list->size(); ++i) {
        if ((*list)[i]) (*list)[i]->setSortOrder(static_cast<long>(i));
        (*dict)[std::to_string(i)] = (*list)[i];
    }
    return true;
}

template <class T>
bool UserProfile::moveOrderedObjectFromIndex_toIndex_inArray(long from, long to, std::vector<std::shared_ptr<T>>* array)
{
    if (!array) return false;
    const long count = static_cast<long>(array->size());
    if (to < 0 || to >= count || from < 0 || from >= count) return false;
    std::shared_ptr<T> moved = (*array)[from];
    array->erase(array->begin() + from);
    array->insert(array->begin() + to, moved);
    for (size_t i = 0; i < array->size(); ++i)
        if ((*array)[i]) (*array)[i]->setSortOrder(static_cast<long>(i));
    return count > 0;
}

template <class T>
bool UserProfile::moveOrderedObjectFromIndex_toIndex_inDictionary(long from, long to, OrderedDictionary<T>* dict)
{
    if (!dict) return false;
    // Values in the order of their numeric keys; keys that are not positions come last.
    std::vector<std::pair<std::pair<bool, unsigned long>, std::shared_ptr<T>>> keyed;
    for (const auto& [key, value] : *dict) {
        unsigned long n = 0;
        bool numeric = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos && key.size() < 19;
        if (numeric) n = std::stoul(key);
        keyed.push_back({{!numeric, n}, value});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<T>> list;
    for (auto& entry : keyed) list.push_back(entry.second);
    const long count = static_cast<long>(list.size());
    if (to < 0 || to >= count || from < 0 || from >= count) return false;
    std::shared_ptr<T> moved = list[from];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, moved);
    return repopulateOrderedDictionary_withOrderedArray(dict, &list);
}

}  // namespace app
