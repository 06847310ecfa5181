// Ending the owner's observing and sharing, following another user's shared record (paused in
// the background, resumed on return, stopped at quit) and following the observers' statistics,
// both through live queries whose events the live-query client hands to the main loop. Main
// thread. A read or event that arrives after following was stopped or begun again changes nothing.
#include "SkyConstants.h"
#include "UserProfile.h"

#include "CloudLog.h"
#include "ObservingStatus.h"

#include <CloudFunction.h>
#include <Query.h>

namespace app {

namespace {

// Tells the waiting caller how a step ended. An empty block is allowed, so callers that need no
// answer pass nullptr. Success false can come with a null error, so a block must test the pointer
// before reading it; some callers pass the address of a local error, which is valid only during
// the call.
void completeUserProfileFollowing(const UserProfile::ResultBlock& block, bool success, const fnd::Error* error)
{
    if (block) block(success, error);
}

}  // namespace

// Works only on a record already held and does not go through observingStatusInitializeWithBlock,
// so none is looked up or made just to say that observing ended. While sharing it does nothing,
// because a shared record counts as observing until the sharing itself is stopped.
void UserProfile::observingStatusStopObserving()
{
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    if (!status || status->relayoing()) return;
    status->setObject("observing", false);
    observingStatusSaveWithBlock(nullptr);
}

// Having nothing to stop counts as success. Otherwise the flag is cleared locally first, so
// isRelayoing() answers false before the server has replied, and only then is the record
// initialised and saved.
void UserProfile::stopRelayoingWithBlock(ResultBlock block)
{
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    if (!status || !status->relayoing()) {
        completeUserProfileFollowing(block, true, nullptr);
        return;
    }
    // The record says at once that sharing ended, also when it cannot be saved now.
    status->setObject("relayoing", false);
    status->setObject("followerCount", 0);
    observingStatusInitializeWithBlock([this, block](bool success, const fnd::Error* error) {
        // Read again instead of using the earlier copy: initialising can drop the held record, for
        // instance when it belongs to another user, and adopt or create a different one.
        std::shared_ptr<ObservingStatus> held = observingStatus_;
        if (!success || !held) {
            completeUserProfileFollowing(block, false, error);
            return;
        }
        held->saveInBackground([block](bool saved, const fnd::Error* saveError) {
            completeUserProfileFollowing(block, saved, saveError);
        });
    });
}

// Starts sharing in the order initialise, set the flag, save. The flag is set only once a usable
// record is held, and the block reports the outcome of the save, not of the initialisation.
void UserProfile::beginRelayoingWithBlock(ResultBlock block)
{
    std::shared_ptr<ObservingStatus> status = observingStatus_;
    if (!parseServerConnected()) {
        // Without a connection a record that is already held is marked as not shared, so
        // isRelayoing() agrees with the failure reported below.
        if (status) {
            status->setObject("followerCount", 0);
            status->setObject("relayoing", false);
        }
        const fnd::Error error = noServerConnectionError();
        completeUserProfileFollowing(block, false, &error);
        return;
    }
    observingStatusInitializeWithBlock([this, block](bool success, const fnd::Error* error) {
        std::shared_ptr<ObservingStatus> held = observingStatus_;
        // The count is reset before success is checked, so a start that fails leaves no follower
        // count from an earlier sharing either.
        if (held) held->setObject("followerCount", 0);
        if (!success || !held) {
            if (held) held->setObject("relayoing", false);
            completeUserProfileFollowing(block, false, error);
            return;
        }
        held->setObject("relayoing", true);
        held->saveInBackground([block](bool saved, const fnd::Error* saveError) {
            completeUserProfileFollowing(block, saved, saveError);
        });
    });
}

// Stays true while following is paused, since pausing drops only the live query and keeps
// followingUserStatus_.
bool UserProfile::isFollowingRelayo() const { return followingUserStatus_ && followingUserStatus_->relayoing(); }

// Chain of steps: connection, own record, end of any earlier following, server call, check of the
// returned record, display, live query. Each way out runs the block once; on the full path it is
// handed on and answered by the first read in readFollowedStatus.
void UserProfile::beginFollowingObservingStatus_withBlock(const std::string& identifier, ResultBlock block)
{
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        completeUserProfileFollowing(block, false, &error);
        return;
    }
    // Following needs an own record: anonymous users and users without server storage cannot.
    observingStatusInitializeWithBlock([this, identifier, block](bool success, const fnd::Error* error) {
        if (!success) {
            completeUserProfileFollowing(block, false, error);
            return;
        }
        // The earlier following ends before the server is asked about the new one. This also
        // resets observingStatusQuery_, so late events of the earlier user cannot overwrite the
        // new record.
        stopFollowingObservingStatusWithBlock(nullptr);
        ObservingStatus::registerClass();
        cloud::CloudFunction::callFunctionInBackground(
            "beginFollowingObservingStatus", {{"observingStatusID", identifier}},
            [this, identifier, block](const nlohmann::json& result, const fnd::Error* callError) {
                // A null result without an error is still a failure, and the block then gets false
                // with a null error.
                if (callError || result.is_null()) {
                    completeUserProfileFollowing(block, false, callError);
                    return;
                }
                auto status = ObservingStatus::cast(cloud::Object::fromServer(ObservingStatus::kClassName, result));
                // A result that cannot be cast is treated like a user who is not sharing. The
                // separate error code lets askToBeginFollowingObservingStatus show its own message
                // for this case instead of the general one.
                if (!status || !status->relayoing()) {
                    fnd::Error error;
                    error.domain = "com.vantorel.zenithara";
                    error.code = kNotRelayoingErrorCode;
                    error.message = "This user is not currently Relayoing";
                    completeUserProfileFollowing(block, false, &error);
                    return;
                }
                // The record must be held before the live query is set up:
                // followedUserStoppedRelayoing returns early when none is held, so a first read
                // that finds sharing already over would otherwise go unnoticed.
                updateFollowingWithObservingStatus(status);
                establishObservingStatusLiveQuerySubscriptionForID_withBlock(identifier, block);
            });
    });
}

