/*
 * Applies the recogniser's fixed hold time and movement tolerance at construction, so callers
 * supply only the action.
 */
#include "ChartButtonGestureRecognizer.h"

namespace kit {

ChartButtonGestureRecognizer::ChartButtonGestureRecognizer(Action action)
    : ui::LongPressGestureRecognizer(std::move(action))
{
    commonInit();
}

void ChartButtonGestureRecognizer::commonInit()
{
    setMinimumPressDuration(kMinimumPressDuration);
    setAllowableMovement(kAllowableMovement);
}

}  // namespace kit
