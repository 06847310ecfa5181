// Ending the owner's observing and sharing, following another user's shared record (paused in
// the background, resumed on return, stopped at quit) and following the observers' statistics.
// Main thread. A read that answers after following was stopped or begun again changes nothing.
#include "UserProfile.h"

#include "ObservingStatus.h"

#include <CloudFunction.h>
#include <Query.h>

namespace app {

namespace {

void complete(const UserProfile::ResultBlock& block, bool success, const fnd::Error* error)
{
    if (block) block(success, error);
}

}  // namespace

void UserProfile::observingStatusStopObserving()
{
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    if (!status || status->relayoing()) return;
    status->setObject("observing", false);
    observingStatusSaveWithBlock(nullptr);
}

void UserProfile::stopRelayoingWithBlock(ResultBlock block)
{
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    if (!status || !status->relayoing()) {
        complete(block, true, nullptr);
        return;
    }
    // The record says at once that sharing ended, also when it cannot be saved now.
    status->setObject("relayoing", false);
    status->setObject("followerCount", 0);
    observingStatusInitializeWithBlock([this, block](bool success, const fnd::Error* error) {
        std::shared_ptr<ObservingStatus> held = observingStatus_;
        if (!success || !held) {
            complete(block, false, error);
            return;
        }
        held->saveInBackground([block](bool saved, const fnd::Error* saveError) { complete(block, saved, saveError); });
    });
}

bool UserProfile::isFollowingRelayo() const { return followingUserStatus_ && followingUserStatus_->relayoing(); }

void UserProfile::beginFollowingObservingStatus_withBlock(const std::string& identifier, ResultBlock block)
{
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        complete(block, false, &error);
        return;
    }
    // Following needs an own record: anonymous users and users without server storage cannot.
    observingStatusInitializeWithBlock([this, identifier, block](bool success, const fnd::Error* error) {
        if (!success) {
            complete(block, false, error);
            return;
        }
        stopFollowingObservingStatusWithBlock(nullptr);
        ObservingStatus::registerClass();
        cloud::CloudFunction::callFunctionInBackground(
            "beginFollowingObservingStatus", {{"observingStatusID", identifier}},
            [this, identifier, block](const nlohmann::json& result, const fnd::Error* callError) {
                if (callError || result.is_null()) {
                    complete(block, false, callError);
                    return;
                }
                auto status = ObservingStatus::cast(cloud::Object::fromServer(ObservingStatus::kClassName, result));
                if (!status || !status->relayoing()) {
                    fnd::Error error;
                    error.domain = "com.vantorel.zenithara";
                    error.code = kNotRelayoingErrorCode;
                    error.message = "This user is not currently Relayoing";
                    complete(block, false, &error);
                    return;
                }
                updateFollowingWithObservingStatus(status);
                establishObservingStatusLiveQuerySubscriptionForID_withBlock(identifier, block);
            });
    });
}

void UserProfile::establishObservingStatusLiveQuerySubscriptionForID_withBlock(const std::string& identifier,
                                                                               ResultBlock block)
{
    if (identifier.empty()) {
        complete(block, false, nullptr);
        return;
    }
    ObservingStatus::registerClass();
    auto query = std::make_shared<cloud::Query>(ObservingStatus::kClassName);
    query->whereKeyEqualTo("objectId", identifier);
    query->setLimit(1);
    observingStatusQuery_ = query;
    query->findObjectsInBackground(
        [this, query, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* error) {
            // Paused, stopped or subscribed anew meanwhile: this read is no longer wanted.
            if (observingStatusQuery_ != query) {
                complete(block, false, error);
                return;
            }
            if (!error && !found.empty())
                if (auto status = ObservingStatus::cast(found.front())) updateFollowingWithObservingStatus(status);
            complete(block, error == nullptr, error);
        });
}

void UserProfile::updateFollowingWithObservingStatus(std::shared_ptr<ObservingStatus> status)
{
    followingUserStatus_ = std::move(status);
    if (statusSource_) statusSource_->updateUIForRelayoState(false);
}

void UserProfile::pauseFollowingObservingStatusWithBlock(ResultBlock block)
{
    unsubscribeFromLiveQuery();
    complete(block, true, nullptr);
}

void UserProfile::resumeFollowingObservingStatusWithBlock(ResultBlock block)
{
    if (!followingUserStatus_) {
        stopFollowingObservingStatusWithBlock(nullptr);
        complete(block, false, nullptr);
        return;
    }
    establishObservingStatusLiveQuerySubscriptionForID_withBlock(followingUserStatus_->objectId(), std::move(block));
}

void UserProfile::stopFollowingObservingStatusWithBlock(ResultBlock block)
{
    if (followingUserStatus_ && !followingUserStatus_->objectId().empty())
        cloud::CloudFunction::callFunctionInBackground("stopFollowingObservingStatus",
                                                       {{"observingStatusID", followingUserStatus_->objectId()}},
                                                       [](const nlohmann::json&, const fnd::Error*) {});
    unsubscribeAndResetFollowing();
    complete(block, true, nullptr);
}

void UserProfile::unsubscribeAndResetFollowing()
{
    unsubscribeFromLiveQuery();
    followingUserStatus_.reset();
}

void UserProfile::beginFollowingObservingStatusStatisticsWithBlock(ResultBlock block)
{
    stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        complete(block, false, &error);
        return;
    }
    auto query = std::make_shared<cloud::Query>(kObservingStatusStatisticsClassName);
    query->orderByDescending("updatedAt");
    query->setLimit(1);
    observingStatusStatisticsQuery_ = query;
    query->findObjectsInBackground(
        [this, query, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* error) {
            if (observingStatusStatisticsQuery_ != query) {
                complete(block, false, error);
                return;
            }
            if (!error && !found.empty()) {
                updateObservingStatusStatistics(found.front());
                complete(block, true, nullptr);
                return;
            }
            // No statistics on the server, or the read failed: following ends.
            stopFollowingObservingStatusStatisticsWithBlock(nullptr);
            complete(block, false, error);
        });
}

void UserProfile::stopFollowingObservingStatusStatisticsWithBlock(ResultBlock block)
{
    observingStatusStatisticsQuery_.reset();
    observingStatusStatistics_.reset();
    complete(block, true, nullptr);
}

void UserProfile::updateObservingStatusStatistics(cloud::Object::Ptr statistics)
{
    observingStatusStatistics_ = std::move(statistics);
    if (statusSource_) statusSource_->updateUIForObservingStatusStatistics();
}

}  // namespace app
