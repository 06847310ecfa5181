#include "UserProfile.h"

#include "ZNPFObject.h"

#include <Client.h>
#include <CloudError.h>
#include <DispatchQueue.h>
#include <RunLoop.h>
#include <URLSession.h>
#include <UserDefaults.h>

#include <algorithm>

namespace app {

UserProfile& UserProfile::userProfile()
{
    static UserProfile profile;
    return profile;
}

bool UserProfile::pFUserNotBackingUp() const { return fnd::UserDefaults::standard().boolForKey(kNoBackupKey); }

fnd::Error UserProfile::noServerConnectionError()
{
    fnd::Error error;
    error.domain = "ZenitharaParse";
    error.code = -999;
    error.message = "Orbitra Server is not accessible.";
    error.userInfo["NSLocalizedFailureReason"] = "Orbitra Server is not accessible.";
    error.userInfo["NSLocalizedRecoverySuggestion"] = "Ensure your device has an internet connection.";
    return error;
}

void UserProfile::resetConnectionState()
{
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    parseServerConnected_ = false;
    parseServerConnectionUpdated_ = false;
    checkUnderWay_ = false;
    retryCount_ = 0;
}

void UserProfile::checkParseServerConnection(std::optional<bool> retry)
{
    parseServerConnectionUpdated_ = false;
    bool isRetry = retry.value_or(false);
    if (checkUnderWay_) {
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
    net::URLSession::shared().dataTask(
        std::move(request), [this](const net::HTTPResponse& response, const fnd::Error* error) {
            finishCheck(!error && response.statusCode >= 200 && response.statusCode <= 299);
        });
}

void UserProfile::finishCheck(bool reachable)
{
    if (reachable) {
        parseServerConnected_ = true;
        retryCount_ = 0;
        checkUnderWay_ = false;
    } else {
        parseServerConnected_ = false;
        if (retryCount_ > kMaxRetries - 1) {
            checkUnderWay_ = false;
        } else {
            ++retryCount_;
            fnd::DispatchQueue::main().async([this] { checkParseServerConnectionAfterDelay(); });
        }
    }
    parseServerConnectionUpdated_ = true;
    fnd::DispatchQueue::main().async([this] {
        if (hooks_.synchronizePFUserWithServer) hooks_.synchronizePFUserWithServer();
    });
}

void UserProfile::checkParseServerConnectionAfterDelay()
{
    fnd::RunLoop::main().performAfter(kRetryDelay, this,
                                      "checkParseServerConnection:", [this] { checkParseServerConnection(true); });
}

void UserProfile::addFetchedDataListener_forKeys(const std::shared_ptr<PFObjectUpdateListener>& listener,
                                                 const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) listeners_[key].push_back(listener);
}

void UserProfile::callFetchedDataListenersForKey(const std::string& key)
{
    auto it = listeners_.find(key);
    if (it == listeners_.end()) return;
    std::vector<std::shared_ptr<PFObjectUpdateListener>> alive;
    for (auto& weak : it->second)
        if (auto listener = weak.lock()) alive.push_back(listener);
    for (auto& listener : alive) listener->dataUpdatedWithEventKey(key);
}

void UserProfile::setSortOrder(const std::string& className, std::vector<std::string> identifiers)
{
    sortOrders_[className] = std::move(identifiers);
}

void UserProfile::sortArrayToMatchObjectsOrder(ZNPFObjectClass::List& list) const
{
    if (list.empty()) return;
    auto it = sortOrders_.find(list.front()->parseClassName());
    if (it == sortOrders_.end()) return;
    const std::vector<std::string>& order = it->second;
    auto rank = [&](const ZNPFObjectClass::Ptr& record) {
        auto pos =
            std::find_if(order.begin(), order.end(), [&](const std::string& id) { return record->matchesId(id); });
        return static_cast<size_t>(pos - order.begin());
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const ZNPFObjectClass::Ptr& a, const ZNPFObjectClass::Ptr& b) { return rank(a) < rank(b); });
}

}  // namespace app