void UserProfile::askToBeginFollowingObservingStatus(const std::string& identifier)
{
    ObservingStatusSource* source = statusSource_.get();
    if (!source) return;
    if (isRelayoing()) {
        // One cannot share and follow at once: stopping the own sharing comes first, and whatever
        // its outcome the question is asked again.
        source->ask("Cannot Follow while Relayoing", "Would you like to Stop Relayoing and follow this user instead?",
                    {"Don't Follow", "!Stop Relayoing"}, [this, identifier](int chosen) {
                        // The answer is the zero-based position in the button list: 1 is the
                        // second button, the one that goes ahead; other values leave everything as
                        // it was.
                        if (chosen != 1) return;
                        stopRelayoingWithBlock([this, identifier](bool, const fnd::Error*) {
                            askToBeginFollowingObservingStatus(identifier);
                        });
                    });
        return;
    }
    // Kept as one function object because two paths use it: at once when the clock is in real
    // time, or after the user agrees to change the time.
    auto follow = [this, identifier] {
        beginFollowingObservingStatus_withBlock(identifier, [this](bool success, const fnd::Error* error) {
            if (success && !error) return;
            // The source is fetched again because the answer arrives later, when statusSource_ may
            // have been cleared.
            ObservingStatusSource* told = statusSource_.get();
            if (!told) return;
            if (error && error->code == kNotRelayoingErrorCode)
                told->showAlert("User Not Relayoing",
                                "The user you are attempting to follow is not currently Relayoing. Ask them to "
                                "Relayo and try again.");
            else
                told->showAlert("Could Not Follow Relayo", "An error occurred when attempting to follow this relayo :" +
                                                               (error ? error->message : std::string()));
        });
    };
    source->ask("Follow Relayo?", "Would you like to begin following the Relayo from this link?", {"Cancel", "Follow"},
                [this, follow](int chosen) {
                    if (chosen != 1) return;
                    ObservingStatusSource* asked = statusSource_.get();
                    // With no source left there is no clock to ask about, so following goes ahead
                    // without the second question.
                    if (!asked || asked->realTime()) {
                        follow();
                        return;
                    }
                    asked->ask("Real-Time Flow Required",
                               "Relayoing requires that you have your time set to \"Now\" and have Real-Time flow "
                               "enabled.",
                               {"Cancel", "Change Time to Now"}, [this, follow](int again) {
                                   if (again != 1) return;
                                   if (ObservingStatusSource* clock = statusSource_.get()) clock->setTimeToNow();
                                   follow();
                               });
                });
}

