// The window host: a drawing surface (an SDL2 window with an OpenGL ES context, or a headless
// EGL surface when there is no display) and the root view that fills it. Mouse, wheel, keyboard
// and touch-screen events of the window become touch events and scrolls of the views; tests
// script the same entry points on the run loop's virtual clock.
//
// Mouse: the left button is one finger; with Shift held it is two fingers mirrored about the
// point where the button went down (a pinch). The wheel scrolls. Escape or Q closes the window.
#pragma once

#include "Surface.h"
#include "View.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ui {

class Window {
public:
    // A window of width x height points; with headless set, or when no window can be opened, a
    // headless surface of that many pixels. Null when neither can be made (reason in *error).
    static std::unique_ptr<Window> create(const std::string& title, int width, int height, bool headless,
                                          std::string* error = nullptr);
    ~Window();
    // Whether the session names a display to open windows on.
    static bool hasDisplay();

    pgl::Surface& surface() { return *surface_; }
    bool isHeadless() const { return headless_; }
    // Pixels per point of the surface.
    double scale() const;
    Rect bounds() const;

    // The root view is borrowed and resized to fill the window.
    void setRootView(View* view);
    View* rootView() const { return root_; }

    // Touches in window points; the time stamp is the main run loop's clock.
    void touchDown(int id, Point location, int tapCount = 1);
    void touchMove(int id, Point location);
    void touchUp(int id, Point location);
    void touchCancel();
    // Wheel: dy points, positive when the wheel turns toward the user.
    void scroll(double dy);

    // Reads the window system's events; false once the window was asked to close.
    bool pumpEvents();
    bool closeRequested() const { return closeRequested_; }
    void requestClose() { closeRequested_ = true; }
    // Runs the main run loop and the window's events until the window closes.
    void run();
    // Called for keys other than the close keys, with the SDL key code.
    std::function<void(int key)> onKey;

private:
    Window() = default;
    void dispatch(TouchPhase phase, int changedId);
    void layoutRoot();

    std::unique_ptr<pgl::Surface> surface_;
    bool headless_ = false;
    View* root_ = nullptr;
    View* target_ = nullptr;  // the view the current touches go to
    std::map<int, Touch> touches_;
    bool closeRequested_ = false;
    bool mouseDown_ = false;
    bool mousePinch_ = false;
    Point mouseAnchor_;
};

}  // namespace ui
