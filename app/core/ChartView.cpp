/*
 * Turns touches, wheel pans and animation timers into changes of the chart's centre and field of
 * view, and draws the result. Handlers and timer steps change the chart through setDisplayCenter
 * and setFOV and then request a frame; the display link answers by calling drawImmediately. The
 * flag chartInMotion brackets an interaction: startZoom sets it, for drags and animated pans as
 * well as zooms, and stopZoom clears it. After a finger lifts, momentum or a delayed block ends
 * that state, and a new touch first stops a running momentum or pan.
 */
#include "ChartView.h"

#include "BasicLighting.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "DisplayLink.h"
#include "EngineBridge.h"
#include "EngineStrings.h"
#include "PanGestureRecognizer.h"
#include "RunLoop.h"
#include "SkyMath.h"
#include "Timer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegree = 0.017453292519943295;
constexpr const char* kSelectorStopZoom = "stopZoom";
constexpr const char* kSelectorSelect = "selectObject";

double Now() { return fnd::RunLoop::main().now(); }

ui::Point Mean(const ui::Point* p) { return {(p[0].x + p[1].x + p[2].x) / 3, (p[0].y + p[1].y + p[2].y) / 3}; }

}  // namespace

ChartView::ChartView(CSkyDatabase* database, pgl::Surface* surface, double scaleFactor)
    : database_(database), surface_(surface), scale_(scaleFactor > 0 ? scaleFactor : 1)
{
    char bundle[256];
    GetAppBundleDirectory(bundle, sizeof bundle);
    char images[256];
    SafeStrCopy(images, bundle, sizeof images);
    SafeStrCat(images, "/SkyImages", sizeof images);
    chart_ = std::make_unique<CSkyChart>(database, images);
    chart_->screenScale = static_cast<float>(scale_);

    // The lighting program needs a current GL context. Without one there is no display link
    // either, and setNeedsDisplay then does nothing.
    if (surface_ && surface_->makeCurrent()) {
        char shaders[256];
        SafeStrCopy(shaders, bundle, sizeof shaders);
        SafeStrCat(shaders, "/Shaders", sizeof shaders);
        if (InitBasicLightingProgram(shaders, true) == 0) std::fprintf(stderr, "No lighting program in %s\n", shaders);
        link_ = fnd::DisplayLink::create([this](fnd::DisplayLink&) { displayLinkCalled(); });
        // The link starts idle; setNeedsDisplay wakes it for a frame.
        link_->setPaused(true);
    }

    addGestureRecognizer(std::make_unique<ui::PanGestureRecognizer>(
        [this](ui::GestureRecognizer& r) { handlePan(r); }));
}

ChartView::~ChartView()
{
    // The timers, the display link and the delayed blocks all capture this, so they are stopped
    // before any member goes away.
    for (auto* timer : {&momentumTimer_, &zoomTimer_, &panTimer_})
        if (*timer) (*timer)->invalidate();
    if (link_) link_->invalidate();
    cancelDelayed();
    // The context is made current before the chart is destroyed, so that GL objects released with
    // it are deleted in the right context.
    if (surface_) surface_->makeCurrent();
    chart_.reset();
}

void ChartView::cancelDelayed() { fnd::RunLoop::main().cancelPreviousPerformRequests(this); }

bool ChartView::isMoving() const { return chart_->chartInMotion != 0; }

// ---- Drawing ----

void ChartView::layoutSubviews()
{
    readyToDraw_ = false;
    if (surface_) readyToDraw_ = true;
    drawImmediately();
}

void ChartView::setNeedsDisplay()
{
    // Several requests before the next refresh merge into one frame, since they just clear the
    // same pause flag.
    if (readyToDraw_ && link_) link_->setPaused(false);
}

void ChartView::displayLinkCalled()
{
    // Pausing comes before drawing: a request made while the frame is drawn wakes the link again
    // instead of being lost.
    link_->setPaused(true);
    drawImmediately();
}

