/*
 * Holds the current user's records in memory, fills them from the local store and synchronizes
 * them with the server, one record class after another through chained callbacks. A pass starts in
 * loadAndSynchronize_block, loads local data, asks whether the server has changes, synchronizes
 * the classes in list order and their deletions in reverse, and ends in finishPass. loadedUser_,
 * loadingUser_ and userWithNoData_ are compared with the current user at each stage, because the
 * account can change while a callback is outstanding. Listeners hear of the stages by key. Other
 * methods edit and order the loaded arrays, read and write the client-info preferences, and check
 * server reachability.
 */
#include "UserProfile.h"

#include "CloudErrorClassification.h"
#include "CloudLog.h"
#include "OrbitraUserAccount.h"
#include "UserClientInfo.h"
#include "ZNPFObject.h"

#include <Client.h>
#include <CloudDate.h>
#include <CloudError.h>
#include <CloudFunction.h>
#include <DispatchQueue.h>
#include <RunLoop.h>
#include <URLSession.h>
#include <UserDefaults.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace app {

UserProfile& UserProfile::userProfile()
{
    // Built on the first call and kept until the program exits, so the callbacks below that
    // capture this instance can run long after the call that created them.
    static UserProfile profile(fnd::UserDefaults::standard());
    return profile;
}

bool UserProfile::pFUserNotBackingUp() const { return defaults_.boolForKey(kNoBackupKey); }

fnd::Error UserProfile::noServerConnectionError()
{
    fnd::Error error;
    error.domain = "ZenitharaParse";
    error.code = -999;
    error.message = "Orbitra Server is not accessible.";
    // The same text goes into the message and under the Cocoa failure-reason key, so code that
    // reads either one finds it.
    error.userInfo["NSLocalizedFailureReason"] = "Orbitra Server is not accessible.";
    error.userInfo["NSLocalizedRecoverySuggestion"] = "Ensure your device has an internet connection.";
    return error;
}

void UserProfile::resetConnectionState()
{
    // Drops a delayed retry registered by checkParseServerConnectionAfterDelay; left in place, it
    // would fire later and send a request after the state had been cleared.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    parseServerConnected_ = false;
    parseServerConnectionUpdated_ = false;
    checkUnderWay_ = false;
    retryCount_ = 0;
}

// Sends one status request; finishCheck takes the answer. While a check is under way a plain call
// returns without a second request, but a retry passes, because checkUnderWay_ stays true between
// the attempts of one chain. A missing argument counts as no retry.
void UserProfile::checkParseServerConnection(std::optional<bool> retry)
{
    // From here on the last answer counts as stale, until finishCheck sets the flag again.
    parseServerConnectionUpdated_ = false;
    bool isRetry = retry.value_or(false);
    if (checkUnderWay_) {
        // The hook is optional, so it is tested before it is called. On a network that may belong
        // to a telescope the chain ends here, even for a retry, and a later call may start a new
        // one.
        if (hooks_.isPossiblyATelescopeNetworkConnection && hooks_.isPossiblyATelescopeNetworkConnection()) {
            checkUnderWay_ = false;
            return;
        }
        if (!isRetry) return;
    }
    checkUnderWay_ = true;
    const cloud::Client::Configuration& config = cloud::Client::shared().configuration();
    // The base address ends in "/1/": the request goes to "<base>/functions/Status".
    net::HTTPRequest request("POST", config.server + "/functions/Status");
    request.header("X-Parse-Application-Id", config.applicationId);
    request.header("X-Parse-REST-API-Key", config.clientKey);
    request.timeout = kStatusTimeout;
    request.resourceTimeout = kStatusTimeout;
    // The headers above carry the application id and the client key, so redirects are limited to
    // the same origin.
    request.sameOriginRedirectsOnly = true;
    net::URLSession::shared().dataTask(
        std::move(request), [this](const net::HTTPResponse& response, const fnd::Error* error) {
            // A transport error or a status outside 200 to 299 counts as unreachable: 204 passes,
            // 404 does not.
            finishCheck(!error && response.statusCode >= 200 && response.statusCode <= 299);
        });
}

// Ends one attempt. After a failure checkUnderWay_ stays true as long as a retry is still to come,
// which keeps plain calls from starting a second chain beside it.
void UserProfile::finishCheck(bool reachable)
{
    if (reachable) {
        parseServerConnected_ = true;
        retryCount_ = 0;
        checkUnderWay_ = false;
    } else {
        parseServerConnected_ = false;
        // The same as retryCount_ >= kMaxRetries. Starting from 0 with a limit of 3, the first
        // failure and the next two each schedule a retry, and the fourth failure ends the chain.
        if (retryCount_ > kMaxRetries - 1) {
            checkUnderWay_ = false;
        } else {
            ++retryCount_;
            fnd::DispatchQueue::main().async([this] { checkParseServerConnectionAfterDelay(); });
        }
    }
    parseServerConnectionUpdated_ = true;
    // The hook runs after every attempt, reachable or not. It is queued rather than called, so it
    // sees the flags set above.
    fnd::DispatchQueue::main().async([this] {
        if (hooks_.synchronizePFUserWithServer) hooks_.synchronizePFUserWithServer();
    });
}

void UserProfile::checkParseServerConnectionAfterDelay()
{
    // The target and the name are what resetConnectionState cancels by. Passing true gets the call
    // past the under-way guard, which is still set at this point.
    fnd::RunLoop::main().performAfter(kRetryDelay, this,
                                      "checkParseServerConnection:", [this] { checkParseServerConnection(true); });
}

// --- State

namespace {

cloud::User::Ptr currentUser() { return cloud::User::currentUser(); }

std::string currentLogNameUserProfile() { return OrbitraUserAccount::logName(currentUser().get()); }

// Formats a duration for the log with three decimals: 1.5 becomes "1.500".
std::string seconds3(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0.3f", seconds);
    return text;
}

// The calendar time, for values that are stored; elapsed times are measured with the run loop's
// now() instead.
double nowDate() { return fnd::RunLoop::main().date(); }

void laterUserProfile(std::function<void()> block) { fnd::DispatchQueue::main().async(std::move(block)); }

// Calls the block once with a copy of the error, which stays valid for the call.
void finish(const UserProfile::ResultBlock& block, bool success, const fnd::Error* error)
{
    // Callers may pass an empty block when they do not need the result.
    if (!block) return;
    std::optional<fnd::Error> copy;
    // The error may live in syncFailure_, which a new pass started from inside the block would
    // reset; the copy does not depend on it.
    if (error) copy = *error;
    block(success, copy ? &*copy : nullptr);
}

// A request the profile refuses before doing anything: "ZenitharaParse" code -1.
void refuseRequest(const UserProfile::ResultBlock& block, const char* message)
{
    fnd::Error error = cloud::makeError(-1, message);
    error.domain = "ZenitharaParse";
    finish(block, false, &error);
}

}  // namespace

