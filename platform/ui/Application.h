// The Qt application of the program: made once on the main thread, it first sets what must be
// set before Qt starts (OpenGL ES 3.0 as the default surface format; on X11 the EGL integration,
// since the chart's renderer keys its GL objects by the current EGL context), then runs the
// main run loop inside Qt's event loop for as long as it lives. Once asked, SIGTERM and SIGINT
// (a log-out, a shutdown, kill, Ctrl+C in a terminal) quit as the Quit command does: every window
// closes and Qt's event loop returns, so that what follows it (saving the settings) runs.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

namespace ui {

class RunLoopDriver;

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // Whether the session names a display to open windows on (X11 or Wayland).
    static bool hasDisplay();
    // Whether this platform shows the chart's GL widgets: a real window system (not the
    // offscreen or minimal platform, which offer no GL to draw the chart with) on which an
    // OpenGL ES 3 context can be made. False with the reason in *why.
    static bool canShowOpenGLWidgets(std::string* why = nullptr);
    // From now on SIGTERM and SIGINT close every window and end the event loop (on the main
    // thread: the handler only writes a byte to a pipe that the loop watches).
    void quitOnTerminationSignals();

private:
    static int& Prepare(int& argc);
    std::unique_ptr<RunLoopDriver> driver_;
    int signalPipe_[2] = {-1, -1};
};

}  // namespace ui
