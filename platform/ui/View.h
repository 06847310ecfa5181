// A rectangle on screen with subviews. Touch events go to the frontmost visible view under the
// first finger that takes touches, and to the gesture recognisers attached to it.
#pragma once

#include "GestureRecognizer.h"
#include "TouchEvent.h"

#include <memory>
#include <vector>

namespace ui {

class View {
public:
    explicit View(Rect frame = {}) : frame_(frame) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& frame() const { return frame_; }
    // Bounds: the frame's size at origin (0, 0).
    Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
    // A new size lays the view out again.
    void setFrame(Rect frame);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool userInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool on) { interaction_ = on; }

    View* superview() const { return superview_; }
    const std::vector<View*>& subviews() const { return subviews_; }
    // Subviews are borrowed: their owner keeps them alive while they are attached.
    void addSubview(View* view);
    void removeFromSuperview();
    void addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer);
    const std::vector<std::unique_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // The frontmost view under point (in this view's coordinates) that takes touches.
    View* hitTest(Point point);
    // Point converted from this view's coordinates into the window's.
    Point convertToWindow(Point point) const;

    virtual void layoutSubviews() {}
    virtual void touchesBegan(const TouchEvent&) {}
    virtual void touchesMoved(const TouchEvent&) {}
    virtual void touchesEnded(const TouchEvent&) {}
    virtual void touchesCancelled(const TouchEvent&) {}

    // Hands an event (locations already in this view's coordinates) to the recognisers, then
    // to the view.
    void deliver(TouchPhase phase, const TouchEvent& event);
    // A wheel scroll: the first recogniser that takes it; false when none does.
    bool deliverScroll(double dy, double timestamp);

private:
    Rect frame_;
    bool hidden_ = false;
    bool interaction_ = true;
    View* superview_ = nullptr;
    std::vector<View*> subviews_;
    std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
};

}  // namespace ui
