#include "LocalNetworkPrivacy.h"

#include "Timer.h"

LocalNetworkPrivacy::LocalNetworkPrivacy() : service_("local.", "_lnp._tcp.", "LocalNetworkPrivacy", 1100) {}

LocalNetworkPrivacy::~LocalNetworkPrivacy()
{
    // The timer's callback points at this probe: it must not outlive it.
    if (timer_) timer_->invalidate();
    service_.setDelegate(nullptr);
    service_.stop();
}

void LocalNetworkPrivacy::checkAccessStateWithCompletion(std::function<void(bool granted)> completion)
{
    completion_ = std::move(completion);
    if (timer_) timer_->invalidate();
    timer_ = fnd::Timer::scheduledTimer(2.0, true, [this](fnd::Timer&) { tick(); });
}

void LocalNetworkPrivacy::tick()
{
    if (!isApplicationActive()) return;
    if (publishing_) {
        // The publication was asked for a whole tick ago and is still not confirmed.
        finish(false);
        return;
    }
    publishing_ = true;
    service_.setDelegate(this);
    service_.publish();
}

void LocalNetworkPrivacy::netServiceDidPublish(fnd::NetService&) { finish(true); }

void LocalNetworkPrivacy::finish(bool granted)
{
    if (timer_) timer_->invalidate();
    timer_.reset();
    // The question is over: a later one publishes afresh instead of finding this one pending.
    publishing_ = false;
    service_.stop();
    // One answer per question: a confirmation that arrives after the verdict changes nothing.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion) completion(granted);
}