void ChartView::drawImmediately(bool)
{
    if (!readyToDraw_ || !surface_ || !surface_->makeCurrent()) return;
    const ui::Rect b = bounds();
    // Pixels per view point, taken from the surface's present width; a surface of 2000 pixels over
    // 1000 points gives 2. The lower bound of 1 avoids a division by zero for an empty view.
    const double s = surface_->width() / std::max(1.0, b.width);
    glViewport(0, 0, surface_->width(), surface_->height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (database_) {
        // Holds off users of the same lock, such as the delayed selection in touchesEnded, while
        // the chart is drawn.
        std::lock_guard<std::mutex> lock(drawLock_);
        chart_->setViewport(float(b.x * s), float(b.y * s), float((b.x + b.width) * s),
                            float((b.y + b.height) * s), 0, 0, 0, 0);
        chart_->screenScale = float(s);
        chart_->drawSkyChart();
    }
    surface_->present();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) std::fprintf(stderr, "Error flushing OpenGL buffer: 0x%x\n", error);
    ++frames_;
    // The old value is compared, so the purge runs on every 257th frame: the counter goes from 0
    // to 256 and then restarts.
    if (drawCount_++ >= 256) {
        chart_->purgeUnusedRegions();
        drawCount_ = 0;
    }
}

void ChartView::setDisplayCenter(double lon, double lat)
{
    // Stores the angles as given: callers wrap the longitude and keep the latitude in range
    // beforehand.
    chart_->setDisplayCenterLonLat(lon, lat);
    chart_->setSkyChanged(true);
}

void ChartView::setDisplayFOVDegrees(double degrees) { setFOV(degrees * kDegree); }

void ChartView::setFOV(double radians)
{
    chart_->setFieldOfView(radians);
    chart_->setSkyChanged(true);
}

// ---- Interactions ----

void ChartView::startZoom(int sign)
{
    // An unfinished pan is dropped where it stands, without jumping to its goal. This must precede
    // the motion flag, because stopping a pan also calls stopZoom, which clears it.
    if (panTimer_) stopPanToSelectedObject(false);
    if (!chart_->chartInMotion) {
        chart_->chartInMotion = 1;
        setNeedsDisplay();
    }
    zoomSign_ = sign;
    if (sign != 0) {
        zoomChart();
        // The first step is taken at once. If it reached a field limit, stopZoom has reset
        // zoomSign_ to 0 and no timer is started.
        if (!zoomTimer_ && zoomSign_ != 0)
            zoomTimer_ = fnd::Timer::scheduledTimer(kZoomInterval, true, [this](fnd::Timer&) { zoomChart(); });
    }
}

void ChartView::stopZoom()
{
    if (zoomTimer_) zoomTimer_->invalidate();
    zoomTimer_.reset();
    zoomSign_ = 0;
    if (chart_->chartInMotion) {
        chart_->chartInMotion = 0;
        setNeedsDisplay();
    }
}

void ChartView::zoomChart()
{
    if (zoomSign_ == 0 || panTimer_) return;
    float f = static_cast<float>(chart_->getDisplayFOV());
    f = zoomSign_ > 0 ? f / float(kZoomStep) : f * float(kZoomStep);
    const double limit = chart_->isInOrbitMode() ? kMaxOrbitFOV : kMaxFOV;
    // At a limit the repeating zoom ends, but the clamped field is still applied below. Zooming
    // out from 3.1 gives 3.33, which is over kMaxFOV, so the field becomes 3.2289 and the timer
    // stops.
    if (f <= kMinFOV || f >= limit) stopZoom();
    double fov = std::max<double>(f, kMinFOV);
    if (fov >= limit) fov = limit;
    setFOV(fov);
    setNeedsDisplay();
}

