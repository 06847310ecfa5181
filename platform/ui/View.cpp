#include "View.h"

#include <algorithm>

namespace ui {

void View::setFrame(Rect frame)
{
    const bool resized = frame.width != frame_.width || frame.height != frame_.height;
    frame_ = frame;
    if (resized) layoutSubviews();
}

void View::addSubview(View* view)
{
    if (!view || view == this) return;
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(view);
}

void View::removeFromSuperview()
{
    if (!superview_) return;
    auto& list = superview_->subviews_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    superview_ = nullptr;
}

void View::addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer)
{
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

View* View::hitTest(Point point)
{
    if (hidden_ || !interaction_ || !bounds().contains(point)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const Rect& f = (*it)->frame_;
        if (View* hit = (*it)->hitTest({point.x - f.x, point.y - f.y})) return hit;
    }
    return this;
}

Point View::convertToWindow(Point point) const
{
    for (const View* v = this; v; v = v->superview_) {
        point.x += v->frame_.x;
        point.y += v->frame_.y;
    }
    return point;
}

void View::deliver(TouchPhase phase, const TouchEvent& event)
{
    for (auto& r : recognizers_) {
        switch (phase) {
        case TouchPhase::kBegan: r->touchesBegan(event); break;
        case TouchPhase::kMoved: r->touchesMoved(event); break;
        default: r->touchesEnded(event); break;
        }
    }
    switch (phase) {
    case TouchPhase::kBegan: touchesBegan(event); break;
    case TouchPhase::kMoved: touchesMoved(event); break;
    case TouchPhase::kEnded: touchesEnded(event); break;
    default: touchesCancelled(event); break;
    }
}

bool View::deliverScroll(double dy, double timestamp)
{
    for (auto& r : recognizers_)
        if (r->scrollWheel(dy, timestamp)) return true;
    return false;
}

}  // namespace ui
