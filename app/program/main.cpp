// Program entry: keeps the executable's path (the bundle folder is derived from it), then opens
// the main window, into which the program (Program.h) builds and launches itself, and runs Qt's
// event loop, inside which the main run loop runs, until the window closes. With --snapshot or
// --headless, without a display, or where the window system shows no OpenGL widgets, one frame is
// drawn on a headless surface and written as PNG instead.
#include "AppBridge.h"
#include "Application.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "Paths.h"
#include "Program.h"
#include "SingleInstance.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// One frame of the chart on a headless surface, written as PNG; its path is printed.
int WriteOneFrame(const app::LaunchOptions& options, const std::string& why)
{
    std::string error;
    auto window = ui::Window::createHeadless(options.width, options.height, &error);
    if (!window) {
        std::fprintf(stderr, "zenithara: no OpenGL ES surface: %s\n", error.c_str());
        return 1;
    }
    // A snapshot is a picture asked for and changes nothing: the preferences stay in memory.
    fnd::UserDefaults& defaults = fnd::UserDefaults::standard();
    if (!options.snapshotPath.empty()) defaults.keepChangesInMemory();
    app::ZenitharaAppDelegate delegate(app::UserProfile::userProfile(), defaults);
    delegate.launch(*window, options);
    std::string path = options.snapshotPath;
    if (path.empty()) {
        std::fprintf(stderr, "zenithara: %s; writing one frame of the chart instead of opening a window\n",
                     why.c_str());
        path = "zenithara-sky.png";
    }
    if (!app::WriteSnapshot(*window, *delegate.chartView(), path, &error)) {
        std::fprintf(stderr, "zenithara: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", path.c_str());
    // A run in place of the window ends as the window's would, keeping its settings; a snapshot
    // is a picture asked for and changes nothing.
    if (options.snapshotPath.empty()) delegate.applicationWillTerminate();
    window->setRootView(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The bundle folder must not depend on how the program was started: argv[0] may be relative
    // or a bare name found through PATH, so the kernel's absolute path is taken when it exists.
    std::error_code noLink;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", noLink);
    app::SetExecutablePath(!noLink ? self.c_str() : argc > 0 ? argv[0] : "");
    app::LaunchOptions options;
    std::string error;
    if (!app::LaunchOptions::Parse(argc, argv, &options, &error)) {
        std::fprintf(stderr, "zenithara: %s\n%s", error.c_str(), app::LaunchOptions::Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(app::LaunchOptions::Usage(), stdout);
        return 0;
    }
    if (!options.snapshotPath.empty() || options.headless) return WriteOneFrame(options, "--headless");
    if (!ui::Application::hasDisplay())
        return WriteOneFrame(options, "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");

    ui::Application application(argc, argv);
    if (!ui::Application::canShowOpenGLWidgets(&error)) return WriteOneFrame(options, error);
    // A program already running for these documents takes the command line and comes forward.
    const std::string instanceName = ui::SingleInstance::socketName(fnd::Paths::documentsDirectory());
    // Documents go over as absolute file URLs: the running program has another working folder.
    if (ui::SingleInstance::handOff(instanceName, options.arguments)) {
        std::fprintf(stderr, "zenithara: the running program took the command line\n");
        return 0;
    }
    std::unique_ptr<ui::SingleInstance> instance = ui::SingleInstance::listen(instanceName);
    // Every window, dialog and menu follows the saved theme; dialogs open centred on the window.
    app::Program::prepareApplication(application);
    ui::MainWindow window;
    window.setWindowTitle("Zenithara");
    std::unique_ptr<app::Program> program =
        app::Program::assemble(window, options, app::Program::DeviceServices::machine(), &error);
    if (!program) return WriteOneFrame(options, error);
    if (instance)
        instance->onArguments = [&program](const std::vector<std::string>& handed) {
            program->takeCommandLine(handed);
        };
    // SIGTERM and SIGINT (a log-out, a shutdown, kill) quit as the Quit command does.
    application.quitOnTerminationSignals();
    const int status = application.exec();
    if (instance) instance->onArguments = nullptr;
    // The program goes before the window, whose chart widget's GL context its chart still uses.
    program.reset();
    return status;
}
