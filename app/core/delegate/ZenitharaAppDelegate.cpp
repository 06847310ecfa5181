#include "ZenitharaAppDelegate.h"

#include "AppBridge.h"
#include "AppTheme.h"
#include "AstroImageView.h"
#include "AtlasPlaces.h"
#include "Calendars.h"
#include "ChartObservingStatusSource.h"
#include "ChartState.h"
#include "Client.h"
#include "CSettings.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "CTelescope.h"
#include "DBusNotificationPresenter.h"
#include "DebugLog.h"
#include "ElementsDownloader.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "Files.h"
#include "Frame.h"
#include "FrameImage.h"
#include "GLWidget.h"
#include "LegacyImport.h"
#include "ListMgr.h"
#include "Locale.h"
#include "LocationDatabase.h"
#include "LumisightStarMatcher.h"
#include "MainWindow.h"
#include "ObservingList.h"
#include "OrbitraUserAccount.h"
#include "Paths.h"
#include "PFObjectUpdateListener.h"
#include "PFUserSynchronizeTimer.h"
#include "ProfileCollections.h"
#include "ProfileLegacyImportSink.h"
#include "RecordClasses.h"
#include "RemoteConfig.h"
#include "RunLoop.h"
#include "SavedSettingsListEntry.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "SkyDatabaseCatalogue.h"
#include "SkyObjectObservation.h"
#include "SkyObjects.h"
#include "TimeZone.h"
#include "ToolbarOrdering.h"
#include "UserDefaults.h"
#include "UserProfile.h"
#include "Utility.h"
#include "ViewSettingsChartScreen.h"
#include "WidgetData.h"

#include <QDesktopServices>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace app {

namespace {
constexpr double kFadeDelay = 0.1;
constexpr double kFadeDuration = 0.5;
constexpr double kCoverSide = 10000;
// Device motion: the check for a true-north sample, the restart after a return to the foreground
// and the warm-up before the first sample is read.
constexpr double kTrueNorthCheckDelay = 4.0;
constexpr double kMotionRestartDelay = 1.0;
constexpr double kMotionWarmUp = 0.25;
// How long the word that a found object is below the horizon stays.
constexpr double kBelowHorizonMessageSeconds = 3.0;
constexpr const char* kStartMotion = "startMotion";
constexpr const char* kCheckForTrueNorth = "checkForTrueNorth";
ZenitharaAppDelegate* gInstance = nullptr;

// "48.85° N, 2.35° E": the place a command line gave, as the settings name it.
std::string PlaceName(double latitude, double longitude)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4g° %c, %.4g° %c", std::fabs(latitude), latitude < 0 ? 'S' : 'N',
                  std::fabs(longitude), longitude < 0 ? 'W' : 'E');
    return text;
}

// The busy overlay: it only holds touches back and paints nothing, so no frame composes it over
// the chart (a clear view of the screen's size would be drawn as a full-screen blended layer).
class TouchCover final : public ui::View {
public:
    using ui::View::View;
    ui::Rect paintedRect() const override { return {}; }
};
}  // namespace

int ZenitharaAppDelegate::EngineLanguageForLocale(const std::string& identifier)
{
    static const char* const kLanguages[] = {"en", "es",    "fr",      "de", "it", "ru", "ja",
                                             "ko", "pt-PT", "zh-Hans", "hi", "id", "th", "el"};
    // "de_DE.UTF-8" and "de-DE" name German; components are dropped from the end until one of
    // the table's identifiers remains ("zh-Hans-CN" is "zh-Hans", "pt-BR" is nothing).
    std::string id = identifier.substr(0, identifier.find_first_of(".@"));
    std::replace(id.begin(), id.end(), '_', '-');
    while (!id.empty()) {
        for (int i = 0; i < int(std::size(kLanguages)); i++)
            if (id == kLanguages[i]) return i;
        const size_t dash = id.rfind('-');
        if (dash == std::string::npos) break;
        id.resize(dash);
    }
    return 0;
}

ZenitharaAppDelegate::ZenitharaAppDelegate(UserProfile& profile, fnd::UserDefaults& defaults)
    : profile_(profile),
      defaults_(defaults),
      urlCommands_(std::make_unique<URLCommands>(*this, defaults)),
      filePresenter_(std::make_unique<FilePresenterForDocumentsDirectory>([this] { documentDirectoryDidChange(); })),
      settingsImport_(std::make_unique<SettingsDocumentImport>(settingsImportServices())),
      observingListImport_(std::make_unique<ObservingListImport>(observingListImportServices())),
      launchPrompts_(std::make_unique<LaunchPrompts>(kShortVersion, defaults_, launchPromptServices()))
{
    ClearSkyObjectID(&objectIDForAudioTour_);
    legacyImportSink_ = &ProfileLegacyImportSink::of(profile_);
    pFUserSync_ = std::make_shared<PFUserSynchronizeTimer>(profile_);
    if (!gInstance) {
        gInstance = this;
        restoreSavedTheme();
    }
    LocalNotifications::registerDefaults(defaults_);
    // Values a read returns while the user has stored nothing under the key.
    defaults_.registerDefaults({
        {"ShowArticleSection", true},
        {"ShowAstroWeatherSection", true},
        {"ShowCalendarSection", true},
        {"ShowDeepSkySection", true},
        {"ShowEventsSection", true},
        {"ShowFeaturedEventSection", true},
        {"ShowLightPollutionSection", true},
        {"ShowPictureOfTheDaySection", true},
        {"ShowSolarSystemSection", true},
        {"ShowSunAndMoonSection", true},
        {"VoiceControlEnabled", false},
        {"ShowPlanetNotiications", false},
        {"ShowSatelliteNotiications", true},
        {"ShowTransientEventsNotifications", true},
        {"AllowMarketingNotifications", true},
        {"DoNotDisturb", true},
        {"PFUserNoBackup", false},
        {"PFUserLostNames", ""},
        {"DontCheckForDataBackup", false},
        {"ShowRedKeyboardOverlay", true},
    });
    loadToolbarIconOrdering();
}

void ZenitharaAppDelegate::loadToolbarIconOrdering()
{
    toolbarIconTags_ = MergedToolbarOrder(defaults_.objectForKey("ToolbarOrdering2"));
}

void ZenitharaAppDelegate::saveToolbarIconOrdering() const
{
    fnd::UserDefaults& defaults = defaults_;
    defaults.setObject("ToolbarOrdering2", toolbarIconTags_);
    defaults.synchronize();
}

