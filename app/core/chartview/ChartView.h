// The one view that shows the sky chart. It owns the chart and its observable state, draws it into
// the window's surface on demand (a change of the chart's revision or a request un-pauses the
// display link; the next refresh draws exactly one frame),
// turns fingers, mouse and wheel into movements of the chart (drag with momentum, pinch and
// wheel zoom within the field limits, H-R diagram moves, camera alignment, the globe turning
// under the finger and flights in orbit mode), runs the animated pans to the selected object
// and to the telescope, keeps real time with a 1 s clock and ticks a selected meteor shower at
// 15 Hz; at rest, with real time off, it runs no timer.
// Changes of centre and field go through the chart screen controller when one is attached.
#pragma once

#include "Button.h"
#include "OverlayCompositor.h"
#include "SelectionMarkerView.h"
#include "SkyConstants.h"
#include "SkyObjectID.h"
#include "Surface.h"
#include "View.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CSkyChart;
class CSkyDatabase;

namespace fnd {
class DisplayLink;
class Timer;
}  // namespace fnd

namespace app {

// Declared only: its header brings Qt's keywords, which engine headers use as names.
class ChartState;
class ChartViewController;
class ChartHost;

class ChartView : public ui::View {
public:
    // Navigation constants (points, seconds, radians).
    static constexpr double kDragStart = 3;
    static constexpr double kTapTolerance = 6;
    static constexpr double kSelectDelay = 0.25;
    static constexpr double kStopZoomDelay = 0.5;
    static constexpr double kMinFOV = kSixArcsec;  // 6 arcseconds
    static constexpr double kMaxFOV = 185.0 * kDegToRad;  // 185 degrees
    static constexpr double kMaxOrbitFOV = kHalfPiFull;  // 90 degrees
    static constexpr double kZoomStep = 1.075;
    static constexpr double kZoomInterval = 0.03;
    // One wheel notch zooms as far as the zoom buttons' one press (four steps).
    static constexpr double kWheelNotchZoom = kZoomStep * kZoomStep * kZoomStep * kZoomStep;
    static constexpr double kMinHomeDistance = 6.684587153547039e-12;  // one metre in AU
    static constexpr double kMomentumDecay = 7.5;
    static constexpr double kMaxLat = kHalfPi;
    static constexpr double kPanInterval = 1.0 / 30.0;
    static constexpr double kUpdateInterval = 1.0;
    static constexpr double kPulseInterval = 1.0 / 15.0;
    static constexpr float kMinHRDiagramSize = 200;

    // The chart borrows the database; the surface is borrowed and must outlive the view.
    ChartView(CSkyDatabase* database, pgl::Surface* surface, double scaleFactor);
    ~ChartView() override;

    CSkyChart* chart() const { return chart_.get(); }
    // The chart's observable state: the signals of its changes.
    ChartState& state() const { return *state_; }
    double scaleFactor() const { return scale_; }
    ChartViewController* chartViewController() const { return controller_; }
    void setChartViewController(ChartViewController* controller) { controller_ = controller; }
    SelectionMarkerView& selectionView() { return selectionView_; }
    // The sky database the chart reads.
    CSkyDatabase* database() const { return database_; }
    // Held while a frame is drawn; whoever moves the chart for a moment, or writes the camera's
    // frames, holds it too.
    std::mutex& drawLock() { return drawLock_; }
    ui::Button& onScreenInfoButton() { return infoButton_; }

    // Whether the application is active: unforced frames are drawn only then (process-wide).
    static void setApplicationActive(bool active);
    // Set while the chart screen is covered; frames are skipped unless a live adjustment runs.
    void setDrawingDisabled(bool disabled) { drawingDisabled_ = disabled; }