void ChartView::zoomIn()
{
    zoomSign_ = 1;
    // Four steps change the field by 1.075^4, about 1.34. Once a limit resets zoomSign_, the
    // remaining calls return early; during an animated pan all four do.
    for (int i = 0; i < 4; i++) zoomChart();
    zoomSign_ = 0;
}

void ChartView::zoomOut()
{
    zoomSign_ = -1;
    for (int i = 0; i < 4; i++) zoomChart();
    zoomSign_ = 0;
}

void ChartView::handlePan(ui::GestureRecognizer& r)
{
    if (r.numberOfTouches() != 0) return;  // finger pans are handled by the touch methods
    auto& pan = static_cast<ui::PanGestureRecognizer&>(r);
    if (r.state() == ui::GestureState::kBegan) {
        // The direction is fixed when the pan begins; the zoom timer then repeats the step until
        // the pan ends or a limit is reached.
        startZoom(pan.translation().y > 0 ? -1 : 1);
    } else if (r.state() == ui::GestureState::kEnded || r.state() == ui::GestureState::kCancelled) {
        stopZoom();
    }
}

void ChartView::touchesBegan(const ui::TouchEvent& event)
{
    const ui::Touch* touch = event.first(ui::TouchPhase::kBegan);
    if (!touch) return;
    haveDragged_ = didZoom_ = noSelect_ = false;
    noMomentum_ = false;
    deltaLonPerSec_ = deltaLatPerSec_ = 0;
    touchCount_ = event.count();
    if (momentumTimer_) {
        stopMomentumTimer();
        // A touch that halts a glide or a pan is meant to stop it, so it must not also select an
        // object.
        noSelect_ = true;
    }
    if (panTimer_) {
        stopPanToSelectedObject(true);
        noSelect_ = true;
    }
    // The stop left over from the previous touch would otherwise end the motion state in the
    // middle of this one.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, kSelectorStopZoom);
    if (touchCount_ == 3) {
        initialTouchPoint_ = touch->location;
        startZoom(0);
    } else if (touchCount_ == 2) {
        startZoom(0);
    } else if (touchCount_ == 1) {
        singleTap_ = true;
        initialTouchPoint_ = touch->location;
        for (auto& p : oldTouchPoints_) p = touch->location;
        if (touch->tapCount == 2) {
            // The second tap of a double tap withdraws the selection that the first tap left
            // waiting.
            cancelDelayed();
            singleTap_ = false;
        }
        oldTouchPoint1_ = initialTouchPoint_;
        lastEventTimeStamp_ = event.timestamp;
    }
}

