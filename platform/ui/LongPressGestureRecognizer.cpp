/*
 * A single touch starts a one-shot timer whose firing turns the press into kBegan; later moves and
 * the lift then change, cancel or end the press, or merely stop the timer if it has not fired.
 */
#include "LongPressGestureRecognizer.h"

#include "Timer.h"

namespace ui {

// The timer's callback captures this, so it must not fire once the recogniser is gone.
LongPressGestureRecognizer::~LongPressGestureRecognizer() { cancelTimer(); }

void LongPressGestureRecognizer::cancelTimer()
{
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const TouchEvent& event)
{
    cancelTimer();
    location_ = Centroid(event, &touches_);
    if (touches_ != 1) return;
    timer_ = fnd::Timer::scheduledTimer(duration_, false, [this](fnd::Timer&) {
        timer_.reset();
        setState(GestureState::kBegan);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchEvent& event)
{
    // Moves leave location_ where the press began, so slow drift counts in full against the
    // tolerance.
    if (event.count() == 1 && Distance(event.touches[0].location, location_) <= tolerance_) {
        if (state() == GestureState::kBegan) setState(GestureState::kChanged);
        return;
    }
    cancelTimer();
    if (state() != GestureState::kPossible) setState(GestureState::kCancelled);
}

void LongPressGestureRecognizer::touchesEnded(const TouchEvent&)
{
    cancelTimer();
    if (state() != GestureState::kPossible) setState(GestureState::kEnded);
}

}  // namespace ui
