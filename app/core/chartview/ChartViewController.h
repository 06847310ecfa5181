// The main chart screen's controller, as far as the chart view needs it: the instance the program
// hands to the screens that move the chart, its display operations (the only way the view and
// the screens change the chart's centre, field, coordinate system and date) and the hooks the
// view calls when the centre, field, time or frame rate changed. It also holds the real-time
// switch that the settings document will own, and starts or stops the view's 1 s clock with it.
#pragma once

#include "CameraFrame.h"
#include "ChartScreenHooks.h"
#include "Frame.h"
#include "Geometry.h"
#include "MotionManager.h"
#include "SkyObjectID.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CSkyChart;
struct SkyEvent;

namespace fnd {
class Timer;
class UserDefaults;
}  // namespace fnd

namespace gfx {
class Bitmap;
}

namespace ui {
class Button;
}

class QObject;

namespace app {

class CameraSource;
class ChartState;
class ChartView;
class ObservingList;
class ObservingSession;
class Settings;
class SkyObjectDictionary;
class SkyObjectObservation;
class UserProfile;
class ChartHost;

class ChartViewController {
public:
    // Borrows the view, whose chart's changes it follows, and gives new sessions its chart's
    // time and place; works on the user's profile and the settings store handed in, both
    // borrowed for its life. Writes the setting "DisplayOnscreenInfoButton" as on when it is
    // absent. A controller made in view-settings mode (a second chart showing one settings
    // document) never gives sessions their place and never writes the current settings document.
    ChartViewController(ChartView* view, UserProfile& profile, fnd::UserDefaults& defaults,
                        bool viewSettingsMode = false);
    ~ChartViewController();
    ChartViewController(const ChartViewController&) = delete;
    ChartViewController& operator=(const ChartViewController&) = delete;

    // The widgets laid over the chart (read-outs, toolbar, menus), installed by the program; the
    // hooks below are passed on to it. Null until a screen is installed.
    ChartScreenHooks* screen() const { return screen_; }
    void setScreen(ChartScreenHooks* screen) { screen_ = screen; }

    ChartView* chartView() const { return chartView_; }
    // The user's profile and the settings store the controller was made with.
    UserProfile& profile() const { return profile_; }
    fnd::UserDefaults& defaults() const { return defaults_; }
    // The chart view's state, which announces the chart's changes (null without a view).
    ChartState* chartState() const;
    CSkyChart* pSkyChart() const;
    // Asks the chart view for a frame through its chart state (ChartState::requestFrame), for a
    // change the chart's revision does not count. Any thread.
    void requestFrame() const;

    // The application (its delegate) whose sounds, messages and screen state this chart screen
    // uses, handed in by whoever made the screen; null for a chart on its own (no sounds, no
    // messages).
    ChartHost* delegate() const { return delegate_; }
    void setDelegate(ChartHost* delegate) { delegate_ = delegate; }

    // The settings document of this screen, which it owns.
    Settings* settings() const { return settings_.get(); }
    // Reads the current settings document; a missing one reads as every default.
    void readDefaultSettings();
    // Writes the current settings document (not the guide's, nor from view-settings mode); false
    // when it could not be written.
    bool saveDefaultSettings();
    // The place for "Current Location": the location service's, applied through the settings.
    void requestDeviceLocation();
    // A device fix came that was waited for: taken while the settings name "Current Location".
    void deviceLocationCame();

    // Display operations: angles in radians, the field of view in degrees (setDisplayFOV) or in
    // radians (setFieldOfView, the one path every zoom takes to the chart).
    void setDisplayCenterLon_lat(double lon, double lat);
    void setDisplayCenterLon_lat_rot(double lon, double lat, double rotation);
    void setDisplayCenterLon_lat_coordinateSystem(double lon, double lat, int code);
    void setDisplayCoordSystem(int code);
    void setDisplayFOV(double degrees);
    void setFieldOfView(double radians);
    // Lays a picture on the sky as the chart's one sky image (replacing any earlier one): its
    // angular width and height, position angle and J2000 centre in radians. The texture is made
    // before the next frame; a null picture removes the sky image.
    void drawImageInSkyChart_widthRadians_heightRadians_positionAngle_ra_dec(const gfx::Bitmap& image,
                                                                             double widthRadians, double heightRadians,
                                                                             double positionAngle, double ra,
                                                                             double dec);
    void setJulianDate(double jd);
    // The chart's time zone in hours east (the chart keeps days) and its daylight-saving rule.
    void setTimeZone(double hours);
    void setAutoDST(bool on);

