/*
 * Shows a sky image with an optional caption and logo, lets the user crop it, and hands the
 * finished copy on as a PNG. The toggles set flags, combinedImageInfo turns the flags into caption
 * text, and updateImage renders the result at full size into shown_, from which showPreview makes
 * the scaled view. The preview and the shared file come from the same render call, so they carry
 * the same content. The source picture arrives later from a worker thread, so the methods here
 * must cope with a null bitmap until then. A crop is kept beside the loaded picture and takes its
 * place as the source.
 */
#include "ImageShareViewController.h"
#include "ImagePlateSolve.h"

#include "GalleryPictures.h"
#include "ImageShareSheet.h"

#include <AppTheme.h>
#include <AtlasPlaces.h>
#include <ChartViewController.h>
#include <KVAlertController.h>
#include <Localized.h>
#include <ObservingStatus.h>
#include <ScreenDirectory.h>
#include <UserProfile.h>
#include <Utility.h>
#include <ZenitharaAppDelegate.h>

#include <Context.h>
#include <CSkyChart.h>
#include <DispatchQueue.h>
#include <ImageFiles.h>
#include <RunLoop.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QVBoxLayout>

namespace app {

namespace {

// Both hooks are shared by all screens of the process. An empty presenter means that the built-in
// share sheet is used.
std::function<bool()> gOnlineCheck;
ImageShareViewController::SharePresenter gSharePresenter;

// The picture scaled into a widget, where a drag marks the part to keep.
class CropArea : public QWidget {
public:
    CropArea(QImage picture, QWidget* parent) : QWidget(parent), picture_(std::move(picture))
    {
        setMinimumSize(320, 240);
        band_ = new QRubberBand(QRubberBand::Rectangle, this);
    }
    // The part marked, in the picture's pixels; the whole picture when nothing is marked.
    QRect selection() const
    {
        // Maps the band from widget to picture pixels. A 4000 by 3000 picture in an 800 by 700
        // area is shown 800 by 600, 50 below the top, so k is 5. A band at (100, 150) of 200 by
        // 100 then marks (500, 500) of 1000 by 500.
        const QRect whole(QPoint(0, 0), picture_.size());
        if (!band_->isVisible() || shown().isEmpty()) return whole;
        const QRectF box = shown();
        const double k = picture_.width() / box.width();
        const QRectF marked = QRectF(band_->geometry()).translated(-box.topLeft());
        return QRect(int(marked.x() * k), int(marked.y() * k), int(marked.width() * k), int(marked.height() * k))
            .intersected(whole);
    }

protected:
    QRectF shown() const
    {
        // Computed afresh on each call, so painting, dragging and the final selection agree after
        // the widget is resized.
        const QSizeF size = QSizeF(picture_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        return {(width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()};
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.drawImage(shown(), picture_);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        origin_ = event->position().toPoint();
        band_->setGeometry(QRect(origin_, QSize()));
        band_->show();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Normalizing allows a drag up or to the left of the starting point, and the intersection
        // keeps the band off the black borders.
        band_->setGeometry(QRect(origin_, event->position().toPoint()).normalized().intersected(shown().toRect()));
    }

private:
    QImage picture_;
    QRubberBand* band_;
    QPoint origin_;
};

QPushButton* Toggle(QWidget* parent, const char* name, const char* caption)
{
    auto* button = new QPushButton(Localized(caption).toUpper(), parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// A click has already flipped a checkable button by itself, so the checked state is set again from
// the flag. setChecked does not emit clicked, so the toggle handlers are not entered a second
// time.
void SetSymbol(QPushButton* button, bool on, const char* onSymbol, const char* offSymbol)
{
    button->setChecked(on);
    button->setProperty("symbol", QString::fromLatin1(on ? onSymbol : offSymbol));
    button->setToolTip(button->text());
}

}  // namespace

ImageShareViewController::ImageShareViewController(UserProfile& profile, QWidget* parent)
    : kit::KVViewController(parent), profile_(profile)
{
    setObjectName("ImageShareView");
    setWindowTitle(Localized("Share Image"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    doneButton_ = new QPushButton(Localized("Done"), this);
    doneButton_->setObjectName("doneButton");
    shareButton_ = new QPushButton(Localized("Share"), this);
    shareButton_->setObjectName("shareButton");
    top->addStretch(1);
    top->addWidget(doneButton_);
    top->addWidget(shareButton_);
    layout->addLayout(top);
    preview_ = new QLabel(this);
    preview_->setObjectName("imageView");
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(240, 160);
    // With the Ignored policy the label takes the space the layout gives it. Otherwise its size
    // hint would follow the pixmap, and each new preview could in turn change the label's size.
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(preview_, 1);

    auto* row = new QHBoxLayout;
    exposureTimeButton_ = Toggle(this, "exposureTimeButton", "Exposure");
    nameButton_ = Toggle(this, "nameButton", "Name");
    dateButton_ = Toggle(this, "dateButton", "Date");
    objectButton_ = Toggle(this, "objectButton", "Object");
    logoButton_ = Toggle(this, "logoButton", "Logo");
    cropButton_ = new QPushButton(Localized("Crop").toUpper(), this);
    cropButton_->setObjectName("cropButton");
    for (QPushButton* b : {objectButton_, exposureTimeButton_, dateButton_, nameButton_, logoButton_, cropButton_})
        row->addWidget(b);
    layout->addLayout(row);

    connect(exposureTimeButton_, &QPushButton::clicked, this, [this] { toggleExposureButtonTouched(); });
    connect(nameButton_, &QPushButton::clicked, this, [this] { toggleNameButtonTouched(); });
    connect(dateButton_, &QPushButton::clicked, this, [this] { toggleDateButtonTouched(); });
    connect(objectButton_, &QPushButton::clicked, this, [this] { toggleObjectNameButtonTouched(); });
    connect(logoButton_, &QPushButton::clicked, this, [this] { toggleLogoButtonTouched(); });
    connect(cropButton_, &QPushButton::clicked, this, [this] { cropButtonTouched(); });
    connect(shareButton_, &QPushButton::clicked, this, [this] { shareButtonTouched(); });
    connect(doneButton_, &QPushButton::clicked, this, [this] {
        // Closes the surrounding dialog only. When the screen is its own window or sits in a
        // window that is not a dialog, the button does nothing.
        if (QWidget* presented = window(); presented != this && qobject_cast<QDialog*>(presented)) presented->close();
    });

    // The name starts switched on only when there is one to show. The theme and the buttons follow
    // last because they use the widgets created above.
    showName_ = !nameIsEmpty();
    applyTheme();
    refreshButtons();
}

ImageShareViewController::~ImageShareViewController() { *alive_ = false; }

void ImageShareViewController::setOnlineCheck(std::function<bool()> check) { gOnlineCheck = std::move(check); }
void ImageShareViewController::setSharePresenter(SharePresenter presenter) { gSharePresenter = std::move(presenter); }

// Opens the screen in a window-modal dialog and returns at once. The dialog owns the screen and
// deletes itself on closing, so the returned pointer must not be kept beyond that. The result is
// null when the machine counts as offline, and nothing has been created then.
ImageShareViewController* ImageShareViewController::openShareImageViewController(UserProfile& profile, QWidget* from,
                                                                                 const SkyObjectImage::Ptr& image)
{
    // Without a check (no program) the machine counts as offline.
    const bool online = gOnlineCheck && gOnlineCheck();
    if (!online) {
        kit::Utility::showAlertWithMessage(Localized("Sharing images requires internet access"));
        return nullptr;
    }
    auto* dialog = new QDialog(from ? from->window() : nullptr);
    dialog->setObjectName("ImageShareDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new ImageShareViewController(profile, dialog);
    layout->addWidget(screen);
    dialog->setWindowTitle(screen->windowTitle());
    screen->setSkyObjectImage(image);
    dialog->resize(from ? from->window()->size() : QSize(900, 700));
    dialog->open();
    return screen;
}

// Takes the record whose picture and details are shared. The caption's place is worked out at
// once, while the picture itself follows when the worker has read it. Without an asset no read is
// started.
void ImageShareViewController::setSkyObjectImage(const SkyObjectImage::Ptr& image)
{
    image_ = image;
    if (!image_) return;
    updateLocationString();
    const std::optional<device::PhotoAsset>& asset = image_->asset() ? image_->asset() : image_->resolveAsset();
    if (!asset) return;
    // The full picture is read on a worker; the copy is rendered on the main loop.
    std::weak_ptr<bool> alive = alive_;
    // The worker gets its own copy of the path and does not touch the screen. The weak pointer is
    // tested on the main loop, just before the screen is used, because the screen may have closed
    // during the read. The shared pointer carries the picture between the threads without copying
    // its pixels.
    fnd::DispatchQueue::global().async([this, alive, path = asset->path] {
        auto picture = std::make_shared<gfx::Bitmap>(gfx::readImageFile(path));
        fnd::RunLoop::main().post([this, alive, picture] {
            if (!alive.expired()) setAssetImage(std::move(*picture));
        });
    });
}

void ImageShareViewController::setAssetImage(gfx::Bitmap picture)
{
    assetImage_ = std::move(picture);
    updateImage();
}

const gfx::Bitmap& ImageShareViewController::imageToShare() const
{
    // The crop wins as soon as there is one, so a second crop cuts from the first and not from the
    // full picture. The reference points into this object and changes its content when either
    // bitmap is assigned.
    return editedImage_.isNull() ? assetImage_ : editedImage_;
}

void ImageShareViewController::showEvent(QShowEvent* event)
{
    kit::KVViewController::showEvent(event);
    // The name and the symbol of its button depend on the profile, which may have changed while
    // the screen was hidden, so both the buttons and the picture are refreshed.
    refreshButtons();
    updateImage();
}

void ImageShareViewController::resizeEvent(QResizeEvent* event)
{
    kit::KVViewController::resizeEvent(event);
    // Only the scaling depends on the size, so the full-size copy is not rendered again.
    showPreview();
}

void ImageShareViewController::applyTheme()
{
    kit::KVViewController::applyTheme();
    const bool night = kit::AppTheme::isNightVision();
    setStyleSheet(night ? "QPushButton { color: #b00000; background: black; border: 1px solid #600000;"
                          " border-radius: 6px; padding: 4px 10px; }"
                          " QPushButton:checked { background: #300000; border-color: #b00000; }"
                        : QString("QPushButton:checked { background: %1; color: white; border-radius: 6px;"
                                  " padding: 4px 10px; }")
                              .arg(kit::AppTheme::themeTintColor().name()));
    // The night tint is applied while scaling, so a change of theme needs a new preview. In the
    // constructor's call there is no picture yet, and the label is just cleared.
    showPreview();
}

// --- Toggles ---------------------------------------------------------------------------------------

void ImageShareViewController::refreshButtons()
{
    // The name button has a third symbol: when it is off, it also shows whether a name is missing
    // or merely hidden.
    SetSymbol(nameButton_, showName_, "person.circle.fill",
              nameIsEmpty() ? "person.crop.circle.badge.exclamationmark" : "person.circle");
    SetSymbol(dateButton_, showDateAndLocation_, "calendar.circle.fill", "calendar.circle");
    SetSymbol(objectButton_, showDetails_, "info.circle.fill", "info.circle");
    SetSymbol(exposureTimeButton_, showExposureTime_, "clock.fill", "clock");
    SetSymbol(logoButton_, showLogo_, "rectangle.inset.bottomright.filled", "rectangle");
}

QString ImageShareViewController::symbolOf(const QPushButton* button)
{
    return button ? button->property("symbol").toString() : QString();
}

// Without a name the flag is forced off and the user is offered the account screen. The refresh
// that follows also clears the checked state which the click itself had set on the button.
void ImageShareViewController::toggleNameButtonTouched()
{
    if (nameIsEmpty()) {
        kit::KVAlertController* alert = kit::Utility::makeAlertWithTitle_message(
            Localized("No Name Set"), Localized("You do not have a name set in your Account Information."));
        kit::Utility::addAlertAction_toAlert_handler(Localized("Open Account Information"), alert, [this] {
            ScreenDirectory::shared().open("accountUserNames", this);
        });
        kit::Utility::addCancelAlertAction_toAlert_handler(Localized("Cancel"), alert, nullptr);
        kit::Utility::showAlert(alert);
        showName_ = false;
    } else {
        showName_ = !showName_;
    }
    refreshButtons();
    updateImage();
}

// Takes the flag by reference and changes it first, since both the buttons and the caption are
// rebuilt from the flags.
void ImageShareViewController::flip(bool& item)
{
    item = !item;
    refreshButtons();
    updateImage();
}

void ImageShareViewController::toggleDateButtonTouched() { flip(showDateAndLocation_); }

void ImageShareViewController::toggleObjectNameButtonTouched() { flip(showDetails_); }

void ImageShareViewController::toggleExposureButtonTouched() { flip(showExposureTime_); }

void ImageShareViewController::toggleLogoButtonTouched() { flip(showLogo_); }

// --- Crop and share --------------------------------------------------------------------------------

void ImageShareViewController::cropButtonTouched()
{
    // There is nothing to crop until the picture has been read.
    if (imageToShare().isNull()) return;
    auto* dialog = new QDialog(this);
    dialog->setObjectName("ImageCropView");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Localized("Editing Shareable Copy"));
    auto* layout = new QVBoxLayout(dialog);
    auto* area = new CropArea(gallery::ImageOf(imageToShare()), dialog);
    layout->addWidget(area, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, area] {
        // The selection must be read before the dialog closes. Closing hides the rubber band, and
        // selection() takes a hidden band to mean the whole picture.
        const QRect kept = area->selection();
        dialog->close();
        imageCropViewController_didCropToRect(kept);
    });
    connect(buttons, &QDialogButtonBox::rejected, dialog, [this, dialog] {
        dialog->close();
        imageCropViewControllerDidCancel();
    });
    dialog->resize(size());
    dialog->open();
}

// Expects the rectangle in pixels of the picture that imageToShare() returns. It is clipped to
// that picture, and an empty remainder leaves the current copy as it is.
void ImageShareViewController::imageCropViewController_didCropToRect(const QRect& rect)
{
    const gfx::Bitmap& source = imageToShare();
    const QRect kept = rect.intersected(QRect(0, 0, source.width(), source.height()));
    if (!kept.isEmpty()) {
        gfx::Bitmap cropped(kept.width(), kept.height());
        gfx::Context context(cropped);
        // Draws the whole source shifted so that the kept corner falls on the origin. For a
        // rectangle at (500, 500) of 1000 by 500, the source is drawn at (-500, -500) into a
        // bitmap of 1000 by 500, and the rest falls outside.
        context.drawImage(source,
                          {-double(kept.x()), -double(kept.y()), double(source.width()), double(source.height())});
        // The source may be editedImage_ itself, so the new bitmap is drawn completely before it
        // replaces the old one.
        if (!cropped.isNull()) editedImage_ = std::move(cropped);
    }
    updateImage();
}

void ImageShareViewController::imageCropViewControllerDidCancel() { updateImage(); }

// Renders the copy anew at full size, without the preview's scaling or night tint. With no picture
// loaded nothing happens.
void ImageShareViewController::shareButtonTouched()
{
    const gfx::Bitmap copy = renderShareImageToHighResImageWithText();
    if (copy.isNull()) return;
    const std::vector<uint8_t> png = gfx::encodePNG(copy);
    // The object's name becomes the file name, as in "M31.png"; without a record or a name it is
    // "Zenithara.png".
    std::string name = image_ ? image_->targetName() : std::string();
    std::vector<SharedPicture> pictures;
    pictures.push_back({(name.empty() ? std::string("Zenithara") : name) + ".png", std::string(png.begin(), png.end()),
                        gallery::ImageOf(copy)});
    // A presenter takes over completely, and the sheet is then not created.
    if (gSharePresenter) {
        gSharePresenter(this, std::move(pictures));
        return;
    }
    (new ImageShareSheet(std::move(pictures), this))->open();
}

// --- Caption ---------------------------------------------------------------------------------------

std::string ImageShareViewController::nameToUse() const
{
    // A missing status, a missing entry and one that is not text all give an empty string, which
    // the caption leaves out.
    const std::shared_ptr<ObservingStatus> status = profile_.observingStatus();
    if (!status) return {};
    const nlohmann::json name = status->objectForKey("screenName");
    return name.is_string() ? name.get<std::string>() : std::string();
}

std::string ImageShareViewController::dateAndTimeString() const
{
    if (!image_) return {};
    const std::optional<double> date = image_->imageCapturedDate();
    if (!date) return {};
    const double jd = kit::Utility::JulianDateFromNSDate(*date);
    // Starts as an empty string, so the result is valid text even if the formatter writes nothing.
    char text[64] = "";
    ChartViewController* controller = ImagePlateSolve::currentChart();
    // The chart's own formatter is used when there is a chart; otherwise a default CSkyTime
    // formats the same Julian date.
    if (CSkyChart* chart = controller ? controller->pSkyChart() : nullptr)
        chart->mechanics().formatDateAndTime(text, sizeof text, jd);
    else
        CSkyTime().formatDateAndTime(text, sizeof text, jd);
    return text;
}

std::string ImageShareViewController::imageDateTimeLocationString() const
{
    std::string text = dateAndTimeString();
    if (locationString_) text += " / " + *locationString_;
    return text;
}

// Needs both coordinates of the asset; without them the caption's place stays as it was. The
// nearest city is set first as a fallback, and a named place from the reverse lookup then replaces
// it.
void ImageShareViewController::updateLocationString()
{
    if (!image_) return;
    const std::optional<device::PhotoAsset>& asset = image_->asset();
    if (!asset || !asset->latitude || !asset->longitude) return;
    // At once the nearest city of the atlas at any distance, then the atlas's name for the place.
    if (const std::optional<Location> city = AtlasPlaces::nearestCity(*asset->latitude, *asset->longitude);
        city && city->name && *city->name)
        locationString_ = city->name;
    if (const std::optional<AtlasPlacemark> place = AtlasPlaces::reverseGeocode(*asset->latitude, *asset->longitude)) {
        const auto both = [](const std::string& a, const std::string& b) { return a + ", " + b; };
        // The most telling pair wins: "Flagstaff" with "Arizona" gives "Flagstaff, Arizona", and a
        // name alone stands by itself. A place with only a locality or only an administrative area
        // matches no branch and leaves the nearest city in place.
        if (!place->locality.empty() && !place->administrativeArea.empty())
            locationString_ = both(place->locality, place->administrativeArea);
        else if (!place->name.empty() && !place->locality.empty())
            locationString_ = both(place->name, place->locality);
        else if (!place->name.empty() && !place->administrativeArea.empty())
            locationString_ = both(place->name, place->administrativeArea);
        else if (!place->name.empty())
            locationString_ = place->name;
    }
    updateImage();
}

// Each flag that is off leaves its item unset, and the composition skips unset and empty items
// alike. Without a record the text is empty, so no caption bar is drawn.
std::string ImageShareViewController::combinedImageInfo() const
{
    ShareCaptionItems items;
    if (!image_) return {};
    if (showDetails_) items.objectName = image_->targetName();
    // A record without an exposure time leaves the exposure out and keeps the object's name.
    if (showExposureTime_) items.exposure = image_->imageCaptureExposureTime(true);
    if (showDateAndLocation_) items.dateAndPlace = imageDateTimeLocationString();
    if (showName_) items.screenName = nameToUse();
    return ImageShareComposition::combinedImageInfo(items);
}

gfx::Bitmap ImageShareViewController::renderShareImageToHighResImageWithText(ShareLayout* layout) const
{
    return ImageShareComposition::render(imageToShare(), combinedImageInfo(), showLogo_, layout);
}

// Must follow each change to the flags, the source picture or the caption's data, because shown_
// is a stored result that does not update itself.
void ImageShareViewController::updateImage()
{
    shown_ = gallery::ImageOf(renderShareImageToHighResImageWithText());
    showPreview();
}

void ImageShareViewController::showPreview()
{
    if (shown_.isNull()) {
        preview_->clear();
        return;
    }
    // Scales to device pixels so that the preview is sharp on dense screens. A label of 400 by 300
    // at a ratio of 2 gets up to 800 by 600 pixels, and setting the ratio on the image shows them
    // at 400 by 300 again.
    QImage fitted =
        shown_.scaled(preview_->size() * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Only the fitted image is tinted, so shown_ keeps its true colours for the next theme change.
    if (kit::AppTheme::isNightVision()) fitted = gallery::NightTinted(fitted);
    fitted.setDevicePixelRatio(devicePixelRatioF());
    preview_->setPixmap(QPixmap::fromImage(fitted));
}

}  // namespace app
