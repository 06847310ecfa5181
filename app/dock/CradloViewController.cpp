/*
 * Runs the alignment screen: help pages, the live camera image and the calibration step, in which
 * the user drags the magnified image until the telescope's target lies under the crosshair. The
 * page state in pages_ decides what is visible, and updateUIForCalibrateChange turns it into
 * texts, visibility and image layout after a page change or a layout pass. The scroll position
 * during calibration is the measurement: calcCalibrationOffset reads it and calibrateNow passes it
 * to the camera utility. Chart and telescope actions go through the optional callbacks in host_.
 * The utility must exist before the first layout, which asks it for the image size.
 */
#include "CradloViewController.h"

#include "AppTheme.h"
#include "CradloCameraUtility.h"
#include "CrosshairView.h"
#include "HelpPages.h"
#include "KVAlertController.h"
#include "KVSwitch.h"
#include "KVTableViewCell.h"
#include "RunLoop.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace app {

namespace {

QString TrCradloViewController(const char* text) { return QCoreApplication::translate("CradloViewController", text); }

// Set by the first screen made in the run.
bool& LoadedInThisRun()
{
    // Shared by every screen of the process, so a second screen made in the same run does not
    // force the assistant again; forgetFirstLoad clears it.
    static bool loaded = false;
    return loaded;
}

// The layout's fixed parts (points): the info label's band at the top, the help page's top edge
// and height, and the button bar at the bottom.
constexpr int kInfoTop = 16, kInfoHeight = 96;
constexpr int kWebTop = 130, kWebHeight = 400;
// The info band ends at 16 + 96 = 112, which leaves 8 points above the image and 18 above the help
// page.
constexpr int kImageTop = 120;
constexpr int kBarHeight = 72;

}  // namespace

// ---- Image view and scroll view -------------------------------------------------------------

void CradloImageView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void CradloImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (image_.isNull()) return;
    // Fits the whole image and centres it over the black fill. A 400 x 300 image in a 200 x 200
    // view becomes 200 x 150 and is drawn from y = 25.
    const QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!kit::AppTheme::isNightVision()) {
        painter.drawImage(target, image_);
        return;
    }
    // Night vision: the image's brightness in dim red only.
    QImage red = image_.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    QPainter tint(&red);
    tint.setCompositionMode(QPainter::CompositionMode_Multiply);
    tint.fillRect(red.rect(), QColor::fromRgbF(0.75f, 0, 0));
    // Painting on the copy has to finish before the copy is itself drawn.
    tint.end();
    painter.drawImage(target, red);
}

CradloImageScrollView::CradloImageScrollView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without this attribute Qt sends the widget no touch events, and pinching on a touch screen
    // would not work.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
}

// A new layout starts at zoom 1. The old offset is kept as far as the new content allows, so
// callers that want another position set it afterwards.
void CradloImageScrollView::setContentLayout(QSizeF content, QRectF image)
{
    baseContent_ = content;
    baseImage_ = image;
    zoom_ = 1;
    applyZoom();
    setContentOffset(offset_);
}

// Both rectangles are computed from the unzoomed layout rather than from their present geometry,
// so rounding does not build up over many zoom steps.
void CradloImageScrollView::applyZoom()
{
    if (content_) content_->setGeometry(QRect(content_->pos(), (baseContent_ * zoom_).toSize()));
    if (image_) image_->setGeometry(QRectF(baseImage_.topLeft() * zoom_, baseImage_.size() * zoom_).toRect());
}

// Keeps the view inside the content: with 600 points of content in a 400 point view, x runs from 0
// to 200, and content smaller than the view is held at 0. onScroll runs even when the clamped
// offset is unchanged.
void CradloImageScrollView::setContentOffset(QPointF offset)
{
    const QSizeF content = contentSize();
    const double maxX = std::max(0.0, content.width() - width());
    const double maxY = std::max(0.0, content.height() - height());
    offset_ = QPointF(std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY));
    if (content_) content_->move(-offset_.toPoint());
    if (onScroll) onScroll();
}

