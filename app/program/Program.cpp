#include "Program.h"

#include "AppTheme.h"
#include "CameraSession.h"
#include "ChartArtwork.h"
#include "ChartCameraStrip.h"
#include "ChartMenuBar.h"
#include "ChartModel.h"
#include "ChartScopeControls.h"
#include "ChartScreen.h"
#include "ChartScreenToolbar.h"
#include "ChartScreenVoice.h"
#include "ChartViewController.h"
#include "CradloChartMode.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "DeviceCameraSource.h"
#include "DeviceLocator.h"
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
#include "MainWindow.h"
#include "ObservingConditionsScreens.h"
#include "ScopeControlViewController.h"
#include "ScopePanelChartHooks.h"
#include "ScreenContext.h"
#include "ScreenDirectory.h"
#include "ScreenNavigator.h"
#include "SensorMotionManager.h"
#include "SessionScreens.h"
#include "Settings.h"
#include "SettingsScreens.h"
#include "SkyEventScreens.h"
#include "SkyObjectImage.h"
#include "StatusBar.h"
#include "TelescopeSession.h"
#include "TimeFlowView.h"
#include "TonightScreens.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "WiFiNetworkName.h"
#include "ZenitharaAppDelegate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QPushButton>

#include <cstdio>
#include <utility>

