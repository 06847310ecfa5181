// The application's start-up: opens the sky catalogues, makes the chart view in the window and
// restores the current settings document, then applies the command line's time, place, field
// and centre. Owns the database and the chart view for the life of the process.
#pragma once

#include "AnnouncementChecker.h"
#include "AstroImageView.h"
#include "AudioPlayer.h"
#include "ChartHost.h"
#include "ChartView.h"
#include "ChartViewController.h"
#include "Color.h"
#include "FilePresenterForDocumentsDirectory.h"
#include "Frame.h"
#include "LaunchOptions.h"
#include "LaunchPrompts.h"
#include "LocalNotifications.h"
#include "MessagePanel.h"
#include "MotionManager.h"
#include "NetworkPathMonitor.h"
#include "ObservingListImport.h"
#include "SavedSettingsListEntry.h"
#include "SettingsDocumentImport.h"
#include "SkyObjectID.h"
#include "URLCommands.h"
#include "UserImages.h"
#include "Window.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CSkyDatabase;
class CSkyObject;
class CTelescope;
struct SkyEvent;
class QWidget;

namespace fnd {
class UserDefaults;
}

namespace ui {
class GLWidget;
class MainWindow;
}  // namespace ui

class QImage;
class QWidget;

namespace app {

class LegacyImportSink;
class UserProfile;
class PFObjectUpdateListener;
class PFUserSynchronizeTimer;
class TelescopeSession;
class ViewSettingsChartScreen;

// A screen that shows files of the Documents folder (custom horizons, sounds) and reloads them.
class DirectoryListener {
public:
    virtual ~DirectoryListener() = default;
    virtual void documentDirectoryDidChange() = 0;
};

class ZenitharaAppDelegate : public URLCommands::Target,
                             public AnnouncementChecker::Delegate,
                             public dev::AudioPlayer::Delegate,
                             public ChartHost {
public:
    // The delegate works on the user's profile and the settings store handed in, both borrowed
    // for its life. Registers the default values of the settings store; the first delegate made
    // restores the saved theme.
    ZenitharaAppDelegate(UserProfile& profile, fnd::UserDefaults& defaults);
    ~ZenitharaAppDelegate() override;
    ZenitharaAppDelegate(const ZenitharaAppDelegate&) = delete;
    ZenitharaAppDelegate& operator=(const ZenitharaAppDelegate&) = delete;

    // Life cycle. The window shown again after being minimised or hidden is the return to the
    // foreground; minimised or hidden is the background, which saves the settings document; quit
    // saves it once more. A frame is asked for on becoming active.
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    // Whether the application counts as in the background (the window minimised or hidden).
    bool inBackground() const { return inBackground_; }
    // The observers' statistics were followed when the application went to the background: they
    // are followed again on return.
    bool resumeCoview() const { return resumeCoview_; }

    // Opens the catalogues and builds the chart view as the window's root view.
    void launch(ui::Window& window, const LaunchOptions& options);
    // After launching into chart's window: the main window's keys (+ or = zoom in, - zooms out)
    // and the frames the widget asks for go to the chart view, until the delegate goes, which
    // also takes the chart view out of the widget.
    void connectWindow(ui::MainWindow& window, ui::GLWidget& chart);

    // The chart toolbar's order of button tags, read from "ToolbarOrdering2" when the delegate is
    // made (see ToolbarOrdering.h) and written back by saveToolbarIconOrdering.
    const std::vector<int>& toolbarIconTags() const { return toolbarIconTags_; }
    void setToolbarIconTags(std::vector<int> tags) { toolbarIconTags_ = std::move(tags); }
    void loadToolbarIconOrdering();
    void saveToolbarIconOrdering() const;

    // The user's profile and the settings store the delegate was made with; the chart screen and
    // the telescope session it makes are handed them.
    UserProfile& profile() const { return profile_; }
    fnd::UserDefaults& defaults() const { return defaults_; }

    CSkyDatabase* skyData() const override { return pSkyData_.get(); }
    // The one telescope of the application, made at launch and lent to the chart.
    CTelescope* telescope() const { return pTelCon_.get(); }
    // The telescope session, which connects, polls and commands the telescope for every screen.
    // It belongs to the telescope layer above this one: the program's entry gives the delegate
    // the maker before launch, which makes the session once the telescope and the chart exist
    // (and before the command line's URLs are handled), and hands it over with setTelescopeSession.
    // The delegate owns it beside the telescope and lets it go before the chart view and the
    // telescope it borrows. The hand-off answers the mount maker's app's return URL (see
    // handleSynScanAppConnectionReturn).
    using TelescopeSessionPtr = std::unique_ptr<TelescopeSession, void (*)(TelescopeSession*)>;
    void setTelescopeSessionMaker(std::function<void(ZenitharaAppDelegate&)> maker)
    {
        telescopeSessionMaker_ = std::move(maker);
    }
    void setTelescopeSession(TelescopeSessionPtr session, std::function<bool(const std::string& url)> synScanReturn);
    TelescopeSession* telescopeSession() const { return telescopeSession_.get(); }
    // Whether the network may be a telescope's own (the cloud layer asks before it talks to its
    // server): a telescope whose link is open, or is being connected, that has an address, a
    // port or a device URL. The telescope layer answers whether a connection is being made.
    bool isPossiblyATelescopeNetworkConnection() const;
    void setConnectingScopeQuery(std::function<bool()> query) { connectingScope_ = std::move(query); }
    bool connectingScope() const override { return connectingScope_ && connectingScope_(); }
    // After a new telescope position: re-centres a chart locked on the telescope, tells the chart
    // screen and asks for a frame, on the next pass of the main run loop.
    void updateChartForNewTelescopePositionAsync();
    // The next pass after launch: the object history is read and, in a program with a window,
    // the announcement check starts (once the news host is set: "AnnouncementHost").
    void handleDelayedStartupTasks();
    // The next pass after launch: the silent sound plays once, so the first audible interface
    // sound finds its output ready.
    void initSound();
    ChartView* chartView() const override { return chartView_.get(); }
    // The chart screen whose chart, settings and colours the delegate's sounds, saved settings
    // and theme follow: the one buildChartScreen makes, or one made elsewhere and handed in
    // (which the delegate tells to use it). Null before either.
    ChartViewController* chartViewController() const { return chartController_; }
    void setChartViewController(ChartViewController* controller);
    bool initialized() const override { return initialized_; }
    // The user's cloud data are loaded (documents wait for them).
    bool userDataLoaded() const override;

    // URLs, documents and quick actions from outside (the command line, a second start, the
    // desktop file): see URLCommands. The screens they open are the navigator's, the chart
    // screen's navigation joined at the program's entry; without one they open nothing.
    void applicationHandleOpenURL(const std::string& url) { urlCommands_->applicationHandleOpenURL(url); }
    bool continueUserActivity(const std::string& webURL) { return urlCommands_->continueUserActivity(webURL); }
    void performActionForShortcutItem(const std::string& type, const std::function<void(bool)>& completion = {})
    {
        urlCommands_->performActionForShortcutItem(type, completion);
    }
    void setNavigator(URLCommands::Target* navigator) { navigator_ = navigator; }

    // The Documents folder: watched from launch on; a change of a settings document or an
    // observing list there restarts a 2.0 s wait, after which the folder is scanned once
    // (directoryChanged) and the directory listeners are told.
    static constexpr double kDirectoryChangeDelay = 2.0;
    FilePresenterForDocumentsDirectory& filePresenterForDocumentsDirectory() { return *filePresenter_; }
    void documentDirectoryDidChange();
    void directoryChanged();
    // New settings documents in the folder become saved settings, one after another.
    void scanForNewSettingsFiles() { settingsImport_->scanForNewSettingsFiles(); }
    SettingsDocumentImport& settingsDocumentImport() { return *settingsImport_; }
    // Legacy observing lists dropped into the folder wait until they are opened; one opened in
    // the application becomes an observing list of the user.
    void scanForOldObservingLists() {}
    ObservingListImport& observingListImport() { return *observingListImport_; }
    // "Equipment.txt" becomes equipment records once the user's data are loaded (the sink holds
    // them: the user profile's collections unless a test sets its own).
    void scanForNewEquipment();
    void setLegacyImportSink(LegacyImportSink* sink) { legacyImportSink_ = sink; }
    void addDirectoryListener(DirectoryListener* listener) { directoryListeners_.push_back(listener); }
    void removeDirectoryListener(DirectoryListener* listener);
    int directoryScans() const { return directoryScans_; }

    // Local notifications through the desktop's notification service: made at launch of a
    // program with a window (a headless frame notifies nobody); null otherwise.
    LocalNotifications* localNotifications() const { return localNotifications_.get(); }
    dev::UserNotificationCenter* notificationCenter() const { return notificationCenter_.get(); }

    // The busy overlay: a cover over the chart that, when blocking, swallows its input. Requests
    // are counted and may come from any thread; the count changes on the main run loop, in the
    // order asked. showActivity(false) takes a request back 0.2 s later.
    void showActivity(bool show, bool fullScreenBlocked = true) override;
    void hideActivity();
    int activityCount() const { return activityCount_; }
    ui::View* activityView() const { return activityView_.get(); }

    // The message panel over the main window (none before connectWindow: messages then go
    // nowhere). A message without a title shows its text in the title's place.
    void showMessageWithTitle(const std::string& title, const std::string& text, double hideAfter,
                              std::function<void()> onHide = {});
    void showMessage(const std::string& text, double hideAfter, std::function<void()> onHide = {})
    {
        showMessageWithTitle({}, text, hideAfter, std::move(onHide));
    }
    void hideMessage(std::function<void()> onHidden = {});
    void hideMessageImmediately();
    MessagePanel* messagePanel() const { return messagePanel_.get(); }
    // The image viewer: full screen over the main window (one viewer for the life of the
    // process; a click fades it out), or over the chart, where each image replaces the last.
    // A background of null is a new black view. While the screen dimmer is used the full-screen
    // viewer lies under a cover as dark as the dimmer (kImageDimmerName), so that a picture is
    // never brighter than the chart; the viewer over the chart stays in front of it.
    static constexpr const char* kImageDimmerName = "imageScreenDimmer";
    void showImage(const QImage& image, QWidget* background = nullptr, bool fullScreen = true);
    kit::AstroImageView* astroImageView() const { return astroImageView_; }
    kit::AstroImageView* altImageView() const { return altImageView_; }

    // Device motion: the one manager, made by the maker on the first start (a program without a
    // maker, or a machine without sensors, has none and starting does nothing). It runs from
    // launch to the background and again from 1.0 s after each return. A start uses the
    // true-north frame when offered and falls back to magnetic north when no sample came within
    // 4.0 s; else magnetic north; else the arbitrary frame. A second start while running does
    // nothing.
    void setMotionManagerMaker(std::function<std::unique_ptr<MotionManager>()> maker)
    {
        motionManagerMaker_ = std::move(maker);
    }
    // The manager, made now when there is none yet.
    MotionManager* motionMgr();
    void startMotion();
    void startMotionUsingReferenceFrame(MotionReferenceFrame frame);
    void stopMotion();
    void checkForTrueNorth();
    // Wall-clock seconds of the last start in an explicit frame, 0 before.
    double startMotionTime() const { return startMotionTime_; }
    // After a frame: the chart screen reads one sample once 0.25 s have passed since the start,
    // else the chart view is asked for another frame to try again.
    void readMotion() override;

    // The network path: monitored while the application is active (a second start does
    // nothing); the flags keep their last values while it is stopped. Every change asks the
    // user profile to check the cloud server, on the main run loop.
    void startNetworkConnectionMonitoring();
    void stopNetworkConnectionMonitoring();
    bool internetConnected() const override { return network_->connected.load(); }
    bool internetConnectedCellularOnly() const { return network_->cellularOnly.load(); }
    bool isOffline() const { return !internetConnected(); }
    bool isMonitoringNetwork() const { return networkMonitor_ != nullptr; }
    int networkReachabilityChanges() const { return network_->changes.load(); }

    // Announcements of the news host, from the second launch of a version on (launchCount is
    // that version's); the checker is kept until it reports.
    void checkForAnnouncement(long long launchCount);
    void noAnnouncement() override { announcementChecker_.reset(); }
    void showAnnouncementWithTitle_text_url(const std::string& title, const std::string& text,
                                            const std::string& url) override;
    AnnouncementChecker* announcementChecker() const { return announcementChecker_.get(); }
    // The launch counter, the rating and sign-up prompts and the orbital elements' freshness
    // check of this version (kShortVersion), run at launch of a program with a window and at
    // each return to the foreground; downloadFinished follows an automatic update.
    static constexpr const char* kShortVersion = "7.0";
    LaunchPrompts& launchPrompts() { return *launchPrompts_; }
    // Launches of this version so far (a return to the foreground counts as one); increment stores
    // one more at once and returns it. A program with a window counts; a headless frame does not.
    long long currentLaunchCount() const { return launchPrompts_->launchCount(); }
    long long incrementLaunchCount() { return launchPrompts_->incrementLaunchCount(); }
    // The zoom-out message's date, forgotten at every launch and return so that it shows again.
    static constexpr const char* kZoomOutMessageDateKey = "ZoomOutMsgDate";

    // The cloud: a program with a window configures the backend client from the user defaults
    // ("CloudServerURL", "CloudApplicationId", "CloudClientKey"; a loopback server unless set),
    // unless it was configured before, then listens to the user profile's data events, loads the
    // user's local records and, once the server check answered, logs in and runs the
    // synchronisation timer. The timer stops in the background and at quit; each return to the
    // foreground starts the chain again.
    void startCloudSynchronization();
    // The account's alerts, activity, links and log-in prompt, shown in the window.
    void installAccountHooks();
    bool cloudConfigured() const { return cloudConfigured_; }
    PFUserSynchronizeTimer& pFUserSynchronizeTimer() { return *pFUserSync_; }
    void doRatingCheck() { launchPrompts_->doRatingCheck(); }
    void doRatingOnStore() { launchPrompts_->doRatingOnStore(); }
    void doSignUpAlert() { launchPrompts_->doSignUpAlert(); }
    void doOrbitalElementCheck() { launchPrompts_->doOrbitalElementCheck(); }
    void downloadFinished();
    void setUpLocalNotifications()
    {
        if (localNotifications_) localNotifications_->setUpLocalNotifications();
    }
    // Looks the name up and centres the chart on the first match with an animated pan; an alert
    // names an object that is not found.
    void findAndCenterObject(const std::string& name) override;
    // Every URL of the application's schemes goes to the telescope session's hand-off first; true
    // when it was the mount maker's app's answer and a connection started.
    bool handleSynScanAppConnectionReturn(const std::string& url) override;
    // "Import or View?" for a settings document opened in the application.
    void askImportOrViewSettingsFile(const std::string& path) override;
    // Views a ".skyset" file from a temporary copy; false when the copy could not be made.
    bool showSettingsAtFileURL(const std::string& path);
    void importOldStyleObservingList(const std::string& path) override;
    // A settings document shown in a second chart screen (ViewSettingsChartScreen) over the main
    // window; without a window the navigator is asked.
    void showSettingsAtPath(const std::string& path, const std::string& title) override;
    // The same over a given screen (the main window when null); null without a sky database.
    ViewSettingsChartScreen* showSettingsAtPath_parent_title(const std::string& path, QWidget* parent,
                                                             const std::string& title);
    void showOnDemandData() override;
    void showAccountSettings() override;
    void showFeaturedEvent(const std::string& identifier) override;
    void showCalendar() override;
    void showEventsFinder() override;
    void showEclipsePage() override;
    void showTonightAtAGlancePanel() override;
    void showSearch() override;
    void showNotificationsSettings() override;
    // A notification's "Notification Settings" action: the settings root with its notifications
    // page.
    void openSettingsForNotification() { showNotificationsSettings(); }
    void askToBeginFollowingObservingStatus(const std::string& userId) override;
    void showSharedSettingsRecord(const std::string& recordId) override;
    void openURL(const std::string& url) override;
    // Saved settings (ZenitharaAppDelegateSavedSettings.cpp), on the chart's settings the caller
    // hands in: a new record of the current cloud user holding the settings under the default
    // name and description, unused among the profile's saved settings (the chart's own name and
    // description stay); the same for a settings object under a name; a record's text read into
    // the settings settingsOf gives (asked again when the colours are adjusted 0.5 s later, so it
    // gives null once the chart is gone); and a record shown in the chart's view-settings mode.
    // Nothing without settings or a record.
    static std::shared_ptr<UserSavedSettingsListEntry> createSavedSettings(UserProfile& profile, Settings* settings);
    static std::shared_ptr<UserSavedSettingsListEntry> createSavedSettingsWithSettings_andName(Settings& settings,
                                                                                               const std::string& name);
    static void applySettings(const std::shared_ptr<SavedSettingsListEntry>& record,
                              const std::function<Settings*()>& settingsOf);
    void showSettings_parent(const std::shared_ptr<SavedSettingsListEntry>& record, QWidget* parent);
    // One sky event shown in the event detail screen over parent (a copy of the event is kept).
    // The screen belongs to the events layer above this one: the program's entry joins it here;
    // without an opener nothing opens.
    using EventOpener = std::function<void(const SkyEvent& event, QWidget* parent)>;
    void setEventOpener(EventOpener opener) { eventOpener_ = std::move(opener); }
    void showEvent_parent(const SkyEvent& event, QWidget* parent);
    // The home-screen widget's document (see WidgetData.h), rebuilt from the chart screen's chart
    // and published at launch and at each return to the foreground of a program with a window.
    void publishWidgetData();
    // Draws one frame even while the application is not yet active (0.1 s after launch).
    void forceInitialDraw();
    // Number of catalogues that opened.
    int openedCatalogues() const { return opened_; }

    // The opening fade: a black cover over the window that fades out over 0.5 s from 0.1 s
    // after launch and is then removed.
    void setupOpeningFade();
    void fadeFromBlack();
    ui::View* blackView() const { return blackView_.get(); }

    // Themes: 2 standard, 3 night vision, 4 and 5 maker themes, 6 eclipse companion. The theme
    // and its colours live in the kit (kit::AppTheme), which stores it under "AppTheme2" and
    // announces every change; these are the application's operations on it.
    static constexpr int kThemeStandard = 2;
    static constexpr int kThemeNightVision = 3;
    // The theme night vision replaced, so that switching it off returns to it.
    static constexpr const char* kThemeRestoreKey = "AppThemeRestore";
    static int defaultTheme() { return kThemeStandard; }
    static int appTheme();
    static void setAppTheme(int theme);
    static bool isNightVision() { return appTheme() == kThemeNightVision; }
    // The stored theme (the default one when none is stored), applied and announced; the first
    // delegate made does it before any screen asks for a colour.
    void restoreSavedTheme();
    // Night vision on, keeping the current theme under "AppThemeRestore", or off, back to that
    // theme (the default one when it is 0 or 3); then the interface is reloaded in place.
    // Returns the new theme.
    int toggleNightVision();
    // The interface takes the theme's colours: the chart screen's controls and read-outs.
    void setWindowTintColor();
    // The interface after a theme change (reloadInPlace): the colours, the chart's colour style for
    // the theme (night vision draws the chart itself in red) and one frame at once. Without
    // reloadInPlace (at launch) the chart view and its controller are built in the launch window
    // instead, once. Either way night vision makes the keyboard overlay (once) and the screen
    // dimmer ends on top of its view.
    void reloadUI(bool reloadInPlace);
    // The red cover of the on-screen keyboard in night vision. A desktop shows no on-screen
    // keyboard, so the cover is made but never shown.
    ui::View* keyboardOverlay() const { return keyboardOverlay_.get(); }
    static ui::Color defaultTintColor();
    static ui::Color controlBackgroundColor();
    static ui::Color getHUDColor();
    static ui::Color defaultControlViewsBackgroundColor();
    // Engine language index of a locale identifier ("en" 0 .. "el" 13); 0 for any other.
    static int EngineLanguageForLocale(const std::string& identifier);

    // The current settings document in the Documents folder.
    static std::string currentSettingsPath();

    // ---- Sounds, on the main thread. Volumes are linear, 0 to 1.
    // Interface sounds: a name of the bundle's "Sounds" folder or a full path ("/..."); an empty
    // name plays nothing. Unless forced they are silent while the current chart's settings have
    // sound effects off. One plays at a time: each new one cuts the one before off. True when
    // playing started.
    bool playInterfaceSound_volume(const std::string& name, float volume) override
    {
        return playInterfaceSound_volume_force(name, volume, false);
    }
    bool playInterfaceSound_volume_force(const std::string& name, float volume, bool force);
    bool playSoundAtPath_volume_force(const std::string& path, float volume, bool force);
    // The ambient sound, looped: a name of the bundle's "AmbientSounds" folder or a full path;
    // empty stops it (the player stays). The previous ambient sound goes first. The sound-effects
    // switch does not apply. True when playing started.
    bool playAmbientSound_volume(const std::string& name, float volume) override;
    // Lowers the ambient sound to a third while a tour speaks, and gives it its volume back.
    void hushAmbientAudio();
    void resumeAmbientAudioVolume();

    // The selected object's spoken name and audio tour: its designations, in the chart's order,
    // looked up in the bundle's "Pronunciations" (mp3) and "SkyAudio" (m4a) folders; the first
    // designation with a file wins for each. Nothing changes while a tour plays or is paused.
    using SoundFileFinder = std::function<std::optional<std::string>(
        const std::string& designation, const std::string& folder, const std::string& extension)>;
    // The lookup of an object's file in a bundle folder by one designation, giving its full path
    // (the object information screen's rules, joined at program entry); without one, no object
    // has sound files.
    static void setSoundFileFinder(SoundFileFinder finder);
    void getSoundFilesForSelectedObject() override;
    void getSoundFilesForObject(CSkyObject* object);
    bool hasPronunciationForCurrentObject() const override { return !objectPronunciationFilePath_.empty(); }
    bool hasAudioTourForCurrentObject() const override { return !objectAudioTourFilePath_.empty(); }
    const std::string& objectPronunciationFilePath() const { return objectPronunciationFilePath_; }
    const std::string& objectAudioTourFilePath() const { return objectAudioTourFilePath_; }
    const SkyObjectID& objectIDForAudioTour() const { return objectIDForAudioTour_; }
    // The pronunciation, at full volume, also with sound effects off.
    bool playPronunciationForCurrentObject() override;
    void clearValuesForAudioTour();
    // Audio tour: ready (a tour file) -> playing -> paused -> playing; stopping or its end goes
    // back to the current selection's files. The delegate is told when the tour ends (the object
    // information screen takes the part while it is shown); by default it is this delegate.
    bool playAudioTour() override { return playAudioTourWithDelegate(this); }
    bool playAudioTourWithDelegate(dev::AudioPlayer::Delegate* delegate);
    bool isPlayingAudioTour() const override;
    bool isCurrentAudioForObject(const SkyObjectID* id) const override;
    bool isPlayingAudioTourForObject(const SkyObjectID* id) const
    {
        return isCurrentAudioForObject(id) && isPlayingAudioTour();
    }
    bool pauseAudioTour() override;
    bool resumePlayingAudioTour() override;
    void stopAudioTour() override;
    bool isAudioTourPaused() const override;
    void setAudioTourPlayerDelegate(dev::AudioPlayer::Delegate* delegate);
    void audioPlayerDidFinishPlaying_successfully(dev::AudioPlayer& player, bool successfully) override;
    dev::AudioPlayer* uxAudioPlayer() const { return uxAudioPlayer_.get(); }
    dev::AudioPlayer* ambientAudioPlayer() const { return ambientAudioPlayer_.get(); }
    dev::AudioPlayer* audioTourPlayer() const { return audioTourPlayer_.get(); }

    // Services the settings apply. The screen dimmer: a black cover over the chart whose opacity
    // is 1 - brightness while it is used. The idle timer: whether the desktop's screen saver
    // should be held off.
    void useScreenDimmer(bool on) override;
    void setScreenBrightness(float brightness) override;
    ui::View* screenDimmerView() const { return screenDimmerView_.get(); }
    void setIdleTimerDisabled(bool disabled) override { idleTimerDisabled_ = disabled; }
    bool idleTimerDisabled() const { return idleTimerDisabled_; }
    // Time, place, field and centre from the command line onto the chart.
    static void applyOptions(ChartView& view, const LaunchOptions& options);
    // A command line handed over by a second start: its time, place, field and centre (a fixed
    // time stops the clock), then a frame.
    void applyLaunchOptions(const LaunchOptions& options);

private:
    void openCatalogues();
    // The chart view and its controller in the launch window (reloadUI without reloadInPlace).
    void buildChartScreen();
    void forgetZoomOutMessageDate();
    // The URLs, documents and quick actions of a command line.
    void openFromOptions(const LaunchOptions& options);
    SettingsDocumentImport::Services settingsImportServices();
    void startLocalNotifications();
    // The user's own images on the chart: the table is filled at launch from the user profile's
    // image records and again whenever those change or the user's data have loaded.
    static constexpr const char* kUserImagesKey = "images";
    static constexpr const char* kDataLoadFinishedKey = "DATA_LOAD_FINISHED";
    void startUserImages(double screenScale);
    void fillUserImages();
    // The full-screen viewer's cover follows the screen dimmer and the brightness.
    void updateImageDimmer();
    static void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& actions,
                          const std::function<void(const std::string&)>& handler);

