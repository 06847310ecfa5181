// A gesture recogniser attached to a view: it sees the view's touch events (and, for pans, the
// wheel) and calls its action as its state changes.
#pragma once

#include "TouchEvent.h"

#include <functional>

namespace ui {

class View;

// Points of scroll for one notch of a mouse wheel (120 eighths of a degree); a trackpad scrolls
// fractions of it.
constexpr double kPointsPerWheelNotch = 10;

enum class GestureState { kPossible, kBegan, kChanged, kEnded, kCancelled, kFailed };

class GestureRecognizer {
public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action) : action_(std::move(action)) {}
    virtual ~GestureRecognizer() = default;

    GestureState state() const { return state_; }
    // Touches the recogniser currently tracks (0 for a wheel scroll).
    int numberOfTouches() const { return touches_; }
    Point location() const { return location_; }
    View* view() const { return view_; }

    virtual void touchesBegan(const TouchEvent&) {}
    virtual void touchesMoved(const TouchEvent&) {}
    virtual void touchesEnded(const TouchEvent&) {}
    // Wheel scroll of dy points (positive: content moves down); only pans answer.
    virtual bool scrollWheel(double /*dy*/, double /*timestamp*/) { return false; }

protected:
    friend class View;
    void setState(GestureState state);
    void reset() { state_ = GestureState::kPossible; }
    // Centroid of the touches still down.
    static Point Centroid(const TouchEvent& event, int* count);

    View* view_ = nullptr;
    int touches_ = 0;
    Point location_;

private:
    Action action_;
    GestureState state_ = GestureState::kPossible;
};

}  // namespace ui