// Compares the pointers. A null user is not current even when nobody is signed in, so two missing
// users do not count as a match.
bool UserProfile::userIsCurrent(const cloud::User::Ptr& user) const { return user && user == currentUser(); }

bool UserProfile::isLoadedForCurrentUser() const { return userIsCurrent(loadedUser_); }

bool UserProfile::currentUserHasNoData() const { return userIsCurrent(userWithNoData_); }

// During a load the question is whether that load is for the current user, otherwise whether the
// loaded data are. The synchronizing steps stop when this turns true, since the account has
// changed under them.
bool UserProfile::userNeedsRefresh() const
{
    if (isLoading()) return !userIsCurrent(loadingUser_);
    return !isLoadedForCurrentUser();
}

// With nobody signed in, passing true stores null, so isLoadedForCurrentUser still answers false.
void UserProfile::setLoadedForCurrentUser(bool loaded) { loadedUser_ = loaded ? currentUser() : nullptr; }

void UserProfile::setLastSynchronizeTime(double seconds)
{
    if (hooks_.setPFUserLastSynchronizeTime) hooks_.setPFUserLastSynchronizeTime(seconds);
}

// Looks the collection up without creating it, so asking about a key leaves the profile unchanged;
// null means that there is no such collection.
UserProfile::List* UserProfile::existingCollectionForKey(const std::string& key)
{
    auto it = collections_.find(key);
    return it == collections_.end() ? nullptr : &it->second;
}

// Tells whether the account holds anything beyond the default content. A missing collection counts
// as zero records, and client info is not looked at. copyDataToCurrentUserFromUser_withBlock uses
// the answer to skip a pointless copy.
bool UserProfile::isEmpty()
{
    auto count = [this](const char* key) {
        List* list = existingCollectionForKey(key);
        return list ? list->size() : size_t(0);
    };
    for (const char* key : {"telescopes", "barlowReducers", "binoculars", "cameras", "eyepieces"})
        if (count(key) > 0) return false;
    for (const char* key : {"settingsFiles", "observingSessions", "observingSites", "observations", "images"})
        if (count(key) > 0) return false;
    // Exactly three indicators are the default set.
    if (size_t n = count("fovIndicators"); n != 0 && n != 3) return false;
    // One auxiliary list is tolerated as default content; a second one means that the user has
    // data.
    if (count("observingListAuxLists") > 1) return false;
    if (List* lists = existingCollectionForKey("observingLists")) {
        // A single observing list is tolerated too, but only while it has no entries.
        if (lists->size() > 1) return false;
        if (lists->size() == 1) {
            const nlohmann::json objects = lists->front()->objectForKey("objects");
            // "objects" may be an array or a dictionary. A missing value or one of another type
            // counts as no entries, so such a list still leaves the profile empty.
            if ((objects.is_array() || objects.is_object()) && !objects.empty()) return false;
        }
    }
    return true;
}

// The match is exact, and several class names may share one text: "ObservingSite" and
// "UserObservingSite" both give "Observing Sites". An unknown class gives an empty string.
std::string UserProfile::displayNameForClass(const std::string& className)
{
    // Cloud class names of the record kinds, most general kind first.
    static const std::vector<std::pair<std::vector<std::string>, std::string>> kinds = {
        {{"Equipment", "UserEquipment", "StaticEquipment"}, "Equipment"},
        {{"FOVIndicator"}, "Scope Display"},
        {{"SavedSettings", "SavedSettingsListEntry", "UserSavedSettingsListEntry"}, "Saved Settings"},
        {{"EquipmentSettings"}, "Scope Presets"},
        {{"ObservingList", "StaticObservingList"}, "Observing Lists"},
        {{"ObservingSite", "UserObservingSite"}, "Observing Sites"},
        {{"ObservingSession"}, "Observing Sessions"},
        {{"ImagingSchedule"}, "Imaging Schedules"},
        {{"SkyObjectImage"}, "Images"},
        {{"SkyObjectObservation"}, "Observations"},
        {{"UserClientInfo"}, "User Preferences"},
    };
    for (const auto& [names, text] : kinds)
        if (std::find(names.begin(), names.end(), className) != names.end()) return text;
    return {};
}

// --- Listeners

void UserProfile::addFetchedDataListener_forKeys(const std::shared_ptr<PFObjectUpdateListener>& listener,
                                                 const std::vector<std::string>& keys)
{
    // Listeners are held weakly, so registering does not keep one alive. Registering the same
    // listener twice under one key stores it twice, and callFetchedDataListenersForKey then tells
    // it twice.
    for (const std::string& key : keys) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](auto& entry) { return entry.first == key; });
        // A new key goes to the end, so callAllDataListenersWithKey goes through the keys in the
        // order in which they were first registered.
        if (it == listeners_.end()) it = listeners_.insert(listeners_.end(), {key, {}});
        it->second.push_back(listener);
    }
}

void UserProfile::removeFetchedDataListener_forKeys(const PFObjectUpdateListener* listener,
                                                    const std::vector<std::string>& keys)
{
    // Only the lists of the given keys are touched. The listener is matched by address, and
    // entries whose listener no longer exists are dropped on the way.
    for (auto& [key, list] : listeners_) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) continue;
        std::erase_if(list, [&](const std::weak_ptr<PFObjectUpdateListener>& weak) {
            auto strong = weak.lock();
            return !strong || strong.get() == listener;
        });
    }
}

