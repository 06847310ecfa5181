// When the signed-in user's cloud records are synchronised: a repeating timer on the main run
// loop, every 60 s for a signed-up account and every 300 s for any other, whose tick asks the
// account to synchronise only when that interval has passed since the last synchronisation (so a
// synchronisation finished for another reason postpones the next one). The application delegate
// owns one, stops it in the background and restarts it after every log-in.
//
// Around the timer, the delegate's cloud timing: the local load at launch and on each return to
// the foreground, the attempt to reach the server (log in, fetch the remote configuration) once
// the server check answered and the user's data are known, the reactions to the profile's data
// events, and the summary of the user's cloud data in the defaults shared with the widget.
#pragma once

#include "PFObjectUpdateListener.h"

#include <Timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class UserProfile;

class PFUserSynchronizeTimer : public PFObjectUpdateListener {
public:
    // What the delegate's cloud timing reaches outside the cloud layer; each may be empty.
    struct Hooks {
        std::function<bool()> isCloudConfigured;
        std::function<void()> directoryChanged;
        std::function<void()> updateUIForRelayoState;
        std::function<void()> updateUIForObservingStatusStatistics;
        std::function<void()> updateCurrentConfigFromRemote;
        // Log in (the account's autoLogin by default), then call the block.
        std::function<void(std::function<void()> done)> autoLogin;
    };
    // The summary in the shared defaults: under this key, by application identifier.
    static constexpr const char* kSummariesKey = "VLParseDataSummaries";
    static constexpr const char* kBundleIdentifier = "com.vantorel.zenithara";

    static constexpr double kSignedUpInterval = 60;
    static constexpr double kOtherInterval = 300;

    // Synchronises the given profile; synchronize: what a due tick does (the account's
    // synchronizeCurrentUser by default).
    explicit PFUserSynchronizeTimer(UserProfile& profile, std::function<void()> synchronize = {});
    ~PFUserSynchronizeTimer() override;
    PFUserSynchronizeTimer(const PFUserSynchronizeTimer&) = delete;
    PFUserSynchronizeTimer& operator=(const PFUserSynchronizeTimer&) = delete;

    void startPFUserSynchronizeTimer();
    void stopPFUserSynchronizeTimer();
    void restartPFUserSynchronizeTimer();
    // A tick of the given timer; ignored unless it is the current one.
    void synchronizePFUser(const fnd::Timer* timer);

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The local load; when it brings data the documents folder is scanned; then the server.
    void synchronizePFUserLocallyOnStartup();
    // Logs in and fetches the remote configuration, only when the client is configured, no timer
    // runs, the server check answered and the user's data are loaded or known to be empty.
    void synchronizePFUserWithServer();
    // "DATA_LOAD_FINISHED": scan the documents folder and write the summary; "DATA_FETCH_FINISHED":
    // refresh the chart's sharing controls and statistics.
    void dataUpdatedWithEventKey(const std::string& key) override;
    // The keys the delegate listens to.
    static std::vector<std::string> listenedKeys();
    // The e-mail and verification of a signed-up user and the number of records per summarised
    // class, under this application's identifier; other applications' summaries are kept.
    void writePFUserSummaryToSharedUserDefaults();
    // The record classes the summary counts (cloud class names; unregistered ones are skipped).
    static const std::vector<std::string>& parseTypesToSummarize();

    const std::shared_ptr<fnd::Timer>& pFUserSynchronizeTimer() const { return timer_; }
    double pFUserBackupFrequency() const { return frequency_; }
    double pFUserLastSynchronizeTime() const { return lastSynchronizeTime_; }
    void setPFUserLastSynchronizeTime(double seconds) { lastSynchronizeTime_ = seconds; }
    double pFUserLastSynchronizeDeletionsTime() const { return lastSynchronizeDeletionsTime_; }
    void setPFUserLastSynchronizeDeletionsTime(double seconds) { lastSynchronizeDeletionsTime_ = seconds; }

private:
    UserProfile& profile_;
    Hooks hooks_;
    std::function<void()> synchronize_;
    std::shared_ptr<fnd::Timer> timer_;
    double frequency_ = kOtherInterval;
    double lastSynchronizeTime_ = 0;
    double lastSynchronizeDeletionsTime_ = 0;
    // Completions that outlive this object find it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace app
