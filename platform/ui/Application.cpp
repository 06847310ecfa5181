#include "Application.h"

#include "RunLoop.h"
#include "RunLoopDriver.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSocketNotifier>
#include <QSurfaceFormat>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

// The write end of the pipe the termination signals are told through.
volatile std::sig_atomic_t signalWriteEnd = -1;

void TellTerminationSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a byte that wakes the loop.
    if (signalWriteEnd >= 0 && ::write(signalWriteEnd, &byte, 1) < 0) {}
    errno = saved;
}

}  // namespace

int& Application::Prepare(int& argc)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGLES);
    format.setVersion(3, 0);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    // Every OpenGL widget's context shares textures, buffers and programs with the others: the
    // chart keeps some textures once for the process (the Milky Way, constellation artwork,
    // deep-sky photographs, the user's images), which a second chart window must be able to use.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A choice made in the environment stays.
    setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 0);
    return argc;
}

Application::Application(int& argc, char** argv) : QApplication(Prepare(argc), argv)
{
    driver_ = std::make_unique<RunLoopDriver>(fnd::RunLoop::main());
}

Application::~Application()
{
    if (signalPipe_[0] >= 0) {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        signalWriteEnd = -1;
        ::close(signalPipe_[0]);
        ::close(signalPipe_[1]);
    }
    driver_.reset();
}

void Application::quitOnTerminationSignals()
{
    if (signalPipe_[0] >= 0 || ::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe_[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalPipe_[0], bytes, sizeof bytes) > 0) {}
        // As the Quit command: the windows close (the main window's last closing ends the loop),
        // and the loop ends even if a window kept itself open.
        closeAllWindows();
        quit();
    });
    signalWriteEnd = signalPipe_[1];
    struct sigaction action = {};
    action.sa_handler = &TellTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool Application::hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool Application::canShowOpenGLWidgets(std::string* why)
{
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal")
        return fail("the " + platform.toStdString() + " platform shows no OpenGL widgets");
    QOpenGLContext context;
    if (!context.create()) return fail("no OpenGL ES context on the " + platform.toStdString() + " platform");
    const QSurfaceFormat made = context.format();
    if (!context.isOpenGLES() || made.majorVersion() < 3)
        return fail("the " + platform.toStdString() + " platform offers no OpenGL ES 3 context");
    return true;
}

}  // namespace ui