void CradloImageScrollView::setZoomScale(double scale)
{
    const double zoom = std::clamp(scale, kMinimumZoom, kMaximumZoom);
    // An unchanged zoom, for instance at a limit, returns early, without moving the content or
    // calling onScroll.
    if (zoom == zoom_) return;
    // The content point at the view's centre stays there.
    const QPointF centre(width() / 2.0, height() / 2.0);
    // In a 400 point view at offset 100, the centre shows content point 300. Doubling the zoom
    // moves that point to 600, so the offset becomes 600 - 200 = 400. Close to an edge the clamp
    // wins and the point shifts.
    const QPointF anchor = (offset_ + centre) * (zoom / zoom_);
    zoom_ = zoom;
    applyZoom();
    setContentOffset(anchor - centre);
}

QPointF CradloImageScrollView::visibleCentre() const { return offset_ + QPointF(width() / 2.0, height() / 2.0); }

// Remembers where the drag began. Moves are measured from here rather than from the previous
// event, so a drag pushed past an edge picks up again where the pointer comes back.
void CradloImageScrollView::mousePressEvent(QMouseEvent* event)
{
    dragStart_ = event->position();
    offsetAtPress_ = offset_;
}

void CradloImageScrollView::mouseMoveEvent(QMouseEvent* event)
{
    // The content follows the pointer, so the offset goes the other way: pressed at x = 100 with
    // offset 50, a move to 70 gives 50 - (70 - 100) = 80.
    if (event->buttons() & Qt::LeftButton) setContentOffset(offsetAtPress_ - (event->position() - dragStart_));
}

void CradloImageScrollView::wheelEvent(QWheelEvent* event)
{
    // A standard wheel notch is 120 units. The step is raised to the number of notches, so two
    // half notches zoom as much as one whole one.
    const double notches = event->angleDelta().y() / 120.0;
    // A purely horizontal scroll is left for the parent widget.
    if (notches == 0) return event->ignore();
    setZoomScale(zoom_ * std::pow(kWheelZoomStep, notches));
    event->accept();
}

bool CradloImageScrollView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    // The touch is consumed here: Qt sends the later updates only if the begin was accepted, and
    // an unaccepted touch would come back as mouse events and drag through the mouse handlers.
    case QEvent::TouchCancel: touch(static_cast<QTouchEvent*>(event)); return true;
    case QEvent::NativeGesture: {
        // A touchpad's pinch: the value is the change of scale since the last event.
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Other touchpad gestures go on to the base class.
        if (gesture->gestureType() != Qt::ZoomNativeGesture) break;
        setZoomScale(zoom_ * (1 + gesture->value()));
        return true;
    }
    default: break;
    }
    return QWidget::event(event);
}

void CradloImageScrollView::touch(QTouchEvent* event)
{
    std::vector<QPointF> down;
    for (const QEventPoint& point : event->points())
        if (point.state() != QEventPoint::Released) down.push_back(point.position());
    if (event->type() == QEvent::TouchCancel) down.clear();
    const int count = int(down.size());
    if (count >= 2) {
        const double distance = std::hypot(down[0].x() - down[1].x(), down[0].y() - down[1].y());
        // A second finger sets the reference distance and zoom. Fingers 100 apart at zoom 1.5 that
        // spread to 200 ask for zoom 3, subject to the limits. A reference of zero is taken again,
        // which avoids dividing by it.
        if (touchPoints_ < 2 || pinchDistance_ <= 0) {
            pinchDistance_ = distance;
            zoomAtPinch_ = zoom_;
        } else if (distance > 0) {
            setZoomScale(zoomAtPinch_ * distance / pinchDistance_);
        }
    } else if (count == 1) {
        // One finger drags; it starts again from where it is whenever the count of fingers
        // changed, so that lifting one finger of a pinch does not jump.
        if (touchPoints_ != 1) {
            dragStart_ = down[0];
            offsetAtPress_ = offset_;
        } else {
            setContentOffset(offsetAtPress_ - (down[0] - dragStart_));
        }
    }
    // Stored last, because the branches above compare the new count with the previous one to
    // notice a finger added or lifted.
    touchPoints_ = count;
    if (count < 2) pinchDistance_ = 0;
    event->accept();
}

void CradloImageScrollView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A larger view allows less scrolling, so the present offset is clamped again.
    setContentOffset(offset_);
}