void ChartView::touchesMoved(const ui::TouchEvent& event)
{
    startZoom(0);
    const int n = event.count();
    if (n == 0) return;
    const ui::Point first = event.touches[0].location;
    if (n == 1 && !noSelect_ && first == initialTouchPoint_) return;
    bool pinch = n == 2;
    if (n == 1 && touchCount_ > 1) {
        // When fingers lift and one remains, all reference points restart at that finger;
        // measuring from the old ones would make the chart jump.
        initialTouchPoint_ = oldTouchPoint1_ = oldTouchPoint2_ = first;
        for (auto& p : oldTouchPoints_) p = first;
    } else if (touchCount_ == 1 && n == 2) {
        // Zero coordinates stand for "no previous point", so the first pinch event just records
        // both fingers and the next one measures a change.
        oldTouchPoint1_ = oldTouchPoint2_ = {};
        pinch = true;
    }
    touchCount_ = n;
    if (n == 3) {
        if (oldTouchPoint1_.y != 0) {
            double dy = first.y - oldTouchPoint1_.y;
            if (dy != 0) {
                dy = std::clamp(dy, -5.0, 5.0);
                // Each event changes the field by at most 5 percent: a move of 3 points down gives
                // a factor of 1.03, one of 20 points is cut to 1.05.
                const double fov = std::clamp(chart_->getDisplayFOV() * (dy + 100) / 100, kMinFOV, kMaxFOV);
                setFOV(chart_->isInOrbitMode() && fov > kMaxOrbitFOV ? kMaxOrbitFOV : fov);
                setNeedsDisplay();
            }
        }
        oldTouchPoint1_ = first;
        return;
    }
    if (n == 1) {
        // Keeps the last three positions; their mean smooths the drag. With a start at x = 10, one
        // event at 16 gives a mean of 12, 2 points away and below kDragStart. A second gives 14,
        // and the drag begins. The reference point stays put until then, so slow movement adds up.
        std::copy(oldTouchPoints_ + 1, oldTouchPoints_ + 3, oldTouchPoints_);
        oldTouchPoints_[2] = first;
        const ui::Point m = Mean(oldTouchPoints_);
        chart_->setSelectedObjectLocked(false);
        if (oldTouchPoint1_.x != 0 && oldTouchPoint1_.y != 0) {
            if (!haveDragged_ && ui::Distance(m, oldTouchPoint1_) < kDragStart) return;
            haveDragged_ = true;
            dragSky(oldTouchPoint1_, m, event.timestamp);
        }
        oldTouchPoint1_ = m;
        lastEventTimeStamp_ = event.timestamp;
        return;
    }
    if (pinch && zoomSign_ == 0) {
        const ui::Point a = event.touches[0].location, b = event.touches[1].location;
        if (oldTouchPoint1_.x != 0 && oldTouchPoint1_.y != 0 && oldTouchPoint2_.x != 0 && oldTouchPoint2_.y != 0 &&
            ui::Distance(a, b) > 0) {
            // Spreading the fingers narrows the field: from 100 to 105 points apart the ratio is
            // 0.952. A jump to 150 would give 0.667 and is held at 0.9.
            const double ratio =
                std::clamp(ui::Distance(oldTouchPoint2_, oldTouchPoint1_) / ui::Distance(a, b), 0.9, 1.1);
            double fov = std::max(ratio * chart_->getDisplayFOV(), kMinFOV);
            const int projection = chart_->getDisplayProjection();
            if (projection == 3 || projection == 8) fov = std::min(fov, kMaxFOV);
            chart_->autoZoom = 0;
            setFOV(chart_->isInOrbitMode() && fov > kMaxOrbitFOV ? kMaxOrbitFOV : fov);
            setNeedsDisplay();
            didZoom_ = true;
        }
        oldTouchPoint1_ = a;
        oldTouchPoint2_ = b;
    }
}

void ChartView::dragSky(ui::Point o, ui::Point m, double timestamp)
{
    double lon1, lat1, lon2, lat2;
    // Both points are converted with the chart still unmoved, so their difference is the shift
    // that keeps the sky under the finger. If either misses the sky, the event changes nothing.
    if (!chart_->screenToLonLat(&lon1, &lat1, o.x * scale_, o.y * scale_) ||
        !chart_->screenToLonLat(&lon2, &lat2, m.x * scale_, m.y * scale_))
        return;
    double dLon = lon1 - lon2;
    const double dLat = lat1 - lat2;
    setDisplayCenter(NormalizeAngle2Pi(chart_->getDisplayCenterLon() + dLon),
                     std::clamp(chart_->getDisplayCenterLat() + dLat, -kMaxLat, kMaxLat));
    setNeedsDisplay();
    // Takes the short way round before computing a speed. Across the zero meridian, 0.01 - 6.27 =
    // -6.26 becomes about 0.023; unwrapped it would give an enormous momentum.
    if (dLon > kPi) dLon -= kTwoPi;
    if (dLon < -kPi) dLon += kTwoPi;
    const float dt = std::max(0.01f, float(timestamp) - float(lastEventTimeStamp_));
    if (deltaLonPerSec_ != 0 || deltaLatPerSec_ != 0) {
        // A running average: at speed 1.0, a sample of 2.0 gives 1.1. The first sample is taken
        // whole.
        deltaLonPerSec_ = float(0.1 * dLon / dt + 0.9 * deltaLonPerSec_);
        deltaLatPerSec_ = float(0.1 * dLat / dt + 0.9 * deltaLatPerSec_);
    } else {
        deltaLonPerSec_ = float(dLon / dt);
        deltaLatPerSec_ = float(dLat / dt);
    }
}