void UserProfile::callFetchedDataListenersForKey(const std::string& key)
{
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](auto& entry) { return entry.first == key; });
    if (it == listeners_.end()) return;
    // A snapshot: a listener may register or unregister others while it is told.
    std::vector<std::shared_ptr<PFObjectUpdateListener>> alive;
    // The strong pointers keep each listener alive until the round ends, so one that is
    // unregistered by an earlier listener in this round is still told.
    for (auto& weak : it->second)
        if (auto listener = weak.lock()) alive.push_back(listener);
    for (auto& listener : alive) listener->dataUpdatedWithEventKey(key);
}

// Tells each living listener once, whatever keys it registered for: one registered under two keys
// gets a single call. The key passed on is the event, which need not be a key that the listener
// asked for.
void UserProfile::callAllDataListenersWithKey(const std::string& key)
{
    std::vector<std::shared_ptr<PFObjectUpdateListener>> distinct;
    for (auto& [ignored, list] : listeners_)
        for (auto& weak : list)
            if (auto listener = weak.lock();
                listener && std::find(distinct.begin(), distinct.end(), listener) == distinct.end())
                distinct.push_back(listener);
    for (auto& listener : distinct) listener->dataUpdatedWithEventKey(key);
}

// --- Loading and synchronisation

namespace {
std::vector<std::string>& furtherClasses()
{
    // Created on first use, so names can be added while other static objects are still being
    // initialised.
    static std::vector<std::string> names;
    return names;
}
}  // namespace

// The order of the result matters: loading and synchronizing go through it from front to back,
// deletions and unloading from back to front. Classes that are not registered are left out.
std::vector<const ZNPFObjectClass*> UserProfile::arrayOfClasses()
{
    // Has to come before the lookup below, which would otherwise pass over "UserClientInfo" as not
    // registered.
    UserClientInfo::registerRecordClass();
    std::vector<const ZNPFObjectClass*> classes;
    // By cloud class: saved settings entries, the user's observing sites (the older name of their
    // class still answers), the client info.
    static const std::vector<std::vector<const char*>> kinds = {
        {"SavedSettings"}, {"ObservingSite", "UserObservingSite"}, {"UserClientInfo"}};
    for (const auto& names : kinds)
        for (const char* name : names)
            if (ZNPFObjectClass::isRegistered(name)) {
                classes.push_back(&ZNPFObjectClass::named(name));
                // The first registered name of a kind wins. With both "ObservingSite" and
                // "UserObservingSite" registered, only the first is listed, so the sites are not
                // handled twice.
                break;
            }
    for (const std::string& name : furtherClasses())
        if (ZNPFObjectClass::isRegistered(name)) classes.push_back(&ZNPFObjectClass::named(name));
    return classes;
}

// Names are remembered even when their class is not registered yet; arrayOfClasses tests that on
// each call and picks them up later. Repeats are dropped among the added names, but not against
// the built-in kinds, so those should not be passed here.
void UserProfile::addSynchronizedClasses(const std::vector<std::string>& classNames)
{
    std::vector<std::string>& further = furtherClasses();
    for (const std::string& name : classNames)
        if (std::find(further.begin(), further.end(), name) == further.end()) further.push_back(name);
}

// The user's id is part of the key, so accounts on one device keep separate times: user "abc" and
// class "SavedSettings" give "UserProfile_lastUpdatedAtDict_abc_SavedSettings". Times stored under
// a changed format would no longer be found.
std::string UserProfile::lastUpdatedAtDictKeyForClass(const ZNPFObjectClass& recordClass)
{
    cloud::User::Ptr user = currentUser();
    return FormatCloudText("UserProfile_lastUpdatedAtDict_%@_%@",
                           {user ? user->objectId() : std::string(), recordClass.parseClassName()});
}

bool UserProfile::loadCurrentUserDataForcingFullRefresh(bool fullRefresh)
{
    if (!currentUser()) return false;
    UserProfile& profile = userProfile();
    // Records of a previous user are removed before the pass for the current one begins.
    profile.unloadNonCurrentUserData();
    return profile.loadAndSynchronize_block(fullRefresh, nullptr);
}

// Returns true when a pass was started, not when it has ended. A refused call still calls the
// block, with false and no error, so the block must not take a missing error for success.
bool UserProfile::loadAndSynchronize_block(bool fullRefresh, ResultBlock block)
{
    if (isLoading()) {
        CloudLog(FormatCloudText(
            "DATA SYNC - Not synchronizing or loading %@ because user is currently synchronizing or loading",
            {currentLogNameUserProfile()}));
        // The wish for a full refresh is kept: finishPass finds the flag and starts another pass.
        if (fullRefresh) isPendingFullSync_ = true;
        // The running pass works for a user who is no longer current. Cancelling shortens it, and
        // finishPass then starts one for the current user.
        if (!userIsCurrent(loadingUser_)) ZNPFObject::cancelSync();
        finish(block, false, nullptr);
        return false;
    }
    if (fullRefresh || isPendingFullSync_) {
        // A missing dictionary is what makes a pass full: shouldPullNewDataFromServer_block then
        // answers yes at once, and the classes are synchronized without a start time.
        updatedAtDict_.reset();
        isPendingFullSync_ = false;
    }
    if (isLoadingCancelling_) {
        CloudLog(
            FormatCloudText("DATA SYNC - Not synchronizing or loading %@ because current synchronizing or "
                            "loading is cancelling",
                            {currentLogNameUserProfile()}));
        finish(block, false, nullptr);
        return false;
    }
    // A cancellation left over from an earlier pass must not stop this one.
    ZNPFObject::clearCancellationState();
    // With the data loaded and synchronizing ruled out there is nothing left to do. When they are
    // not loaded the pass goes on, since the local records still have to be read. The three
    // reasons are tested separately, so more than one may be logged.
    if (isLoadedForCurrentUser() && ZNPFObject::dontSynchronize()) {
        const std::string name = currentLogNameUserProfile();
        if (pFUserNotBackingUp())
            CloudLog(FormatCloudText(
                "DATA SYNC - Not synchronizing %@ because UserProfile is loaded and pFUserNotBackingUp is set",
                {name}));
        if (!parseServerConnected_)
            CloudLog(FormatCloudText(
                "DATA SYNC - Not synchronizing %@ because UserProfile is loaded and device cannot connect to server",
                {name}));
        if (OrbitraUserAccount::currentUserHasInvalidToken())
            CloudLog(FormatCloudText(
                "DATA SYNC - Not synchronizing %@ because UserProfile is loaded and user has invalid session", {name}));
        finish(block, false, nullptr);
        return false;
    }
    callAllDataListenersWithKey(kDataFetchStarted);
    // The result of the local load is ignored on purpose: an account without local data still
    // needs the pass, which then downloads it.
    loadLocalDataIfItExists(
        [this, fullRefresh, block](bool, const fnd::Error*) { afterLocalLoadForSynchronize(fullRefresh, block); });
    return true;
}