// ---- The screen -----------------------------------------------------------------------------

void CradloViewController::initCradloUserDefaults(fnd::UserDefaults& defaults)
{
    defaults.registerDefaults({{"NightExposure", 0},
                               {"SaveCradloImages", false},
                               {"Unused_ShowStatusMessages", true},
                               {"Unused_ContinualPlateSolve", false},
                               {"FakePlateSolve", false},
                               {"Unused_AutoZoom", true}});
}

std::optional<double> CradloViewController::getLastCalibrationDate(const fnd::UserDefaults& defaults)
{
    const nlohmann::json date = defaults.objectForKey("CalibrationDate");
    // A missing date or one stored as another type counts as not calibrated; asking the JSON value
    // for a double would throw on a string.
    if (!date.is_number()) return std::nullopt;
    return date.get<double>();
}

void CradloViewController::forgetFirstLoad() { LoadedInThisRun() = false; }

CradloViewController::CradloViewController(CSkyMechanics& sky, CradloChartLink& link, CTelescope* telescope,
                                           CameraSource* camera, fnd::UserDefaults& defaults, Host host,
                                           QWidget* parent)
    : help::HelpItemViewController(parent), defaults_(defaults), host_(std::move(host))
{
    setObjectName("CradloView");
    // The help page takes a fixed band of the screen rather than all of it.
    if (layout()) layout()->removeWidget(webView());
    mainContentView_ = new QWidget(this);
    mainContentView_->setObjectName("mainContentView");
    mainContentView_->lower();
    infoLabel_ = new QLabel(mainContentView_);
    infoLabel_->setObjectName("infoLabel");
    infoLabel_->setAlignment(Qt::AlignCenter);
    infoLabel_->setWordWrap(true);
    QFont big = infoLabel_->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    infoLabel_->setFont(big);
    imageScrollView_ = new CradloImageScrollView(mainContentView_);
    imageScrollView_->setObjectName("imageScrollView");
    imageContentView_ = new QWidget(imageScrollView_);
    imageContentView_->setObjectName("imageContentView");
    // Mouse events pass through the content and the image inside it, so that drags and the wheel
    // reach the scroll view underneath.
    imageContentView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_ = new CradloImageView(imageContentView_);
    imageView_->setObjectName("imageView");
    imageScrollView_->setContentView(imageContentView_, imageView_);
    crosshairView_ = new kit::CrosshairView(mainContentView_);
    crosshairView_->setObjectName("crosshairView");
    crosshairView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    rightButton_ = new QPushButton(mainContentView_);
    rightButton_->setObjectName("rightButton");
    leftButton_ = new QPushButton(mainContentView_);
    leftButton_->setObjectName("leftButton");
    helpBtn_ = new QPushButton(TrCradloViewController("Help"), mainContentView_);
    helpBtn_->setObjectName("helpBtn");
    longExposureLabel_ = new QLabel(TrCradloViewController("Night Mode"), mainContentView_);
    longExposureLabel_->setObjectName("longExposureLabel");
    longExposureSwitch_ = new kit::KVSwitch(mainContentView_);
    longExposureSwitch_->setObjectName("longExposureSwitch");
    connect(rightButton_, &QPushButton::clicked, this, [this] { rightButtonTouched(); });
    connect(leftButton_, &QPushButton::clicked, this, [this] { leftButtonTouched(); });
    connect(helpBtn_, &QPushButton::clicked, this, [this] { showAlignmentHelp(); });
    connect(longExposureSwitch_, &QAbstractButton::toggled, this, [this](bool on) { longExposureChanged(on); });
    // The page moves from the base's own layout into the content view. Changing a widget's parent
    // hides it, hence the show that follows.
    webView()->setParent(mainContentView_);
    webView()->show();

    // The one camera utility of the dock mode, started on the camera.
    utility_ = std::make_unique<CradloCameraUtility>(sky, link, telescope, defaults_);
    if (camera) utility_->setupVideoOutput(*camera);
    {
        // Setting the switch to the utility's value must not count as a user's toggle, which would
        // send the same value back to the utility.
        const QSignalBlocker quiet(longExposureSwitch_);
        longExposureSwitch_->setOn(utility_->nightExposure());
    }
    phoneParallel_ = true;
    imageScrollView_->onScroll = [this] {
        if (pages_.calibrating()) calcCalibrationOffset();
    };

    // The first screen of a run within the first three launches walks the assistant.
    const long long launches = host_.launchCount ? host_.launchCount() : 0;
    // The second launch walks the assistant on its first screen, while a later screen in that run,
    // or any from the fourth launch on, follows the preference. A missing launch counter reads as
    // 0 and so counts as early.
    if (!LoadedInThisRun() && launches <= 3)
        pages_.setShowSetupAssistant(true);
    else
        pages_.setShowSetupAssistant(defaults_.boolForKey("AlwaysShowSetupAssistant"));
    LoadedInThisRun() = true;
    adjustColorScheme();
    updateUIForCalibrateChange();
    // Comes after the first update, which may already have loaded a help page and recorded its
    // name; Setup2.html stands in when it has not.
    setContentPathInit(helpPageShown_.empty() ? "Setup2.html" : helpPageShown_);
}

