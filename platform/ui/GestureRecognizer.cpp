/*
 * Passes a recogniser's state changes to its action and averages the touches still down.
 */
#include "GestureRecognizer.h"

namespace ui {

void GestureRecognizer::setState(GestureState state)
{
    state_ = state;
    if (state != GestureState::kPossible && state != GestureState::kFailed && action_) action_(*this);
    // This runs after the action, so the action still reads kEnded or kCancelled while later
    // callers find kPossible again.
    if (state == GestureState::kEnded || state == GestureState::kCancelled || state == GestureState::kFailed)
        state_ = GestureState::kPossible;
}

Point GestureRecognizer::Centroid(const TouchEvent& event, int* count)
{
    Point sum;
    int n = 0;
    for (const Touch& t : event.touches) {
        if (t.phase == TouchPhase::kEnded || t.phase == TouchPhase::kCancelled) continue;
        sum.x += t.location.x;
        sum.y += t.location.y;
        ++n;
    }
    if (count) *count = n;
    // With no touch down the result stays (0, 0) instead of dividing by zero.
    if (n) sum = {sum.x / n, sum.y / n};
    return sum;
}

}  // namespace ui
