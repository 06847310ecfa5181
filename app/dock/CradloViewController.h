// The phone-dock alignment screen. It covers the chart screen while the user walks the optional
// setup assistant (its pages are the help pages "Setup0" to "Setup5"), watches the camera's live
// stacked image and calibrates: the image is dragged until the point the eyepiece shows sits under
// the fixed crosshair in the middle of the image view, and Done stores that point's offset from the
// image centre (stacked-image pixels, x right, y down) through the camera utility.
//
// The chart screen's dock mode makes the screen when the mode is installed and keeps it, with its
// camera utility (the one of the dock mode) running and solving, until the mode ends, also while
// the screen is hidden. Everything here runs on the main thread.
#pragma once

#include "CradloAlignment.h"
#include "HelpItemViewController.h"

#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class CSkyMechanics;
class CTelescope;
class QLabel;
class QPushButton;
class QTouchEvent;

namespace fnd {
class Timer;
class UserDefaults;
}  // namespace fnd

namespace kit {
class CrosshairView;
class KVSwitch;
}  // namespace kit

namespace app {

class CameraSource;
class CradloCameraUtility;
class CradloChartLink;
class CradloImageScrollView;
class CradloImageView;

class CradloViewController : public help::HelpItemViewController {
public:
    // What the screen asks of the chart screen's dock mode and the application.
    struct Host {
        // Presents (true) or hides the screen; the completion runs once it is done.
        std::function<void(bool show, std::function<void()> completion)> showScreen;
        // Ends the dock mode (the screen is released by it).
        std::function<void()> uninstall;
        std::function<bool()> telescopeConnected;
        std::function<void()> stopTimeFlow;
        std::function<void()> connectScope;
        // One device-motion reading, every kMotionInterval seconds while the screen is installed.
        std::function<void()> readMotion;
        // Launches of this version so far.
        std::function<long long()> launchCount;
    };
    static constexpr double kMotionInterval = 0.04;

    // Makes the camera utility on the chart's sky, the dock engine's chart link and the telescope
    // (which may be null), and starts the camera when one is given; the dock's preferences are
    // the store's.
    CradloViewController(CSkyMechanics& sky, CradloChartLink& link, CTelescope* telescope, CameraSource* camera,
                         fnd::UserDefaults& defaults, Host host, QWidget* parent = nullptr);
    ~CradloViewController() override;

    // The dock mode's user defaults, registered at start.
    static void initCradloUserDefaults(fnd::UserDefaults& defaults);
    // "CalibrationDate" (seconds since 1970), none before a calibration.
    static std::optional<double> getLastCalibrationDate(const fnd::UserDefaults& defaults);
    // The first screen made in a run within the first three launches walks the assistant; this
    // forgets that one was made (tests start a new run so).
    static void forgetFirstLoad();

    // Install and end of the dock mode: the motion timer, the utility's alignment and log.
    void startup();
    void shutdown();

    void setCalibrating(bool calibrating, int page);
    void setCalibrating(bool calibrating) { setCalibrating(calibrating, 0); }
    void showImage(const QImage& image);
    // The stacked image's size may have changed.
    void updateUI();
    void processMotionWithRotationMatrix(const std::array<double, 9>& m, const std::array<double, 3>& acceleration);
    // Restarts the setup assistant at page 0 (the help button on the camera view).
    void showAlignmentHelp();
    // Done while calibrating: stores the offset under the crosshair, leaves calibration at page 2
    // and hides the screen, then shows "Ready to locate objects".
    void calibrateNow();

    // The controls' actions.
    void rightButtonTouched();
    void leftButtonTouched();
    void doneTouched() { leftButtonTouched(); }
    void longExposureChanged(bool on);

    // The image pixel under the crosshair, from the image centre; (0, 0) without an image.
    QPointF calcCalibrationOffset() const;
    // Scrolls the utility's current offset under the crosshair (nothing without an image).
    void scrollToCalibrationPoint();

    CradloCameraUtility* cradloCameraUtility() const { return utility_.get(); }
    const CradloPages& pages() const { return pages_; }
    bool calibrating() const { return pages_.calibrating(); }
    int setupAssistantPage() const { return pages_.page(); }
    bool showSetupAssistant() const { return pages_.showSetupAssistant(); }
    void setShowSetupAssistant(bool on) { pages_.setShowSetupAssistant(on); }
    bool needsConnect() const { return needsConnect_; }
    void setNeedsConnect(bool on) { needsConnect_ = on; }
    bool continualPlateSolve() const { return continualPlateSolve_; }
    void setContinualPlateSolve(bool on) { continualPlateSolve_ = on; }
    bool phoneParallel() const { return phoneParallel_; }
    bool motionTimerRunning() const { return timer_ != nullptr; }