namespace app {

namespace {

// Waits (handling Qt's events) until the widget has its GL context; false after five seconds.
bool WaitForGL(ui::GLWidget& widget)
{
    QElapsedTimer clock;
    clock.start();
    while (!widget.isValid() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return widget.isValid();
}

void AddUnset(std::vector<std::string>& names, const char* group, const std::vector<std::string>& unset)
{
    for (const std::string& hook : unset) names.push_back(std::string(group) + "." + hook);
}

}  // namespace

Program::DeviceServices Program::DeviceServices::machine()
{
    DeviceServices services;
    services.motion = [] { return std::unique_ptr<MotionManager>(SensorMotionManager::makeForMachine()); };
    services.camera = [] { return std::unique_ptr<CameraSource>(DeviceCameraSource::makeForMachine()); };
    services.networkName = dev::WiFiNetworkName::queryInBackground;
    return services;
}

void Program::prepareApplication(QApplication& application)
{
    kit::AppTheme::restore();
    kit::KVThemeStyle::install(application);
    kit::DialogPlacement::install(application);
}

ScreenDirectory& Program::directory() const { return ScreenDirectory::shared(); }

Program::Program(ui::MainWindow& window, const LaunchOptions& options, DeviceServices services)
    : window_(window),
      profile_(UserProfile::userProfile()),
      defaults_(fnd::UserDefaults::standard()),
      options_(options),
      services_(std::move(services)),
      directoryBefore_(ScreenDirectory::shared().entries()),
      model_(std::make_unique<ChartModel>())
{}

std::unique_ptr<Program> Program::assemble(ui::MainWindow& window, const LaunchOptions& options,
                                           DeviceServices services, std::string* error)
{
    std::unique_ptr<Program> program(new Program(window, options, std::move(services)));
    if (!program->startChart(error)) return nullptr;
    program->joinChartHooks();
    // The screens, the delegate's launch and what hangs on the launched chart.
    program->joinScreens();
    program->joinDevices();
    program->joinTelescope();
    program->joinVoice(true);
    program->menuBar_->updateAvailability();
    program->joinWindow();
    return program;
}

bool Program::startChart(std::string* error)
{
    chart_ = new ui::GLWidget;
    // The chart screen holds the chart widget and lays its read-outs, toolbar and menus over it.
    screen_ = new ChartScreen(nullptr, chart_, defaults_);
    window_.setCentralWidget(screen_);
    // The menu bar holds every command with its shortcut; Escape closes what is in front.
    menuBar_ = new ChartMenuBar(window_, *screen_);
    window_.onEscape = [screen = screen_] { screen->closeFrontmost(); };
    window_.resize(options_.width, options_.height);
    window_.show();
    if (WaitForGL(*chart_)) return true;
    if (error) *error = "the window's OpenGL ES context did not start";
    window_.onEscape = nullptr;
    return false;
}

// The kit's shared operations reach the chart screen and the Wi-Fi network name through these
// seams.
void Program::joinChartHooks()
{
    ChartModel* model = model_.get();
    chartHooks_.chart = [model] {
        ChartViewController* current = model->controller();
        return current ? current->pSkyChart() : nullptr;
    };
    chartHooks_.allowRotation = [model] {
        const Settings* settings = model->settings();
        return !settings || settings->allowRotation;
    };
    chartHooks_.lastDeviceOrientation = [model] {
        ChartViewController* current = model->controller();
        return current ? static_cast<int>(current->lastDeviceOrientation()) : 0;
    };
    kit::Utility::setChartHooks(chartHooks_);
    kit::Utility::setNetworkSSIDQuery(services_.networkName);
}

// The screen folders register their screens in the directory that the menus, the toolbar and
// the navigator open them from; the delegate is launched between the screens that URL commands
// given at launch open and those that need the launched chart.
void Program::joinScreens()
{
    ScreenDirectory& screens = ScreenDirectory::shared();
    navigator_ = std::make_unique<ScreenNavigator>(screens, [screen = screen_] { return screen; });
    // The phone dock's preferences join the defaults the delegate registers.
    CradloViewController::initCradloUserDefaults(defaults_);
    // The machine's position (GeoClue through Qt Positioning), asked without waiting; it outlives
    // the delegate, whose settings ask it at launch.
    deviceLocator_ = std::make_unique<DeviceLocator>();
    delegate_ = std::make_unique<ZenitharaAppDelegate>(profile_, defaults_);
    ZenitharaAppDelegate& delegate = *delegate_;
    // "Current Location" at start and "Use Device Location" of the saved event screens.
    deviceLocator_->installAsLocationService([&delegate] {
        if (ChartViewController* controller = delegate.chartViewController()) controller->deviceLocationCame();
    });
    events::JoinDeviceLocation(deviceLocator_.get());
    delegate.setNavigator(navigator_.get());
    delegate.setConnectingScopeQuery([&delegate] {
        const TelescopeSession* session = delegate.telescopeSession();
        return session && session->connectingScope();
    });
    // Before launch: the settings pages (URL commands given at launch open them), the
    // information screens, the tonight screen and calendar, and the help hub with its pages.
    const ScreenContext context{*model_, delegate, profile_, defaults_};
    // The information screens and the screens that open them are handed the model and delegate.
    const info::InfoContext infoContext{*model_, context.profile, context.defaults, &delegate};
    settings::JoinScreens(screens, context);
    info::JoinScreens(screens, infoContext);
    tonightscreen::JoinScreens(screens, infoContext);
    help::JoinScreens(screens, context);

    // The telescope session, on the telescope and chart of launch, with the selected preset; the
    // machine's motion sensors, started by the launch.
    delegate.setTelescopeSessionMaker([model = model_.get()](ZenitharaAppDelegate& d) {
        // The model follows the chart from the moment the launch made it, before the settings
        // document and the URL commands given at launch are applied.
        model->attach(d.chartViewController());
        TelescopeSession::installInApplication(d);
    });
    delegate.setMotionManagerMaker(
        [motion = services_.motion]() -> std::unique_ptr<MotionManager> { return motion ? motion() : nullptr; });
    delegate.launch(chart_->window(), options_);
    delegate.connectWindow(window_, *chart_);
    model_->attach(delegate.chartViewController());

    // After launch: the screens over the launched chart.
    screens.setOpener("quickStart", [screen = screen_](QWidget*) { screen->showCoachMarks(); });
    JoinEquipmentScreens(delegate, screens,
                         [this] { return cradloMode_ ? cradloMode_->unavailableReason() : std::string(); });
    // "Scope Display" and "My Equipment" of the Observe menu.
    equipment::JoinScreens(screens, *model_, context.profile);
    // "Observing Sessions" and "Observations" of the Observe menu.
    sessions::JoinScreens(screens, infoContext, context.profile);
    // The user's images: a removed record's picture leaves the photo library after the record,
    // records name their objects as the interface kit does, and "Import Images…" adds pictures.
    profile_.setPhotoDeleter(&SkyObjectImage::deleteLibraryPhotos);
    SkyObjectImage::setObjectNamer(
        [](const SkyObjectID& object, int style) { return kit::Utility::nameForObject_style(object, style); });
    SkyObjectImage::setScreenScale(window_.devicePixelRatioF());
    screens.setOpener("importImages",
                      [&delegate, &profile = context.profile, &defaults = context.defaults](QWidget* from) {
                          ImageImport::showImportDialog(from, profile, defaults,
                                                        [&delegate](bool shown) { delegate.showActivity(shown); });
                      });
    // Sky events open in the event detail screen.
    delegate.setEventOpener([model = model_.get()](const SkyEvent& event, QWidget* parent) {
        events::EventDetailViewController::showEvent_parent(model, event, parent);
    });
    // The events finder: the Observe menu, the Events quick action and the tonight events link.
    screens.setOpener("eventsFinder", [d = &delegate, model = model_.get(), chart = chartHooks_.chart,
                                       &profile = context.profile](QWidget* from) {
        events::EventsFinderViewController::showEventsFinder(from, model, chart, d, profile);
    });
    // The saved event screens compute for the chart's observer and time sounds with the delegate.
    events::JoinEventSources(chartHooks_.chart, &delegate);
    // Published sky events: the main and Observe menus' special events and the eclipse page.
    events::JoinSkyEventScreens(screens, context.profile, model_.get());
    // The user's images (the toolbar's Gallery) and the imaging schedules, whose targets open
    // their imaging settings.
    JoinImagingScreens(
        screens, [model = model_.get()] { return model->controller(); }, delegate, context.profile, context.defaults);
    // Sharing › Follow a Relayo…: the link someone shared, pasted, goes where a handed link goes.
    screens.setOpener("followRelayo", [d = &delegate](QWidget* from) {
        auto* ask = new QInputDialog(from ? from->window() : nullptr);
        ask->setObjectName("followRelayoDialog");
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setWindowTitle(QCoreApplication::translate("Program", "Follow a Relayo"));
        ask->setLabelText(QCoreApplication::translate("Program", "The Relayo link that was shared with you:"));
        ask->setOkButtonText(QCoreApplication::translate("Program", "Follow"));
        QObject::connect(ask, &QInputDialog::textValueSelected, ask,
                         [d](const QString& link) { d->applicationHandleOpenURL(link.trimmed().toStdString()); });
        ask->open();
    });
    // URL commands name a published event, or ask for the featured one.
    navigator_->setFeaturedEventOpener(
        [&profile = context.profile, model = model_.get()](QWidget* from, const std::string& identifier) {
            events::ShowFeaturedEvent(profile, model, from, identifier);
        });
    // Observing conditions: the Observe menu's weather pages.
    tonight::JoinObservingConditions(screens, context.defaults);
    tonight::JoinWebServices([model = model_.get()] { return model->chart(); }, delegate, context.profile,
                             context.defaults);
}

// The delegate's motion manager and the machine's camera behind the chart's compass, gyroscope
// and camera modes, kept for the life of the program. A machine without them has neither, and
// the chart screen offers the modes disabled with the reason. The selection panel's GoTo and its
// cancel are the telescope session's.
void Program::joinDevices()
{
    ZenitharaAppDelegate& delegate = *delegate_;
    ChartViewController& controller = *delegate.chartViewController();
    MotionManager* motion = delegate.motionMgr();
    if (motion && services_.camera) camera_ = services_.camera();
    controller.setMotionManager(motion);
    controller.setCameraSource(camera_.get());
    controller.setScopeSlewHandlers(
        [&delegate] {
            if (TelescopeSession* session = delegate.telescopeSession()) session->slewScope();
        },
        [&delegate] {
            if (TelescopeSession* session = delegate.telescopeSession()) session->cancelScopeSlew();
        },
        [&delegate] {
            if (TelescopeSession* session = delegate.telescopeSession()) session->alignScopeWithConfirm();
        });
    screen_->setController(delegate.chartViewController());
}

// The telescope's controls on the chart: the control panel over the toolbar (made on first use),
// its alignment panel and the focuser screen; the phone dock's mode (the alignment screen,
// tracking and the dock menu); and the smart telescope's camera strip with the camera
// connection.
void Program::joinTelescope()
{
    ZenitharaAppDelegate& delegate = *delegate_;
    ChartScreen* screen = screen_;
    ui::GLWidget* chart = chart_;
    ui::MainWindow& window = window_;
    ScreenDirectory& screens = ScreenDirectory::shared();
    cameraSession_ =
        std::make_unique<CameraSession>([&profile = profile_] { return presets::SelectedCameraSettings(profile); });
    CameraSession::setApplication(cameraSession_.get());
    TelescopeSession* session = delegate.telescopeSession();
    if (!session) return;
    ChartViewController* controller = delegate.chartViewController();
    TelescopeSession::PresetProvider selected = [&profile = profile_] {
        return presets::SelectedScopeSettings(profile);
    };
    ChartScopeControls::Screen chartScreen;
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
            b->crossFadeImage(
                ChartArtwork::tinted(ChartArtwork::imageNamed(shown ? "v7-Close-outlined" : "v7-Telescope"),
                                     kit::AppTheme::defaultTintColor()),
                ChartScopeControls::kScopeButtonFadeSeconds);
    };
    chartScreen.showScopePresets = [screen] { ScreenDirectory::shared().open("telescopeMountConfiguration", screen); };
    chartScreen.updateHUD = [screen] { screen->updateHUD(); };
    chartScreen.landscapeOrTablet = [screen] { return screen->isWide() || !screen->isPortrait(); };
    chartScreen.setScopeControlVisible = [controller](bool visible) {
        controller->settings()->scopeControlVisible = visible;
    };
    chartScreen.meridianShown = [model = model_.get()] { return model->document().showMeridian; };
    chartScreen.setMeridianShown = [model = model_.get()](bool on) {
        model->changeDocument([on](ChartDocument& d) { d.showMeridian = on; });
    };
    scopeControls_ = std::make_unique<ChartScopeControls>(*session, selected, std::move(chartScreen));
    ChartScopeControls* controls = scopeControls_.get();