ZenitharaAppDelegate::~ZenitharaAppDelegate()
{
    if (gInstance == this) gInstance = nullptr;
    if (orbitUpdateHooksInstalled_) {
        ElementsDownloader::setElementsDownloaderDelegate(nullptr);
        ElementsDownloader::setFinishHook(nullptr);
    }
    if (chartView_) {
        profile_.setObservingStatusSource(nullptr);
        ElementsDownloader::setChart(nullptr);
        ElementsDownloader::setDefaults(nullptr);
    }
    if (screenDimmerView_) screenDimmerView_->removeFromSuperview();
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    if (mainWindow_) mainWindow_->onKey = nullptr;
    messagePanel_.reset();
    delete astroImageView_.data();
    delete altImageView_.data();
    if (chartWidget_) {
        chartWidget_->onDraw = nullptr;
        if (chartWidget_->window().rootView() == chartView_.get()) chartWidget_->window().setRootView(nullptr);
    }
    SetCurrentChartView(nullptr);
    if (blackView_) blackView_->removeFromSuperview();
    blackView_.reset();
    ListMgr::setChart(nullptr);
    ListMgr::setSkyDatabase(nullptr);
    ListMgr::setSortTypeSource(nullptr);
    pFUserSync_->stopPFUserSynchronizeTimer();
    if (cloudConfigured_) {
        UserProfile& profile = profile_;
        profile.removeFetchedDataListener_forKeys(pFUserSync_.get(), PFUserSynchronizeTimer::listenedKeys());
        profile.setAppHooks({});
        OrbitraUserAccount::Hooks hooks = OrbitraUserAccount::hooks();
        hooks.restartPFUserSynchronizeTimer = nullptr;
        OrbitraUserAccount::setHooks(std::move(hooks));
    }
    if (accountHooksInstalled_) {
        OrbitraUserAccount::Hooks hooks = OrbitraUserAccount::hooks();
        hooks.doSignUpAlert = nullptr;
        hooks.showActivity = nullptr;
        hooks.openURL = nullptr;
        OrbitraUserAccount::setHooks(std::move(hooks));
    }
    SkyDatabaseCatalogue::installFor(nullptr);
    records::SetApplyFOVs(nullptr);
    synScanReturn_ = nullptr;
    telescopeSession_.reset();
    if (userImagesListener_)
        profile_.removeFetchedDataListener_forKeys(userImagesListener_.get(), {kUserImagesKey, kDataLoadFinishedKey});
    userImages_.reset();
    chartController_ = nullptr;
    controller_.reset();
    chartView_.reset();
    pTelCon_.reset();
    pSkyData_.reset();
}

std::string ZenitharaAppDelegate::currentSettingsPath()
{
    return fnd::Paths::join(fnd::Paths::documentsDirectory(), "[CurrentSettings].skyset");
}

void ZenitharaAppDelegate::openCatalogues()
{
    char bundle[256];
    GetAppBundleDirectory(bundle, sizeof bundle);
    char data[256];
    SafeStrCopy(data, bundle, sizeof data);
    SafeStrCat(data, "/SkyData", sizeof data);
    pSkyData_ = std::make_unique<CSkyDatabase>(data);

    // A downloaded solar-system catalogue first, the bundle's copy when that fails.
    char path[1024];
    GetCachesDirectory(path, sizeof path);
    SafeStrCat(path, "/SkyData/SolarSystem.skydat", sizeof path);
    CSkyDataFile* solar = pSkyData_->openSolarSystemFile(path, true);
    if (!solar) {
        // By name: the database finds it in its data folder, which may be a relative path.
        solar = pSkyData_->openSolarSystemFile("SolarSystem.skydat", true);
    }
    opened_ = solar ? 1 : 0;
    opened_ += pSkyData_->openStarsFile("Stars.skydat") != nullptr;
    opened_ += pSkyData_->openTychoStarsFile("TychoStars.skydat") != nullptr;
    opened_ += pSkyData_->openGAIAStarsFile("GAIAStars.skydat") != nullptr;
    opened_ += pSkyData_->openDoubleStarsFile("DoubleStars.skydat") != nullptr;
    opened_ += pSkyData_->openDeepSkyDataFile("DeepSky.skydat") != nullptr;
    opened_ += pSkyData_->openConstellationsFile("Constellations.skydat") != nullptr;
}

void ZenitharaAppDelegate::launch(ui::Window& window, const LaunchOptions& options)
{
    InitLocationDatabase(false);
    const std::vector<std::string> languages = fnd::Locale::preferredLanguages();
    SetEngineLanguage(languages.empty() ? 0 : EngineLanguageForLocale(languages.front()));
    openCatalogues();
    // The one telescope: the chart borrows it, the telescope screens connect and poll it.
    pTelCon_ = std::make_unique<CTelescope>();
    // The camera alignment of the Wi-Fi mounts matches its star lists with the star-pattern matcher.
    LumisightSetMatcher(&LumisightStarMatcher::shared());
    // The chart screen: the chart view with the telescope lent to its chart, and its controller.
    launchWindow_ = &window;
    reloadUI(false);
    CSkyChart* chart = chartView_->chart();
    // The object lists sort as the chart screen's settings document says.
    ListMgr::setSortTypeSource([this](const std::string& getter) {
        return controller_ && controller_->settings() ? controller_->settings()->sortTypeForField(getter) : -1;
    });
    // The object lists read and write references through the database and compute positions
    // with the chart of the chart screen.
    ListMgr::setSkyDatabase(pSkyData_.get());
    ListMgr::setChart(chart ? &chart->editableMechanics() : nullptr);
    ElementsDownloader::setChart(chart);
    ElementsDownloader::setDefaults(&defaults_);
    // The user's observing lists and observations resolve their objects in the same database, and
    // take their places and sorts from the chart; indicators that load go onto the chart.
    RegisterObservingRecordClasses();
    // The user's saved settings are loaded with the other records, before any screen asks for them.
    UserSavedSettingsListEntry::registerRecordClass();
    SkyDatabaseCatalogue::installFor(pSkyData_.get(), chart);
    records::SetApplyFOVs([this] {
        if (controller_) controller_->settings()->applyFOVs();
    });
    // The user's observing status reports what the chart shows and where the telescope points.
    profile_.setObservingStatusSource(std::make_shared<ChartObservingStatusSource>(
        *chart, [controller = controller_.get()] { return controller->settings()->realTime; }, controller_.get()));
    if (telescopeSessionMaker_) telescopeSessionMaker_(*this);

    // The current settings document; a missing one reads as an empty document, so a first start
    // shows every default (as Revert does) at the place of the location service or of the system
    // time zone's city, and the document is made at once.
    const bool firstStart = !std::filesystem::exists(currentSettingsPath());
    controller_->readDefaultSettings();
    // A snapshot changes nothing: its settings document is not kept.
    if (firstStart && options.snapshotPath.empty()) controller_->saveDefaultSettings();
    applyOptions(*chartView_, options);
    // A fixed time from the command line is not the present: the clock stays still.
    if (options.julianDate) controller_->settings()->setRealTime(false);
    startUserImages(window.scale());
    window.setRootView(chartView_.get());
    initialized_ = true;
    filePresenter_->addFilePresenter();
    startMotion();
    if (!window.isHeadless()) {
        startLocalNotifications();
        monitorsNetwork_ = true;
        startNetworkConnectionMonitoring();
        runLaunchChecks(false);
        forgetZoomOutMessageDate();
        startCloudSynchronization();
        installAccountHooks();
    }
    openFromOptions(options);
    // The cover belongs to a window on screen: a headless frame (a snapshot, or the frame
    // written when there is no display) shows the chart.
    if (!window.isHeadless()) setupOpeningFade();
    // Places of earlier versions become the user's observing sites, in the cloud's local store.
    if (cloudConfigured_) Settings::readUserLocations(profile_);
    fnd::RunLoop::main().performAfter(0, this, "handleDelayedStartupTasks", [this] { handleDelayedStartupTasks(); });
    fnd::RunLoop::main().performAfter(0, this, "initSound", [this] { initSound(); });
    fnd::RunLoop::main().performAfter(0.1, this, "forceInitialDraw", [this] { forceInitialDraw(); });
    // The maker themes draw the telescope's reticle in their orange from the first frame.
    if (appTheme() == 4 || appTheme() == 5) {
        chart->changeStyle([](ChartStyle& style) {
            style.telescopeColor[0] = 1.0f;
            style.telescopeColor[1] = 131 / 255.0f;
            style.telescopeColor[2] = 0.0f;
        });
    }
    if (!window.isHeadless()) publishWidgetData();
}

