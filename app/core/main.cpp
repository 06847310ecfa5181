// Program entry: keeps the executable's path (the bundle folder is derived from it), then opens
// the main window with the live chart in an OpenGL widget and runs Qt's event loop, inside which
// the main run loop runs, until the window closes. With --snapshot or --headless, without a
// display, or where the window system shows no OpenGL widgets, one frame is drawn on a headless
// surface and written as PNG instead.
#include "AppBridge.h"
#include "AppearanceSettingsViewController.h"
#include "Application.h"
#include "AppTheme.h"
#include "ChartScreen.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "GLWidget.h"
#include "InfoScreens.h"
#include "KVThemeStyle.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "Paths.h"
#include "RunLoop.h"
#include "ScreenDirectory.h"
#include "Settings.h"
#include "SettingsViewController.h"
#include "SingleInstance.h"
#include "TelescopeSession.h"
#include "ToolbarOrderViewController.h"
#include "Utility.h"
#include "WiFiNetworkName.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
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
    app::ZenitharaAppDelegate delegate;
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

// Waits (handling Qt's events) until the widget has its GL context; false after five seconds.
bool WaitForGL(ui::GLWidget& widget)
{
    QElapsedTimer clock;
    clock.start();
    while (!widget.isValid() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return widget.isValid();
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
    // Every window, dialog and menu follows the saved theme, night vision included.
    kit::AppTheme::restore();
    kit::KVThemeStyle::install(application);
    ui::MainWindow window;
    window.setWindowTitle("Zenithara");
    auto* chart = new ui::GLWidget;
    // The chart screen holds the chart widget and lays its read-outs, toolbar and menus over it.
    auto* screen = new app::ChartScreen(nullptr, chart);
    window.setCentralWidget(screen);
    window.resize(options.width, options.height);
    window.show();
    if (!WaitForGL(*chart)) return WriteOneFrame(options, "the window's OpenGL ES context did not start");

    // The kit's shared operations reach the chart screen and the Wi-Fi network name through
    // these seams.
    kit::Utility::ChartHooks chartHooks;
    chartHooks.chart = [] {
        app::ChartViewController* current = app::ChartViewController::currentController();
        return current ? current->pSkyChart() : nullptr;
    };
    chartHooks.allowRotation = [] {
        app::ChartViewController* current = app::ChartViewController::currentController();
        return !current || !current->settings() || current->settings()->allowRotation;
    };
    chartHooks.lastDeviceOrientation = [] {
        app::ChartViewController* current = app::ChartViewController::currentController();
        return current ? static_cast<int>(current->lastDeviceOrientation()) : 0;
    };
    kit::Utility::setChartHooks(std::move(chartHooks));
    kit::Utility::setNetworkSSIDQuery(dev::WiFiNetworkName::queryInBackground);

    int status = 0;
    {
        app::ZenitharaAppDelegate delegate;
        // The telescope session, on the telescope and chart of launch, with the selected preset.
        delegate.setTelescopeSessionMaker(
            [](app::ZenitharaAppDelegate& d) { app::TelescopeSession::installInApplication(d); });
        delegate.launch(chart->window(), options);
        delegate.connectWindow(window, *chart);
        screen->setController(delegate.chartViewController());
        app::ScreenDirectory& screens = app::ScreenDirectory::shared();
        screens.setOpener("quickStart", [screen](QWidget*) { screen->showCoachMarks(); });
        screens.setOpener("search", [](QWidget* parent) { info::ShowSearch(parent); });
        screens.setOpener("settings", [](QWidget* parent) { settings::SettingsViewController::showSettings(parent); });
        screens.setOpener("dateAndTimeSettings", [](QWidget* parent) {
            if (settings::SettingsViewController* page = settings::SettingsViewController::showSettings(parent))
                page->showDateAndTimeSettings();
        });
        settings::AppearanceSettingsViewController::setToolbarOrderPageFactory(
            [] { return new app::ToolbarOrderViewController; });
        screens.setOpener("objectInfo", [&delegate](QWidget* parent) {
            if (CSkyChart* sky = delegate.chartViewController()->pSkyChart())
                info::ShowObjectInfo(parent, sky->selectedObjectID());
        });
        window.onShownChanged = [&delegate](bool shown) {
            if (shown)
                delegate.applicationWillEnterForeground();
            else
                delegate.applicationDidEnterBackground();
        };
        if (instance)
            instance->onArguments = [&delegate, &window](const std::vector<std::string>& handed) {
                app::LaunchOptions more;
                std::string why;
                if (app::LaunchOptions::Parse(handed, &more, &why))
                    delegate.applyLaunchOptions(more);
                else
                    std::fprintf(stderr, "zenithara: a second start's command line: %s\n", why.c_str());
                window.showNormal();
                window.raise();
                window.activateWindow();
            };
        chart->setFocus();
        delegate.chartView()->setNeedsDisplay();
        status = application.exec();
        delegate.applicationWillTerminate();
        window.onShownChanged = nullptr;
        if (instance) instance->onArguments = nullptr;
        screen->setController(nullptr);
        // The delegate goes first: the chart lets go of its GL objects while the widget's
        // context still exists.
    }
    kit::Utility::setChartHooks({});
    return status;
}
