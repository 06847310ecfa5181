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
#include <User.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class UserProfile {
public:
    using ResultBlock = ZNPFObjectClass::ResultBlock;
    using Ptr = ZNPFObjectClass::Ptr;
    using List = ZNPFObjectClass::List;

    struct AppHooks {
        std::function<void()> synchronizePFUserWithServer;
        std::function<bool()> isPossiblyATelescopeNetworkConnection;
        std::function<void(double)> setPFUserLastSynchronizeTime;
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
    UserProfile() = default;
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
    // client info, in that order; classes not registered in this program are left out).
    static std::vector<const ZNPFObjectClass*> arrayOfClasses();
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

    // The client-info accessors (on the first record of "userClientInfos").
    void setProtectedName(const std::string& name);
    std::optional<std::string> getProtectedName();
    void setHomeSite(const cloud::Object::Ptr& site);
    cloud::Object::Ptr getHomeSite();
    void setExcludeFromStatistics(bool exclude);
    bool getExcludeFromStatistics();
    std::optional<std::vector<std::string>> getClientsArray();

private:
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
    bool parseServerConnected_ = false;
    bool parseServerConnectionUpdated_ = false;
    bool checkUnderWay_ = false;
    int retryCount_ = 0;
    cloud::User::Ptr userWithNoData_;
    cloud::User::Ptr loadingUser_;
    cloud::User::Ptr loadedUser_;
    bool isLoadingCancelling_ = false;
    bool isSynchronizedSuccessfully_ = false;
    bool isPendingFullSync_ = false;
    std::optional<std::map<std::string, double>> updatedAtDict_;
    std::map<std::string, List> collections_;
    // Listeners by key, in registration order; held weakly, so that a screen that goes away
    // without unregistering is simply no longer called.
    std::vector<std::pair<std::string, std::vector<std::weak_ptr<PFObjectUpdateListener>>>> listeners_;
};

}  // namespace app
