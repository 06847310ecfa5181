#include "GLWidget.h"

#include "GestureRecognizer.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>
#include <vector>

namespace ui {

// The surface of the window: the widget's framebuffer object, queried anew at every use, since
// Qt makes a new one on each resize.
class GLWidget::Surface : public pgl::Surface {
public:
    explicit Surface(GLWidget& widget) : widget_(widget) {}
    bool makeCurrent() override
    {
        if (!widget_.isValid()) return false;
        widget_.makeCurrent();
        widget_.context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, widget_.defaultFramebufferObject());
        return true;
    }
    int width() const override { return int(std::lround(widget_.width() * widget_.devicePixelRatioF())); }
    int height() const override { return int(std::lround(widget_.height() * widget_.devicePixelRatioF())); }
    unsigned framebuffer() const override { return widget_.defaultFramebufferObject(); }
    void present() override { widget_.framePresented(); }
    const void* shareGroup() const override { return widget_.context() ? widget_.context()->shareGroup() : nullptr; }

private:
    GLWidget& widget_;
};

namespace {
Point Location(const QPointF& p) { return {p.x(), p.y()}; }
}  // namespace

GLWidget::GLWidget(QWidget* parent)
    : QOpenGLWidget(parent),
      surface_(std::make_unique<Surface>(*this)),
      window_(std::make_unique<Window>(*surface_)),
      mouse_(*window_)
{
    // Frames drawn outside paintGL stay in the framebuffer until the next one.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // Qt makes a new framebuffer on a resize but also without one (when the widget is first
    // shown after it was set up, or moves to a screen of another pixel ratio), calling resizeGL
    // only for the first. Whatever the cause, the new framebuffer holds no frame of ours, and
    // the window takes the widget's size again before the next one is drawn.
    connect(this, &QOpenGLWidget::resized, this, [this] { frameHeld_ = false; });
}

GLWidget::~GLWidget() = default;

void GLWidget::updateBounds() { window_->setBounds({0, 0, double(width()), double(height())}, devicePixelRatioF()); }

void GLWidget::initializeGL() { frameHeld_ = false; }

void GLWidget::resizeGL(int, int)
{
    // A new framebuffer: the root view lays itself out and may draw into it at once.
    frameHeld_ = false;
    updateBounds();
}

void GLWidget::paintGL()
{
    if (frameHeld_) return;
    painting_ = true;
    const Rect bounds = window_->bounds();
    if (bounds.width != width() || bounds.height != height() || window_->scale() != devicePixelRatioF()) updateBounds();
    // Laying the root view out may have drawn the frame already.
    if (frameHeld_) {
        painting_ = false;
        return;
    }
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (onDraw) onDraw();
    painting_ = false;
}

void GLWidget::framePresented()
{
    frameHeld_ = true;
    ++presented_;
    // Inside paintGL Qt shows the frame when paintGL returns.
    if (!painting_) update();
}

void GLWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    mouse_.press(Location(event->position()), 1, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void GLWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    mouse_.press(Location(event->position()), 2, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void GLWidget::mouseMoveEvent(QMouseEvent* event) { mouse_.move(Location(event->position())); }

void GLWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) mouse_.release(Location(event->position()));
}

void GLWidget::wheelEvent(QWheelEvent* event)
{
    // A wheel turned toward the user has a negative angle; it scrolls the content down.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches != 0) window_->scroll(-notches * kPointsPerWheelNotch);
    event->accept();
}

bool GLWidget::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // Fingers that came down, then those that moved (in one event, as the screen reported
        // them), then those that lifted.
        std::vector<std::pair<int, Point>> moved;
        for (const QEventPoint& point : touch->points()) {
            if (point.state() == QEventPoint::Pressed) window_->touchDown(point.id(), Location(point.position()));
            if (point.state() == QEventPoint::Updated) moved.emplace_back(point.id(), Location(point.position()));
        }
        if (!moved.empty()) window_->touchesMove(moved);
        for (const QEventPoint& point : touch->points())
            if (point.state() == QEventPoint::Released) window_->touchUp(point.id(), Location(point.position()));
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        window_->touchCancel();
        event->accept();
        return true;
    default: return QOpenGLWidget::event(event);
    }
}

}  // namespace ui
