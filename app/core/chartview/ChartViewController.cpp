/*
 * Joins one chart view to the settings, the screen, a telescope and the saved preferences. Calls
 * that move the chart are passed to the chart when there is one and otherwise do nothing. Results
 * come back the other way: the chart state's signals run the change handlers here, which count the
 * change, bring the telescope and the read-outs up to date and, for time, post a notification.
 * Most setters therefore leave the read-outs alone and rely on those signals. The view and the
 * screen are optional, so both are tested before use.
 */
#include "ChartViewController.h"

#include "AppTheme.h"
#include "Bitmap.h"
#include "ChartHost.h"
#include "ChartState.h"
#include "ChartView.h"
#include "CSkyChart.h"
#include "CTelescope.h"
#include "LocationDatabase.h"
#include "LocationService.h"
#include "NotificationCenter.h"
#include "ObservingSession.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "UserImages.h"

namespace app {

namespace {
// The controller whose chart gives new sessions their time and place.
const ChartViewController* gPlaceProviderOwner = nullptr;
}  // namespace

ChartViewController::ChartViewController(ChartView* view, UserProfile& profile, fnd::UserDefaults& defaults,
                                         bool viewSettingsMode)
    : chartView_(view),
      profile_(profile),
      defaults_(defaults),
      settings_(std::make_unique<Settings>(this)),
      viewSettingsMode_(viewSettingsMode)
{
    if (!viewSettingsMode_) {
        // The newest controller built outside view-settings mode takes over as owner. The
        // destructor clears the provider only while it is still the owner, so an older controller
        // going away leaves a newer one's provider in place.
        gPlaceProviderOwner = this;
        installChartPlaceProvider();
    }
    // Only a missing key gets the default; a stored false is not null and stays false.
    if (defaults_.objectForKey("DisplayOnscreenInfoButton").is_null())
        defaults_.setBool("DisplayOnscreenInfoButton", true);
    if (chartView_) {
        chartView_->setChartViewController(this);
        chartView_->adjustColorScheme();
        // The chart announces its own changes: the read-outs, the telescope and the screens that
        // show times follow them, whoever made them.
        ChartState& state = chartView_->state();
        // Recorded before the signals are connected, so the first viewChanged is compared with the
        // view as it is now and not with an empty record.
        seenView_ = seenView();
        // This object is the context of the connections below. Destroying it disconnects them all,
        // which matters because their lambdas capture this.
        chartListener_ = std::make_unique<QObject>();
        QObject* listener = chartListener_.get();
        QObject::connect(&state, &ChartState::timeChanged, listener, [this] { timeDateChanged(); });
        QObject::connect(&state, &ChartState::placeChanged, listener, [this] { locationChanged(); });
        QObject::connect(&state, &ChartState::viewChanged, listener, [this] { chartViewChanged(); });
        // A new selected object; its lock and the highlights change the selection's state too,
        // which the screen reads when it needs it.
        const CSkyChart* chart = pSkyChart();
        // The lambda carries its own copy of the last selected ID, starting from the selection at
        // connection time. A signal that arrives with the same ID ends at the comparison, and a
        // different one is stored before the update runs.
        QObject::connect(&state, &ChartState::selectionChanged, listener,
                         [this, seen = chart ? chart->selectedObjectID() : SkyObjectID{}]() mutable {
                             const CSkyChart* sky = pSkyChart();
                             if (!sky || SkyObjectIDsEqual(&sky->selectedObjectID(), &seen)) return;
                             seen = sky->selectedObjectID();
                             updateSelectedObject();
                         });
    }
    // Sets the colour style the settings already hold once more, so that it is applied again under
    // the new theme.
    themeObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
        this, kit::AppTheme::kDidChangeNotification, nullptr,
        [this](const fnd::Notification&) { settings_->setColorStyle(settings_->colorStyle); });
    listenToProfile(true);
}