void ChartView::touchesEnded(const ui::TouchEvent& event)
{
    const ui::Touch* touch = event.first(ui::TouchPhase::kEnded);
    if (!touch) touch = event.first(ui::TouchPhase::kCancelled);
    if (!touch) return;
    const ui::Point r = touch->location;
    touchCount_ = event.count();
    if (!noSelect_ && singleTap_ && touchCount_ == 1 && ui::Distance(r, initialTouchPoint_) <= kTapTolerance) {
        oldTouchPoint1_ = r;
        // The delay leaves time for a second tap to cancel the selection. The block reads
        // oldTouchPoint1_ when it runs, so that point is not cleared before.
        fnd::RunLoop::main().performAfter(kSelectDelay, this, kSelectorSelect, [this] {
            // A repeated tap on the same spot cycles to the next object under it.
            int hit;
            {
                std::lock_guard<std::mutex> lock(drawLock_);
                hit = chart_->selectObjectAtPoint(false, float(oldTouchPoint1_.x * scale_),
                                                  float(oldTouchPoint1_.y * scale_));
            }
            if (hit) setNeedsDisplay();
            oldTouchPoint1_ = {};
            singleTap_ = false;
        });
    } else if (touchCount_ == 1) {
        // oldTouchPoint1_ is the smoothed position and trails a fast finger. With the last events
        // at 0, 10 and 20 it is 10, so lifting at 20 starts momentum; with steps of 5 the gap is 5
        // and the chart stays.
        if (!noMomentum_ && ui::Distance(r, oldTouchPoint1_) > kTapTolerance) startMomentumTimer();
        singleTap_ = false;
        oldTouchPoint1_ = {};
    }
    oldTouchPoint2_ = {};
    // With momentum running, showMomentum calls stopZoom itself when the glide has died down.
    if (!momentumTimer_)
        fnd::RunLoop::main().performAfter(kStopZoomDelay, this, kSelectorStopZoom, [this] { stopZoom(); });
}

void ChartView::touchesCancelled(const ui::TouchEvent&) { stopZoom(); }

void ChartView::startMomentumTimer()
{
    if (momentumTimer_) return;
    // One step per display refresh: the frame rate is as fine as a step can be seen.
    momentumTimer_ = fnd::Timer::scheduledTimer(fnd::RunLoop::main().refreshInterval(), true,
                                                [this](fnd::Timer&) { showMomentum(); });
    lastMomentumTime_ = Now();
}

void ChartView::stopMomentumTimer()
{
    if (momentumTimer_) momentumTimer_->invalidate();
    momentumTimer_.reset();
}

void ChartView::showMomentum()
{
    const double now = Now();
    const double dt = now - lastMomentumTime_;
    lastMomentumTime_ = now;
    setDisplayCenter(NormalizeAngle2Pi(chart_->getDisplayCenterLon() + dt * deltaLonPerSec_),
                     std::clamp(chart_->getDisplayCenterLat() + dt * deltaLatPerSec_, -kMaxLat, kMaxLat));
    setNeedsDisplay();
    // Decay follows elapsed time, so the glide lasts equally long at any refresh rate; a step of
    // 1/60 s keeps about 88 percent of the speed. It ends when both speeds are below 1 percent of
    // the field per second.
    const double decay = std::exp(-kMomentumDecay * dt);
    deltaLonPerSec_ = float(deltaLonPerSec_ * decay);
    deltaLatPerSec_ = float(deltaLatPerSec_ * decay);
    const double floor = 0.01 * chart_->getDisplayFOV();
    if (floor > std::fabs(deltaLonPerSec_) && floor > std::fabs(deltaLatPerSec_)) {
        stopMomentumTimer();
        stopZoom();
    }
}