void UserProfile::establishObservingStatusLiveQuerySubscriptionForID_withBlock(const std::string& identifier,
                                                                               ResultBlock block)
{
    // Checked before anything is torn down: an empty identifier reports failure and leaves a
    // running subscription untouched.
    if (identifier.empty()) {
        completeUserProfileFollowing(block, false, nullptr);
        return;
    }
    ObservingStatus::registerClass();
    unsubscribeFromLiveQuery();
    auto query = std::make_shared<cloud::Query>(ObservingStatus::kClassName);
    query->whereKeyEqualTo("objectId", identifier);
    query->setLimit(1);
    // This pointer is the token for the current subscription. The event handler and the reads keep
    // their own copy and compare it with the member, so it has to be stored before either can run.
    observingStatusQuery_ = query;
    if (!observingStatusLiveQueryClient_) observingStatusLiveQueryClient_ = cloud::LiveQueryClient::make();
    observingStatusLiveQuerySubscription_ = observingStatusLiveQueryClient_->subscribe(*query);
    // Pushed changes of the followed record (main loop). A record that stops being shared also
    // stops being readable by others, so the server reports it leaving the query or deleted.
    observingStatusLiveQuerySubscription_->handleEvents(
        [this, query](cloud::LiveQueryEvent event, const cloud::Object::Ptr& object) {
            // Compares the query object, not the identifier. Pausing and resuming the same user
            // makes a new query with the same identifier, and events of the old one are still
            // dropped. The captured pointer keeps the old query alive, so its address cannot be
            // reused by a new one.
            if (observingStatusQuery_ != query) return;
            // A change saved before the server took the subscription (the first, or one sent again
            // after a lost connection) is not pushed: the record is read once more.
            if (event == cloud::LiveQueryEvent::Subscribed) {
                // No block is passed here: the caller's block belongs to the read started at the
                // end of this method and would otherwise run twice.
                readFollowedStatus(query, nullptr);
                return;
            }
            auto status = ObservingStatus::cast(object);
            // The event kind is tested apart from the record's contents, because a record that
            // leaves or is deleted ends following whatever its own flag says. An update whose flag
            // is false ends it too.
            const bool gone = event == cloud::LiveQueryEvent::Leave || event == cloud::LiveQueryEvent::Delete;
            if (!gone && status && status->relayoing())
                updateFollowingWithObservingStatus(status);
            else
                followedUserStoppedRelayoing();
        });
    // Reads at once instead of waiting for the Subscribed event, so the caller gets an answer even
    // if the subscription is slow to be taken.
    readFollowedStatus(query, std::move(block));
}

void UserProfile::readFollowedStatus(const std::shared_ptr<cloud::Query>& query, ResultBlock block)
{
    query->findObjectsInBackground(
        [this, query, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* error) {
            // Paused, stopped or subscribed anew meanwhile: this read is no longer wanted.
            if (observingStatusQuery_ != query) {
                // Reported as not successful even when the read itself worked; the error is then
                // null.
                completeUserProfileFollowing(block, false, error);
                return;
            }
            // Sharing ended while nothing was subscribed (the window was hidden): following ends
            // as it would have on the pushed change. A record that is no longer shared is no
            // longer readable by others, so the read finds nothing.
            auto status = !error && !found.empty() ? ObservingStatus::cast(found.front()) : nullptr;
            // Only a read without error may conclude that sharing ended. A failed read also finds
            // nothing, but proves nothing, so the held record and the subscription stay and just
            // the failure is reported.
            if (!error && (!status || !status->relayoing())) {
                followedUserStoppedRelayoing();
                // True, because the read worked and gave a definite answer. Following is already
                // cleared at this point, so a block that asks isFollowingRelayo() gets false.
                completeUserProfileFollowing(block, true, nullptr);
                return;
            }
            if (status) updateFollowingWithObservingStatus(status);
            completeUserProfileFollowing(block, error == nullptr, error);
        });
}

// Accepts null, which clears the display after following has ended. The member is set before the
// source is told, so a source that asks this profile back sees the new state.
void UserProfile::updateFollowingWithObservingStatus(std::shared_ptr<ObservingStatus> status)
{
    followingUserStatus_ = std::move(status);
    if (statusSource_) {
        statusSource_->showFollowedStatus(followingUserStatus_.get());
        statusSource_->updateUIForRelayoState(false);
    }
}

