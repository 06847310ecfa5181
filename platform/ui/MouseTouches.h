// The mouse as fingers on a window. The left button is one finger. With Shift held when it goes
// down, it is the two fingers of a pinch: the second finger starts kPinchSpread points to the
// right of the first, and the vertical movement sets their spread, so that moving the mouse up
// spreads them (as a pinch outwards, which narrows the field) and moving it down brings them
// together (which widens it); moving sideways only carries both along.
#pragma once

#include "Geometry.h"

namespace ui {

class Window;

class MouseTouches {
public:
    static constexpr int kFinger = 1000;
    static constexpr int kSecondFinger = 1001;
    static constexpr double kPinchSpread = 100;
    static constexpr double kMinimumSpread = 10;

    explicit MouseTouches(Window& window) : window_(window) {}

    // The button went down at p (window points); tapCount 2 for the second click of a double click.
    void press(Point p, int tapCount, bool pinch);
    void move(Point p);
    void release(Point p);
    bool isDown() const { return down_; }

private:
    Point secondFinger(Point p) const;

    Window& window_;
    bool down_ = false;
    bool pinch_ = false;
    double anchorY_ = 0;
};

}  // namespace ui