ChartViewController::~ChartViewController()
{
    // The signals are cut first, so nothing later in the teardown can call a handler on a
    // half-destroyed controller.
    chartListener_.reset();
    fnd::NotificationCenter::defaultCenter().removeObserver(themeObserver_);
    listenToProfile(false);
    if (timeFlowTimer_) timeFlowTimer_->invalidate();
    endPointing();
    // The view holds a plain pointer back to this controller, so it is cleared here. A view that
    // is still set must therefore be alive at this point.
    if (chartView_) chartView_->setChartViewController(nullptr);
    if (gPlaceProviderOwner == this) {
        gPlaceProviderOwner = nullptr;
        ObservingSession::setChartPlaceProvider(nullptr);
    }
}

void ChartViewController::adjustColorScheme()
{
    // One or the other: with a screen attached the call goes to it alone, and the view is
    // addressed directly only when there is none.
    if (screen_)
        screen_->adjustColorScheme();
    else if (chartView_)
        chartView_->adjustColorScheme();
}

void ChartViewController::readDefaultSettings() { settings_->readFromDefaults(); }

bool ChartViewController::saveDefaultSettings()
{
    // Nothing is written in view-settings mode or for guide settings, and the caller sees false.
    if (viewSettingsMode_ || settings_->isGuideSettings()) return false;
    return settings_->saveToDefaults();
}

void ChartViewController::requestDeviceLocation()
{
    // Without a fix the settings keep the place they have.
    if (std::optional<LocationFix> fix = LocationService::currentLocation())
        settings_->useLocation(fix->longitude, fix->latitude, fix->altitude, fix->timeZoneHours);
}

void ChartViewController::deviceLocationCame()
{
    // A late fix is used only while the current-location entry is the chosen place, so it cannot
    // replace a place picked by name.
    if (settings_ && settings_->locationName == Settings::kCurrentLocation) requestDeviceLocation();
}

CSkyChart* ChartViewController::pSkyChart() const { return chartView_ ? chartView_->chart() : nullptr; }

void ChartViewController::requestFrame() const
{
    if (chartView_) chartView_->state().requestFrame();
}

void ChartViewController::setDisplayCenterLon_lat(double lon, double lat)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setDisplayCenterLonLat(lon, lat);
}

void ChartViewController::setDisplayCenterLon_lat_rot(double lon, double lat, double rotation)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setDisplayCenterLonLatRot(lon, lat, rotation);
}

void ChartViewController::setDisplayCenterLon_lat_coordinateSystem(double lon, double lat, int code)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setDisplayCenterLonLatSystem(code, lon, lat);
}

void ChartViewController::setDisplayCoordSystem(int code)
{
    CSkyChart* chart = pSkyChart();
    // Asking for the system already shown is a no-op, so the chart's setter does not run.
    if (!chart || chart->mechanics().getDisplayCoordSystem() == code) return;
    chart->setDisplayCoordSystem(code);
}

// Takes degrees where setFieldOfView takes radians: 90 becomes about 1.571. Neither method applies
// a limit.
void ChartViewController::setDisplayFOV(double degrees) { setFieldOfView(degrees * kDegToRadFull); }

void ChartViewController::setFieldOfView(double radians)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setFieldOfView(radians);
}

void ChartViewController::drawImageInSkyChart_widthRadians_heightRadians_positionAngle_ra_dec(
    const gfx::Bitmap& image, double widthRadians, double heightRadians, double positionAngle, double ra, double dec)
{
    if (!chartView_) return;
    // The picture is copied: the texture is made before the next frame, after the caller's copy
    // may be gone. The height follows from the picture's shape at the width's pixel scale.
    (void)heightRadians;
    // Held by shared_ptr because the work is stored in a std::function, which needs a copyable
    // callable.
    auto picture = std::make_shared<gfx::Bitmap>(image.clone());
    const double scale = chartView_->scaleFactor();
    // The lambda captures values and not this, so the queued work does not depend on the
    // controller still existing when it runs.
    chartView_->performWithContext([picture, scale, widthRadians, positionAngle, ra, dec](CSkyChart& chart) {
        chart.setSkyImage(UserImages::skyImageForPicture(*picture, scale, widthRadians, positionAngle, ra, dec));
    });
}