void UserProfile::followedUserStoppedRelayoing()
{
    // Several signs of the same end can arrive, such as a pushed change and then a read that finds
    // nothing. The first one clears the record, so the user is alerted once.
    if (!followingUserStatus_) return;
    if (statusSource_) statusSource_->showAlert("Relayo Stopped", "The user you were following has stopped Relayoing.");
    stopFollowingObservingStatusWithBlock(
        [this](bool, const fnd::Error*) { updateFollowingWithObservingStatus(nullptr); });
}

// Drops the live connection but leaves followingUserStatus_ alone, which is what separates pausing
// from stopping. Resetting the query also invalidates reads still on their way. The subscription
// is handed to the client before either pointer is released.
void UserProfile::unsubscribeFromLiveQuery()
{
    if (observingStatusLiveQueryClient_) {
        observingStatusLiveQueryClient_->unsubscribe(observingStatusLiveQuerySubscription_);
        observingStatusLiveQueryClient_->disconnect();
    }
    observingStatusLiveQuerySubscription_.reset();
    observingStatusQuery_.reset();
    observingStatusLiveQueryClient_.reset();
}

// Returns false and leaves the outputs untouched when nobody is followed. Each output pointer may
// be null. Coordinates are held in degrees and returned in radians: a right ascension of 270
// degrees comes out as about 4.712.
bool UserProfile::isFollowingAndGetFOV_ra_dec(FollowedField* field, double* ra, double* dec) const
{
    if (!isFollowingRelayo()) return false;
    const auto coords = followingUserStatus_->coordsRaDec();
    if (field) {
        *field = FollowedField{};
        field->width = kFollowedFieldSize;
        const nlohmann::json name = followingUserStatus_->objectForKey("screenName");
        // The type is checked before the string is taken, since the JSON library throws when a
        // missing or non-string value is read as one.
        field->label = name.is_string() && !name.get<std::string>().empty() ? name.get<std::string>() : "Relayoer";
    }
    constexpr double kDegree = kDegToRadFull;
    // A followed record without coordinates gives 0 for both values while the method still returns
    // true.
    if (ra) *ra = coords ? coords->first * kDegree : 0;
    if (dec) *dec = coords ? coords->second * kDegree : 0;
    return true;
}

void UserProfile::pauseFollowingObservingStatusWithBlock(ResultBlock block)
{
    unsubscribeFromLiveQuery();
    completeUserProfileFollowing(block, true, nullptr);
}

void UserProfile::resumeFollowingObservingStatusWithBlock(ResultBlock block)
{
    // The held record supplies the identifier for the new subscription. Without one there is
    // nothing to resume, so leftovers of a live query are cleared and failure is reported.
    if (!followingUserStatus_) {
        stopFollowingObservingStatusWithBlock(nullptr);
        completeUserProfileFollowing(block, false, nullptr);
        return;
    }
    establishObservingStatusLiveQuerySubscriptionForID_withBlock(followingUserStatus_->objectId(), std::move(block));
}

// Stops locally without waiting for the server: the call's result is ignored and the block runs
// with success before this method returns. The source is not told here;
// followedUserStoppedRelayoing clears the display from its block.
void UserProfile::stopFollowingObservingStatusWithBlock(ResultBlock block)
{
    // The identifier has to be read before the reset below releases the record. A record without
    // one gives the server nothing to stop.
    if (followingUserStatus_ && !followingUserStatus_->objectId().empty())
        cloud::CloudFunction::callFunctionInBackground("stopFollowingObservingStatus",
                                                       {{"observingStatusID", followingUserStatus_->objectId()}},
                                                       [](const nlohmann::json&, const fnd::Error*) {});
    unsubscribeAndResetFollowing();
    completeUserProfileFollowing(block, true, nullptr);
}

void UserProfile::unsubscribeAndResetFollowing()
{
    unsubscribeFromLiveQuery();
    followingUserStatus_.reset();
}