    CradloChartMode::Services dock;
    dock.controller = controller;
    dock.screenHost = screen;
    dock.session = session;
    dock.preset = selected;
    dock.telescope = delegate.telescope();
    dock.camera = camera_.get();
    dock.motion = delegate.motionMgr();
    dock.fpsLabel = screen->fpsLabel();
    dock.locationEditor = [model = model_.get(), &profile = profile_] {
        return settings::NewLocationEditor(*model, profile);
    };
    dock.playSound = [&delegate](const std::string& name, float volume) {
        delegate.playInterfaceSound_volume(name, volume);
    };
    dock.showMessage = [&delegate](const std::string& text, double seconds) { delegate.showMessage(text, seconds); };
    dock.launchCount = [&delegate] { return delegate.currentLaunchCount(); };
    dock.checkForAnnouncement = [&delegate] { delegate.checkForAnnouncement(delegate.currentLaunchCount()); };
    cradloMode_ = std::make_unique<CradloChartMode>(std::move(dock), defaults_);

    // The panel's hooks into the chart screen, set when the panel is made.
    controls->setPanelCreatedHandler([this, session, chart, &window](ScopeControlViewController& panel) {
        panel.setChartHooks(scopePanelHooks());
        // Every delivered poll refreshes the panel. The arrow keys on the chart drive the pads;
        // the window losing focus, hiding or closing stops the mount.
        session->setPollDeliveredHandler([&panel] { panel.updateScopeController(); });
        session->setAuxPanelHooks(panel.auxPanelHooks());
        panel.watchKeysAndFocusOf(chart);
        panel.watchKeysAndFocusOf(&window);
    });
    screen->toggleSlewRatePanel = [controls] {
        ScopeControlViewController* panel = controls->scopeControlViewController();
        if (panel && panel->isVisible()) panel->toggleSlewRatePanel();
    };
    screen->setScopeUIHidden = [controls](bool hidden) {
        if (ScopeControlViewController* panel = controls->scopeControlViewController()) panel->setUIHidden(hidden);
    };
    screen->timeFlowView()->hideScopeControl = [controls] {
        if (controls->scopeControlsVisible()) controls->showScopeControl(false);
    };
    // A change of the presets (told through the profile) resolves the chart's selections again,
    // refreshes the panel's preset menu and the field-of-view indicators.
    presets::JoinChartToPresets(*controller, [controls] {
        if (ScopeControlViewController* panel = controls->scopeControlViewController())
            panel->rebuildScopeControlEquipmentSettingsPopup();
    });
    controller->settings()->applyFOVs();
    if (controller->settings()->scopeControlVisible) controls->showScopeControl(true);
    screens.setOpener("scopeControls", [controls](QWidget* from) { controls->toggleScopeControlView(from); });
    screens.setOpener("focuser", [controls](QWidget* from) { controls->showFocuserControlView(from); });
    for (const auto& [tag, title] : {std::pair{105, "Scope"}, std::pair{126, "Focuser"}})
        if (kit::KVToolbarButton* b = screen->toolbar()->button(tag))
            b->setText(QCoreApplication::translate("ChartScreen", title));
    cameraStrip_ = std::make_unique<ChartCameraStrip>(
        *session, defaults_, screen,
        [screen] {
            QWidget* bar = screen->toolbar();
            return bar && bar->isVisible() ? bar->geometry() : QRect();
        },
        screen->toolbar());
    for (const char* key : {"halcyonCamera", "cameraControl"})
        screens.setOpener(key, [strip = cameraStrip_.get()](QWidget*) { strip->toggle(); });
    screen->updateButtonAvailability();
}

// The telescope panel's hooks into the chart screen, the phone dock's mode and the presets.
ScopeControlViewController::ChartHooks Program::scopePanelHooks() const
{
    ChartScopeControls* controls = scopeControls_.get();
    CradloChartMode* dockMode = cradloMode_.get();
    ChartViewController* controller = delegate_->chartViewController();
    ChartScreen* screen = screen_;
    ZenitharaAppDelegate& delegate = *delegate_;
    ScopeControlViewController::ChartHooks hooks;
    hooks.toggleCradloTracking = [dockMode] { dockMode->toggleCradloTracking(); };
    hooks.showCradloMenu = [dockMode](QWidget* sender) { dockMode->showCradloMenu(sender); };
    hooks.cradloUnavailableReason = [dockMode] { return dockMode->unavailableReason(); };
    hooks.statusBarFrame = [screen] { return screen->onScreenStatusBar()->geometry(); };
    hooks.setSlewRateButtonTitle = [screen](const std::string& title) {
        screen->slewRateButton()->setText(QString::fromStdString(title));
    };
    hooks.stopCompassOrGyro = [controller] { controller->stopCompassOrGyro(); };
    hooks.scopeControlVisible = [controls] { return controls->scopeControlsVisible(); };
    hooks.tiltToSlew = [controller] { return controller->settings()->scopeTiltToSlew; };
    hooks.presets = [&profile = profile_] {
        std::vector<EquipmentSettings::Ptr> all;
        for (const auto& record : presets::EquipmentSettingsList(profile))
            if (auto preset = std::dynamic_pointer_cast<EquipmentSettings>(record)) all.push_back(preset);
        return all;
    };
    hooks.selectPreset = [controller, &profile = profile_,
                          telescope = delegate.telescope()](const EquipmentSettings::Ptr& p) {
        presets::SetSelectedScopeSettings(profile, p, telescope);
        controller->settings()->applyFOVs();
    };
    hooks.stopTimeFlow = [controller] { controller->timeFlowStopTimeFlowTimer(); };
    hooks.showQVAlignPanel = [controls](bool show) { controls->showQVAlignPanel(show); };
    hooks.showActivity = [&delegate](bool on, bool fullScreen) { delegate.showActivity(on, fullScreen); };
    // The locate guide of a push-to or dock GoTo, the pan to the telescope and the panel's alerts
    // reach the chart here.
    JoinScopePanelToChart(hooks, *controller);
    return hooks;
}

// Voice control: spoken commands press the telescope panel's buttons (the panel is made on first
// use, so a command finds none before) and an ambiguous name opens the search results list.
// Leaving lets go of the panel.
void Program::joinVoice(bool join)
{
    ChartScreenVoice& voice = *screen_->voice();
    voice.setResultsPresenter([context = info::InfoContext{*model_, profile_, defaults_, delegate_.get()}](
                                  QWidget* over, SkyObjectID* ids, int count, std::function<void()> picked) {
        info::ShowSpokenSearchResults(context, over, ids, count, std::move(picked));
    });
    ChartScopeControls* controls = scopeControls_.get();
    if (!join || !controls) {
        voice.setScopePanel({});
        return;
    }
    ZenitharaAppDelegate& delegate = *delegate_;
    ChartScreenVoice::ScopePanel panel;
    panel.button = [controls](const std::string& name) -> QAbstractButton* {
        const ScopeControlViewController* p = controls->scopeControlViewController();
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
        const TelescopeSession* session = delegate.telescopeSession();
        return session && session->scopeOpen();
    };
    panel.telescopeSlewing = [&delegate] {
        const TelescopeSession* session = delegate.telescopeSession();
        return session && session->scopeOpen() && session->telescope().isSlewing;
    };
    panel.setScopeMotionRate = [&profile = profile_](int rate) {
        if (auto preset = presets::SelectedScopeSettings(profile)) preset->setScopeMotionRate(rate);
    };
    voice.setScopePanel(std::move(panel));
}

// The window going out of sight and coming back: the delegate's background and foreground, and
// a camera closed for the background opens again on return.
void Program::joinWindow()
{
    ZenitharaAppDelegate& delegate = *delegate_;
    CameraSession& cameraSession = *cameraSession_;
    window_.onShownChanged = [&delegate, &cameraSession](bool shown) {
        if (shown) {
            delegate.applicationWillEnterForeground();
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
    chart_->setFocus();
    model_->requestFrame();
}

void Program::takeCommandLine(const std::vector<std::string>& arguments)
{
    LaunchOptions more;
    std::string why;
    if (LaunchOptions::Parse(arguments, &more, &why))
        delegate_->applyLaunchOptions(more);
    else
        std::fprintf(stderr, "zenithara: a second start's command line: %s\n", why.c_str());
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
}

std::vector<std::string> Program::unsetHooks() const
{
    std::vector<std::string> names;
    AddUnset(names, "chart", kit::Utility::installedChartHooks().unset());
    if (!navigator_->hasFeaturedEventOpener()) names.push_back("navigator.featuredEvent");
    if (scopeControls_) AddUnset(names, "scopePanel", scopePanelHooks().unset());
    return names;
}

Program::~Program()
{
    if (!delegate_) {
        kit::Utility::setChartHooks({});
        return;
    }
    ScreenDirectory& screens = ScreenDirectory::shared();
    // A finder's search that is still running reads the sky database, which goes with the
    // delegate.
    events::EventsFinderViewController::waitUntilSearchesEnd();
    delegate_->applicationWillTerminate();
    window_.onShownChanged = nullptr;
    window_.onEscape = nullptr;
    if (TelescopeSession* session = delegate_->telescopeSession()) {
        session->setPollDeliveredHandler(nullptr);
        session->setAuxPanelHooks({});
    }
    if (ChartViewController* controller = delegate_->chartViewController()) {
        controller->equipmentSettingsChanged = nullptr;
        controller->selectedScopeProtocolAndMount = nullptr;
    }
    screen_->timeFlowView()->hideScopeControl = nullptr;
    screen_->toggleSlewRatePanel = nullptr;
    screen_->setScopeUIHidden = nullptr;
    for (const char* key : {"scopeControls", "focuser", "telescopeMountConfiguration", "quickStart"})
        screens.setOpener(key, nullptr);
    // The wizard's makers and the time page hold hooks that reach into the delegate.
    equipment::LeaveScreens(screens);
    sessions::LeaveScreens(screens);
    tonightscreen::LeaveScreens();
    help::LeaveScreens();
    info::LeaveScreens();
    tonight::LeaveWebServices();
    LeaveImagingScreens();
    LeaveEquipmentScreens(screens);
    settings::LeaveScreens();
    model_->attach(nullptr);
    joinVoice(false);
    events::JoinDeviceLocation(nullptr);
    events::JoinEventSources({}, nullptr);
    deviceLocator_->uninstallLocationService();
    for (const char* key : {"halcyonCamera", "cameraControl", "importImages"}) screens.setOpener(key, nullptr);
    profile_.setPhotoDeleter(nullptr);
    SkyObjectImage::setObjectNamer(nullptr);
    cameraStrip_.reset();
    CameraSession::setApplication(nullptr);
    cradloMode_.reset();
    scopeControls_.reset();
    screen_->setController(nullptr);
    // The delegate goes first: the chart lets go of its GL objects while the widget's context
    // still exists; then the camera it borrowed and the navigator it held.
    cameraSession_.reset();
    delegate_.reset();
    deviceLocator_.reset();
    camera_.reset();
    navigator_.reset();
    kit::Utility::setChartHooks({});
    // The openers the program set reach into what it held.
    for (const ScreenDirectory::Entry& entry : std::vector<ScreenDirectory::Entry>(screens.entries())) {
        const ScreenDirectory::Opener* before = nullptr;
        for (const ScreenDirectory::Entry& was : directoryBefore_)
            if (was.key == entry.key) before = &was.opener;
        screens.setOpener(entry.key, before ? *before : nullptr);
    }
}

}  // namespace app
