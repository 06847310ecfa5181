#include "PinchGestureRecognizer.h"

namespace ui {

double PinchGestureRecognizer::Spread(const TouchEvent& event)
{
    const Touch* a = nullptr;
    const Touch* b = nullptr;
    for (const Touch& t : event.touches) {
        if (t.phase == TouchPhase::kEnded || t.phase == TouchPhase::kCancelled) continue;
        (a ? b : a) = &t;
        if (b) break;
    }
    return a && b ? Distance(a->location, b->location) : 0;
}

void PinchGestureRecognizer::touchesBegan(const TouchEvent& event)
{
    location_ = Centroid(event, &touches_);
    if (touches_ == 2) startSpread_ = Spread(event);
}

void PinchGestureRecognizer::touchesMoved(const TouchEvent& event)
{
    location_ = Centroid(event, &touches_);
    const double spread = Spread(event);
    if (touches_ != 2 || startSpread_ <= 0 || spread <= 0) return;
    scale_ = spread / startSpread_;
    setState(state() == GestureState::kPossible ? GestureState::kBegan : GestureState::kChanged);
}

void PinchGestureRecognizer::touchesEnded(const TouchEvent& event)
{
    Centroid(event, &touches_);
    if (touches_ < 2) {
        startSpread_ = 0;
        if (state() == GestureState::kBegan || state() == GestureState::kChanged) setState(GestureState::kEnded);
        scale_ = 1;
    }
}

}  // namespace ui
