// The chart screen's device-pointing modes: compass mode puts the chart centre where the rear
// camera points, gyroscope mode moves it by the change of pointing since the mode started,
// tilt-to-compass starts compass mode when the device is held up toward the sky, and camera mode
// shows the camera's frames behind the sky.
#include "ChartViewController.h"

#include "CameraSource.h"
#include "ChartView.h"
#include "CSkyChart.h"
#include "RunLoop.h"
#include "Settings.h"
#include "SkyConstants.h"
#include "Timer.h"
#include "UserDefaults.h"

#include <cmath>
#include <cstdio>

namespace app {

namespace {

// One flag for the whole process, not one per controller: a mode started through one controller is
// seen as on by the others.
bool gCompassOrGyroOn = false;
// Limits the magnetic north notice to one showing per run of the program.
bool gTrueNorthWarningShown = false;

constexpr double kTiltAltitude = 10.0 * kDegToRad;  // 10 degrees
// Must be exceeded, not just reached. With readings exactly 0.25 apart, the first one above the
// altitude limit records the time, those at 0.25 and 0.5 still wait, and the one at 0.75 starts
// compass mode.
constexpr double kTiltHold = 0.5;
constexpr double kTiltInterval = 0.25;
// Delay between the reading that takes the reference and the follow-up reading that first moves
// the chart.
constexpr double kReferenceFollowUp = 0.1;
// Motion data is left unread until the manager has run for longer than this; see
// deviceMotionAfterFrame.
constexpr double kMotionWarmUpChartViewControllerPointing = 0.25;
constexpr const char* kReadMotionSelector = "readMotion";

double ReduceChartViewControllerPointing(double angle)
{
    angle = std::fmod(angle, kTwoPiFull);
    return angle < 0 ? angle + kTwoPiFull : angle;
}

double NowChartViewControllerPointing() { return fnd::RunLoop::main().now(); }

}  // namespace

bool ChartViewController::compassOrGyroOn() { return gCompassOrGyroOn; }

// A true result also proves that pSkyChart() is not null. slewScopeOrCancelInProgress and
// centerObjectButtonState rely on this when they use the chart without a check of their own.
bool ChartViewController::telescopeConnected() const
{
    CSkyChart* chart = pSkyChart();
    return chart && chart->telescopeIsOpen();
}

// Without a screen the message goes to standard error, with the colon left out when the title is
// empty.
void ChartViewController::alert(const std::string& title, const std::string& message)
{
    if (screen_)
        screen_->showAlert(title, message);
    else
        std::fprintf(stderr, "%s%s%s\n", title.c_str(), title.empty() ? "" : ": ", message.c_str());
}

// Ends everything that could still call back into this controller: the timer and the delayed
// readings both hold a bare this pointer. The timer is invalidated directly because tiltTimerStop
// does nothing in view settings mode.
void ChartViewController::endPointing()
{
    if (tiltTimer_) tiltTimer_->invalidate();
    tiltTimer_.reset();
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
    if (cameraSource_ && cameraSource_->running()) cameraSource_->stop();
    // A controller that never had a motion manager leaves the shared flag as it is, so ending it
    // does not switch off a mode that another one runs.
    if (motionManager_) gCompassOrGyroOn = false;
}

// The compass is preferred when the device has both; with neither sensor the request is dropped
// without a message.
void ChartViewController::toggleCompassOrGyro(bool tapped)
{
    if (!motionManager_) return;
    if (motionManager_->hasCompass())
        toggleCompass(tapped);
    else if (motionManager_->hasGyro())
        toggleGyro(tapped);
}

void ChartViewController::toggleCompass(bool tapped)
{
    togglePointing(tapped,
                   "The compass cannot be used while in Orbit mode.  To use the compass, return to Earth by "
                   "tapping the Home icon below.");
}

void ChartViewController::toggleGyro(bool tapped)
{
    togglePointing(tapped,
                   "The gyroscope cannot be used while in Orbit mode.  To use the gyroscope, return to Earth "
                   "by tapping the Home icon below.");
}

// In orbit a tap is refused with the given text, while a call from code can still switch a running
// mode off but cannot switch one on.
void ChartViewController::togglePointing(bool tapped, const char* orbitRefusal)
{
    CSkyChart* chart = pSkyChart();
    const bool orbit = chart && chart->isInOrbitMode();
    if (tapped && orbit) {
        alert("", orbitRefusal);
        return;
    }
    if (gCompassOrGyroOn)
        stopCompassOrGyro();
    else if (!orbit)
        startCompassOrGyro();
}

// Does nothing if the mode is already on, so a second call cannot discard the reference of a
// running session.
void ChartViewController::startCompassOrGyro()
{
    CSkyChart* chart = pSkyChart();
    if (!motionManager_ || !chart || gCompassOrGyroOn) return;
    if (motionManager_->referenceIsMagneticNorth() && !gTrueNorthWarningShown) {
        if (screen_)
            screen_->showMessage("",
                                 "Unable to determine True North so using Magnetic North instead.  \n\nMake sure you "
                                 "have Location Services enabled.",
                                 4);
        gTrueNorthWarningShown = true;
    }
    if (!cradloViewInstalled_) chart->setTelescopeLocked(false);
    chart->setSelectedObjectLocked(false);
    // The tilt timer exists to start this mode, so it is not needed while the mode runs; from here
    // readings come from deviceMotionAfterFrame.
    tiltTimerStop();
    setDisplayCoordSystem(2);
    settings_->setRealTime(true);
    // An empty reference makes the next readMotion record the starting attitude and chart centre
    // instead of moving the chart by values from an earlier session.
    referenceAttitude_.reset();
    gCompassOrGyroOn = true;
    motionManager_->setShowsDeviceMovementDisplay(true);
    if (screen_) screen_->pointingModeChanged();
    // Sets off the chain of readings: deviceMotionAfterFrame either reads the motion or asks for
    // one more frame until the sensors have warmed up.
    requestFrame();
}

// With cradloViewInstalled_ set, the mode itself stays on: only the selection pointer is affected
// and the screen is notified.
void ChartViewController::stopCompassOrGyro()
{
    CSkyChart* chart = pSkyChart();
    if (chart && !lumisightModeActive_) chart->screen().showSelectionPointer = false;
    if (motionManager_ && gCompassOrGyroOn && !cradloViewInstalled_) {
        cameraStopSession();
        gCompassOrGyroOn = false;
        // Removes a follow-up reading still waiting from readMotion, so it does not arrive after
        // the mode has ended.
        fnd::RunLoop::main().cancelPreviousPerformRequests(this, kReadMotionSelector);
        motionManager_->setShowsDeviceMovementDisplay(false);
        // Must come after the flag is cleared and the mode's readings are cancelled; from here the
        // timer takes over and watches for the next tilt.
        tiltTimerStart();
        // Keeps the centre where the device left it and sets only the rotation to 0, so the chart
        // is level again.
        if (chart)
            setDisplayCenterLon_lat_rot(chart->mechanics().getDisplayCenterLon(),
                                        chart->mechanics().getDisplayCenterLat(), 0);
    }
    if (screen_) screen_->pointingModeChanged();
}

// Serves both the tilt timer and the running mode. The first reading of a session stores the
// reference and returns; later ones update the tilt hold and, if the mode is on, move the chart.
// With the mode off, the reading can do no more than arm or start compass mode.
void ChartViewController::readMotion()
{
    CSkyChart* chart = pSkyChart();
    if (!motionManager_ || !chart) return;
    const std::optional<DeviceAttitude> attitude = motionManager_->attitude();
    if (!referenceAttitude_ && gCompassOrGyroOn) {
        // The first reading after a start only takes the reference; the chart moves from the next.
        referenceAttitude_ = attitude.value_or(DeviceAttitude{});
        const DevicePointing reference =
            cradloViewInstalled_ ? MotionManager::longAxisPointing(*referenceAttitude_)
                                 : MotionManager::cameraPointing(*referenceAttitude_, lastDeviceOrientation_);
        referenceLon_ = reference.azimuth;
        referenceLat_ = reference.altitude;
        // Kept as the base for gyroscope mode, which adds the change of pointing to this centre.
        chart->mechanics().getDisplayCenterLonLat(&initialChartLon_, &initialChartLat_);
        // Takes a second reading shortly after the reference, so the chart starts to follow even
        // if no frame triggers one.
        fnd::RunLoop::main().performAfter(kReferenceFollowUp, this, kReadMotionSelector, [this] { readMotion(); });
        return;
    }
    const DeviceAttitude a = attitude.value_or(DeviceAttitude{});
    const DevicePointing p = cradloViewInstalled_ ? MotionManager::eulerPointing(a)
                                                  : MotionManager::cameraPointing(a, lastDeviceOrientation_);

    // Tilt-to-compass arming.
    if (lumisightModeActive_ || !settings_->tiltToUseCompass || !motionManager_->hasCompass() || telescopeConnected() ||
        chart->isInOrbitMode() || p.altitude < kTiltAltitude) {
        lastFacingUpTime_ = 0;
    } else if (lastFacingUpTime_ >= 0 && !gCompassOrGyroOn) {
        if (lastFacingUpTime_ == 0) {
            lastFacingUpTime_ = NowChartViewControllerPointing();
        } else if (NowChartViewControllerPointing() - lastFacingUpTime_ > kTiltHold) {
            startCompassOrGyro();
            // The mode has just started with an empty reference, so this reading must not move the
            // chart; the next one takes the reference.
            return;
        }
    }

    if (!gCompassOrGyroOn || !chartView_) return;
    if (motionManager_->hasCompass()) {
        // Compass pointing is absolute, so it replaces the centre outright. The azimuth offset is
        // the chart view's sideways adjustment, which camera mode resets when it starts and stops.
        chart->setDisplayCenterLonLatRot(p.azimuth + chartView_->cameraChartAzmOffset(), p.altitude, p.rotation);
        centerCoordsChanged();
    } else {
        // Gyroscope pointing is relative. With a starting centre at longitude 1.0, a reference
        // azimuth of 2.0 and a present one of 2.3, the result is 1.0 - (2.0 - 2.3) = 1.3, reduced
        // to one turn.
        setDisplayCenterLon_lat(ReduceChartViewControllerPointing(initialChartLon_ - (referenceLon_ - p.azimuth)),
                                ReduceChartViewControllerPointing(initialChartLat_ - (referenceLat_ - p.altitude)));
    }
}

// During warm-up it asks for one more frame in place of a reading, so the check is repeated until
// enough time has passed.
void ChartViewController::deviceMotionAfterFrame()
{
    if (!gCompassOrGyroOn || !motionManager_) return;
    if (motionManager_->secondsRunning() > kMotionWarmUpChartViewControllerPointing)
        readMotion();
    else
        requestFrame();
}

// The old timer is stopped first because tiltTimerStart refuses to run while one exists. A null
// manager is accepted and leaves tilt reading off.
void ChartViewController::setMotionManager(MotionManager* manager)
{
    tiltTimerStop();
    motionManager_ = manager;
    if (!gCompassOrGyroOn) tiltTimerStart();
}

void ChartViewController::tiltTimerStart()
{
    // The tilt is read only where it can start compass mode: with the setting on and a compass.
    if (viewSettingsMode_ || tiltTimer_) return;
    if (!settings_->tiltToUseCompass || !motionManager_ || !motionManager_->hasCompass()) return;
    // The repeating timer captures this, so it must be invalidated before the controller goes
    // away; endPointing does that.
    tiltTimer_ = fnd::Timer::scheduledTimer(kTiltInterval, true, [this](fnd::Timer&) { tiltTimerReadMotion(); });
}

void ChartViewController::tiltTimerStop()
{
    if (viewSettingsMode_) return;
    if (tiltTimer_) tiltTimer_->invalidate();
    tiltTimer_.reset();
}

// The setting is tested at each tick because it can be switched off while the timer is running.
void ChartViewController::tiltTimerReadMotion()
{
    if (cradloViewInstalled_) return;
    if (settings_->tiltToUseCompass) readMotion();
}

bool ChartViewController::shouldHideCompassARButtons() const
{
    if (!defaults_.boolForKey("DisplayCompassAndARButtons") || viewSettingsMode_) return true;
    CSkyChart* chart = pSkyChart();
    return (chart && chart->isInOrbitMode()) || arMode_ || doingLiveAdjust_;
}

// ---- Camera mode ----

void ChartViewController::cameraToggled()
{
    // Setup is tried only on the first toggle, and its outcome is kept in cameraSetupResult_: 0
    // for success, 1 for no source or no permission, 2 for no camera. A failed setup returns
    // without changing the mode. A later toggle skips this block and enters camera mode, but
    // cameraStartSession then starts no capture.
    if (!cameraSessionMade_) {
        // The session is made once; a camera that is missing or refused leaves it without frames.
        cameraSessionMade_ = true;
        cameraSetupResult_ = 0;
        if (!cameraSource_ || !cameraSource_->authorised()) {
            cameraSetupResult_ = 1;
            return;
        }
        if (!cameraSource_->hasCamera()) {
            std::fprintf(stderr, "Could not find video device: %s\n", "rear wide-angle camera");
            cameraSetupResult_ = 2;
            return;
        }
    }
    if (arMode_)
        cameraStopSession();
    else
        cameraStartSession();
}

void ChartViewController::cameraStartSession()
{
    CSkyChart* chart = pSkyChart();
    if (!cameraSessionMade_ || arMode_ || !chart) return;
    arMode_ = true;
    // Capture starts only after a successful setup. The rest of the mode, projection and touch
    // handling included, is switched on regardless.
    if (cameraSource_ && cameraSetupResult_ == 0)
        cameraSource_->start([this](const uint8_t* bgra, int width, int height, int bytesPerRow) {
            captureOutput(bgra, width, height, bytesPerRow);
        });
    chart->setProjection(1);
    if (chartView_) {
        // These four changes are undone in cameraStopSession, so a change to one list needs its
        // counterpart in the other.
        chartView_->setIgnoreTouch(true);
        chartView_->resetCameraChartAzmOffset();
        chartView_->stopPulseTimer();
        chartView_->hideOnscreenInfoButton();
    }
    if (screen_) {
        screen_->pointingModeChanged();
        screen_->showMessage("AR Mode", "Swipe up-down to adjust blending.  Swipe left-right to adjust position.", 2);
    }
}

void ChartViewController::cameraStopSession()
{
    CSkyChart* chart = pSkyChart();
    // Makes the call harmless when camera mode is off, which lets stopCompassOrGyro make it
    // without a check.
    if (!arMode_) return;
    arMode_ = false;
    if (chart) {
        chart->setProjection(3);
    }
    if (chartView_) {
        chartView_->setIgnoreTouch(false);
        chartView_->resetCameraChartAzmOffset();
        chartView_->startPulseTimer();
        // The button returns only if the user's setting asks for it, as camera mode hid it without
        // regard to that setting.
        if (defaults_.boolForKey("DisplayOnscreenInfoButton")) chartView_->showOnscreenInfoButton();
    }
    if (screen_) screen_->pointingModeChanged();
    // The source is stopped before the stored frame is cleared; in the other order a frame
    // captured in between could fill it again.
    if (cameraSource_ && cameraSource_->running()) cameraSource_->stop();
    if (chartView_) {
        // captureOutput writes the frame under this same lock. Without a chart view there is no
        // lock to take, and captureOutput returns before it touches the frame.
        std::lock_guard<std::mutex> lock(chartView_->drawLock());
        cameraFrame_.clear();
    } else {
        cameraFrame_.clear();
    }
}

// Called for each camera frame. The chart view's draw lock is held while the frame is processed,
// so drawing under that lock does not meet a half-written frame.
void ChartViewController::captureOutput(const uint8_t* bgra, int width, int height, int bytesPerRow)
{
    CSkyChart* chart = pSkyChart();
    if (!chartView_ || !chart || !cameraSource_) return;
    std::lock_guard<std::mutex> lock(chartView_->drawLock());
    cameraFrame_.process(bgra, width, height, bytesPerRow, lastDeviceOrientation_, *chart,
                         cameraSource_->fieldOfView());
    requestFrame();
}

}  // namespace app
