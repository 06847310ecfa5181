// The widget that shows a GL-drawn view tree: an OpenGL ES 3 context of its own (sharing GL
// objects with every other chart widget's) draws into a framebuffer object of the widget's pixel
// size, and each presented frame is read back once when the widget is painted, straight into the
// window's backing store where the widget paints into it (else into an image that the widget
// paints like any other Qt widget). The window stays a plain raster window, so Qt composes the
// widgets that lie over the chart in software only where they are, and hands the window's pixels
// to the window system through its backing store (shared memory where the X server offers
// MIT-SHM) instead of compositing the whole window with GL and sending every frame through the
// socket.
// Mouse (through MouseTouches), wheel and touch-screen events become the window's touches and
// scrolls; keys go on to the parent.
//
// A frame may be drawn whenever its view wants (from the run loop's display link): the surface
// binds the widget's framebuffer object, which keeps its pixels between paints, and presenting
// asks Qt to show it. When Qt needs a picture the framebuffer does not hold (the first one, after
// a resize), onDraw is asked for a frame. Nothing ever draws into framebuffer 0.
//
// That read-back suits a software rasterizer, where a window composed with GL is far slower than
// a raster one; on a hardware GL it costs a transfer of the whole frame every time. There the
// frame is shown without read-back instead: a QOpenGLWidget laid over the whole widget, whose
// context shares the chart's renderbuffers, copies the frame on the GPU and Qt composes it into
// the window with the widgets over the chart. The user default "ChartPresentation" and the
// environment variable ZENITHARA_CHART_PRESENT (either "gl" or "raster", the environment
// winning) force one way; otherwise the context's renderer chooses.
#pragma once

#include "MouseTouches.h"
#include "Window.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QOffscreenSurface;
class QPainter;
class QOpenGLContext;
class QOpenGLWidget;

namespace ui {

class GLWidget : public QWidget {
    Q_OBJECT

public:
    explicit GLWidget(QWidget* parent = nullptr);
    ~GLWidget() override;

    // How a drawn frame reaches the window: read back into an image painted like any widget
    // (Raster), or copied on the GPU into a GL-composed child widget (GL). Automatic picks GL
    // unless the renderer is a software rasterizer.
    enum class Presentation { Automatic, Raster, GL };
    // What the user default and the environment ask for (Automatic when neither forces a way).
    static Presentation RequestedPresentation();
    // Whether a GL_RENDERER string names one of Mesa's software rasterizers.
    static bool IsSoftwareRenderer(const char* renderer);
    // The way asked for this widget (the requested one until set), and the way in use once the
    // context has been made (Raster before).
    Presentation requestedPresentation() const { return requested_; }
    void setPresentation(Presentation presentation);
    Presentation presentation() const { return frameView_ ? Presentation::GL : Presentation::Raster; }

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
    class FrameView;
    bool initialize();
    void applyPresentation();
    void frameShownByView(int frame);
    bool prepareFramebuffer();
    void releaseFramebuffer();
    void framePresented();
    void readFrame();
    bool readFrameInto(QPainter& painter, const QRegion& region);
    void drawFrame();
    void updateBounds();
    void notifySwapped();
    int pixelWidth() const;
    int pixelHeight() const;

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    // The colour buffer is either the renderbuffer color_ or the texture colorTexture_.
    unsigned framebuffer_ = 0, color_ = 0, colorTexture_ = 0, depthStencil_ = 0;
    int framebufferWidth_ = 0, framebufferHeight_ = 0;
    // The last presented frame, turned to rows top-down as the widget paints it, kept between
    // frames; the row that turning it passes through; whether GL reads the window's byte order,
    // draws into a texture of that order, and reads rows last first.
    QImage frame_;
    std::vector<uint32_t> flipRow_;
    bool readsBGRA_ = false, drawsBGRA_ = false, readsRowsReversed_ = false;
    bool frameRead_ = false;  // frame_ holds the frame the framebuffer holds
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<Window> window_;
    MouseTouches mouse_;
    // The GL-composed child that shows the frame without read-back (none on the raster way); the
    // renderer's name; the fence a frame's drawing ends with, waited on by the child's copy.
    Presentation requested_ = RequestedPresentation();
    QOpenGLWidget* frameView_ = nullptr;
    std::string renderer_;
    void* frameFence_ = nullptr;
    int viewPainted_ = -1;  // the presented frame the child last copied
    bool painting_ = false;
    bool frameHeld_ = false;  // the framebuffer holds a frame drawn at its present size
    bool swapPending_ = false;
    int presented_ = 0;
    int shownFrame_ = -1;  // the presented frame last painted into the window
};

}  // namespace ui
