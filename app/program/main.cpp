// Program entry: keeps the executable's path (the bundle folder is derived from it), then opens
// the main window with the live chart in an OpenGL widget and runs Qt's event loop, inside which
// the main run loop runs, until the window closes. With --snapshot or --headless, without a
// display, or where the window system shows no OpenGL widgets, one frame is drawn on a headless
// surface and written as PNG instead.
#include "AppBridge.h"
#include "Application.h"
#include "AppTheme.h"
#include "CameraSession.h"
#include "ChartArtwork.h"
#include "ChartCameraStrip.h"
#include "ChartMenuBar.h"
#include "ChartScopeControls.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartScreenVoice.h"
#include "ChartViewController.h"
#include "CradloChartMode.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "DeviceCameraSource.h"
#include "DialogPlacement.h"
#include "EquipmentListScreens.h"
#include "EquipmentPresets.h"
#include "EquipmentScreens.h"
#include "EventDetailViewController.h"
#include "EventsFinderViewController.h"
#include "GLWidget.h"
#include "HelpScreens.h"
#include "ImageImport.h"
#include "ImagingScreens.h"
#include "InfoScreens.h"
#include "KVRoundedButton.h"
#include "KVThemeStyle.h"
#include "KVToolbarButton.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "ObservingConditionsScreens.h"
#include "Paths.h"
#include "RunLoop.h"
#include "ScopeControlViewController.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
#include "SensorMotionManager.h"
#include "SessionScreens.h"
#include "Settings.h"
#include "SettingsScreens.h"
#include "SingleInstance.h"
#include "SkyEventScreens.h"
#include "SkyObjectImage.h"
#include "StatusBar.h"
#include "TelescopeSession.h"
#include "TimeFlowView.h"
#include "TonightScreens.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "WiFiNetworkName.h"
#include "Window.h"
#include "ZenitharaAppDelegate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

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
    // A snapshot is a picture asked for and changes nothing: the preferences stay in memory.
    if (!options.snapshotPath.empty()) fnd::UserDefaults::standard().keepChangesInMemory();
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

// Voice control: spoken commands press the telescope panel's buttons (the panel is made on first
// use, so a command finds none before) and an ambiguous name opens the search results list.
// Passing null controls lets go of the panel.
void JoinVoiceControl(app::ChartScreen& screen, app::ZenitharaAppDelegate& delegate, app::ChartScopeControls* controls)
{
    app::ChartScreenVoice& voice = *screen.voice();
    voice.setResultsPresenter([](QWidget* over, SkyObjectID* ids, int count, std::function<void()> picked) {
        info::ShowSpokenSearchResults(over, ids, count, std::move(picked));
    });
    if (!controls) {
        voice.setScopePanel({});
        return;
    }
    app::ChartScreenVoice::ScopePanel panel;
    panel.button = [controls](const std::string& name) -> QAbstractButton* {
        const app::ScopeControlViewController* p = controls->scopeControlViewController();
        if (!p) return nullptr;
        if (name == "connectButton") return p->connectButton();
        if (name == "disconnectButton") return p->disconnectButton();
        if (name == "goToButton") return p->goToButton();
        if (name == "alignButton") return p->alignButton();
        if (name == "lockButton") return p->lockButton();
        return nullptr;
    };
    panel.shown = [controls] { return controls->scopeControlsVisible(); };
    panel.telescopeOpen = [&delegate] {
        const app::TelescopeSession* session = delegate.telescopeSession();
        return session && session->scopeOpen();
    };
    panel.telescopeSlewing = [&delegate] {
        const app::TelescopeSession* session = delegate.telescopeSession();
        return session && session->scopeOpen() && session->telescope().isSlewing;
    };
    panel.setScopeMotionRate = [](int rate) {
        if (auto preset = app::presets::SelectedScopeSettings(app::UserProfile::userProfile()))
            preset->setScopeMotionRate(rate);
    };
    voice.setScopePanel(std::move(panel));
}

// The delegate's motion manager and the machine's camera behind the chart's compass, gyroscope
// and camera modes, kept for the life of the program. A machine without them has neither, and
// the chart screen offers the modes disabled with the reason. The selection panel's GoTo and its cancel are the
// telescope session's.
struct DevicePointing {
    std::unique_ptr<app::DeviceCameraSource> camera;
};