void UserProfile::beginFollowingObservingStatusStatisticsWithBlock(ResultBlock block)
{
    // Runs before the connection check, so a new start made offline also ends the earlier
    // following and drops its statistics.
    stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    if (!parseServerConnected()) {
        const fnd::Error error = noServerConnectionError();
        completeUserProfileFollowing(block, false, &error);
        return;
    }
    auto query = std::make_shared<cloud::Query>(kObservingStatusStatisticsClassName);
    query->orderByDescending("updatedAt");
    query->setLimit(1);
    observingStatusStatisticsQuery_ = query;
    if (!observingStatusStatisticsLiveQueryClient_)
        observingStatusStatisticsLiveQueryClient_ = cloud::LiveQueryClient::make();
    // A live query cannot ask for "the newest record": it hears of every statistics record the
    // server creates or changes, and the newest by "updatedAt" is kept.
    observingStatusStatisticsLiveQuerySubscription_ = observingStatusStatisticsLiveQueryClient_->subscribe(*query);
    observingStatusStatisticsLiveQuerySubscription_->handleEvents(
        [this, query](cloud::LiveQueryEvent event, const cloud::Object::Ptr& record) {
            // Same token rule as for the followed record: only events of the query now held count.
            if (observingStatusStatisticsQuery_ != query) return;
            // Versions written before the server took the subscription are read once more.
            if (event == cloud::LiveQueryEvent::Subscribed) {
                readNewestStatistics(query, nullptr);
                return;
            }
            if (!record) return;
            // Other events, such as a record being deleted or leaving the query, bring no newer
            // figures, so the version shown stays.
            if (event != cloud::LiveQueryEvent::Create && event != cloud::LiveQueryEvent::Update &&
                event != cloud::LiveQueryEvent::Enter)
                return;
            const auto held = observingStatusStatistics_;
            // Only a strictly older record is refused: with 12:05 held, one from 12:03 is dropped
            // and another from 12:05 is taken. The date check is skipped when the same object is
            // pushed again or either date is absent.
            if (held && held != record && held->updatedAt() && record->updatedAt() &&
                *record->updatedAt() < *held->updatedAt())
                return;
            updateObservingStatusStatistics(record);
        });
    // An error of the live query is only logged; the subscription and the statistics already held
    // stay in place.
    observingStatusStatisticsLiveQuerySubscription_->handleError([](const fnd::Error&) { CloudLog("event"); });
    readNewestStatistics(query, std::move(block));
}

void UserProfile::readNewestStatistics(const std::shared_ptr<cloud::Query>& query, ResultBlock block)
{
    query->findObjectsInBackground(
        [this, query, block](const std::vector<cloud::Object::Ptr>& found, const fnd::Error* error) {
            if (observingStatusStatisticsQuery_ != query) {
                completeUserProfileFollowing(block, false, error);
                return;
            }
            if (!error && !found.empty()) {
                // A pushed version newer than this read is kept.
                const auto held = observingStatusStatistics_;
                // A read that started before a push can finish after it: with 12:05 held, a result
                // from 12:03 is not stored, yet the read still counts as a success. Equal or
                // missing dates let the read through.
                if (!held || !held->updatedAt() || !found.front()->updatedAt() ||
                    *found.front()->updatedAt() >= *held->updatedAt())
                    updateObservingStatusStatistics(found.front());
                completeUserProfileFollowing(block, true, nullptr);
                return;
            }
            // Only the first read decides: no statistics on the server, or the read failed,
            // ends following. A later read that fails keeps the version shown.
            if (!block && observingStatusStatistics_) return;
            // Stopping comes before the block runs, so the caller finds the query and the
            // statistics already cleared.
            stopFollowingObservingStatusStatisticsWithBlock(nullptr);
            completeUserProfileFollowing(block, false, error);
        });
}

// May be called when nothing is followed: it then resets empty members and still reports success.
// Clearing the query makes pending reads and events drop out, and the last statistics are
// forgotten as well.
void UserProfile::stopFollowingObservingStatusStatisticsWithBlock(ResultBlock block)
{
    if (observingStatusStatisticsLiveQueryClient_) {
        observingStatusStatisticsLiveQueryClient_->unsubscribe(observingStatusStatisticsLiveQuerySubscription_);
        observingStatusStatisticsLiveQueryClient_->disconnect();
    }
    observingStatusStatisticsLiveQuerySubscription_.reset();
    observingStatusStatisticsLiveQueryClient_.reset();
    observingStatusStatisticsQuery_.reset();
    observingStatusStatistics_.reset();
    completeUserProfileFollowing(block, true, nullptr);
}

void UserProfile::updateObservingStatusStatistics(cloud::Object::Ptr statistics)
{
    // Stored before the source is told, because the notification carries no value of its own.
    observingStatusStatistics_ = std::move(statistics);
    if (statusSource_) statusSource_->updateUIForObservingStatusStatistics();
}

}  // namespace app