    // Asks for one frame on the next display refresh in which the chart is drawn again, for a
    // change of what the chart shows that its revision does not count (any thread). The chart's
    // setters need no such call: a moved revision asks for the frame itself.
    void setNeedsDisplay() override;
    // A subview (marker, info button, a cover) changed: it is shown with the next frame.
    void subviewNeedsDisplay(ui::View& subview) override;
    // Draws a frame now; unforced frames are skipped before the first layout and while the
    // application is inactive.
    void drawImmediately(bool force = false);
    // Runs work with the chart's OpenGL context current (textures are made there), under the
    // draw lock, before the next frame is drawn; asks for that frame.
    void performWithContext(std::function<void(CSkyChart&)> work);
    int frameCount() const { return frames_; }
    // The chart's image is kept after a frame drawn at rest; a later frame, while the chart's
    // revision and its GL contents are those the image was drawn from and no redraw was asked
    // for, shows the kept image with the subviews composed over it instead of running the
    // chart's passes. Frames that drew the chart's pixels, and whether the image is kept at all
    // (on by default).
    int chartFramesDrawn() const { return chartFramesDrawn_; }
    bool keepsChartImage() const { return keepsChartImage_; }
    void setKeepsChartImage(bool on);
    // A check for tests: before the kept image is shown, the chart's passes run into one pixel
    // and the sum of their draws (FrameFingerprint) is compared with the kept frame's; a
    // difference is a change the revision missed, counted, and the chart is drawn again.
    void setVerifiesKeptImage(bool on);
    int unannouncedChanges() const { return unannouncedChanges_; }
    // Frees catalogue regions out of view and the chart's textures.
    void didReceiveMemoryWarning();
    // Set by snapshot sharing: the next frame also hands a picture of the view (the chart with
    // its controls, as shown) to the chart screen.
    bool needSnapshot() const { return needSnapshot_; }
    void setNeedSnapshot(bool on) { needSnapshot_ = on; }
    // What the last frame composed over the chart (pixels), empty when nothing.
    const ui::Rect& lastOverlayRect() const { return overlay_.lastRect(); }

    // The info button beside the selected object's label: placed after every frame, shown when
    // the setting "DisplayOnscreenInfoButton" of the controller's settings store is on (never
    // without a controller) and the label is above the horizon, faded out while the chart moves.
    void positionOnscreenInfoButton();
    void showOnscreenInfoButton();
    void hideOnscreenInfoButton();
    // Colours of the view's controls for the current theme.
    void adjustColorScheme();
    void showInfo(ui::Button& sender);
    // The "v7-Info" image: a ring with an "i", white on clear, sides in pixels.
    static gfx::Bitmap InfoImage(int side);

    // Offsets of the drawn area's left and top edges into the view, in points; the right and
    // bottom edges stay at the view's edges.
    float chartXOffset() const { return chartXOffset_; }
    float chartYOffset() const { return chartYOffset_; }
    void setChartXOffset(float points);
    void setChartYOffset(float points);

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchEvent& event) override;
    void touchesMoved(const ui::TouchEvent& event) override;
    void touchesEnded(const ui::TouchEvent& event) override;
    void touchesCancelled(const ui::TouchEvent& event) override;
    void setIgnoreTouch(bool ignore) { ignoreTouch_ = ignore; }
    void enableZoom(bool enabled) { zoomEnabled_ = enabled; }
    bool zoomEnabled() const { return zoomEnabled_; }

    // Interactions: sign +1 zooms in, -1 out, +2/-2 fly in orbit mode, 0 only marks the chart
    // as moving and pauses the clocks until stopZoom.
    void startZoom(int sign);
    // The selection sound: one of six pitches drawn at random, never the one drawn last in this
    // process, through the application delegate. Returns the pitch's number (0 without a delegate).
    static int playSelectedObjectSound(ChartHost* delegate);
    void stopZoom();
    void zoomIn();
    void zoomOut();
    void zoomByPercent(float factor);
    // Narrows the field by kWheelNotchZoom per wheel notch (a negative count widens it), within
    // the field limits; fractions of a notch zoom by that power of the factor.
    void zoomByWheel(double notches);
    bool isMoving() const;
    bool momentumRunning() const { return momentumTimer_ != nullptr; }
    float velocityLon() const { return deltaLonPerSec_; }
    float velocityLat() const { return deltaLatPerSec_; }