    // What follows a change of the chart. The controller hears its chart's changes (the chart
    // view's ChartState) and calls these itself: a new time, a new place, a new centre, field or
    // display system, a new selection. Called by hand only for what the chart does not count (a
    // telescope's new position, a screen shown again).
    void centerCoordsChanged();
    void displayCoordSystemChanged() { updateHUD(); }
    void fovChanged();
    // Posts kTimeDateChangedNotification, which open screens that show times follow.
    void timeDateChanged();
    static constexpr const char* kTimeDateChangedNotification = "ChartTimeDateChangedNotification";
    void updateHUD();
    void locationChanged();
    // Moves the chart's observer to another place (radians, metres) and keeps the view on the
    // part of the sky it showed: the centre keeps its azimuth and altitude, unless the chart
    // looks in the horizon frame already, follows a locked object or telescope, or is in orbit.
    static void movePlaceKeepingTheView(CSkyChart& chart, double longitude, double latitude, double elevation);
    // Closes the chart screen's menus; true when one was open.
    bool hideMenus() { return screen_ && screen_->hideMenus(); }
    int locationChanges() const { return locationChanges_; }
    // The on-screen read-out kept visible, and the frame-rate label's text size (points).
    void showHUDIndicator(bool on);
    bool hudIndicatorShown() const { return hudShown_; }
    void setFPSLabelFontSize(float points) { fpsFontSize_ = points; }
    float fpsLabelFontSize() const { return fpsFontSize_; }
    // ---- Time flow (ChartViewControllerTimeFlow.cpp) ------------------------------------------
    // The chart's clock runs forwards or backwards by the settings' unit and multiplier on a
    // 0.01 s timer of the main run loop, steps by one unit, or returns to the present. The sign
    // lives here; the unit, multiplier and loop dates live in the settings document.
    static constexpr double kTimeFlowInterval = 0.01;
    // Direction of time flow: -1 backwards, 0 stopped, 1 forwards.
    void setTimeFlowSign(int sign) { timeFlowSign_ = sign; }
    int timeFlowSign() const { return timeFlowSign_; }
    // One tick: the date moves by sign x step, then the loop rule may jump it.
    void flowTime();
    // Start or stop the tick timer without touching the sign (other parts pause the flow so).
    void timeFlowStartTimeFlowTimer();
    void timeFlowStopTimeFlowTimer();
    void timeFlowStop() { timeFlowSign_ = 0; }
    bool timeFlowIsFlowing() const { return timeFlowSign_ != 0; }
    bool timeFlowIsRunningForward() const { return timeFlowSign_ == 1; }
    bool timeFlowIsRunningBackward() const { return timeFlowSign_ == -1; }
    bool isTimeFlowTimerRunning() const { return timeFlowTimer_ != nullptr; }
    // The flow controls; each turns real time off first.
    void timeFlowBackwardTapped() { timeFlowTapped(-1); }
    void timeFlowForwardTapped() { timeFlowTapped(1); }
    void timeFlowStopTapped();
    void timeStepBackwardTapped() { timeStepTapped(-1); }
    void timeStepForwardTapped() { timeStepTapped(1); }
    // Stops the flow and turns real time on.
    void setTimeToNow();
    // Called whenever real time is switched: the screen's controls follow.
    void realTimeChanged();
    int currentTimeFlowIndex() const;
    float currentTimeFlowMultiplier() const;
    void setTimeFlowMultiplier(float multiplier);
    // A new unit; the multiplier stays.
    void timeFlowUnitsChanged(int index);
    // A unit chosen in the units panel: the multiplier becomes 1, then the unit changes.
    void timeFlowUnitPressed(int index);
    // After a change of unit or multiplier: the chart's step and the screen's controls.
    void timeFlowAmtChanged();
    // The bar's time label shows Universal Time instead of local civil time.
    bool timeFlowTimeLabelDisplayUTC() const { return timeFlowTimeLabelDisplayUTC_; }
    void setTimeFlowTimeLabelDisplayUTC(bool on) { timeFlowTimeLabelDisplayUTC_ = on; }
    // The pattern of the bar's time label: date format, two spaces, time format with seconds
    // added to "%I:%M %p" and "%H:%M"; and the chart's date formatted with it.
    static std::string TimeFlowLabelFormat(const char* dateFormat, const char* timeFormat);
    std::string timeFlowTimeString() const;
    // Sets the chart up for a sky event: loop dates, the place of maximum with the nearest
    // city's zone, the minute unit, the date, and the first involved object centred and framed.
    void readFromEvent(const SkyEvent& event);
    void readFromEvent(const SkyEvent& event, double julianDate);
    // ------------------------------------------------------------------------------------------
    void updateFPS(double framesPerSecond);
    // The zoom and fly buttons: +1/-1 zoom, +2/-2 fly in orbit mode.
    void startZoomWithSign(int sign);

