#include "PanGestureRecognizer.h"

#include "Timer.h"

namespace ui {

PanGestureRecognizer::~PanGestureRecognizer()
{
    if (scrollEnd_) scrollEnd_->invalidate();
}

void PanGestureRecognizer::touchesBegan(const TouchEvent& event)
{
    if (state() != GestureState::kPossible) return;
    start_ = Centroid(event, &touches_);
    translation_ = {};
}

void PanGestureRecognizer::touchesMoved(const TouchEvent& event)
{
    location_ = Centroid(event, &touches_);
    translation_ = {location_.x - start_.x, location_.y - start_.y};
    if (state() == GestureState::kPossible) {
        if (Distance(location_, start_) >= kMinimumDistance) setState(GestureState::kBegan);
    } else {
        setState(GestureState::kChanged);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchEvent& event)
{
    int left = 0;
    Centroid(event, &left);
    if (left > 0) return;
    if (state() == GestureState::kBegan || state() == GestureState::kChanged) setState(GestureState::kEnded);
}

bool PanGestureRecognizer::scrollWheel(double dy, double)
{
    touches_ = 0;
    if (state() == GestureState::kPossible) {
        translation_ = {0, dy};
        setState(GestureState::kBegan);
    } else {
        translation_.y += dy;
        setState(GestureState::kChanged);
    }
    if (scrollEnd_) scrollEnd_->invalidate();
    scrollEnd_ = fnd::Timer::scheduledTimer(kScrollEndDelay, false, [this](fnd::Timer&) {
        scrollEnd_.reset();
        if (state() != GestureState::kPossible) setState(GestureState::kEnded);
    });
    return true;
}

}  // namespace ui