void ZenitharaAppDelegate::publishWidgetData()
{
    // The tonight screens publish with the calendar's entries of each night when they joined.
    if (TonightWidgetData::publisher()) {
        TonightWidgetData::publisher()();
        return;
    }
    TonightWidgetData::generateDataForWidgetWithBlock(chartView_ ? chartView_->chart() : nullptr, defaults_,
                                                      [](bool success, const nlohmann::json& document) {
                                                          if (success && !document.is_null())
                                                              WidgetDataStorage().publishInWidgetWithData(document);
                                                      });
}

namespace {
// Calls its function when a collection of the user profile changes.
class DataListener : public PFObjectUpdateListener {
public:
    explicit DataListener(std::function<void()> changed) : changed_(std::move(changed)) {}
    void dataUpdatedWithEventKey(const std::string&) override { changed_(); }

private:
    std::function<void()> changed_;
};
}  // namespace

void ZenitharaAppDelegate::buildChartScreen()
{
    if (chartView_ || !launchWindow_ || !pSkyData_) return;
    chartView_ = std::make_unique<ChartView>(pSkyData_.get(), &launchWindow_->surface(), launchWindow_->scale());
    SetCurrentChartView(chartView_.get());
    controller_ = std::make_unique<ChartViewController>(chartView_.get(), profile_, defaults_);
    setChartViewController(controller_.get());
    chartView_->chart()->setTelescope(pTelCon_.get());
}

void ZenitharaAppDelegate::setChartViewController(ChartViewController* controller)
{
    chartController_ = controller;
    if (controller) controller->setDelegate(this);
}

void ZenitharaAppDelegate::forgetZoomOutMessageDate()
{
    fnd::UserDefaults& defaults = defaults_;
    defaults.removeObjectForKey(kZoomOutMessageDateKey);
    defaults.synchronize();
}

void ZenitharaAppDelegate::startCloudSynchronization()
{
    if (cloudConfigured_) return;
    if (!cloud::Client::isConfigured()) cloud::Client::configure(cloud::Client::configurationFromDefaults());
    cloudConfigured_ = true;
    // The automatic user: records have an owner from the start, signed in or not.
    OrbitraUserAccount::currentUser();
    PFUserSynchronizeTimer::Hooks hooks;
    hooks.isCloudConfigured = [this] { return cloudConfigured_; };
    hooks.directoryChanged = [this] { directoryChanged(); };
    hooks.updateCurrentConfigFromRemote = [this] { RemoteConfig::updateCurrentConfigFromRemote(profile_); };
    pFUserSync_->setHooks(std::move(hooks));
    UserProfile& profile = profile_;
    profile.addFetchedDataListener_forKeys(pFUserSync_, PFUserSynchronizeTimer::listenedKeys());
    // The profile asks for the server after each check and tells when a synchronisation ended.
    UserProfile::AppHooks appHooks;
    appHooks.synchronizePFUserWithServer = [this] { pFUserSync_->synchronizePFUserWithServer(); };
    appHooks.isPossiblyATelescopeNetworkConnection = [this] { return isPossiblyATelescopeNetworkConnection(); };
    appHooks.setPFUserLastSynchronizeTime = [this](double seconds) {
        pFUserSync_->setPFUserLastSynchronizeTime(seconds);
    };
    appHooks.isOffline = [this] { return isOffline(); };
    profile.setAppHooks(std::move(appHooks));
    // A finished log-in (and the account screen) restarts the timer.
    OrbitraUserAccount::Hooks accountHooks = OrbitraUserAccount::hooks();
    accountHooks.restartPFUserSynchronizeTimer = [this] { pFUserSync_->restartPFUserSynchronizeTimer(); };
    OrbitraUserAccount::setHooks(std::move(accountHooks));
    pFUserSync_->setPFUserLastSynchronizeDeletionsTime(0);
    pFUserSync_->synchronizePFUserLocallyOnStartup();
}

void ZenitharaAppDelegate::installAccountHooks()
{
    // The account's alerts, its activity and its links reach the user in the window: a lost or
    // damaged credential is said in an alert that offers a mail to support.
    OrbitraUserAccount::Hooks hooks = OrbitraUserAccount::hooks();
    // The delegate's own hooks go with it (the destructor lets go of them).
    hooks.doSignUpAlert = [this] { doSignUpAlert(); };
    hooks.showAlert = [](const std::string& title, const std::string& message, std::function<void()> handler) {
        showAlert(title, message, {"OK"}, [handler](const std::string&) {
            if (handler) handler();
        });
    };
    hooks.showMailAlert = [](const std::string& title, const std::string& message, const std::string& cancelTitle,
                             const std::string& mailTitle, std::function<void()> mail) {
        showAlert(title, message, {cancelTitle, mailTitle}, [mailTitle, mail](const std::string& chosen) {
            if (chosen == mailTitle && mail) mail();
        });
    };
    hooks.showActivity = [this](bool show) { showActivity(show); };
    hooks.openURL = [this](const std::string& url) { openURL(url); };
    accountHooksInstalled_ = true;
    // The settings screens present the log-in screen (and report whether it shows); without
    // them an account that must sign in again is told so.
    if (!hooks.loginViewControllerIsActive) hooks.loginViewControllerIsActive = [] { return false; };
    if (!hooks.showModalLogIn)
        hooks.showModalLogIn = [](const std::string& username, const std::string& message) {
            showAlert(message, username + " must log in to Orbitra again.", {"OK"}, nullptr);
        };
    OrbitraUserAccount::setHooks(std::move(hooks));
}