    // The info button beside the selection's label was pressed: the object information screen
    // opens from here; until it exists the requests are counted.
    void showInfo(ui::Button& /*sender*/) { ++infoRequests_; }
    int infoRequests() const { return infoRequests_; }
    // ---- Device pointing, orbit mode, selection and list highlights -------------------------
    // (ChartViewControllerPointing.cpp, ChartViewControllerOrbit.cpp,
    // ChartViewControllerSelection.cpp, ChartViewControllerHighlights.cpp)

    // Compass and gyroscope modes: while on (one switch for the process), every drawn frame is
    // followed by one attitude reading that moves the chart. The motion manager is borrowed;
    // without one the modes do nothing.
    static bool compassOrGyroOn();
    MotionManager* motionManager() const { return motionManager_; }
    void setMotionManager(MotionManager* manager);
    // A tap (tapped) in orbit mode is refused with an alert; other callers are ignored there.
    void toggleCompassOrGyro(bool tapped);
    void toggleCompass(bool tapped);
    void toggleGyro(bool tapped);
    void startCompassOrGyro();
    void stopCompassOrGyro();
    // One attitude reading (the first after a start only takes the reference).
    void readMotion();
    // After each drawn frame while a mode is on: a reading once the sensors have run 0.25 s,
    // else only the next frame.
    void deviceMotionAfterFrame();
    // Tilt-to-compass: a 0.25 s timer of readings that starts compass mode when the device has
    // pointed 10 degrees or more above the horizon for more than 0.5 s; it runs only with the
    // setting "TiltToUseCompass" on and a motion manager with a compass (a new manager restarts it).
    void tiltTimerStart();
    void tiltTimerStop();
    void tiltTimerReadMotion();
    bool tiltTimerRunning() const { return tiltTimer_ != nullptr; }
    // 0 idle, > 0 when the device began pointing up (loop clock), < 0 held off by a touch.
    double lastFacingUpTime() const { return lastFacingUpTime_; }
    void setLastFacingUpTime(double t) { lastFacingUpTime_ = t; }
    DeviceOrientation lastDeviceOrientation() const { return lastDeviceOrientation_; }
    void setLastDeviceOrientation(DeviceOrientation o) { lastDeviceOrientation_ = o; }
    // The phone-dock alignment mode and its view (installed while aligning a telescope).
    bool isLumisightModeActive() const { return lumisightModeActive_; }
    void setLumisightModeActive(bool on) { lumisightModeActive_ = on; }
    bool cradloViewInstalled() const { return cradloViewInstalled_; }
    void setCradloViewInstalled(bool on) { cradloViewInstalled_ = on; }
    // "DisplayCompassAndARButtons" off, view-settings mode, orbit mode, camera mode or live adjust.
    bool shouldHideCompassARButtons() const;

    // Camera mode inside compass mode: the camera's frames behind the sky. The source is
    // borrowed; without one (or without a camera or permission) the set-up fails quietly.
    void setCameraSource(CameraSource* source) { cameraSource_ = source; }
    CameraSource* cameraSource() const { return cameraSource_; }
    void arModeToggled() { cameraToggled(); }
    void cameraToggled();
    // 0 success, 1 camera not authorised, 2 configuration failed; -1 before the first set-up.
    int cameraSetupResult() const { return cameraSetupResult_; }
    bool isARMode() const { return arMode_; }
    void setARMode(bool on) { arMode_ = on; }
    bool avCaptureSessionIsRunning() const { return arMode_; }
    void cameraStartSession();
    void cameraStopSession();
    // A captured frame (capture thread): turned and given alpha under the drawing lock.
    void captureOutput(const uint8_t* bgra, int width, int height, int bytesPerRow);
    // The processed frame; read under the chart view's drawing lock.
    const CameraFrame& cameraFrame() const { return cameraFrame_; }