CradloViewController::~CradloViewController()
{
    // The timer's callback captures this screen, so it is stopped first. The session is then
    // stopped and its queues waited for while the utility still exists.
    stopDeviceReadMotionTimer();
    if (utility_) {
        utility_->stopSession();
        utility_->waitForQueues();
    }
}

// ---- Life cycle -----------------------------------------------------------------------------

void CradloViewController::startup()
{
    startDeviceReadMotionTimer();
    utility_->initAlignment();
}

void CradloViewController::shutdown()
{
    utility_->stopSession();
    stopDeviceReadMotionTimer();
}

void CradloViewController::startDeviceReadMotionTimer()
{
    // A second start keeps the running timer, so readings are not requested at twice the rate.
    if (timer_) return;
    timer_ = fnd::Timer::scheduledTimer(kMotionInterval, true, [this](fnd::Timer&) {
        // The tick only asks the host for a reading; orientation data enters the screen through
        // processMotionWithRotationMatrix.
        if (host_.readMotion) host_.readMotion();
    });
}

void CradloViewController::stopDeviceReadMotionTimer()
{
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
}

void CradloViewController::processMotionWithRotationMatrix(const std::array<double, 9>& m,
                                                           const std::array<double, 3>& acceleration)
{
    if (utility_) utility_->processMotionWithRotationMatrix(m, acceleration);
}

// ---- Pages and buttons ----------------------------------------------------------------------

void CradloViewController::setCalibrating(bool calibrating, int page)
{
    pages_.set(calibrating, page);
    updateUIForCalibrateChange();
}

void CradloViewController::showAlignmentHelp()
{
    // Set before the page change, which redraws from this state. The stored
    // AlwaysShowSetupAssistant preference is not touched.
    pages_.setShowSetupAssistant(true);
    setCalibrating(false, 0);
}

void CradloViewController::rightButtonTouched()
{
    if (pages_.calibrating()) {
        calibrateNow();
        // A host without telescopeConnected counts as not connected. The time flow is stopped
        // before the connection is started.
        if (needsConnect_ && !(host_.telescopeConnected && host_.telescopeConnected())) {
            if (host_.stopTimeFlow) host_.stopTimeFlow();
            if (host_.connectScope) host_.connectScope();
        }
        // calibrateNow has already left calibration and chosen the page, so going on to next()
        // would move one page too far.
        return;
    }
    // Must precede the page change: on entering calibration the update scrolls to the utility's
    // offsets.
    utility_->initCalibrationOffsets();
    pages_.next();
    updateUIForCalibrateChange();
}

void CradloViewController::leftButtonTouched()
{
    // back() changes the page state as well as naming the action, so it is called once per touch.
    if (pages_.back() == CradloPages::Action::kHideAndUninstall) {
        if (host_.showScreen)
            host_.showScreen(false, [uninstall = host_.uninstall] {
                if (uninstall) uninstall();
            });
        return;
    }
    updateUIForCalibrateChange();
}

void CradloViewController::longExposureChanged(bool on)
{
    if (utility_) utility_->setNightExposureOn(on);
}

// ---- Calibration ----------------------------------------------------------------------------

