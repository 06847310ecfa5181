// The widget that shows a GL-drawn view tree: an OpenGL ES 3 drawing surface (a QOpenGLWidget,
// so that Qt widgets can lie over it and QWidget::grab pictures it) carrying a ui::Window whose
// root view draws into the widget's framebuffer object. Mouse (through MouseTouches), wheel and
// touch-screen events become the window's touches and scrolls; keys go on to the parent.
//
// A frame may be drawn whenever its view wants (from the run loop's display link): the surface
// binds the widget's framebuffer object, which Qt keeps between paints, and presenting asks Qt
// to show it. When Qt needs a picture the framebuffer does not hold (the first one, after a
// resize), onDraw is asked for a frame. Nothing ever draws into framebuffer 0.
#pragma once

#include "MouseTouches.h"
#include "Window.h"

#include <QOpenGLWidget>

#include <functional>
#include <memory>

namespace ui {

class GLWidget : public QOpenGLWidget {
public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    // The view host; its surface draws once the widget is initialised (isValid()).
    Window& window() { return *window_; }
    // Draws a frame into the surface when Qt needs one that the framebuffer does not hold.
    std::function<void()> onDraw;
    // Frames presented through the surface so far.
    int presentedFrames() const { return presented_; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Surface;
    void framePresented();
    void updateBounds();

    std::unique_ptr<Surface> surface_;
    std::unique_ptr<Window> window_;
    MouseTouches mouse_;
    bool painting_ = false;
    bool frameHeld_ = false;  // the framebuffer holds a frame drawn since Qt last made it
    int presented_ = 0;
};

}  // namespace ui