    // The 1 s real-time clock, and the selection marker's pulse: while it is on and the selection
    // is a meteor shower, a 15 Hz tick draws its moving meteors; no other selection runs a timer.
    void startUpdateTimer();
    void stopUpdateTimer();
    bool updateTimerRunning() const { return updateTimer_ != nullptr; }
    void updateChart();
    void startPulseTimer();
    void stopPulseTimer();
    bool pulsing() const { return pulsing_; }
    bool pulseTimerRunning() const { return pulseTimer_ != nullptr; }
    void updateSelectedObject();

    // Azimuth correction between the camera image and the chart (radians), set by one-finger
    // pans in camera mode.
    double cameraChartAzmOffset() const { return cameraChartAzmOffset_; }
    void resetCameraChartAzmOffset() { cameraChartAzmOffset_ = lastCameraChartAzmOffset_ = 0; }

    // Animated pan to the selected object. home names the home object the viewpoint has at the
    // end: the current one centres without travelling, another body travels into orbit around
    // it, null (or an empty reference) flies home to the Earth's surface from orbit. False
    // without a selected object or when no timer runs (an immediate pan ends at once).
    bool startPanToSelectedObject_withAnimation(const SkyObjectID* home, bool animate);
    // Centres the selection without travelling.
    bool startPanToSelectedObject(bool animate);
    void stopPanToSelectedObject(bool finished);
    // Animated pan to the telescope's last reported position (J2000; the chart's telescope
    // RA/Dec when the chart has no telescope); the field goes to goalFOV (radians) when that is
    // above 0. The finished pan centres the chart on the telescope and locks it there.
    bool startPanToTelescope();
    bool startPanToTelescopeWithGoalFOV(double goalFOV);
    void stopPanToTelescope();
    bool panningInProgress() const { return panTimer_ != nullptr; }
    double panLengthSeconds() const { return panLength_; }

private:
    bool infoButtonWanted() const;
    void displayLinkCalled();
    // Runs the 15 Hz tick exactly while the pulse is on and the selection is a meteor shower.
    void followMeteors();
    // Asks for a frame without telling of a change of the chart (a subview changed).
    void requestFrame();
    // A counted change of the chart: a frame is asked for, unless the chart made it itself while
    // drawing (a locked selection centred, a camera's field), which that frame shows already.
    void chartStateChanged();
    // The kept frame's sum compared with the chart's passes run into one pixel (the check).
    bool keptImageMatchesChart();
    // The kept chart image shown when the chart draws what it drew into it; false otherwise.
    bool showKeptChartImage();
    // The chart's pixels drawn into the surface, then kept when the chart is at rest.
    void drawChartAndKeepIt();
    bool makeKeptImage(int width, int height);
    void releaseKeptImage();
    void setCenter(double lon, double lat);
    void setFOV(double radians);
    void dragSky(ui::Point from, ui::Point to, double timestamp);
    bool globeTurn(ui::Point o, ui::Point m, double* dLon, double* dLat);
    void dragHRDiagram(ui::Point from, ui::Point to);
    bool pointInHRDiagram(ui::Point pixels) const;
    bool pointInAltitudeGraph(ui::Point pixels) const;
    void beginMeasureTap(ui::Point location);
    void zoomChart();
    void startMomentumTimer();
    void stopMomentumTimer();
    void showMomentum();
    void panStep();
    void telescopePanStep();
    double panEase(double* u) const;
    void setPanDeltas(double goalLon, double goalLat);
    void clearPanFields();
    void handlePan(ui::GestureRecognizer& recognizer);
    void cancelDelayed();
    void updateMarkerVisibility();
    bool labelBelowHorizon(const float* labelRect);

