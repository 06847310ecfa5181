/*
 * Turns an object's id into a survey request, gets the GIF from the cache or the network, and
 * shows it scaled to the scroll area. The first show event starts the load, so setObjectID has to
 * come before it. Cached bytes and fetched bytes both end in showDSSData, which decodes them into
 * image_ or raises an alert. image_ keeps the unscaled, untinted picture, and zooming, resizing
 * and theme changes each redraw from it through showImage.
 */
#include "DSSViewerViewController.h"

#include "SkyConstants.h"

#include "AppTheme.h"
#include "CDeepSkyObject.h"
#include "ChartViewController.h"
#include "CSkyChart.h"
#include "CSkyDatabase.h"
#include "GifPicture.h"
#include "InfoScreens.h"
#include "KVTableViewCell.h"
#include "ResolvedSkyObject.h"
#include "Sizing.h"
#include "SkyMath.h"
#include "URLSession.h"
#include "UserDefaults.h"
#include "Utility.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace info {

namespace {

constexpr double kDegreesPerRadian = kRadToDegFull;
// Type codes of the objects that have survey photographs: stars and deep-sky objects.
constexpr int kFirstPhotographedType = 1;
constexpr int kLastPhotographedType = 28;
// Types from this code up pass a catalogued size to the request; those below it pass 0 and 0.
constexpr int kFirstDeepSkyType = 10;

// Borrowed, not owned: whoever sets it must keep it alive while fetches use it. Null selects the
// shared session.
net::URLSession* gSession = nullptr;

}  // namespace

void DSSViewerViewController::setSession(net::URLSession* session) { gSession = session; }

bool DSSViewerViewController::objectQualifies(CSkyChart* chart, const SkyObjectID& id)
{
    const ResolvedSkyObject resolved(chart ? chart->mechanics().database() : nullptr, &id);
    const int type = CSkyObject::getType(resolved.get());
    return resolved.get() && type >= kFirstPhotographedType && type <= kLastPhotographedType;
}

std::optional<SkySurveyRequest> DSSViewerViewController::getInfoForDSSDownload(const fnd::UserDefaults& defaults,
                                                                               CSkyChart* chart, const SkyObjectID& id,
                                                                               QSizeF displaySize)
{
    if (!chart) return std::nullopt;
    const ResolvedSkyObject resolved(chart->mechanics().database(), &id);
    CSkyObject* object = resolved.get();
    const int type = CSkyObject::getType(object);
    if (!object || type < kFirstPhotographedType || type > kLastPhotographedType) return std::nullopt;
    // The position read below is the one this call computes, so the order matters.
    chart->editableMechanics().computeObject(object);
    double position[3] = {};
    object->getPosition(position);
    double lon = 0, lat = 0, radius = 0;
    CartesianToSphericalOut(&lon, &lat, &radius, position[0], position[1], position[2]);
    int size1 = 0, size2 = 0;
    // A type in this range whose object is not a CDeepSkyObject keeps both sizes at 0, as a star
    // does.
    if (type >= kFirstDeepSkyType)
        if (auto* deepSky = dynamic_cast<CDeepSkyObject*>(object)) {
            size1 = deepSky->getMajorSize();
            size2 = deepSky->getMinorSize();
        }
    const std::string service = defaults.stringForKey(kSkySurveyServiceKey).value_or(kSkySurveyDefaultService);
    // The spherical angles come out in radians and the request takes degrees, hence the two
    // factors.
    return SkySurveyRequestFor(service, kit::Utility::nameForObject_style(id, 3), type, size1, size2,
                               lon * kDegreesPerRadian, lat * kDegreesPerRadian, displaySize.width(),
                               displaySize.height(), SkySurveyCacheFolder());
}

