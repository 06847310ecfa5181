// A rectangle on screen with subviews. Touch events go to the frontmost visible view under the
// first finger that takes touches, and to the gesture recognisers attached to it.
//
// Views paint themselves through a 2-D context (drawRect) over their background colour; a
// view tree is drawn into a bitmap with drawHierarchy, each view at its alpha. A repaint request
// travels up the tree, so that the view that shows the tree (a window's surface) can show it.
#pragma once

#include "AlphaAnimation.h"
#include "Color.h"
#include "GestureRecognizer.h"
#include "TouchEvent.h"

#include <memory>
#include <vector>

namespace gfx {
class Context;
}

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

    // Painting. The background fills the bounds before drawRect; clear by default.
    const Color& backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& color);
    // The alpha the view is shown with now (also in the middle of an animation), 0..1. Setting
    // it stops a running alpha animation. A view below alpha 0.01 takes no touches.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    // Moves the alpha to target over duration seconds after delay, from the alpha shown when the
    // animation starts; a running one is replaced (its completion gets false).
    void animateAlpha(double target, double duration, double delay = 0,
                      AlphaAnimation::Completion completion = nullptr);
    bool alphaAnimating() const { return animation_ != nullptr; }
    // Asks for a repaint of this view; the request travels up to the view that shows the tree.
    virtual void setNeedsDisplay();
    // Paints the view's content in its own coordinates (points); nothing by default.
    virtual void drawRect(gfx::Context& context, const Rect& rect);
    // The part of the bounds the view paints; the whole bounds by default.
    virtual Rect paintedRect() const { return bounds(); }
    // Draws the view and its subviews at the context's current transform (this view's origin at
    // the current origin), each at its alpha; hidden views and their subviews are skipped.
    void drawHierarchy(gfx::Context& context, double alpha = 1);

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
    // A subview asked for a repaint; passed on up by default.
    virtual void subviewNeedsDisplay(View& subview);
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
    friend class AlphaAnimation;
    // Steps of an animation: the shown alpha changes without stopping the animation.
    void showAlpha(double alpha);
    void animationEnded(AlphaAnimation* animation);

    Rect frame_;
    Color background_ = Color::clear();
    double alpha_ = 1;
    std::unique_ptr<AlphaAnimation> animation_;
    bool hidden_ = false;
    bool interaction_ = true;
    View* superview_ = nullptr;
    std::vector<View*> subviews_;
    std::vector<std::unique_ptr<GestureRecognizer>> recognizers_;
};

}  // namespace ui