void UserProfile::afterLocalLoadForSynchronize(bool fullRefresh, ResultBlock block)
{
    // The local load may just have rebuilt the dictionary from the stored times, which would turn
    // a full refresh back into a partial one.
    if (fullRefresh) updatedAtDict_.reset();
    // Set again here because the local load clears it when it ends.
    loadingUser_ = currentUser();
    CloudLog(FormatCloudText(isLoadedForCurrentUser() ? "DATA SYNC - synchronize %@: SYNCHRONIZE ONLY"
                                                      : "DATA SYNC - synchronize %@: DOWNLOADING OR CREATING ALL DATA",
                             {currentLogNameUserProfile()}));
    const double started = fnd::RunLoop::main().now();
    synchronize([this, started, block](bool s, const fnd::Error* e) { finishPass(started, s, e, block); });
}

// Closes a pass in one of three ways: cancelled, finished for the user it was started for, or out
// of date because the account changed meanwhile. loadingUser_ is cleared in each of them, as a new
// pass is refused while it counts as loading.
void UserProfile::finishPass(double started, bool success, const fnd::Error* error, ResultBlock block)
{
    // The call clears the mark as well as reading it, so the answer is kept for the decision about
    // the backup time below.
    const bool cancelled = ZNPFObject::clearCancellationState();
    const std::string elapsed = seconds3(fnd::RunLoop::main().now() - started);
    if (userIsCurrent(loadingUser_) && isLoadingCancelling_) {
        CloudLog("DATA SYNC CANCELLED - " + elapsed + " seconds elapsed");
        loadingUser_.reset();
        isLoadingCancelling_ = false;
        callAllDataListenersWithKey(kDataFetchCancelled);
    } else if (userIsCurrent(loadingUser_)) {
        userWithNoData_.reset();
        cloud::User::Ptr previous = loadedUser_;
        loadedUser_ = currentUser();
        loadingUser_.reset();
        // Sent only when the loaded user changed, as after a first download. A repeated pass for
        // the same user sends just the finished event below.
        if (previous != loadedUser_) callAllDataListenersWithKey(kDataLoadFinished);
        CloudLog("DATA SYNC - " + elapsed + " seconds elapsed");
        if (isPendingFullSync_) {
            // The restarted pass calls the completion, once, when it ends or is refused.
            loadAndSynchronize_block(true, block);
            return;
        }
        if (syncFailure_) {
            // A class whose records the server refused, or whose pull was cut short: the pass
            // failed, with that error, and the records wait for the next one.
            CloudLog("DATA SYNC FAILED - " + syncFailure_->message);
            success = false;
            error = &*syncFailure_;
        } else if (!ZNPFObject::dontSynchronize() && !cancelled) {
            // The backup time moves only when synchronizing was still possible at the end and
            // nothing was cancelled; otherwise a pass that reached only local data would pass for
            // a backup.
            setLastSynchronizeTime(nowDate());
            isSynchronizedSuccessfully_ = true;
            defaults_.setDouble(kSuccessfulBackupKey, nowDate());
            defaults_.synchronize();
        }
        if (hooks_.synchronizePFUserWithServer) hooks_.synchronizePFUserWithServer();
        callAllDataListenersWithKey(kDataFetchFinished);
    } else {
        CloudLog("DATA SYNC OUT-OF-DATE - " + elapsed + " seconds elapsed");
        loadingUser_.reset();
        if (isLoadingCancelling_) {
            isLoadingCancelling_ = false;
            callAllDataListenersWithKey(kDataFetchCancelled);
        }
        // This does nothing while a load or a cancellation is marked, so both marks have to be
        // cleared first.
        unloadNonCurrentUserData();
        // The new pass takes over the completion. If it is refused, the block has already been
        // called there, so only the listeners are told here, and the return avoids a second call.
        if (!loadAndSynchronize_block(true, block)) callAllDataListenersWithKey(kDataFetchFinished);
        return;
    }
    finish(block, success, error);
}

// Reads the current user's records from the local store, if there are any. The return value is
// true on every path; the outcome goes to the block, which gets true at once when the data are
// loaded or the account is already known to have none.
bool UserProfile::loadLocalDataIfItExists(ResultBlock block)
{
    if (isLoadedForCurrentUser() || currentUserHasNoData()) {
        finish(block, true, nullptr);
        return true;
    }
    // Without a current user (the client was reset, or no one is signed in) there are no data to
    // look for; looking would never find its user current and start again without end.
    if (!currentUser()) {
        finish(block, false, nullptr);
        return true;
    }
    // A second load beside a running one is refused.
    if (isLoading()) {
        finish(block, false, nullptr);
        return true;
    }
    // Has to come before loadingUser_ is set, because unloading is skipped while a load is marked.
    unloadNonCurrentUserData();
    loadingUser_ = currentUser();
    currentUserHasAnyData([this, block](bool hasData, const fnd::Error*) {
        // Counting is asynchronous. If the account changed meanwhile, the count belongs to the
        // wrong user and the search starts again for the new one.
        if (!userIsCurrent(loadingUser_)) {
            loadingUser_.reset();
            loadLocalDataIfItExists(block);
            return;
        }
        if (!hasData) {
            CloudLog(FormatCloudText("DATA LOAD - no local data for %@", {currentLogNameUserProfile()}));
            // Remembered so that later calls need not count again; finding data, finishing a pass
            // or unloading clears it.
            userWithNoData_ = currentUser();
            loadingUser_.reset();
            updatedAtDict_.reset();
            setLastSynchronizeTime(0);
            finish(block, false, nullptr);
            return;
        }
        userWithNoData_.reset();
        load([this, block](bool, const fnd::Error*) {
            // The mark goes first, since the checks and any restart below expect that no load is
            // running. Rebuilding the times follows because it compares them with the records just
            // loaded.
            loadingUser_.reset();
            rebuildUpdatedAtDict();
            setLastSynchronizeTime(0);
            if (isLoadedForCurrentUser()) {
                callAllDataListenersWithKey(kDataLoadFinished);
                finish(block, true, nullptr);
            } else {
                // The account changed during the load, so the work is repeated for the user who is
                // current now.
                loadLocalDataIfItExists(block);
            }
        });
    });
    return true;
}

