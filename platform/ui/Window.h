// The host of a view tree on a drawing surface: the root view fills the surface, and touches and
// wheel scrolls given to the window go to the views. A window is either headless (an EGL surface
// of a fixed size, for exported frames and tests) or carried by a widget that shows the surface
// (GLWidget), which sets its size and feeds it the toolkit's input. Tests script the same entry
// points on the run loop's virtual clock.
#pragma once

#include "Surface.h"
#include "View.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

class Window {
public:
    // A window over a headless surface of width x height pixels (one pixel a point); null when
    // no surface can be made, with the reason in *error.
    static std::unique_ptr<Window> createHeadless(int width, int height, std::string* error = nullptr);
    // A window over a surface that its host shows and sizes (setBounds); the surface is borrowed.
    explicit Window(pgl::Surface& surface);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    pgl::Surface& surface() { return *surface_; }
    bool isHeadless() const { return owned_ != nullptr; }
    // Pixels per point of the surface.
    double scale() const { return scale_; }
    Rect bounds() const { return bounds_; }
    // The host's size in points and its pixels per point; the root view is laid out anew.
    void setBounds(Rect bounds, double scale);

    // The root view is borrowed and resized to fill the window.
    void setRootView(View* view);
    View* rootView() const { return root_; }

    // Touches in window points; the time stamp is the main run loop's clock.
    void touchDown(int id, Point location, int tapCount = 1);
    void touchMove(int id, Point location);
    // Several fingers moving in one event, as a touch screen reports them.
    void touchesMove(const std::vector<std::pair<int, Point>>& moves);
    void touchUp(int id, Point location);
    void touchCancel();
    // Wheel: dy points, positive when the wheel turns toward the user.
    void scroll(double dy);
    // Whether a finger with this id is down.
    bool isTouching(int id) const { return touches_.count(id) != 0; }

private:
    Window(std::unique_ptr<pgl::Surface> surface, Rect bounds);
    // One event to the touched view; the fingers with the given ids are in phase, the others
    // stationary.
    void dispatch(TouchPhase phase, const std::vector<int>& changed);
    void layoutRoot();

    std::unique_ptr<pgl::Surface> owned_;
    pgl::Surface* surface_;
    Rect bounds_;
    double scale_ = 1;
    View* root_ = nullptr;
    View* target_ = nullptr;  // the view the current touches go to
    std::map<int, Touch> touches_;
};

}  // namespace ui
