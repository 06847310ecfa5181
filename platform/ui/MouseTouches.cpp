#include "MouseTouches.h"

#include "Window.h"

#include <algorithm>

namespace ui {

Point MouseTouches::secondFinger(Point p) const
{
    // Upward movement (a smaller y) widens the spread.
    const double spread = std::max(kMinimumSpread, kPinchSpread + (anchorY_ - p.y));
    return {p.x + spread, p.y};
}

void MouseTouches::press(Point p, int tapCount, bool pinch)
{
    if (down_) release(p);
    down_ = true;
    pinch_ = pinch;
    anchorY_ = p.y;
    window_.touchDown(kFinger, p, tapCount);
    if (pinch_) window_.touchDown(kSecondFinger, secondFinger(p), 1);
}

void MouseTouches::move(Point p)
{
    if (!down_) return;
    // Both fingers of a pinch in one event, so that each event's spread is the mouse's.
    if (pinch_)
        window_.touchesMove({{kFinger, p}, {kSecondFinger, secondFinger(p)}});
    else
        window_.touchMove(kFinger, p);
}

void MouseTouches::release(Point p)
{
    if (!down_) return;
    if (pinch_) window_.touchUp(kSecondFinger, secondFinger(p));
    window_.touchUp(kFinger, p);
    down_ = pinch_ = false;
}

}  // namespace ui
