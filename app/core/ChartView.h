// The one view that shows the sky chart. It owns the chart, draws it into the window's surface
// on demand (a request un-pauses the display link; the next refresh draws exactly one frame),
// turns fingers, mouse and wheel into movements of the chart (drag with momentum, pinch and
// wheel zoom within the field limits) and runs the animated pans to the selected object.
#pragma once

#include "Surface.h"
#include "View.h"

#include <memory>
#include <mutex>

class CSkyChart;
class CSkyDatabase;

namespace fnd {
class DisplayLink;
class Timer;
}  // namespace fnd

namespace app {

class ChartView : public ui::View {
public:
    // Navigation constants (points, seconds, radians).
    static constexpr double kDragStart = 3;
    static constexpr double kTapTolerance = 6;
    static constexpr double kSelectDelay = 0.25;
    static constexpr double kStopZoomDelay = 0.5;
    static constexpr double kMinFOV = 2.908882086656482e-5;     // 6 arcseconds
    static constexpr double kMaxFOV = 3.2288591161886946;      // 185 degrees
    static constexpr double kMaxOrbitFOV = 1.5707963267948966;  // 90 degrees
    static constexpr double kZoomStep = 1.075;
    static constexpr double kZoomInterval = 0.03;
    static constexpr double kMomentumDecay = 7.5;
    static constexpr double kMaxLat = 1.5707963267945;
    static constexpr double kPanInterval = 1.0 / 30.0;

    // The chart borrows the database; the surface is borrowed and must outlive the view.
    ChartView(CSkyDatabase* database, pgl::Surface* surface, double scaleFactor);
    ~ChartView() override;

    CSkyChart* chart() const { return chart_.get(); }
    double scaleFactor() const { return scale_; }

    // Asks for one frame on the next display refresh (any thread).
    void setNeedsDisplay();
    // Draws a frame now; unforced frames are skipped before the first layout.
    void drawImmediately(bool force = false);
    int frameCount() const { return frames_; }

    // Centre (display system, radians) and field of view (degrees) of the chart.
    void setDisplayCenter(double lon, double lat);
    void setDisplayFOVDegrees(double degrees);

    void layoutSubviews() override;
    void touchesBegan(const ui::TouchEvent& event) override;
    void touchesMoved(const ui::TouchEvent& event) override;
    void touchesEnded(const ui::TouchEvent& event) override;
    void touchesCancelled(const ui::TouchEvent& event) override;

    // Interactions: sign +1 zooms in, -1 out, 0 only marks the chart as moving.
    void startZoom(int sign);
    void stopZoom();
    void zoomIn();
    void zoomOut();
    bool isMoving() const;
    bool momentumRunning() const { return momentumTimer_ != nullptr; }
    float velocityLon() const { return deltaLonPerSec_; }
    float velocityLat() const { return deltaLatPerSec_; }

    // Animated pan to the selected object; false without one. The selection ends centred and
    // locked.
    bool startPanToSelectedObject(bool animate);
    void stopPanToSelectedObject(bool finished);
    bool panningInProgress() const { return panTimer_ != nullptr; }
    double panLengthSeconds() const { return panLength_; }

private:
    void displayLinkCalled();
    void dragSky(ui::Point from, ui::Point to, double timestamp);
    void zoomChart();
    void startMomentumTimer();
    void stopMomentumTimer();
    void showMomentum();
    void panStep();
    void handlePan(ui::GestureRecognizer& recognizer);
    void setFOV(double radians);
    void cancelDelayed();

    std::unique_ptr<CSkyChart> chart_;
    CSkyDatabase* database_;
    pgl::Surface* surface_;
    double scale_;
    std::mutex drawLock_;
    std::shared_ptr<fnd::DisplayLink> link_;
    bool readyToDraw_ = false;
    int frames_ = 0;
    int drawCount_ = 0;

    // Touch state.
    bool singleTap_ = false, noSelect_ = false, noMomentum_ = false, didZoom_ = false, haveDragged_ = false;
    ui::Point oldTouchPoint1_, oldTouchPoint2_, initialTouchPoint_;
    ui::Point oldTouchPoints_[3];
    int touchCount_ = 0;
    double lastEventTimeStamp_ = 0;
    float deltaLonPerSec_ = 0, deltaLatPerSec_ = 0;
    double lastMomentumTime_ = 0;
    std::shared_ptr<fnd::Timer> momentumTimer_;
    int zoomSign_ = 0;
    std::shared_ptr<fnd::Timer> zoomTimer_;

    // Pan animation.
    std::shared_ptr<fnd::Timer> panTimer_;
    double panStart_ = 0, panLength_ = 0;
    double panStartLon_ = 0, panStartLat_ = 0, panDeltaLon_ = 0, panDeltaLat_ = 0;
    double panStartFOV_ = 0, panDeltaFOV_ = 0;
};

}  // namespace app