DSSViewerViewController::DSSViewerViewController(app::ChartModel& model, fnd::UserDefaults& defaults, QWidget* parent)
    : KVViewController(parent),
      model_(model),
      defaults_(defaults),
      scrollView_(new QScrollArea(this)),
      imageView_(new QLabel),
      infoLabel_(new QLabel(this)),
      downloadButton_(new QPushButton(tr("Redownload Image"), this)),
      activity_(new QProgressBar(this))
{
    setObjectName("DSSViewerViewController");
    setWindowTitle(tr("DSS Image Viewer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    imageView_->setObjectName("imageView");
    imageView_->setAlignment(Qt::AlignCenter);
    scrollView_->setObjectName("scrollView");
    scrollView_->setWidget(imageView_);
    scrollView_->setAlignment(Qt::AlignCenter);
    scrollView_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scrollView_, 1);
    // An empty range makes QProgressBar a busy indicator, as no progress figure is fed to it.
    activity_->setRange(0, 0);
    activity_->setTextVisible(false);
    activity_->setMaximumHeight(4);
    activity_->hide();
    layout->addWidget(activity_);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    infoLabel_->setObjectName("infoLabel");
    downloadButton_->setObjectName("downloadButton");
    bar->addWidget(infoLabel_, 1);
    bar->addWidget(downloadButton_);
    layout->addLayout(bar);
    // Hidden until the first photograph arrives.
    scrollView_->setVisible(false);
    infoLabel_->setVisible(false);
    downloadButton_->setEnabled(false);
    connect(downloadButton_, &QPushButton::clicked, this, [this] { showDSSImage(true); });
    // The photograph is fitted to the area it shows in whenever that area changes size.
    scrollView_->viewport()->installEventFilter(this);
    doneAction_ = AddDoneAction(this, [this] { doneTouched(); });
    // Needs the label and scroll area built above; with image_ still null, its redraw does
    // nothing.
    applyTheme();
}

DSSViewerViewController::~DSSViewerViewController()
{
    // A fetch still running keeps its reply for the cache but shows nothing.
    if (download_) download_->close();
}

void DSSViewerViewController::showDSSImage(bool redownload)
{
    // Stays off while a load runs, so that a second tap cannot start another; showDSSData enables
    // it again.
    downloadButton_->setEnabled(false);
    // A widget without a size yet still needs a shape for the request, so a portrait area stands
    // in.
    const QSize area = size().isEmpty() ? QSize(375, 667) : size();
    std::optional<SkySurveyRequest> request =
        getInfoForDSSDownload(defaults_, ChartOf(model_), currentObjID_, QSizeF(area));
    if (!request) return;
    // A photograph of the object cached for another screen shape is used with its own field.
    UseCachedSkySurveyImage(*request);
    // Kept after the cache lookup, so the label gives the field of the photograph really used.
    downloadInfo_ = request;
    std::error_code error;
    // With an error code the test does not throw; a path that cannot be examined counts as not
    // cached and is fetched.
    if (!redownload && std::filesystem::is_regular_file(request->imagePath, error)) {
        std::ifstream in(request->imagePath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A cached file that does not decode is handed on as nothing and ends in the alert. The
        // button then works again, and its tap skips the cache.
        showDSSData(DecodeGif(bytes) ? std::optional<std::string>(std::move(bytes)) : std::nullopt);
    } else {
        setWindowTitle(tr("Retrieving DSS Data..."));
        activity_->show();
        // Closed before it is replaced, so the older fetch cannot show its reply over the newer
        // one.
        if (download_) download_->close();
        net::URLSession& session = gSession ? *gSession : net::URLSession::shared();
        download_ =
            std::make_unique<SkySurveyDownload>(session, defaults_, *request, [this](std::optional<std::string> gif) {
                // Cleared first, so downloading() is already false while the result is shown. The
                // bytes are the lambda's own parameter and outlive the download.
                endDownload();
                showDSSData(gif);
            });
    }
    updateInfoLabel();
}

void DSSViewerViewController::endDownload()
{
    // The running completion is the download's own copy: the download itself may go.
    download_.reset();
}

void DSSViewerViewController::showDSSData(const std::optional<std::string>& gif)
{
    const std::optional<GifPicture> picture = gif ? DecodeGif(*gif) : std::nullopt;
    if (picture) {
        // This QImage constructor only wraps the decoder's buffer, which dies with the local
        // picture; copy() gives image_ pixels of its own.
        image_ = QImage(reinterpret_cast<const uchar*>(picture->argb.data()), picture->width, picture->height,
                        QImage::Format_ARGB32)
                     .copy();
        scrollView_->setVisible(true);
        infoLabel_->setVisible(true);
        showImage();
    } else {
        // image_ is left alone on failure, so a photograph shown earlier stays visible behind the
        // alert.
        kit::Utility::showAlertWithTitle_message(
            tr("DSS Image Viewer"),
            tr("Unable to download DSS image.  Please check your network settings and try again."));
    }
    activity_->hide();
    setWindowTitle(QString::fromStdString(kit::Utility::nameForObject_style(currentObjID_, 1)));
    downloadButton_->setEnabled(true);
    updateInfoLabel();
}

void DSSViewerViewController::showImage()
{
    if (image_.isNull()) return;
    // The tint goes into a separate image, so leaving night vision brings the original colours
    // back.
    QImage shown = kit::AppTheme::isNightVision()
                       ? kit::Sizing::tintedOpaqueImageUsingColor(image_, kit::AppTheme::defaultTintColor())
                       : image_;
    // At zoom 1 the photograph fills the area it was shaped for.
    const QSize fit =
        image_.size().scaled(scrollView_->viewport()->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    // A 300 x 300 photograph in a 400 x 600 viewport fits at 400 x 400; zoom 2 makes it 800 x 800,
    // which then scrolls. The lower bound of 1 keeps very flat pictures from rounding to nothing.
    const QSize shownSize(std::max(1, int(std::lround(fit.width() * zoom_))),
                          std::max(1, int(std::lround(fit.height() * zoom_))));
    imageView_->setPixmap(QPixmap::fromImage(shown.scaled(shownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    // The scroll area does not resize its widget by itself, so the label must take the pixmap's
    // size here.
    imageView_->resize(shownSize);
}

void DSSViewerViewController::updateInfoLabel()
{
    if (!downloadInfo_) return;
    // Zooming in narrows the visible field: 30' x 20' at zoom 2 reads 15' x 10', and at zoom 0.5
    // it reads 60' x 40'.
    infoLabel_->setText(QString::asprintf("Field: %1.0f' x %1.0f'", downloadInfo_->field.width / zoom_,
                                          downloadInfo_->field.height / zoom_));
}

void DSSViewerViewController::setZoomScale(double scale)
{
    // Wheel steps multiply, so they are stopped at the limits: from 1, the tenth step up would
    // give about 9.3 and is held at 8.
    zoom_ = std::clamp(scale, kMinZoom, kMaxZoom);
    showImage();
    updateInfoLabel();
}

bool DSSViewerViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrollView_->viewport() && event->type() == QEvent::Resize) showImage();
    return KVViewController::eventFilter(watched, event);
}

void DSSViewerViewController::wheelEvent(QWheelEvent* event)
{
    // A purely horizontal scroll has a y of 0 and would otherwise count as a step down.
    if (event->angleDelta().y() == 0) return;
    // The factors are inverses (1.25 x 0.8 = 1), so one step up and one down restore the zoom
    // unless a limit cut in.
    setZoomScale(zoom_ * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
    event->accept();
}

void DSSViewerViewController::doneTouched()
{
    // Closing first keeps a late reply from raising its alert after the screen has gone.
    if (download_) download_->close();
    activity_->hide();
    DismissScreen(this);
}

void DSSViewerViewController::showEvent(QShowEvent* event)
{
    KVViewController::showEvent(event);
    ShowBarAction(this, doneAction_, true);
    // Show events come again whenever the screen reappears; the flag keeps those from loading the
    // photograph anew.
    if (!shownOnce_) {
        shownOnce_ = true;
        showDSSImage(false);
    }
}

void DSSViewerViewController::applyTheme()
{
    KVViewController::applyTheme();
    QPalette palette = infoLabel_->palette();
    palette.setColor(QPalette::WindowText, kit::KVTableViewCell::textColor());
    infoLabel_->setPalette(palette);
    // Night vision changes the picture's tint as well as the text colour, so the pixmap is made
    // again.
    showImage();
}

}  // namespace info