void ZenitharaAppDelegate::startUserImages(double screenScale)
{
    userImages_ = std::make_unique<UserImages>(UserImages::profileSource(profile_), screenScale);
    fillUserImages();
    // The user's image records arrive with the cloud data, and change with them.
    userImagesListener_ = std::make_shared<DataListener>([this] { fillUserImages(); });
    profile_.addFetchedDataListener_forKeys(userImagesListener_, {kUserImagesKey, kDataLoadFinishedKey});
}

void ZenitharaAppDelegate::fillUserImages()
{
    if (!userImages_ || !chartView_) return;
    userImages_->addUserImagesFromVLParseData(*chartView_->chart());
    chartView_->state().requestFrame();
}

void ZenitharaAppDelegate::connectWindow(ui::MainWindow& window, ui::GLWidget& chart)
{
    if (!chartView_) return;
    mainWindow_ = &window;
    chartWidget_ = &chart;
    messagePanel_ = std::make_unique<MessagePanel>(&window);
    ChartView* view = chartView_.get();
    chart.onDraw = [view] { view->drawImmediately(true); };
    window.onKey = [view](int key) {
        if (key == '+' || key == '=') view->zoomIn();
        if (key == '-') view->zoomOut();
    };
}

void ZenitharaAppDelegate::handleDelayedStartupTasks()
{
    ListMgr::loadHistory();
    if (monitorsNetwork_) startAnnouncementCheck();
}

void ZenitharaAppDelegate::startAnnouncementCheck()
{
    // Until the news host is named (the placeholder serves nothing) nothing is asked of it.
    if (AnnouncementChecker::hostIsSet(defaults_)) checkForAnnouncement(launchPrompts_->launchCount());
}

void ZenitharaAppDelegate::applyLaunchOptions(const LaunchOptions& options)
{
    if (!chartView_) return;
    applyOptions(*chartView_, options);
    if (options.julianDate) controller_->settings()->setRealTime(false);
    chartView_->state().requestFrame();
    openFromOptions(options);
}

void ZenitharaAppDelegate::openFromOptions(const LaunchOptions& options)
{
    for (const std::string& url : options.urls) applicationHandleOpenURL(url);
    // Quick actions open screens, whose openers the program joins once launch has returned: they
    // run on the loop's next pass, as those handed over by a second start do.
    if (options.quickActions.empty()) return;
    fnd::RunLoop::main().performAfter(0, this, "performQuickActions", [this, actions = options.quickActions] {
        for (const std::string& type : actions) performActionForShortcutItem(type);
    });
}

void ZenitharaAppDelegate::documentDirectoryDidChange()
{
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "directoryChanged");
    fnd::RunLoop::main().performAfter(kDirectoryChangeDelay, this, "directoryChanged", [this] { directoryChanged(); });
}

void ZenitharaAppDelegate::directoryChanged()
{
    DebugLog("directoryChanged called");
    directoryScans_++;
    scanForNewSettingsFiles();
    scanForOldObservingLists();
    scanForNewEquipment();
    // Copied: a listener may go away while it is told.
    const std::vector<DirectoryListener*> listeners = directoryListeners_;
    for (DirectoryListener* listener : listeners)
        if (std::find(directoryListeners_.begin(), directoryListeners_.end(), listener) != directoryListeners_.end())
            listener->documentDirectoryDidChange();
}

void ZenitharaAppDelegate::scanForNewEquipment()
{
    if (!userDataLoaded() || !controller_ || !controller_->settings() || !legacyImportSink_) return;
    LegacyImport::importLegacyEquipmentFromFile(*legacyImportSink_);
}

void ZenitharaAppDelegate::removeDirectoryListener(DirectoryListener* listener)
{
    directoryListeners_.erase(std::remove(directoryListeners_.begin(), directoryListeners_.end(), listener),
                              directoryListeners_.end());
}

void ZenitharaAppDelegate::showActivity(bool show, bool fullScreenBlocked)
{
    fnd::RunLoop::main().post([this, show, fullScreenBlocked] {
        if (!show) {
            fnd::RunLoop::main().performAfter(0.2, this, "hideActivity", [this] { hideActivity(); });
            return;
        }
        if (activityCount_ == 0 && chartView_) {
            activityView_ = std::make_unique<TouchCover>(ui::Rect{0, 0, kCoverSide, kCoverSide});
            activityView_->setUserInteractionEnabled(fullScreenBlocked);
            chartView_->addSubview(activityView_.get());
            // The dimmer stays the top-most view.
            if (screenDimmerView_) {
                screenDimmerView_->removeFromSuperview();
                chartView_->addSubview(screenDimmerView_.get());
            }
            chartView_->setUserInteractionEnabled(false);
        }
        activityCount_++;
    });
}

void ZenitharaAppDelegate::hideActivity()
{
    fnd::RunLoop::main().post([this] {
        activityCount_--;
        if (activityCount_ > 0) return;
        if (activityView_) activityView_->removeFromSuperview();
        activityView_.reset();
        if (chartView_) chartView_->setUserInteractionEnabled(true);
        if (activityCount_ < 0) {
            std::fprintf(stderr, "activity count is negative: %d\n", activityCount_);
            activityCount_ = 0;
        }
    });
}

void ZenitharaAppDelegate::showMessageWithTitle(const std::string& title, const std::string& text, double hideAfter,
                                                std::function<void()> onHide)
{
    if (messagePanel_) messagePanel_->showMessage(title, text, hideAfter, std::move(onHide));
}

void ZenitharaAppDelegate::hideMessage(std::function<void()> onHidden)
{
    if (messagePanel_) messagePanel_->hideMessage(std::move(onHidden));
}

void ZenitharaAppDelegate::hideMessageImmediately()
{
    if (messagePanel_) messagePanel_->hideMessageImmediately();
}

void ZenitharaAppDelegate::showImage(const QImage& image, QWidget* background, bool fullScreen)
{
    QWidget* container = fullScreen ? static_cast<QWidget*>(mainWindow_) : static_cast<QWidget*>(chartWidget_);
    if (!container) return;
    kit::AstroImageView* viewer = nullptr;
    if (fullScreen) {
        if (!astroImageView_) astroImageView_ = new kit::AstroImageView(container);
        viewer = astroImageView_;
    } else {
        if (altImageView_) altImageView_->removeViewWithAnimation(true);
        altImageView_ = new kit::AstroImageView(container);
        altImageView_->resize(100, 100);
        viewer = altImageView_;
    }
    if (!background) {
        background = new QWidget;
        background->setStyleSheet("background: black");
    }
    viewer->setImage(image);
    viewer->setBackgroundView(background);
    viewer->fullScreen = fullScreen;
    viewer->setGeometry(container->rect());
    viewer->show();
    viewer->raise();
    if (fullScreen) updateImageDimmer();
    // The message panel stays above pictures.
    if (messagePanel_ && messagePanel_->isShown()) messagePanel_->view()->raise();
    viewer->fadeIn();
}

