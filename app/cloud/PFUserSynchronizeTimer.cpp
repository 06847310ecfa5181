/*
 * Runs the repeating synchronisation timer and the steps that lead to it. A local load leads to
 * the server attempt, which passes its checks, logs in and, through the log-in hook's completion,
 * restarts the timer. Ticks compare the main loop's date with a last-synchronisation time that is
 * set from outside through the setter. Data events call the interface hooks and rewrite the
 * summary in the shared defaults.
 */
#include "PFUserSynchronizeTimer.h"

#include "OrbitraUserAccount.h"
#include "UserProfile.h"
#include "ZNPFObjectClass.h"

#include <AppGroup.h>
#include <RunLoop.h>
#include <User.h>
#include <UserDefaults.h>

namespace app {

// The default action captures the profile by reference, so the profile must outlive this object.
PFUserSynchronizeTimer::PFUserSynchronizeTimer(UserProfile& profile, std::function<void()> synchronize)
    : profile_(profile), synchronize_(synchronize ? std::move(synchronize) : [&profile] {
          OrbitraUserAccount::synchronizeCurrentUser(profile);
      })
{}

PFUserSynchronizeTimer::~PFUserSynchronizeTimer() { stopPFUserSynchronizeTimer(); }

void PFUserSynchronizeTimer::startPFUserSynchronizeTimer()
{
    cloud::User::Ptr user = cloud::User::currentUser();
    // Set even when a timer is already running: the due check then uses the new value, while the
    // running timer keeps the interval it was created with. Changing both takes a restart.
    frequency_ = OrbitraUserAccount::isSignedUp(user.get()) ? kSignedUpInterval : kOtherInterval;
    if (timer_) return;
    timer_ = fnd::Timer::scheduledTimer(frequency_, true, [this](fnd::Timer& timer) { synchronizePFUser(&timer); });
}

void PFUserSynchronizeTimer::stopPFUserSynchronizeTimer()
{
    if (!timer_) return;
    // The timer's block holds a bare pointer to this object, so the timer is invalidated before it
    // is released, also on destruction.
    timer_->invalidate();
    timer_.reset();
}

void PFUserSynchronizeTimer::restartPFUserSynchronizeTimer()
{
    stopPFUserSynchronizeTimer();
    startPFUserSynchronizeTimer();
}

void PFUserSynchronizeTimer::synchronizePFUser(const fnd::Timer* timer)
{
    // After a stop timer_ is null, so a late tick of an old timer matches nothing and is dropped.
    if (!timer || timer != timer_.get()) return;
    // Strictly later: with a 60 s interval and a last synchronisation at 1000, a tick at 1060 does
    // nothing and one at 1061 synchronises. The time is not advanced here, so until the setter is
    // called every later tick is due as well.
    if (fnd::RunLoop::main().date() > lastSynchronizeTime_ + frequency_) synchronize_();
}

void PFUserSynchronizeTimer::synchronizePFUserLocallyOnStartup()
{
    // The load may finish after this object went: it then does nothing.
    std::weak_ptr<int> alive = alive_;
    profile_.loadLocalDataIfItExists([this, alive](bool loaded, const fnd::Error*) {
        if (alive.expired()) return;
        if (loaded && hooks_.directoryChanged) hooks_.directoryChanged();
        // Tried even when nothing was loaded, since a user known to have no data also qualifies.
        synchronizePFUserWithServer();
    });
}

void PFUserSynchronizeTimer::synchronizePFUserWithServer()
{
    if (hooks_.isCloudConfigured && !hooks_.isCloudConfigured()) return;
    // A running timer means this stage is already past, so repeated calls do nothing until the
    // timer is stopped.
    if (timer_ || !profile_.parseServerConnectionUpdated()) return;
    if (!profile_.isLoadedForCurrentUser() && !profile_.currentUserHasNoData()) return;
    std::weak_ptr<int> alive = alive_;
    auto restart = [this, alive] {
        if (!alive.expired()) restartPFUserSynchronizeTimer();
    };
    if (hooks_.autoLogin) {
        hooks_.autoLogin(restart);
    } else {
        // This path takes no completion, so the restart block above is not used.
        OrbitraUserAccount::autoLogin(profile_);
    }
    // Asked for without waiting for the log-in to complete.
    if (hooks_.updateCurrentConfigFromRemote) hooks_.updateCurrentConfigFromRemote();
}

std::vector<std::string> PFUserSynchronizeTimer::listenedKeys()
{
    return {"observingListsComplete", UserProfile::kSettingsFilesKey, UserProfile::kDataLoadFinished,
            UserProfile::kDataFetchFinished};
}

void PFUserSynchronizeTimer::dataUpdatedWithEventKey(const std::string& key)
{
    if (key == UserProfile::kDataLoadFinished) {
        if (hooks_.directoryChanged) hooks_.directoryChanged();
        writePFUserSummaryToSharedUserDefaults();
    } else if (key == UserProfile::kDataFetchFinished) {
        if (hooks_.updateUIForRelayoState) hooks_.updateUIForRelayoState();
        if (hooks_.updateUIForObservingStatusStatistics) hooks_.updateUIForObservingStatusStatistics();
    }
}

const std::vector<std::string>& PFUserSynchronizeTimer::parseTypesToSummarize()
{
    static const std::vector<std::string> types = {
        "SavedSettings",  "EquipmentSettings", "ObservingList",        "ObservingSite", "ObservingSession",
        "SkyObjectImage", "ImagingSchedule",   "SkyObjectObservation", "FOVIndicator",  "Equipment"};
    return types;
}

void PFUserSynchronizeTimer::writePFUserSummaryToSharedUserDefaults()
{
    // The suite of the one application group, where the widget document goes too.
    fnd::UserDefaults* shared = fnd::AppGroup::suite();
    if (!shared) return;
    nlohmann::json summaries = shared->objectForKey(kSummariesKey);
    // A missing or malformed value is replaced by an empty object, so that the entry can be added
    // by key.
    if (!summaries.is_object()) summaries = nlohmann::json::object();
    nlohmann::json summary = {{"email", ""}, {"isVerified", false}};
    cloud::User::Ptr user = cloud::User::currentUser();
    if (OrbitraUserAccount::isSignedUp(user.get())) {
        summary["email"] = user->email();
        summary["isVerified"] = OrbitraUserAccount::isVerified(user.get());
    }
    nlohmann::json counts = nlohmann::json::object();
    for (const std::string& className : parseTypesToSummarize()) {
        // A skipped class is absent from the counts, which differs from a count of zero.
        if (!ZNPFObjectClass::isRegistered(className)) continue;
        const ZNPFObjectClass& recordClass = ZNPFObjectClass::named(className);
        counts[UserProfile::displayNameForClass(className)] = recordClass.arrayForUserProfile(profile_).size();
    }
    summary["parseDataSummary"] = counts;
    // Replaces this application's entry only; the whole object was read first so that the others
    // are written back with it.
    summaries[kBundleIdentifier] = summary;
    shared->setObject(kSummariesKey, summaries);
    shared->synchronize();
}

}  // namespace app
