#include "GLWidget.h"

#include "GestureRecognizer.h"
#include "UserDefaults.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace ui {

// The surface of the window: the widget's framebuffer object, made anew when the widget's pixel
// size changes.
class GLWidget::Surface : public pgl::Surface {
public:
    explicit Surface(GLWidget& widget) : widget_(widget) {}
    bool makeCurrent() override
    {
        if (!widget_.isValid()) return false;
        widget_.makeCurrent();
        return widget_.framebuffer_ != 0;
    }
    int width() const override { return widget_.pixelWidth(); }
    int height() const override { return widget_.pixelHeight(); }
    unsigned framebuffer() const override { return widget_.framebuffer_; }
    bool colorIsBGRA() const override { return widget_.colorTexture_ != 0; }
    void present() override { widget_.framePresented(); }
    const void* shareGroup() const override { return widget_.context() ? widget_.context()->shareGroup() : nullptr; }

private:
    GLWidget& widget_;
};

// The child that shows the frame on the GL way: its own context (sharing the chart's objects
// through Qt's shared context) copies the chart's colour renderbuffer into the widget's
// framebuffer, which Qt composes into the window. It takes no input: the chart widget under it
// gets the mouse and touches.
class GLWidget::FrameView : public QOpenGLWidget {
public:
    explicit FrameView(GLWidget& host) : QOpenGLWidget(&host), host_(host)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QOpenGLWidget::frameSwapped, &host, [this] { host_.frameShownByView(painted_); });
    }
    ~FrameView() override
    {
        if (!framebuffer_ || !context()) return;
        makeCurrent();
        context()->functions()->glDeleteFramebuffers(1, &framebuffer_);
        doneCurrent();
    }

protected:
    void paintGL() override
    {
        // A frame is drawn first when the chart's framebuffer holds none; drawing makes the
        // chart's context current, so this widget's is made current again after it.
        if (!host_.frameHeld_ && host_.isValid()) {
            host_.drawFrame();
            makeCurrent();
        }
        QOpenGLExtraFunctions* gl = context()->extraFunctions();
        const int w = host_.framebufferWidth_, h = host_.framebufferHeight_;
        if (!host_.color_ || w != int(std::lround(width() * devicePixelRatioF())) ||
            h != int(std::lround(height() * devicePixelRatioF()))) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // Framebuffer objects are not shared between contexts, renderbuffers are: this context
        // reads the chart's colour renderbuffer through a framebuffer of its own.
        if (!framebuffer_) gl->glGenFramebuffers(1, &framebuffer_);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        if (attached_ != host_.color_) {
            gl->glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, host_.color_);
            attached_ = host_.color_;
        }
        // The chart's commands reach the renderbuffer before the copy reads it.
        if (host_.frameFence_) gl->glWaitSync(static_cast<GLsync>(host_.frameFence_), 0, GL_TIMEOUT_IGNORED);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        painted_ = host_.presented_;
    }

private:
    GLWidget& host_;
    unsigned framebuffer_ = 0, attached_ = 0;
    int painted_ = -1;
};

namespace {
Point Location(const QPointF& p) { return {p.x(), p.y()}; }
// The pixel format GL_EXT_read_format_bgra adds to glReadPixels, which
// GL_EXT_texture_format_BGRA8888 also takes as a texture's format.
constexpr unsigned kGLBGRA = 0x80E1;
// GL_ANGLE_pack_reverse_row_order: glReadPixels stores the last row first.
constexpr unsigned kGLPackReverseRowOrder = 0x93A4;

// Copies n pixels with the given bits set in each (the alpha byte of an opaque image), sixteen
// bytes at a time where the processor has SSE2: a frame's rows pass through here once a frame.
void CopyPixels(uint32_t* to, const uint32_t* from, int n, uint32_t set)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i bits = _mm_set1_epi32(int(set));
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)), bits));
#endif
    for (; i < n; ++i) to[i] = from[i] | set;
}

// Sets the alpha byte of every pixel of a rectangle of rows read in place, stride bytes apart.
void MakeRowsOpaque(uchar* first, size_t stride, int width, int rows)
{
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(first + size_t(y) * stride);
        CopyPixels(row, row, width, 0xff000000u);
    }
}
}  // namespace

GLWidget::Presentation GLWidget::RequestedPresentation()
{
    auto parse = [](std::string text) {
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (text == "gl") return Presentation::GL;
        if (text == "raster") return Presentation::Raster;
        return Presentation::Automatic;
    };
    if (const char* forced = std::getenv("ZENITHARA_CHART_PRESENT"); forced && *forced) return parse(forced);
    if (const auto chosen = fnd::UserDefaults::standard().stringForKey("ChartPresentation")) return parse(*chosen);
    return Presentation::Automatic;
}