// Asks the classes one by one and stops at the first that has a record: with counts 0 and 4 the
// answer is true after the second, and the third is not asked.
void UserProfile::currentUserHasAnyData(std::function<void(bool, const fnd::Error*)> block)
{
    currentUserHasAnyDataIndexed(0, arrayOfClasses(), std::move(block));
}

void UserProfile::currentUserHasAnyDataIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes,
                                               std::function<void(bool, const fnd::Error*)> block)
{
    // No class had a record. This also ends the search when the class list is empty.
    if (index >= classes.size()) {
        if (block) block(false, nullptr);
        return;
    }
    classes[index]->countZNPFInBackground([index, classes, block](long count, const fnd::Error* error) {
        if (count >= 1) {
            if (block) block(true, error);
            return;
        }
        currentUserHasAnyDataIndexed(index + 1, classes, block);
    });
}

void UserProfile::load(ResultBlock block)
{
    if (isLoadedForCurrentUser()) {
        finish(block, true, nullptr);
        return;
    }
    unloadNonCurrentUserData();
    CloudLog(FormatCloudText("DATA LOAD - load for %@", {currentLogNameUserProfile()}));
    const double started = fnd::RunLoop::main().now();
    // The user is noted at the start, so the completion can tell whether the records read still
    // belong to the current one.
    cloud::User::Ptr user = currentUser();
    loadIndexed(0, arrayOfClasses(), [this, started, user, block](bool s, const fnd::Error* e) {
        CloudLog("DATA LOAD - " + seconds3(fnd::RunLoop::main().now() - started) + " seconds elapsed");
        if (userIsCurrent(user)) {
            loadedUser_ = user;
            userWithNoData_.reset();
        }
        // Success needs both a completed run and this same user recorded as loaded; an account
        // change during the load gives false.
        finish(block, s && loadedUser_ == user, e);
    });
}

// Loads one class and starts the next from its callback, so the classes are installed strictly in
// list order. An error in one class does not stop the others.
void UserProfile::loadIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes, ResultBlock block)
{
    if (index >= classes.size()) {
        finish(block, true, nullptr);
        return;
    }
    const ZNPFObjectClass* recordClass = classes[index];
    recordClass->loadForUserProfile_withBlock(*this, [this, index, classes, recordClass, block](const List& records,
                                                                                                const fnd::Error*) {
        recordClass->installObjects_intoUserProfile(records, *this);
        recordClass->refreshLoadedObjectsForUserProfile(*this);
        CloudLog(FormatCloudText("DATA LOAD - %d %@", {std::to_string(recordClass->arrayForUserProfile(*this).size()),
                                                       recordClass->parseClassName()}));
        loadIndexed(index + 1, classes, block);
    });
}

// Restores the time of the newest known change for each class from the defaults, but only if the
// loaded records bear it out. With a stored time of 500, records from 300 and 450 fail the test,
// while one from 500 passes.
void UserProfile::rebuildUpdatedAtDict()
{
    updatedAtDict_.emplace();
    fnd::UserDefaults& defaults = defaults_;
    for (const ZNPFObjectClass* recordClass : arrayOfClasses()) {
        const double stored = defaults.doubleForKey(lastUpdatedAtDictKeyForClass(*recordClass));
        // A class without a stored time is left out of the dictionary and is later synchronized
        // from the beginning.
        if (stored <= 0) continue;
        const List& list = recordClass->arrayForUserProfile(*this);
        const bool reached = std::any_of(list.begin(), list.end(), [stored](const Ptr& record) {
            return record->updatedAt() && *record->updatedAt() >= stored;
        });
        if (!reached) {
            CloudLog(FormatCloudText("DATA LOAD - updatedAtDict for %@ has bad values", {currentLogNameUserProfile()}));
            // One class that fails is enough to discard the whole dictionary, which makes the next
            // pass a full one. A stored time with no local records at all fails too.
            updatedAtDict_.reset();
            return;
        }
        (*updatedAtDict_)[recordClass->parseClassName()] = stored;
    }
}

void UserProfile::synchronize(ResultBlock block)
{
    // A failure from the previous pass must not mark this one as failed.
    syncFailure_.reset();
    const bool full = !updatedAtDict_.has_value();
    shouldPullNewDataFromServer_block(full, [this, block](bool pull, const fnd::Error* error) {
        if (!updatedAtDict_)
            CloudLog("DATA SYNC: fullRefresh so pulling from server");
        else if (error && pull)
            CloudLog("DATA SYNC: error with cloud function so pulling from server");
        else if (pull)
            CloudLog("DATA SYNC: new data so pulling from server");
        else if (error)
            CloudLog("DATA SYNC: network error so NOT pulling from server");
        else
            CloudLog("DATA SYNC: no new data so NOT pulling from server");
        auto classes = arrayOfClasses();
        synchronizeIndexed(0, classes, pull, [this, classes, block](bool, const fnd::Error*) {
            // Deletions follow once the classes are through, from the last index down: with three
            // classes 2, 1, 0. The callback's result is not used, because that step checks for
            // itself whether it may still run.
            synchronizeDeletionsToServer(static_cast<long>(classes.size()) - 1, classes, block);
        });
    });
}

