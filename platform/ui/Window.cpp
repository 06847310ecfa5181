#include "Window.h"

#include "HeadlessSurface.h"
#include "RunLoop.h"

#include <algorithm>

namespace ui {

std::unique_ptr<Window> Window::createHeadless(int width, int height, std::string* error)
{
    std::unique_ptr<pgl::Surface> surface = pgl::HeadlessSurface::create(width, height, error);
    if (!surface) return nullptr;
    return std::unique_ptr<Window>(new Window(std::move(surface), {0, 0, double(width), double(height)}));
}

Window::Window(std::unique_ptr<pgl::Surface> surface, Rect bounds)
    : owned_(std::move(surface)), surface_(owned_.get()), bounds_(bounds)
{}

Window::Window(pgl::Surface& surface) : surface_(&surface) {}

Window::~Window() = default;

void Window::setBounds(Rect bounds, double scale)
{
    bounds_ = bounds;
    scale_ = scale > 0 ? scale : 1;
    layoutRoot();
}

void Window::setRootView(View* view)
{
    root_ = view;
    layoutRoot();
}

void Window::layoutRoot()
{
    if (root_) root_->setFrame(bounds());
}

void Window::dispatch(TouchPhase phase, const std::vector<int>& changed)
{
    if (!root_) return;
    if (phase == TouchPhase::kBegan && touches_.size() == 1) {
        target_ = root_->hitTest(touches_.begin()->second.location);
    }
    if (!target_) return;
    auto isChanged = [&changed](int id) { return std::find(changed.begin(), changed.end(), id) != changed.end(); };
    TouchEvent event;
    event.timestamp = fnd::RunLoop::main().now();
    const Point origin = target_->convertToWindow({0, 0});
    for (auto& [id, touch] : touches_) {
        Touch t = touch;
        t.phase = isChanged(id) ? phase : TouchPhase::kStationary;
        t.location = {t.location.x - origin.x, t.location.y - origin.y};
        event.touches.push_back(t);
    }
    View* target = target_;
    if (phase == TouchPhase::kEnded || phase == TouchPhase::kCancelled) {
        for (int id : changed) touches_.erase(id);
        if (touches_.empty()) target_ = nullptr;
    }
    target->deliver(phase, event);
}

void Window::touchDown(int id, Point location, int tapCount)
{
    touches_[id] = Touch{id, location, TouchPhase::kBegan, tapCount};
    dispatch(TouchPhase::kBegan, {id});
}

void Window::touchMove(int id, Point location)
{
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.location = location;
    dispatch(TouchPhase::kMoved, {id});
}

void Window::touchesMove(const std::vector<std::pair<int, Point>>& moves)
{
    std::vector<int> moved;
    for (const auto& [id, location] : moves) {
        auto it = touches_.find(id);
        if (it == touches_.end()) continue;
        it->second.location = location;
        moved.push_back(id);
    }
    if (!moved.empty()) dispatch(TouchPhase::kMoved, moved);
}

void Window::touchUp(int id, Point location)
{
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.location = location;
    dispatch(TouchPhase::kEnded, {id});
}

void Window::touchCancel()
{
    while (!touches_.empty()) dispatch(TouchPhase::kCancelled, {touches_.begin()->first});
}

void Window::scroll(double dy)
{
    if (!root_) return;
    for (View* v = root_; v;) {
        if (v->deliverScroll(dy, fnd::RunLoop::main().now())) return;
        v = v->subviews().empty() ? nullptr : v->subviews().back();
    }
}

}  // namespace ui
