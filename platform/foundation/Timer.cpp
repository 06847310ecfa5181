/*
 * Creates timers, registers them with a run loop and lets callers stop, fire or move them. The
 * loop decides when a timer is due; valid_ and fireDate_ are shared with it and accessed here
 * under its mutex. A timer holds a plain pointer to its loop, so the loop must outlive calls made
 * on the timer.
 */
#include "Timer.h"

#include "RunLoop.h"

#include <algorithm>

namespace fnd {

namespace {
// A repeating timer needs a positive period; shorter requests are raised to this.
constexpr double kMinimumRepeatInterval = 1e-4;
}  // namespace

Timer::Timer(RunLoop& loop, double interval, bool repeats, Callback callback)
    : loop_(&loop),
      interval_(repeats ? std::max(interval, kMinimumRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      callback_(std::move(callback))
{}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Callback callback)
{
    return scheduledTimer(interval, repeats, std::move(callback), RunLoop::main());
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Callback callback, RunLoop& loop)
{
    auto timer = std::make_shared<Timer>(loop, interval, repeats, std::move(callback));
    loop.addTimer(timer);
    return timer;
}

void Timer::invalidate() { loop_->removeTimer(this); }

bool Timer::isValid() const
{
    std::lock_guard lock(loop_->mutex_);
    return valid_;
}

void Timer::fire()
{
    if (!isValid()) return;
    // Invalidating lets the loop drop its reference, so this one keeps the timer alive until the
    // callback returns.
    auto self = shared_from_this();
    if (!repeats_) invalidate();
    callback_(*this);
}

double Timer::fireDate() const
{
    std::lock_guard lock(loop_->mutex_);
    return fireDate_;
}

void Timer::setFireDate(double loopTime)
{
    {
        std::lock_guard lock(loop_->mutex_);
        fireDate_ = loopTime;
    }
    // A sleeping loop has to work out its wait again, as the new date may be earlier.
    loop_->wakeUp();
}

}  // namespace fnd