// Decides whether records have to be pulled at all. The order of the tests matters: a full refresh
// pulls even for an anonymous user, while the later tests save a request whose answer would not be
// used.
void UserProfile::shouldPullNewDataFromServer_block(bool full, std::function<void(bool, const fnd::Error*)> block)
{
    if (!block) return;
    cloud::User::Ptr user = currentUser();
    // Answers found without the server are queued, so the block runs after this method has
    // returned.
    auto answer = [block](bool pull) { laterUserProfile([block, pull] { block(pull, nullptr); }); };
    if (full) return answer(true);
    if (OrbitraUserAccount::isAnonymous(user.get())) return answer(false);
    // Such an account pulls until one pass has succeeded, and after that only in a full refresh.
    if (OrbitraUserAccount::isOpaque(user.get()) && isSynchronizedSuccessfully_) return answer(false);
    if (ZNPFObject::dontSynchronize()) return answer(false);
    nlohmann::json params = nlohmann::json::object();
    for (const ZNPFObjectClass* recordClass : arrayOfClasses()) {
        std::string since;
        const List& list = recordClass->arrayForUserProfile(*this);
        // An empty date is sent when the class has no local records, even if a time is known, so
        // that the question covers all of its data.
        if (!list.empty() && updatedAtDict_) {
            auto it = updatedAtDict_->find(recordClass->parseClassName());
            if (it != updatedAtDict_->end()) since = cloud::formatDate(it->second);
        }
        params[recordClass->parseClassName()] = since;
    }
    cloud::CloudFunction::callFunctionInBackground(
        "hasChangesSinceUpdatedAt", params, [block](const nlohmann::json& result, const fnd::Error* error) {
            if (error) CloudLog("FAILURE - hasChangesSinceUpdatedAt: " + CloudErrorClassification::parseError(*error));
            bool pull = false;
            // Only a boolean true counts as news; a null or any other value does not.
            if (result == true)
                pull = true;
            else if (error)
                pull = !CloudErrorClassification::shouldStopSynchronize(error);
            block(pull, error);
        });
}

// Synchronizes one class, then calls itself for the next one from the callback. The state is
// checked again at each step, so a cancellation or an account change takes effect between two
// classes.
void UserProfile::synchronizeIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes, bool pull,
                                     ResultBlock block)
{
    if (isLoadingCancelling_ || userNeedsRefresh()) return finish(block, false, nullptr);
    // When synchronizing is ruled out but nothing is loaded yet, the walk continues, because it is
    // also what installs the records in the profile.
    if ((ZNPFObject::dontSynchronize() && isLoadedForCurrentUser()) || index >= classes.size())
        return finish(block, true, nullptr);
    const ZNPFObjectClass* recordClass = classes[index];
    recordClass->loadForUserProfile_withBlock(*this, [=, this](const List& local, const fnd::Error*) {
        // Stays empty for a class without a known time, which then has no lower limit for its
        // changes.
        std::optional<double> since;
        if (updatedAtDict_) {
            auto it = updatedAtDict_->find(recordClass->parseClassName());
            if (it != updatedAtDict_->end()) since = it->second;
        }
        recordClass->synchronizeObjects_since_pullFromServer_toAndFromServer(
            local, since, pull,
            [=, this](const List& records, long added, long modified, std::optional<double> newest,
                      const fnd::Error* error) {
                if (newest && (!since || *since != *newest)) {
                    if (!updatedAtDict_) updatedAtDict_.emplace();
                    (*updatedAtDict_)[recordClass->parseClassName()] = *newest;
                    // The defaults key is built from the current user, so after an account change
                    // the time would be stored under the wrong account.
                    if (userIsCurrent(loadingUser_))
                        defaults_.setDouble(lastUpdatedAtDictKeyForClass(*recordClass), *newest);
                }
                // Reinstalls only when something differs or nothing is loaded yet. The sizes
                // reveal removals that the two counts do not: 5 local records and 4 returned ones,
                // with 0 added and 0 modified, are installed again.
                if (added != 0 || modified != 0 || records.size() != local.size() || !isLoadedForCurrentUser())
                    recordClass->installObjects_intoUserProfile(records, *this);
                recordClass->refreshLoadedObjectsForUserProfile(*this);
                // The time of the last backup is the end of a whole pass that succeeded: a class
                // that gave no error in a pass that failed is no backup.
                if (error && !syncFailure_) syncFailure_ = *error;
                // Goes on after an error too, so one refused class does not hold up the others;
                // syncFailure_ keeps the first error for finishPass.
                synchronizeIndexed(index + 1, classes, pull, block);
            });
    });
}

// Sends the deletions class by class in the reverse of the loading order. The index is signed
// because an empty class list starts it at -1, which counts as done.
void UserProfile::synchronizeDeletionsToServer(long index, std::vector<const ZNPFObjectClass*> classes,
                                               ResultBlock block)
{
    if (isLoadingCancelling_ || userNeedsRefresh() || ZNPFObject::dontSynchronize())
        return finish(block, false, nullptr);
    if (index < 0 || index >= static_cast<long>(classes.size())) return finish(block, true, nullptr);
    classes[index]->synchronizeDeletionsToServer([=, this](bool s, const fnd::Error* e) {
        if (!ZNPFObject::dontSynchronize() && index > 0)
            synchronizeDeletionsToServer(index - 1, classes, block);
        else
            finish(block, s, e);
    });
}

void UserProfile::unloadNonCurrentUserData()
{
    // The current user's data are kept, and nothing is removed during a load or a cancellation,
    // whose callbacks still work on these collections.
    if (isLoading() || isLoadingCancelling_ || isLoadedForCurrentUser()) return;
    auto classes = arrayOfClasses();
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) (*it)->removeObjectsFromUserProfile(*this);
    loadedUser_.reset();
    userWithNoData_.reset();
    // The times describe the records just removed. If they were kept, changes would be missed for
    // whoever is loaded next.
    updatedAtDict_.reset();
    setLastSynchronizeTime(0);
}

void UserProfile::cancelLoading()
{
    CloudLog("WARNING: cancelLoading is not fully implemented.  Load will not restart");
    // Only a running load is marked, since it is finishPass that takes the mark down again. Until
    // then loadAndSynchronize_block refuses new passes.
    if (isLoading()) {
        isLoadingCancelling_ = true;
        ZNPFObject::cancelSync();
    }
}