void ZenitharaAppDelegate::updateImageDimmer()
{
    if (!astroImageView_) return;
    auto* cover = astroImageView_->findChild<QWidget*>(kImageDimmerName, Qt::FindDirectChildrenOnly);
    if (!screenDimmerView_) {
        delete cover;
        return;
    }
    if (!cover) {
        cover = new QWidget(astroImageView_);
        cover->setObjectName(kImageDimmerName);
        // Clicks reach the viewer, which fades out on them.
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover->setAttribute(Qt::WA_StyledBackground);
    }
    const int alpha = std::clamp(int(std::lround((1.0 - screenBrightness_) * 255)), 0, 255);
    cover->setStyleSheet(QString("background: rgba(0, 0, 0, %1)").arg(alpha));
    cover->setGeometry(astroImageView_->rect());
    cover->raise();
    cover->show();
}

void ZenitharaAppDelegate::startNetworkConnectionMonitoring()
{
    if (networkMonitor_) return;
    networkMonitor_ = dev::NetworkPathMonitor::make();
    std::weak_ptr<NetworkState> state = network_;
    networkMonitor_->start([state, &profile = profile_](const dev::NetworkPath& path) {
        const auto network = state.lock();
        if (!network) return;
        if (path.satisfied) {
            network->connected = true;
            if (path.usesWiFi) {
                DebugLog("Connected via WiFi");
                network->cellularOnly = false;
            } else if (path.usesCellular) {
                DebugLog("Connected via Cellular");
                network->cellularOnly = true;
            } else {
                DebugLog("Connected via Other Interface");
                network->cellularOnly = false;
            }
        } else {
            network->connected = false;
            network->cellularOnly = false;
            DebugLog("No internet connection");
        }
        // networkReachabilityChanged, on the main loop while the delegate lives.
        fnd::RunLoop::main().post([state, &profile] {
            const auto alive = state.lock();
            if (!alive) return;
            alive->changes++;
            profile.checkParseServerConnection(false);
        });
    });
}

void ZenitharaAppDelegate::stopNetworkConnectionMonitoring()
{
    if (networkMonitor_) networkMonitor_->cancel();
    networkMonitor_.reset();
}

MotionManager* ZenitharaAppDelegate::motionMgr()
{
    if (!motionMgr_ && motionManagerMaker_) motionMgr_ = motionManagerMaker_();
    return motionMgr_.get();
}

void ZenitharaAppDelegate::startMotion()
{
    MotionManager* manager = motionMgr();
    if (!manager || manager->isDeviceMotionActive()) return;
    DebugLog("Starting CMMotionManager");
    if (manager->offersReferenceFrame(MotionReferenceFrame::kTrueNorth)) {
        startMotionUsingReferenceFrame(MotionReferenceFrame::kTrueNorth);
        fnd::RunLoop::main().cancelPreviousPerformRequests(this, kCheckForTrueNorth);
        fnd::RunLoop::main().performAfter(kTrueNorthCheckDelay, this, kCheckForTrueNorth,
                                          [this] { checkForTrueNorth(); });
    } else if (manager->offersReferenceFrame(MotionReferenceFrame::kMagneticNorth)) {
        startMotionUsingReferenceFrame(MotionReferenceFrame::kMagneticNorth);
    } else {
        startMotionUsingReferenceFrame(MotionReferenceFrame::kArbitrary);
    }
}

void ZenitharaAppDelegate::startMotionUsingReferenceFrame(MotionReferenceFrame frame)
{
    MotionManager* manager = motionMgr();
    if (!manager) return;
    startMotionTime_ = fnd::RunLoop::main().date();
    manager->startDeviceMotionUpdates(frame);
}

void ZenitharaAppDelegate::stopMotion()
{
    // A pending true-north check belongs to the updates being stopped: left queued, it would
    // start them again (in the background, say).
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kCheckForTrueNorth);
    if (motionMgr_) motionMgr_->stopDeviceMotionUpdates();
}

void ZenitharaAppDelegate::checkForTrueNorth()
{
    if (!motionMgr_ || !motionMgr_->isDeviceMotionActive() || motionMgr_->hasDeviceMotionSample()) return;
    DebugLog("ZenitharaAppDelegate: Switching to using magnetic North");
    motionMgr_->stopDeviceMotionUpdates();
    startMotionUsingReferenceFrame(MotionReferenceFrame::kMagneticNorth);
}

void ZenitharaAppDelegate::readMotion()
{
    if (controller_ && fnd::RunLoop::main().date() - startMotionTime_ > kMotionWarmUp)
        controller_->readMotion();
    else if (chartView_)
        chartView_->state().requestFrame();
}

void ZenitharaAppDelegate::checkForAnnouncement(long long launchCount)
{
    if (launchCount <= 1) return;
    announcementChecker_ = std::make_unique<AnnouncementChecker>(*this, defaults_);
    announcementChecker_->checkForAnnouncement();
}

void ZenitharaAppDelegate::showAnnouncementWithTitle_text_url(const std::string& title, const std::string& text,
                                                              const std::string& url)
{
    // The checker goes after this call returns: it is the caller.
    fnd::RunLoop::main().post([checker = std::shared_ptr<AnnouncementChecker>(std::move(announcementChecker_))] {});
    if (title.empty() || text.empty()) return;
    // The alert shows its title as plain text itself; the message is escaped here.
    const QString shownTitle = QString::fromStdString(title);
    const QString shownText = QString::fromStdString(AnnouncementChecker::displayText(text));
    if (url.empty()) {
        kit::Utility::showAlertWithTitle_message(shownTitle, shownText);
        return;
    }
    kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(shownTitle, shownText);
    kit::Utility::addAlertAction_toAlert_handler("View", alert, [this, url] { openURL(url); });
    kit::Utility::addCancelAlertAction_toAlert_handler("Cancel", alert, {});
    kit::Utility::showAlert(alert);
}

void ZenitharaAppDelegate::startLocalNotifications()
{
    notificationCenter_ = std::make_unique<dev::UserNotificationCenter>(
        std::make_unique<dev::DBusNotificationPresenter>(fnd::Paths::bundleDirectory()), fnd::RunLoop::main());
    LocalNotifications::Hooks hooks;
    // The rows of another day, computed in a sky of their own from the chart's observer: the
    // chart's time and place never move.
    hooks.fillRows = [this](bool planets, double julianDate, BasicObjectInfo* rows, int capacity) {
        CSkyChart* chart = chartView_ ? chartView_->chart() : nullptr;
        return chart ? LocalNotifications::FillRowsFromChart(*chart, planets, julianDate, rows, capacity) : 0;
    };
    hooks.selectAndCenterObject = [this](const SkyObjectID& object) {
        if (!chartView_ || !controller_) return;
        controller_->setRealTime(true);
        chartView_->chart()->setSelectedObject(&object);
        chartView_->startPanToSelectedObject(false);
    };
    hooks.openSettingsForNotification = [this] { openSettingsForNotification(); };
    hooks.playSoundAtPath = [this](const std::string& path, float volume, bool force) {
        playSoundAtPath_volume_force(path, volume, force);
    };
    hooks.playInterfaceSound = [this](const std::string& name, float volume) {
        playInterfaceSound_volume(name, volume);
    };
    localNotifications_ = std::make_unique<LocalNotifications>(*notificationCenter_, defaults_, std::move(hooks));
    // The desktop asks the user nothing before showing notifications, so no launch need wait.
    localNotifications_->registerForUserNotifications(2);
}