    // Orbit mode: the viewpoint circles the selection. Requests are refused (with an alert)
    // while a telescope is connected, while sharing live, and for what cannot be visited.
    void orbitModeTapped();
    void enterOrbitAroundSelectedObject(bool animated);
    // Sent by the chart view when a flight leaves the surface (true) or lands on it (false).
    void transitionOrbitMode(bool entering);
    bool orbitMode() const { return orbitMode_; }
    void exitOrbitGoHome(bool animated);
    void goHomeToEarth();
    void updateBottomButtonsForOrbitMode();
    std::string orbitModeLocationString(bool wide) const;
    void updateOrbitModePositionInfo();
    // The orbit button is disabled from the start of a flight until the chart view stops it.
    bool orbitModeButtonEnabled() const { return !orbitFlightInProgress_; }
    bool isRelayoing() const { return relayoing_; }
    void setRelayoing(bool on) { relayoing_ = on; }
    const SkyObjectID& oldSelectedObjID() const { return oldSelectedObjID_; }

    // Selection: every change of the chart's selection is followed by updateSelectedObject.
    void updateSelectedObject();
    void centerObject_withAnimation(const SkyObjectID& id, bool animated);
    void centerSelectedObject();
    void centerSelectedObjectAndShowMenu();
    // The selection's label ("name - summary", or "No object selected") for 4 s.
    std::string selectedObjectLabelText() const;
    void showStatusObjectInfo();
    // A long press of one finger at a point of the view (points), when it began.
    void handleLongPress(ui::Point point, int touches, bool began);
    // The selection commands, in menu order; pronunciation and audio tour (last) only when they
    // exist.
    struct SelectionAction {
        std::string identifier, title, image;
    };
    std::vector<SelectionAction> selectedObjectMenuActionsWithTitles(bool titles) const;
    const std::vector<SelectionAction>& selectedObjectMenuActions();
    void rebuildSelectedObjectMenu();
    // The radial menu lays its buttons 40 degrees apart: 360 - 40 (n - 1).
    double selectionMenuEndAngle() const;
    void handleSelectedObjectMenuAction(const std::string& identifier);
    // The menus' "Show Observations" and the screen it opens (the observations of the selection),
    // an entry of the screen directory that the observations screens join.
    static constexpr const char* kShowObservationsAction = "Selection-ShowObservations";
    static constexpr const char* kSelectionObservationsScreen = "selectionObservations";
    // Opens the observations of the selected object; nothing without a selection.
    void showObservations();
    // The altitude graph of the selection, the Sun and the Moon over the chart ("graphView"); the
    // selection menu's graph action, the information screen's and the voice command open it here.
    void showGraphView();
    bool onScreenSelectionMenuShowing() const { return selectionMenuShowing_; }
    void showOnScreenSelectionMenu(bool animated);
    void hideOnScreenSelectionMenu(bool animated);
    // Keeps the open menu on the selection after each frame.
    void positionOnScreenSelectionMenu();
    int menuPlacements() const { return menuPlacements_; }
    // The selection's name, "name - designation" (empty without a selection).
    std::string selectedObjectName() const;
    // The telescope layer's GoTo of the selection (the Sun asks first), its cancel, and its sync
    // on the selection (asked first), joined by the program; each returns at once.
    void setScopeSlewHandlers(std::function<void()> slew, std::function<void()> cancel,
                              std::function<void()> align = {});
    // The screens' GoTo and align of the selection: through the telescope layer, nothing without it.
    void slewScope();
    void alignScopeWithConfirm();
    // With a connected telescope: cancels a GoTo (or a smart telescope's centring) in progress,
    // else starts a GoTo of the selection. Nothing without one.
    void slewScopeOrCancelInProgress();
    // The selection panel's centre button: disabled without a connected telescope or a smart
    // telescope's task state; "Cancel Centering" while the telescope slews or centres.
    struct CenterObjectButtonState {
        bool enabled = false;
        std::string title = "Center Object";
        std::string disabledReason = "No telescope is connected.";  // why it is disabled
    };
    CenterObjectButtonState centerObjectButtonState() const;
    // Pronunciations and audio tours of the selection, as the application delegate found them
    // for it (none without a delegate).
    bool hasPronunciationForCurrentObject() const;
    bool hasAudioTourForCurrentObject() const;
    void playPronunciation();
    // The tour of the selection: a tour of this object that plays pauses, a paused one resumes;
    // another object's tour stops and the selection's starts; otherwise the selection's starts.
    // The menus follow ("Stop Audio Tour" while a tour plays).
    void playAudioTour();