void ChartViewController::setJulianDate(double jd)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    chart->setJulianDate(jd);
}

void ChartViewController::setTimeZone(double hours)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    // The chart keeps its zone as a fraction of a day: -6 hours becomes -0.25.
    chart->setTimeZone(hours / 24.0);
}

void ChartViewController::setAutoDST(bool on)
{
    CSkyChart* chart = pSkyChart();
    if (!chart) return;
    // This writes to the mechanics directly and not through a setter of the chart, so the frame is
    // requested and the time handler run by hand below.
    chart->editableMechanics().setAutoDST(on);
    requestFrame();
    timeDateChanged();
}

ChartState* ChartViewController::chartState() const { return chartView_ ? &chartView_->state() : nullptr; }

ChartViewController::SeenView ChartViewController::seenView() const
{
    const CSkyChart* chart = pSkyChart();
    if (!chart) return {};
    const CSkyMechanics& view = chart->mechanics();
    // The order must match the members of SeenView. Width and height are included so that a
    // reshaped viewport counts as a change even when the field of view is equal.
    return {view.getDisplayCenterLon(), view.getDisplayCenterLat(), view.getDisplayFOV(),
            view.getFieldWidth(),       view.getFieldHeight(),      view.getDisplayCoordSystem()};
}

void ChartViewController::chartViewChanged()
{
    // The view's changes include the labels' rectangles, which frames set: only a new centre,
    // field (the viewport's shape among it) or display system reaches the read-outs.
    const SeenView was = seenView_;
    // Stored before any handler runs, so a viewChanged raised from within one is compared with the
    // new view and does not report the same change again.
    seenView_ = seenView();
    if (seenView_ == was) return;
    if (seenView_.fov != was.fov) fovChanged();
    // One branch runs, each meant to refresh the read-outs once. A new system takes precedence
    // over a new centre, since the coordinates change with it. A pure zoom calls fovChanged above
    // and then falls through to updateHUD.
    if (seenView_.system != was.system)
        displayCoordSystemChanged();
    else if (seenView_.lon != was.lon || seenView_.lat != was.lat)
        centerCoordsChanged();
    else
        updateHUD();
}

void ChartViewController::centerCoordsChanged()
{
    ++centerChanges_;
    updateHUD();
}

void ChartViewController::fovChanged()
{
    ++fovChanges_;
    if (screen_) screen_->fovChanged();
}

void ChartViewController::timeDateChanged()
{
    ++timeChanges_;
    CSkyChart* chart = pSkyChart();
    // A telescope that is not connected shows the chart's time.
    if (CTelescope* scope = chart ? chart->telescopeState().device : nullptr; scope && !scope->connected)
        scope->setJulianDate(chart->mechanics().julianDate());
    if (screen_) screen_->timeDateChanged();
    // The centre's altitude and azimuth change with the time, followed object or not.
    updateHUD();
    // Posted last, after the telescope, the screen and the read-outs have been given the new time.
    fnd::NotificationCenter::defaultCenter().post(kTimeDateChangedNotification, this);
}

void ChartViewController::updateHUD()
{
    if (screen_) screen_->updateHUD();
}

void ChartViewController::movePlaceKeepingTheView(CSkyChart& chart, double longitude, double latitude, double elevation)
{
    // The centre is carried over by its direction in the local sky: a view 30 degrees up in the
    // south at the old place is still 30 degrees up in the south at the new one, over different
    // stars. This is left out in orbit, in the horizon system, and while a locked object or
    // telescope determines the centre.
    const bool keep = !chart.isInOrbitMode() && chart.mechanics().getDisplayCoordSystem() != kCoordHorizon &&
                      !chart.selectedObjectLocked() && !chart.telescopeLocked();
    Vector3 centre, horizon;
    if (keep) {
        chart.mechanics().getDisplayCenterVector(&centre);
        // Must come before setLocation, because the conversion uses the chart's present place. The
        // reverse conversion after the move then uses the new one.
        chart.mechanics().convertVector(kCoordFundamental, kCoordHorizon, &centre, &horizon);
    }
    chart.setLocation(longitude, latitude, elevation);
    if (keep) {
        chart.mechanics().convertVector(kCoordHorizon, kCoordFundamental, &horizon, &centre);
        chart.setDisplayCenterVector(&centre);
    }
}