void ZenitharaAppDelegate::runLaunchChecks(bool returning)
{
    launchPrompts_->incrementLaunchCount();
    // At launch the announcement check waits for the deferred start-up tasks.
    if (returning) startAnnouncementCheck();
    launchPrompts_->doRatingCheck();
    launchPrompts_->doOrbitalElementCheck();
}

namespace {
// Told when an automatic update of the orbital elements ends.
class OrbitUpdateListener : public ElementsDownloaderDelegate {
public:
    explicit OrbitUpdateListener(ZenitharaAppDelegate& delegate) : delegate_(delegate) {}
    void downloadFinished(const ElementsUpdateResult*) override { delegate_.downloadFinished(); }

private:
    ZenitharaAppDelegate& delegate_;
};
}  // namespace

LaunchPrompts::Services ZenitharaAppDelegate::launchPromptServices()
{
    LaunchPrompts::Services services;
    // A Linux desktop has no store-review prompt: the threshold moves on all the same.
    services.openURL = [this](const std::string& url) { openURL(url); };
    services.showAlert = [](const std::string& title, const std::string& message,
                            const std::vector<std::string>& actions, std::function<void(const std::string&)> handler) {
        showAlert(title, message, actions, handler);
    };
    // The account settings offer the sign-up form.
    services.showModalSignUp = [this] { showAccountSettings(); };
    services.currentJulianDate = [] { return CurrentJulianDate(); };
    services.updatingOrbitData = [] { return ElementsDownloader::updatingOrbitData(); };
    // Until the data server is named (the placeholder host serves nothing) no download starts.
    if (ElementsDownloader::serverURL(defaults_) != ElementsDownloader::kDefaultServer)
        services.startOrbitDataUpdate = [this] {
            // Both are taken back when the delegate goes (see the destructor).
            orbitUpdateHooksInstalled_ = true;
            ElementsDownloader::setElementsDownloaderDelegate(std::make_shared<OrbitUpdateListener>(*this));
            ElementsDownloader::setFinishHook([this] { setUpLocalNotifications(); });
            ElementsDownloader::doUpdateOrbitData(false);
        };
    services.setUpLocalNotificationsLater = [this] {
        fnd::RunLoop::main().cancelPreviousPerformRequests(this, "setUpLocalNotifications");
        fnd::RunLoop::main().performAfter(LaunchPrompts::kNotificationsDelay, this, "setUpLocalNotifications",
                                          [this] { setUpLocalNotifications(); });
    };
    return services;
}

void ZenitharaAppDelegate::downloadFinished()
{
    UserProfile& profile = profile_;
    if (profile.isLoadedForCurrentUser()) profile.clearSkyObjectValidations();
}

SettingsDocumentImport::Services ZenitharaAppDelegate::settingsImportServices()
{
    SettingsDocumentImport::Services services;
    services.inBackground = [this] { return inBackground_; };
    services.userDataLoaded = [this] { return userDataLoaded(); };
    services.savedSettingsTitles = [&profile = profile_] {
        std::vector<std::string> titles;
        for (const ZNPFObject::Ptr& record : profile.collectionForKey("settingsFiles"))
            if (auto entry = std::dynamic_pointer_cast<SavedSettingsListEntry>(record))
                titles.push_back(entry->title());
        return titles;
    };
    services.addSettingsFile = [&profile = profile_](const SettingsDocumentImport::Record& record,
                                                     SettingsDocumentImport::SaveCompletion completion) {
        UserSavedSettingsListEntry::registerRecordClass();
        record->persistForUserProfile_withBlock(profile, [completion](bool ok, const fnd::Error* error) {
            if (completion) completion(ok, error);
        });
    };
    services.showAlert = &ZenitharaAppDelegate::showAlert;
    services.showSettings = [this](const SettingsDocumentImport::Record& record) {
        if (!record) return;
        const std::string path = kit::Utility::temporaryFilePath();
        if (kit::Utility::writeString_toPath(record->skysetData(), path)) showSettingsAtPath(path, record->title());
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    };
    return services;
}

bool ZenitharaAppDelegate::userDataLoaded() const { return profile_.isLoadedForCurrentUser(); }

void ZenitharaAppDelegate::findAndCenterObject(const std::string& name)
{
    if (!pSkyData_ || !chartView_) return;
    const std::vector<SkyObjectID> ids = pSkyData_->findByText(SearchQuery(), name.c_str(), 1);
    if (ids.empty()) {
        kit::Utility::showAlertWithMessage(QString::fromStdString("Unable to find an object called \"" + name + "\""));
        return;
    }
    SkyObjectID found = ids[0];
    CSkyChart* chart = chartView_->chart();
    chart->setSelectedObject(&found);
    chartView_->startPanToSelectedObject(true);
    // The view turns toward an object under the ground only with a word why nothing shows there.
    constexpr int kHorizonSystem = 2;
    double azimuth = 0, altitude = 0;
    if (chart->getObjectCoordinates(chart->selectedObject(), kHorizonSystem, &azimuth, &altitude) && altitude < 0)
        showMessage(name + " is below the horizon.", kBelowHorizonMessageSeconds);
}

void ZenitharaAppDelegate::setTelescopeSession(TelescopeSessionPtr session,
                                               std::function<bool(const std::string& url)> synScanReturn)
{
    synScanReturn_ = nullptr;
    telescopeSession_ = std::move(session);
    synScanReturn_ = std::move(synScanReturn);
}

bool ZenitharaAppDelegate::isPossiblyATelescopeNetworkConnection() const
{
    if (!pTelCon_) return false;
    if (!pTelCon_->connected && !(connectingScope_ && connectingScope_())) return false;
    return pTelCon_->isConfigured();
}

// The telescope's hand-shake return arrives as zenithara://local/synscan-connect-return/<id>.
bool ZenitharaAppDelegate::handleSynScanAppConnectionReturn(const std::string& url)
{
    return synScanReturn_ && synScanReturn_(url);
}

void ZenitharaAppDelegate::showAlert(const std::string& title, const std::string& message,
                                     const std::vector<std::string>& actions,
                                     const std::function<void(const std::string&)>& handler)
{
    kit::KVAlertController* alert =
        kit::Utility::makeAlertWithTitle_message(QString::fromStdString(title), QString::fromStdString(message));
    for (const std::string& action : actions)
        kit::Utility::addAlertAction_toAlert_handler(QString::fromStdString(action), alert, [handler, action] {
            if (handler) handler(action);
        });
    kit::Utility::showAlert(alert);
}