QPointF CradloViewController::calcCalibrationOffset() const
{
    // Turns the visible centre from content into image view coordinates: offset 100 in a 400 point
    // view puts the centre at 300, and an image view placed at x = 20 gives 280.
    const QPointF centre = imageScrollView_->visibleCentre() - QPointF(imageView_->pos());
    return CradloCalibrationOffset(imageView_->size(), imageView_->image().size(), centre);
}

// The reverse of calcCalibrationOffset: places the image so that the utility's stored offset lies
// at the view's centre, under the crosshair, as far as the scroll limits allow. Without an image
// there is nothing to place.
void CradloViewController::scrollToCalibrationPoint()
{
    if (imageView_->image().isNull()) return;
    const QPointF point = CradloPointForOffset(imageView_->size(), imageView_->image().size(),
                                               {utility_->calibrationOffsetX(), utility_->calibrationOffsetY()});
    const QPointF inContent = point + QPointF(imageView_->pos());
    imageScrollView_->setContentOffset(inContent -
                                       QPointF(imageScrollView_->width() / 2.0, imageScrollView_->height() / 2.0));
}

void CradloViewController::calibrateNow()
{
    // Read before setCalibrating, whose update resets the zoom and scrolls to the origin and would
    // lose the position the user chose.
    const QPointF offset = calcCalibrationOffset();
    utility_->applyCalibrationOffset(float(offset.x()), float(offset.y()));
    setCalibrating(false, 2);
    if (!host_.showScreen) return;
    // The alert waits for the completion, so it is made after hiding was requested, and it
    // captures nothing of the screen. A host without showScreen gets the calibration but no alert.
    host_.showScreen(false, [] {
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            TrCradloViewController("Ready to locate objects"),
            TrCradloViewController(
                "\nTo begin: \n\n • Point telescope towards a clear patch of sky with stars. \n • Wait for red "
                "bullseye to turn yellow. \n • Then follow direction arrows to target. \n • When bullseye turns "
                "green, look through eyepiece. \n • The status bar at the top of the screen provides additional "
                "guidance."));
        alert->setObjectName("readyToLocateAlert");
        kit::Utility::addAlertAction_toAlert_handler(TrCradloViewController("Ok"), alert, nullptr);
        kit::Utility::showAlert(alert);
    });
}

// ---- Image ----------------------------------------------------------------------------------

void CradloViewController::showImage(const QImage& image)
{
    // Layout depends on the image's size, so frames of an unchanged size are just repainted.
    // Laying out again would scroll back to the stored calibration point and undo a drag in
    // progress.
    const bool sizeChanged = image.size() != imageView_->image().size();
    imageView_->setImage(image);
    if (sizeChanged) updateUI();
}

void CradloViewController::updateUI() { viewDidLayoutSubviews(); }

QSize CradloViewController::stackedImageSize() const
{
    const auto [w, h] = utility_->stackedImageSize();
    // Until the utility reports a size, the displayed image's size is used, which is 0 x 0 when
    // there is no image.
    if (w > 0 && h > 0) return {w, h};
    return imageView_->image().size();
}

// ---- Layout ---------------------------------------------------------------------------------

void CradloViewController::resizeEvent(QResizeEvent* event)
{
    help::HelpItemViewController::resizeEvent(event);
    viewDidLayoutSubviews();
}

void CradloViewController::showEvent(QShowEvent* event)
{
    // The base loads its first page on the first showing; the state's page follows it.
    help::HelpItemViewController::showEvent(event);
    // Forgetting the name makes the update load the state's page again, over the one the base has
    // just loaded.
    helpPageShown_.clear();
    viewDidLayoutSubviews();
}