// ---- Animated pans ----

bool ChartView::startPanToSelectedObject(bool animate)
{
    if (panTimer_) stopPanToSelectedObject(false);
    CSkyObject* sel = chart_->selectedObject();
    panStartLon_ = chart_->getDisplayCenterLon();
    panStartLat_ = chart_->getDisplayCenterLat();
    chart_->setSelectedObjectLocked(false);
    double goalLon, goalLat;
    if (!sel || !chart_->getObjectCoordinates(sel, chart_->getDisplayCoordSystem(), &goalLon, &goalLat)) return false;
    const double fov = chart_->getDisplayFOV();
    const double sep = AngularSeparationLonLat(goalLon, goalLat, panStartLon_, panStartLat_);
    panStartFOV_ = fov;
    // One second per field width of distance, between 1 and 3 seconds. With a field of 0.1, a
    // distance of 0.25 takes 2.5 s. A distance of 0.5 takes 3 s and widens the field by 0.4, so
    // that it spans the whole distance halfway.
    panLength_ = std::max(sep / fov, 1.0);
    panDeltaFOV_ = 0;
    if (panLength_ > 3) {
        panLength_ = 3;
        panDeltaFOV_ = sep - fov;
    }
    panDeltaLat_ = goalLat - panStartLat_;
    // Within an arcsecond of a pole longitude hardly matters, and following it would spin the
    // chart; if the latitude barely changes too, the longitude is left alone.
    const bool poleRule = std::fabs(panDeltaLat_) < 4.848136811094136e-6 && std::fabs(goalLat) > 1.5707914786576889;
    panDeltaLon_ = poleRule ? 0 : NormalizeAnglePi(goalLon - panStartLon_);
    if (!animate) {
        panLength_ = 0;
        // The finishing path places the chart at the goal directly. The result is false here too,
        // so true means that an animation is running.
        stopPanToSelectedObject(true);
        return false;
    }
    // Must come before panTimer_ is set, since startZoom stops a running pan.
    startZoom(0);
    panStart_ = Now();
    panTimer_ = fnd::Timer::scheduledTimer(kPanInterval, true, [this](fnd::Timer&) { panStep(); });
    return true;
}

void ChartView::panStep()
{
    const double tau = std::min(Now() - panStart_, panLength_);
    const double u = kPi * tau / panLength_;
    // Eases from 0 through 0.5 at half time to 1, with no speed at either end. The sin(u) in the
    // field is 0 at both ends and 1 halfway, so the starting field returns.
    const double e = (1 + std::sin(u - kPi / 2)) / 2;
    setDisplayCenter(NormalizeAngle2Pi(panStartLon_ + panDeltaLon_ * e), panStartLat_ + panDeltaLat_ * e);
    setFOV(panStartFOV_ + panDeltaFOV_ * std::sin(u));
    setNeedsDisplay();
    if (tau >= panLength_) stopPanToSelectedObject(true);
}

void ChartView::stopPanToSelectedObject(bool finished)
{
    if (panTimer_) panTimer_->invalidate();
    panTimer_.reset();
    if (finished) {
        // The goal centre and field, then the selection locked so that later frames keep it centred.
        setDisplayCenter(NormalizeAngle2Pi(panStartLon_ + panDeltaLon_), panStartLat_ + panDeltaLat_);
        setFOV(panStartFOV_);
        chart_->setSelectedObjectLocked(true);
    }
    // Cleared last, because the goal above is computed from these values.
    panStart_ = panLength_ = panStartLon_ = panStartLat_ = panDeltaLon_ = panDeltaLat_ = panStartFOV_ =
        panDeltaFOV_ = 0;
    stopZoom();
}

}  // namespace app
