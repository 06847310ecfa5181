#include "View.h"

#include "Context.h"
#include "RunLoop.h"

#include <algorithm>

namespace ui {

void View::setBackgroundColor(const Color& color)
{
    background_ = color;
    setNeedsDisplay();
}

void View::setAlpha(double alpha)
{
    if (animation_) animation_->cancel();
    showAlpha(alpha);
}

void View::showAlpha(double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    alpha_ = alpha;
    setNeedsDisplay();
}

void View::animateAlpha(double target, double duration, double delay, AlphaAnimation::Completion completion)
{
    if (animation_) animation_->cancel();
    animation_ =
        std::make_unique<AlphaAnimation>(*this, std::clamp(target, 0.0, 1.0), duration, delay, std::move(completion));
}

void View::animationEnded(AlphaAnimation* animation)
{
    if (animation_.get() != animation) return;
    // Kept alive until its completion has run; the next animation may replace it meanwhile.
    std::unique_ptr<AlphaAnimation> ended = std::move(animation_);
    fnd::RunLoop::main().post([ended = std::shared_ptr<AlphaAnimation>(std::move(ended))] {});
}

void View::setNeedsDisplay()
{
    if (superview_) superview_->subviewNeedsDisplay(*this);
}

void View::subviewNeedsDisplay(View&)
{
    if (superview_) superview_->subviewNeedsDisplay(*this);
}

void View::drawRect(gfx::Context&, const Rect&) {}

void View::drawHierarchy(gfx::Context& context, double alpha)
{
    alpha *= alpha_;
    if (hidden_ || alpha <= 0) return;
    context.save();
    context.setAlpha(alpha);
    if (background_.a > 0) {
        context.setFillColor(background_);
        context.fillRect({0, 0, frame_.width, frame_.height});
    }
    const Rect b = bounds();
    drawRect(context, b);
    context.restore();
    for (View* subview : subviews_) {
        context.save();
        context.translate(subview->frame_.x, subview->frame_.y);
        subview->drawHierarchy(context, alpha);
        context.restore();
    }
}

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
    if (hidden_ || !interaction_ || alpha_ < 0.01 || !bounds().contains(point)) return nullptr;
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