void ChartViewController::locationChanged()
{
    // Counted even when the method returns early in orbit or without a chart.
    ++locationChanges_;
    CSkyChart* chart = pSkyChart();
    if (!chart || chart->isInOrbitMode()) return;
    // The daylight-saving rule follows the new place, the place label is rewritten, and a
    // telescope that is not connected takes the place and the civil time zone in effect there.
    if (chart->mechanics().autoDST())
        chart->editableMechanics().setDSTRule(
            DSTRuleForLocation(chart->mechanics().longitude(), chart->mechanics().latitude()));
    if (CTelescope* scope = chart->telescopeState().device; scope && !telescopeConnected())
        scope->setSite(chart->mechanics().longitude(), chart->mechanics().latitude(),
                       chart->mechanics().timeZone() + (chart->mechanics().dstInEffect() ? 1.0 / 24 : 0.0));
    requestFrame();
    timeDateChanged();
}

void ChartViewController::showHUDIndicator(bool on)
{
    hudShown_ = on;
    if (screen_) screen_->showHUDIndicator(on);
}

void ChartViewController::updateFPS(double framesPerSecond)
{
    fps_ = framesPerSecond;
    if (screen_) screen_->updateFPS(framesPerSecond);
}

void ChartViewController::snapshotTaken(const pgl::Frame& picture)
{
    // Kept here as well, so the picture remains available when no screen is attached.
    snapshot_ = picture;
    if (screen_) screen_->snapshotTaken(picture);
}

void ChartViewController::setDoingLiveAdjust(bool on)
{
    doingLiveAdjust_ = on;
    if (screen_) screen_->doingLiveAdjustChanged(on);
}

namespace {

// The slot of a table for an index, or null outside it.
template <size_t N>
ChartViewController::ScrollPoint* Slot(std::array<ChartViewController::ScrollPoint, N>& table, int index)
{
    // The sign is tested before the cast, as -1 would turn into a huge size_t. For a table of N
    // slots, N - 1 is the last valid index and N gives null.
    return index >= 0 && size_t(index) < N ? &table[size_t(index)] : nullptr;
}

}  // namespace

ChartViewController::ScrollPoint ChartViewController::lastSubSearchScrollPointForIndex_type(int index, int type) const
{
    // The cast lets the const getter share Slot; the slot is only read and copied. An unknown type
    // or an index outside the table yields a default ScrollPoint.
    auto* self = const_cast<ChartViewController*>(this);
    const ScrollPoint* slot = type == 0   ? Slot(self->subSearchScrollPointsForBuiltInLists_, index)
                              : type == 1 ? Slot(self->subSearchScrollPointsForObsLists_, index)
                                          : nullptr;
    return slot ? *slot : ScrollPoint{};
}

void ChartViewController::setLastSubSearchScrollPoint_forIndex_type(ScrollPoint point, int index, int type)
{
    ScrollPoint* slot = type == 0   ? Slot(subSearchScrollPointsForBuiltInLists_, index)
                        : type == 1 ? Slot(subSearchScrollPointsForObsLists_, index)
                                    : nullptr;
    // A point for an unknown type or index is dropped silently.
    if (slot) *slot = point;
}

void ChartViewController::startZoomWithSign(int sign)
{
    if (delegate_) delegate_->playInterfaceSound_volume(sign > 0 ? "ZoomIn2.mp3" : "ZoomOut2.mp3", 0.05f);
    if (chartView_) chartView_->startZoom(sign);
}

void ChartViewController::setRealTime(bool on)
{
    // The controller and the settings each hold this flag, and both are written before the clock
    // is switched and realTimeChanged runs.
    realTime_ = on;
    settings_->realTime = on;
    if (chartView_) {
        if (on)
            chartView_->startUpdateTimer();
        else
            chartView_->stopUpdateTimer();
    }
    realTimeChanged();
}

}  // namespace app