    // The controls, for the chart screen and tests.
    QPushButton* rightButton() const { return rightButton_; }
    QPushButton* leftButton() const { return leftButton_; }
    QPushButton* helpButton() const { return helpBtn_; }
    QLabel* infoLabel() const { return infoLabel_; }
    kit::KVSwitch* longExposureSwitch() const { return longExposureSwitch_; }
    kit::CrosshairView* crosshairView() const { return crosshairView_; }
    CradloImageScrollView* imageScrollView() const { return imageScrollView_; }
    CradloImageView* imageView() const { return imageView_; }
    QWidget* imageContentView() const { return imageContentView_; }
    // The help page shown ("Setup%d.html"), empty while the camera shows.
    const std::string& helpPageShown() const { return helpPageShown_; }

    int supportedInterfaceOrientations() const override { return kit::kPortrait; }
    void applyTheme() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startDeviceReadMotionTimer();
    void stopDeviceReadMotionTimer();
    // Texts, visibility and the image geometry of the state.
    void updateUIForCalibrateChange();
    // The scroll view's frame for the image's aspect, then the relayout.
    void viewDidLayoutSubviews();
    void adjustColorScheme();
    QSize stackedImageSize() const;

    fnd::UserDefaults& defaults_;
    Host host_;
    CradloPages pages_;
    std::unique_ptr<CradloCameraUtility> utility_;
    std::shared_ptr<fnd::Timer> timer_;
    bool phoneParallel_ = false, needsConnect_ = false, continualPlateSolve_ = false;
    std::string helpPageShown_;

    QWidget* mainContentView_ = nullptr;
    kit::CrosshairView* crosshairView_ = nullptr;
    CradloImageScrollView* imageScrollView_ = nullptr;
    QWidget* imageContentView_ = nullptr;
    CradloImageView* imageView_ = nullptr;
    QPushButton *rightButton_ = nullptr, *leftButton_ = nullptr, *helpBtn_ = nullptr;
    QLabel *infoLabel_ = nullptr, *longExposureLabel_ = nullptr;
    kit::KVSwitch* longExposureSwitch_ = nullptr;
};

// The image view: the stacked image drawn aspect-fit and centred.
class CradloImageView : public QWidget {
public:
    using QWidget::QWidget;
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// A scroll view that the image is dragged and zoomed in: its content moves by the drag (mouse or
// one finger) and stays inside it, and zooms with the wheel, a two-finger pinch or a touchpad's
// pinch about the view's centre, where the crosshair stands, so that zooming never moves the point
// under it. Zooming scales the content and the image in it; the content offset is the visible
// rectangle's top-left corner in the zoomed content's coordinates.
class CradloImageScrollView : public QWidget {
public:
    static constexpr double kMinimumZoom = 1, kMaximumZoom = 4;
    // One notch of the wheel zooms by this factor.
    static constexpr double kWheelZoomStep = 1.25;

    explicit CradloImageScrollView(QWidget* parent = nullptr);
    // The content and the image view inside it, which zooming scales.
    void setContentView(QWidget* content, QWidget* image)
    {
        content_ = content;
        image_ = image;
    }
    // The content's size and the image's frame in it at zoom 1; the zoom returns to 1.
    void setContentLayout(QSizeF content, QRectF image);
    // The zoomed content's size.
    QSizeF contentSize() const { return baseContent_ * zoom_; }
    QPointF contentOffset() const { return offset_; }
    // Clamped to the content; tells onScroll.
    void setContentOffset(QPointF offset);
    double zoomScale() const { return zoom_; }
    // Clamped to the limits, about the view's centre; tells onScroll.
    void setZoomScale(double scale);
    // The centre of the visible rectangle in content coordinates.
    QPointF visibleCentre() const;
    std::function<void()> onScroll;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyZoom();
    void touch(QTouchEvent* event);

    QWidget* content_ = nullptr;
    QWidget* image_ = nullptr;
    QSizeF baseContent_;
    QRectF baseImage_;
    double zoom_ = 1;
    QPointF offset_;
    QPointF dragStart_;
    QPointF offsetAtPress_;
    // A pinch: the fingers' distance and the zoom when it began.
    double pinchDistance_ = 0, zoomAtPinch_ = 1;
    int touchPoints_ = 0;
};

}  // namespace app
