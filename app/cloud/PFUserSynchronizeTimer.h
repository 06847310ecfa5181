// When the signed-in user's cloud records are synchronised: a repeating timer on the main run
// loop, every 60 s for a signed-up account and every 300 s for any other, whose tick asks the
// account to synchronise only when that interval has passed since the last synchronisation (so a
// synchronisation finished for another reason postpones the next one). The application delegate
// owns one, stops it in the background and restarts it after every log-in.
#pragma once

#include <Timer.h>

#include <functional>
#include <memory>

namespace app {

class PFUserSynchronizeTimer {
public:
    static constexpr double kSignedUpInterval = 60;
    static constexpr double kOtherInterval = 300;

    // synchronize: what a due tick does (the account's synchronizeCurrentUser by default).
    explicit PFUserSynchronizeTimer(std::function<void()> synchronize = {});
    ~PFUserSynchronizeTimer();
    PFUserSynchronizeTimer(const PFUserSynchronizeTimer&) = delete;
    PFUserSynchronizeTimer& operator=(const PFUserSynchronizeTimer&) = delete;

    void startPFUserSynchronizeTimer();
    void stopPFUserSynchronizeTimer();
    void restartPFUserSynchronizeTimer();
    // A tick of the given timer; ignored unless it is the current one.
    void synchronizePFUser(const fnd::Timer* timer);

    const std::shared_ptr<fnd::Timer>& pFUserSynchronizeTimer() const { return timer_; }
    double pFUserBackupFrequency() const { return frequency_; }
    double pFUserLastSynchronizeTime() const { return lastSynchronizeTime_; }
    void setPFUserLastSynchronizeTime(double seconds) { lastSynchronizeTime_ = seconds; }
    double pFUserLastSynchronizeDeletionsTime() const { return lastSynchronizeDeletionsTime_; }
    void setPFUserLastSynchronizeDeletionsTime(double seconds) { lastSynchronizeDeletionsTime_ = seconds; }

private:
    std::function<void()> synchronize_;
    std::shared_ptr<fnd::Timer> timer_;
    double frequency_ = kOtherInterval;
    double lastSynchronizeTime_ = 0;
    double lastSynchronizeDeletionsTime_ = 0;
};

}  // namespace app