bool GLWidget::IsSoftwareRenderer(const char* renderer)
{
    if (!renderer) return true;
    std::string name(renderer);
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

void GLWidget::setPresentation(Presentation presentation)
{
    requested_ = presentation;
    if (isValid()) applyPresentation();
}

// Makes or removes the GL-composed child for the way asked for; the context is made.
void GLWidget::applyPresentation()
{
    const bool gl = requested_ == Presentation::GL ||
                    (requested_ == Presentation::Automatic && !IsSoftwareRenderer(renderer_.c_str()));
    if (gl == (frameView_ != nullptr)) return;
    // The two ways keep their frames in colour buffers of their own kinds: the next frame is
    // drawn into a new one.
    frameHeld_ = false;
    if (gl) {
        frameView_ = new FrameView(*this);
        frameView_->setGeometry(rect());
        frameView_->show();
        // The raster way's image is no longer shown.
        frame_ = QImage();
        frameRead_ = false;
    } else {
        delete frameView_;
        frameView_ = nullptr;
        update();
    }
}

void GLWidget::frameShownByView(int frame)
{
    if (frame < 0 || frame == viewPainted_) return;
    viewPainted_ = frame;
    shownFrame_ = frame;
    emit frameSwapped();
}

GLWidget::GLWidget(QWidget* parent)
    : QWidget(parent),
      surface_(std::make_unique<Surface>(*this)),
      window_(std::make_unique<Window>(*surface_)),
      mouse_(*window_)
{
    // The frame covers the whole widget: Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

GLWidget::~GLWidget()
{
    // The views' GL objects go with the window, after the framebuffer, in the widget's context.
    if (!isValid()) return;
    delete frameView_;
    frameView_ = nullptr;
    makeCurrent();
    if (frameFence_) context_->extraFunctions()->glDeleteSync(static_cast<GLsync>(frameFence_));
    releaseFramebuffer();
}

bool GLWidget::isValid() const { return context_ && context_->isValid() && offscreen_ && offscreen_->isValid(); }

int GLWidget::pixelWidth() const { return std::max(1, int(std::lround(width() * devicePixelRatioF()))); }
int GLWidget::pixelHeight() const { return std::max(1, int(std::lround(height() * devicePixelRatioF()))); }

bool GLWidget::initialize()
{
    if (context_) return isValid();
    // Every chart widget's context shares textures, buffers and programs with the others
    // through Qt's shared context.
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(QSurfaceFormat::defaultFormat());
    if (QOpenGLContext* shared = QOpenGLContext::globalShareContext()) context_->setShareContext(shared);
    if (!context_->create()) return false;
    // The context draws only into framebuffer objects; the offscreen surface is what it is
    // made current on.
    offscreen_ = std::make_unique<QOffscreenSurface>(screen());
    offscreen_->setFormat(context_->format());
    offscreen_->create();
    frameHeld_ = false;
    if (!isValid()) return false;
    context_->makeCurrent(offscreen_.get());
    const auto* renderer = reinterpret_cast<const char*>(context_->functions()->glGetString(GL_RENDERER));
    renderer_ = renderer ? renderer : "";
    readsBGRA_ = context_->hasExtension("GL_EXT_read_format_bgra");
    drawsBGRA_ = readsBGRA_ && context_->hasExtension("GL_EXT_texture_format_BGRA8888");
    readsRowsReversed_ = context_->hasExtension("GL_ANGLE_pack_reverse_row_order");
    applyPresentation();
    return true;
}

void GLWidget::makeCurrent()
{
    if (!isValid()) return;
    context_->makeCurrent(offscreen_.get());
    prepareFramebuffer();
    context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void GLWidget::doneCurrent()
{
    if (context_) context_->doneCurrent();
}

// The colour buffer is a renderbuffer of GL_RGBA8, which the GL way's child copies from; on the
// raster way, where GL can draw into and read from a texture in the window's own byte order, it is
// such a texture instead, so that reading the frame back is a copy of bytes rather than a swap of
// red and blue in every pixel (GL_RGBA8 read as blue, green, red).
bool GLWidget::prepareFramebuffer()
{
    const int w = pixelWidth(), h = pixelHeight();
    const bool bgra = drawsBGRA_ && !frameView_;
    if (framebuffer_ && w == framebufferWidth_ && h == framebufferHeight_ && bgra == (colorTexture_ != 0)) return true;
    releaseFramebuffer();
    // A new framebuffer holds no frame of ours.
    frameHeld_ = frameRead_ = false;
    QOpenGLFunctions* gl = context_->functions();
    gl->glGenFramebuffers(1, &framebuffer_);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (bgra) {
        GLint bound = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl->glGenTextures(1, &colorTexture_);
        gl->glBindTexture(GL_TEXTURE_2D, colorTexture_);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, kGLBGRA, w, h, 0, kGLBGRA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
        if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // GL offers the format without drawing into it: the renderbuffer from now on.
            drawsBGRA_ = false;
            gl->glDeleteTextures(1, &colorTexture_);
            colorTexture_ = 0;
        }
    }
    if (!colorTexture_) {
        gl->glGenRenderbuffers(1, &color_);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, color_);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    }
    gl->glGenRenderbuffers(1, &depthStencil_);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        releaseFramebuffer();
        return false;
    }
    framebufferWidth_ = w;
    framebufferHeight_ = h;
    return true;
}