    // Observing-list highlights: a user list ("<identifier>.skylist"), the live Coview list or a
    // built-in list by title; its objects are circled and labelled on the chart.
    static constexpr const char* kCoviewListName = "OBSERVING_STATUS_STATS_LIST_NAME";
    const std::string& highlightedListName() const { return highlightedListName_; }
    void highlightList(const std::string& name);
    void unhighlightList();
    bool isListHighlighted(const std::string& name) const { return name == highlightedListName_; }
    std::shared_ptr<ObservingList> highlightedObservingList() const;
    void refreshHighlightedList();
    void updateHighlightedList();
    bool currentListButtonHidden() const;
    // The highlighted list's title: a user list's own, a built-in list's name; empty for a user
    // list that no longer exists.
    std::string highlightedListTitle() const;
    // The list's screen: the user list's ("observingList") or the built-in list's ("objectList");
    // and the Milky Way views showing the highlighted objects ("highlightedListGalaxyView").
    void showCurrentList();
    void showHighlightedListInGalaxyView();
    void selectNextObjectInHighlightedList();
    void surpriseMeInHighlightedList();
    // A new version of the Coview statistics arrived (or following them ended): the highlight
    // of what others observe follows, and goes when there are no statistics.
    void updateUIForObservingStatusStatistics();
    // ---- Coview, Relayo and the special-event button (ChartViewControllerSharing.cpp) ----------
    // What the three circular buttons over the chart show; the screen draws them from this after
    // each sharingButtonsChanged (night vision tints image and border red in every state).
    struct SharingButtons {
        bool coviewShown = false;
        std::string coviewBadge;
        bool relayoShown = false, relayoBadgeShown = false;
        std::string relayoBadge, relayoImage = "v7-Relayo-connected";
        enum class Border { Red, Green, Tint } relayoBorder = Border::Green;
        bool specialEventShown = false;
        // The special-event button's vertical constant: -192 below both other buttons, -142
        // when only the Coview button shows, -92 whenever the Coview button is hidden.
        int specialEventConstant = -92;
    };
    const SharingButtons& sharingButtons() const { return sharingButtons_; }
    // The badge of n active observers: "%lu", or "%0.1fk" of n / 1000 from 1000 on.
    static std::string CoviewBadgeText(unsigned long observers);
    void toggleCoviewMode();
    void enableCoviewMode();
    void disableCoviewMode();
    void coviewButtonTapped();
    // Selects and centres the Coview object with the most observers (the first of equals; one
    // the catalogues lack, or below the horizon, never).
    void selectMostPopularCoviewObject();
    void makeCoviewIntoObservingList();
    void showHighlightedCoviewHelpIfNeeded();
    // The Relayo command: stop following, begin sharing (asking for real time first), or stop
    // sharing or pass the link on.
    void toggleRelayoMode();
    void displayRelayoLinkShare();
    // The Relayo button for the state (failed: the last attempt failed).
    void updateUIForRelayoState(bool failed);
    void updateSpecialEventButtonPosition();
    void updateUIForSpecialEventButtonVisibility();
    // The special events open the events' screens through the screen directory ("specialEvents");
    // without them the button stays disabled with the directory's reason.
    void specialEventButtonTapped();
    // Adds the selection to the list: false (and the "already" message) when it is there.
    bool addCurrentSelectionToObservingList_silent(ObservingList& list, bool silent);
    // A new observation of the selection at the chart's date, in the highlighted list when that
    // holds it; stored in the user's data, then the observation screen opens (done receives it,
    // or null after a failure, which is shown).
    void createNewObservation(std::function<void(std::shared_ptr<SkyObjectObservation>)> done = nullptr);
    std::shared_ptr<SkyObjectObservation> createNewObservationFor(const std::shared_ptr<SkyObjectDictionary>& object);
    // The observation at the chart's date joins the user's most recent session when that was
    // kept at the chart's place (500 m) and ended less than six hours before; the session's end
    // moves to the chart's date. Otherwise a new "Untitled Session" is made at the chart's place
    // and the observation is attached to it once it is stored. The observation is returned at once.
    std::shared_ptr<SkyObjectObservation> createNewObservationFor_observingList(
        const std::shared_ptr<SkyObjectDictionary>& object, const std::shared_ptr<ObservingList>& list);
    // The user's session that ended last at or before the chart's date (sessions marked deleted
    // and those ending at Julian date 0 or before never count; of equal ends the first wins).
    std::shared_ptr<ObservingSession> mostRecentSession() const;
    // New sessions take this controller's chart time and place (installed by the constructor of
    // a controller not in view-settings mode; the last made wins until it goes).
    void installChartPlaceProvider();
    // The random positions of "Surprise Me" (a seam for tests; the default is seeded once).
    void setRandomSource(std::function<int()> source) { randomSource_ = std::move(source); }
    // ---- end of device pointing, orbit mode, selection and list highlights ------------------