    LaunchPrompts::Services launchPromptServices();
    ObservingListImport::Services observingListImportServices();
    // The launch count, then (on a return to the foreground) the announcement check, the rating
    // check and the orbital elements' check.
    void runLaunchChecks(bool returning);
    void startAnnouncementCheck();

    UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    std::unique_ptr<URLCommands> urlCommands_;
    std::unique_ptr<FilePresenterForDocumentsDirectory> filePresenter_;
    std::unique_ptr<SettingsDocumentImport> settingsImport_;
    std::unique_ptr<ObservingListImport> observingListImport_;
    std::unique_ptr<LaunchPrompts> launchPrompts_;
    std::vector<DirectoryListener*> directoryListeners_;
    LegacyImportSink* legacyImportSink_;
    int directoryScans_ = 0;
    std::unique_ptr<dev::UserNotificationCenter> notificationCenter_;
    std::unique_ptr<ui::View> activityView_;
    std::unique_ptr<MessagePanel> messagePanel_;
    QPointer<kit::AstroImageView> astroImageView_, altImageView_;
    struct NetworkState {
        std::atomic<bool> connected{false}, cellularOnly{false};
        std::atomic<int> changes{0};
    };
    std::shared_ptr<NetworkState> network_ = std::make_shared<NetworkState>();
    std::unique_ptr<dev::NetworkPathMonitor> networkMonitor_;
    bool monitorsNetwork_ = false;  // a program with a window follows the network
    int activityCount_ = 0;
    std::unique_ptr<AnnouncementChecker> announcementChecker_;
    std::unique_ptr<UserImages> userImages_;
    std::shared_ptr<PFObjectUpdateListener> userImagesListener_;
    std::unique_ptr<LocalNotifications> localNotifications_;
    URLCommands::Target* navigator_ = nullptr;
    EventOpener eventOpener_;
    std::unique_ptr<CSkyDatabase> pSkyData_;
    // Declared before the chart view, which borrows it, so that it outlives the view.
    std::unique_ptr<CTelescope> pTelCon_;
    std::unique_ptr<ChartView> chartView_;
    std::function<std::unique_ptr<MotionManager>()> motionManagerMaker_;
    std::unique_ptr<MotionManager> motionMgr_;  // outlives the controller, which borrows it
    double startMotionTime_ = 0;
    std::unique_ptr<ChartViewController> controller_;
    ChartViewController* chartController_ = nullptr;
    // The orbital-elements download's listener and finish hook refer to this delegate.
    bool orbitUpdateHooksInstalled_ = false;
    // Declared after the telescope and the chart view, which it borrows.
    TelescopeSessionPtr telescopeSession_{nullptr, nullptr};
    std::function<bool(const std::string&)> synScanReturn_;
    std::function<void(ZenitharaAppDelegate&)> telescopeSessionMaker_;
    std::function<bool()> connectingScope_;
    std::unique_ptr<ui::View> blackView_;
    std::unique_ptr<ui::View> screenDimmerView_;
    std::unique_ptr<ui::View> keyboardOverlay_;
    ui::Window* launchWindow_ = nullptr;
    std::shared_ptr<PFUserSynchronizeTimer> pFUserSync_;
    bool cloudConfigured_ = false;
    bool accountHooksInstalled_ = false;
    std::unique_ptr<dev::AudioPlayer> uxAudioPlayer_;
    std::unique_ptr<dev::AudioPlayer> ambientAudioPlayer_;
    std::unique_ptr<dev::AudioPlayer> audioTourPlayer_;
    std::string objectAudioTourFilePath_;
    std::string objectPronunciationFilePath_;
    SkyObjectID objectIDForAudioTour_;
    bool objectAudioTourPaused_ = false;
    float oldAmbientVolume_ = 0;
    std::vector<int> toolbarIconTags_;
    float screenBrightness_ = 1.0f;
    bool idleTimerDisabled_ = false;
    bool inBackground_ = false;
    bool terminated_ = false;
    bool resumeCoview_ = false;
    ui::MainWindow* mainWindow_ = nullptr;
    ui::GLWidget* chartWidget_ = nullptr;
    bool initialized_ = false;
    int opened_ = 0;
};

// Writes a read-back frame as PNG; false with the reason in *error.
bool WriteFramePNG(const pgl::Frame& frame, const std::string& path, std::string* error);
// Draws one frame and writes it as PNG; false with the reason in *error.
bool WriteSnapshot(ui::Window& window, ChartView& view, const std::string& path, std::string* error);

}  // namespace app