void CradloViewController::viewDidLayoutSubviews()
{
    mainContentView_->setGeometry(rect());
    const int w = width(), h = height();
    infoLabel_->setGeometry(16, kInfoTop, w - 32, kInfoHeight);
    // A screen 700 high leaves 498 points and gets the full 400; one 500 high gets 298, so the
    // page stops at the button bar.
    webView()->setGeometry(0, kWebTop, w, std::min(kWebHeight, std::max(0, h - kWebTop - kBarHeight)));
    const int imageHeight = std::max(0, h - kImageTop - kBarHeight);
    const bool landscape = w > h;
    const int imageWidth = std::min(w, int(CradloScrollViewWidth(stackedImageSize(), imageHeight, landscape)));
    imageScrollView_->setGeometry((w - imageWidth) / 2, kImageTop, imageWidth, imageHeight);
    // The same rectangle as the scroll view, so the centre of the crosshair is the point
    // visibleCentre measures.
    crosshairView_->setGeometry(imageScrollView_->geometry());
    // The 40 point buttons start 16 below the top of the 72 point bar, which leaves 16 beneath
    // them.
    const int barTop = h - kBarHeight + 16;
    leftButton_->setGeometry(16, barTop, 96, 40);
    rightButton_->setGeometry(w - 112, barTop, 96, 40);
    const QSize switchSize = longExposureSwitch_->sizeHint();
    longExposureLabel_->setGeometry(w / 2 - 90, barTop, 100, 40);
    longExposureSwitch_->setGeometry(w / 2 + 16, barTop + (40 - switchSize.height()) / 2, switchSize.width(),
                                     switchSize.height());
    helpBtn_->setGeometry(imageScrollView_->geometry().right() - 72, kImageTop + 8, 64, 32);
    // Comes last because the image layout uses the scroll view's width set above.
    updateUIForCalibrateChange();
}

void CradloViewController::updateUIForCalibrateChange()
{
    const CradloPages::Texts texts = pages_.texts();
    rightButton_->setText(TrCradloViewController(texts.right));
    leftButton_->setText(TrCradloViewController(texts.left));
    // A page without an info text leaves the previous one in the label.
    if (texts.info) infoLabel_->setText(TrCradloViewController(texts.info));
    const bool camera = pages_.cameraViewOn();
    if (!camera) {
        char name[32];
        std::snprintf(name, sizeof name, "Setup%d.html", texts.helpPage);
        // This runs on every layout pass, so a page already shown is not loaded again. The name is
        // kept only when loading succeeds, and a failed page is tried again at the next update.
        if (name != helpPageShown_ && setContent_inDirectory(name, help::HelpFolder())) helpPageShown_ = name;
    } else {
        helpPageShown_.clear();
    }
    webView()->setVisible(!camera);
    longExposureLabel_->setVisible(camera);
    longExposureSwitch_->setVisible(camera);
    helpBtn_->setVisible(camera);
    imageScrollView_->setVisible(camera);
    crosshairView_->setVisible(pages_.calibrating());
    if (camera) {
        // The crosshair ends up above the Help button, which can still be clicked because the
        // crosshair lets mouse events through.
        helpBtn_->raise();
        crosshairView_->raise();
    }

    // The image in its scroll view, magnified while calibrating so that it can be dragged.
    const CradloImageLayout layout =
        CradloLayoutImage(imageScrollView_->width(), stackedImageSize(), pages_.calibrating());
    // This resets the zoom to 1, so the scroll position has to be set after it.
    imageScrollView_->setContentLayout(layout.content, layout.image);
    if (pages_.calibrating()) {
        scrollToCalibrationPoint();
        calcCalibrationOffset();
    } else {
        imageScrollView_->setContentOffset({0, 0});
    }
    if (blackView() && blackView()->isVisible()) blackView()->hide();
}

void CradloViewController::applyTheme()
{
    help::HelpItemViewController::applyTheme();
    if (infoLabel_) adjustColorScheme();
}

void CradloViewController::adjustColorScheme()
{
    // Runs ahead of the loop below, so that the tint is the last colour set on the info and Night
    // Mode labels.
    kit::Utility::setUILabelsOf_textColor(this, kit::KVTableViewCell::textColor());
    const QColor tint = kit::AppTheme::defaultTintColor();
    for (QLabel* label : {infoLabel_, longExposureLabel_}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, tint);
        label->setPalette(p);
    }
    for (QPushButton* button : {rightButton_, leftButton_, helpBtn_}) {
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, tint);
        button->setPalette(p);
    }
    QPalette cross = crosshairView_->palette();
    cross.setColor(QPalette::Highlight, tint);
    crosshairView_->setPalette(cross);
    longExposureSwitch_->colorize();
}

}  // namespace app