    // A picture of the chart view asked for with ChartView::setNeedSnapshot (sharing keeps it).
    void snapshotTaken(const pgl::Frame& picture);
    const pgl::Frame& snapshot() const { return snapshot_; }
    // View-settings mode (given when the controller is made): the chart shows a settings
    // preview and taps open nothing.
    bool viewSettingsMode() const { return viewSettingsMode_; }
    void setViewSettingsMode(bool on) { viewSettingsMode_ = on; }
    // The theme changed (every change is followed at once, whoever made it): the chart takes its
    // colour style again for the new theme (night vision draws the chart itself in red) and the
    // controls over the chart take their colours again.
    void adjustColorScheme();

    // Real time: the chart follows the present once a second while it is on.
    bool realTime() const { return realTime_; }
    void setRealTime(bool on);
    // Momentum after a flick (the settings' animation switch).
    bool showAnimation() const { return showAnimation_; }
    void setShowAnimation(bool on) { showAnimation_ = on; }
    // A screen that borrows the chart keeps it drawing while the chart screen is covered.
    bool doingLiveAdjust() const { return doingLiveAdjust_; }
    void setDoingLiveAdjust(bool on);

    // Scroll positions the search screen keeps here for its whole life: one for the search itself,
    // one per built-in object list (type 0, 20 slots) and per observing list (type 1, 256 slots).
    // A slot outside the tables, or another type, reads as (0, 0) and is not written.
    struct ScrollPoint {
        double x = 0, y = 0;
        bool operator==(const ScrollPoint&) const = default;
    };
    ScrollPoint lastSearchScrollPoint() const { return lastSearchScrollPoint_; }
    void setLastSearchScrollPoint(ScrollPoint point) { lastSearchScrollPoint_ = point; }
    ScrollPoint lastSubSearchScrollPointForIndex_type(int index, int type) const;
    void setLastSubSearchScrollPoint_forIndex_type(ScrollPoint point, int index, int type);

    // Counts of the hooks and the last frame rate, for the screen's read-outs.
    int centerChanges() const { return centerChanges_; }
    int fovChanges() const { return fovChanges_; }
    int timeChanges() const { return timeChanges_; }
    double fps() const { return fps_; }

    // ---- The user's equipment (ChartViewControllerEquipment.cpp) -------------------------------
    // The controller hears the user profile's data events while it lives. "equipmentSettings" (a
    // preset added, saved, removed or fetched): the selected telescope and camera presets are
    // resolved again (equipmentSettingsChanged, set by the telescope layer above this one) and the
    // field-of-view indicators applied again; any other key changes nothing. "fovIndicators"
    // reaches the settings, which apply the indicators again.
    void dataUpdatedWithEventKey(const std::string& key);
    std::function<void()> equipmentSettingsChanged;
    // The selected telescope preset's protocol identifier and mount type, which the indicators
    // hand to the telescope; none while no preset is selected (or nothing answers).
    std::function<std::optional<std::pair<int, int>>()> selectedScopeProtocolAndMount;
    // Registers with the user profile for those events, or stops (the constructor and the
    // destructor do).
    void listenToProfile(bool listen);

private:
    // "Select Next Object" in the list of what others observe.
    void selectNextCoviewObject(const SkyObjectID& selected);
    // Time flow: run in a direction (again: stop), or one step in it.
    void timeFlowTapped(int sign);
    void timeStepTapped(int sign);

