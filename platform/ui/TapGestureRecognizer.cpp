#include "TapGestureRecognizer.h"

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchEvent& event)
{
    location_ = Centroid(event, &touches_);
    possible_ = event.count() == 1;
}

void TapGestureRecognizer::touchesMoved(const TouchEvent& event)
{
    if (event.count() != 1 || Distance(event.touches[0].location, location_) > kTolerance) possible_ = false;
}

void TapGestureRecognizer::touchesEnded(const TouchEvent& event)
{
    if (possible_ && event.count() == 1 && Distance(event.touches[0].location, location_) <= kTolerance)
        setState(GestureState::kEnded);
    possible_ = false;
}

}  // namespace ui
