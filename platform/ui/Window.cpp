#include "Window.h"

#include "HeadlessSurface.h"
#include "RunLoop.h"
#include "WindowSurface.h"

#include <SDL.h>

#include <cstdlib>

namespace ui {

namespace {
constexpr int kMouseTouch = 1000;
constexpr int kMouseMirrorTouch = 1001;
}  // namespace

std::unique_ptr<Window> Window::create(const std::string& title, int width, int height, bool headless,
                                       std::string* error)
{
    std::unique_ptr<Window> window(new Window);
    std::string why;
    if (!headless && !hasDisplay()) why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    if (!headless && hasDisplay()) {
        window->surface_ = pgl::WindowSurface::create(title, width, height, &why);
    }
    if (!window->surface_) {
        window->surface_ = pgl::HeadlessSurface::create(width, height, &why);
        window->headless_ = true;
    }
    if (!window->surface_) {
        if (error) *error = why;
        return nullptr;
    }
    if (error) *error = why;
    return window;
}

Window::~Window() = default;

bool Window::hasDisplay()
{
    // SDL would otherwise fall back to drivers that show nothing on a desktop (off-screen, dummy).
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

Rect Window::bounds() const
{
    if (!headless_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(static_cast<pgl::WindowSurface&>(*surface_).window(), &w, &h);
        return {0, 0, double(w), double(h)};
    }
    return {0, 0, double(surface_->width()), double(surface_->height())};
}

double Window::scale() const
{
    const Rect b = bounds();
    return b.width > 0 ? surface_->width() / b.width : 1.0;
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

void Window::dispatch(TouchPhase phase, int changedId)
{
    if (!root_) return;
    if (phase == TouchPhase::kBegan && touches_.size() == 1) {
        target_ = root_->hitTest(touches_.begin()->second.location);
    }
    if (!target_) return;
    TouchEvent event;
    event.timestamp = fnd::RunLoop::main().now();
    const Point origin = target_->convertToWindow({0, 0});
    for (auto& [id, touch] : touches_) {
        Touch t = touch;
        t.phase = id == changedId ? phase : TouchPhase::kStationary;
        t.location = {t.location.x - origin.x, t.location.y - origin.y};
        event.touches.push_back(t);
    }
    View* target = target_;
    if (phase == TouchPhase::kEnded || phase == TouchPhase::kCancelled) {
        touches_.erase(changedId);
        if (touches_.empty()) target_ = nullptr;
    }
    target->deliver(phase, event);
}

void Window::touchDown(int id, Point location, int tapCount)
{
    touches_[id] = Touch{id, location, TouchPhase::kBegan, tapCount};
    dispatch(TouchPhase::kBegan, id);
}

void Window::touchMove(int id, Point location)
{
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.location = location;
    dispatch(TouchPhase::kMoved, id);
}

void Window::touchUp(int id, Point location)
{
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    it->second.location = location;
    dispatch(TouchPhase::kEnded, id);
}

void Window::touchCancel()
{
    while (!touches_.empty()) dispatch(TouchPhase::kCancelled, touches_.begin()->first);
}

void Window::scroll(double dy)
{
    if (!root_) return;
    for (View* v = root_; v;) {
        if (v->deliverScroll(dy, fnd::RunLoop::main().now())) return;
        v = v->subviews().empty() ? nullptr : v->subviews().back();
    }
}

bool Window::pumpEvents()
{
    if (headless_) return !closeRequested_;
    SDL_Event e;
    const Rect b = bounds();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: closeRequested_ = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layoutRoot();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_q)
                closeRequested_ = true;
            else if (onKey)
                onKey(e.key.keysym.sym);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                const Point p{double(e.button.x), double(e.button.y)};
                mouseDown_ = true;
                mousePinch_ = (SDL_GetModState() & KMOD_SHIFT) != 0;
                mouseAnchor_ = p;
                touchDown(kMouseTouch, p, e.button.clicks);
                if (mousePinch_) touchDown(kMouseMirrorTouch, p, 1);
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseDown_ && e.motion.which != SDL_TOUCH_MOUSEID) {
                const Point p{double(e.motion.x), double(e.motion.y)};
                touchMove(kMouseTouch, p);
                if (mousePinch_) touchMove(kMouseMirrorTouch, {2 * mouseAnchor_.x - p.x, 2 * mouseAnchor_.y - p.y});
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                const Point p{double(e.button.x), double(e.button.y)};
                if (mousePinch_) touchUp(kMouseMirrorTouch, {2 * mouseAnchor_.x - p.x, 2 * mouseAnchor_.y - p.y});
                touchUp(kMouseTouch, p);
                mouseDown_ = mousePinch_ = false;
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Wheel toward the user (negative y in SDL) scrolls content down: a positive dy.
            const int sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            scroll(-sign * e.wheel.y * 10.0);
            break;
        }
        case SDL_FINGERDOWN: touchDown(int(e.tfinger.fingerId), {e.tfinger.x * b.width, e.tfinger.y * b.height}); break;
        case SDL_FINGERMOTION:
            touchMove(int(e.tfinger.fingerId), {e.tfinger.x * b.width, e.tfinger.y * b.height});
            break;
        case SDL_FINGERUP: touchUp(int(e.tfinger.fingerId), {e.tfinger.x * b.width, e.tfinger.y * b.height}); break;
        default: break;
        }
    }
    return !closeRequested_;
}

void Window::run()
{
    fnd::RunLoop& loop = fnd::RunLoop::main();
    while (pumpEvents()) loop.runOnce(0.004);
}

}  // namespace ui