    // Follows the chart's view: the centre, the field and the display system last seen, and
    // calls the hooks of what moved.
    void chartViewChanged();
    struct SeenView {
        double lon = 0, lat = 0, fov = 0, width = 0, height = 0;
        int system = -1;
        bool operator==(const SeenView&) const = default;
    };
    SeenView seenView() const;

    ChartView* chartView_;
    UserProfile& profile_;
    fnd::UserDefaults& defaults_;
    // The context of the connections to the chart view's state: they go with it.
    std::unique_ptr<QObject> chartListener_;
    SeenView seenView_;
    ChartScreenHooks* screen_ = nullptr;
    ChartHost* delegate_ = nullptr;
    // Registered with the user profile for the controller's life (weakly held there).
    class DataListener;
    std::shared_ptr<DataListener> dataListener_;
    std::unique_ptr<Settings> settings_;
    std::uint64_t themeObserver_ = 0;
    bool realTime_ = true;
    bool hudShown_ = false;
    float fpsFontSize_ = 0;
    int timeFlowSign_ = 0, locationChanges_ = 0;
    bool showAnimation_ = true;
    bool arMode_ = false;
    bool doingLiveAdjust_ = false;
    bool orbitMode_ = false;
    bool selectionMenuShowing_ = false;
    bool viewSettingsMode_ = false;
    int centerChanges_ = 0, fovChanges_ = 0, timeChanges_ = 0, menuPlacements_ = 0, infoRequests_ = 0;
    double fps_ = 0;
    // Device pointing, orbit mode, selection and list highlights.
    void alert(const std::string& title, const std::string& message);
    bool telescopeConnected() const;
    // Stops the tilt timer, the pending readings and a pointing mode this screen runs.
    void endPointing();
    // A toggle of compass or gyroscope mode; a tap in orbit mode gets the refusal.
    void togglePointing(bool tapped, const char* orbitRefusal);
    bool aboveHorizon(const SkyObjectID& id);
    void selectFromList(const SkyObjectID& id, bool follow);
    MotionManager* motionManager_ = nullptr;
    CameraSource* cameraSource_ = nullptr;
    bool cameraSessionMade_ = false;
    int cameraSetupResult_ = -1;
    CameraFrame cameraFrame_;
    std::optional<DeviceAttitude> referenceAttitude_;
    double referenceLon_ = 0, referenceLat_ = 0, initialChartLon_ = 0, initialChartLat_ = 0;
    std::shared_ptr<fnd::Timer> tiltTimer_;
    double lastFacingUpTime_ = 0;
    DeviceOrientation lastDeviceOrientation_ = DeviceOrientation::kLandscapeLeft;
    bool lumisightModeActive_ = false, cradloViewInstalled_ = false, relayoing_ = false;
    SkyObjectID oldSelectedObjID_ = {};
    bool oldSelectedObjLocked_ = false;
    bool orbitFlightInProgress_ = false;
    std::vector<SelectionAction> selectedObjectMenuActions_;
    std::function<void()> slewScope_, cancelScopeSlew_, alignScope_;
    bool selectionMenuBuilt_ = false;
    std::string highlightedListName_;
    SharingButtons sharingButtons_;
    void sharingButtonsChanged();
    std::function<int()> randomSource_;
    pgl::Frame snapshot_;
    ScrollPoint lastSearchScrollPoint_;
    // Time flow.
    std::shared_ptr<fnd::Timer> timeFlowTimer_;
    bool timeFlowTimeLabelDisplayUTC_ = false;
    std::array<ScrollPoint, 20> subSearchScrollPointsForBuiltInLists_{};
    std::array<ScrollPoint, 256> subSearchScrollPointsForObsLists_{};
};

}  // namespace app