void ZenitharaAppDelegate::askImportOrViewSettingsFile(const std::string& path)
{
    showAlert("Import or View?", "Would you like to view this settings file, or import and save a copy?",
              {"Import", "View", "Cancel"}, [this, path](const std::string& action) {
                  if (action == "Import") settingsImport_->importSavedSettings(path);
                  if (action == "View") showSettingsAtFileURL(path);
              });
}

bool ZenitharaAppDelegate::showSettingsAtFileURL(const std::string& path)
{
    if (std::filesystem::path(path).extension() != ".skyset") return false;
    const std::optional<std::string> text = fnd::Files::read(path, SettingsDocumentImport::kMaxDocumentBytes);
    const std::string copy = kit::Utility::temporaryFilePath();
    if (!text || !kit::Utility::writeString_toPath(*text, copy)) return false;
    showSettingsAtPath(copy, std::filesystem::path(path).stem().string());
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    return true;
}
void ZenitharaAppDelegate::importOldStyleObservingList(const std::string& path)
{
    observingListImport_->importOldStyleObservingList(path);
}

ObservingListImport::Services ZenitharaAppDelegate::observingListImportServices()
{
    ObservingListImport::Services services;
    services.inBackground = [this] { return inBackground_; };
    services.userDataLoaded = [this] { return userDataLoaded(); };
    services.addObservingList = [&profile = profile_](const ObservingListImport::ListPtr& list,
                                                      ObservingListImport::SaveCompletion completion) {
        // Into the profile's lists, which the lists screen shows, as well as the store.
        profile.addObservingList_withBlock(list, [completion](bool ok, const fnd::Error* error) {
            if (completion) completion(ok, error);
        });
    };
    services.addObservations = [&profile = profile_](const ObservingListImport::Observations& observations) {
        for (const auto& observation : observations) observation->persistForUserProfile_withBlock(profile, {});
    };
    services.callFetchedDataListenersForKey = [&profile = profile_](const std::string& key) {
        profile.callFetchedDataListenersForKey(key);
    };
    services.showAlert = [](const std::string& title, const std::string& message) {
        kit::Utility::showAlertWithTitle_message(QString::fromStdString(title), QString::fromStdString(message));
    };
    return services;
}
void ZenitharaAppDelegate::showSettingsAtPath(const std::string& path, const std::string& title)
{
    if (mainWindow_)
        showSettingsAtPath_parent_title(path, mainWindow_, title);
    else if (navigator_)
        navigator_->showSettingsAtPath(path, title);
}

void ZenitharaAppDelegate::showEvent_parent(const SkyEvent& event, QWidget* parent)
{
    if (eventOpener_) eventOpener_(event, parent ? parent : mainWindow_);
}

ViewSettingsChartScreen* ZenitharaAppDelegate::showSettingsAtPath_parent_title(const std::string& path, QWidget* parent,
                                                                               const std::string& title)
{
    if (!pSkyData_) return nullptr;
    return ViewSettingsChartScreen::showSettingsAtPath(pSkyData_.get(), profile_, defaults_, path,
                                                       parent ? parent : mainWindow_, title);
}
void ZenitharaAppDelegate::showOnDemandData()
{
    if (navigator_) navigator_->showOnDemandData();
}
void ZenitharaAppDelegate::showAccountSettings()
{
    if (navigator_) navigator_->showAccountSettings();
}
void ZenitharaAppDelegate::showFeaturedEvent(const std::string& identifier)
{
    if (navigator_) navigator_->showFeaturedEvent(identifier);
}
void ZenitharaAppDelegate::showCalendar()
{
    if (navigator_) navigator_->showCalendar();
}
void ZenitharaAppDelegate::showEventsFinder()
{
    if (navigator_) navigator_->showEventsFinder();
}
void ZenitharaAppDelegate::showEclipsePage()
{
    if (navigator_) navigator_->showEclipsePage();
}
void ZenitharaAppDelegate::showTonightAtAGlancePanel()
{
    if (navigator_) navigator_->showTonightAtAGlancePanel();
}
void ZenitharaAppDelegate::showSearch()
{
    if (navigator_) navigator_->showSearch();
}
void ZenitharaAppDelegate::showNotificationsSettings()
{
    if (navigator_) navigator_->showNotificationsSettings();
}
void ZenitharaAppDelegate::askToBeginFollowingObservingStatus(const std::string& userId)
{
    // The user profile asks through the chart screen and follows.
    profile_.askToBeginFollowingObservingStatus(userId);
}
void ZenitharaAppDelegate::showSharedSettingsRecord(const std::string& recordId)
{
    if (navigator_) navigator_->showSharedSettingsRecord(recordId);
}

void ZenitharaAppDelegate::openURL(const std::string& url)
{
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
        std::fprintf(stderr, "OS couldn't open URL: %s\n", url.c_str());
}

void ZenitharaAppDelegate::applicationDidBecomeActive()
{
    if (chartView_) chartView_->state().requestFrame();
}

void ZenitharaAppDelegate::applicationDidEnterBackground()
{
    if (inBackground_) return;
    inBackground_ = true;
    stopNetworkConnectionMonitoring();
    // Motion stops, and a restart queued by a return shorter than its delay is dropped.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kStartMotion);
    stopMotion();
    if (controller_) controller_->saveDefaultSettings();
    ListMgr::saveHistory();
    // The user no longer observes; a followed record and the observers' statistics are let go
    // until the return, which takes them up again.
    UserProfile& profile = profile_;
    profile.observingStatusStopObserving();
    if (profile.isFollowingRelayo()) profile.pauseFollowingObservingStatusWithBlock(nullptr);
    resumeCoview_ = profile.queryingForObservingStatusStatistics();
    if (resumeCoview_) profile.stopFollowingObservingStatusStatisticsWithBlock(nullptr);
    pFUserSync_->stopPFUserSynchronizeTimer();
}

void ZenitharaAppDelegate::applicationWillEnterForeground()
{
    if (!inBackground_) return;
    inBackground_ = false;
    if (monitorsNetwork_) {
        startNetworkConnectionMonitoring();
        forgetZoomOutMessageDate();
        runLaunchChecks(true);
    }
    fnd::RunLoop::main().performAfter(kMotionRestartDelay, this, kStartMotion, [this] { startMotion(); });
    // The cloud chain starts again: local load, server, log-in, timer; and the remote
    // configuration is fetched anew.
    if (cloudConfigured_) {
        pFUserSync_->setPFUserLastSynchronizeDeletionsTime(0);
        pFUserSync_->synchronizePFUserLocallyOnStartup();
    }
    UserProfile& profile = profile_;
    if (profile.isFollowingRelayo())
        profile.resumeFollowingObservingStatusWithBlock([&profile](bool success, const fnd::Error*) {
            if (success) return;
            if (ObservingStatusSource* source = profile.observingStatusSource()) source->updateUIForRelayoState(true);
        });
    if (resumeCoview_) {
        resumeCoview_ = false;
        profile.beginFollowingObservingStatusStatisticsWithBlock([&profile](bool, const fnd::Error*) {
            if (ObservingStatusSource* source = profile.observingStatusSource())
                source->updateUIForObservingStatusStatistics();
        });
    }
    if (cloudConfigured_) RemoteConfig::updateCurrentConfigFromRemote(profile_);
    if (monitorsNetwork_) publishWidgetData();
    applicationDidBecomeActive();
}

