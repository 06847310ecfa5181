// The owner of the signed-in user's cloud records: their collections by listener key, the data
// listeners, the stored order of sortable classes, and the check that the cloud server answers
// (parseServerConnected), which gates everything that needs the server.
//
// The application delegate's part (asking for a synchronisation after each answer, telling
// whether the device may be on a telescope's own network) comes in through setAppHooks.
#pragma once

#include "PFObjectUpdateListener.h"
#include "ZNPFObjectClass.h"

#include <Error.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class UserProfile {
public:
    struct AppHooks {
        std::function<void()> synchronizePFUserWithServer;
        std::function<bool()> isPossiblyATelescopeNetworkConnection;
    };

    // The user default that switches cloud backup off.
    static constexpr const char* kNoBackupKey = "PFUserNoBackup";
    static constexpr double kRetryDelay = 30;
    static constexpr double kStatusTimeout = 5;
    static constexpr int kMaxRetries = 3;

    static UserProfile& userProfile();
    void setAppHooks(AppHooks hooks) { hooks_ = std::move(hooks); }

    // Cloud backup switched off by the user.
    bool pFUserNotBackingUp() const;

    // The server status check.
    bool parseServerConnected() const { return parseServerConnected_; }
    void setParseServerConnected(bool connected) { parseServerConnected_ = connected; }
    bool parseServerConnectionUpdated() const { return parseServerConnectionUpdated_; }
    void checkParseServerConnection(std::optional<bool> retry = std::nullopt);
    void checkParseServerConnectionAfterDelay();
    static fnd::Error noServerConnectionError();
    // For tests: a check under way, the retry counter.
    bool checkUnderWay() const { return checkUnderWay_; }
    int retryCount() const { return retryCount_; }
    void resetConnectionState();

    // Collections and listeners.
    ZNPFObjectClass::List& collectionForKey(const std::string& key) { return collections_[key]; }
    bool isLoadedForCurrentUser() const { return loadedForCurrentUser_; }
    void setLoadedForCurrentUser(bool loaded) { loadedForCurrentUser_ = loaded; }
    void addFetchedDataListener_forKeys(const std::shared_ptr<PFObjectUpdateListener>& listener,
                                        const std::vector<std::string>& keys);
    void callFetchedDataListenersForKey(const std::string& key);

    // The stored order of a class's records (by unique identifier).
    bool hasSortOrder(const std::string& className) const { return sortOrders_.count(className) != 0; }
    void setSortOrder(const std::string& className, std::vector<std::string> identifiers);
    void sortArrayToMatchObjectsOrder(ZNPFObjectClass::List& list) const;

private:
    void finishCheck(bool reachable);

    AppHooks hooks_;
    bool parseServerConnected_ = false;
    bool parseServerConnectionUpdated_ = false;
    bool checkUnderWay_ = false;
    int retryCount_ = 0;
    bool loadedForCurrentUser_ = false;
    std::map<std::string, ZNPFObjectClass::List> collections_;
    std::map<std::string, std::vector<std::weak_ptr<PFObjectUpdateListener>>> listeners_;
    std::map<std::string, std::vector<std::string>> sortOrders_;
};

}  // namespace app