    std::unique_ptr<CSkyChart> chart_;
    std::unique_ptr<ChartState> state_;
    CSkyDatabase* database_;
    pgl::Surface* surface_;
    double scale_;
    ChartViewController* controller_ = nullptr;
    SelectionMarkerView selectionView_;
    ui::Button infoButton_;
    ui::OverlayCompositor overlay_;
    bool drawing_ = false;
    bool needSnapshot_ = false;
    std::vector<std::function<void(CSkyChart&)>> contextWork_;
    std::mutex drawLock_;
    std::shared_ptr<fnd::DisplayLink> link_;
    bool readyToDraw_ = false;
    bool drawingDisabled_ = false;
    int frames_ = 0;
    int drawCount_ = 0;
    // The kept chart image (a texture in its own framebuffer), whether one is kept, and the
    // chart's revision and GL content generation it was drawn from; whether a redraw was asked
    // for since the chart's pixels were drawn (set from any thread); whether the chart is drawing.
    // For the check: the kept frame's sum and the one-pixel framebuffer a frame is summed in.
    bool keepsChartImage_ = true;
    std::atomic<bool> chartChanged_{true};
    bool lastDrawTold_ = true;
    bool inChartFrame_ = false;
    unsigned keptTexture_ = 0, keptFramebuffer_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool keptBGRA_ = false;
    bool kept_ = false;
    uint64_t keptRevision_ = 0, keptContent_ = 0, drawnRevision_ = 0;
    bool verifiesKeptImage_ = false;
    int unannouncedChanges_ = 0;
    uint64_t keptSum_ = 0;
    unsigned sumFramebuffer_ = 0, sumRenderbuffers_[2] = {0, 0};
    // GL's count of the primitives a summed frame made; whether a frame made more than its
    // draws reported (told once).
    unsigned primitivesQuery_ = 0;
    bool unreportedDrawsSeen_ = false;
    int chartFramesDrawn_ = 0;
    float chartXOffset_ = 0, chartYOffset_ = 0;

    // Touch state.
    bool ignoreTouch_ = false, zoomEnabled_ = true;
    bool singleTap_ = false, noSelect_ = false, noMomentum_ = false, didZoom_ = false, haveDragged_ = false;
    bool tapInHRDiagram_ = false, dragHRLeftEdge_ = false, dragHRTopEdge_ = false, dragHRRightEdge_ = false,
         dragHRBottomEdge_ = false;
    ui::Point oldTouchPoint1_, oldTouchPoint2_, initialTouchPoint_;
    ui::Point oldTouchPoints_[3];
    int touchCount_ = 0;
    double startZoomJD_ = 0;
    double lastEventTimeStamp_ = 0;
    float deltaLonPerSec_ = 0, deltaLatPerSec_ = 0;
    double lastMomentumTime_ = 0;
    std::shared_ptr<fnd::Timer> momentumTimer_;
    int zoomSign_ = 0;
    double wheelScrolled_ = 0;  // the wheel's scroll (points) at its last report
    std::shared_ptr<fnd::Timer> zoomTimer_;
    std::shared_ptr<fnd::Timer> updateTimer_;
    std::shared_ptr<fnd::Timer> pulseTimer_;
    bool pulsing_ = false;
    double cameraChartAzmOffset_ = 0, lastCameraChartAzmOffset_ = 0;

    // Pan animation.
    std::shared_ptr<fnd::Timer> panTimer_;
    SkyObjectID panHomeObjectID_ = {};
    double panStart_ = 0, panLength_ = 0;
    double panStartLon_ = 0, panStartLat_ = 0, panDeltaLon_ = 0, panDeltaLat_ = 0;
    double panStartFOV_ = 0, panDeltaFOV_ = 0, panGoalFOV_ = 0;
    double panStartHomeLon_ = 0, panStartHomeLat_ = 0, panStartHomeDst_ = 0;
    double panDeltaHomeLon_ = 0, panDeltaHomeLat_ = 0, panDeltaHomeDst_ = 0;
};

}  // namespace app