void ZenitharaAppDelegate::applicationWillTerminate()
{
    if (terminated_) return;
    terminated_ = true;
    UserProfile& profile = profile_;
    if (profile.isRelayoing()) profile.stopRelayoingWithBlock(nullptr);
    if (profile.isFollowingRelayo()) profile.stopFollowingObservingStatusWithBlock(nullptr);
    pFUserSync_->stopPFUserSynchronizeTimer();
    if (controller_) controller_->saveDefaultSettings();
    stopNetworkConnectionMonitoring();
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kStartMotion);
    stopMotion();
    ElementsDownloader::setElementsDownloaderDelegate(nullptr);
}

void ZenitharaAppDelegate::useScreenDimmer(bool on)
{
    if (!on) {
        if (screenDimmerView_) screenDimmerView_->removeFromSuperview();
        screenDimmerView_.reset();
        updateImageDimmer();
        return;
    }
    if (screenDimmerView_ || !chartView_) return;
    screenDimmerView_ = std::make_unique<ui::View>(ui::Rect{0, 0, kCoverSide, kCoverSide});
    screenDimmerView_->setBackgroundColor(ui::Color::black());
    screenDimmerView_->setUserInteractionEnabled(false);
    screenDimmerView_->setAlpha(1.0 - screenBrightness_);
    chartView_->addSubview(screenDimmerView_.get());
    updateImageDimmer();
}

void ZenitharaAppDelegate::setScreenBrightness(float brightness)
{
    screenBrightness_ = std::clamp(brightness, 0.0f, 1.0f);
    if (screenDimmerView_) screenDimmerView_->setAlpha(1.0 - screenBrightness_);
    updateImageDimmer();
    if (chartView_) chartView_->state().requestFrame();
}

void ZenitharaAppDelegate::updateChartForNewTelescopePositionAsync()
{
    fnd::RunLoop::main().performAfter(0, this, "updateChartForNewTelescopePosition", [this] {
        if (!chartView_) return;
        CSkyChart* chart = chartView_->chart();
        if (chart->telescopeLocked()) chart->centerOnTelescope();
        if (controller_) controller_->centerCoordsChanged();
        chartView_->state().requestFrame();
    });
}

void ZenitharaAppDelegate::setupOpeningFade()
{
    if (!chartView_) return;
    blackView_ = std::make_unique<ui::View>(ui::Rect{0, 0, kCoverSide, kCoverSide});
    blackView_->setBackgroundColor(ui::Color::black());
    // The cover only shows the chart emerging; touches reach the chart beneath it.
    blackView_->setUserInteractionEnabled(false);
    chartView_->addSubview(blackView_.get());
    fnd::RunLoop::main().performAfter(kFadeDelay, this, "fadeFromBlack", [this] { fadeFromBlack(); });
}

void ZenitharaAppDelegate::fadeFromBlack()
{
    if (!blackView_) return;
    blackView_->animateAlpha(0, kFadeDuration, 0, [this](bool) {
        // Removed on the next pass: the animation that calls this belongs to the view.
        fnd::RunLoop::main().performAfter(0, this, "removeBlackView", [this] {
            if (!blackView_) return;
            blackView_->removeFromSuperview();
            blackView_.reset();
            if (chartView_) chartView_->state().requestFrame();
        });
    });
}

void ZenitharaAppDelegate::forceInitialDraw()
{
    if (chartView_) chartView_->drawImmediately(true);
}

void ZenitharaAppDelegate::applyOptions(ChartView& view, const LaunchOptions& options)
{
    CSkyChart* chart = view.chart();
    // The options' time, place, field and centre are heard together, with the place's name.
    ChartState::Batch batch(&view.state());
    if (options.julianDate) chart->setJulianDate(*options.julianDate);
    ChartViewController* controller = view.chartViewController();
    if (options.latitude || options.longitude) {
        const double longitude = options.longitude.value_or(chart->mechanics().longitude() / kDegToRadFull);
        const double latitude = options.latitude.value_or(chart->mechanics().latitude() / kDegToRadFull);
        ChartViewController::movePlaceKeepingTheView(*chart, longitude * kDegToRadFull, latitude * kDegToRadFull, 0.0);
        // The place's own standard zone, as the location screen takes it (the daylight-saving rule
        // follows the place by itself): the clocks keep the place's civil time.
        const double hours = AtlasPlaces::standardTimeZoneHours(
            latitude, longitude, (chart->mechanics().julianDate() - 2440587.5) * 86400.0);
        if (controller)
            controller->setTimeZone(hours);
        else
            chart->setTimeZone(hours / 24.0);
        // A place of its own: the next start keeps it instead of asking for the device's.
        if (controller) controller->settings()->locationName = PlaceName(latitude, longitude);
    }
    if (options.fovDegrees) {
        if (controller)
            controller->setDisplayFOV(*options.fovDegrees);
        else
            chart->setFieldOfView(*options.fovDegrees * kDegToRadFull);
    }
    if (options.centerRA && options.centerDec) {
        chart->setSelectedObjectLocked(false);
        // The chart keeps its display system (the horizon, with its ground and daylight): the
        // J2000 place is centred where it lies in that system at the chart's time and place.
        const int system = chart->mechanics().getDisplayCoordSystem();
        double lon, lat;
        chart->mechanics().convertLonLat(kCoordFundamental, system, &lon, &lat, *options.centerRA * kDegToRadFull,
                                         *options.centerDec * kDegToRadFull);
        if (controller)
            controller->setDisplayCenterLon_lat_coordinateSystem(lon, lat, system);
        else
            chart->setDisplayCenterLonLatSystem(system, lon, lat);
    }
}

bool WriteFramePNG(const pgl::Frame& frame, const std::string& path, std::string* error)
{
    if (frame.empty()) {
        if (error) *error = "the frame cannot be read back";
        return false;
    }
    GImage* image = GImageFromRGBAFrame(frame.width, frame.height, frame.rgba.data());
    FILE* file = image ? std::fopen(path.c_str(), "wb") : nullptr;
    bool ok = file && GImageWritePNG(image, 0, file) != 0;
    if (file && std::fclose(file) != 0) ok = false;
    GImageFree(image);
    if (!ok && error) *error = "cannot write " + path;
    return ok;
}

bool WriteSnapshot(ui::Window& window, ChartView& view, const std::string& path, std::string* error)
{
    view.drawImmediately(true);
    pgl::Surface& surface = window.surface();
    if (!surface.makeCurrent()) {
        if (error) *error = "the drawing surface cannot be made current";
        return false;
    }
    return WriteFramePNG(pgl::ReadFrame(surface), path, error);
}

}  // namespace app
