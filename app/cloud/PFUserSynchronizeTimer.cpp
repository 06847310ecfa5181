#include "PFUserSynchronizeTimer.h"

#include "OrbitraUserAccount.h"

#include <RunLoop.h>

namespace app {

PFUserSynchronizeTimer::PFUserSynchronizeTimer(std::function<void()> synchronize)
    : synchronize_(synchronize ? std::move(synchronize) : [] { OrbitraUserAccount::synchronizeCurrentUser(); })
{}

PFUserSynchronizeTimer::~PFUserSynchronizeTimer() { stopPFUserSynchronizeTimer(); }

void PFUserSynchronizeTimer::startPFUserSynchronizeTimer()
{
    cloud::User::Ptr user = cloud::User::currentUser();
    frequency_ = OrbitraUserAccount::isSignedUp(user.get()) ? kSignedUpInterval : kOtherInterval;
    if (timer_) return;
    timer_ = fnd::Timer::scheduledTimer(frequency_, true, [this](fnd::Timer& timer) { synchronizePFUser(&timer); });
}

void PFUserSynchronizeTimer::stopPFUserSynchronizeTimer()
{
    if (!timer_) return;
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
    if (!timer || timer != timer_.get()) return;
    if (fnd::RunLoop::main().date() > lastSynchronizeTime_ + frequency_) synchronize_();
}

}  // namespace app