// The latest of the last successful pass, the loaded user's own change time and the stored class
// times: from 100, 250 and 0 the result is 250. Without any positive time there is no value.
std::optional<double> UserProfile::getDataLastSynchronized() const
{
    std::optional<double> latest;
    auto consider = [&](double t) {
        // Zero is what the defaults give for a key that was not stored, so it does not count as a
        // time.
        if (t > 0 && (!latest || t > *latest)) latest = t;
    };
    fnd::UserDefaults& defaults = defaults_;
    consider(defaults.doubleForKey(kSuccessfulBackupKey));
    if (loadedUser_ && loadedUser_->updatedAt()) consider(*loadedUser_->updatedAt());
    for (const ZNPFObjectClass* recordClass : arrayOfClasses())
        consider(defaults.doubleForKey(lastUpdatedAtDictKeyForClass(*recordClass)));
    return latest;
}

long UserProfile::countDirtyObjects()
{
    long dirty = 0;
    for (const ZNPFObjectClass* recordClass : arrayOfClasses())
        for (const Ptr& record : recordClass->arrayForUserProfile(*this))
            if (record->objectId().empty() || record->isDirty()) ++dirty;
    return dirty;
}

void UserProfile::clearSkyObjectValidations()
{
    // Records of another user may still be in memory after an account change; they are left alone.
    if (!isLoadedForCurrentUser()) return;
    for (const ZNPFObjectClass* recordClass : arrayOfClasses())
        recordClass->clearSkyObjectValidationsForUserProfile(*this);
}

// The source must still be loaded but no longer be the current user. The call therefore belongs
// after the switch to the new account and before any load for it, which would remove the source
// records.
void UserProfile::copyDataToCurrentUserFromUser_withBlock(const cloud::User::Ptr& user, ResultBlock block)
{
    const std::string name = OrbitraUserAccount::logName(user.get());
    if (user && user == loadedUser_ && !userIsCurrent(user)) {
        if (isEmpty()) {
            CloudLog(FormatCloudText("DATA COPY: user %@ is empty, no need to copy", {name}));
            return finish(block, true, nullptr);
        }
        // The two lists run in parallel: the record at a position in the first was copied to the
        // same position in the second. They are shared by all classes, so a copy can point to
        // copies made for earlier classes.
        auto from = std::make_shared<std::vector<cloud::Object::Ptr>>();
        auto to = std::make_shared<std::vector<cloud::Object::Ptr>>();
        from->reserve(100);
        to->reserve(100);
        copyDataIndexed(0, arrayOfClasses(), currentUser(), from, to, std::move(block));
        return;
    }
    CloudLog(FormatCloudText(userIsCurrent(user) ? "DATA COPY: user %@ is current, no need to copy"
                                                 : "DATA COPY: user %@ is not loaded, can't copy",
                             {name}));
    finish(block, false, nullptr);
}

void UserProfile::copyDataIndexed(size_t index, std::vector<const ZNPFObjectClass*> classes, cloud::User::Ptr target,
                                  std::shared_ptr<std::vector<cloud::Object::Ptr>> from,
                                  std::shared_ptr<std::vector<cloud::Object::Ptr>> to, ResultBlock block)
{
    if (index >= classes.size()) return finish(block, true, nullptr);
    const ZNPFObjectClass* recordClass = classes[index];
    List copies;
    // A copy of the list: records may be added to the collection while the copies are saved.
    const List records = recordClass->arrayForUserProfile(*this);
    for (const Ptr& record : records) {
        Ptr copy = record->makeTransferableCopyWithReferencesFrom_to(*from, *to);
        // A record that yields no copy is left out of both lists, which keeps their positions
        // matched.
        if (!copy) continue;
        from->push_back(record);
        to->push_back(copy);
        if (recordClass->hasUserField() && target) copy->setPointer("user", target);
        copies.push_back(copy);
    }
    CloudLog(FormatCloudText("DATA COPY: %d %@", {std::to_string(copies.size()), recordClass->parseClassName()}));
    // The next class starts once this save has ended, whatever its result.
    recordClass->pinAndSaveAll_block(
        copies, [=, this](bool, const fnd::Error*) { copyDataIndexed(index + 1, classes, target, from, to, block); });
}

// --- Adding and removing records, sort order

void UserProfile::addUserObject_toArray_withBlock(const Ptr& record, List* array, ResultBlock block)
{
    // The record joins the array before it is saved and is taken out again if saving fails. The
    // array is used once more in the callback, so it must still exist by then.
    cloud::User::Ptr user = currentUser();
    auto refuse = [&](const char* message) { refuseRequest(block, message); };
    if (!user) return refuse("Cannot add object to your saved data. No current user.");
    if (!record) return refuse("Cannot add empty object to your saved data.");
    if (!array) return refuse("Cannot add object to a null array in your saved data.");
    const bool sorted = hasSortOrder(record.get());
    // The new record goes behind the last one: after a sort order of 4 it gets 5. In an empty
    // array the order is set to 0 after saving.
    if (sorted && !array->empty()) record->setObject("sortOrder", sortOrderForObject(array->back().get()) + 1);
    if (std::find(array->begin(), array->end(), record) == array->end()) array->push_back(record);
    record->setPointer("user", user);
    record->persistForUserProfile_withBlock(*this, [this, record, array, sorted, block](bool s, const fnd::Error* e) {
        if (!s)
            std::erase(*array, record);
        else if (sorted)
            reconcileObjectsOrderInArray(array);
        finish(block, s, e);
    });
}

// Adds a batch in one save. The first record decides for all of them, both on the class that saves
// them and on whether they are ordered, so the batch should be of one class and hold no null
// records.
void UserProfile::addUserObjects_toArray_withBlock(const List& records, List* array, ResultBlock block)
{
    cloud::User::Ptr user = currentUser();
    auto refuse = [&](const char* message) { refuseRequest(block, message); };
    if (!user) return refuse("Cannot add objects to your saved data. No current user.");
    if (records.empty() || !records.front()) return refuse("Cannot add empty objects to your saved data.");
    if (!array) return refuse("Cannot add objects to a null array in your saved data.");
    for (const Ptr& record : records) {
        array->push_back(record);
        record->setPointer("user", user);
    }
    const bool sorted = hasSortOrder(records.front().get());
    records.front()->recordClass().persistObjects_forUserProfile_includingAux_withBlock(
        records, *this, true, [this, records, array, sorted, block](bool s, const fnd::Error* e) {
            if (s && sorted) reconcileObjectsOrderInArray(array);
            // The batch stands or falls as a whole: after a failure all of its records leave the
            // array.
            if (!s)
                for (const Ptr& record : records) std::erase(*array, record);
            finish(block, s, e);
        });
}

