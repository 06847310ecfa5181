// The widget that shows a GL-drawn view tree: an OpenGL ES 3 context of its own (sharing GL
// objects with every other chart widget's) draws into a framebuffer object of the widget's pixel
// size, and each presented frame is read back once into an image that the widget paints like
// any other Qt widget. The window stays a plain raster window, so Qt composes the widgets that
// lie over the chart in software only where they are, and hands the window's pixels to the
// window system through its backing store (shared memory where the X server offers MIT-SHM)
// instead of compositing the whole window with GL and sending every frame through the socket.
// Mouse (through MouseTouches), wheel and touch-screen events become the window's touches and
// scrolls; keys go on to the parent.
//
// A frame may be drawn whenever its view wants (from the run loop's display link): the surface
// binds the widget's framebuffer object, which keeps its pixels between paints, and presenting
// reads the frame back and asks Qt to show it. When Qt needs a picture the framebuffer does not
// hold (the first one, after a resize), onDraw is asked for a frame. Nothing ever draws into
// framebuffer 0.
#pragma once

#include "MouseTouches.h"
#include "Window.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;

namespace ui {

class GLWidget : public QWidget {
    Q_OBJECT

public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    // The view host; its surface draws once the widget is initialised (isValid()).
    Window& window() { return *window_; }
    // Draws a frame into the surface when Qt needs one that the framebuffer does not hold.
    std::function<void()> onDraw;
    // Frames presented through the surface so far.
    int presentedFrames() const { return presented_; }
    // The count of presented frames when the frame last painted into the window was presented.
    int shownFrame() const { return shownFrame_; }

    // Whether the GL context has been made (at the first show).
    bool isValid() const;
    QOpenGLContext* context() const { return context_.get(); }
    // Makes the context current and binds the widget's framebuffer object, made at the widget's
    // pixel size when it has none of that size.
    void makeCurrent();
    void doneCurrent();
    unsigned defaultFramebufferObject() const { return framebuffer_; }
    // The frame the widget shows, rows top-down; a frame is drawn first when none is held.
    QImage grabFramebuffer();

signals:
    // A newly presented frame has been painted into the window and handed to the window system.
    void frameSwapped();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Surface;
    bool initialize();
    bool prepareFramebuffer();
    void releaseFramebuffer();
    void framePresented();
    void readFrame();
    void drawFrame();
    void updateBounds();
    void notifySwapped();
    int pixelWidth() const;
    int pixelHeight() const;

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    unsigned framebuffer_ = 0, color_ = 0, depthStencil_ = 0;
    int framebufferWidth_ = 0, framebufferHeight_ = 0;
    // The last presented frame, turned to rows top-down as the widget paints it, kept between
    // frames; the row that turning it passes through.
    QImage frame_;
    std::vector<unsigned char> flipRow_;
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<Window> window_;
    MouseTouches mouse_;
    bool painting_ = false;
    bool frameHeld_ = false;  // the framebuffer holds a frame drawn at its present size
    bool swapPending_ = false;
    int presented_ = 0;
    int shownFrame_ = -1;  // the presented frame last painted into the window
};

}  // namespace ui