void JoinPointingAndSelection(app::ZenitharaAppDelegate& delegate, DevicePointing& devices)
{
    app::ChartViewController& controller = *delegate.chartViewController();
    app::MotionManager* motion = delegate.motionMgr();
    if (motion) devices.camera = app::DeviceCameraSource::makeForMachine();
    controller.setMotionManager(motion);
    controller.setCameraSource(devices.camera.get());
    controller.setScopeSlewHandlers(
        [&delegate] {
            if (app::TelescopeSession* session = delegate.telescopeSession()) session->slewScope();
        },
        [&delegate] {
            if (app::TelescopeSession* session = delegate.telescopeSession()) session->cancelScopeSlew();
        },
        [&delegate] {
            if (app::TelescopeSession* session = delegate.telescopeSession()) session->alignScopeWithConfirm();
        });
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
    // Dialogs and secondary windows open centred on the main window, fitted to the screen.
    kit::DialogPlacement::install(application);
    ui::MainWindow window;
    window.setWindowTitle("Zenithara");
    auto* chart = new ui::GLWidget;
    // The chart screen holds the chart widget and lays its read-outs, toolbar and menus over it.
    auto* screen = new app::ChartScreen(nullptr, chart);
    window.setCentralWidget(screen);
    // The menu bar holds every command with its shortcut; Escape closes what is in front.
    auto* menuBar = new app::ChartMenuBar(window, *screen);
    window.onEscape = [screen] { screen->closeFrontmost(); };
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
        // URL commands, quick actions and notifications open the directory's screens over the
        // chart screen; the navigator outlives the delegate that holds it.
        app::ScreenNavigator navigator(app::ScreenDirectory::shared(), [screen] { return screen; });
        // The sensors and camera outlive the delegate, whose chart screen borrows them.
        DevicePointing devicePointing;
        // The phone dock's preferences join the defaults the delegate registers.
        app::CradloViewController::initCradloUserDefaults();
        app::ZenitharaAppDelegate delegate;
        {
            delegate.setNavigator(&navigator);
            delegate.setConnectingScopeQuery([&delegate] {
                const app::TelescopeSession* session = delegate.telescopeSession();
                return session && session->connectingScope();
            });
            // The screen folders register their screens in the directory that the navigator opens
            // them from (URL commands given at launch open the settings pages).
            app::ScreenDirectory& screens = app::ScreenDirectory::shared();
            settings::JoinScreens(screens, [&delegate] { return delegate.chartViewController(); });
            info::JoinScreens(screens, [&delegate] {
                app::ChartViewController* controller = delegate.chartViewController();
                return controller ? controller->pSkyChart() : nullptr;
            });
            // The tonight screen and the calendar page (the Tonight and Calendar quick actions).
            tonightscreen::JoinScreens(screens);
            // The help hub, the screens' help pages, on-demand data and the Apollo missions page.
            help::JoinScreens(screens);
        }
        // The telescope session, on the telescope and chart of launch, with the selected preset.
        delegate.setTelescopeSessionMaker(
            [](app::ZenitharaAppDelegate& d) { app::TelescopeSession::installInApplication(d); });
        // The machine's motion sensors, started by the launch.
        delegate.setMotionManagerMaker([] { return app::SensorMotionManager::makeForMachine(); });
        delegate.launch(chart->window(), options);
        delegate.connectWindow(window, *chart);
        JoinPointingAndSelection(delegate, devicePointing);
        screen->setController(delegate.chartViewController());
        app::ScreenDirectory& screens = app::ScreenDirectory::shared();
        screens.setOpener("quickStart", [screen](QWidget*) { screen->showCoachMarks(); });
        app::JoinEquipmentScreens(delegate, screens);
        // "Scope Display" and "My Equipment" of the Observe menu.
        equipment::JoinScreens(screens);
        // "Observing Sessions" and "Observations" of the Observe menu.
        sessions::JoinScreens(screens);
        // The user's images: a removed record's picture leaves the photo library after the record,
        // records name their objects as the interface kit does, and "Import Images…" adds pictures.
        app::UserProfile::userProfile().setPhotoDeleter(&app::SkyObjectImage::deleteLibraryPhotos);
        app::SkyObjectImage::setObjectNamer(
            [](const SkyObjectID& object, int style) { return kit::Utility::nameForObject_style(object, style); });
        app::SkyObjectImage::setScreenScale(window.devicePixelRatioF());
        screens.setOpener("importImages", [](QWidget* from) { app::ImageImport::showImportDialog(from); });
        // Sky events open in the event detail screen.
        delegate.setEventOpener(&events::EventDetailViewController::showEvent_parent);
        // The events finder: the Observe menu, the Events quick action and the tonight events link.
        screens.setOpener("eventsFinder",
                          [](QWidget* from) { events::EventsFinderViewController::showEventsFinder(from); });
        // Published sky events: the main and Observe menus' special events and the eclipse page.
        events::JoinSkyEventScreens(screens);
        // The user's images (the toolbar's Gallery) and the imaging schedules, whose targets open
        // their imaging settings.
        app::JoinImagingScreens(screens, chartHooks.chart);
        // URL commands name a published event, or ask for the featured one.
        navigator.setFeaturedEventOpener(&events::ShowFeaturedEvent);
        // Observing conditions: the Observe menu's weather pages.
        tonight::JoinObservingConditions(screens);
        // The telescope's controls on the chart: the control panel over the toolbar (made on first
        // use), its alignment panel and the focuser screen, joined to the chart screen here.
        std::unique_ptr<app::ChartScopeControls> scopeControls;
        // The phone dock's mode on the chart: the alignment screen, tracking and the dock menu.
        std::unique_ptr<app::CradloChartMode> cradloMode;
        // The smart telescope's camera strip over the chart, and the camera connection.
        std::unique_ptr<app::ChartCameraStrip> cameraStrip;
        app::CameraSession cameraSession(
            [] { return app::presets::SelectedCameraSettings(app::UserProfile::userProfile()); });
        app::CameraSession::setApplication(&cameraSession);
        if (app::TelescopeSession* session = delegate.telescopeSession()) {
            app::ChartViewController* controller = delegate.chartViewController();
            app::TelescopeSession::PresetProvider selected = [] {
                return app::presets::SelectedScopeSettings(app::UserProfile::userProfile());
            };
            app::ChartScopeControls::Screen chartScreen;
            chartScreen.chartView = screen;
            chartScreen.toolbarFrame = [screen] {
                QWidget* bar = screen->toolbar();
                return bar && bar->isVisible() ? bar->geometry() : QRect();
            };
            chartScreen.statusBarFrame = [screen] { return screen->onScreenStatusBar()->geometry(); };
            chartScreen.timeFlowVisible = [screen] { return screen->timeFlowView()->isShown(); };
            chartScreen.hideTimeFlow = [screen, controller] {
                screen->timeFlowView()->showTimeFlow(false);
                controller->settings()->timeFlowVisible = false;
            };
            chartScreen.hideMenus = [screen] { screen->hideMenus(); };
            chartScreen.dismissTimeDateEditor = [screen] { screen->timeFlowView()->dismissTimeDateEdit(); };
            chartScreen.setScopeButtonShown = [screen](bool shown) {
                screen->slewRateButton()->setVisible(shown);
                if (kit::KVToolbarButton* b = screen->toolbar()->button(105))
                    b->crossFadeImage(app::ChartArtwork::tinted(
                                          app::ChartArtwork::imageNamed(shown ? "v7-Close-outlined" : "v7-Telescope"),
                                          kit::AppTheme::defaultTintColor()),
                                      app::ChartScopeControls::kScopeButtonFadeSeconds);
            };
            chartScreen.showScopePresets = [screen] {
                app::ScreenDirectory::shared().open("telescopeMountConfiguration", screen);
            };
            chartScreen.updateHUD = [screen] { screen->updateHUD(); };
            chartScreen.landscapeOrTablet = [screen] { return screen->isWide() || !screen->isPortrait(); };
            chartScreen.setScopeControlVisible = [controller](bool visible) {
                controller->settings()->scopeControlVisible = visible;
            };
            chartScreen.meridianShown = [controller] { return controller->pSkyChart()->document().showMeridian; };
            chartScreen.setMeridianShown = [controller](bool on) {
                controller->pSkyChart()->changeDocument([on](ChartDocument& d) { d.showMeridian = on; });
            };
            scopeControls = std::make_unique<app::ChartScopeControls>(*session, selected, std::move(chartScreen));
            app::ChartScopeControls* controls = scopeControls.get();
            app::CradloChartMode::Services dock;
            dock.controller = controller;
            dock.screenHost = screen;
            dock.session = session;
            dock.preset = selected;
            dock.telescope = delegate.telescope();
            dock.camera = devicePointing.camera.get();
            dock.motion = delegate.motionMgr();
            dock.fpsLabel = screen->fpsLabel();
            dock.playSound = [&delegate](const std::string& name, float volume) {
                delegate.playInterfaceSound_volume(name, volume);
            };
            dock.showMessage = [&delegate](const std::string& text, double seconds) {
                delegate.showMessage(text, seconds);
            };
            dock.launchCount = [&delegate] { return delegate.currentLaunchCount(); };
            dock.checkForAnnouncement = [&delegate] { delegate.checkForAnnouncement(delegate.currentLaunchCount()); };
            cradloMode = std::make_unique<app::CradloChartMode>(std::move(dock));
            controls->setPanelCreatedHandler([controls, controller, &delegate, session, chart, &window, screen,
                                              dockMode = cradloMode.get()](app::ScopeControlViewController& panel) {
                app::ScopeControlViewController::ChartHooks hooks;
                hooks.toggleCradloTracking = [dockMode] { dockMode->toggleCradloTracking(); };
                hooks.showCradloMenu = [dockMode](QWidget* sender) { dockMode->showCradloMenu(sender); };
                hooks.cradloUnavailableReason = [dockMode] { return dockMode->unavailableReason(); };
                hooks.statusBarFrame = [screen] { return screen->onScreenStatusBar()->geometry(); };
                hooks.setSlewRateButtonTitle = [screen](const std::string& title) {
                    screen->slewRateButton()->setText(QString::fromStdString(title));
                };
                hooks.startPanToTelescope = [controller] { controller->pSkyChart()->centerOnTelescope(); };
                hooks.stopCompassOrGyro = [controller] { controller->stopCompassOrGyro(); };
                hooks.scopeControlVisible = [controls] { return controls->scopeControlsVisible(); };
                hooks.tiltToSlew = [controller] { return controller->settings()->scopeTiltToSlew; };
                hooks.presets = [] {
                    std::vector<app::EquipmentSettings::Ptr> all;
                    for (const auto& record : app::presets::EquipmentSettingsList(app::UserProfile::userProfile()))
                        if (auto preset = std::dynamic_pointer_cast<app::EquipmentSettings>(record))
                            all.push_back(preset);
                    return all;
                };
                hooks.selectPreset = [controller](const app::EquipmentSettings::Ptr& p) {
                    app::presets::SetSelectedScopeSettings(p);
                    controller->settings()->applyFOVs();
                };
                hooks.stopTimeFlow = [controller] { controller->timeFlowStopTimeFlowTimer(); };
                hooks.showQVAlignPanel = [controls](bool show) { controls->showQVAlignPanel(show); };
                hooks.showActivity = [&delegate](bool on, bool fullScreen) { delegate.showActivity(on, fullScreen); };
                panel.setChartHooks(std::move(hooks));
                // Every delivered poll refreshes the panel. The arrow keys on the chart drive the
                // pads; the window losing focus, hiding or closing stops the mount.
                session->setPollDeliveredHandler([&panel] { panel.updateScopeController(); });
                session->setAuxPanelHooks(panel.auxPanelHooks());
                panel.watchKeysAndFocusOf(chart);
                panel.watchKeysAndFocusOf(&window);
            });
            screen->toggleSlewRatePanel = [controls] {
                app::ScopeControlViewController* panel = controls->scopeControlViewController();
                if (panel && panel->isVisible()) panel->toggleSlewRatePanel();
            };
            screen->setScopeUIHidden = [controls](bool hidden) {
                if (app::ScopeControlViewController* panel = controls->scopeControlViewController())
                    panel->setUIHidden(hidden);
            };
            screen->timeFlowView()->hideScopeControl = [controls] {
                if (controls->scopeControlsVisible()) controls->showScopeControl(false);
            };
            // A change of the presets (told through the profile) resolves the chart's selections
            // again, refreshes the panel's preset menu and the field-of-view indicators.
            app::presets::JoinChartToPresets(*controller, [controls] {
                if (app::ScopeControlViewController* panel = controls->scopeControlViewController())
                    panel->rebuildScopeControlEquipmentSettingsPopup();
            });
            controller->settings()->applyFOVs();
            if (controller->settings()->scopeControlVisible) controls->showScopeControl(true);
            screens.setOpener("scopeControls", [controls](QWidget* from) { controls->toggleScopeControlView(from); });
            screens.setOpener("focuser", [controls](QWidget* from) { controls->showFocuserControlView(from); });
            for (const auto& [tag, title] : {std::pair{105, "Scope"}, std::pair{126, "Focuser"}})
                if (kit::KVToolbarButton* b = screen->toolbar()->button(tag))
                    b->setText(QCoreApplication::translate("ChartScreen", title));
            cameraStrip = std::make_unique<app::ChartCameraStrip>(
                *session, screen,
                [screen] {
                    QWidget* bar = screen->toolbar();
                    return bar && bar->isVisible() ? bar->geometry() : QRect();
                },
                screen->toolbar());
            for (const char* key : {"halcyonCamera", "cameraControl"})
                screens.setOpener(key, [strip = cameraStrip.get()](QWidget*) { strip->toggle(); });
            screen->updateButtonAvailability();
        }
        JoinVoiceControl(*screen, delegate, scopeControls.get());
        menuBar->updateAvailability();
        window.onShownChanged = [&delegate, &cameraSession](bool shown) {
            if (shown) {
                delegate.applicationWillEnterForeground();
                // A camera closed for the background opens again on return.
                if (cameraSession.reconnectCamera()) {
                    cameraSession.setReconnectCamera(false);
                    cameraSession.reconnectCameraAfterBackgrounding();
                }
            } else {
                delegate.applicationDidEnterBackground();
                if (cameraSession.cameraConnected()) {
                    cameraSession.disconnectCameraForBackgroundModeOnly(true);
                    cameraSession.setReconnectCamera(true);
                }
            }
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
        application.quitOnTerminationSignals();  // SIGTERM and SIGINT quit as the Quit command does
        status = application.exec();
        // A finder's search that is still running reads the sky database, which goes with the
        // delegate.
        events::EventsFinderViewController::waitUntilSearchesEnd();
        delegate.applicationWillTerminate();
        window.onShownChanged = nullptr;
        window.onEscape = nullptr;
        if (instance) instance->onArguments = nullptr;
        if (app::TelescopeSession* session = delegate.telescopeSession()) {
            session->setPollDeliveredHandler(nullptr);
            session->setAuxPanelHooks({});
        }
        if (app::ChartViewController* controller = delegate.chartViewController()) {
            controller->equipmentSettingsChanged = nullptr;
            controller->selectedScopeProtocolAndMount = nullptr;
        }
        screen->timeFlowView()->hideScopeControl = nullptr;
        app::ScreenDirectory::shared().setOpener("scopeControls", nullptr);
        app::ScreenDirectory::shared().setOpener("focuser", nullptr);
        app::ScreenDirectory::shared().setOpener("telescopeMountConfiguration", nullptr);
        // The wizard's makers and the time page hold hooks that reach into the delegate.
        equipment::LeaveScreens(app::ScreenDirectory::shared());
        sessions::LeaveScreens(app::ScreenDirectory::shared());
        app::LeaveEquipmentScreens(app::ScreenDirectory::shared());
        settings::LeaveScreens();
        JoinVoiceControl(*screen, delegate, nullptr);
        for (const char* key : {"halcyonCamera", "cameraControl", "importImages"})
            app::ScreenDirectory::shared().setOpener(key, nullptr);
        app::UserProfile::userProfile().setPhotoDeleter(nullptr);
        app::SkyObjectImage::setObjectNamer(nullptr);
        cameraStrip.reset();
        app::CameraSession::setApplication(nullptr);
        cradloMode.reset();
        scopeControls.reset();
        screen->setController(nullptr);
        // The delegate goes first: the chart lets go of its GL objects while the widget's
        // context still exists.
    }
    kit::Utility::setChartHooks({});
    return status;
}