void UserProfile::removeUserObject_fromArray_withBlock(const Ptr& record, List* array, ResultBlock block)
{
    auto refuse = [&](const char* message) { refuseRequest(block, message); };
    if (!record) return refuse("Cannot remove empty object from your saved data.");
    if (!array) return refuse("Cannot remove object from a null array in your saved data.");
    // The record stays in the array until the deletion has succeeded, so a failure leaves the
    // array as it was.
    record->deleteForUserProfile_withBlock(*this, [this, record, array, block](bool s, const fnd::Error* e) {
        if (s) {
            std::erase(*array, record);
            // Closes the gap: after removing the middle one of 0, 1, 2, the remaining 0 and 2
            // become 0 and 1.
            if (hasSortOrder(record.get())) reconcileObjectsOrderInArray(array);
        }
        finish(block, s, e);
    });
}

// A record is ordered when it already carries a "sortOrder" key. "StaticEquipment" is left out
// even if it has one.
bool UserProfile::hasSortOrder(const ZNPFObject* record)
{
    if (!record || record->parseClassName() == "StaticEquipment") return false;
    const auto keys = record->allKeys();
    return std::find(keys.begin(), keys.end(), "sortOrder") != keys.end();
}

long UserProfile::sortOrderForObject(const ZNPFObject* record)
{
    // A missing record, one whose data have not been fetched and a value that is not a number all
    // give 0, which sorts them to the front among orders from 0 up.
    if (!record || record->parseClassName() == "StaticEquipment" || !record->isDataAvailable()) return 0;
    const nlohmann::json value = record->objectForKey("sortOrder");
    return value.is_number() ? value.get<long>() : 0;
}

// Makes each ordered record's "sortOrder" equal to its position in the array. Records without an
// order are skipped but still take up a position. Only changed records are saved: orders 0, 2, 2
// become 0, 1, 2 with one save.
bool UserProfile::reconcileObjectsOrderInArray(List* array)
{
    if (!array) return false;
    bool result = false;
    List changed;
    for (size_t i = 0; i < array->size(); ++i) {
        const Ptr& record = (*array)[i];
        if (!hasSortOrder(record.get())) {
            result = false;
            continue;
        }
        if (sortOrderForObject(record.get()) != static_cast<long>(i)) {
            record->setObject("sortOrder", static_cast<long>(i));
            changed.push_back(record);
        }
        result = true;
    }
    // The class of the first changed record saves them all, so the array should hold records of
    // one class. No block is passed, so a failed save is not reported here.
    if (!changed.empty()) changed.front()->recordClass().pinAndSaveAll_block(changed, nullptr);
    return result;
}

bool UserProfile::sortArrayToMatchObjectsOrder(List* array)
{
    if (!array) return false;
    if (array->size() > 1) {
        // The stable sort keeps records of equal order in their present sequence, and the step
        // after it removes the ties: 2, 0, 2 is sorted to 0, 2, 2 and then renumbered to 0, 1, 2.
        std::stable_sort(array->begin(), array->end(), [](const Ptr& a, const Ptr& b) {
            return sortOrderForObject(a.get()) < sortOrderForObject(b.get());
        });
        reconcileObjectsOrderInArray(array);
    }
    return true;
}

// The target is the position in the finished array. Moving index 0 to 2 in A, B, C, D first leaves
// B, C, D and then gives B, C, A, D. An index out of range changes nothing and returns false.
bool UserProfile::moveOrderedObjectFromIndex_toIndex_inArray(long from, long to, List* array)
{
    if (!array || to < 0 || to >= static_cast<long>(array->size())) return false;
    if (from < 0 || from >= static_cast<long>(array->size())) return false;
    // A copy of the pointer, so the record survives being erased from the array.
    Ptr moved = (*array)[from];
    array->erase(array->begin() + from);
    array->insert(array->begin() + to, moved);
    return reconcileObjectsOrderInArray(array);
}

// --- Client info

std::shared_ptr<ZNPFObject> UserProfile::clientInfo()
{
    // Null until a load has installed the record, so the getters and setters below have to allow
    // for its absence.
    List* infos = existingCollectionForKey(UserClientInfo::kCollectionKey);
    return infos && !infos->empty() ? infos->front() : nullptr;
}

void UserProfile::setProtectedName(const std::string& name)
{
    // Without a client-info record the name is dropped, as there is nowhere to keep it; the caller
    // is not told.
    if (auto info = clientInfo()) {
        info->setObject("protectedName", name);
        info->persistForUserProfile_withBlock(*this, nullptr);
    }
}

std::optional<std::string> UserProfile::getProtectedName()
{
    auto info = clientInfo();
    if (!info) return std::nullopt;
    const nlohmann::json value = info->objectForKey("protectedName");
    // No value stands for a missing record as well as for a name that was never set or is not a
    // string.
    return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

void UserProfile::setHomeSite(const cloud::Object::Ptr& site)
{
    if (auto info = clientInfo()) {
        if (site)
            info->setPointer("homeSite", site);
        else
            info->removeObjectForKey("homeSite");
        info->persistForUserProfile_withBlock(*this, nullptr);
    }
}

cloud::Object::Ptr UserProfile::getHomeSite()
{
    auto info = clientInfo();
    return info ? info->pointerForKey("homeSite") : nullptr;
}

void UserProfile::setExcludeFromStatistics(bool exclude)
{
    if (auto info = clientInfo()) {
        info->setObject("excludeFromStatistics", exclude);
        info->persistForUserProfile_withBlock(*this, nullptr);
    }
}

bool UserProfile::getExcludeFromStatistics()
{
    auto info = clientInfo();
    // Only a stored boolean true excludes the account; a missing record or a missing value means
    // that it is included.
    return info && info->objectForKey("excludeFromStatistics") == true;
}

std::optional<std::vector<std::string>> UserProfile::getClientsArray()
{
    // The collection holds general records, so the cast checks the type; a record of another type
    // gives no value, just like a missing one.
    auto info = std::dynamic_pointer_cast<UserClientInfo>(clientInfo());
    if (!info) return std::nullopt;
    return info->clientsArray();
}

}  // namespace app