void GLWidget::releaseFramebuffer()
{
    QOpenGLFunctions* gl = context_->functions();
    if (framebuffer_) gl->glDeleteFramebuffers(1, &framebuffer_);
    if (color_) gl->glDeleteRenderbuffers(1, &color_);
    if (colorTexture_) gl->glDeleteTextures(1, &colorTexture_);
    if (depthStencil_) gl->glDeleteRenderbuffers(1, &depthStencil_);
    framebuffer_ = color_ = colorTexture_ = depthStencil_ = 0;
    framebufferWidth_ = framebufferHeight_ = 0;
}

void GLWidget::updateBounds() { window_->setBounds({0, 0, double(width()), double(height())}, devicePixelRatioF()); }

void GLWidget::framePresented()
{
    frameHeld_ = true;
    ++presented_;
    if (frameView_) {
        // The child copies the frame on the GPU once the chart's commands are done.
        QOpenGLExtraFunctions* gl = context_->extraFunctions();
        if (frameFence_) gl->glDeleteSync(static_cast<GLsync>(frameFence_));
        frameFence_ = gl->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl->glFlush();
        if (!painting_) frameView_->update();
        return;
    }
    // The frame is read when the window is painted: into the window's own pixels where it can be.
    // It is finished here all the same, so that a presented frame is a drawn one: left to the
    // paint, the wait for the rasterizer came after the display link's step, and while panning
    // the next frame waited a refresh more.
    frameRead_ = false;
    context_->functions()->glFinish();
    // Inside paintEvent the frame is painted when onDraw returns.
    if (!painting_) update();
}

// The framebuffer's pixels into the kept image, turned top-down; the image is made again only
// when the framebuffer's size changes. The context is current.
//
// Where GL reads in the byte order of the window's own 32-bit pixels (blue, green, red), the
// frame is read in that order into an image of the window's format, so that painting it into the
// window's backing store copies the rows as they are instead of converting every pixel of the
// frame on each paint. Such an image is opaque by its format: its alpha bytes are set while the
// rows are turned, whatever alpha the chart's blending left in the framebuffer. Where GL stores
// the rows last first, they are read in place and the alpha bytes set in one pass over them.
void GLWidget::readFrame()
{
    if (!framebuffer_) return;
    const int w = framebufferWidth_, h = framebufferHeight_;
    const QImage::Format format = readsBGRA_ ? QImage::Format_RGB32 : QImage::Format_RGBX8888;
    if (frame_.width() != w || frame_.height() != h || frame_.format() != format) {
        frame_ = QImage(w, h, format);
        flipRow_.resize(size_t(w));
    }
    frame_.setDevicePixelRatio(devicePixelRatioF());
    QOpenGLFunctions* gl = context_->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    uchar* bits = frame_.bits();
    const size_t stride = size_t(frame_.bytesPerLine());
    const uint32_t opaque = readsBGRA_ ? 0xff000000u : 0u;
    if (readsRowsReversed_) {
        gl->glPixelStorei(kGLPackReverseRowOrder, GL_TRUE);
        gl->glReadPixels(0, 0, w, h, readsBGRA_ ? kGLBGRA : GL_RGBA, GL_UNSIGNED_BYTE, bits);
        gl->glPixelStorei(kGLPackReverseRowOrder, GL_FALSE);
        if (opaque) MakeRowsOpaque(bits, stride, w, h);
        frameRead_ = true;
        return;
    }
    gl->glReadPixels(0, 0, w, h, readsBGRA_ ? kGLBGRA : GL_RGBA, GL_UNSIGNED_BYTE, bits);
    // GL counts rows from the bottom.
    uint32_t* row = flipRow_.data();
    int top = 0;
    for (int bottom = h - 1; top < bottom; ++top, --bottom) {
        auto* a = reinterpret_cast<uint32_t*>(bits + size_t(top) * stride);
        auto* b = reinterpret_cast<uint32_t*>(bits + size_t(bottom) * stride);
        std::memcpy(row, a, size_t(w) * 4);
        CopyPixels(a, b, w, opaque);
        CopyPixels(b, row, w, opaque);
    }
    if (opaque && top == h - 1 - top) {
        auto* middle = reinterpret_cast<uint32_t*>(bits + size_t(top) * stride);
        CopyPixels(middle, middle, w, opaque);
    }
    frameRead_ = true;
}

