#include "AlphaAnimation.h"

#include "RunLoop.h"
#include "Timer.h"
#include "View.h"

#include <algorithm>

namespace ui {

AlphaAnimation::AlphaAnimation(View& view, double target, double duration, double delay, Completion completion)
    : view_(view), target_(target), duration_(duration), completion_(std::move(completion))
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    start_ = loop.now() + std::max(0.0, delay);
    timer_ = fnd::Timer::scheduledTimer(loop.refreshInterval(), true, [this](fnd::Timer&) { step(); });
}

AlphaAnimation::~AlphaAnimation()
{
    if (timer_) timer_->invalidate();
}

void AlphaAnimation::step()
{
    const double t = fnd::RunLoop::main().now() - start_;
    if (t < 0) return;
    if (!started_) {
        // The animation starts from what the view shows at its start, not when it was asked for.
        started_ = true;
        from_ = view_.alpha();
    }
    const double f = duration_ > 0 ? std::min(1.0, t / duration_) : 1.0;
    view_.showAlpha(from_ + (target_ - from_) * f);
    if (f >= 1) finish(true);
}

void AlphaAnimation::cancel() { finish(false); }

void AlphaAnimation::finish(bool finished)
{
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    // The completion may start a new animation of the view, which destroys this one: call a copy.
    Completion completion = std::move(completion_);
    view_.animationEnded(this);
    if (completion) completion(finished);
}

}  // namespace ui
