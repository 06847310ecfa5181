#include "Application.h"

#include "RunLoop.h"
#include "RunLoopDriver.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <cstdlib>

namespace ui {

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

Application::~Application() { driver_.reset(); }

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
