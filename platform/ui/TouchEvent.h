// One touch event: every finger on the view with its phase, and the event's time stamp.
#pragma once

#include "Geometry.h"

#include <vector>

namespace ui {

enum class TouchPhase { kBegan, kMoved, kStationary, kEnded, kCancelled };

struct Touch {
    int id = 0;
    Point location;  // in the view's points
    TouchPhase phase = TouchPhase::kBegan;
    int tapCount = 1;
};

struct TouchEvent {
    std::vector<Touch> touches;  // all touches of the event, the changing ones included
    double timestamp = 0;  // seconds on the run loop clock

    // The first touch in the given phase, or null.
    const Touch* first(TouchPhase phase) const
    {
        for (const Touch& t : touches)
            if (t.phase == phase) return &t;
        return nullptr;
    }
    int count() const { return static_cast<int>(touches.size()); }
};

}  // namespace ui