QImage GLWidget::grabFramebuffer()
{
    if (!frameHeld_ && isValid()) {
        drawFrame();
        update();
    }
    // The GL way keeps no image, and the raster way reads its image only when it needs one: the
    // frame is read here.
    if (frameHeld_ && (frameView_ || !frameRead_)) {
        makeCurrent();
        readFrame();
    }
    if (frame_.isNull()) return {};
    QImage copy = frame_.convertToFormat(QImage::Format_RGB32);
    copy.setDevicePixelRatio(1);
    return copy;
}

// A frame into the framebuffer when it holds none: the root view laid out at the widget's size
// (which may draw it), else onDraw.
void GLWidget::drawFrame()
{
    painting_ = true;
    const Rect bounds = window_->bounds();
    if (bounds.width != width() || bounds.height != height() || window_->scale() != devicePixelRatioF()) updateBounds();
    makeCurrent();
    if (!frameHeld_ && framebuffer_) {
        QOpenGLFunctions* gl = context_->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (onDraw) onDraw();
        // What was drawn without being presented is shown all the same.
        if (!frameHeld_) {
            frameRead_ = false;
            frameHeld_ = true;
        }
    }
    painting_ = false;
}

void GLWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (initialize()) update();
}

void GLWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The framebuffer is made again at the new size: the root view lays itself out and may draw
    // into it at once.
    frameHeld_ = false;
    if (frameView_) frameView_->setGeometry(rect());
    if (isValid()) updateBounds();
}

void GLWidget::paintEvent(QPaintEvent* event)
{
    // On the GL way the child covering the widget shows the frame.
    if (frameView_) return;
    if (!frameHeld_ && isValid()) drawFrame();
    QPainter painter(this);
    if (!frameHeld_ || !framebuffer_) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    if (!readFrameInto(painter, event->region())) {
        if (!frameRead_) {
            makeCurrent();
            readFrame();
        }
        painter.drawImage(QPointF(0, 0), frame_);
    }
    // The window's backing store is handed to the window system once this paint is over; a
    // repaint of a frame already shown (under a widget over the chart) is no new frame.
    if (!swapPending_ && shownFrame_ != presented_) {
        swapPending_ = true;
        shownFrame_ = presented_;
        QMetaObject::invokeMethod(this, &GLWidget::notifySwapped, Qt::QueuedConnection);
    }
}

// Painting into the window's backing store (an image of the window's 32-bit pixels, the widget
// at a whole-pixel place in it, one pixel a point), the frame is read straight into the region
// to paint, each rectangle with its rows last first and its alpha bytes set: the frame passes
// through memory once, where reading it into an image of its own and painting that image copied
// it twice. Elsewhere (a picture of the widget, a scaled screen) it is not done.
bool GLWidget::readFrameInto(QPainter& painter, const QRegion& region)
{
    if (!readsBGRA_ || !readsRowsReversed_) return false;
    const int w = framebufferWidth_, h = framebufferHeight_;
    if (w != width() || h != height()) return false;
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return false;
    // The painter has begun on the image: its pixels are the ones it paints.
    auto* target = static_cast<QImage*>(device);
    if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform place = painter.deviceTransform();
    if (place.type() > QTransform::TxTranslate || place.dx() != std::trunc(place.dx()) ||
        place.dy() != std::trunc(place.dy()))
        return false;
    const int dx = int(place.dx()), dy = int(place.dy());
    const QRect pixels = QRect(0, 0, w, h) & target->rect().translated(-dx, -dy);
    const size_t stride = size_t(target->bytesPerLine());
    if (stride % 4) return false;
    uchar* bits = const_cast<uchar*>(target->constBits());
    makeCurrent();
    QOpenGLFunctions* gl = context_->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, GLint(stride / 4));
    gl->glPixelStorei(kGLPackReverseRowOrder, GL_TRUE);
    for (const QRect& part : region) {
        const QRect r = part & pixels;
        if (r.isEmpty()) continue;
        uchar* first = bits + size_t(r.y() + dy) * stride + size_t(r.x() + dx) * 4;
        // GL counts rows from the bottom; reversed, the rectangle's top row comes first.
        gl->glReadPixels(r.x(), h - 1 - r.bottom(), r.width(), r.height(), kGLBGRA, GL_UNSIGNED_BYTE, first);
        MakeRowsOpaque(first, stride, r.width(), r.height());
    }
    gl->glPixelStorei(kGLPackReverseRowOrder, GL_FALSE);
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

void GLWidget::notifySwapped()
{
    swapPending_ = false;
    emit frameSwapped();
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
    default: return QWidget::event(event);
    }
}

}  // namespace ui
